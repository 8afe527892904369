// What the rest of the program calls of the mod data and art layer.
#pragma once

#include <cstddef>

// The file layer's block: the names under "vqmod\" are the mod data's own (resolve_mod_path).
#include "port/data/port_moddata.h"

// --- images and animation scripts (without a mod loaded every lookup finds nothing) -------------------
#include <cstdint>
struct GrpHeader;
// mod_image_has_32_directions: a mod image (id from 999) whose frame sets count in steps of 17.
bool mod_image_has_32_directions(int image_id);
// mod_overlay_block: the overlay table of kind (port_modimages.h's order) a mod image owns, or null; a
// shared image's are its base's.
const uint8_t* mod_overlay_block(int image_id, int kind);
// mod_image_grp: the frames a mod image owns, or null; mod_image_shared_base: the image whose frames it draws
// instead (it names no file, or a missing one), or -1.
const GrpHeader* mod_image_grp(int image_id);
int              mod_image_shared_base(int image_id);

// --- the tileset loader's block (apply_mod_tileset, apply_mod_tileset_preview) ---
#include "port/data/port_modtileset.h"

// --- the engine's lookups (the unit code's, the console's, the computer players' and the video's) ---
#include "port/data/port_modlookups.h"

// --- the console's block: the mod's command cards (mod_cards, card_button_text) ---
#include "port/data/port_modcard_store.h"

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

// --- the computer players' spell casting ---
// One row of a mod's AI spell table: a caster type, the order and tech it casts, the unit code's target
// search by kind (20: the crowd search within the row's range) and that range.
struct ModAiSpellRow {
    uint16_t unit_type;
    uint16_t order;
    uint16_t tech;
    uint8_t  search;
    int32_t  range;
};
// mod_ai_spell_table: the rows of the active mod's cast cards that name a computer player's spell (their
// "ai"), in the cards' order, for the mod's own unit types: the card's order and tech, and the unit code's
// search the spell stands for (codes 1 to 19 the searches 0 to 18, code 20 the crowd search by range 0,
// the search's own). Valid until the next call; none (count 0) without such cards.
const ModAiSpellRow* mod_ai_spell_table(size_t* count);

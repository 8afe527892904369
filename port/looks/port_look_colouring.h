// Look colouring: which looks apply to which sprites each frame, and a look's recolour of the palette
// entries its zones take, through the engine's current colour remap while a looked sprite's images are
// drawn. The derived tables (which zone took each entry, its new entry and its level on the ramp) are worked
// out in OKLab over the base palette and rebuilt only when the looks or the palette changed.
#pragma once

#include <cstdint>

#include "engine/sprites/looked_sprites.h"
#include "port/looks/port_looks.h"

struct CUnit;
struct CSprite;

// look_word_of_unit: byte 0 the recolour look, byte 1 the aura look, bytes 2 and 3 up to two aura looks of
// the unit type; 0 for none.
uint32_t look_word_of_unit(const CUnit* unit, bool use_player_looks);
bool     look_recolours(const PortLook& look);
// build_look_tables: every look's derived tables, when stale or the base palette changed.
void build_look_tables();
bool zone_takes_entry(const PortLookZone& zone, int entry, uint8_t red, uint8_t green, uint8_t blue, float l,
                      float a, float b);

// The sprite drawing's happenings: a frame's pass begins (the looked sprites are gathered into the engine's
// record, engine/sprites/looked_sprites.h), and each image of a looked sprite is to be drawn and is drawn.
void collect_look_draws();
void clear_looked_sprites();
// begin_sprite_image_look: begin_look_draw for an image of `sprite`, whose main image an aura may be held to.
bool begin_sprite_image_look(const CSprite* sprite, uint32_t word, int image_id);
// begin_look_draw: true when the image is drawn under the look (the remap is then recoloured, or kept for an
// aura, and end_look_draw puts it back).
bool     begin_look_draw(uint32_t word, int image_id);
void     end_look_draw();
uint32_t current_look_word();

// The minimap's colour of a looked resource (the remembered copy of one reads the pass's looked sprites,
// engine/sprites/looked_sprites.h).
int look_minimap_colour_of_unit(const CUnit* unit, int colour);

// --- the GPU scene's look inputs --------------------------------------------------------------------------
inline constexpr uint32_t kLookGpuRecordBytes = 1152;
// look_glow_margin: 6 when the word's own look (byte 0, without the plume flag) is a glowing crystal and the
// looks are on; else 0. The recorder then adds a glow primitive grown by it.
uint32_t look_glow_margin(uint32_t word);
// look_aura_slot: the n-th (0..2) aura look of the current draw packed as look id | reach << 8 | 12 << 16
// with embers; 0 when none shows.
uint32_t look_aura_slot(int n);
// push_look_plumes: the plume primitives of a looked unit's sprite, from its look's vents on the main image.
void push_look_plumes(const CSprite* sprite, uint32_t word);
// pack_looks_for_gpu: one 1,152-byte record per look id 1 and up; null and 0 when the looks are off, there
// are none or their tables are not made. The buffer stays until the next call.
const uint8_t* pack_looks_for_gpu(uint32_t* size);
// push_look_light: the ground light of `look` for a looked sprite's entry (index: the entry's place, its
// light's phase).
void push_look_light(const LookedSprite& entry, int look, int index);

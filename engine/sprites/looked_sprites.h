// The sprites drawn under a look this frame. The looks (port/looks) gather the looked units' sprites and the
// remembered copies of looked buildings and resources as a frame's sprite pass begins (sprite_draw_events.h's
// SpriteDrawPass) and write them here; the sprites' drawing reads a sprite's look word as it draws it, and
// the minimap the colour of a looked resource where it draws that resource's remembered copy. The
// looks are presentation only: nothing here is game state and the state hash leaves it out.
#pragma once

#include <cstdint>
#include <vector>

struct CSprite;

struct LookedSprite {
    const CSprite* sprite;
    int32_t        look;  // the recolour look
    int32_t        x;     // the sprite's place, its x under the position mask
    int32_t        y;
    int32_t        unit_type;
    uint8_t        is_unit;         // 0: a fog copy (the remembered image of a building or resource)
    uint32_t       aura_bytes;      // up to three aura looks, one a byte
    uint8_t        minimap_colour;  // the recolour look's minimap entry; 0 when it has none
};

// The pass's looked sprites, sorted by the sprite's address (the looks keep the order as they write it).
extern std::vector<LookedSprite> pass_looked_sprites;

// looked_sprite: the sprite's entry this pass, or null when it is not looked.
const LookedSprite* looked_sprite(const CSprite* sprite);
// looked_sprite_word: byte 0 the recolour look, bytes 1 to 3 the aura looks; 0 for a sprite not looked.
uint32_t looked_sprite_word(const CSprite* sprite);
// looked_unit_minimap_colour_at: the minimap entry of the look of the looked unit of `unit_type` standing at
// (x, y) (x under the position mask) this pass; `colour` when none stands there or its look has no entry.
int looked_unit_minimap_colour_at(int32_t x, int32_t y, int unit_type, int colour);

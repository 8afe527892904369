/*
 * Keeps one pass's looked sprites in a single vector and answers from it in two ways: by sprite
 * address with a binary search, which relies on the sort order, and by place with a linear scan.
 */
#include "sprites/looked_sprites.h"

#include <algorithm>

std::vector<LookedSprite> pass_looked_sprites;

const LookedSprite* looked_sprite(const CSprite* sprite) {
    const auto at = std::lower_bound(pass_looked_sprites.begin(), pass_looked_sprites.end(), sprite,
                                     [](const LookedSprite& d, const CSprite* s) { return d.sprite < s; });
    return at != pass_looked_sprites.end() && at->sprite == sprite ? &*at : nullptr;
}

uint32_t looked_sprite_word(const CSprite* sprite) {
    const LookedSprite* d = looked_sprite(sprite);
    // The multiplication shifts the auras up one byte: look 5 with aura_bytes 0x0201 gives
    // 0x020105.
    return d != nullptr ? d->aura_bytes * 256 + static_cast<uint32_t>(d->look) : 0;
}

int looked_unit_minimap_colour_at(int32_t x, int32_t y, int unit_type, int colour) {
    for (const LookedSprite& d : pass_looked_sprites) {
        if (d.is_unit != 0 && d.x == x && d.y == y && d.unit_type == unit_type) {
            return d.minimap_colour != 0 ? d.minimap_colour : colour;
        }
    }
    return colour;
}

/*
 * Turns a unit's record into what is drawn, shown on its command card or heard: it picks and swaps
 * the main image, adds and removes fires, and relates the unit's tile to the view. The image swap
 * and the fire update share overlay_state, which counts the damage overlays that are not burning;
 * the swap resets it and the update moves it towards the level worked out from hit points. The
 * view and sound helpers compare whole 32-pixel tiles, and the sight test asks for the unit's
 * owner, not the local player.
 */
#include "units/core/CUnitDisplay.h"

#include <cstdlib>

#include "base/engine_capacities.h"

#include "map/view_services.h"
#include "motion/CFlingy.h"
#include "port/game/port_vision.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitStatus.h"
#include "units/core/UnitTypeRules.h"
#include "units/events/unit_events.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

bool is_building(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeBuilding) != 0;
}

// The status bit alone does not tell: a unit also counts as disabled while one of the three timers
// is still running.
bool disabled(const CUnit* u) {
    return (u->status & kUnitDisabled) || u->lock_timer != 0 || u->freeze_timer != 0 || u->stun_timer != 0;
}

// Division truncates toward zero, so pixels -31 to 31 all give tile 0.
int32_t tile_of(int32_t pixels) {
    return pixels / 32;
}

struct ViewMapRect {
    int32_t left, top, right, bottom;
};

ViewMapRect visible_map_rect() {
    ViewMapRect r{};
    view_get_map_rect(&r.left, &r.top, &r.right, &r.bottom);
    return r;
}

}  // namespace

int unit_type_image(int type, bool construction) {
    if (construction && units_dat.construction_image[type] != 0) {
        return static_cast<int>(units_dat.construction_image[type]);
    }
    // A type leads to its image in three steps, flingy, sprite, image; the range check keeps a bad
    // sprite number from reading past the sprite table.
    const int sprite = flingy_dat.sprite[units_dat.flingy[type]];
    return sprite >= 0 && sprite < sprite_rows() ? sprites_dat.image[sprite] : 0;
}

void unit_replace_main_image(CUnit* unit, bool construction) {
    CSprite* s = unit->sprite;
    if (s == nullptr) {
        return;
    }
    // The picture of the unit's type, not its sprite's: after a change of type the sprite may still be the
    // old form's.
    const int image = unit_type_image(unit->unit_type, construction);
    // The new image's script acts on this unit while it starts.
    CUnit* const before  = iscript_context.unit;
    iscript_context.unit = unit;
    sprite_set_image(s, image, unit->facing);
    iscript_context.unit = before;
    if (unit->status & kUnitCloakBits) {
        unit_refresh_cloak(unit);  // the new image takes the cloak the unit wears
    }
    unit_look_changed.raise({unit});
    // The count starts again at "none burning", so a damaged unit needs
    // unit_update_damage_overlays afterwards to get its fires back.
    unit->overlay_state = static_cast<uint8_t>(sprite_damage_point_count(s));
}

// The level is the number of overlays left unlit. With a = 300 and k = 2, t is 100, u is 200 and d
// is 66: 235 hit points or more give 2, 169 to 234 give 1, and fewer give 0. Without the final -
// 1, full hit points would give 3, one more than there are overlays.
int32_t damage_overlay_level(uint32_t a, int32_t hit_points, uint32_t k) {
    const uint32_t t = a / 3;
    const uint32_t u = a - t;
    const uint32_t d = u / (k + 1);
    if (d == 0) {
        return 0;  // a type of almost no hit points has no levels to show
    }
    const int64_t level = (static_cast<int64_t>(hit_points) - (u % d) - t - 1) / static_cast<int64_t>(d);
    return level < 0 ? 0 : static_cast<int32_t>(level);
}

void unit_update_damage_overlays(CUnit* unit) {
    CSprite* s = unit->sprite;
    if (s == nullptr) {
        return;
    }
    const int32_t wanted =
        damage_overlay_level(static_cast<uint32_t>(unit_max_hit_points(unit)), unit->hit_points,
                             static_cast<uint32_t>(sprite_damage_point_count(s)));
    // The 255 limit keeps the 8-bit count from wrapping to 0, which would make this loop endless
    // for a larger wanted level.
    while (unit->overlay_state < wanted && unit->overlay_state < 255) {
        sprite_remove_damage_fire(s);
        ++unit->overlay_state;
    }
    while (unit->overlay_state > wanted) {
        sprite_add_damage_fire(s);
        --unit->overlay_state;
    }
}

int shield_hit_step(int direction) {
    // Each step spans 8 direction units, and subtracting 124 centres step 0 on 128: 124 to 131
    // give 0, 132 gives 1. Direction 0 gives -124, which shifts to -16 and masks to 16.
    return ((direction - 124) >> 3) & 31;
}

void unit_show_shield_hit(CUnit* unit, int direction) {
    if (unit->sprite != nullptr) {
        sprite_shield_flash(unit->sprite, shield_hit_step(direction));
    }
}

bool unit_has_image(const CUnit* unit, int image_id) {
    if (unit->sprite != nullptr && sprite_find_image(unit->sprite, image_id, image_id) != nullptr) {
        return true;
    }
    return unit->subunit != nullptr && unit->subunit->sprite != nullptr &&
           sprite_find_image(unit->subunit->sprite, image_id, image_id) != nullptr;
}

void unit_remove_image(CUnit* unit, int first, int last) {
    if (unit->sprite != nullptr) {
        if (CImage* image = sprite_find_image(unit->sprite, first, last)) {
            image_free(image);
            // One call frees at most one image, so the subunit is searched only when the unit's
            // own sprite had no match.
            return;
        }
    }
    if (unit->subunit != nullptr && unit->subunit->sprite != nullptr) {
        if (CImage* image = sprite_find_image(unit->subunit->sprite, first, last)) {
            image_free(image);
        }
    }
}

void unit_set_button_set(CUnit* unit, int set) {
    // Mod unit types name their own button sets once mods are there; until then every set is a table id.
    if (disabled(unit) && !is_building(unit) && set != kNoButtonSet) {
        // The refused set is not remembered; a caller has to set it again once the unit recovers.
        return;
    }
    unit->button_set = static_cast<uint16_t>(set);
}

void center_view_on_unit(const CUnit* unit) {
    if (unit->sprite == nullptr) {
        return;
    }
    const int32_t x = tile_of(normalise_coordinate(unit->sprite->x)) * 32 + 16;
    const int32_t y = tile_of(unit->sprite->y) * 32 + 16;
    // The mask rounds the corner down to a multiple of 8 pixels, for negative values too.
    view_set_screen_position((x - view_width() / 2) & ~7, (y - view_height() / 2) & ~7);
}

bool unit_is_outside_view(const CUnit* unit) {
    const ViewMapRect r      = visible_map_rect();
    const int32_t     column = tile_of(r.left);
    const int32_t     row    = tile_of(r.top);
    const int32_t     width  = r.right - r.left;
    const int32_t     height = r.bottom - r.top;
    const int32_t     tx     = tile_of(unit->position_x);
    const int32_t     ty     = tile_of(unit->position_y);
    // With the view's left edge at 320 and a width of 640, column is 10 and the view spans 20
    // tiles, so tiles 8 to 32 count as inside. Adding 31 rounds a partly shown tile up.
    return tx + 2 < column || ty + 2 < row || tx > column + (width + 31) / 32 + 2 ||
           ty > row + (height + 31) / 32 + 2;
}

int32_t sound_pan_for_offset(int32_t d) {
    const int32_t a     = std::abs(d);
    int32_t       value = 0;
    if (a > 80) {
        value = 10000;
    } else if (a > 40) {
        value = 5000;
    } else if (a > 20) {
        value = 1000;
    } else if (a > 10) {
        value = 600;
    } else if (a > 5) {
        value = 300;
    } else if (a >= 3) {
        value = 100;
    }
    return d < 0 ? -value : value;
}

int32_t unit_sound_pan(const CUnit* unit) {
    // Dividing by 64 gives half the view's width in tiles: 640 pixels make 10, so a unit 10 tiles
    // right of the left edge has offset 0.
    return sound_pan_for_offset(tile_of(unit->position_x) - view_width() / 64 -
                                tile_of(visible_map_rect().left));
}

bool unit_sees_target(const CUnit* unit, const CUnit* target) {
    const int owner = unit->owner;
    if (target != nullptr) {
        // Detection first: a cloaked unit the owner has not detected stays unseen wherever its sprite is.
        if (unit_is_hidden_from(target, owner)) {
            return false;
        }
        return sprite_visible_to(target->sprite, owner);
    }
    const int32_t x = unit->order_target_x;
    const int32_t y = unit->order_target_y;
    // The position must lie on the map before it becomes a tile index, or the lookup would use a
    // wrong tile: x = -1 would fall in column 0.
    if (x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels) {
        return false;
    }
    return tile_visible_to((y / 32) * map_size.width_tiles + x / 32, owner);
}

bool unit_sees_order_target(const CUnit* unit) {
    return unit_sees_target(unit, unit->order_target_unit);
}

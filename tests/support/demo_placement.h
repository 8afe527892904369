// The local player's supply building placed in a demo melee game, as the player's clicks place it: three
// workers mine for its price, the fourth is picked alone, the card's building menu's button starts the
// placement box, and the pointer moves the box over the tiles. Shared by the tests of the game in the
// program's process and of its picture through the GPU presenter.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/console/placebox.h"
#include "engine/console/statbtn.h"
#include "engine/console/status.h"
#include "engine/map/Gamemap.h"
#include "engine/map/view_services.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/vidblit.h"
#include "platform/window.h"

namespace demo_placement {

// The Velkar worker's card of basic buildings.
inline constexpr uint16_t kVelkarBasicBuilds = 239;

inline std::vector<CUnit*> own_workers(int slot) {
    std::vector<CUnit*> out;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == slot && !unit_is_dead(u) && (units_dat.flags[u->unit_type] & kTypeWorker)) {
            out.push_back(u);
        }
    }
    return out;
}

inline CUnit* nearest_field(const CUnit* to) {
    CUnit* best = nullptr;
    int    near = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!is_mineral_field(u)) {
            continue;
        }
        const int d = std::abs(u->position_x - to->position_x) + std::abs(u->position_y - to->position_y);
        if (best == nullptr || d < near) {
            best = u;
            near = d;
        }
    }
    return best;
}

// own_unit: the slot's first living unit of the type, or null.
inline CUnit* own_unit(int slot, int type) {
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == slot && u->unit_type == type && !unit_is_dead(u)) {
            return u;
        }
    }
    return nullptr;
}

// send_miners_and_pick_builder: three of the slot's four workers sent to mine the nearest field, as the
// player's drag box and right-click send them, and the fourth picked alone; that one, or null when the
// slot has not four workers.
inline CUnit* send_miners_and_pick_builder(int slot) {
    std::vector<CUnit*> workers = own_workers(slot);
    if (workers.size() != 4) {
        return nullptr;
    }
    CUnit* const builder = workers.back();
    workers.pop_back();
    const CUnit* field = nearest_field(workers.front());
    if (field == nullptr) {
        return nullptr;
    }
    select_units(static_cast<int>(workers.size()), workers.data(), false, true);
    send_cmd_right_click(field->position_x, field->position_y, field, kNoUnitType, false);
    CUnit* picked = builder;
    select_units(1, &picked, false, true);
    return builder;
}

// can_start_building: the builder is the console's shown unit and its owner has the type's minerals.
inline bool can_start_building(const CUnit* builder, int type) {
    console_update_selection();
    return builder != nullptr && console_shown_unit() == builder &&
           *player_minerals_entry(player_minerals, builder->owner) >= units_dat.minerals[type];
}

// press_build_button: the button of the card `menu` that builds `type`, run as a click on it runs it;
// whether the placement box is up afterwards.
inline bool press_build_button(uint16_t menu, int type) {
    const ButtonSet* set = button_set(menu);
    for (uint32_t i = 0; set != nullptr && i < (set->count & 0xFFFF); ++i) {
        const CommandButton& b = set->buttons[i];
        if (b.action_value == type && b.action != nullptr) {
            b.action(b.action_value, 0);
        }
    }
    return is_placing_building();
}

// centre_view_on: the view moved (through the game view's own services, which a camera follows) so that
// the unit stands in the middle of its upper part.
inline void centre_view_on(const CUnit* unit) {
    view_set_screen_position(unit->position_x - 320, unit->position_y - 160);
}

// The screen point over a tile (5 pixels into it), with the view as it stands.
inline int tile_screen_x(int tile_x) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    view_get_map_rect(&left, &top, &right, &bottom);
    return tile_x * 32 - left + 5;
}
inline int tile_screen_y(int tile_y) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    view_get_map_rect(&left, &top, &right, &bottom);
    return tile_y * 32 - top + 5;
}

// point_at_tile: the pointer moved over the tile, which puts the box's top-left cell there.
inline void point_at_tile(int tile_x, int tile_y) {
    engine_window_proc(nullptr, plat::kMsgMouseMove, 0,
                       plat::pack_position(tile_screen_x(tile_x), tile_screen_y(tile_y)));
    update_placement_box();
}

// The placement box's picture as its layer draws it, on a blank surface of its own size.
inline std::vector<uint8_t> placement_picture() {
    ScreenLayer&         layer = screen_layers[kPlacementLayer];
    std::vector<uint8_t> pixels(static_cast<size_t>(layer.width) * layer.height, 0);
    CBitmap              surface{layer.width, layer.height, pixels.data()};
    CBitmap* const       kept  = current_surface;
    const ScreenLayer    saved = layer;
    current_surface            = &surface;
    layer.x                    = 0;
    layer.y                    = 0;
    layer.draw(layer.user, nullptr);
    layer           = saved;
    current_surface = kept;
    return pixels;
}

}  // namespace demo_placement

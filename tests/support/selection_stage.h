// What every selection and right-click test starts from, on a unit scene: local player 0 seeing every
// sprite, classic selections with no group and no key held (a test that sent key messages may have left
// Shift down), the scene's types given their right-click kinds, and the order lists found by the engine's
// own index of its requirement table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/map/los.h"
#include "engine/shell/wndproc.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/unit_scene_data.h"

namespace selection_stage {

inline void start_selections() {
    using namespace unit_scene;
    std::memset(key_state, 0, sizeof key_state);
    local_player_slot = 0;
    view_unseen_bits  = 0xFF;
    set_selection_maximum(12);
    reset_selections();
    clear_hotkey_groups();
    units_dat.right_click[kSoldier] = 1;
    units_dat.right_click[kWorker]  = 4;
    units_dat.right_click[kFlyer]   = 1;
    units_dat.right_click[kHall]    = 0;
    for (uint16_t& w : orders_dat.requirements) {
        w = kRequirementOffsetUnbuilt;
    }
}

inline void end_selections() {
    clear_acting_player();
    reset_selections();
}

// seen_unit: a new unit whose sprite every player sees.
inline CUnit* seen_unit(int type, int x, int y, int player = 0) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr);
    if (u != nullptr) {
        u->sprite->visibility = 0xFF;
    }
    return u;
}

// executed_select: what the command executor does for a select command of player 0.
inline void executed_select(const std::vector<CUnit*>& units) {
    set_acting_player(0);
    clear_player_selection(0);
    for (size_t i = 0; i < units.size(); ++i) {
        put_in_selection(units[i], 0, static_cast<int>(i));
    }
}

}  // namespace selection_stage

// The unit scene of the captain tests: players 0 and 2 computers, 1 a human enemy, a wall down the map's
// middle (west and east halves in different groups), soldiers whose weapon has strength, and the computer
// players' units standing in their computer idle order.
#pragma once

#include <gtest/gtest.h>

#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/unit_scene.h"

namespace test_support {

class CaptainScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        extended_players_enabled = false;
        seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}, {2, kSlotComputerGame}});
        reset_ai_players();
        // The data's computer idle order is 0 (dying): a unit in it would count as dying.
        for (int type : {unit_scene::kSoldier, unit_scene::kWorker, unit_scene::kFlyer, unit_scene::kHall,
                         unit_scene::kTank}) {
            units_dat.ai_idle_order[type] = kOrderComputerIdle;
        }
        unit_scene::arm_soldier_weapon();
        build_strength_tables();
        scene_.block_tiles(30, 0, 31, 63);
        init_captains(0);
        init_captains(1);
        west_ = region_at(100, 100);
        east_ = region_at(1500, 100);
        ASSERT_NE(west_, east_);
        const uint16_t* list = nullptr;
        ASSERT_GT(region_neighbor_list(east_, &list), 0);
        beside_ = list[0];
    }
    void TearDown() override {
        free_captains();
        reset_ai_players();
    }
    // unit_at: a new unit with its strengths stored, as the unit code stores them on completion.
    static CUnit* unit_at(int type, int x, int y, int player) {
        CUnit* u = create_unit(type, x, y, player);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            update_unit_strength(u);
        }
        return u;
    }
    static void centre_of(uint16_t region, int32_t* x, int32_t* y) { region_center_xy(region, x, y); }

    SeatTables        slots_;
    unit_scene::Scene scene_;
    uint16_t          west_   = 0;
    uint16_t          east_   = 0;
    uint16_t          beside_ = 0;
};

}  // namespace test_support

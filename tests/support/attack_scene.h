// The scene of the computer players' attack tests: the unit scene on an open 64 x 64 map, computer players 0
// and 2 with a human player 1 between them, everyone at war, the soldier type armed, fresh towns and
// captains. Tables the tests change (slots, alliances, unit counts, the clock, the random generator) are
// put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/ai/AiTowns.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/unit_scene.h"

namespace test_support {

inline constexpr int kHumanPlayer = 1;
inline constexpr int kAllyPlayer  = 2;

// Keeps the seats, unit counts, clock and random generator as a test found them.
class AttackTables {
public:
    AttackTables() : seconds_(elapsed_game_seconds), random_(game_random_state) {
        std::memcpy(counts_, player_unit_counts, sizeof counts_);
    }
    ~AttackTables() {
        std::memcpy(player_unit_counts, counts_, sizeof counts_);
        elapsed_game_seconds = seconds_;
        game_random_state    = random_;
    }
    AttackTables(const AttackTables&)            = delete;
    AttackTables& operator=(const AttackTables&) = delete;

private:
    SeatTables      seats_;
    uint32_t        counts_[kCountTableRows][kClassicPlayerSlots];
    uint32_t        seconds_;
    GameRandomState random_;
};

class AttackScene : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        free_captains();
        init_towns();
        reset_ai_players();
    }

    // start: a new game on the scene's map, game second 100.
    void start() {
        scene_.start();
        extended_players_enabled = false;
        seat_players(
            {{0, kSlotComputerGame}, {kHumanPlayer, kSlotHumanOccupied}, {kAllyPlayer, kSlotComputerGame}});
        reset_ai_players();
        weapons_dat.damage[0]        = 6;
        weapons_dat.damage_factor[0] = 1;
        weapons_dat.cooldown[0]      = 15;
        weapons_dat.max_range[0]     = 128;
        build_strength_tables();
        // The scene's computer idle order column is Die; these units are to stand and be counted.
        for (int t = 0; t < 228; ++t) {
            units_dat.ai_idle_order[t] = 23;
        }
        init_towns();
        init_captains(0);
        init_captains(1);
        elapsed_game_seconds = 100;
    }

    static CUnit* unit_at(int type, int x, int y, int player) {
        CUnit* u = create_unit(type, x, y, player);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            finish_unit(u);
        }
        return u;
    }
    // A soldier of the captain of the region it stands in.
    static CUnit* soldier_at(int x, int y, int player = 0, int type = unit_scene::kSoldier) {
        CUnit* u = unit_at(type, x, y, player);
        assign_soldier(captain_of_unit(u), u, true);
        EXPECT_NE(soldier_of(u), nullptr);
        return u;
    }
    static void set_completed(int type, int player, uint32_t n) {
        *player_row_entry(player_unit_count_row(count_table_ref(kCountCompleted), type), player) = n;
    }
    static AiCaptain* staging(int player = 0) {
        const uint16_t g = ai_player(player)->gathering_captain;
        return g == 0 ? nullptr : captain_at(player, g - 1);
    }

    AttackTables      tables_;
    unit_scene::Scene scene_;
};

}  // namespace test_support

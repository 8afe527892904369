// The melee game type over the fixture install's templates and triggers: two human players without
// computers, each with a hall and a soldier; the one who loses his last building is defeated, his soldier
// passes to the neutral player, and the other wins.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/game/game_loop.h"
#include "engine/game/gametype.h"
#include "engine/game/victory.h"
#include "engine/map/mapload.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitPlace.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/game_types.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trigger_scene.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using unit_scene::kHall;
using unit_scene::kSoldier;

class MeleeGame : public trigger_scene::TriggerScene {
protected:
    void SetUp() override {
        TriggerScene::SetUp();
        ASSERT_TRUE(test_support::open_melee_game_type(tmp_ / "GameTypes.mpq", &archive_));
        init_victory_state(false);
        ASSERT_TRUE(load_game_type_triggers());
    }
    void TearDown() override {
        free_game_templates(0);
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        game_settings = {};
        TriggerScene::TearDown();
    }
    // Logic frames, each followed by the runner as the game loop runs it.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            game_logic_frame();
            run_triggers(42);
        }
    }
    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
};

TEST_F(MeleeGame, TheSideThatLosesItsLastBuildingIsDefeatedAndTheOtherWins) {
    EXPECT_EQ(count_player_triggers(0), 2)
        << "our melee rules: a defeat and a victory trigger for all players";
    EXPECT_EQ(count_player_triggers(1), 2);
    CUnit* halls[2] = {create_unit(kHall, 10 * 32, 10 * 32, 0), create_unit(kHall, 40 * 32, 40 * 32, 1)};
    ASSERT_NE(halls[0], nullptr);
    ASSERT_NE(halls[1], nullptr);
    CUnit* soldier = create_unit(kSoldier, 44 * 32, 40 * 32, 1);
    ASSERT_NE(soldier, nullptr);

    frames(2 + 31 * 3);
    EXPECT_EQ(get_game_outcome(0), kOutcomeNone) << "both command a building: the game goes on";
    EXPECT_EQ(get_game_outcome(1), kOutcomeNone);

    kill_unit(halls[1]);
    frames(31);
    EXPECT_EQ(player_unit_count(kHall, 1), 0u);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDefeat);
    EXPECT_EQ(get_game_outcome(0), kOutcomeVictory);
    EXPECT_EQ(player_slots[1].type, kSlotHumanOut) << "the defeated player is out of the game";
    EXPECT_EQ(soldier->owner, 11) << "outside capture and sudden death his units pass to the neutral player";
    EXPECT_EQ(player_slots[0].type, kSlotHumanOccupied);

    // The outcomes are settled: later passes change nothing.
    frames(31 * 2);
    EXPECT_EQ(get_game_outcome(0), kOutcomeVictory);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDefeat);
}

TEST_F(MeleeGame, BothLosingTheirLastBuildingInOnePassIsADraw) {
    CUnit* a = create_unit(kHall, 10 * 32, 10 * 32, 0);
    CUnit* b = create_unit(kHall, 40 * 32, 40 * 32, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    frames(2);
    kill_unit(a);
    kill_unit(b);
    frames(31);
    // Each player's defeat trigger runs first, then his victory trigger, whose opponent commands no
    // building either: every participant ends the pass with victory, which is a draw for all.
    EXPECT_EQ(get_game_outcome(0), kOutcomeDraw);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDraw);
}

// A capture-the-flag beacon stands on the spot the slot's first worker would take beside its start location
// (here its hall stands on the start location itself); a slot without a worker gets none, and says so.
TEST_F(MeleeGame, AFlagBeaconStandsWhereTheSlotsFirstWorkerWouldStandBesideItsStart) {
    start_locations[0] = {20 * 32, 20 * 32};
    start_locations[1] = {40 * 32, 20 * 32};
    ASSERT_NE(create_unit(kHall, 20 * 32, 20 * 32, 0), nullptr);
    ASSERT_NE(create_unit(kSoldier, 30 * 32, 30 * 32, 0), nullptr);
    CUnit* worker = create_unit(unit_scene::kWorker, 34 * 32, 34 * 32, 0);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(create_unit(kSoldier, 40 * 32, 24 * 32, 1), nullptr);
    const int32_t    sx = start_locations[0].x;
    const int32_t    sy = start_locations[0].y;
    const FinderRect search{sx - 64, sy - 64, sx + 64, sy + 64};
    int32_t          x = 0, y = 0;
    ASSERT_TRUE(find_free_spot_for_unit(worker, sx, sy, &x, &y, &search, 1, 0));

    const uint32_t refused = trigger_refusal_count();
    place_flag_beacon(0);
    place_flag_beacon(1);
    auto beacon_of = [](int slot) -> CUnit* {
        for (CUnit* u = first_player_unit(slot); u != nullptr; u = u->player_next) {
            if (u->unit_type == 197 + player_slots[slot].race) {
                return u;
            }
        }
        return nullptr;
    };
    CUnit* beacon = beacon_of(0);
    ASSERT_NE(beacon, nullptr);
    EXPECT_EQ(beacon->position_x, x);
    EXPECT_EQ(beacon->position_y, y);
    EXPECT_NE(beacon->status & kUnitCompleted, 0u) << "completed at once";
    EXPECT_EQ(beacon_of(1), nullptr) << "slot 1 has soldiers only";
    EXPECT_EQ(trigger_refusal_count(), refused + 1);
}

}  // namespace

/*
 * Checks the tables of per-player research and the checks on a unit's price. The first test writes
 * a pattern through the setters, then compares the record read in one go with what each getter
 * returns, with extended slots off and on. The second walks one player through refusal, purchase
 * and partial refund, where each step relies on the minerals and pending cost left by the step
 * before.
 */
#include <gtest/gtest.h>

#include "engine/base/player_slot.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "tests/support/extended_players.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// A player's research record in one read is every getter's byte: classic slots from the classic and
// expansion tables, extended slots from their records while 65-slot games are on, zeros for any other slot.
TEST(PlayerRows, AResearchRecordReadWholeIsWhatEachGetterGives) {
    Scene scene;
    scene.start();
    // Each table gets its own formula of slot and index, cut to a byte, so a read from the wrong
    // table, slot or index is likely to show. It also writes to slots that have no record at the
    // time, which must leave no trace.
    auto fill = [] {
        for (int p = 0; p < kMaxPlayerSlots; ++p) {
            for (int k = 0; k < kNoTech; ++k) {
                set_tech_available(p, k, static_cast<uint8_t>(p * 3 + k));
                set_tech_researched(p, k, static_cast<uint8_t>(p * 5 + k * 7));
            }
            for (int k = 0; k < kNoUpgrade; ++k) {
                set_upgrade_level(p, k, static_cast<uint8_t>(p + k * 11));
                set_upgrade_max(p, k, static_cast<uint8_t>(p * 13 + k));
            }
        }
    };
    // Agreement alone would also hold if both sides returned zeros, so fixed values are checked
    // separately below.
    auto expect_getters = [](const char* what) {
        // The list reaches past both ends: -1 lies below the first slot, 64 is the last of 65
        // slots, and 65 and 200 have no record in either mode.
        for (const int p : {-1, 0, 7, 11, 12, 40, 64, 65, 200}) {
            const ExtendedTechRecord r = player_research_state(p);
            for (int k = 0; k < kNoTech; ++k) {
                ASSERT_EQ(r.available[k], get_tech_available(p, k))
                    << what << ": player " << p << " tech " << k;
                ASSERT_EQ(r.researched[k], get_tech_researched(p, k))
                    << what << ": player " << p << " tech " << k;
            }
            for (int k = 0; k < kNoUpgrade; ++k) {
                ASSERT_EQ(r.level[k], get_upgrade_level(p, k))
                    << what << ": player " << p << " upgrade " << k;
                ASSERT_EQ(r.maximum[k], get_upgrade_max(p, k))
                    << what << ": player " << p << " upgrade " << k;
            }
        }
    };
    fill();
    expect_getters("classic slots");
    {
        // Extended slots last for this block only. The pattern is written again because slot 40
        // had no record during the first fill.
        ExtendedPlayers on;
        fill();
        expect_getters("65 slots");
        // 40 * 13 + 60 = 580, which is 68 once cut to a byte.
        EXPECT_EQ(player_research_state(40).maximum[60], static_cast<uint8_t>(40 * 13 + 60));
    }
    // Read after the block, so the classic slots must still hold 15 + 35 = 50 when the extended
    // ones are gone.
    EXPECT_EQ(player_research_state(3).researched[5], static_cast<uint8_t>(3 * 5 + 5 * 7));
    EXPECT_EQ(player_research_state(40).maximum[60], 0) << "slot 40 has no record with 65 slots off";
    reset_tech_state();
}

TEST(Costs, SupplyAndResourceRefusalsInTheirOrder) {
    Scene scene;
    scene.start();
    player_minerals[1] = 100;
    // No supply providers: the free supply is short.
    EXPECT_FALSE(can_afford_unit(1, kSoldier, true, false));
    // The need is recorded even though the unit was refused.
    EXPECT_EQ(pending_supply(1), 2);
    ASSERT_NE(create_unit(kHall, 400, 400, 1), nullptr);
    // The hall now provides supply. The check only notes the price of 50 as pending; the minerals
    // go down when spend_pending_cost() runs, from 100 to 50.
    EXPECT_TRUE(can_afford_unit(1, kSoldier, true, false));
    EXPECT_EQ(pending_minerals(1), 50);
    spend_pending_cost(1);
    EXPECT_EQ(player_minerals[1], 50);
    player_minerals[1] = 10;
    EXPECT_FALSE(can_afford_unit(1, kSoldier, true, false)) << "not enough minerals";
    // Supply still suffices, so the refusal just above came from the minerals alone.
    EXPECT_TRUE(check_unit_supply(1, kSoldier, false));
    // The maximum is checked before the providers.
    player_score_rows[kScoreSupplyProvided + 3 + 1][1] = 398;
    EXPECT_FALSE(check_unit_supply(1, kSoldier, false));
    // Gives back 37 of the price of 50, so the 10 minerals left become 47.
    refund_unit_type_cost_partial(1, kSoldier);
    EXPECT_EQ(player_minerals[1], 10 + 37);
}

}  // namespace

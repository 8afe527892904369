/*
 * Runs trigger actions against a small scene and checks the state they leave in player tables,
 * unit records and locations. A test places locations and units, passes actions to act() and reads
 * the results straight afterwards. The fields of an action change meaning with its type: number
 * can be an amount, a percentage, a location or a new owner, and modifier can be a count, an
 * arithmetic mode or an on-off choice. Steps build on what earlier ones left, so their order
 * matters. Values that name no player, type or location must change nothing, and several of them
 * must also raise the refusal counter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/game_random.h"
#include "engine/game/trigaction_units.h"
#include "engine/game/victory.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/trigger_scene.h"

namespace {

using namespace trigger_scene;
using namespace unit_scene;

using UnitActions = TriggerScene;

enum : uint8_t {
    kKillUnit         = 22,
    kKillUnitAt       = 23,
    kRemoveUnit       = 24,
    kRemoveUnitAt     = 25,
    kSetResources     = 26,
    kSetScore         = 27,
    kMoveLocation     = 38,
    kMoveUnit         = 39,
    kSetInvincibility = 43,
    kCreateUnit       = 44,
    kSetDeaths        = 45,
    kOrder            = 46,
    kGive             = 48,
    kHitPoints        = 49,
    kShields          = 51,
    kResourceAmount   = 52,
};

// The order a unit does or does next.
int next_order(const CUnit* u) {
    // A fresh order may still wait in the queue or may already have begun, so the head of the
    // queue is looked at first and the current order only when the queue is empty.
    return u->order_queue_head != nullptr ? u->order_queue_head->order_id : u->order_id;
}

// Walks the player's own list through player_next and leaves out dying units, so a kill shows in
// the count at once even if the record is still linked.
int living(int type, int player) {
    int n = 0;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (u->unit_type == type && !unit_is_dying(u)) {
            ++n;
        }
    }
    return n;
}

TEST_F(UnitActions, CreationMakesTheCountAtTheCentreAndResourcesBelongToTheNeutralPlayer) {
    set_location(1, 10 * 32, 10 * 32, 14 * 32, 14 * 32);
    set_location(2, 40 * 32, 40 * 32, 44 * 32, 44 * 32);
    const int32_t  seed  = get_game_seed();
    const uint32_t state = get_random_state();
    struct Case {
        const char* what;
        uint32_t    player;
        uint16_t    unit;
        uint8_t     modifier;
        uint32_t    location;
        int         owner;
        int         made;
    };
    const Case cases[] = {
        {"modifier 0 makes one", 0, kSoldier, 0, 1, 0, 1},
        {"modifier 3 makes three", 0, kSoldier, 3, 1, 0, 3},
        {"a mineral field is the neutral player's", 1, kMinerals, 1, 2, kNeutralPlayer, 1},
        {"all players: one for each competitor", kGroupAllPlayers, kFlyer, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Counted anew for each case because soldiers pile up: 1 from the first case and 3 from
        // the second give the 4 expected at the end of this test.
        const int before = living(c.unit, c.owner);
        act({action(kCreateUnit, c.player, c.unit, c.modifier, 0, c.location)});
        EXPECT_EQ(living(c.unit, c.owner), before + c.made) << c.what;
    }
    EXPECT_EQ(living(kFlyer, 0), 1) << "the all-players group made slot 0's flyer too";
    EXPECT_EQ(get_game_seed(), seed) << "the stored seed value is put back";
    EXPECT_NE(get_random_state(), state)
        << "only the stored value: the sequence goes on with creation's draws";
    CUnit* made = first_player_unit(0);
    ASSERT_NE(made, nullptr);
    // The location runs from tile 10 to tile 14, so its centre is 12 * 32 = 384; the slack allows
    // for units that cannot all stand on one point.
    EXPECT_NEAR(made->position_x, 12 * 32, 64);

    const uint32_t refusals = trigger_refusal_count();
    act({action(kCreateUnit, kNeutralPlayer, kSoldier, 1, 0, 1), action(kCreateUnit, 12, kSoldier, 1, 0, 1)});
    EXPECT_EQ(living(kSoldier, kNeutralPlayer), 0);
    EXPECT_GE(trigger_refusal_count(), refusals + 2) << "each refused slot is logged";
    act({action(kCreateUnit, 0, 5000, 1, 0, 1), action(kCreateUnit, 0, kSoldier, 1, 0, 0)});
    EXPECT_EQ(living(kSoldier, 0), 4) << "a bad type or location 0 makes nothing";
}

TEST_F(UnitActions, CreationWithPropertiesTakesTheMapsRecordOfThatNumber) {
    set_location(1, 10 * 32, 10 * 32, 14 * 32, 14 * 32);
    // Records are 20 bytes long and numbered from 1, so record 3 starts at byte 2 * 20 = 40.
    uint8_t* record = get_unit_properties_table() + 2 * 20;  // record 3
    std::memset(record, 0, 20);
    record[2] = 0x2;  // hit points given
    record[5] = 50;   // per cent
    struct Case {
        uint32_t number;
        int32_t  hit_points;
    };
    // Hit points are kept in 256ths: half of the soldier's 40 * 256 is 20 * 256 = 5120. For 0, 65
    // and the largest number no record applies, and the soldier is made with full hit points.
    const Case cases[] = {{3, 20 * 256}, {0, 40 * 256}, {65, 40 * 256}, {0xFFFFFFFFu, 40 * 256}};
    for (const Case& c : cases) {
        act({action(11, 0, kSoldier, 1, c.number, 1)});
        const CUnit* made = first_player_unit(0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->hit_points, c.hit_points) << "record " << c.number;
        kill_unit(first_player_unit(0));
    }
    std::memset(record, 0, 20);
}

TEST_F(UnitActions, KillingAndRemovingByCountLocationAndGroup) {
    set_location(1, 0, 0, 10 * 32, 10 * 32);
    for (int i = 0; i < 3; ++i) {
        create_unit(kSoldier, (2 + 2 * i) * 32, 3 * 32, 0);
    }
    create_unit(kSoldier, 30 * 32, 30 * 32, 0);
    create_unit(kSoldier, 4 * 32, 8 * 32, 1);
    act({action(kKillUnitAt, 0, kSoldier, 2, 0, 1)});
    EXPECT_EQ(living(kSoldier, 0), 2) << "two of the three in the location";
    EXPECT_EQ(living(kSoldier, 1), 1) << "another player's unit is not named";
    // Two units die here: the last soldier slot 0 has in the location and slot 1's only one. The
    // soldier at tile 30 is outside, which is why slot 0 still counts 1.
    act({action(kKillUnitAt, kGroupAllPlayers, kTriggerMen, 0, 0, 1)});
    EXPECT_EQ(living(kSoldier, 0), 1) << "modifier 0: every one left there";
    EXPECT_EQ(living(kSoldier, 1), 0);
    act({action(kRemoveUnit, 0, kSoldier)});
    EXPECT_EQ(living(kSoldier, 0), 0) << "anywhere on the map";
    act({action(kKillUnitAt, 0, kSoldier, 0, 0, 0), action(kRemoveUnitAt, 0, kSoldier, 0, 0, 0),
         action(kKillUnit, 40, kSoldier), action(kKillUnit, 0xFFFFFFFFu, kTriggerAnyUnit)});
}

TEST_F(UnitActions, ResourcesScoresAndDeathsOverTheirModifiers) {
    player_minerals[0]       = 300;
    player_minerals_total[0] = 300;
    player_gas[0]            = 50;
    // The unit field holds the resource kind here: 0 for minerals, 1 for gas, 2 for both. Modifier
    // 7 sets, 8 adds and 9 subtracts, so 300 - 500 stops at 0.
    act({action(kSetResources, 0, 0, 9, 500)});
    EXPECT_EQ(player_minerals[0], 0) << "never below 0";
    EXPECT_EQ(player_minerals_total[0], 300) << "subtracting leaves the gathered total";
    // With both kinds named, each gets the full 25 and not a share: minerals 0 + 25, gas 50 + 25 =
    // 75. Adding also raises the gathered total, 300 + 25 = 325.
    act({action(kSetResources, 0, 2, 8, 25)});
    EXPECT_EQ(player_minerals[0], 25);
    EXPECT_EQ(player_gas[0], 75);
    EXPECT_EQ(player_minerals_total[0], 325);
    act({action(kSetResources, kGroupAllPlayers, 1, 7, 9)});
    EXPECT_EQ(player_gas[0], 9);
    EXPECT_EQ(player_gas[1], 9);

    struct Score {
        uint16_t kind;
        uint8_t  modifier;
        uint32_t number;
        int      row;
        uint32_t after;
    };
    // Rows carry over from case to case. The expected values match a number split evenly over the
    // rows of its kind and rounded up: 10 over four rows is 3 each, so twice makes 6; then 5 over
    // two rows takes the building row from 6 to 9, and 3 over two rows takes the kill row from 6
    // to 8. Kind 9 names no row, so the kill row stays at 8.
    const Score scores[] = {
        {0, 8, 10, kScoreUnitScore, 3},   {0, 8, 10, kScoreRazingScore, 6}, {3, 8, 5, kScoreBuildingScore, 9},
        {7, 7, 44, kScoreCustom, 44},     {7, 9, 50, kScoreCustom, 0},      {6, 8, 3, kScoreKillScore, 8},
        {9, 7, 1000, kScoreKillScore, 8},
    };
    for (const Score& s : scores) {
        act({action(kSetScore, 1, s.kind, s.modifier, s.number)});
        EXPECT_EQ(player_score(s.row, 1), s.after) << "kind " << s.kind << " row " << s.row;
    }

    act({action(kSetDeaths, 0, kSoldier, 7, 12), action(kSetDeaths, 0, kTriggerMen, 8, 3),
         action(kSetDeaths, 0, kSoldier, 9, 20)});
    EXPECT_EQ(*player_row_entry(player_unit_count_row(count_table_ref(kCountLost), kSoldier), 0), 0u);
    EXPECT_EQ(player_score(kScoreUnitsLost, 0), 3u);

    const uint32_t refusals = trigger_refusal_count();
    act({action(kSetResources, kNeutralPlayer, 0, 7, 5), action(kSetScore, 12, 7, 7, 5),
         action(kSetDeaths, 64, kSoldier, 7, 5), action(kSetDeaths, 0, 3000, 7, 5)});
    EXPECT_EQ(player_minerals[kNeutralPlayer], 0);
    EXPECT_GE(trigger_refusal_count(), refusals + 3);
}

TEST_F(UnitActions, MovingALocationKeepsItsSizeOnTheMap) {
    set_location(1, 100, 100, 300, 200);
    set_location(2, 0, 0, 63, 31);
    struct Case {
        const char*     what;
        int32_t         unit_x;  // -1: no unit
        int32_t         unit_y;
        TriggerLocation after;
    };
    // The box is centred with halves rounded down: around the centre (200, 150) of the first
    // source, a box 63 wide and 31 high starts at 200 - 31 = 169 and 150 - 15 = 135. Around the
    // unit at (320, 352) it starts at (289, 337).
    const Case cases[] = {
        {"no unit: onto the source's centre", -1, -1, {169, 135, 232, 166, 0, 0}},
        {"onto the unit", 10 * 32, 11 * 32, {289, 337, 352, 368, 0, 0}},
    };
    for (const Case& c : cases) {
        set_location(2, 0, 0, 63, 31);
        CUnit* u = c.unit_x >= 0 ? create_unit(kSoldier, c.unit_x, c.unit_y, 0) : nullptr;
        if (u != nullptr) {
            set_location(1, c.unit_x - 10, c.unit_y - 10, c.unit_x + 10, c.unit_y + 10);
        }
        // The number field, 2, names the location that moves; the location field, 1, is where a
        // unit is looked for, and its centre serves if none is found.
        act({action(kMoveLocation, 0, kSoldier, 0, 2, 1)});
        // trigger_location counts from 0 while set_location counts from 1, so index 1 is location
        // 2, the one that moved.
        const TriggerLocation& l = *trigger_location(1);
        EXPECT_EQ(l.left, c.after.left) << c.what;
        EXPECT_EQ(l.top, c.after.top) << c.what;
        EXPECT_EQ(l.right, c.after.right) << c.what;
        EXPECT_EQ(l.bottom, c.after.bottom) << c.what;
    }
    // Pushed back inside at the corners of the 64 x 64 tile map.
    set_location(1, 0, 0, 4, 4);
    act({action(kMoveLocation, 0, kSoldier, 0, 2, 1)});
    EXPECT_EQ(trigger_location(1)->left, 0);
    EXPECT_EQ(trigger_location(1)->top, 0);
    set_location(1, 2040, 2040, 2047, 2047);
    // Centre 2043 would put the right edge at 2043 - 31 + 63 = 2075. The box is shifted back to
    // 2047 and its left edge goes with it to 1984, so the width of 63 survives where clipping
    // would shrink it.
    act({action(kMoveLocation, 0, kSoldier, 0, 2, 1)});
    EXPECT_EQ(trigger_location(1)->right, 64 * 32 - 1);
    EXPECT_EQ(trigger_location(1)->bottom, 64 * 32 - 1);
    EXPECT_EQ(trigger_location(1)->right - trigger_location(1)->left, 63);
    const TriggerLocation before = *trigger_location(1);
    act({action(kMoveLocation, 0, kSoldier, 0, 0, 1), action(kMoveLocation, 0, kSoldier, 0, 256, 1)});
    EXPECT_EQ(trigger_location(1)->left, before.left) << "destination 0 or past 255: nothing";
}

TEST_F(UnitActions, GivingOrderingAndChangingTheUnitsOfALocation) {
    set_location(1, 0, 0, 10 * 32, 10 * 32);
    set_location(2, 30 * 32, 30 * 32, 32 * 32, 32 * 32);
    CUnit* a     = create_unit(kSoldier, 3 * 32, 3 * 32, 0);
    CUnit* b     = create_unit(kSoldier, 5 * 32, 5 * 32, 0);
    CUnit* ghost = create_unit(kSoldier, 7 * 32, 7 * 32, 0);
    ghost->status |= kUnitHallucination;
    CUnit* far = create_unit(kSoldier, 40 * 32, 40 * 32, 0);

    act({action(kOrder, 0, kSoldier, 0, 0, 1)});
    EXPECT_NE(next_order(a), 6) << "destination 0: no order";
    // The number field is the destination. Modifier 0 must leave order 6 on the soldiers of
    // location 1, aimed at the middle of tiles 30 to 32, 31 * 32 = 992.
    act({action(kOrder, 0, kSoldier, 0, 2, 1)});
    EXPECT_EQ(next_order(a), 6);
    EXPECT_EQ(next_order(b), 6);
    EXPECT_EQ(a->order_target_x, 31 * 32) << "the destination's centre";
    EXPECT_NE(next_order(far), 6) << "outside the source location";

    // Which soldier is picked is left open: the three comparisons are added as 0 or 1, and the sum
    // must be 1.
    act({action(kHitPoints, 0, kSoldier, 1, 50, 1)});
    const int hurt = (a->hit_points < unit_max_hit_points(a)) + (b->hit_points < unit_max_hit_points(b)) +
                     (ghost->hit_points < unit_max_hit_points(ghost));
    EXPECT_EQ(hurt, 1) << "modifier 1: one unit";
    act({action(kHitPoints, 0, kSoldier, 0, 0, 1)});
    EXPECT_EQ(a->hit_points, 1) << "at least one 256th is left";

    // Here the modifier is a state and not a count: 4 turns the flag on and 6 turns it off.
    act({action(kSetInvincibility, 0, kSoldier, 4, 0, 1)});
    EXPECT_NE(a->status & kUnitInvincible, 0u);
    act({action(kSetInvincibility, 0, kSoldier, 6, 0, 1)});
    EXPECT_EQ(a->status & kUnitInvincible, 0u);

    act({action(kGive, 0, kSoldier, 0, 1, 1)});
    EXPECT_EQ(a->owner, 1);
    EXPECT_EQ(b->owner, 1);
    EXPECT_EQ(ghost->owner, 0) << "a hallucination is never given";
    EXPECT_EQ(far->owner, 0);
    const uint32_t refusals = trigger_refusal_count();
    act({action(kGive, 1, kSoldier, 0, 12, 1), action(kGive, 1, kSoldier, 0, 0x10000 | 70, 1)});
    EXPECT_EQ(a->owner, 1) << "no slot 12 in a classic game, no slot 70 anywhere";
    EXPECT_GE(trigger_refusal_count(), refusals + 2);

    // Both soldiers belong to slot 1 since the give above, so the move has to name slot 1. Arrival
    // is judged with a tile of slack around tiles 30 to 32, and the inequality means that exactly
    // one has arrived.
    act({action(kMoveUnit, 1, kSoldier, 1, 2, 1)});
    const bool moved_a = a->position_x >= 29 * 32 && a->position_x <= 33 * 32;
    const bool moved_b = b->position_x >= 29 * 32 && b->position_x <= 33 * 32;
    EXPECT_NE(moved_a, moved_b) << "modifier 1: one of the two";
}

TEST_F(UnitActions, ABuildingMovesOntoTheTileGridAndOnlyOntoAFreeSite) {
    set_location(1, 4 * 32, 4 * 32, 12 * 32, 12 * 32);
    set_location(2, 30 * 32, 30 * 32, 32 * 32, 32 * 32);
    set_location(3, 50 * 32, 50 * 32, 52 * 32, 52 * 32);
    set_location(4, 62 * 32, 62 * 32, 64 * 32, 64 * 32);
    CUnit* hall  = create_unit(kHall, 8 * 32, 8 * 32, 0);
    CUnit* other = create_unit(kHall, 51 * 32, 51 * 32, 1);
    ASSERT_TRUE(hall != nullptr && other != nullptr);
    ASSERT_NE(hall->status & kUnitGroundedBuilding, 0u);
    struct Case {
        const char* what;
        uint32_t    to;
        int32_t     x;
        int32_t     y;
    };
    // The hall's box is 96 pixels: its top-left corner goes onto the grid below the point.
    const Case cases[] = {
        {"onto the grid at the destination", 2, 976, 976},
        {"a site taken by another building: it stays", 3, 976, 976},
        {"kept whole on the map at its edge", 4, 64 * 32 - 48, 64 * 32 - 48},
    };
    // The source location has to follow the hall, or the next action would not find it. After the
    // refused move to location 3 it stays 2, where the hall still is.
    int from = 1;
    for (const Case& c : cases) {
        act({action(kMoveUnit, 0, kHall, 0, c.to, static_cast<uint32_t>(from))});
        EXPECT_EQ(hall->position_x, c.x) << c.what;
        EXPECT_EQ(hall->position_y, c.y) << c.what;
        from = hall->position_x == c.x && c.to != 3 ? static_cast<int>(c.to) : from;
    }
}

TEST_F(UnitActions, ResourceAmountsChangeOnlyOnResourceContainers) {
    set_location(1, 0, 0, 10 * 32, 10 * 32);
    CUnit* field   = create_unit(kMinerals, 4 * 32, 4 * 32, kNeutralPlayer);
    // The soldier shares owner and location with the field, so its type is what must keep its
    // amount at 0.
    CUnit* soldier = create_unit(kSoldier, 8 * 32, 8 * 32, kNeutralPlayer);
    units_dat.flags[kMinerals] |= kTypeResourceContainer;
    act({action(kResourceAmount, kNeutralPlayer, kSoldier, 0, 77, 1)});
    EXPECT_EQ(field->variant2.resource.resource_amount, 77) << "the action takes any unit";
    EXPECT_EQ(soldier->variant2.resource.resource_amount, 0);
    act({action(kShields, kNeutralPlayer, kSoldier, 0, 50, 1)});
    EXPECT_EQ(soldier->shields, 0) << "a type without shields keeps none";
}

}  // namespace

/*
 * Checks the per-player count, score, alliance and mineral tables, the unit queries built on the
 * loaded unit table, and the way units take, queue, hand on and finish orders. Each test builds a
 * Scene and starts it before touching any table or creating a unit. The tests then write straight
 * into shared globals such as units_dat, the alliance rows and the replay flag, and several put
 * those values back by hand. Orders and deaths take effect through the order handlers, so tests
 * either step the units or zero the process timer and run one handler directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/game/gamedata.h"
#include "engine/map/mapstr.h"
#include "engine/sprites/CImage.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/folders.h"
#include "port/formats/port_formats.h"
#include "port/svc/svc_modes.h"
#include "tests/support/data_folder.h"
#include "tests/support/extended_players.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

TEST(PlayerRows, ExtendedSlotsAndModTypesLiveInTheirBlocks) {
    Scene scene;
    scene.start();
    // The same row reference is used with the extra slots off and then on, so the choice of block
    // happens in player_row_entry at each lookup, not when the row is found.
    const PlayerRowRef soldiers     = player_unit_count_row(count_table_ref(kCountAll), kSoldier);
    *player_row_entry(soldiers, 40) = 9;
    // The 9 written just above must not read back: with the extra slots off, a write to slot 40
    // leaves nothing behind.
    EXPECT_EQ(*player_row_entry(soldiers, 40), 0u) << "with 65 slots off, slot 40 has no entry";
    {
        ExtendedPlayers on;
        *player_row_entry(soldiers, 40) = 9;
        // Extended rows hold only slots 12 to 64, which makes 53 columns. Slot 40 is therefore
        // column 40 - 12 = 28 of the soldier's row.
        EXPECT_EQ(extended_unit_count_table()[soldiers.row * 53 + 28], 9u);
        EXPECT_EQ(player_row_entry(soldiers, 11), &player_unit_counts[kSoldier][11]) << "11 stays classic";
        *player_stat_entry(score_row_ref(kScoreCustom), 12) = 5;
        // Slot 12 is the first extended slot, so it lands in column 0 of the score's row.
        EXPECT_EQ(extended_score_table()[kScoreCustom * 53], 5u);
    }
    // A mod type keeps all 65 slots in the mod block, whatever the flag says.
    unit_type_count_value           = 320;
    // The type count was raised to 320 first, which puts type 300 among the loaded types when its
    // row is looked up.
    const PlayerRowRef mod_lost     = player_unit_count_row(count_table_ref(kCountLost), 300);
    *player_row_entry(mod_lost, 64) = 3;
    // Mod rows are as wide as all 65 slots, so slot 64 is used as the column without subtracting
    // 12. Type 300 sits at row 44 of its group, so mod rows begin at type 256.
    EXPECT_EQ(mod_unit_count_table()[(3 * kModUnitTypes + 44) * 65 + 64], 3u);
    EXPECT_EQ(player_row_entry(mod_lost, 90), player_row_entry(mod_lost, 11)) << "past 64 reads slot 11";
    // The type count outlives this test, so the classic value goes back for whatever runs next.
    unit_type_count_value = kClassicUnitTypes;
}

TEST(PlayerRows, AlliancesResourcesAndRelationsFollowTheSlotSplit) {
    Scene scene;
    scene.start();
    *player_alliance_entry(3, 5) = 1;
    EXPECT_EQ(player_alliances[3][5], 1);
    EXPECT_EQ(*player_minerals_entry(player_minerals, 12), 0) << "slot 12 has no classic row";
    {
        ExtendedPlayers on;
        *player_alliance_entry(3, 40) = 1;
        // Unlike the count and mineral tables, the extended alliance table is a full grid 65 wide
        // and is indexed by the plain slot numbers.
        EXPECT_EQ(extended_alliance_table()[3 * 65 + 40], 1);
        // One slot of 12 or more on either side is enough to leave the classic grid: 3 to 40 and
        // 40 to 3 are both extended, while 3 to 5 stays classic.
        EXPECT_EQ(player_alliance_entry(40, 3), &extended_alliance_table()[40 * 65 + 3]);
        EXPECT_EQ(player_alliance_entry(3, 5), &player_alliances[3][5]);
        *player_minerals_entry(player_minerals, 12) = 77;
        // Minerals do drop the 12 classic slots, so slot 12 is entry 0.
        EXPECT_EQ(extended_minerals_table()[0], 77);
        local_player_slot = 3;
        // player_relation is read after this refresh, which has to be repeated when the local
        // slot, an alliance or the replay flag changes.
        refresh_alliance_view();
        // Seen from slot 3, the result is 0 for itself, 1 for slots it is allied with (5 and 40)
        // and 2 for the rest (6 and 41).
        EXPECT_EQ(player_relation(3), 0);
        EXPECT_EQ(player_relation(5), 1);
        EXPECT_EQ(player_relation(6), 2);
        EXPECT_EQ(player_relation(40), 1);
        EXPECT_EQ(player_relation(41), 2);
        // The alliance entries stay as they were, so the change of slot 5 from 1 to 0 comes from
        // the replay flag alone.
        replay_playing = true;
        refresh_alliance_view();
        EXPECT_EQ(player_relation(5), 0);
        EXPECT_EQ(player_relation(11), 1);
        replay_playing    = false;
        local_player_slot = 0;
    }
}

TEST(PlayerRows, AllyColourModeUsesTheFirstSlotOfTheWantedColour) {
    Scene scene;
    scene.start();
    local_player_slot            = 0;
    *player_alliance_entry(0, 4) = 1;
    ally_colour_mode             = 2;
    // The index is a slot and the value is the colour it shows. Looking for colour 7 finds it at
    // index 2, so slot 2 is the answer for an ally.
    const uint8_t order[8]       = {5, 2, 7, 1, 0, 3, 4, 6};
    std::copy(order, order + 8, player_colour_order);
    EXPECT_EQ(display_player_for_color(0), 1) << "self wants colour 2";
    EXPECT_EQ(display_player_for_color(4), 2) << "an ally wants colour 7";
    EXPECT_EQ(display_player_for_color(6), 4) << "an enemy wants colour 0";
    // Slot 4 was the one showing colour 0. Now slots 4 and 5 both show 3 and the search for 0
    // finds nothing.
    player_colour_order[4] = 3;
    EXPECT_EQ(display_player_for_color(6), 0) << "no slot shows colour 0: the colour number itself";
    ally_colour_mode = 0;
    // With the mode off, the colour order is not consulted and the argument comes back unchanged.
    EXPECT_EQ(display_player_for_color(6), 6);
}

TEST(UnitQueries, SpeedBonusesAndEnemies) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit(kSoldier, 300, 300, 2);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(unit_top_speed(u), 1024);
    u->status |= kUnitSpeedUpgrade;
    // The upgrade adds half of the base speed: 1024 + 512 = 1536. Slowing alone halves it to 512.
    EXPECT_EQ(unit_top_speed(u), 1536);
    EXPECT_EQ(unit_acceleration(u), 128);
    u->slow_timer = 5;
    EXPECT_EQ(speed_bonus_level(u), 0) << "upgrade and slow cancel";
    EXPECT_EQ(unit_top_speed(u), 1024);
    u->status &= ~kUnitSpeedUpgrade;
    EXPECT_EQ(unit_top_speed(u), 512);
    EXPECT_EQ(unit_acceleration(u), 48);
    u->slow_timer = 0;
    u->status |= kUnitSpeedUpgrade;
    // Half as much again would be 600, yet 853 comes back, so the bonus has a minimum result. Type
    // 80 has a higher one, 1707.
    EXPECT_EQ(apply_top_speed_bonus(u, 400), 853);
    u->unit_type = 80;
    EXPECT_EQ(apply_top_speed_bonus(u, 400), 1707);
    // The type goes back before the race check below reads this unit again.
    u->unit_type = kSoldier;

    CUnit* neutral = create_unit(kSoldier, 400, 300, kNeutralPlayer);
    ASSERT_NE(neutral, nullptr);
    // Player 1 is allied with player 3 and player 2 is not, so the two checks below differ only
    // through the sprite's player.
    neutral->sprite->player      = 3;
    *player_alliance_entry(1, 3) = 1;
    EXPECT_FALSE(unit_is_enemy_of(1, neutral)) << "a neutral unit is judged by its sprite's player";
    EXPECT_TRUE(unit_is_enemy_of(2, neutral));
    EXPECT_EQ(unit_race(u), 1);
    EXPECT_EQ(unit_type_name(240), "");
    // A type named by the map takes the map's string; an unfinished morph shows what it becomes.
    const std::vector<uint8_t> strings = fixture::write_string_table({"Rockhound", "Cinder Keep"});
    ASSERT_TRUE(store_map_strings(strings.data(), static_cast<uint32_t>(strings.size()), kMapStringsClassic));
    // Map string numbers count from 1, so 1 is the first string in the table and 2 the second.
    units_dat.map_string[kSoldier] = 1;
    units_dat.map_string[132]      = 2;
    EXPECT_EQ(unit_type_name(kSoldier), "Rockhound");
    // The hall starts out unfinished, which is what lets the first build queue entry decide its
    // displayed name.
    CUnit* morph = create_unit_with_subunit(kHall, 600, 600, 0);
    ASSERT_NE(morph, nullptr);
    morph->build_queue[0] = 132;
    EXPECT_EQ(unit_display_name(morph), "Cinder Keep");
    free_map_strings();
}

TEST(UnitOrders, AnInterruptQueuesItselfThenTheOldOrderAtTheFront) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    order_unit_at_point(u, 10, 500, 500);
    // At this point order 10 is running and 6 waits behind it. The interrupt must leave 109
    // running, then 10, then 6.
    queue_unit_order_at_point(u, 6, 700, 700, false);
    queue_unit_order(u, 109, order_target_at_point(1, 2), kNoTargetType, false);
    // 109 was put in front of the re-queued 10, and ending the current order started it.
    EXPECT_EQ(u->order_id, 109);
    ASSERT_NE(u->order_queue_head, nullptr);
    EXPECT_EQ(u->order_queue_head->order_id, 10);
    // The interrupted order is queued again with its own target, so the unit can resume where it
    // was heading.
    EXPECT_EQ(u->order_queue_head->target_x, 500);
    EXPECT_EQ(u->order_queue_head->next->order_id, 6);
}

TEST(UnitOrders, QueuedCommandsRespectTheQueueLimit) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    order_unit_at_point(u, 10, 500, 500);
    for (int i = 0; i < 10; ++i) {
        order_unit_at_point_queued(u, true, 6, kNoTargetType, 100 + i, 100);
    }
    // The running order 10 is not part of this count: eight orders wait behind it.
    EXPECT_EQ(u->order_queue_count, 8) << "the ninth and tenth are refused";
    order_unit_at_point_queued(u, false, 6, kNoTargetType, 9, 9);
    EXPECT_EQ(u->order_id, 6) << "without the modifier the order is given at once";
    // An immediate order also drops the eight that were waiting.
    EXPECT_EQ(u->order_queue_count, 0);
}

TEST(UnitLife, AKilledGasBuildingBecomesANeutralGeyser) {
    Scene scene;
    scene.start();
    // The hall's row serves as the gas building type for this test.
    units_dat.flags[110]         = units_dat.flags[kHall];
    units_dat.group_flags[110]   = units_dat.group_flags[kHall];
    units_dat_placement_box[110] = units_dat_placement_box[kHall];
    units_dat.bounds[110]        = units_dat.bounds[kHall];
    units_dat.editor_flags[110]  = 2;
    units_dat.flingy[110]        = 2;
    // Hit points are stored in 1/256 units, so this is 700 whole points.
    units_dat.hit_points[188]    = 700 * 256;
    CUnit* gas                   = create_unit(110, 600, 600, 2);
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(gas->variant2.resource.resource_amount, 5000);
    kill_unit(gas);
    // kill_unit alone does not finish the death; the change of type happens as the units are
    // stepped.
    for (int i = 0; i < 5; ++i) {
        step_units();
    }
    // The record is reused in place: the same pointer now holds type 188, with a new owner and the
    // new type's full hit points.
    EXPECT_EQ(gas->unit_type, 188);
    EXPECT_EQ(gas->owner, kNeutralPlayer);
    EXPECT_EQ(gas->hit_points, 700 * 256);
    // The counts must follow the change, leaving player 2's total for the old type and entering
    // the neutral player's completed total for the new one.
    EXPECT_EQ(player_unit_count(110, 2), 0u);
    EXPECT_EQ(player_completed_count(188, kNeutralPlayer), 1u);
    EXPECT_EQ(first_dead_unit(), nullptr) << "the geyser stays in the record, not in the dead list";
    EXPECT_EQ(first_player_unit(kNeutralPlayer), gas);
}

TEST(UnitLife, ConstructionGainsUseTruncatingDivision) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit_with_subunit(kHall, 400, 400, 0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->status & kUnitCompleted, 0u);
    // Construction begins at a tenth of full health: 38400 of 384000.
    EXPECT_EQ(u->hit_points, 1500 * 256 / 10);
    // (300 + 384000 - 38400 - 1) / 300
    EXPECT_EQ(u->hp_gain, (300 + 384000 - 38400 - 1) / 300);
    EXPECT_EQ(u->order_id, 23) << "a building takes its idle order";
    // An unfinished building already counts towards the owner's total but joins the completed
    // count only when finish_unit runs.
    EXPECT_EQ(player_completed_count(kHall, 0), 0u);
    EXPECT_EQ(player_unit_count(kHall, 0), 1u);
    finish_unit(u);
    EXPECT_EQ(player_completed_count(kHall, 0), 1u);
    EXPECT_EQ(u->hit_points, 1500 * 256);
}

TEST(UnitTypes, WronglySizedTablesAreFatal) {
    plat::set_env("VANTRELL_QUIET", "1");
    test_support::TestDataFolder data;  // the fatal errors write their start-up log there
    Scene                        scene;
    scene.start();
    // This layout and the next differ only in their fourth field, 19875 and 19877, one on either
    // side of 19876. A mismatch in either direction has to be fatal.
    const WideDatColumn one[] = {{units_dat.flingy, 1, 2, 19875, 0}};
    // The exit happens in a child process, so the test itself carries on. The child must end with
    // code 1 and name the file in its error output.
    EXPECT_EXIT(load_wide_dat_file("arr\\units.dat", one, 1), ::testing::ExitedWithCode(1), "units.dat");
    const WideDatColumn more[] = {{units_dat.flingy, 1, 2, 19877, 0}};
    EXPECT_EXIT(load_wide_dat_file("arr\\units.dat", more, 1), ::testing::ExitedWithCode(1), "units.dat");
    plat::unset_env("VANTRELL_QUIET");
}

// The saved layouts sit below the unit table, which passes its type facts with each unit record: the loaded
// types' count and special-ability flags as they stand, so that a loaded type's flags pick the record's arms.
TEST(UnitTypes, TheSavedLayoutsReadTheLoadedTypeTable) {
    Scene scene;
    scene.start();
    const SavedUnitTypes types = saved_unit_types();
    EXPECT_EQ(types.count, unit_type_count());
    EXPECT_EQ(types.special_flags, units_dat.flags);
    // The whole flag word is saved, then the 0x800 bit is forced on and off, so the result does
    // not depend on what the soldier's row holds.
    const uint32_t kept          = units_dat.flags[kSoldier];
    units_dat.flags[kSoldier]    = kept | 0x800;
    const uint32_t split_arms    = saved_unit_arms(kSoldier, saved_unit_types());
    units_dat.flags[kSoldier]    = kept & ~uint32_t{0x800};
    const uint32_t no_split_arms = saved_unit_arms(kSoldier, saved_unit_types());
    units_dat.flags[kSoldier]    = kept;
    EXPECT_NE(split_arms & kUnitArmSecondSplit, 0u);
    EXPECT_EQ(no_split_arms & kUnitArmSecondSplit, 0u);
}

}  // namespace

namespace {

using namespace unit_scene;

TEST(UnitOrders, ABaseHandsItsOrdersToItsTurretInTheTurretsOwnForm) {
    Scene scene;
    scene.start();
    EXPECT_EQ(units_dat.target_range[kTank], 6) << "the base takes its turret's weapon range";
    CUnit* tank = create_unit(kTank, 500, 500, 0);
    ASSERT_NE(tank, nullptr);
    CUnit* turret = tank->subunit;
    ASSERT_NE(turret, nullptr);
    // The link runs both ways, so following subunit twice from the base leads back to the base.
    EXPECT_EQ(turret->subunit, tank);
    EXPECT_EQ(player_unit_count(kTurret, 0), 0u) << "turrets are not counted";
    EXPECT_TRUE(turret->status & kUnitCompleted);
    CUnit* target = create_unit(kSoldier, 700, 500, 1);
    ASSERT_NE(target, nullptr);
    order_unit_at_unit(tank, 10, target);
    EXPECT_EQ(tank->order_id, 10);
    EXPECT_EQ(turret->order_id, 11) << "the base's attack order becomes the turret's";
    EXPECT_EQ(turret->order_target_unit, target);
    // Order 6 changes the base only, so the turret keeps the attack it was given before.
    order_unit_at_point(tank, 6, 900, 900);
    EXPECT_EQ(turret->order_id, 11) << "an order without inheritance stays with the base";

    // Removing the target clears every reference to it, the turret's too.
    kill_unit(target);
    for (int i = 0; i < 3; ++i) {
        step_units();
    }
    EXPECT_EQ(turret->order_target_unit, nullptr);
    kill_unit(tank);
    // Running the dying base's handler by hand gives a look at the sprite before later steps free
    // the unit.
    tank->order_process_timer = 0;
    run_unit_order(tank);
    ASSERT_NE(tank->sprite, nullptr);
    int images = 0;
    for (const CImage* i = tank->sprite->first_image; i != nullptr; i = i->next) {
        ++images;
    }
    // One image is the base's own and the other came from the turret, whose link is cleared at the
    // same time.
    EXPECT_EQ(images, 2) << "the turret's picture moved onto the dying base's sprite";
    EXPECT_EQ(tank->subunit, nullptr);
    for (int i = 0; i < 10; ++i) {
        step_units();
    }
    EXPECT_EQ(count_units_in_use(), 0) << "base and turret are both freed";
}

TEST(UnitOrders, TargetChecksGiveTheirStatusTexts) {
    Scene scene;
    scene.start();
    CUnit* worker = create_unit(kWorker, 300, 300, 0);
    CUnit* tank   = create_unit(kTank, 500, 300, 0);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(tank, nullptr);
    // The starting -1 is no status text, so a code read after a refusal must have been written by
    // the check.
    int text = -1;
    EXPECT_TRUE(check_order_target_type(worker, 35, 110, &text));
    // Order 35 takes type 110 but not type 50, and the refusal stores its text number through the
    // pointer.
    EXPECT_FALSE(check_order_target_type(worker, 35, 50, &text));
    EXPECT_EQ(text, 884);
    EXPECT_FALSE(check_order_target_type(worker, 80, 188, &text));
    EXPECT_EQ(text, 894) << "893 + the human race";
    EXPECT_TRUE(check_order_target_type(worker, 80, 177, &text));
    EXPECT_TRUE(check_order_target_type(worker, 80, 110, &text)) << "the human race's gas building";
    EXPECT_FALSE(check_order_target_type(worker, 80, 157, &text));
    EXPECT_EQ(text, 892);
    EXPECT_FALSE(check_order_target_unit(worker, 34, tank, &text)) << "a mechanical unit at full health";
    EXPECT_EQ(text, 883);
    // Losing 256 units is losing one whole point, which is enough for order 34 to accept the tank.
    tank->hit_points -= 256;
    EXPECT_TRUE(check_order_target_unit(worker, 34, tank, &text));
    EXPECT_FALSE(check_order_target_unit(worker, 34, nullptr, &text));
    EXPECT_EQ(text, 884);
    // A missing target is refused for order 34 but accepted for order 79, so null is judged by the
    // order.
    EXPECT_TRUE(check_order_target_unit(worker, 79, nullptr, &text));
    EXPECT_TRUE(check_order_target_unit(worker, 6, tank, &text));
}

TEST(UnitOrders, TheAnimationLockHoldsQueuedOrdersUntilTheScriptReleasesIt) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    const uint32_t before = u->status;
    unit_set_status_flags(u, kUnitAnimationHold);
    EXPECT_EQ(u->status, before | kUnitAnimationHold) << "the script's flag is added to the others";
    EXPECT_TRUE(unit_order_locked(u));
    u->user_action_flags |= kUserOrderWaits;
    queue_unit_order_at_point(u, 6, 40, 40, false);
    // An explicit start is ignored while the hold lasts, and the queued order has to survive it.
    start_next_order(u);
    EXPECT_NE(u->order_id, 6);
    // No second start_next_order follows: ending the hold starts the waiting order itself.
    unit_end_uninterruptible(u);
    EXPECT_FALSE(unit_order_locked(u));
    EXPECT_EQ(u->order_id, 6) << "the waiting order starts once the hold ends";
}

}  // namespace

namespace {

using namespace unit_scene;

// Runs the unit's main handler now.
void dispatch_now(CUnit* u) {
    // A handler sets this timer to wait before its next run, so zeroing it makes the handler due
    // at once.
    u->order_process_timer = 0;
    run_unit_order(u);
}

TEST(UnitOrders, LeavingTheBurrowedStateWaitsForTheScriptsSignal) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    // The burrowed state is set by hand on both the unit and its sprite, because the order has to
    // undo the two together.
    u->status |= kUnitBurrowed | kUnitNeverObstacle;
    u->sprite->flags |= kSpriteBurrowed;
    order_unit(u, 118);
    ASSERT_EQ(u->order_id, 118);
    dispatch_now(u);
    EXPECT_EQ(u->order_state, 1);
    EXPECT_EQ(u->status & kUnitNeverObstacle, 0u);
    EXPECT_EQ(u->sprite->flags & kSpriteBurrowed, 0);
    // This run moves the order on to its waiting state, 2, where it stays on further runs until
    // the signal bit arrives.
    dispatch_now(u);
    EXPECT_EQ(u->order_state, 2) << "no signal yet";
    EXPECT_EQ(u->visibility, 0x80000000u);
    dispatch_now(u);
    EXPECT_EQ(u->order_state, 2);
    // The test raises the bit in place of the animation script. The handler clears it as it moves
    // to state 3, so one signal serves for one wait.
    u->order_signal |= 0x4;
    dispatch_now(u);
    EXPECT_EQ(u->order_state, 3);
    EXPECT_EQ(u->order_signal & 0x4, 0);
    dispatch_now(u);
    EXPECT_EQ(u->order_id, units_dat.return_to_idle_order[kSoldier]) << "the order ends in the idle order";
}

TEST(UnitOrders, DisabledUnitsRunOnlyTheAlwaysColumn) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    order_unit(u, 108);
    u->lock_timer = 5;
    dispatch_now(u);
    EXPECT_EQ(u->order_state, 0) << "a locked unit runs no main handler";
    // The timer is still the zero set by dispatch_now, which shows the handler never ran; when it
    // does run below, it sets 8.
    EXPECT_EQ(u->order_process_timer, 0);
    u->lock_timer = 0;
    dispatch_now(u);
    EXPECT_EQ(u->order_state, 1);
    EXPECT_EQ(u->order_process_timer, 8);
    // Die runs whatever the unit's state.
    u->lock_timer = 5;
    kill_unit(u);
    // The lock timer is still 5 here, yet the death handler runs and puts the unit on the dead
    // list.
    dispatch_now(u);
    EXPECT_EQ(u->order_state, 1);
    EXPECT_EQ(first_dead_unit(), u);
}

}  // namespace

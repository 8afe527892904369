/*
 * Puts workers, buildings, spawnlings, tunnels and burrowing units into a small scene and checks
 * how their orders change type, owner, cost, counts and hit points. The state under test is
 * global: the units_dat tables, map_tile_flags and the player tables. The base fixture therefore
 * starts the scene and rewrites its type entries before each test, and a test may amend them
 * further before it gives an order. Control reaches the orders in two ways: step_units runs whole
 * frames through the order table, while a direct call to an order function gives exactly one run,
 * for tests that count runs or look between them. Animation signals are raised by hand in both
 * cases, by setting bit 0x4 of order_signal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/cheats.h"
#include "engine/map/Creep.h"
#include "engine/map/CreepRecede.h"
#include "engine/motion/CFlingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitStatusEffects.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/economy/CUnitConstruct.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/races/CUnitBurrow.h"
#include "engine/units/races/CUnitSpawnling.h"
#include "engine/units/races/CUnitSwarmBuild.h"
#include "engine/units/races/CUnitSwarmMorph.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/save/CUnitRefs.h"
#include "engine/units/start/CUnitMapStates.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "tests/support/creep_map.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// The bit of map_tile_flags that creep_tiles sets and the spawnling tests read back under each
// spawnling.
inline constexpr uint32_t kCreepBit     = 0x400000;
// The type numbers from here on index the units_dat arrays. Their entries are made by clone_type,
// in SetUp for all but kClaimedHall, which its own test fills.
inline constexpr int      kGasPit       = 149;
inline constexpr int      kGreaterHall  = 132;
inline constexpr int      kSpawnling    = 35;
inline constexpr int      kSpawnlingEgg = 36;
inline constexpr int      kBiter        = 37;  // hatches from a spawnling's egg, two at a time when asked
inline constexpr int      kClaimedHall  = 130;

// Base fixture. The scene has to be started and the basic types made before SetUp copies from
// them, and a derived fixture has to run this SetUp before it places units of these types.
class Swarm : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        units_dat.build_time[kSwarmPit]              = 30;
        units_dat.return_to_idle_order[kSwarmWorker] = kOrderNothing;
        units_dat.flags[kSwarmWorker] |= kTypeBattleReactions;
        clone_type(kSwarmPit, kGasPit);
        // The flags are replaced, not added to, so the copy loses the pit's need for creep. That
        // is why the gas building tests can build at a geyser without laying creep around it.
        units_dat.flags[kGasPit] = kTypeBuilding | kTypeResourceContainer;
        set_box(kGasPit, 64, 32);
        units_dat.build_time[kGasPit] = 30;
        clone_type(kSwarmHall, kGreaterHall);
        // Hit points are kept in 256ths, so this is 2000 whole points. The morph test relies on
        // this maximum when it works out the gain.
        units_dat.hit_points[kGreaterHall] = 2000 * 256;
        units_dat.minerals[kGreaterHall]   = 200;
        units_dat.build_time[kGreaterHall] = 100;
        // All three start as copies of the worker, then get flags of their own by assignment, so
        // no worker flag set earlier in SetUp is carried over unless it is named here.
        for (int t : {kSpawnling, kSpawnlingEgg, kBiter}) {
            clone_type(kSwarmWorker, t);
            units_dat.flags[t]                = kTypeBattleReactions | kTypeOrganic;
            units_dat.return_to_idle_order[t] = kOrderNothing;
        }
        units_dat.build_time[kBiter]               = 20;
        // One unit of supply is what the morph tests start from; the test of a refused morph
        // raises it to 40.
        units_dat.supply_required[kBiter]          = 1;
        *player_minerals_entry(player_minerals, 0) = 1000;
    }
    // The cheat flags are global and the fast build case leaves them set, so they are cleared here
    // for the tests that run afterwards.
    void TearDown() override { set_cheat_flags(0); }

    // Reads the balance of player 0, the player who pays in these tests. SetUp puts it at 1000, so
    // costs and refunds are written as differences from that.
    static int32_t minerals() { return *player_minerals_entry(player_minerals, 0); }
    // Creep on the tiles of [c1, c2] x [r1, r2].
    static void creep_tiles(int c1, int r1, int c2, int r2) {
        // Both ends are included, and tiles are indexed row by row. The bit is added to whatever
        // flags a tile has, so areas may overlap and a repeated call changes nothing.
        for (int r = r1; r <= r2; ++r) {
            for (int c = c1; c <= c2; ++c) {
                map_tile_flags[static_cast<size_t>(r) * map_size.width_tiles + c] |= kCreepBit;
            }
        }
    }
    // The animation's signal that the scene's scripts never send: given when the order waits for it.
    static void signal_when_waiting(CUnit* u, int order, int state) {
        // Order and state are both compared, so the bit is not raised before the order has reached
        // its wait. Call it ahead of each step_units, because the state can be reached in any
        // frame.
        if (u->order_id == order && u->order_state == state) {
            u->order_signal |= 0x4;
        }
    }
    // A worker standing on the site with order 26 and the building in its queue slot.
    CUnit* worker_on_site(int type, int32_t x, int32_t y) {
        CUnit* w = put(kSwarmWorker, x, y, 0);
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_NE(w, nullptr);
        // The order carries only the point; the type to build is taken from the queue slot, so the
        // slot is filled before the order can run.
        w->build_queue[w->build_queue_slot] = static_cast<uint16_t>(type);
        order_unit_at_point(w, 26, x, y);
        return w;
    }

    Scene     scene_;
    SlotTypes slots_;
};

// The full path through step_units: order 25 walks the worker eight tiles, from column 24 to 32,
// it becomes the building on arrival, and order 45 grows it to completion.
TEST_F(Swarm, AWorkerWalksToItsSiteBecomesTheBuildingAndGrowsThroughTheOrderTable) {
    creep_tiles(20, 20, 40, 40);
    CUnit* w = put(kSwarmWorker, 24 * 32, 30 * 32, 0);
    ASSERT_NE(w, nullptr);
    w->hit_points                       = 33 * 256;
    w->build_queue[w->build_queue_slot] = kSwarmPit;
    order_unit_at_point(w, 25, 32 * 32, 30 * 32);
    int frame = 0;
    // The loop ends on the change of type or after 600 frames, so a worker that gets stuck fails
    // the assertion below and does not hang the test.
    for (; frame < 600 && w->unit_type != kSwarmPit; ++frame) {
        step_units();
    }
    ASSERT_EQ(w->unit_type, kSwarmPit) << "the worker never became the building";
    EXPECT_EQ(w->sprite->x, 32 * 32);
    EXPECT_EQ(w->sprite->y, 30 * 32);
    EXPECT_EQ(w->order_id, 45);
    // The pit's price of 50 is taken once, when the worker becomes the building.
    EXPECT_EQ(minerals(), 1000 - 50);
    // previous_hit_points holds whole points while hit_points holds 256ths: 33 * 256 set above is
    // kept as 33.
    EXPECT_EQ(w->previous_hit_points, 33) << "the worker's hit points are kept";
    EXPECT_EQ(w->build_queue[w->build_queue_slot], kNoUnitType);
    EXPECT_FALSE(w->status & kUnitCompleted);
    // The building starts at a tenth of its maximum. One gain is allowed on top, since the growing
    // order may already have run within the frame that changed the type.
    EXPECT_LE(w->hit_points, unit_max_hit_points(w) / 10 + unit_hit_point_gain(w));
    EXPECT_EQ(player_unit_count(kSwarmWorker, 0), 0u);
    for (frame = 0; frame < 200 && !(w->status & kUnitCompleted); ++frame) {
        // Order 45 stops in state 6 until the signal comes, so without this call the building
        // would never be completed.
        signal_when_waiting(w, 45, 6);
        step_units();
    }
    EXPECT_TRUE(w->status & kUnitCompleted);
    EXPECT_NE(w->order_id, 45);
    EXPECT_EQ(player_completed_count(kSwarmPit, 0), 1u);
    // The bound leaves a tenth of slack, so the test does not depend on how the gain of each run
    // is rounded.
    EXPECT_GE(w->hit_points, unit_max_hit_points(w) * 9 / 10);
}

TEST_F(Swarm, AWorkerThatBecomesABuildingLetsItsFieldGoAndSavesNoTraceOfIt) {
    // A worker sent to build while it holds a field's slot, or while it waits in the field's line: the
    // building it becomes holds no slot and stands in no line, and its saved variant blocks are the same
    // bytes wherever the field's record lies (they held the field's address before).
    creep_tiles(26, 8, 34, 34);  // under the sites only: a field is not put on creep
    *player_minerals_entry(player_minerals, 0) = 5000;
    struct Round {
        bool holds;    // the worker holds the slot; else it waits behind another that holds it
        int  fillers;  // units put before the field, so that its record lies elsewhere in the table
    };
    // Each way of being tied to the field is run twice, with and without fillers, which gives two
    // results to compare per kind.
    constexpr Round                   kRounds[] = {{true, 0}, {true, 3}, {false, 0}, {false, 5}};
    std::vector<std::vector<uint8_t>> blocks[2];
    // Rows go 12, 16, 20 and 24, so rounds do not share a site or a field, and the sites in column
    // 30 all stay on the creep of columns 26 to 34.
    int32_t                           row = 12;
    for (const Round& round : kRounds) {
        SCOPED_TRACE(testing::Message()
                     << (round.holds ? "holds" : "waits") << ", fillers " << round.fillers);
        for (int f = 0; f < round.fillers; ++f) {
            ASSERT_NE(put(kSwarmWorker, (50 + f) * 32, row * 32, 1), nullptr);
        }
        CUnit* field = put(kMinerals, 20 * 32, row * 32 + 8, kNeutralPlayer);
        CUnit* w     = put(kSwarmWorker, 30 * 32, row * 32, 0);
        CUnit* other = put(kSwarmWorker, 24 * 32, row * 32, 0);
        ASSERT_TRUE(field != nullptr && w != nullptr && other != nullptr);
        // The worker that will build is the holder in one kind of round and the waiter in the
        // other; the second worker takes the remaining part.
        CUnit* holder = round.holds ? w : other;
        CUnit* waiter = round.holds ? other : w;
        ASSERT_EQ(start_harvesting_at(holder, field), 1);
        order_unit_at_unit(waiter, 86, field);  // waits at the field for its slot
        harvest_or_wait(waiter, field);
        // These two assertions make sure the line really exists before the building breaks it;
        // otherwise the null checks further down would pass without proving anything.
        ASSERT_EQ(field->variant2.resource.first_waiting, waiter);
        ASSERT_EQ(waiter->variant2.worker.harvest_target, field);

        // The build order replaces the harvest orders and drops what they queued; the hold or the place in
        // the line stays until the worker's body changes.
        w->build_queue[w->build_queue_slot] = kSwarmPit;
        order_unit_at_point(w, 26, w->sprite->x, w->sprite->y);
        // Called directly, so no frame passes between giving the order and the change of type, and
        // nothing but this order can undo the harvest links.
        order_become_building(w);
        ASSERT_EQ(w->unit_type, kSwarmPit) << "the worker never became the building";

        EXPECT_EQ(w->variant2.worker.harvest_target, nullptr);
        EXPECT_EQ(w->variant2.worker.harvest_prev, nullptr);
        EXPECT_EQ(w->variant2.worker.harvest_next, nullptr);
        EXPECT_EQ(field->variant2.resource.first_waiting, nullptr) << "no line runs through the building";
        // The slot stays taken in both kinds of round: when the builder held it, it passes to the
        // waiting worker, and when the builder only waited, the holder keeps it.
        EXPECT_EQ(field->variant2.resource.busy, 1);
        EXPECT_EQ(other->variant1.worker.in_gather_queue, 1)
            << "the other worker holds the slot: the one left free, or the one it held already";
        EXPECT_EQ(other->variant2.worker.harvest_target, field);

        uint8_t form[kUnitSavedSize + kUnitSavedExtras];
        write_unit_as_saved(w, true, form);
        // These twelve bytes are the three links checked above, four bytes each, as the saved form
        // stores them.
        std::vector<uint8_t> second(form + 208, form + 220);
        EXPECT_EQ(second, std::vector<uint8_t>(12, 0)) << "the building's second block names nothing";
        // The three variant blocks' saved words: 192-219 and 248-255.
        std::vector<uint8_t> variants(form + 192, form + 220);
        // Joined, the ranges give 28 + 8 = 36 bytes a round, compared as one piece below.
        variants.insert(variants.end(), form + 248, form + 256);
        // Index 0 collects the rounds where the builder held the slot and index 1 those where it
        // waited, so only rounds of the same kind are compared.
        blocks[round.holds ? 0 : 1].push_back(variants);
        row += 4;
    }
    for (const auto& pair : blocks) {
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair[0], pair[1]) << "the variant blocks' bytes depend on where the field lies";
    }
}

TEST_F(Swarm, ABuildingCancelledBackIntoAWorkerTakesNoHarvestLinksFromItsOldWords) {
    // A saved game written before its building's worker let its field go holds the low half of the field's
    // address in the building's raw second block, and loads it there as raw bytes. Turned back into a
    // worker, the unit reads that block as harvest links: it must find none, not that number as a unit.
    creep_tiles(20, 20, 35, 35);
    CUnit* w = worker_on_site(kSwarmPit, 30 * 32, 30 * 32);
    order_become_building(w);
    ASSERT_EQ(w->unit_type, kSwarmPit);
    const uint32_t raw[3] = {0xe2b1e9e0u, 0x49caf1c0u, 0x1u};
    for (int i = 0; i < 3; ++i) {
        // Copies the bits as they are into the words that a worker reads as its target, previous
        // and next links, so all three would look set if the cancel did not clear them.
        std::memcpy(&w->variant2.words[i], &raw[i], sizeof raw[i]);
    }
    unit_cancel_construction(w);
    ASSERT_EQ(w->unit_type, kSwarmWorker);
    // Asserted: the gathering below would follow them.
    ASSERT_EQ(w->variant2.worker.harvest_target, nullptr);
    ASSERT_EQ(w->variant2.worker.harvest_prev, nullptr);
    ASSERT_EQ(w->variant2.worker.harvest_next, nullptr);
    // As a worker again it takes a free field's slot as any worker does.
    CUnit* field = put(kMinerals, 10 * 32, 30 * 32 + 8, kNeutralPlayer);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(start_harvesting_at(w, field), 1);
    EXPECT_EQ(w->variant2.worker.harvest_target, field);
}

TEST_F(Swarm, AWorkerRefusedAtItsSiteCleansUpAndGoesIdle) {
    // No creep under the site: a building that needs creep cannot stand there.
    CUnit* w = worker_on_site(kSwarmPit, 30 * 32, 30 * 32);
    // One direct run is enough: the refusal happens in the same run that would otherwise change
    // the type and take the price.
    order_become_building(w);
    EXPECT_EQ(w->unit_type, kSwarmWorker);
    EXPECT_EQ(w->order_id, 150) << "its clean-up comes first";
    EXPECT_EQ(minerals(), 1000) << "nothing was paid";
}

TEST_F(Swarm, CancellingGivesThreeQuartersBackAndTheWorkerOrTheOldBuilding) {
    creep_tiles(20, 20, 35, 35);
    // A building grown from a worker turns back into the worker it was, counted and scored once.
    CUnit* w             = worker_on_site(kSwarmPit, 30 * 32, 30 * 32);
    // A whole number of points, because only whole points are remembered while the unit is a
    // building; a fraction would not come back and the exact comparison below would fail.
    w->hit_points        = 33 * 256;
    // The scores are read after the worker was placed and before it changes, so the comparison
    // shows whether the round trip into a building and back adds anything.
    const uint32_t score = player_score(kScoreUnitScore, 0);
    const uint32_t made  = player_score(kScoreUnitsProduced, 0);
    order_become_building(w);
    ASSERT_EQ(w->unit_type, kSwarmPit);
    unit_cancel_construction(w);
    EXPECT_EQ(w->unit_type, kSwarmWorker);
    EXPECT_TRUE(w->status & kUnitCompleted);
    EXPECT_EQ(w->hit_points, 33 * 256);
    // Three quarters of 50 is 37.5, and the refund is rounded down to 37.
    EXPECT_EQ(minerals(), 1000 - 50 + 37);
    EXPECT_EQ(player_score(kScoreUnitScore, 0), score) << "finished again, the worker is not scored twice";
    EXPECT_EQ(player_score(kScoreUnitsProduced, 0), made);
    EXPECT_EQ(player_unit_count(kSwarmWorker, 0), 1u);
    EXPECT_EQ(player_unit_count(kSwarmPit, 0), 0u);

    // A gas building leaves a new worker with the old one's hit points at the geyser.
    CUnit* geyser = put(kGeyser, 46 * 32, 46 * 32 + 16, 11);
    ASSERT_NE(geyser, nullptr);
    CUnit* g      = worker_on_site(kGasPit, geyser->sprite->x, geyser->sprite->y);
    g->hit_points = 21 * 256;
    order_become_building(g);
    // For a gas building it is the geyser's own record that takes the new type, not the worker's,
    // so everything from here on is checked on the geyser.
    ASSERT_EQ(geyser->unit_type, kGasPit);
    EXPECT_EQ(geyser->order_id, 45);
    unit_cancel_construction(geyser);
    EXPECT_EQ(geyser->order_id, kOrderDie);
    CUnit* fresh = nullptr;
    for (CUnit* u = first_player_unit(0); u != nullptr; u = u->player_next) {
        // The first worker was turned back above and is still in player 0's list, so it has to be
        // ruled out to find the one that came from the gas building.
        if (u->unit_type == kSwarmWorker && u != w && !unit_is_dying(u)) {
            fresh = u;
        }
    }
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->hit_points, 21 * 256);

    // A morph that is cancelled leaves the building as it was, completed, and refunds three quarters of the
    // target's cost.
    CUnit* hall = put(kSwarmHall, 12 * 32, 44 * 32, 0);
    ASSERT_NE(hall, nullptr);
    // The count and the balance are read here and not assumed, because the steps above have
    // already changed the balance and the scene may hold other halls.
    const uint32_t halls                      = player_completed_count(kSwarmHall, 0);
    const int32_t  before                     = minerals();
    hall->build_queue[hall->build_queue_slot] = kGreaterHall;
    order_unit(hall, 43);
    order_start_building_morph(hall);
    EXPECT_EQ(minerals(), before - 200);
    EXPECT_EQ(hall->order_id, 45);
    // The time comes from the target type, whose build time SetUp puts at 100.
    EXPECT_EQ(hall->build_time_left, 100);
    EXPECT_EQ(player_completed_count(kSwarmHall, 0), halls) << "a morphing building still counts";
    unit_cancel_construction(hall);
    EXPECT_EQ(hall->unit_type, kSwarmHall);
    EXPECT_TRUE(hall->status & kUnitCompleted);
    // The morph cost 200 and three quarters of it, 150, come back, which leaves the player 50
    // short.
    EXPECT_EQ(minerals(), before - 200 + 150);
    EXPECT_EQ(player_completed_count(kSwarmHall, 0), halls);
}

// A gas building destroyed leaves its geyser, which a worker turns into a new one: that one grows and is
// finished as on a geyser that never held a building.
TEST_F(Swarm, TheGeyserOfADestroyedGasBuildingGrowsANewOne) {
    CUnit* geyser = put(kGeyser, 46 * 32, 46 * 32 + 16, 11);
    ASSERT_NE(geyser, nullptr);
    // The second round uses the very geyser the first one left behind, so any state of the
    // destroyed building that stayed in its record would show up as a building that does not grow.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "a fresh geyser" : "the geyser of a destroyed building");
        CUnit* w = worker_on_site(kGasPit, geyser->sprite->x, geyser->sprite->y);
        order_become_building(w);
        ASSERT_EQ(geyser->unit_type, kGasPit);
        EXPECT_EQ(geyser->order_id, 45) << "the building does not grow";
        for (int frame = 0; frame < 200 && !(geyser->status & kUnitCompleted); ++frame) {
            // The geyser's record carries the growing order, so the signal goes to it and not to
            // the worker.
            signal_when_waiting(geyser, 45, 6);
            step_units();
        }
        ASSERT_TRUE(geyser->status & kUnitCompleted);
        kill_unit(geyser);
        // Turning back takes some frames after the kill, so the loop waits for the type to return
        // before the next worker is sent.
        for (int frame = 0; frame < 200 && geyser->unit_type != kGeyser; ++frame) {
            step_units();
        }
        ASSERT_EQ(geyser->unit_type, kGeyser);
        // The geyser has to return to owner 11, the one it was placed with, and not stay with the
        // player who built on it.
        ASSERT_EQ(geyser->owner, 11);
    }
}

TEST_F(Swarm, AMorphGainsTheDifferenceOfTheMaximaAndFastBuildGrowsSixteenFold) {
    CUnit* hall = put(kSwarmHall, 30 * 32, 30 * 32, 0);
    ASSERT_NE(hall, nullptr);
    const uint32_t halls                      = player_completed_count(kSwarmHall, 0);
    // Set below the maximum of 1250 so that the result tells a gain of the difference apart from a
    // refill: 1000 + (2000 - 1250) = 1750, not 2000.
    hall->hit_points                          = 1000 * 256;
    hall->build_queue[hall->build_queue_slot] = kGreaterHall;
    order_unit(hall, 43);
    order_start_building_morph(hall);
    // Runs the growing order alone, without frames, up to state 6. The run after the loop comes
    // without the signal and must change nothing.
    for (int run = 0; run < 200 && hall->order_state != 6; ++run) {
        order_grow_building(hall);
    }
    EXPECT_EQ(hall->hit_points, 1000 * 256) << "a morphing building gains no hit points while it grows";
    order_grow_building(hall);
    EXPECT_EQ(hall->unit_type, kSwarmHall) << "it waits for the animation's signal";
    hall->order_signal |= 0x4;
    order_grow_building(hall);
    EXPECT_EQ(hall->unit_type, kGreaterHall);
    EXPECT_TRUE(hall->status & kUnitCompleted);
    EXPECT_EQ(hall->hit_points, (1000 + 2000 - 1250) * 256);
    EXPECT_EQ(hall->build_queue[hall->build_queue_slot], kNoUnitType);
    EXPECT_EQ(player_completed_count(kGreaterHall, 0), 1u);
    // The old type's count drops only now, on completion; while the morph was running the hall
    // still counted as one.
    EXPECT_EQ(player_completed_count(kSwarmHall, 0), halls - 1);

    // What a single run of the growing order should do: how much time is left, and by how many
    // gains the hit points rise.
    struct Case {
        bool     fast;
        uint16_t time_after;
        int32_t  gain_factor;
    };
    // From 300, a normal run leaves 299. With fast build a run does the work of sixteen, so 300 -
    // 16 = 284 and the hit points rise by sixteen gains.
    for (const Case& c : {Case{false, 299, 1}, Case{true, 284, 16}}) {
        set_cheat_flags(c.fast ? kCheatFastBuild : 0);
        creep_tiles(40, 20, 50, 30);
        CUnit* w                        = worker_on_site(kSwarmPit, 44 * 32, 24 * 32);
        // Has to be set before the next line, because the time left is taken from the table when
        // the worker becomes the building.
        units_dat.build_time[kSwarmPit] = 300;
        order_become_building(w);
        ASSERT_EQ(w->unit_type, kSwarmPit);
        ASSERT_EQ(w->build_time_left, 300);
        const int32_t hp = w->hit_points;
        order_grow_building(w);
        EXPECT_EQ(w->build_time_left, c.time_after) << c.fast;
        EXPECT_EQ(w->hit_points - hp, w->hp_gain * c.gain_factor) << c.fast;
        // The second case builds on the same spot, so the first building is removed to clear the
        // site.
        remove_unit_silently(w);
        step_units();
    }
}

TEST_F(Swarm, NewBuildingsLayCreepOnTheirFootprintOrOnARing) {
    test_support::CreepMap layer(64, 64);
    // The greater hall makes creep and, as a producing building, lays it on a ring.
    set_box(kGreaterHall, 32, 32);
    ASSERT_TRUE(units_dat.flags[kGreaterHall] & 0x80000000u);
    const int32_t x = 20 * 32, y = 20 * 32;  // footprint: tiles 19..20 x 19..20
    // A tile with creep shows a creep tile in place of the plain ground.
    auto creep_count = [&layer](int c1, int r1, int c2, int r2) {
        int n = 0;
        for (int r = r1; r <= r2; ++r) {
            for (int c = c1; c <= c2; ++c) {
                n += layer.at(c, r) != test_support::kDirt;
            }
        }
        return n;
    };
    spread_initial_creep(kGreaterHall, x, y);
    // The footprint is 2 x 2 tiles, so the ring's area is 2 + 2 * 2 = 6 columns by 2 + 2 * 1 = 4
    // rows, 24 tiles, less 4 corners: 20. The count over the whole map shows that nothing lies
    // outside it.
    EXPECT_EQ(creep_count(17, 18, 22, 21), 6 * 4 - 4) << "two tiles wider each side, one taller, no corners";
    EXPECT_EQ(creep_count(0, 0, 63, 63), 20);
    for (int corner : {0, 1, 2, 3}) {
        // Bit 0 of the number picks the column and bit 1 the row, so 0 to 3 visit all four
        // corners; 3, for example, is column 22, row 21.
        const int c = corner & 1 ? 22 : 17;
        const int r = corner & 2 ? 21 : 18;
        EXPECT_EQ(creep_count(c, r, c, r), 0) << corner;
    }  // A type that needs no creep covers its footprint only, and skips tiles other buildings stand on; one
    // that needs creep and makes none lays nothing.
    units_dat.flags[kSwarmPit] = kTypeBuilding;
    set_box(kSwarmPit, 32, 32);
    // Marks tile (40, 40) as built on. It lies in the footprint of the first call, columns and
    // rows 40 to 41, and outside that of the second, columns 42 to 43.
    map_tile_flags[static_cast<size_t>(40) * map_size.width_tiles + 40] |= 0x8000000;
    spread_initial_creep(kSwarmPit, 41 * 32, 41 * 32);
    EXPECT_EQ(creep_count(40, 40, 41, 41), 4) << "its own footprint's mark is lifted while it spreads";
    spread_initial_creep(kSwarmPit, 41 * 32 + 64, 41 * 32);
    EXPECT_EQ(creep_count(42, 40, 43, 41), 4);
    // The ring's 20 tiles and two footprints of 4 make 28, so the marked tile was not counted
    // twice and no creep spread further.
    EXPECT_EQ(creep_count(0, 0, 63, 63), 28);
    units_dat.flags[kSwarmPit] = kTypeBuilding | kTypeRequiresCreep;
    spread_initial_creep(kSwarmPit, 10 * 32, 40 * 32);
    EXPECT_EQ(creep_count(0, 0, 63, 63), 28);
}

TEST_F(Swarm, ASpawnlingMorphsThroughItsEggAndTwinsComeOutTogether) {
    // Provides the supply for the morph; the refused morph test leaves this unit out.
    put(kSwarmSupply, 10 * 32, 10 * 32, 0);
    units_dat.flags[kBiter] |= kTypeTwoInEgg;
    CUnit* s = put(kSpawnling, 30 * 32, 30 * 32, 0);
    ASSERT_NE(s, nullptr);
    s->build_queue[s->build_queue_slot] = kBiter;
    // A timer that is not zero, so that it can be seen on both units after hatching.
    s->slow_timer                       = 9;
    const uint32_t spawnlings           = player_completed_count(kSpawnling, 0);
    order_unit(s, 42);
    // One direct run takes the spawnling into its egg, which already counts against the completed
    // spawnlings while the new unit is not yet there.
    order_morph_unit(s);
    EXPECT_EQ(s->unit_type, kSpawnlingEgg);
    EXPECT_EQ(s->build_time_left, 20);
    EXPECT_EQ(player_completed_count(kSpawnling, 0), spawnlings - 1);
    for (int frame = 0; frame < 100 && s->unit_type == kSpawnlingEgg; ++frame) {
        signal_when_waiting(s, 42, 2);
        step_units();
    }
    ASSERT_EQ(s->unit_type, kBiter);
    // Notes whether order 41 is running when the egg opens, because the expected number of units
    // below depends on it: two if it is, one if not.
    const bool hatching = s->order_id == 41;
    for (int frame = 0; frame < 20 && s->order_id == 41; ++frame) {
        s->order_signal |= 0x4;
        step_units();
    }
    EXPECT_TRUE(s->status & kUnitCompleted);
    int biters = 0;
    for (CUnit* u = first_player_unit(0); u != nullptr; u = u->player_next) {
        if (u->unit_type == kBiter && !unit_is_dying(u)) {
            ++biters;
            EXPECT_EQ(u->slow_timer == 0, false) << "a twin takes the first one's timed states";
        }
    }
    // The twin is found by walking the player's list, since no pointer to it is handed back here.
    EXPECT_EQ(biters, hatching ? 2 : 1);
    EXPECT_EQ(player_completed_count(kBiter, 0), static_cast<uint32_t>(biters));
}

TEST_F(Swarm, ATwinsBurnForgetsItsSourceWhenTheSourceGoesAndCreditsOnlyItsPlayer) {
    constexpr int kBurn = 34;  // the weapon whose burn goes on over time
    units_dat.flags[kBiter] |= kTypeTwoInEgg;
    weapons_dat.target_flags[kBurn] = kTargetAir | kTargetGround;
    weapons_dat.cooldown[kBurn]     = 60;  // a long burn of one hit point a step
    weapons_dat.damage[kBurn]       = 60;
    // Removals in a game under way go through the table's index of who names whom: the first one builds it.
    CUnit* earlier = put(kSoldier, 50 * 32, 10 * 32, 3);
    ASSERT_NE(earlier, nullptr);
    remove_unit(earlier);

    CUnit* burner = put(kSoldier, 34 * 32, 30 * 32, 2);
    CUnit* first  = put(kBiter, 30 * 32, 30 * 32, 0);
    ASSERT_TRUE(burner != nullptr && first != nullptr);
    // The burner and its player are passed separately, and the burn keeps both. That is what lets
    // the player's credit outlive the unit's record.
    unit_apply_damage_over_time(first, burner, 2);
    CUnit* twin = spawn_twin_unit(first);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->dot_timer, 60);
    EXPECT_EQ(twin->dot_source_unit, burner) << "the twin burns in the name of who set it";
    EXPECT_EQ(twin->dot_source_player, 2);
    // The first one away from the twin, so that only the twin's own burn reaches it.
    unit_remove_from_finder(first);
    move_unit_to(first, 10 * 32, 50 * 32);
    unit_add_to_finder(first);

    destroy_unit_and_subunit(burner);  // gone at once, its record freed at the next step
    EXPECT_EQ(first->dot_source_unit, nullptr) << "the source went";
    EXPECT_EQ(twin->dot_source_unit, nullptr) << "the twin forgets it as the first one does";
    EXPECT_EQ(twin->dot_source_player, 2) << "the player keeps the credit";

    // The gone unit's record is freed and the next units take it.
    const auto freed = [burner] {
        for (CUnit* u = unit_table.free_list.head; u != nullptr; u = u->next) {
            if (u == burner) {
                return true;
            }
        }
        return false;
    };
    for (int frame = 0; frame < 8 && !freed(); ++frame) {
        step_units();
    }
    ASSERT_TRUE(freed()) << "the gone unit's record was never freed";
    CUnit* comer = nullptr;
    // Another free record may be handed out first, so up to four soldiers are placed until one
    // gets the burner's. They belong to player 3, so a kill credited to the wrong unit would show
    // in that player's score.
    for (int i = 0; i < 4 && comer != burner; ++i) {
        comer = put(kSoldier, (40 + 2 * i) * 32, 50 * 32, 3);
        ASSERT_NE(comer, nullptr);
    }
    ASSERT_EQ(comer, burner) << "no new unit took the gone one's record";
    EXPECT_NE(twin->dot_source_unit, comer) << "the twin burns in the name of the record's new unit";

    ASSERT_NE(twin->dot_timer, 0) << "the burn ran out before the record was taken";
    // The smallest amount above zero, one 256th of a point, so the burn's next hit kills the twin
    // well within 16 frames.
    twin->hit_points            = 1;
    const uint32_t kills_before = player_score(kScoreUnitsKilled, 2);
    const uint32_t comer_before = player_score(kScoreUnitsKilled, 3);
    for (int frame = 0; frame < 16 && !unit_is_dying(twin); ++frame) {
        step_units();
    }
    ASSERT_TRUE(unit_is_dying(twin)) << "the burn took the twin's last hit point";
    EXPECT_EQ(player_score(kScoreUnitsKilled, 2), kills_before + 1)
        << "the kill counts for the burner's player";
    EXPECT_EQ(player_score(kScoreUnitsKilled, 3), comer_before);
    EXPECT_EQ(comer->kill_count, 0) << "the unit now in the source's record killed nothing";
}

TEST_F(Swarm, AMorphWithoutSupplyEmptiesTheQueueWithARefund) {
    CUnit* s = put(kSpawnling, 30 * 32, 30 * 32, 0);
    ASSERT_NE(s, nullptr);
    // Raised before the order runs. No supply unit is placed in this test, so a need of 40 cannot
    // be met.
    units_dat.supply_required[kBiter]   = 40;
    s->build_queue[s->build_queue_slot] = kBiter;
    order_unit(s, 42);
    order_morph_unit(s);
    EXPECT_EQ(s->unit_type, kSpawnling);
    // The slot has to be emptied along with the order; a type left in it would still be there for
    // the next order that reads the queue.
    EXPECT_EQ(s->build_queue[s->build_queue_slot], kNoUnitType);
    EXPECT_NE(s->order_id, 42);
}

TEST_F(Swarm, ATakenOverHallChangesOwnerAndTypeOnItsFifthRun) {
    // This table gives the type a hall turns into when it is taken. The new type is then cloned
    // from the hall, so both share the same properties.
    units_dat.infestation[kHall] = kClaimedHall;
    clone_type(kHall, kClaimedHall);
    CUnit* hall = put(kHall, 30 * 32, 30 * 32, 1);
    CUnit* u    = put(kSwarmWorker, 36 * 32, 30 * 32, 0);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(u, nullptr);
    order_unit_at_unit(u, 29, hall);
    order_take_over(u);
    EXPECT_NE(u->order_id, 29) << "a sound hall cannot be taken";
    EXPECT_FALSE(unit_sprite_hidden(u));
    // One whole point below half of the maximum, which is low enough for the hall to be taken.
    hall->hit_points = unit_max_hit_points(hall) / 2 - 256;
    order_unit_at_unit(u, 29, hall);
    order_take_over(u);
    // From here two orders run side by side: the unit hides in order 29 while the hall works
    // through order 15, with the unit as its target. The test runs each by hand.
    EXPECT_TRUE(unit_sprite_hidden(u));
    EXPECT_EQ(hall->order_id, 15);
    EXPECT_EQ(hall->order_target_unit, u);
    for (int run = 1; run <= 4; ++run) {
        // Four runs must leave the owner alone. The fifth, after the loop, changes owner and type
        // and fills the hit points, all in the same run.
        order_get_taken_over(hall);
        EXPECT_EQ(hall->owner, 1) << run;
    }
    order_get_taken_over(hall);
    EXPECT_EQ(hall->owner, 0);
    EXPECT_EQ(hall->unit_type, kClaimedHall);
    EXPECT_EQ(hall->hit_points, unit_max_hit_points(hall));
    EXPECT_EQ(player_unit_count(kClaimedHall, 0), 1u);
    EXPECT_EQ(player_unit_count(kHall, 1), 0u);
    for (int frame = 0; frame < 60; ++frame) {
        order_take_over(u);
        EXPECT_TRUE(unit_sprite_hidden(u)) << frame;
    }
    // The 61st run after the takeover is the first that may show the unit again, and it also ends
    // the order.
    order_take_over(u);
    EXPECT_FALSE(unit_sprite_hidden(u)) << "out after 60 frames on a free spot";
    EXPECT_NE(u->order_id, 29);
}

TEST_F(Swarm, ATunnelPlacesItsExitWhichGrowsLinkedToIt) {
    clone_type(kSwarmPit, kTunnelExitType);
    units_dat.build_time[kTunnelExitType] = 30;
    // Covers tiles 10 to 30, so the tunnel at 14 and the second site at 26 are on creep while the
    // first site at 50 is not.
    creep_tiles(10, 10, 30, 30);
    CUnit* tunnel = put(kTunnelExitType, 14 * 32, 14 * 32, 0);
    ASSERT_NE(tunnel, nullptr);
    // Off creep the site is refused and nothing is linked.
    order_unit_at_point(tunnel, 46, 50 * 32, 50 * 32);
    order_place_tunnel_exit(tunnel);
    EXPECT_EQ(tunnel->variant2.link.linked, nullptr);
    EXPECT_NE(tunnel->order_id, 46);
    order_unit_at_point(tunnel, 46, 26 * 32, 26 * 32);
    order_place_tunnel_exit(tunnel);
    CUnit* exit = tunnel->variant2.link.linked;
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->unit_type, kTunnelExitType);
    // The link has to point both ways, because each end is looked up through the other.
    EXPECT_EQ(exit->variant2.link.linked, tunnel);
    EXPECT_EQ(exit->order_id, 45) << "the exit grows as a building of the race does";
    EXPECT_FALSE(exit->status & kUnitCompleted);
    // The exit starts at a tenth of its maximum, as a building grown from a worker does.
    EXPECT_EQ(exit->hit_points, unit_max_hit_points(exit) / 10);
    EXPECT_EQ(exit->button_set, 228);
    EXPECT_NE(tunnel->order_id, 46);
}

TEST_F(Swarm, UnitsWalkThroughATunnelToItsExit) {
    clone_type(kSwarmPit, kTunnelExitType);
    CUnit* a = put(kTunnelExitType, 20 * 32, 20 * 32, 0);
    CUnit* b = put(kTunnelExitType, 50 * 32, 50 * 32, 0);
    CUnit* u = put(kSwarmWorker, 24 * 32, 20 * 32, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_FALSE(unit_can_enter_tunnel(u, a)) << "no exit yet";
    // Linked by hand, since the test is about walking through and not about placing the exit. Each
    // end names the other.
    a->variant2.link.linked = b;
    b->variant2.link.linked = a;
    EXPECT_TRUE(unit_can_enter_tunnel(u, a));
    CUnit* foe = put(kSwarmWorker, 24 * 32, 24 * 32, 1);
    EXPECT_FALSE(unit_can_enter_tunnel(foe, a)) << "another player's tunnel";
    order_unit_at_unit(u, 47, a);
    // Stops as soon as order 47 ends or after 300 frames; the position is checked afterwards
    // because the unit may come out anywhere near the exit, within five tiles on either axis.
    for (int frame = 0; frame < 300 && u->order_id == 47; ++frame) {
        step_units();
    }
    EXPECT_NE(u->order_id, 47);
    EXPECT_LT(std::abs(u->sprite->x - 50 * 32), 160);
    EXPECT_LT(std::abs(u->sprite->y - 50 * 32), 160);
    EXPECT_FALSE(unit_sprite_hidden(u));
}

}  // namespace

namespace {

using namespace unit_scene;
using namespace production_scene;

// Adds a hall on creep reaching from tile 14 to 46. The tests work with the hall's edges in map
// pixels, kept in box_, and with the spawnlings that name this hall in connected_unit.
class Spawnlings : public Swarm {
protected:
    void SetUp() override {
        // Has to come first: the hall's type and bounds, used for placing it and for box_, are
        // filled in by the base fixture.
        Swarm::SetUp();
        creep_tiles(14, 14, 46, 46);
        hall_ = put(kSwarmHall, 30 * 32, 30 * 32, 0);
        ASSERT_NE(hall_, nullptr);
        box_ = {hall_->sprite->x - units_dat.bounds[kSwarmHall].left,
                hall_->sprite->y - units_dat.bounds[kSwarmHall].up,
                hall_->sprite->x + units_dat.bounds[kSwarmHall].right,
                hall_->sprite->y + units_dat.bounds[kSwarmHall].down};
    }
    int spawnlings_near() const {
        int n = 0;
        for (CUnit* u = first_player_unit(0); u != nullptr; u = u->player_next) {
            // Counts by the link to the hall and not by distance, and leaves out dying ones, so a
            // spawnling put by hand does not count unless a test links it.
            n += u->unit_type == kSpawnling && u->connected_unit == hall_ && !unit_is_dying(u);
        }
        return n;
    }
    struct Box {
        int32_t left, top, right, bottom;
    };
    CUnit* hall_ = nullptr;
    Box    box_  = {};
};

TEST_F(Spawnlings, DeliveriesMakeASideBusyUpToBelow125) {
    CUnit* w = put(kSwarmWorker, hall_->sprite->x, box_.top - 20, 0);
    ASSERT_NE(w, nullptr);
    hall_->variant2.spawn.side_left = 3;
    // Each delivery first takes one from every side, then adds 25 to the side used if the sum
    // stays below 125: 0 to 25, 24 + 25 = 49, and so on to 96 + 25 = 121. Then 120 + 25 would be
    // too much, so only the decay is left: 120, 119.
    const uint16_t expected[]       = {25, 49, 73, 97, 121, 120, 119};
    for (uint16_t e : expected) {
        record_worker_side(hall_, w);
        EXPECT_EQ(hall_->variant2.spawn.side_top, e);
    }
    // It started at 3 and saw seven deliveries, so the decay stops at zero; an unsigned value
    // going below it would wrap to a huge number.
    EXPECT_EQ(hall_->variant2.spawn.side_left, 0) << "the other sides decay by one a delivery";
    // Which side a worker stands on: above and below first, then left and right.
    move_unit_to(w, box_.left - 20, box_.bottom + 20);
    record_worker_side(hall_, w);
    EXPECT_EQ(hall_->variant2.spawn.side_bottom, 25) << "below wins over left";
    move_unit_to(w, box_.left - 20, hall_->sprite->y);
    record_worker_side(hall_, w);
    EXPECT_EQ(hall_->variant2.spawn.side_left, 25);
    move_unit_to(w, box_.right + 20, hall_->sprite->y);
    record_worker_side(hall_, w);
    EXPECT_EQ(hall_->variant2.spawn.side_right, 25);
}

TEST_F(Spawnlings, ANewSpawnlingGoesToTheQuietestSide) {
    const int32_t px = hall_->sprite->x, py = hall_->sprite->y;
    const auto&   e = units_dat.bounds[kSwarmHall];
    struct Case {
        const char* what;
        uint16_t    left, top, right, bottom;
        int32_t     x, y;
    };
    // Expected spots lie 10 pixels outside the hall's bounds, in the middle of the chosen side.
    // The search begins below and takes another side only if it is strictly quieter. A bottom at
    // 101 is passed over, and the left then wins over the equally quiet top and right.
    const Case cases[] = {
        {"all quiet: below first", 0, 0, 0, 0, px, py + e.down + 10},
        {"a busy bottom is skipped", 0, 0, 0, 101, px - e.left - 10, py},
        {"the right side is quieter", 9, 9, 2, 50, px + e.right + 10, py},
        {"the top is quietest", 9, 1, 2, 50, px, py - e.up - 10},
        {"a later side must be strictly quieter", 5, 5, 5, 5, px, py + e.down + 10},
    };
    for (const Case& c : cases) {
        hall_->variant2.spawn.side_left   = c.left;
        hall_->variant2.spawn.side_top    = c.top;
        hall_->variant2.spawn.side_right  = c.right;
        hall_->variant2.spawn.side_bottom = c.bottom;
        int32_t x = 0, y = 0;
        ASSERT_TRUE(find_spawn_spot(hall_, &x, &y)) << c.what;
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    // Off creep there is no spot.
    map_tile_flags.assign(map_tile_flags.size(), 0);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(find_spawn_spot(hall_, &x, &y));
}

TEST_F(Spawnlings, AHallKeepsThreeAndReplacesOneThatMorphedAway) {
    // The spawning runs as the hall's secondary order, so it goes on through step_units without
    // touching the hall's main order.
    unit_set_secondary_order(hall_, 78);
    int frame = 0;
    for (; frame < 2000 && spawnlings_near() < 3; ++frame) {
        step_units();
    }
    ASSERT_EQ(spawnlings_near(), 3);
    // The order runs once in nine frames and its timer counts 37 runs, so this covers two whole
    // periods, 666 frames, in which a fourth could have appeared.
    for (int i = 0; i < 37 * 9 * 2; ++i) {
        step_units();
    }
    EXPECT_EQ(spawnlings_near(), 3) << "never a fourth";
    for (CUnit* u = first_player_unit(0); u != nullptr; u = u->player_next) {
        if (u->unit_type == kSpawnling) {
            EXPECT_TRUE(check_spawnling_stray(u, u->sprite->x, u->sprite->y)) << "each stays on its side";
            EXPECT_TRUE(map_tile_flags[static_cast<size_t>(u->sprite->y / 32) * map_size.width_tiles +
                                       u->sprite->x / 32] &
                        kCreepBit);
        }
    }
    CUnit* gone = nullptr;
    for (CUnit* u = first_player_unit(0); u != nullptr && gone == nullptr; u = u->player_next) {
        gone = u->unit_type == kSpawnling ? u : nullptr;
    }
    remove_unit_silently(gone);
    // The timer stood at 37 while three were near: 37 runs count it down and the next one spawns.
    for (frame = 0; frame < 39 * 9 && spawnlings_near() < 3; ++frame) {
        step_units();
    }
    EXPECT_EQ(spawnlings_near(), 3) << "the next one appears on the 38th run";
    EXPECT_GT(frame, 36 * 9);
}

TEST_F(Spawnlings, StrayTestsAndWanderingOffTheSide) {
    CUnit* s = put(kSpawnling, box_.right + 4, hall_->sprite->y, 0);
    ASSERT_NE(s, nullptr);
    // The link is what makes the side tests measure against this hall's box.
    s->connected_unit = hall_;
    struct Case {
        uint8_t side;
        int32_t x, y;
        bool    on_side;
    };
    // An edge itself still counts as being on its side and one pixel further in does not. Only one
    // axis matters for each side, so the other coordinate is left at 0.
    const Case cases[] = {
        {kSideLeft, box_.left, 0, true},     {kSideLeft, box_.left + 1, 0, false},
        {kSideTop, 0, box_.top, true},       {kSideTop, 0, box_.top + 1, false},
        {kSideRight, box_.right, 0, true},   {kSideRight, box_.right - 1, 0, false},
        {kSideBottom, 0, box_.bottom, true}, {kSideBottom, 0, box_.bottom - 1, false},
    };
    for (const Case& c : cases) {
        // For a spawnling the order state holds its side, which is what the check reads.
        s->order_state = c.side;
        EXPECT_EQ(check_spawnling_stray(s, c.x, c.y), c.on_side) << int(c.side) << " " << c.x << " " << c.y;
    }
    // Picks the side from where the unit stands: it was placed 4 pixels beyond the right edge.
    unit_set_stray_side(s);
    EXPECT_EQ(s->order_state, kSideRight);
    // Told it belongs on the left, it stands off its side: it walks back to 10 pixels left of the box.
    order_unit(s, 77);
    // Written after the order is given, so that nothing the new order sets at its start can
    // replace it.
    s->order_state = kSideLeft;
    order_spawnling_wander(s);
    EXPECT_EQ(s->move_target_x, box_.left - 10);
    EXPECT_EQ(s->move_target_y, hall_->sprite->y);
    // Without a producer, a spawnling off creep dies.
    CUnit* lost = put(kSpawnling, 55 * 32, 55 * 32, 0);
    ASSERT_NE(lost, nullptr);
    order_unit(lost, 77);
    order_spawnling_wander(lost);
    EXPECT_EQ(lost->order_id, kOrderDie);
}

// Adds nothing to the base fixture; it only groups the burrowing tests under a name of their own.
class Burrowing : public Swarm {};

TEST_F(Burrowing, AUnitDigsInByItsAnimationAndComesBackOut) {
    units_dat.flags[kSwarmWorker] |= kTypeBurrowable;
    CUnit* u = put(kSwarmWorker, 30 * 32, 30 * 32, 0);
    ASSERT_NE(u, nullptr);
    order_unit(u, 116);
    // The order table runs it up to the burrowing animation; the animation's signal then ends it.
    for (int frame = 0; frame < 100 && u->order_state != 3; ++frame) {
        step_units();
    }
    ASSERT_EQ(u->order_id, 116);
    ASSERT_EQ(u->order_state, 3);
    // A run without the signal has to leave state 3 as it is; only the run after the bit is set
    // completes the burrow.
    order_burrow(u);
    EXPECT_EQ(u->order_state, 3) << "it waits for the signal";
    u->order_signal |= 0x4;
    order_burrow(u);
    EXPECT_EQ(u->order_id, 117);
    // Masking first and comparing with the same three bits requires all of them to be set and
    // ignores any other status bits.
    EXPECT_EQ(u->status & (kUnitBurrowed | kUnitFieldCloaked | kUnitNeverObstacle),
              kUnitBurrowed | kUnitFieldCloaked | kUnitNeverObstacle);
    EXPECT_TRUE(u->sprite->flags & kSpriteBurrowed);
    EXPECT_EQ(u->sprite->sprite_id, 300);
    EXPECT_EQ(u->sprite->elevation, 1);
    EXPECT_EQ(u->secondary_order_id, 109);
    EXPECT_EQ(u->visibility, 0x80000000u);
    // This only starts the way out with order 118. The burrowed state stays until the finishing
    // call below removes it, so the two are called in this order.
    unit_unburrow(u);
    EXPECT_EQ(u->order_id, 118);
    unit_finish_unburrow(u);
    EXPECT_FALSE(u->status & (kUnitBurrowed | kUnitFieldCloaked));
    // The normal look is found again from the type, through its flingy entry to that entry's
    // sprite, and not from a value kept on the unit.
    EXPECT_EQ(u->sprite->sprite_id, flingy_dat.sprite[units_dat.flingy[kSwarmWorker]]);
}

TEST_F(Burrowing, WhoUnburrowsOnRequest) {
    clone_type(kSwarmWorker, 103);
    struct Case {
        const char* what;
        int         type;
        int         order;
        int         after;
        bool        uninterruptible;
    };
    // Units in order 116 or 117 are sent to order 118 and one in order 6 is left alone. Type 103
    // comes up even from order 6, and it alone must also become uninterruptible.
    const Case cases[] = {
        {"a burrowed unit", kSwarmWorker, 117, 118, false},
        {"a unit digging in", kSwarmWorker, 116, 118, false},
        {"a unit that is not burrowed", kSwarmWorker, 6, 6, false},
        {"the mine, whatever it does", 103, 6, 118, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Two tiles between the rows, 12 to 18, since the units of earlier cases stay on the map.
        row += 2;
        CUnit* u = put(c.type, 20 * 32, (10 + row) * 32, 0);
        ASSERT_NE(u, nullptr) << c.what;
        order_unit_at_point(u, c.order, 40 * 32, 40 * 32);
        unit_unburrow(u);
        EXPECT_EQ(u->order_id, c.after) << c.what;
        EXPECT_EQ((u->status & kUnitUninterruptible) != 0, c.uninterruptible) << c.what;
        // A unit placed burrowed takes the look at once.
        unit_finish_burrow(u);
        // Type 103 has a burrowed sprite of its own, 504, while the others share 300.
        EXPECT_EQ(u->sprite->sprite_id, c.type == 103 ? 504 : 300) << c.what;
    }
}

}  // namespace

namespace {

// The same call is made twice, before and after the tech is given, so the tech is the only thing
// that differs between being ignored and being burrowed.
TEST_F(Burrowing, AMapUnitPlacedBurrowedWaitsUnderTheGroundWhenItsOwnerMayBurrow) {
    units_dat.flags[kSwarmWorker] |= kTypeBurrowable;
    CUnit* u = unit_scene::seen_unit(kSwarmWorker, 30 * 32, 30 * 32, 0);
    ASSERT_NE(u, nullptr);
    // Without the burrowing tech the state is ignored.
    apply_map_unit_states(u, 0x2);
    EXPECT_NE(u->order_id, 117);
    EXPECT_FALSE(u->status & kUnitBurrowed);
    // Both entries are set for player 0, the unit's owner, before the second call.
    set_tech_available(0, 11, 1);
    set_tech_researched(0, 11, 1);
    tech_dat.use_requirements[11] = kRequirementOffsetUnbuilt;  // the built-in list, indexed on first use
    // Checked on its own first, so that a failing requirement list is reported with its error and
    // not mistaken for a fault in placing the unit.
    ASSERT_EQ(tech_use_allowed(11, 0, u), 1) << last_requirement_error();
    apply_map_unit_states(u, 0x2);
    // No frame is run in between: a unit placed this way is in the burrowed order and has its look
    // and flags at once, without the digging animation.
    EXPECT_EQ(u->order_id, 117);
    EXPECT_EQ(u->status & (kUnitBurrowed | kUnitFieldCloaked | kUnitNeverObstacle),
              kUnitBurrowed | kUnitFieldCloaked | kUnitNeverObstacle);
    EXPECT_EQ(u->sprite->sprite_id, 300);
    EXPECT_EQ(u->secondary_order_id, 109);
}

}  // namespace

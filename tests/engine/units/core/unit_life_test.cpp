#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/base/port_alloc.h"
#include "tests/support/child_process.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

CUnit* make(int type, int x, int y, int player = 0) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr) << "type " << type << " error " << unit_creation_error << " in use "
                          << unit_table.units_in_use;
    return u;
}

// Steps until no unit is left in the dead list: killed units run Die in the next step, then their Death
// animation takes a few frames.
void step_until_dead_freed(int limit = 40) {
    step_units();
    for (int i = 0; i < limit && first_dead_unit() != nullptr; ++i) {
        step_units();
    }
}

TEST(UnitTable, FreshTableHandsOutRecordsInLinkOrderAndStaleIdsResolveToNone) {
    Scene scene;
    scene.start();
    EXPECT_EQ(unit_table.units_in_use, 0);
    EXPECT_EQ(count_units_in_use(), 0);
    std::vector<uint32_t> taken;
    std::vector<CUnit*>   units;
    for (int i = 0; i < 4; ++i) {
        units.push_back(make(kSoldier, 200 + 40 * i, 300));
        taken.push_back(unit_index(units.back()));
    }
    EXPECT_EQ(taken, (std::vector<uint32_t>{1, 1700, 1699, 1698}));
    EXPECT_EQ(count_units_in_use(), 4);

    const UnitId old_id = unit_to_id(units[1]);
    EXPECT_EQ(unit_from_id(old_id), units[1]);
    kill_unit(units[1]);
    step_units();
    EXPECT_EQ(unit_from_id(old_id), nullptr) << "a dying unit's id resolves to none";
    step_until_dead_freed();
    EXPECT_EQ(count_units_in_use(), 3);

    // The freed record joins the free list behind its head: it is the second one handed out, with the next
    // generation, and the old id stays stale.
    EXPECT_EQ(unit_index(make(kSoldier, 500, 600)), 1697u);
    CUnit* again = make(kSoldier, 600, 600);
    EXPECT_EQ(again, units[1]);
    EXPECT_EQ(unit_from_id(old_id), nullptr);
    EXPECT_EQ(unit_slot_from_id(old_id), again) << "by slot alone the record is found";
    EXPECT_EQ(unit_from_id(unit_to_id(again)), again);
    EXPECT_EQ(unit_to_id(nullptr), 0u);
    EXPECT_EQ(unit_from_id(0), nullptr);
    EXPECT_EQ(unit_slot_from_id(0), nullptr);
}

TEST(UnitTable, AReleasedTableLeavesNoListIntoItsRecords) {
    {
        Scene scene;
        scene.start();
        make(kSoldier, 400, 400, 0);
        make(kSoldier, 460, 400, 1);
        ASSERT_NE(unit_table.visible_list.head, nullptr);
    }
    // The scene released the table; the next game's set-up or a stray step must not walk the old block.
    EXPECT_EQ(unit_table.visible_list.head, nullptr);
    EXPECT_EQ(unit_table.free_list.head, nullptr);
    EXPECT_EQ(unit_table.units_in_use, 0u);
    EXPECT_EQ(unit_table.player_heads[0], nullptr);
    step_units();
}

// The records start on a cache line in every table, whatever the block's own place, and lie inside it: a
// new game of another size makes a new table, a game of the same size clears the one it has.
TEST(UnitTable, EveryTablesRecordsStartOnACacheLineInsideTheirBlock) {
    Scene scene;
    scene.start(1700);
    for (const int capacity : {1700, 2047, 2048, 5000, 40000, 1700}) {
        SCOPED_TRACE(capacity);
        engine_capacities.units = capacity;
        reset_unit_table();
        ASSERT_NE(unit_table.records, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(unit_table.records) % 64, 0u);
        const auto*    from  = static_cast<const uint8_t*>(unit_table.block);
        const auto*    start = reinterpret_cast<const uint8_t*>(unit_table.records);
        const uint64_t bytes = sizeof(CUnit) * static_cast<uint64_t>(unit_table.room);
        ASSERT_GE(start, from);
        EXPECT_LE(static_cast<uint64_t>(start - from) + bytes, kovel_block_size(unit_table.block));
        // The last record is the table's own: a write there stays in the block, and the next reset of the
        // same size clears it (all but its free-list links, when it is the last record of the capacity).
        note_unit_written(&unit_table.records[unit_table.room - 1]);
        std::memset(static_cast<void*>(&unit_table.records[unit_table.room - 1]), 0xA5, sizeof(CUnit));
        reset_unit_table();
        const auto* last = reinterpret_cast<const uint8_t*>(&unit_table.records[unit_table.room - 1]);
        EXPECT_TRUE(std::all_of(last + offsetof(CUnit, hit_points), last + sizeof(CUnit),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(unit_table.free_list.head, &unit_table.records[1]);
        EXPECT_EQ(unit_by_index(static_cast<uint32_t>(capacity)), &unit_table.records[capacity]);
    }
    release_unit_table();
    EXPECT_EQ(unit_table.block, nullptr);
    EXPECT_EQ(unit_table.records, nullptr);
}

TEST(UnitTable, GenerationsAdvanceOnEveryReuseInClassicAndExtendedGames) {
    for (int capacity : {1700, 4000}) {
        SCOPED_TRACE(capacity);
        Scene scene;
        scene.start(capacity);
        EXPECT_EQ(unit_table.id_shift, capacity == 1700 ? 11 : 24);
        // A table of one record hands the same record out every time.
        engine_capacities.units = 1;
        reset_unit_table();
        std::vector<UnitId> ids;
        for (int round = 0; round < 34; ++round) {
            CUnit* u = make(kSoldier, 300, 300);
            ASSERT_NE(u, nullptr);
            EXPECT_EQ(unit_index(u), 1u) << "the freed record comes back every time";
            ids.push_back(unit_to_id(u));
            kill_unit(u);
            step_until_dead_freed();
        }
        // 32 generations: the 33rd take wraps to the first generation again, never sooner.
        for (size_t i = 1; i < 32; ++i) {
            EXPECT_NE(ids[i], ids[i - 1]);
            EXPECT_NE(ids[i], ids[0]);
        }
        EXPECT_EQ(ids[32], ids[0]);
    }
}

TEST(UnitTable, ExtendedCapacitiesScaleTheIdShiftAndPools) {
    const EngineCapacities c = extended_capacities(262144);
    EXPECT_EQ(c.units, 262144);
    EXPECT_EQ(c.unit_id_shift, 24);
    EXPECT_EQ(c.position_mask, 0x7FFFFFFFu);
    EXPECT_GT(c.order_nodes, kClassicCapacities.order_nodes * 100);
    EXPECT_EQ(extended_capacities(1700).unit_id_shift, 11);
    EXPECT_EQ(extended_capacities(2047).unit_id_shift, 11);
    EXPECT_EQ(extended_capacities(2048).unit_id_shift, 24);
    EXPECT_EQ(extended_capacities(1 << 30).units, 262144);
    // With a shift above 11 an index past the capacity resolves to nothing, by either form.
    Scene scene;
    scene.start(4000);
    const UnitId past = 4001;
    EXPECT_EQ(unit_slot_from_id(past), nullptr);
    EXPECT_EQ(unit_from_id(past), nullptr);
}

TEST(UnitCounts, CreationsCompletionsRemovalsAndKillsKeepCountsAndSupply) {
    Scene scene;
    scene.start();
    // The two players are seated people, whose kills count: the slots are the seating's, which the scene
    // leaves as an earlier test seated them (one watching, or closed, counts no kills).
    for (int player : {1, 2}) {
        get_player_slot(player_slots, player)->type = kSlotHumanOccupied;
    }
    CUnit* hall = make(kHall, 400, 400, 1);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ((hall->position_x - 48) % 32, 0) << "a 96-pixel box snaps to the tile grid";
    CUnit* a = make(kSoldier, 600, 300, 1);
    CUnit* b = make(kFlyer, 700, 300, 1);
    CUnit* c = make(kSoldier, 800, 300, 2);
    struct Row {
        const char* what;
        uint32_t    value;
        uint32_t    expected;
    };
    auto check = [](const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            EXPECT_EQ(r.value, r.expected) << r.what;
        }
    };
    check({
        {"soldiers of 1", player_unit_count(kSoldier, 1), 1},
        {"completed soldiers of 1", player_completed_count(kSoldier, 1), 1},
        {"units existing of 1", player_score(kScoreUnitsExisting, 1), 2},
        {"buildings of 1", player_score(kScoreBuildingsExisting, 1), 1},
        {"factories of 1", player_score(kScoreFactoriesComplete, 1), 1},
        {"supply provided human 1", static_cast<uint32_t>(player_supply_available(1, 1)), 20},
        {"supply used human 1", static_cast<uint32_t>(player_supply_used(1, 1)), 6},
        {"unit score of 1", player_score(kScoreUnitScore, 1), 100},
        {"building score of 1", player_score(kScoreBuildingScore, 1), 50},
        {"soldiers of 2", player_unit_count(kSoldier, 2), 1},
    });
    EXPECT_EQ(player_supply_free_for_type(kSoldier, 1), 14);

    record_unit_death(c, 1);  // 1 kills 2's soldier
    kill_unit(c);
    record_unit_death(a, 1);  // 1 kills its own: a loss only
    kill_unit(a);
    step_until_dead_freed();
    check({
        {"soldiers of 1 after", player_unit_count(kSoldier, 1), 0},
        {"completed soldiers of 1 after", player_completed_count(kSoldier, 1), 0},
        {"supply used human 1 after", static_cast<uint32_t>(player_supply_used(1, 1)), 4},
        {"kills of 1", player_score(kScoreUnitsKilled, 1), 1},
        {"kill score of 1", player_score(kScoreKillScore, 1), 100},
        {"losses of 1", player_score(kScoreUnitsLost, 1), 1},
        {"losses of 2", player_score(kScoreUnitsLost, 2), 1},
        {"killed soldiers by 1",
         *player_row_entry(player_unit_count_row(count_table_ref(kCountKilled), kSoldier), 1), 1},
        {"soldiers of 2 after", player_unit_count(kSoldier, 2), 0},
    });
    (void)b;
    // A neutral unit never adds score rows.
    make(kSoldier, 900, 300, kNeutralPlayer);
    EXPECT_EQ(player_score(kScoreUnitsProduced, kNeutralPlayer), 0u);
    EXPECT_EQ(player_score(kScoreUnitsCompleted, kNeutralPlayer), 1u);
    // Resources go through their entries; a refund adds the cost back.
    *player_minerals_entry(player_minerals, 1) = 10;
    refund_unit_type_cost(1, kSoldier);
    EXPECT_EQ(player_minerals[1], 60);
}

TEST(UnitOrders, QueueTrimsTheTailAndDyingUnitsIgnoreOrders) {
    Scene scene;
    scene.start();
    CUnit* u = make(kSoldier, 300, 300);
    queue_unit_order_at_point(u, 6, 10, 10, false);
    queue_unit_order_at_point(u, 6, 20, 20, false);
    ASSERT_NE(u->order_queue_head, nullptr);
    EXPECT_EQ(u->order_queue_head, u->order_queue_tail) << "the same order trims the one before";
    EXPECT_EQ(u->order_queue_head->target_x, 20);
    EXPECT_EQ(u->order_queue_count, 1);
    queue_unit_order_at_point(u, 10, 30, 30, true);
    EXPECT_EQ(u->order_queue_head->order_id, 10) << "drop trims an interruptible tail";
    start_next_order(u);
    EXPECT_EQ(u->order_id, 10);
    EXPECT_EQ(u->order_target_x, 30);
    EXPECT_EQ(u->order_process_timer, 0);
    EXPECT_EQ(u->order_queue_count, 0);

    // With the order lock on, only Die starts from the head.
    u->status |= kUnitUninterruptible;
    queue_unit_order_at_point(u, 6, 5, 5, false);
    start_next_order(u);
    EXPECT_EQ(u->order_id, 10);
    kill_unit(u);
    EXPECT_EQ(u->order_id, kOrderDie);
    EXPECT_EQ(u->order_queue_head, nullptr);
    queue_unit_order_at_point(u, 6, 1, 1, false);
    EXPECT_EQ(u->order_queue_head, nullptr) << "a dying unit takes no orders";
}

TEST(UnitOrders, MainHandlersRunOnTheStaggeredNinthFrame) {
    Scene scene;
    scene.start();
    std::vector<CUnit*> units;
    for (int i = 0; i < 10; ++i) {
        units.push_back(make(kHall, 200 + 100 * (i % 8), 200 + 200 * (i / 8), 0));
    }
    CUnit* u = units[0];
    order_unit(u, 23);
    EXPECT_EQ(u->order_process_timer, 0);
    step_units();
    EXPECT_EQ(u->order_process_timer, 8) << "its first main run comes at the next dispatch";
    for (int i = 0; i < 8; ++i) {
        step_units();
    }
    EXPECT_EQ(u->order_process_timer, 0);
    // The 10th call after loading staggers the visible units 0..7 in list order (and then runs them).
    step_units();
    std::vector<int> timers;
    for (CUnit* v = first_visible_unit(); v != nullptr; v = v->next) {
        timers.push_back(v->order_process_timer);
    }
    EXPECT_EQ(timers, (std::vector<int>{8, 0, 1, 2, 3, 4, 5, 6, 8, 0}))
        << "timer 0 ran and reloaded; the others counted down once";
}

TEST(UnitOrders, AMassKillWithAFullOrderPoolRemovesEveryKilledUnit) {
    Scene scene;
    scene.start();
    std::vector<CUnit*> units;
    for (int i = 0; i < 40; ++i) {
        units.push_back(make(kSoldier, 100 + 40 * (i % 20), 200 + 60 * (i / 20)));
    }
    std::vector<COrder*> held;
    while (COrder* o = alloc_order(6, kNoTargetType, OrderTarget{0, 0, nullptr})) {
        held.push_back(o);
    }
    for (CUnit* u : units) {
        kill_unit(u);
        EXPECT_EQ(u->order_id, kOrderDie);
    }
    step_until_dead_freed();
    step_until_dead_freed();
    EXPECT_EQ(count_units_in_use(), 0);
    EXPECT_EQ(player_unit_count(kSoldier, 0), 0u);
    for (COrder* o : held) {
        free_order(o);
    }
}

// A copy of the generations, set on a thread, gives the ids there: entry i for the record of index i, and
// nothing for a pointer outside the table; other threads and the unset copy read the records.
TEST(UnitTable, AGenerationCopyNamesTheIdsOnItsOwnThreadOnly) {
    Scene scene;
    scene.start(4000);
    const auto           capacity = static_cast<uint32_t>(unit_table.capacity);
    std::vector<uint8_t> copy(capacity + 1);
    for (uint32_t i = 1; i <= capacity; ++i) {
        note_unit_written(&unit_table.records[i]);
        unit_table.records[i].generation = static_cast<uint8_t>(i % kUnitGenerationCount);
        copy[i]                          = static_cast<uint8_t>((i + 7) % kUnitGenerationCount);
    }
    const struct {
        const CUnit* unit;
        uint32_t     index;  // 0: no id either way
    } cases[] = {
        {nullptr, 0},
        {&unit_table.records[1], 1},
        {&unit_table.records[2], 2},
        {&unit_table.records[capacity / 2], capacity / 2},
        {&unit_table.records[capacity], capacity},
        {&unit_table.records[0], 0},             // the record before index 1
        {unit_table.records + capacity + 1, 0},  // one past the used table
    };
    const uint32_t shift = static_cast<uint32_t>(unit_table.id_shift);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const UnitId plain =
            c.index == 0 ? 0 : unit_id_make(c.index, c.index % kUnitGenerationCount, capacity, shift);
        const UnitId copied =
            c.index == 0 ? 0 : unit_id_make(c.index, (c.index + 7) % kUnitGenerationCount, capacity, shift);
        EXPECT_EQ(unit_to_id(c.unit), plain);
        set_unit_generation_copy(copy.data());
        EXPECT_EQ(unit_to_id(c.unit), copied);
        UnitId elsewhere = 1;
        std::thread([&] { elsewhere = unit_to_id(c.unit); }).join();
        EXPECT_EQ(elsewhere, plain) << "another thread reads the records";
        set_unit_generation_copy(nullptr);
        EXPECT_EQ(unit_to_id(c.unit), plain);
    }
}

// A canonical form of the table: indices in place of pointers, list orders, and the random counts.
std::string canonical_table() {
    std::string out;
    auto        put = [&](int64_t v) { out += std::to_string(v) + ","; };
    for (uint32_t i = 1; i <= static_cast<uint32_t>(unit_table.capacity); ++i) {
        const CUnit* u = unit_by_index(i);
        if (u->sprite == nullptr && u->order_id == 0 && u->generation == 0) {
            continue;
        }
        put(i), put(u->generation), put(u->unit_type), put(u->owner), put(u->order_id), put(u->order_state);
        put(u->hit_points), put(u->position_x), put(u->position_y), put(u->status),
            put(u->order_process_timer);
        put(unit_index(u->subunit)), put(order_index(u->order_queue_head)), put(u->wireframe_random);
    }
    for (const RecordList<CUnit>* list :
         {&unit_table.visible_list, &unit_table.hidden_list, &unit_table.dead_list, &unit_table.free_list}) {
        out += "|";
        for (const CUnit* u = list->head; u != nullptr; u = u->next) {
            put(unit_index(u));
        }
    }
    put(get_random_state()), put(get_random_draw_count()), put(get_random_call_count(14)),
        put(get_random_call_count(15));
    return out;
}

std::string run_seeded_scene() {
    Scene scene;
    scene.start(1700, 77);
    enable_game_random(true);
    for (int i = 0; i < 30; ++i) {
        make(i % 3 == 0 ? kHall : (i % 3 == 1 ? kSoldier : kFlyer), 100 + 120 * (i % 15),
             200 + 300 * (i / 15), i % 4);
    }
    for (int frame = 0; frame < 120; ++frame) {
        if (frame % 20 == 5) {
            kill_unit(first_visible_unit());
        }
        step_units();
    }
    return canonical_table();
}

TEST(UnitStep, ASeededSceneStepsToTheSameTableInOneProcessAndInTwo) {
    // Held across the copy's start, so that the copy's scene logs into this test's folder, not the
    // program's: each scene's own folder is gone again when run_seeded_scene returns.
    const test_support::TestDataFolder data;
    const std::string                  first = run_seeded_scene();
    EXPECT_EQ(run_seeded_scene(), first);
    ::setenv("VANTRELL_UNIT_SCENE_DIGEST", first.c_str(), 1);
    test_support::run_in_child([] {
        const char* parent = std::getenv("VANTRELL_UNIT_SCENE_DIGEST");
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(run_seeded_scene(), parent);
    });
}

TEST(UnitStep, TimedLifeKillsInTheNextTimerStep) {
    Scene scene;
    scene.start();
    CUnit* u       = make(kSoldier, 300, 300);
    u->death_timer = 1;
    step_unit_timers(u);
    EXPECT_EQ(u->order_id, kOrderDie);
}

TEST(UnitTypes, SeekRangeTakesTheWeaponRangeAndOrdersCostTheirTechsEnergy) {
    Scene scene;
    scene.start();
    EXPECT_EQ(units_dat.target_range[kSoldier], 6) << "range 192 pixels raises 3 tiles to 6";
    EXPECT_EQ(units_dat.target_range[kWorker], 0) << "weapon 130 raises nothing";
    EXPECT_EQ(order_energy_cost(6), 0) << "tech 44 is none";
    EXPECT_EQ(units_dat_placement_box[kHall].width, 96);
    EXPECT_EQ(flingy_dat.top_speed[4], 1024);
    EXPECT_EQ(get_upgrade_max(3, 10), 3);
    EXPECT_EQ(get_tech_available(3, 30), 1);
    EXPECT_EQ(get_tech_researched(3, 30), 0);
    set_upgrade_level(3, 50, 1);
    EXPECT_EQ(get_upgrade_level(3, 50), 0) << "an expansion level is written only with the expansion on";
    set_upgrade_max(3, 50, 1);
    EXPECT_EQ(get_upgrade_max(3, 50), 1);
    EXPECT_EQ(apply_damage_multiplier(2560, 2, 3), 640);
    EXPECT_EQ(apply_damage_multiplier(2560, 2, 0), 0);
    EXPECT_EQ(player_color_ramps[1][0], 108) << "tunit.pcx row 1";
    EXPECT_EQ(player_minimap_colors[3], 203);
}

TEST(UnitTypes, CreateRefusesTypesOutsideTheTable) {
    Scene scene;
    scene.start();
    const int32_t draws = get_random_draw_count();
    EXPECT_EQ(create_unit(228, 100, 100, 0), nullptr);
    EXPECT_EQ(create_unit(300, 100, 100, 0), nullptr);
    EXPECT_EQ(get_random_draw_count(), draws) << "refused before any draw";
}

TEST(PlayerColours, TheShuffleWritesAPermutationOfTheEightEntries) {
    Scene scene;
    scene.start();
    enable_game_random(true);
    shuffle_player_colours(false, true);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(player_colour_order[i], i) << "fixed colours without force keep the order";
    }
    shuffle_player_colours(true, true);
    int seen = 0;
    for (int i = 0; i < 8; ++i) {
        seen |= 1 << player_colour_order[i];
    }
    EXPECT_EQ(seen, 0xFF);
}

}  // namespace

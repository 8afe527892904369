#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/motion/COrder.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitShow.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitRefIndex.h"
#include "engine/world/map_state.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Everything a removal may change: each record's references (as table numbers) and queued targets, and
// the order in which the order pool hands out its free records.
std::vector<uint32_t> table_state() {
    std::vector<uint32_t> out;
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        const CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        out.insert(
            out.end(),
            {unit_index(u->order_target_unit), unit_index(u->auto_target), unit_index(u->move_target_unit),
             unit_index(u->connected_unit), unit_index(u->current_build_unit), unit_index(u->dot_source_unit),
             unit_index(u->variant3.rally.unit), static_cast<uint32_t>(u->variant3.rally.x)});
        for (const COrder* e = u->order_queue_head; e != nullptr; e = e->next) {
            out.push_back(1000000 + unit_index(e->target_unit));
        }
    }
    for (const COrder* e = order_pool.free_list.head; e != nullptr && out.size() < 1u << 20; e = e->next) {
        out.push_back(static_cast<uint32_t>(e - order_pool.records));
    }
    return out;
}

// A crowd that names itself every way the removal clears, with hidden units, units already removed (in
// the dead list, still naming others), queued orders naming units from one and from several holders, and
// records copied whole; then units go one by one. Every step ends in the same table whether removals
// walk the lists or ask the index.
std::vector<std::vector<uint32_t>> run_crowd(bool indexed) {
    Scene scene;
    scene.start(200, 3);
    unit_reference_index_enabled = indexed;
    std::vector<CUnit*> units;
    for (int i = 0; i < 40; ++i) {
        // Every fifth a tank: the walk visits its turret through it.
        const int type = i % 5 == 4 ? kTank : kSoldier;
        CUnit*    u    = type == kTank
                             ? create_unit_with_subunit(type, 100 + 40 * (i % 8), 100 + 40 * (i / 8), i % 3)
                             : fight_scene::place(type, 100 + 40 * (i % 8), 100 + 40 * (i / 8), i % 3);
        if (type == kTank) {
            finish_and_place_unit(u);
        }
        units.push_back(u);
        if (u->subunit != nullptr) {
            units.push_back(u->subunit);
        }
    }
    // A first removal builds the index, so that what follows is noted as it happens.
    remove_unit(fight_scene::place(kSoldier, 600, 600, 1));
    uint32_t r    = 12345;
    auto     next = [&r](uint32_t n) {
        r = r * 1103515245u + 12345u;
        return (r >> 16) % n;
    };
    auto pick = [&]() { return units[next(static_cast<uint32_t>(units.size()))]; };
    for (int round = 0; round < 4; ++round) {
        for (CUnit* u : units) {
            u->order_target_unit  = pick();
            u->auto_target        = next(2) ? pick() : nullptr;
            u->move_target_unit   = pick();
            u->connected_unit     = next(3) == 0 ? pick() : nullptr;
            u->current_build_unit = next(4) == 0 ? pick() : nullptr;
            u->dot_source_unit    = next(5) == 0 ? pick() : nullptr;
            if (next(3) == 0) {
                queue_unit_order_at_unit(u, 10, pick(), false);
            }
        }
    }
    // Two holders queue orders on a unit nothing else names, the first made first (the walk meets it
    // last): its removal must return them to the pool in the walk's order.
    CUnit* queued_on = fight_scene::place(kSoldier, 500, 500, 2);
    queue_unit_order_at_unit(units[1], 10, queued_on, false);
    queue_unit_order_at_unit(units[2], 10, queued_on, false);
    // A record restored from a copy names again what the copy names, though the index dropped it in the
    // meantime (two others naming the unit by turns fill its list until it is checked).
    units[7]->connected_unit = units[10];
    const CUnit kept         = *units[7];
    units[7]->connected_unit = nullptr;
    for (int i = 0; i < 40; ++i) {
        units[5 + i % 2]->connected_unit = units[10];
        units[5 + i % 2]->connected_unit = nullptr;
    }
    *units[7] = kept;
    std::vector<std::vector<uint32_t>> states;
    clear_unit_references(queued_on, true);
    states.push_back(table_state());
    unit_hide(units[3]);
    unit_hide(units[4]);
    // A hidden unit is left alone by a removal that spares the hidden list, and found by the next one.
    units[3]->auto_target = units[11];
    clear_unit_references(units[11], false);
    states.push_back(table_state());
    for (size_t i = 9; i < units.size(); i += 3) {
        remove_unit(units[i]);
        states.push_back(table_state());
        units[i]->order_target_unit = units[0];  // a dead unit still naming a live one
    }
    for (size_t i = 0; i < units.size(); ++i) {
        if (i % 3 != 0 || i < 9) {
            clear_unit_references(units[i], (i & 1) != 0);
            states.push_back(table_state());
        }
    }
    unit_reference_index_enabled = true;
    return states;
}

TEST(UnitRefIndex, RemovalsThroughTheIndexLeaveTheTableAsTheWalkDoes) {
    const auto walked  = run_crowd(false);
    const auto indexed = run_crowd(true);
    ASSERT_EQ(walked.size(), indexed.size());
    for (size_t i = 0; i < walked.size(); ++i) {
        if (walked[i] != indexed[i]) {
            for (size_t k = 0; k < walked[i].size() && k < indexed[i].size(); ++k) {
                if (walked[i][k] != indexed[i][k]) {
                    ADD_FAILURE() << "at " << k << ": " << walked[i][k] << " vs " << indexed[i][k];
                    break;
                }
            }
        }
        ASSERT_EQ(walked[i], indexed[i]) << "the tables part after removal " << i;
    }
}

TEST(UnitRefIndex, AReferenceSetBeforeTheTableWasIndexedIsFoundAfterIt) {
    Scene scene;
    scene.start(50, 1);
    CUnit* a = fight_scene::place(kSoldier, 100, 100, 0);
    CUnit* b = fight_scene::place(kSoldier, 200, 100, 1);
    // A loader fills records behind the index's back (a whole-record copy of bytes): it says so.
    std::memcpy(static_cast<void*>(&a->auto_target), static_cast<const void*>(&b), sizeof b);
    invalidate_unit_reference_index();
    clear_unit_references(b, true);
    EXPECT_EQ(a->auto_target, nullptr);
}

}  // namespace

// The map's forces over the player slots: the open slots of a force and the free slot a map player takes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/player_slot.h"
#include "engine/net/game_settings.h"
#include "tests/engine/net/force_slots_fixture.h"

using net_test::ForceSlots;
using net_test::SlotPlan;

namespace {

TEST_F(ForceSlots, OpenSlotsOfAForceAreFoundInOrderAndCyclically) {
    // Force 1: slots 1 (open human), 3 (human in), 6 (open human); force 2: slot 4 open, slot 5 a set-up
    // computer; force 3 has nobody open.
    seat({{2, 1}, {6, 1}, {6, 3}, {2, 1}, {6, 2}, {5, 2}, {6, 1}, {8, 3}});
    struct Case {
        int force, after, next;
    };
    for (const Case c : {Case{1, 7, 1}, Case{1, 1, 6}, Case{1, 6, 1}, Case{1, 3, 6}, Case{2, 0, 4},
                         Case{2, 4, 4}, Case{4, 0, 8}, Case{0, 0, 8}}) {
        EXPECT_EQ(next_open_slot_of_force(c.force, c.after), c.next) << c.force << " after " << c.after;
    }
    EXPECT_EQ(first_open_slot_of_force(1), 1);
    EXPECT_EQ(first_open_slot_of_force(2), 4);
    EXPECT_EQ(first_open_slot_of_force(3), 2);
    EXPECT_EQ(first_open_slot_of_force(4), 8);
    EXPECT_FALSE(force_is_full(1));
    EXPECT_TRUE(force_is_full(2)) << "a set-up computer holds one of its slots";
    EXPECT_FALSE(force_is_full(3)) << "a closed slot is no computer";
}

TEST_F(ForceSlots, TheFreeMapSlotIsInTheForceWithMostOpenSlots) {
    struct Case {
        const char*           what;
        std::vector<SlotPlan> plan;
        int                   slot;
    };
    const Case cases[] = {
        {"force 2 has two open slots", {{6, 1}, {2, 2}, {6, 2}, {6, 2}, {6, 3}}, 2},
        {"a tie goes to the first force", {{2, 1}, {6, 3}, {6, 2}, {2, 4}}, 2},
        {"open computers do not count", {{5, 1}, {5, 1}, {6, 4}}, 2},
        {"nobody open", {{2, 1}, {5, 2}, {8, 3}}, 8},
        {"an open slot without a force", {{6, 0}}, 8},
    };
    for (const Case& c : cases) {
        seat(c.plan);
        EXPECT_EQ(first_free_map_slot(), c.slot) << c.what;
    }
}

}  // namespace

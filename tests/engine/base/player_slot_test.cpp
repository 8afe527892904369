/*
 * Checks that a slot number resolves to a record in one of two tables or to null, depending on the
 * global extended_players_enabled flag, and that two threads asking for the extended table get the
 * same zero-filled one. Both tests set the flag themselves and put it back to false, because it is
 * shared by the whole process.
 */
#include "engine/base/player_slot.h"

#include <gtest/gtest.h>

#include <thread>

#include "port/svc/svc_modes.h"

namespace {

TEST(PlayerSlots, SlotsMapOntoTheClassicOrTheExtendedTableAndNeverPastThem) {
    struct Case {
        bool extended;
        int  slot;
        int  where;  // 0 classic, 1 extended, -1 none
        // Extended indexes start again at 0 after the twelve classic slots: slot 64 is index 64 -
        // 12 = 52.
        int  index;
    } cases[] = {
        {false, 0, 0, 0},   {false, 11, 0, 11}, {false, 12, -1, 0}, {false, 64, -1, 0},
        {false, -1, -1, 0}, {true, 0, 0, 0},    {true, 11, 0, 11},  {true, 12, 1, 0},
        {true, 64, 1, 52},  {true, 65, -1, 0},  {true, 300, -1, 0}, {true, -7, -1, 0},
    };
    for (const Case& c : cases) {
        extended_players_enabled = c.extended;
        PlayerSlot* got          = get_player_slot(player_slots, c.slot);
        PlayerSlot* expected     = c.where == 0   ? &player_slots[c.index]
                                   : c.where == 1 ? &extended_player_slots()[c.index]
                                                  : nullptr;
        EXPECT_EQ(got, expected) << c.extended << " " << c.slot;
    }
    extended_players_enabled = false;
    EXPECT_EQ(get_player_slot(nullptr, 3), nullptr);
}

TEST(PlayerSlots, TheExtendedTableIsOneZeroFilledTableForEveryThread) {
    PlayerSlot* seen[2] = {};
    std::thread a([&] { seen[0] = extended_player_slots(); });
    std::thread b([&] { seen[1] = extended_player_slots(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], extended_player_slots());
    const auto* raw = reinterpret_cast<const uint8_t*>(seen[0]);
    // 53 records cover slots 12 to 64.
    for (size_t i = 0; i < 53 * sizeof(PlayerSlot); ++i) {
        ASSERT_EQ(raw[i], 0) << i;
    }
    extended_players_enabled = true;
    EXPECT_EQ(get_player_slot(player_slots, 40), &seen[0][28]);
    extended_players_enabled = false;
}

}  // namespace

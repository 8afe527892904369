// The HUD design's dot colours by the owner's relation to the local player, through the minimap's hooks as
// the program registered them at start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/local_player.h"
#include "engine/units/record/PlayerTables.h"
#include "port/game/port_minimap.h"
#include "port/svc/svc_modes.h"

namespace {

// Fixture for code that reads process-wide globals: the local slot, the replay and extended flags,
// both alliance tables and the dot entries. A test may change them freely because TearDown runs
// even after a failed assertion. A global that a new case starts to change needs a save here and a
// restore there.
class MinimapDotColours : public ::testing::Test {
protected:
    void SetUp() override {
        saved_local_    = local_player_slot;
        saved_replay_   = replay_playing;
        saved_extended_ = extended_players_enabled;
        // The copies must come before the two memsets below, or TearDown would put back zeros
        // instead of the earlier tables.
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        std::memcpy(saved_extended_alliances_, extended_alliance_table(), sizeof saved_extended_alliances_);
        std::memset(player_alliances, 0, sizeof player_alliances);
        // The cases of extended slots read this table: a game an earlier test left behind may have allied
        // them.
        std::memset(extended_alliance_table(), 0, sizeof saved_extended_alliances_);
        replay_playing           = false;
        extended_players_enabled = false;
        // A default MinimapDots has no entry set, so the colour passed in comes back until a test
        // fills the entries.
        minimap_dots             = {};
    }
    void TearDown() override {
        // The dot entries go back to their default, not to a saved value, unlike the other globals
        // here.
        minimap_dots             = {};
        local_player_slot        = saved_local_;
        replay_playing           = saved_replay_;
        extended_players_enabled = saved_extended_;
        std::memcpy(player_alliances, saved_alliances_, sizeof saved_alliances_);
        std::memcpy(extended_alliance_table(), saved_extended_alliances_, sizeof saved_extended_alliances_);
    }

    int32_t saved_local_    = 0;
    bool    saved_replay_   = false;
    bool    saved_extended_ = false;
    uint8_t saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
    // One flat block, row by row: the byte for a pair lies at local x 65 + owner. Its sizeof
    // serves as the byte count for the copies, since the table itself is reached through a
    // function.
    uint8_t saved_extended_alliances_[kMaxPlayerSlots * kMaxPlayerSlots];
};

TEST_F(MinimapDotColours, TheRelationsEntryOrTheGivenColour) {
    // 77 equals none of the dot entries used below, so an answer of 77 can only be the colour
    // passed in.
    constexpr int kGiven = 77;
    struct Case {
        const char* what;
        MinimapDots dots;
        int         local;
        int         player;
        uint8_t     alliance;  // of local toward player, in the classic table
        bool        replay;
        bool        extended;
        int         answer;
    };
    // In the order own, allied, enemy, neutral. Four different values let each answer tell which
    // relation was chosen. The rows also fix the precedence: owner 11 gives 40 even when allied or
    // local, and an unset neutral entry does not fall back to own.
    const MinimapDots all     = {10, 20, 30, 40};
    const Case        cases[] = {
               {"no entries set", {}, 0, 0, 0, false, false, kGiven},
               {"no entries set, an enemy", {}, 0, 3, 0, false, false, kGiven},
               {"own", all, 2, 2, 0, false, false, 10},
               {"allied", all, 2, 5, 1, false, false, 20},
               {"allied victory counts as allied", all, 2, 5, 2, false, false, 20},
               {"enemy", all, 2, 5, 0, false, false, 30},
               {"neutral", all, 2, 11, 1, false, false, 40},
               {"the local player 11 is neutral too", all, 11, 11, 0, false, false, 40},
               {"neutral unset although P = L", {10, 20, 30, -1}, 11, 11, 0, false, false, kGiven},
               {"an entry of 0 is palette index 0", {0, 20, 30, 40}, 4, 4, 0, false, false, 0},
               {"a replay keeps every colour", all, 2, 2, 0, true, false, kGiven},
               {"a replay keeps the neutral colour", all, 2, 11, 0, true, false, kGiven},
               {"a negative local player", all, -1, 3, 0, false, false, kGiven},
               {"a negative owner", all, 2, -1, 0, false, false, kGiven},
               {"slot 12 without extended players", all, 2, 12, 0, false, false, kGiven},
               {"a local player of 12 without extended players", all, 12, 2, 0, false, false, kGiven},
               {"slot 64 with extended players", all, 2, 64, 0, false, true, 30},
               {"slot 65 with extended players", all, 2, 65, 0, false, true, kGiven},
               {"classic slots with extended players read the classic table", all, 3, 5, 1, false, true, 20},
    };
    // Each row sets every input again, so its answer does not depend on the rows before it.
    for (const Case& c : cases) {
        minimap_dots             = c.dots;
        local_player_slot        = c.local;
        replay_playing           = c.replay;
        extended_players_enabled = c.extended;
        std::memset(player_alliances, 0, sizeof player_alliances);
        // Rows with a slot such as -1 or 64 have no place in the classic table, so their alliance
        // column is not written. Slot 64 then reads a zero from the extended table and counts as
        // an enemy, 30.
        if (c.local >= 0 && c.local < 12 && c.player >= 0 && c.player < 12) {
            player_alliances[c.local][c.player] = c.alliance;
        }
        // The unit type must not influence the answer, so each row is asked with four of them.
        for (const int type : {0, 105, 228, 1000}) {
            EXPECT_EQ(minimap_dot_colour(c.player, type, kGiven), c.answer)
                << c.what << ", unit type " << type;
        }
    }
}

TEST_F(MinimapDotColours, ExtendedSlotsReadTheExtendedAllianceTable) {
    minimap_dots             = {10, 20, 30, 40};
    extended_players_enabled = true;
    local_player_slot        = 3;
    std::memset(extended_alliance_table(), 0, kMaxPlayerSlots * kMaxPlayerSlots);
    EXPECT_EQ(minimap_dot_colour(40, 0, 77), 30);
    // The row is the local player and the column the owner: 3 x 65 + 40 is byte 235.
    extended_alliance_table()[3 * 65 + 40] = 1;
    EXPECT_EQ(minimap_dot_colour(40, 0, 77), 20) << "byte 3 x 65 + 40";
    // The classic pair reads the classic table, not the extended row.
    extended_alliance_table()[3 * 65 + 5] = 1;
    // Byte 200 of the extended table now says allied, yet the answer stays 30 because slots 3 and
    // 5 are both classic.
    EXPECT_EQ(minimap_dot_colour(5, 0, 77), 30);
    player_alliances[3][5] = 1;
    EXPECT_EQ(minimap_dot_colour(5, 0, 77), 20);
    // An extended local player's row.
    local_player_slot                      = 40;
    // One extended slot in the pair is enough to choose the extended table, although owner 2 is a
    // classic slot. The value 2 counts as allied, as it does in the classic table.
    extended_alliance_table()[40 * 65 + 2] = 2;
    EXPECT_EQ(minimap_dot_colour(2, 0, 77), 20);
    // Byte 40 x 65 + 40 is still 0: own is decided by equal slots, without an alliance.
    EXPECT_EQ(minimap_dot_colour(40, 0, 77), 10);
}

}  // namespace

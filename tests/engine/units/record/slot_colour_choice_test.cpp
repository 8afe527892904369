/*
 * Checks which colour each player slot is shown in, on the minimap and in its ramp, when the
 * relation and colour-blind overrides are on or off. The fixture saves the global tables and
 * flags, then fills the colour tables with values that tell apart a slot's own colour from each
 * override's. The tests set up a game through start_game, switch overrides and alliances, and
 * compare slot_colour_choice and the colours shown with hand-worked answers. All of this state is
 * global, so TearDown has to put it back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/base/slot_colours.h"
#include "engine/units/record/PlayerTables.h"
#include "port/data/port_players.h"

namespace {

// The players' tables choose the display's colour of each slot from the game's own state (its slots'
// types, the local player's alliances, a replay) and the overrides the looks turned on; the game's state is
// set here as a game sets it, and given back afterwards.
class SlotColourChoice : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        std::memcpy(saved_ramps_, player_color_ramps, sizeof saved_ramps_);
        std::memcpy(saved_minimap_, player_minimap_colors, sizeof saved_minimap_);
        saved_overrides_ = slot_colour_overrides;
        saved_state_     = program_state;
        saved_local_     = local_player_slot;
        saved_replay_    = replay_playing;
        saved_extended_  = extended_players_enabled;
        // Zero here means not allied, so each test starts with every other playing slot an enemy
        // and adds the alliances it needs.
        std::memset(player_alliances, 0, sizeof player_alliances);
        extended_players_enabled = false;
        // Each choice's colours and each slot's own: entries that tell which source answered.
        for (int c = 0; c < kSlotColourChoices; ++c) {
            for (int k = 0; k < 8; ++k) {
                // Each choice gets its own run of eight values: choice 0 holds 100 to 107, choice
                // 1 holds 108 to 115. The first entry of a shown ramp is therefore enough to name
                // its source.
                slot_colour_overrides.choices[c].ramp[k] = static_cast<uint8_t>(100 + 8 * c + k);
            }
            slot_colour_overrides.choices[c].minimap = static_cast<uint8_t>(200 + c);
        }
        // A slot's own values stay below 100, so they can't be mistaken for a choice's: slot 3 has
        // 3 at the head of its ramp and 23 on the minimap. Only ramp entry 0 is set, as only that
        // entry is compared.
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_color_ramps[s][0] = static_cast<uint8_t>(s);
            player_minimap_colors[s] = static_cast<uint8_t>(20 + s);
        }
    }
    void TearDown() override {
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(player_alliances, saved_alliances_, sizeof saved_alliances_);
        std::memcpy(player_color_ramps, saved_ramps_, sizeof saved_ramps_);
        std::memcpy(player_minimap_colors, saved_minimap_, sizeof saved_minimap_);
        slot_colour_overrides    = saved_overrides_;
        program_state            = saved_state_;
        local_player_slot        = saved_local_;
        replay_playing           = saved_replay_;
        extended_players_enabled = saved_extended_;
    }
    // A running game whose 12 slots are of `types` (1 and 2 play), seen by `local`.
    static void start_game(const std::vector<uint8_t>& types, int local) {
        program_state = 3;
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            // Slots past the end of the list get type 0 and so don't play; a short list such as
            // {1, 1, 1} leaves slots 3 to 11 out.
            player_slots[s].type = s < static_cast<int>(types.size()) ? types[static_cast<size_t>(s)] : 0;
        }
        local_player_slot = local;
    }

    PlayerSlot          saved_slots_[kClassicPlayerSlots];
    uint8_t             saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
    uint8_t             saved_ramps_[kClassicPlayerSlots][8];
    uint8_t             saved_minimap_[kClassicPlayerSlots];
    SlotColourOverrides saved_overrides_;
    int16_t             saved_state_    = 0;
    int32_t             saved_local_    = 0;
    bool                saved_replay_   = false;
    bool                saved_extended_ = false;
};

TEST_F(SlotColourChoice, EachSlotShowsTheChoiceOfTheGamesStateAndTheOverridesOn) {
    constexpr int kBlind = kSlotFirstBlindColour;
    struct Case {
        const char* name;
        bool        by_relation;
        bool        blind;
        bool        in_game;
        bool        replay;
        int         local;
        int         expected[6];  // slots 0 to 5: 0, 2 and 3 play, 1 is open, 4 a computer, 5 does not play
    };
    const int  own     = kSlotOwnColour;
    // In the palette rows the turn counts playing slots, not slot numbers: slot 1 is skipped, so
    // slot 2 takes turn 1, slot 3 turn 2 and the computer in slot 4 turn 3.
    const Case cases[] = {
        {"nothing on", false, false, true, false, 0, {own, own, own, own, own, own}},
        {"outside a game", true, true, false, false, 0, {own, own, own, own, own, own}},
        {"by relation",
         true,
         false,
         true,
         false,
         0,
         {kSlotSelfColour, own, kSlotAllyColour, kSlotEnemyColour, kSlotEnemyColour, own}},
        {"an observer is itself",
         true,
         false,
         true,
         false,
         5,
         {kSlotEnemyColour, own, kSlotEnemyColour, kSlotEnemyColour, kSlotEnemyColour, kSlotSelfColour}},
        {"relations win over the palette",
         true,
         true,
         true,
         false,
         0,
         {kSlotSelfColour, own, kSlotAllyColour, kSlotEnemyColour, kSlotEnemyColour, own}},
        {"the palette in the playing slots' turn",
         false,
         true,
         true,
         false,
         0,
         {kBlind + 0, own, kBlind + 1, kBlind + 2, kBlind + 3, own}},
        {"a replay has no relations",
         true,
         true,
         true,
         true,
         0,
         {kBlind + 0, own, kBlind + 1, kBlind + 2, kBlind + 3, own}},
        {"a replay, relations only", true, false, true, true, 0, {own, own, own, own, own, own}},
        {"no local player", true, false, true, false, -1, {own, own, own, own, own, own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_game({1, 0, 2, 1, 2, 0}, c.local);
        if (!c.in_game) {
            // This has to follow start_game, which sets the state to that of a running game.
            program_state = 4;
        }
        replay_playing                    = c.replay;
        slot_colour_overrides.by_relation = c.by_relation;
        slot_colour_overrides.blind       = c.blind;
        // Clears the alliance an earlier case with local slot 0 made, which would otherwise carry
        // over.
        std::memset(player_alliances, 0, sizeof player_alliances);
        if (c.local == 0) {
            player_alliances[0][2] = 1;  // the local player's view decides, not the ally's
        }
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(slot_colour_choice(s), c.expected[s]) << "slot " << s;
            const int choice = c.expected[s];
            // A choice other than the slot's own colour is also the index into the override table,
            // so the expected value follows from it directly: slot 3 shows 23 for its own colour,
            // and 200 plus the choice otherwise.
            EXPECT_EQ(slot_shown_minimap_colour(s), choice == own ? 20 + s : 200 + choice) << "slot " << s;
            EXPECT_EQ(slot_shown_ramp(s)[0], choice == own ? s : 100 + 8 * choice) << "slot " << s;
            EXPECT_EQ(player_color_index(s), slot_shown_minimap_colour(s)) << "slot " << s;
        }
    }
}

// The choice follows the game's state as it changes, with nothing told: an alliance made or broken, and the
// palette's turn wrapping after eight playing slots.
TEST_F(SlotColourChoice, TheChoiceFollowsTheAlliancesAndThePalettesTurnWraps) {
    slot_colour_overrides.by_relation = true;
    start_game({1, 1, 1}, 1);
    EXPECT_EQ(slot_colour_choice(2), kSlotEnemyColour);
    // The table above uses 1 for an alliance; 2 must count as one too.
    player_alliances[1][2] = 2;
    EXPECT_EQ(slot_colour_choice(2), kSlotAllyColour);
    player_alliances[2][1] = 0;
    EXPECT_EQ(slot_colour_choice(2), kSlotAllyColour) << "the other side's view does not count";
    player_alliances[1][2] = 0;
    EXPECT_EQ(slot_colour_choice(2), kSlotEnemyColour);

    // Relations win over the palette, so they must be off before the palette's turns can be seen.
    slot_colour_overrides.by_relation = false;
    slot_colour_overrides.blind       = true;
    // Slots 0 to 9 and 11 play and slot 10 doesn't, which puts a gap after the wrap.
    start_game({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}, 0);
    for (int s = 0; s < 10; ++s) {
        // No slot before these is skipped, so turn and slot number agree; with eight colours, slot
        // 8 starts again at the first.
        EXPECT_EQ(slot_colour_choice(s), kSlotFirstBlindColour + s % kSlotBlindColours) << "slot " << s;
    }
    EXPECT_EQ(slot_colour_choice(10), kSlotOwnColour);
    // Slot 11 is the eleventh playing slot, so its turn is 10, not 11, and 10 % 8 gives the
    // palette's third colour.
    EXPECT_EQ(slot_colour_choice(11), kSlotFirstBlindColour + 10 % kSlotBlindColours);
    EXPECT_EQ(slot_colour_choice(12), kSlotOwnColour) << "past the game's slots";
}

}  // namespace

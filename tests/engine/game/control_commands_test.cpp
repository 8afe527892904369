// The game-control commands through the executor, for player 0 acting in seat 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/ControlCommands.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/pause.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_slots.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "tests/support/event_watch.h"
#include "tests/support/little_endian.h"

namespace {

using Bytes = std::vector<uint8_t>;
using test_support::append16;
using test_support::append32;

// Each test hands raw command bytes to the executor and then reads the globals they should have
// changed. Speed and next state both start at 4, so a 4 afterwards means the command was ignored.
class ControlCommands : public ::testing::Test {
protected:
    void SetUp() override {
        game_settings     = {};
        multiplayer_game  = false;
        replay_playing    = false;
        game_paused       = false;
        game_speed        = 4;
        next_game_state   = 4;
        local_player_slot = 0;
        std::memset(player_slots, 0, sizeof player_slots);
        player_slots[0].type = kSlotHumanOccupied;
        player_slots[1].type = kSlotHumanOccupied;
        std::snprintf(player_slots[0].name, sizeof player_slots[0].name, "%s", "Maren");
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                *player_alliance_entry(a, b) = a == b ? 1 : 0;
            }
        }
        // The network test uses up player 0's pauses; the reset keeps that from reaching another
        // test.
        reset_pauses();
    }
    void TearDown() override {
        game_settings    = {};
        multiplayer_game = false;
        game_paused      = false;
        game_speed       = 4;
        next_game_state  = 4;
        std::memset(player_slots, 0, sizeof player_slots);
    }
    // Commands act for the player in the acting context, here player 0. The local context is
    // restored afterwards, so the checks that follow do not run as the acting player. The buffer
    // may hold several commands in a row.
    static void run(const Bytes& b) {
        set_acting_context(0, 0, 0);
        execute_commands(b.data(), static_cast<int>(b.size()), false);
        restore_local_context();
    }
    // Opcode and 32-bit value, low byte first, five bytes in all: word(0x0E, 4) is 0E 04 00 00 00.
    static Bytes word(uint8_t op, uint32_t value) {
        Bytes b{op};
        append32(b, value);
        return b;
    }
    // Three bytes: half(0x0D, 8) is 0D 08 00.
    static Bytes half(uint8_t op, uint16_t value) {
        Bytes b{op};
        append16(b, value);
        return b;
    }
};

TEST_F(ControlCommands, SpeedAndRestartOnlyOutsideNetworkGames) {
    struct Case {
        bool    network;
        uint8_t speed;
        int     speed_after;
    };
    // 6 is the highest speed taken and 7 is ignored. In a network game even the valid 2 leaves the
    // speed at 4.
    for (const Case& c : {Case{false, 6, 6}, Case{false, 7, 4}, Case{true, 2, 4}}) {
        game_speed       = 4;
        multiplayer_game = c.network;
        run({0x0F, c.speed});
        EXPECT_EQ(game_speed, c.speed_after) << int(c.speed) << (c.network ? " network" : "");
    }
    multiplayer_game = true;
    run({0x08});
    EXPECT_EQ(next_game_state, 4);
    multiplayer_game = false;
    run({0x08});
    EXPECT_EQ(next_game_state, 5) << "a restart starts the same game again";
}

TEST_F(ControlCommands, AllianceWordSetsTheActingPlayersClassicRow) {
    run(word(0x0E, 0x00000004));
    EXPECT_EQ(*player_alliance_entry(0, 1), 0) << "alliances are fixed unless the template allows changes";
    // Byte 15 of the template permits changes. In the word 4, bits 2-3 hold 1 for player 1 and
    // bits 0-1 hold 0 for player 0, so player 0's entry for himself drops from 1 to 0.
    game_settings.game_template[15] = 1;
    run(word(0x0E, 0x00000004));
    EXPECT_EQ(*player_alliance_entry(0, 1), 1);
    EXPECT_EQ(*player_alliance_entry(0, 0), 0) << "itself included: every byte comes from the word";
    EXPECT_EQ(*player_alliance_entry(0, 2), 0);
    EXPECT_EQ(*player_alliance_entry(1, 0), 0) << "only the acting player's row";
    run(word(0x0E, 0x00C00002u));  // player 0 from bits 0-1, player 11 from bits 22-23
    EXPECT_EQ(*player_alliance_entry(0, 0), 2);
    EXPECT_EQ(*player_alliance_entry(0, 11), 3);
    // Byte 18 outweighs byte 15, which is still 1. Had the word of 0 been carried out, the entry
    // would have gone from 2 to 0.
    game_settings.game_template[18] = 1;
    run(word(0x0E, 0));
    EXPECT_EQ(*player_alliance_entry(0, 0), 2) << "a locked template fixes them";
}

TEST_F(ControlCommands, SharedVisionNeedsEveryNamedPlayerAllowed) {
    uint32_t* vision = player_vision_entry(0);
    *vision          = 0x0F00;
    run(half(0x0D, 0x0008));
    EXPECT_EQ(*vision, 0x0F00u) << "sharing is not allowed: the whole command is ignored";
    game_settings.game_template[15] = 1;
    // The low byte becomes 8 | 1 = 9 and the 0x0F above it is kept.
    run(half(0x0D, 0x0008));
    EXPECT_EQ(*vision, 0x0F09u) << "the low byte from the command, the own bit always, the high bits kept";
    player_slots[2].type = kSlotTeamOpen;
    // 6 names players 1 and 2 and gives 6 | 1 = 7. Bit 3 from the command before is gone, so the
    // low byte is replaced and not added to.
    run(half(0x0D, 0x0006));
    EXPECT_EQ(*vision, 0x0F07u) << "toward a slot of type 9 sharing is always allowed";
}

TEST_F(ControlCommands, SharedVisionOfAPlayerPastTheWordMarksNoOtherPlayer) {
    extended_players_enabled        = true;
    game_settings.game_template[15] = 1;
    // The own bit must not be folded into 32 bits: player 40 would mark bit 8 and give 0x101, and
    // player 33 would mark bit 1 and give 0x03.
    for (const int player : {40, 33}) {
        uint32_t* vision = player_vision_entry(player);
        *vision          = 0;
        set_acting_context(player, 0, 0);
        // run() always acts as player 0, so the steps are written out here. The temporary vector
        // lives until the call returns, which keeps its data pointer valid; 3 is the opcode and
        // two value bytes.
        execute_commands(half(0x0D, 0x0001).data(), 3, false);
        restore_local_context();
        EXPECT_EQ(*vision, 0x01u) << player << ": the command's byte alone, no bit of player " << player % 32;
        *vision = 0;
    }
    extended_players_enabled = false;
}

// Entry 1 of each palette the presenter received.
std::vector<PaletteEntry> presented;
void                      record_presented(const PaletteEntry* entries, int first, int count) {
                         // The sink may get only a part of the palette, and entries[0] is then
                         // colour number first. Colour 1 is at 1 - first: index 1 for a part from
                         // 0, index 0 for a part from 1. A part that starts at 2 is passed over.
                         if (first <= 1 && first + count > 1) {
                             presented.push_back(entries[1 - first]);
    }
}

// The commands tell the screen of the pause and its end, which greys the colours and fades them back.
TEST_F(ControlCommands, PauseGreysThePaletteAndResumeFadesItBack) {
    test_support::EventWatch<CommandPauseChanged, CommandPauseChangedPlace> changed(command_pause_changed);
    EXPECT_TRUE(changed.filled(CommandPauseChangedPlace::screen));
    std::memset(current_palette, 0, sizeof current_palette);
    current_palette[1] = {200, 100, 0, 0};
    run({0x10});
    ASSERT_TRUE(game_paused);
    ASSERT_EQ(changed.heard.size(), 1u);
    EXPECT_TRUE(changed.heard[0].event.paused);
    // (15400 + 15100) / 256 = 119, rounded down. Blue is 0 in this colour and adds nothing to the
    // sum.
    const uint8_t grey = static_cast<uint8_t>((77 * 200 + 151 * 100) / 256);
    EXPECT_EQ(current_palette[1].red, grey);
    EXPECT_EQ(current_palette[1].green, grey);
    EXPECT_EQ(current_palette[1].blue, grey);
    // The colours kept for the resume must be those from before the first pause. If this one
    // stored them again they would be grey, and the 200 and 100 checked below could not return.
    run({0x10});
    EXPECT_TRUE(game_paused) << "a second pause changes nothing";
    presented.clear();
    // The sink is in place for the resume alone, so the list holds the fade and neither the
    // greying nor later palette changes.
    set_palette_sink(&record_presented);
    run({0x11});
    set_palette_sink(nullptr);
    EXPECT_FALSE(game_paused);
    EXPECT_EQ(current_palette[1].red, 200);
    EXPECT_EQ(current_palette[1].green, 100);
    // The colours fade back from grey: every step nearer to the old colour, the last one on it.
    ASSERT_GE(presented.size(), 3u) << "a fade, not a switch";
    EXPECT_TRUE(std::any_of(presented.begin(), presented.end(), [&](const PaletteEntry& e) {
        return e.red > grey && e.red < 200;
    })) << "colours between grey and the old ones were shown";
    for (size_t i = 1; i < presented.size(); ++i) {
        // From grey 119, red climbs to 200 while green sinks to 100, so the two are checked in
        // opposite directions.
        EXPECT_GE(presented[i].red, presented[i - 1].red) << i;
        EXPECT_LE(presented[i].green, presented[i - 1].green) << i;
    }
    EXPECT_EQ(presented.back().red, 200);
    EXPECT_EQ(presented.back().blue, 0);
    run({0x11});
    EXPECT_FALSE(game_paused);
    ASSERT_EQ(changed.heard.size(), 2u) << "a second pause and a second resume tell nothing";
    EXPECT_FALSE(changed.heard[1].event.paused);
    EXPECT_EQ(changed.heard[1].event.fade_steps, 3);
}

TEST_F(ControlCommands, NetworkPausesNeedARunningGameAHumanSeatAndPausesLeft) {
    multiplayer_game = true;
    game_running     = false;
    run({0x10});
    EXPECT_FALSE(game_paused) << "not before the game runs";
    game_running = true;
    for (int i = 0; i < kPausesPerGame; ++i) {
        run({0x10});
        ASSERT_TRUE(game_paused);
        // Each pass has to resume, because a pause during a pause changes nothing and would not
        // use one up.
        run({0x11});
    }
    EXPECT_EQ(pauses_left(0), 0);
    run({0x10});
    EXPECT_FALSE(game_paused) << "no pauses left";
    player_slots[0].type = kSlotComputerGame;
    // With pauses at hand again and the game running, the seat's type is the only reason left to
    // refuse.
    set_pauses_left(0, 3);
    run({0x10});
    EXPECT_FALSE(game_paused) << "a computer seat never pauses";
    // Put back by hand, as TearDown does not reset game_running.
    game_running     = false;
    multiplayer_game = false;
}

TEST_F(ControlCommands, FileNames) {
    struct Case {
        const char* name;
        bool        invalid;
    };
    // Device names are refused in any letter case and also with an extension: what counts is the
    // part before the dot without its trailing spaces, so "nul . x" is read as nul. COM0 and
    // CONSOLE are no device names and pass.
    const Case cases[] = {
        {"Fen skirmish", false}, {"", true},        {"a/b", true},     {"a\\b", true},  {"what?", true},
        {"tab\there", true},     {"CON", true},     {"con.sav", true}, {"lpt9", true},  {"COM0", false},
        {"CONSOLE", false},      {"nul . x", true}, {"Aux", true},     {"pipe|", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_invalid_file_name(c.name), c.invalid) << '"' << c.name << '"';
    }
}

TEST_F(ControlCommands, UnknownAndShortCommandsDoNothing) {
    // 0x3A and 0x3B are read and have no effect; the executor keeps going behind them.
    run({0x3A, 0x00, 0x3B, 0x00, 0x0F, 0x01});
    EXPECT_EQ(game_speed, 1);
    // A hotkey of group 18 is ignored.
    run({0x13, 0x00, 18});
}

}  // namespace

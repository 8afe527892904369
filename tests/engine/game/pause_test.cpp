// The game's pause and the pause allowance, asked directly. (Two game copies over the network pausing for
// different lengths need the network games; here the bookkeeping that keeps them equal is checked: the
// allowance and the paused flag change only by the commands, and the wall-clock seconds a pause takes go to
// the network game clock's offset alone.)
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/pause.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "port/svc/svc_modes.h"

namespace {

uint32_t now = 0;
uint32_t test_clock() {
    return now;
}

class Pausing : public ::testing::Test {
protected:
    void SetUp() override {
        set_dialog_clock(&test_clock);
        now              = 10000;
        game_paused      = false;
        game_running     = true;
        multiplayer_game = true;
        std::memset(player_slots, 0, sizeof player_slots);
        for (PlayerSlot& s : player_slots) {
            s.type = kSlotHumanOccupied;
        }
        reset_pauses();
    }
    void TearDown() override {
        // The extended slots' table is shared by the whole program: give back the records this test made
        // human.
        extended_players_enabled = true;
        for (PlayerSlot* slot : extended_touched_) {
            *slot = PlayerSlot{};
        }
        resume_game(false);
        set_dialog_clock(nullptr);
        game_running             = false;
        multiplayer_game         = false;
        extended_players_enabled = false;
        std::memset(player_slots, 0, sizeof player_slots);
    }
    // What the pause command does for its sender: the allowance first, as the executor asks it.
    static bool pause_by(int player) {
        if (is_game_paused() || !may_pause(player)) {
            return false;
        }
        pause_game();
        use_pause(player);
        return true;
    }
    std::vector<PlayerSlot*> extended_touched_;
};

TEST_F(Pausing, EveryPlayerHasThreePausesAndAnyResumeEndsOne) {
    for (int player = 0; player < 8; ++player) {
        for (int n = 0; n < kPausesPerGame; ++n) {
            ASSERT_TRUE(pause_by(player)) << player << " pause " << n + 1;
            EXPECT_FALSE(pause_by(player)) << "a pause while paused";
            EXPECT_EQ(pauses_left(player), kPausesPerGame - n - 1) << "uses no allowance";
            resume_game(true);
            EXPECT_FALSE(is_game_paused());
        }
        EXPECT_FALSE(pause_by(player)) << player << "'s fourth pause does nothing";
        EXPECT_EQ(pauses_left(player), 0);
    }
    player_slots[0].type = kSlotComputerGame;
    set_pauses_left(0, 3);
    EXPECT_FALSE(may_pause(0)) << "a computer slot never pauses";
    game_running         = false;
    player_slots[1].type = kSlotHumanOccupied;
    set_pauses_left(1, 3);
    EXPECT_FALSE(may_pause(1)) << "not before the game runs";
}

TEST_F(Pausing, SlotsPastTheClassicEightHaveTheirOwnAllowance) {
    extended_players_enabled = true;
    for (int player : {8, 11, 12, 40, 64}) {
        PlayerSlot* slot = get_player_slot(player_slots, player);
        ASSERT_NE(slot, nullptr) << player;
        if (player >= kClassicPlayerSlots) {
            extended_touched_.push_back(slot);
        }
        slot->type = kSlotHumanOccupied;
        EXPECT_EQ(pauses_left(player), kPausesPerGame) << player;
        for (int n = 0; n < kPausesPerGame; ++n) {
            ASSERT_TRUE(pause_by(player)) << player;
            resume_game(true);
        }
        EXPECT_FALSE(may_pause(player)) << player;
    }
    EXPECT_EQ(pauses_left(7), kPausesPerGame) << "one slot's pauses are its own";
    // Outside the table nothing is read or written.
    for (int player : {-1, 65, 255}) {
        EXPECT_EQ(pauses_left(player), 0) << player;
        use_pause(player);
        set_pauses_left(player, 9);
        EXPECT_FALSE(may_pause(player)) << player;
    }
    reset_pauses();
    EXPECT_EQ(pauses_left(64), kPausesPerGame) << "a new game gives every slot three again";
}

TEST_F(Pausing, OutsideMultiplayerEveryoneMayPauseForFree) {
    multiplayer_game = false;
    set_pauses_left(2, 0);
    EXPECT_TRUE(may_pause(2));
    use_pause(3);
    EXPECT_EQ(pauses_left(3), kPausesPerGame);
    pause_game();
    EXPECT_TRUE(is_game_paused_single());
    multiplayer_game = true;
    EXPECT_FALSE(is_game_paused_single());
    EXPECT_TRUE(is_game_paused());
}

TEST_F(Pausing, APauseTakesItsWholeSecondsOffTheNetworkClockOnly) {
    struct Case {
        uint32_t ms;
        bool     exclude;
        uint32_t seconds;
    };
    const Case cases[] = {
        {1999, true, 1}, {999, true, 0}, {2000, true, 2}, {61500, true, 61}, {5000, false, 0}};
    for (const Case& c : cases) {
        const uint32_t before_offset  = paused_seconds_left_out;
        const uint32_t before_trigger = elapsed_game_seconds;
        pause_game();
        now += c.ms;
        pause_game();
        EXPECT_TRUE(is_game_paused());
        resume_game(c.exclude);
        EXPECT_EQ(paused_seconds_left_out - before_offset, c.seconds) << c.ms << " ms";
        EXPECT_EQ(elapsed_game_seconds, before_trigger) << "the trigger clock counts frames, not pauses";
        resume_game(true);
        EXPECT_EQ(paused_seconds_left_out - before_offset, c.seconds)
            << "a resume while running does nothing";
    }
}

}  // namespace

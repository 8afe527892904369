// The replay bar's seek keys on a whole recorded fixture game played back: with the mouse resting on the
// bar, Right moves ten seconds of the replay's speed ahead and Home back to the start, each with one
// "replay.seek" HUD event; with the chat box open nothing moves.
#include <gtest/gtest.h>

#include "engine/console/textbox.h"
#include "port/hud/port_hud_replaybar.h"
#include "port/hud/port_hud_state.h"
#include "tests/port/hud/hud_replay_game.h"

namespace {

using HudReplayBarGame = hud_replay_game::HudReplayGame;

TEST_F(HudReplayBarGame, TheSeekKeysMoveTheRecordedReplay) {
    at_frame_300([] {
        EXPECT_FALSE(layer_hudseek_key(0x27, true)) << "the mouse is not on the bar";
        hud_seek_state().hover = true;
        if (!replay_seek_possible()) {
            ADD_FAILURE() << "the played-back replay can be sought";
            return;
        }
        const double   second = seek_frames_per_second();
        const uint32_t events = hud_event_counter();
        const uint32_t from   = replay_position();
        EXPECT_TRUE(layer_hudseek_key(0x27, true));
        EXPECT_EQ(replay_position(), static_cast<uint32_t>(from + 10 * second)) << "ten seconds on";
        EXPECT_EQ(hud_event_counter(), events + 1) << "one replay.seek";

        text_box_toggle(nullptr, 0);
        EXPECT_TRUE(ingame_text_box_open());
        const uint32_t at = replay_position();
        EXPECT_FALSE(layer_hudseek_key(0x25, true)) << "the chat box keeps Left";
        EXPECT_EQ(replay_position(), at);
        text_box_toggle(nullptr, 0);
        EXPECT_FALSE(ingame_text_box_open());

        EXPECT_TRUE(layer_hudseek_key(0x24, true));
        EXPECT_EQ(replay_position(), replay_seek_first_frame()) << "Home: the start, as far as snapshots go";
        EXPECT_EQ(hud_event_counter(), events + 2);
        hud_seek_state().hover = false;
    });
}

}  // namespace

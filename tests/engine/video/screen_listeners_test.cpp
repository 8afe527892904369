// The screen hears a game's run and a trigger's pause through the game's events: the palette fades out as
// the loop ends and in as the next game's first frames have run, and the mouse goes to the middle of the
// screen as a trigger's pause is lifted, not while it lasts.
#include <gtest/gtest.h>

#include "engine/base/screen.h"
#include "engine/console/cur.h"
#include "engine/game/game_events.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"

namespace {

TEST(ScreenHearsTheRun, TheLoopsEndFadesThePaletteOutAndTheFirstFramesFadeItIn) {
    EXPECT_NE(game_run_advanced.listener_at(GameRunAdvancedPlace::screen), nullptr);
    const bool was_out   = screen_faded_out();
    const bool was_shown = cursor_shown();
    if (was_out) {
        game_run_advanced.raise({GameRunAdvanced::Stage::first_frames_ran});
    }
    ASSERT_FALSE(screen_faded_out());
    game_run_advanced.raise({GameRunAdvanced::Stage::loop_ended});
    EXPECT_TRUE(screen_faded_out()) << "the loop's end fades the palette out";
    game_run_advanced.raise({GameRunAdvanced::Stage::stopped});
    EXPECT_TRUE(screen_faded_out()) << "the stop leaves it faded out";
    game_run_advanced.raise({GameRunAdvanced::Stage::first_frames_ran});
    EXPECT_FALSE(screen_faded_out()) << "the next game's first frames fade it in";

    if (was_out) {
        palette_fade_out(0);
    }
    was_shown ? cursor_show() : cursor_hide();
}

TEST(ScreenHearsTheRun, ATriggersPauseLiftedPutsTheMouseInTheScreensMiddle) {
    EXPECT_NE(trigger_pause_changed.listener_at(TriggerPauseChangedPlace::screen), nullptr);
    const bool was_shown = cursor_shown();
    const bool clipped   = cursor_clip_on();
    set_cursor_clip(false);
    set_mouse_position(3, 4);
    trigger_pause_changed.raise({true});
    int x = -1;
    int y = -1;
    get_mouse_position(&x, &y);
    EXPECT_EQ(x, 3) << "the pause leaves the mouse where it was";
    EXPECT_EQ(y, 4);
    trigger_pause_changed.raise({false});
    get_mouse_position(&x, &y);
    EXPECT_EQ(x, screen_bitmap.width / 2) << "the lifted pause puts it in the middle";
    EXPECT_EQ(y, screen_bitmap.height / 2);

    set_cursor_clip(clipped);
    was_shown ? cursor_show() : cursor_hide();
}

}  // namespace

// The view never changes the game: a game watched with zoom, camera moves, Follow, TV mode and the trace
// gives the same state, frame for frame, as one nobody looks at.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/view/port_camera.h"
#include "port/view/port_camera_trace.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_game_view.h"
#include "port/view/port_tv_mode.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/settings_store.h"

namespace {

// Plays one fixed game, with or without a viewer, and returns a digest of the state for each
// frame. The view's own state outlives a game, so it is reset both before a play and at the end of
// the test.
class ViewedGame : public fight_game::FightGame {
protected:
    void TearDown() override {
        reset_camera();
        reset_tv_mode();
        reset_camera_trace();
        forget_zoom();
        fight_game::FightGame::TearDown();
    }

    std::vector<uint64_t> play(bool viewed) {
        std::vector<uint64_t> digests;
        reset_camera();
        reset_tv_mode();
        forget_zoom();
        choose_map();
        // Random start-up is allowed only while the game is being set up; it is switched off again
        // before the result is checked, so the early return leaves it off too.
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        EXPECT_EQ(ready, 1);
        if (ready != 1) {
            // The empty list makes the caller's size check fail, so a game that never started
            // cannot pass as two equal runs.
            end_game(ready);
            return digests;
        }
        // A clock that stands still keeps real time out of the game; otherwise two plays could
        // differ with nobody watching.
        set_game_clock(&fight_game::still_clock);
        game_running       = true;
        periodic_countdown = 1;
        if (viewed) {
            camera_trace_start();
        }
        for (int frame = 0; frame < 160; ++frame) {
            // One frame at a time, so the viewer's actions fall between frames. The digest is
            // taken after them, which catches a change made by the view itself in that same frame,
            // not only its later effects.
            EXPECT_EQ(run_headless_frames(1), 1);
            if (viewed) {
                switch (frame) {
                    case 5:
                        set_zoom_now(2);
                        break;
                    case 10:
                        toggle_tv_mode();
                        break;
                    case 20:
                        centre_view_on(1200, 900);
                        break;
                    case 40:
                        zoom_at_cursor(120, 320, 200);
                        break;
                    case 60:
                        follow_unit(first_visible_unit());
                        break;
                    case 90:
                        minimap_input_pressed();
                        minimap_input_moved();
                        break;
                    case 120:
                        zoom_reset();
                        break;
                    default:
                        break;
                }
                // Runs on each viewed frame, also those without an action, so a glide or a
                // followed unit goes on between the listed frames.
                update_view_pass();
            }
            digests.push_back(test_support::frame_digest());
        }
        if (viewed) {
            // Proves that the viewer was really at work: with no rows traced, equal digests would
            // say little.
            EXPECT_GT(camera_trace_row_count(), 1u);
            reset_camera_trace();
        }
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(ready);
        return digests;
    }

    // The zoom handlers store the zoom in the settings: in a store of the test's own.
    test_support::TestSettingsStore settings_;
};

TEST_F(ViewedGame, ZoomCameraAndTvLeaveTheStateAsItWas) {
    const std::vector<uint64_t> plain  = play(false);
    const std::vector<uint64_t> viewed = play(true);
    ASSERT_EQ(plain.size(), 160u);
    ASSERT_EQ(viewed.size(), plain.size());
    for (size_t frame = 0; frame < plain.size(); ++frame) {
        // Stops at the first frame that differs, the one nearest the cause; later frames would
        // mostly repeat the same difference.
        ASSERT_EQ(viewed[frame], plain[frame]) << "frame " << frame;
    }
}

}  // namespace

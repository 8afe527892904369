// The replay bar's position control on a synthetic hit list over a recorded fixture game played back: the
// keys' steps at the replay's speed and their conditions, the point along each direction of the bar, and the
// drag from press to release with its one "replay.seek" event. A seek lands where the replay puts it, read
// back as the replay's position.
#include "port/hud/port_hud_replaybar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/input_events.h"
#include "engine/base/screen.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dlg.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_vocab.h"
#include "tests/port/hud/hud_replay_game.h"
#include "tests/support/menu_over_game_layer.h"

namespace {

using hud_replay_game::seek_landing;

PortHudHit bar(double x, double y, double w, double h, int direction) {
    static const int layer = 0;
    PortHudHit       hit;
    hit.e         = x;
    hit.f         = y;
    hit.ie        = -x;
    hit.iff       = -y;
    hit.width     = w;
    hit.height    = h;
    hit.action    = kHudActionReplaySeek;
    hit.direction = direction;
    hit.layer     = &layer;
    return hit;
}

// The hit lists here are 1920 units wide, over the engine's screen as it stands in the played-back game.
constexpr double kListWidth = 1920;

// The screen pixel under the design point (x, y), and the design x at the middle of a pixel.
int pixel_x(double x) {
    return static_cast<int>(std::floor(x * screen_bitmap.width / kListWidth));
}
int pixel_y(double y) {
    return static_cast<int>(std::floor(y * screen_bitmap.height / 1080.0));
}
double design_x(int px) {
    return (px + 0.5) * kListWidth / screen_bitmap.width;
}

// A mouse event at the pixel under the design point (x, y).
bool send(int type, double x, double y) {
    DialogEvent event{};
    event.type = static_cast<uint16_t>(type);
    event.x    = static_cast<int16_t>(pixel_x(x));
    event.y    = static_cast<int16_t>(pixel_y(y));
    return hud_handle_input(&event);
}

// The share of the replay a point at design x gives along the bar from 100 to 1100.
double bar_share(double x) {
    return std::clamp((design_x(pixel_x(x)) - 100) / 1000, 0.0, 1.0);
}

// The frame a seek to `share` of the replay asks for, as the bar rounds it.
int64_t share_of_replay(double share) {
    return static_cast<int64_t>(double(replay_frame_count()) * share + 0.5);
}

class HudReplayBar : public hud_replay_game::HudReplayGame {
protected:
    void TearDown() override {
        test_support::menu_over_game_on = false;
        set_replay_seeking(false);
        reset_hud_input();
        clear_hud_hits();
        HudReplayGame::TearDown();
    }
    // Runs `check` at frame 300 of the played-back game, over the screen the game set up, with a design
    // drawing the game's console.
    void on_the_games_screen(const std::function<void()>& check) {
        at_frame_300([&] {
            ASSERT_GT(screen_bitmap.width, 0);
            ASSERT_GT(screen_bitmap.height, 0);
            const bool kept_design_active           = console_dialog_record.hud_design_active;
            console_dialog_record.hud_design_active = true;
            check();
            console_dialog_record.hud_design_active = kept_design_active;
        });
    }
    void count_events_from_now() { events_from_ = hud_event_counter(); }
    // The "replay.seek" events the HUD recorded since the count began; the bar records no other kind.
    int seek_events() const { return static_cast<int>(hud_event_counter() - events_from_); }

    uint32_t events_from_ = 0;
};

TEST(HudReplayBarSpeed, ASecondIsTheFramesOfTheSpeedsFrameTime) {
    const struct {
        int    speed;
        double frames;
    } cases[] = {{0, 1000.0 / 167}, {4, 1000.0 / 56}, {6, 1000.0 / 42}, {7, 1000.0 / 42}, {-1, 1000.0 / 42}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(seek_frames_per_second(c.speed), c.frames) << "speed " << c.speed;
    }
    EXPECT_NEAR(10 * seek_frames_per_second(6), 238.095, 1e-3) << "ten seconds at 42 ms";
    EXPECT_NEAR(10 * seek_frames_per_second(0), 59.880, 1e-3) << "ten seconds at 167 ms";
}

TEST_F(HudReplayBar, TheKeysMoveByTenSecondsAMinuteOrToAnEndWhileTheMouseRestsOnTheBar) {
    on_the_games_screen([&] {
        set_hud_hits({bar(100, 1000, 1000, 20, 0)}, kListWidth);
        EXPECT_FALSE(layer_hudseek_active());
        EXPECT_FALSE(layer_hudseek_key(0x27, true)) << "off the bar the keys are the game's";
        EXPECT_FALSE(send(kEventMouseMove, 200, 1005));
        ASSERT_TRUE(layer_hudseek_active()) << "resting on the bar";
        ASSERT_TRUE(replay_seek_possible());
        const double second = seek_frames_per_second();
        EXPECT_DOUBLE_EQ(second, seek_frames_per_second(replay_game_speed())) << "the replay's own speed";
        const int64_t frames = replay_frame_count();
        enum To { kSteps, kEnd, kHome, kNone };
        struct Case {
            const char* what;
            uint32_t    key;
            int64_t     from;  // the replay's position before the key
            To          to;
            double      seconds = 0;
        };
        const Case cases[] = {
            {"Right ten seconds on", 0x27, 300, kSteps, 10},
            {"Up as Right", 0x26, 400, kSteps, 10},
            {"Left ten seconds back", 0x25, 500, kSteps, -10},
            {"Down as Left, never before the start", 0x28, 100, kSteps, -10},
            {"Page Up a minute, held to the last frame", 0x21, 200, kSteps, 60},
            {"Page Down a minute back", 0x22, 600, kSteps, -60},
            {"End: the frame count", 0x23, 300, kEnd},
            {"Home", 0x24, 500, kHome},
            {"other keys are not taken", 0x41, 300, kNone},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(seek_replay(c.from));
            const uint32_t before = replay_position();
            ASSERT_EQ(before, seek_landing(c.from));
            count_events_from_now();
            const int64_t wanted =
                c.to == kSteps ? static_cast<int64_t>(std::max(0.0, double(before) + c.seconds * second))
                : c.to == kEnd ? frames
                               : 0;
            EXPECT_EQ(layer_hudseek_key(c.key, true), c.to != kNone);
            EXPECT_EQ(replay_position(), c.to != kNone ? seek_landing(wanted) : before);
            EXPECT_EQ(seek_events(), c.to != kNone ? 1 : 0) << "one replay.seek for a seek started";
        }

        // While the chat box is open, a menu is over the game or no seek is possible, the keys are the
        // game's.
        const struct {
            const char* what;
            void (*block)(bool on);
        } blocks[] = {
            {"the chat box open", [](bool) { text_box_toggle(nullptr, 0); }},
            {"a menu over the game", [](bool on) { test_support::menu_over_game_on = on; }},
            {"no seek possible out of the game state",
             [](bool on) { program_state = on ? int16_t(0) : hud_replay_game::kInGame; }},
        };
        for (const auto& b : blocks) {
            SCOPED_TRACE(b.what);
            const uint32_t at = replay_position();
            count_events_from_now();
            b.block(true);
            EXPECT_FALSE(layer_hudseek_key(0x25, true));
            b.block(false);
            EXPECT_FALSE(ingame_text_box_open());
            EXPECT_EQ(replay_position(), at);
            EXPECT_EQ(seek_events(), 0);
        }
        EXPECT_FALSE(layer_hudseek_key(0x25, false)) << "a key-up is never taken";

        // A refused seek still takes the key: with the seek switch off and no design's bar, no seek is
        // offered.
        set_replay_seek_switch(false, {});
        ASSERT_FALSE(replay_seek_offered());
        const uint32_t at = replay_position();
        count_events_from_now();
        EXPECT_TRUE(layer_hudseek_key(0x24, true));
        EXPECT_EQ(replay_position(), at);
        EXPECT_EQ(seek_events(), 0);
        set_replay_seek_switch(true, {});
        EXPECT_FALSE(send(kEventMouseMove, 200, 500));
        EXPECT_FALSE(layer_hudseek_active()) << "the mouse left the bar";
    });
}

TEST_F(HudReplayBar, APointAlongTheBarSeeksItsShareOfTheReplay) {
    at_frame_300([] {
        const struct {
            const char* what;
            int         direction;
            double      x, y;
            double      share;
        } cases[] = {
            {"left to right: a quarter", 0, 100, 5, 0.25},
            {"the very right end: the frame count", 0, 400, 5, 1},
            {"the left edge: 0", 0, 0, 5, 0},
            {"past the end: clamped", 0, 900, 5, 1},
            {"right to left", 1, 100, 5, 0.75},
            {"top down", 2, 5, 100, 0.25},
            {"bottom up, a quarter up from the bottom", 3, 5, 300, 0.25},
            {"left to right: a half", 0, 200, 5, 0.5},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_TRUE(seek_replay_at(bar(0, 0, 400, 400, c.direction), c.x, c.y));
            EXPECT_EQ(replay_position(), seek_landing(share_of_replay(c.share)));
        }
        // A box of no size divides by 1, never by 0.
        EXPECT_TRUE(seek_replay_at(bar(0, 0, 0, 0, 0), 0.5, 0));
        EXPECT_EQ(replay_position(), seek_landing(share_of_replay(0.5)));
    });
}

TEST_F(HudReplayBar, ADragSeeksFromPressToReleaseWithOneEvent) {
    on_the_games_screen([&] {
        set_hud_hits({bar(100, 1000, 1000, 20, 0)}, kListWidth);
        count_events_from_now();
        ASSERT_TRUE(send(kEventLeftDown, 350, 1005));
        EXPECT_EQ(replay_position(), seek_landing(share_of_replay(bar_share(350))));
        EXPECT_TRUE(replay_seeking());
        EXPECT_TRUE(layer_hudseek_active());
        note_seek_running(false);
        EXPECT_TRUE(replay_seeking()) << "a forward run's end leaves the drag's flag on";
        EXPECT_TRUE(send(kEventMouseMove, 600, 600)) << "moves anywhere go to the drag";
        EXPECT_EQ(replay_position(), seek_landing(share_of_replay(bar_share(600))));
        EXPECT_TRUE(send(kEventMouseMove, 1900, 600));
        EXPECT_EQ(replay_position(), seek_landing(share_of_replay(1)));
        // The replay moved elsewhere, so that the release's own seek shows.
        ASSERT_TRUE(seek_replay(share_of_replay(0.5)));
        EXPECT_TRUE(send(kEventLeftUp, 1900, 600));
        EXPECT_EQ(replay_position(), seek_landing(share_of_replay(1)));
        EXPECT_FALSE(replay_seeking());
        EXPECT_EQ(seek_events(), 1) << "one replay.seek per drag, however many seeks it made";

        // A right click ends a drag without seeking.
        ASSERT_TRUE(send(kEventLeftDown, 350, 1005));
        const uint32_t pressed = replay_position();
        EXPECT_EQ(pressed, seek_landing(share_of_replay(bar_share(350))));
        EXPECT_TRUE(send(kEventRightDown, 600, 1005));
        EXPECT_EQ(replay_position(), pressed);
        EXPECT_EQ(seek_events(), 2);
        EXPECT_FALSE(send(kEventRightUp, 600, 500)) << "the drag is over";

        // The HUD stops being drawn during a drag: drag and flag cleared, no event.
        ASSERT_TRUE(send(kEventLeftDown, 350, 1005));
        console_dialog_record.hud_design_active = false;
        EXPECT_FALSE(send(kEventMouseMove, 600, 1005));
        EXPECT_FALSE(replay_seeking());
        EXPECT_FALSE(layer_hudseek_active());
        EXPECT_EQ(seek_events(), 2);
    });
}

}  // namespace

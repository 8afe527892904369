// The box over the game view on fake frames and ticks: the timer's minutes and hours at speed 6, the
// actions per minute before and after 240 frames of counting and never in replays, the frame rate after a
// whole second, the layers that hide lines or the box, draw outside a game or over a transition, and the
// box's place and colours in the draw list.
#include "port/start/port_game_overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_frame_rate.h"
#include "port/start/port_layers.h"
#include "tests/support/saved_layers.h"
#include "tests/support/settings_store.h"

namespace {

// Names of the frame hooks in the order they ran: frame_hook<16> adds "draw16". Nothing in the
// draw empties it, so a test clears it before the call it wants to judge.
std::vector<std::string> hooks_called;
// The one point pointer_at_point takes, in target pixels. At -1, -1 it lies outside the target, so
// no sample of a box matches until a test moves it.
float                    taken_x = -1, taken_y = -1;

bool yes() {
    return true;
}

// The hook is a plain function pointer and gets no layer argument, so the number is a template
// argument: each value makes a function of its own that can name itself. It adds nothing to the
// draw list, which leaves there just what the overlay puts in itself.
template <int Id>
bool frame_hook(uint32_t, uint32_t, float, float, float, float) {
    hooks_called.push_back("draw" + std::to_string(Id));
    return true;
}

// Takes the pointer only at one point, to show that every sample of the grid is asked.
bool pointer_at_point(float x, float y) {
    // The tolerance of 0.01 pixel absorbs float rounding, since the test works out the sample
    // point apart from the code that asks for it.
    return std::abs(x - taken_x) < 0.01f && std::abs(y - taken_y) < 0.01f;
}

// Gives a layer that is active through `yes` and records "draw0"; tests replace the pointer or
// draw hook afterwards. The descriptor is registered by address, so the tests declare it before
// the block that registers it and it outlives that block.
LayerDescriptor layer(const char* name, int32_t order, uint32_t flags) {
    return {name, order, flags, &yes, nullptr, &frame_hook<0>, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The overlay reads engine globals, so the fixture keeps their values, sets a running game at
// speed 6 and puts everything back for the next test in the same process.
class GameOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        kept_state_  = program_state;
        kept_frame_  = frame_counter;
        kept_speed_  = game_speed;
        kept_replay_ = replay_playing;
        std::memcpy(&kept_ring_, &action_ring, sizeof action_ring);
        program_state  = 3;
        game_speed     = 6;
        replay_playing = false;
        std::memset(&action_ring, 0, sizeof action_ring);
        // The highest frame number stands for "counting has not begun": the next frame drawn is
        // below it and becomes the base. The zero left by the memset would instead be a base at
        // frame 0.
        action_ring.first_frame = 0xFFFFFFFFu;
        reset_frame_rate();
        hooks_called.clear();
        taken_x = taken_y = -1;
        reload_overlay_settings();
    }
    void TearDown() override {
        program_state  = kept_state_;
        frame_counter  = kept_frame_;
        game_speed     = kept_speed_;
        replay_playing = kept_replay_;
        std::memcpy(&action_ring, &kept_ring_, sizeof action_ring);
        // The layer test leaves this pointing at `yes`; kept, it would black out the later draws
        // outside a game.
        overlay_transition_pending = nullptr;
        reset_frame_rate();
        reload_overlay_settings();
    }
    // Writes all three switches, so none is left over from an earlier call, then reloads, because
    // the overlay takes changed settings up at the reload.
    void switches(bool timer, bool apm, bool fps) {
        settings_set_number("vantrell", "gameTimer", timer ? 1 : 0);
        settings_set_number("vantrell", "apm", apm ? 1 : 0);
        settings_set_number("vantrell", "fps", fps ? 1 : 0);
        reload_overlay_settings();
    }
    // The lines drawn at a frame, "label=value" (the timer without a label).
    std::vector<std::string> lines_at(uint32_t frame) {
        // The counter stays at this frame after the call, and the draw also moves the action count
        // along. Some callers therefore use it just for that effect and drop the lines.
        frame_counter = frame;
        draw_layers_and_overlay(640, 480, 0, 0, 640, 480);
        std::vector<std::string> out;
        for (const OverlayLine& l : overlay_lines_drawn()) {
            out.push_back(l.label.empty() ? l.value : l.label + "=" + l.value);
        }
        return out;
    }

    test_support::TestSettingsStore settings_;
    test_support::SavedLayers       layers_;
    int16_t                         kept_state_  = 0;
    uint32_t                        kept_frame_  = 0;
    int32_t                         kept_speed_  = 0;
    bool                            kept_replay_ = false;
    ActionRing                      kept_ring_{};
};

using Lines = std::vector<std::string>;

TEST_F(GameOverlay, TheLinesFollowTheFramesTheRingAndTheTicks) {
    // The switches as a new player has them: the timer alone.
    EXPECT_EQ(lines_at(1428), Lines{"0:59"}) << "1,428 frames of 42 ms";
    // 1,428 x 42 = 59,976 ms is still 59 seconds; one frame more gives 60,018 ms.
    EXPECT_EQ(lines_at(1429), Lines{"1:00"});
    EXPECT_EQ(lines_at(85715), Lines{"1:00:00"}) << "3,600 seconds";
    // 4,000,000,000 x 42 ms is 168,000,000 seconds, or 46,666 hours and 2,400 seconds. A 32-bit
    // product would wrap and show a far shorter time.
    EXPECT_EQ(lines_at(4000000000u), Lines{"46666:40:00"}) << "frames times milliseconds pass 32 bits";
    game_speed = 0;
    // 360 x 167 = 60,120 ms.
    EXPECT_EQ(lines_at(360), Lines{"1:00"}) << "167 ms at the slowest speed";
    game_speed = 6;

    struct Case {
        const char* what;
        uint32_t    frame;
        int         actions;  // at frames 1000, 1001, ...
        bool        replay;
        Lines       want;
    };
    // Counting starts at frame 1000. At 1240 the figure is 10 x 1429 / 240 = 59.5, cut to 59. At
    // 2434 the window reaches back 1,429 frames to 1005, so of the actions at 1000 to 1009 the
    // four at 1006 to 1009 are left.
    const Case cases[] = {
        {"239 frames of counting", 1239, 10, false, {"APM=-"}},
        {"240 frames, 10 actions: 10 x 1429 / 240", 1240, 10, false, {"APM=59"}},
        {"a whole window: only the last 1,429 frames count", 1000 + 1429 + 5, 10, false, {"APM=4"}},
        {"a replay never shows it", 1240, 10, true, {}},
    };
    switches(false, true, false);
    for (const Case& c : cases) {
        std::memset(&action_ring, 0, sizeof action_ring);
        action_ring.first_frame = 0xFFFFFFFFu;
        // This must come before the actions are added: beginning to count empties the ring.
        lines_at(1000);  // counting begins
        for (int i = 0; i < c.actions; ++i) {
            // Appends behind the newest entry, wrapping at the ring's size, with head as the
            // oldest.
            action_ring.frames[(action_ring.head + action_ring.count) % kActionRingSize] = 1000 + uint32_t(i);
            ++action_ring.count;
        }
        replay_playing = c.replay;
        EXPECT_EQ(lines_at(c.frame), c.want) << c.what;
        replay_playing = false;
    }
    ASSERT_NE(action_ring.count, 0);
    // The ring still holds the last case's ten actions with its base at 1000, so frame 500 is a
    // step back.
    lines_at(500);
    EXPECT_EQ(action_ring.count, 0) << "a frame below the base (a new game, a rewind) counts anew";
    EXPECT_EQ(action_ring.first_frame, 500u);

    switches(false, false, true);
    // Frame 10 is below the base of 500, so the action count restarts here although its line is
    // switched off; the "APM=0" further down relies on it.
    EXPECT_EQ(lines_at(10), Lines{"FPS=-"}) << "no figure before the first presents";
    count_frame_for_fps_at(5000);
    count_frame_for_fps_at(5500);
    count_frame_for_fps_at(5999);
    EXPECT_EQ(lines_at(10), Lines{"FPS=-"}) << "not yet a whole second";
    // 5000 to 5999 is 999 ms; this present completes the 1,000 ms, and all four presents count.
    count_frame_for_fps_at(6000);
    EXPECT_EQ(lines_at(10), Lines{"FPS=4"});

    switches(true, true, true);
    EXPECT_EQ(lines_at(1429), (Lines{"1:00", "APM=0", "FPS=4"})) << "counting since frame 10, no action";
    switches(false, false, false);
    frame_counter = 10;
    EXPECT_FALSE(draw_layers_and_overlay(640, 480, 0, 0, 640, 480));
}

TEST_F(GameOverlay, TheBoxStandsAtTheViewsTopLeftInItsColours) {
    switches(true, false, false);
    frame_counter = 1429;
    ASSERT_TRUE(draw_layers_and_overlay(1280, 960, 100, 50, 1280, 960));
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    ASSERT_GE(n, 5) << "the box and the four glyphs of 1:00 (the colon is a glyph too)";
    // One unit is the view's height over 480, here 2 pixels. The box therefore starts at (112, 62)
    // and is 8 + 25.3 + 8 = 41.3 pixels high.
    const float u = 960.0f / 480.0f;
    EXPECT_FLOAT_EQ(items[0].rect[0], 100 + 6 * u);
    EXPECT_FLOAT_EQ(items[0].rect[1], 50 + 6 * u);
    EXPECT_FLOAT_EQ(items[0].rect[3], 4 * u + 1.15f * 11 * u + 4 * u);
    EXPECT_FLOAT_EQ(items[0].color[3], 0.55f);
    EXPECT_FLOAT_EQ(items[0].shape[0], 3 * u);
    for (int32_t i = 1; i < n; ++i) {
        EXPECT_EQ(items[i].shape[2], kUiGlyph);
        EXPECT_EQ(items[i].color[0], 1.0f) << "white digits";
        EXPECT_GE(items[i].rect[0], items[0].rect[0]);
        EXPECT_LE(items[i].rect[0] + items[i].rect[2], items[0].rect[0] + items[0].rect[2])
            << "inside the box";
    }

    switches(false, true, false);
    draw_layers_and_overlay(1280, 960, 100, 50, 1280, 960);
    items = draw_items(&n);
    ASSERT_GE(n, 4);
    // Item 0 is the box, and the label's glyphs come before the value's, so item 1 belongs to the
    // label and the last item to the value.
    EXPECT_NEAR(items[1].color[0], 0x9E / 255.0f, 1e-6) << "the label's colour";
    EXPECT_EQ(items[n - 1].color[0], 1.0f) << "the value in white";
}

TEST_F(GameOverlay, LayersHideLinesTheBoxOrDrawOnTheirOwn) {
    switches(true, false, true);
    frame_counter = 1429;

    // A layer taking the pointer at the box's bottom-right sample hides the whole box.
    LayerDescriptor pointer = layer("pointer", 500, 0);
    pointer.pointer         = &pointer_at_point;
    {
        test_support::SavedLayers only_this;
        register_layer(&pointer);
        // This draw, with no point taken yet, supplies the box's rectangle from which the sample
        // points are worked out.
        ASSERT_EQ(lines_at(1429), (Lines{"1:00", "FPS=-"}));
        int32_t            n   = 0;
        const PortDrawItem box = draw_items(&n)[0];
        taken_x                = box.rect[0] + box.rect[2];
        taken_y                = box.rect[1] + box.rect[3];
        hooks_called.clear();
        EXPECT_TRUE(lines_at(1429).empty());
        EXPECT_EQ(hooks_called, std::vector<std::string>{"draw0"}) << "the layers still draw";
        taken_x = box.rect[0] + box.rect[2] / 2;
        taken_y = box.rect[1] + box.rect[3] / 4;
        EXPECT_TRUE(lines_at(1429).empty()) << "an inner sample";
        // taken_y stays on the sampled row at a quarter of the height, so the miss comes from x
        // alone.
        taken_x = box.rect[0] + box.rect[2] / 3;
        EXPECT_FALSE(lines_at(1429).empty()) << "a point between the samples is not asked";
    }

    // Flag 4 hides the timer and the frame rate, not the actions per minute.
    LayerDescriptor hides = layer("hides", 300, kLayerHidesTimer);
    {
        test_support::SavedLayers only_this;
        register_layer(&hides);
        switches(true, true, true);
        // Counting began at this same frame, so there is a line but no figure yet.
        EXPECT_EQ(lines_at(1429), Lines{"APM=-"});
    }

    // Outside a game: flag 16 draws its frame hook; the transition blacks out the target or the view.
    program_state           = 4;
    LayerDescriptor outside = layer("outside", 250, kLayerOutsideGame);
    outside.draw            = &frame_hook<16>;
    LayerDescriptor over    = layer("over", 260, kLayerOverFrontEnd);
    over.draw               = &frame_hook<8>;
    LayerDescriptor plain   = layer("plain", 270, 0);
    plain.draw              = &frame_hook<1>;
    {
        test_support::SavedLayers only_these;
        register_layer(&plain);
        hooks_called.clear();
        EXPECT_FALSE(draw_layers_and_overlay(640, 480, 0, 0, 640, 480)) << "no layer of flag 16";
        register_layer(&outside);
        EXPECT_TRUE(draw_layers_and_overlay(640, 480, 0, 0, 640, 480));
        EXPECT_EQ(hooks_called, std::vector<std::string>{"draw16"});

        overlay_transition_pending = &yes;
        hooks_called.clear();
        // The view is 80 pixels in from the target's left edge, which lets rect[0] tell the two
        // apart: 0 for the whole target, 80 for the view.
        EXPECT_TRUE(draw_layers_and_overlay(640, 480, 80, 0, 480, 480));
        int32_t             n     = 0;
        const PortDrawItem* items = draw_items(&n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(items[0].rect[0], 0) << "the whole target goes black";
        EXPECT_EQ(items[0].rect[2], 640);
        EXPECT_TRUE(hooks_called.empty());
        register_layer(&over);
        EXPECT_TRUE(draw_layers_and_overlay(640, 480, 80, 0, 480, 480));
        items = draw_items(&n);
        ASSERT_GE(n, 1);
        EXPECT_EQ(items[0].rect[0], 80) << "the view goes black under a layer over the front end";
        EXPECT_EQ(items[0].color[3], 1.0f);
        EXPECT_EQ(hooks_called, std::vector<std::string>{"draw8"});
    }
}

}  // namespace

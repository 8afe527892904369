/*
 * Holds the port's view to worked numbers: how wide the screen is, which part of the map a zoomed
 * view draws, and which map pixel lies under a screen pixel. Widths come from an option, a setting
 * or the display, then feed the screen's geometry and the view's start on the map. Zoom goes from
 * a stored or environment value to a target, and zoom_step brings the current zoom toward it. The
 * view remembers width and zoom between calls, so the fixture sets a known start and the order of
 * calls within a test matters.
 */
#include "port/view/port_game_view.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/map/mapload.h"
#include "engine/map/scroll.h"
#include "engine/map/terrain_view.h"
#include "engine/shell/engine_main.h"
#include "engine/world/map_state.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/svc/svc_control.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"
#include "tests/support/view_state.h"

namespace {

// The members are built before SetUp and destroyed after TearDown, so the clock, the settings
// store and the saved view state stand around everything that those two and the test bodies
// change.
class GameView : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake clock counts nanoseconds, so this is 100 s. Time then stands still until a test
        // adds to it, which lets the glide be checked against exact intervals.
        test_support::FakeClock::now() = 100ULL * 1000000000ULL;
        game_running                   = false;
        replay_playing                 = false;
        // The toggles go toward wide or back from the screen's width as it stands: these tests start from
        // the classic 640, whatever width an earlier game's screen was laid out at.
        set_initial_view_width(640);
    }
    void TearDown() override {
        // The environment belongs to the whole process: a zoom left in it would override the
        // stored zoom in whichever test runs next.
        plat::unset_env("VANTRELL_ZOOM");
        set_view_display_size(0, 0);
    }

    test_support::FakeClock clock_;

    test_support::TestSettingsStore settings_;
    test_support::SavedViewState    view_state_;
};

TEST_F(GameView, ViewWidthsFromTheOptionTheSettingAndTheDisplay) {
    struct OptionCase {
        const char* text;
        int         width;
    };
    // A ratio gives the width a 480-row screen needs, to the nearest multiple of 16: 480 * 1920 /
    // 1080 = 853.3, so 848. Numbers are held to 640..1712, which is why 3000, 600 and -3 land on
    // the ends. Text that is no number or ratio gives 0, so a caller can tell a bad option from a
    // narrow one.
    const OptionCase options[] = {{"1920:1080", 848}, {"3000", 1712},      {"0:5", 640}, {"800", 800},
                                  {"1280:-2", 640},   {"600", 640},        {"", 0},      {"wide", 0},
                                  {"848x480", 0},     {"2560:1080", 1136}, {"-3", 640}};
    for (const OptionCase& c : options) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(view_option_width(c.text), c.width);
    }
    struct SettingCase {
        int view, display_w, display_h, width;
    };
    // View 0 is the classic width and 2 the fixed wide one, whatever the display. View 1 follows
    // the display but does not drop below 848: 1280 x 1024 would need only 600 columns, and an
    // unknown 0 x 0 display also gets 848.
    const SettingCase settings[] = {
        {0, 1920, 1080, 640},  {2, 1920, 1080, 848}, {1, 1920, 1080, 848}, {1, 2560, 1080, 1136},
        {1, 5120, 1080, 1712}, {1, 1280, 1024, 848}, {7, 1366, 768, 848},  {1, 0, 0, 848},
    };
    for (const SettingCase& c : settings) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " on " << c.display_w << "x" << c.display_h);
        EXPECT_EQ(view_width_for_setting(c.view, display_view_width(c.display_w, c.display_h)), c.width);
    }
    set_view_display_size(2560, 1080);
    EXPECT_EQ(current_view_width(), 1136) << "view defaults to 1: derived from the display";
    // Writing the store directly does not reach the width already worked out. Only
    // set_view_setting, below, changes the setting and the running width together.
    settings_set_number("vantrell", "view", 0);
    EXPECT_EQ(current_view_width(), 1136) << "fixed for the run";
    EXPECT_EQ(set_view_setting(2), 848);
    EXPECT_EQ(current_view_width(), 848);
    EXPECT_EQ(view_setting(), 2);
}

// As a game is set up, once its map is chosen, the width the run uses goes into the terrain view's record,
// and a viewer's start on the map centres on it; no other stage of the set-up touches the record.
TEST_F(GameView, TheGamesSetUpGivesTheMapTheRunsWidth) {
    const int32_t  kept_width  = terrain_view_record.run_screen_width;
    const uint16_t kept_column = view_start_column, kept_row = view_start_row;
    const auto     listener = game_setting_up.listener_at(GameSettingUpPlace::view);
    void* const    context  = game_setting_up.context_at(GameSettingUpPlace::view);
    // Nothing has been changed yet, so leaving here needs no restoring. The loop below uses only
    // EXPECT, so a failed check still reaches the lines that put the record back.
    ASSERT_NE(listener, nullptr) << "the view hears nothing of the game's set-up";
    struct DisplayCase {
        int     display_w, display_h;
        int32_t width;
        int32_t start_column;  // of a start at (4,000, 1,000)
    };
    // The start column is the point's tile less half the screen in tiles, both rounded down: 4000
    // / 32 = 125, and 1136 / 64 = 17 for the first display.
    const DisplayCase cases[] = {
        {2560, 1080, 1136, 125 - 17}, {1920, 1080, 848, 125 - 13}, {5120, 1080, 1712, 125 - 26}};
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display_w << "x" << c.display_h);
        // The width is kept once it is worked out; without this the second and third displays
        // would be tested against the first one's answer.
        forget_view_width();
        set_view_display_size(c.display_w, c.display_h);
        // No case expects 640, so a stage that wrote the width too early would show in the check
        // after the loop.
        terrain_view_record.run_screen_width = 640;
        for (const GameSettingUp::Stage stage :
             {GameSettingUp::Stage::palette_loaded, GameSettingUp::Stage::map_read,
              GameSettingUp::Stage::view_coming, GameSettingUp::Stage::view_placed}) {
            listener({stage}, context);
        }
        EXPECT_EQ(terrain_view_record.run_screen_width, 640) << "only the map's choice sets the width";
        listener({GameSettingUp::Stage::map_chosen}, context);
        EXPECT_EQ(terrain_view_record.run_screen_width, c.width);
        set_view_start_from(4000, 1000, terrain_view_record.run_screen_width);
        EXPECT_EQ(view_start_column, c.start_column);
        EXPECT_EQ(view_start_row, 1000 / 32 - 6);
    }
    terrain_view_record.run_screen_width = kept_width;
    view_start_column                    = kept_column;
    view_start_row                       = kept_row;
}

TEST_F(GameView, ToggleAsksForAWideWidthAndBackAndStoresTheSetting) {
    set_view_display_size(1920, 1080);
    game_running = true;
    toggle_view_setting();
    EXPECT_EQ(pending_view_width(), 848);
    double view = -1;
    ASSERT_TRUE(settings_get_number("vantrell", "view", view));
    EXPECT_EQ(view, 1);
    settings_set_number("vantrell", "viewWide", 2);
    // The first toggle only asked for 848 and nothing has taken it up, so the direction is judged
    // from the screen's real width, not from the stored view or the pending request.
    toggle_view_setting();
    ASSERT_TRUE(settings_get_number("vantrell", "view", view));
    EXPECT_EQ(view, 2) << "the screen is still 640 wide: toward wide again, as viewWide says";
    set_view_display_size(3840, 1080);
    settings_set_number("vantrell", "viewWide", 1);
    EXPECT_TRUE(toggle_wide_view());
    // Taking the request also clears it, so one toggle leads to one change of width. Here 480 *
    // 3840 / 1080 = 1706.7, and the nearest multiple of 16 is 1712.
    EXPECT_EQ(take_pending_view_width(), 1712);
    EXPECT_EQ(pending_view_width(), 0);
    game_running = false;
    toggle_view_setting();
    EXPECT_EQ(pending_view_width(), 0) << "keyView acts only in a game";
    const int16_t state_before = program_state;
    program_state              = 2;
    qm_view_toggle();
    EXPECT_EQ(pending_view_width(), 0) << "the export acts only in the program's game state";
    program_state = 3;
    // game_running is still false from above, so this toggle works by program_state alone, unlike
    // toggle_view_setting.
    qm_view_toggle();
    EXPECT_EQ(pending_view_width(), 1712);
    program_state = state_before;
}

TEST_F(GameView, ScreenGeometryFollowsTheWidthAndTheConsole) {
    const ScreenGeometry classic = screen_geometry_for(640, false);
    EXPECT_EQ(classic.screen_width, 640);
    EXPECT_EQ(classic.buffer_height, 480);
    EXPECT_EQ(classic.full_view_height, 400);
    EXPECT_EQ(classic.game_view_height, 400);
    EXPECT_EQ(classic.wide_shift, 0);
    // One tile more than covers the view, so a part-scrolled tile has its neighbour ready: 640 /
    // 32 + 1 = 21 columns, and 400 / 32 rounded up, plus 1, is 14 rows. The stride is 21 * 32 =
    // 672 and the cache 672 * 14 * 32 = 301056. Dirty cells are 16 pixels square.
    EXPECT_EQ(classic.tile_columns_1, 21);
    EXPECT_EQ(classic.tile_rows_1, 14);
    EXPECT_EQ(classic.tile_stride, 672);
    EXPECT_EQ(classic.tile_cache_size, 301056);
    EXPECT_EQ(classic.dirty_columns, 40);
    EXPECT_EQ(classic.dirty_rows, 30);
    const ScreenGeometry hidden = screen_geometry_for(640, true);
    EXPECT_EQ(hidden.full_view_height, 480);
    EXPECT_EQ(hidden.tile_rows_1, 16);
    // 5000 is cut to 1712 before anything is derived from it: the shift is half the added width,
    // (1712 - 640) / 2 = 536. The full view takes all 480 rows although the console is not hidden.
    const ScreenGeometry widest = screen_geometry_for(5000, false);
    EXPECT_EQ(widest.screen_width, 1712);
    EXPECT_EQ(widest.full_view_height, 480);
    EXPECT_EQ(widest.wide_shift, 536);
    EXPECT_EQ(widest.tile_columns_1, 55);
    EXPECT_EQ(widest.dirty_columns, 107);
    // A width change keeps the map under the classic area: the screen moves left by the shift's growth.
    EXPECT_EQ(scroll_x_after_width_change(1000, 0, 104), 896);
    EXPECT_EQ(scroll_x_after_width_change(896, 104, 0), 1000);
    // 40 - 536 would start left of the map, so the scroll stops at 0.
    EXPECT_EQ(scroll_x_after_width_change(40, 0, 536), 0);
}

TEST_F(GameView, ZoomBufferAtTheMapsCorners) {
    struct Case {
        const char* what;
        int32_t     map;
        double      scale, x, y;
        ZoomBuffer  buffer;
    };
    // Scale is map pixels per screen pixel, so zoom 2 shows 1280 x 800 of the map. The buffer adds
    // a margin of 32 * scale on each side and is then cut to the map: from 768 it starts at 704,
    // while from 0 it has no room on the left and ends at 1280 + 64 = 1344. At zoom 1 there is no
    // margin.
    const Case cases[] = {
        // 64 x 64 tiles, zoom 2, origin at the bottom-right corner: the width is the map's from the buffer's
        // origin up to 16, the height the map's + 39 cut down to 16.
        {"64 tiles at zoom 2, bottom right", 2048, 2, 768, 1272, {704, 1208, 1344, 864}},
        {"64 tiles at zoom 2, top left", 2048, 2, 0, 0, {0, 0, 1344, 864}},
        {"32 tiles at zoom 2, centred across", 1024, 2, -128, 248, {0, 184, 1024, 864}},
        {"64 tiles at zoom 1: the classic view", 2048, 1, 800, 600, {800, 600, 640, 400}},
        {"8 tiles at zoom 4: never below the screen", 256, 4, -1152, -672, {0, 0, 640, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewFrame  frame{640, 480, 400, 400, c.map, c.map, 8192};
        const ZoomBuffer b = compute_zoom_buffer(c.scale, c.x, c.y, frame);
        EXPECT_EQ(b.x, c.buffer.x);
        EXPECT_EQ(b.y, c.buffer.y);
        EXPECT_EQ(b.width, c.buffer.width);
        EXPECT_EQ(b.height, c.buffer.height);
    }
    // The widest screen at the largest zoom: 1712 * 4 = 6848, plus a margin of 32 * 4 on the right
    // only, is 6976.
    const ViewFrame  huge{1712, 480, 480, 400, 8192, 8192, 8192};
    const ZoomBuffer b = compute_zoom_buffer(4, 0, 0, huge);
    EXPECT_EQ(b.width, 6976);
    EXPECT_LE(b.height, 8192);
}

TEST_F(GameView, ScreenToMapAtZoomsAgainstTheFormula) {
    struct Case {
        double  scale, ox, oy;
        int     sx, sy;
        int32_t mx, my;
    };
    // The map pixel is floor(origin + (screen + 0.5) * scale), sampled at the screen pixel's
    // centre: at zoom 2, 100 + 10.5 * 2 = 121. The negative origin tells floor from truncation:
    // -384.25 + 1 = -383.25 must give -384, not -383.
    const Case cases[] = {
        {1, 100, 200, 0, 0, 100, 200},        {1, 100, 200, 639, 399, 739, 599},
        {2, 100, 200, 0, 0, 101, 201},        {2, 100, 200, 10, 3, 121, 207},
        {0.5, 100, 200, 0, 0, 100, 200},      {0.5, 100, 200, 3, 5, 101, 202},
        {2, -384.25, -132, 0, 0, -384, -131}, {1.189207, 10.5, 0, 7, 7, 19, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.scale << " at " << c.sx << "," << c.sy);
        int32_t mx = 0, my = 0;
        zoomed_screen_to_map(c.sx, c.sy, c.scale, c.ox, c.oy, &mx, &my);
        EXPECT_EQ(mx, c.mx);
        EXPECT_EQ(my, c.my);
    }
}

TEST_F(GameView, ZoomRangeKeysAndGlide) {
    settings_set_number("vantrell", "zoomMax", 20);
    EXPECT_DOUBLE_EQ(max_zoom(), 4) << "8 from 20, then 4 on the software path";
    settings_set_number("vantrell", "zoomMax", 1.5);
    EXPECT_DOUBLE_EQ(max_zoom(), 1.5);
    settings_set_number("vantrell", "zoomMax", 2);
    EXPECT_DOUBLE_EQ(least_zoom(), 1);

    // A step multiplies the zoom by the fourth root of 2, so four steps double it. The setting
    // holds the target, not the gliding value, rounded to six decimals.
    zoom_by_steps(1);
    EXPECT_NEAR(target_zoom(), std::pow(2.0, 0.25), 1e-12);
    double stored = 0;
    ASSERT_TRUE(settings_get_number("vantrell", "zoom", stored));
    EXPECT_NEAR(stored, 1.189207, 1e-6);
    for (int step = 0; step < 3; ++step) {
        zoom_by_steps(1);
    }
    EXPECT_NEAR(target_zoom(), 2, 1e-12);
    zoom_by_steps(1);
    EXPECT_NEAR(target_zoom(), 2, 1e-12) << "zoomMax holds it";

    // The glide: 50 ms with tau 0.06 s covers 1 - e^(-5/6) of the way on the log scale.
    zoom_step();
    test_support::FakeClock::now() += 50000000;
    const double k = 1 - std::exp(-0.05 / 0.06);
    EXPECT_NEAR(zoom_step(), std::exp(std::log(2.0) * k), 1e-9);
    EXPECT_EQ(scale_by_zoom(1000), static_cast<int32_t>(std::floor(1000 * current_zoom() + 0.5)))
        << "each step of a glide reaches the scroll's record";
    // Two seconds pass, but only 0.1 s of them count, so a stall does not make the view leap to
    // its target.
    test_support::FakeClock::now() += 2000000000;
    EXPECT_NEAR(zoom_step(), std::exp(std::log(2.0) * (k + (1 - k) * (1 - std::exp(-0.1 / 0.06)))), 1e-9)
        << "a long pause counts as 0.1 s";
    // 20 passes of 16 ms leave under 0.002 to go, where the zoom takes the target's exact value.
    // Without that end the glide would only creep closer and the exact comparison would fail.
    for (int pass = 0; pass < 20; ++pass) {
        test_support::FakeClock::now() += 16000000;
        zoom_step();
    }
    EXPECT_EQ(current_zoom(), 2) << "settles exactly once within 0.002";
    EXPECT_EQ(scale_by_zoom(8), 16);
    set_zoom_now(1);
    EXPECT_EQ(scale_by_zoom(-8), -8);

    // Without gliding the zoom jumps.
    settings_set_number("vantrell", "smoothCamera", 0);
    set_zoom_target(1.5);
    EXPECT_EQ(zoom_step(), 1.5);
    EXPECT_EQ(scale_by_zoom(8), 12);
}

TEST_F(GameView, ZoomFromTheEnvironmentAndTheTunables) {
    plat::set_env("VANTRELL_ZOOM", "40");
    // The zoom is kept once read, so a change of the environment shows only after it is forgotten.
    forget_zoom();
    EXPECT_EQ(current_zoom(), 1) << "40 is out of range";
    plat::set_env("VANTRELL_ZOOM", "0.5");
    forget_zoom();
    EXPECT_EQ(current_zoom(), 0.5);
    EXPECT_EQ(target_zoom(), 0.5);
    settings_set_number("vantrell", "zoom", 2);
    load_zoom_setting(false);
    EXPECT_EQ(current_zoom(), 0.5) << "the settings are never read while the environment gives the zoom";
    // The environment's 0.5 is taken as it stands when read; the limit comes with the step, and at
    // once rather than by gliding.
    EXPECT_EQ(zoom_step(), 1) << "outside replays the least zoom is 1";

    plat::unset_env("VANTRELL_ZOOM");
    forget_zoom();
    settings_set_number("vantrell", "replayZoom", -3);
    // The argument picks the setting: true reads replayZoom, false reads zoom, so replays keep a
    // zoom of their own.
    load_zoom_setting(true);
    EXPECT_EQ(current_zoom(), 1) << "a stored zoom of 0 or less reads as 1";
    settings_set_number("vantrell", "zoom", 1.5);
    load_zoom_setting(false);
    EXPECT_EQ(current_zoom(), 1.5);

    double value = 0;
    ASSERT_TRUE(tunable_value("zoom", &value));
    EXPECT_EQ(value, 1.5);
    ASSERT_TRUE(set_tunable("zoom", 40));
    EXPECT_EQ(target_zoom(), 2) << "the tunable's range is 0.5..32, the zoom's own clamp is zoomMax";
    // The switch is a whole number, so 0.2 becomes 0, as the value read back below shows.
    ASSERT_TRUE(set_tunable("camera.smooth", 0.2));
    EXPECT_FALSE(smooth_camera_on());
    double smooth = -1;
    EXPECT_FALSE(settings_get_number("vantrell", "smoothCamera", smooth))
        << "the override is for this run only";
    ASSERT_TRUE(tunable_value("camera.smooth", &value));
    EXPECT_EQ(value, 0);
}

TEST_F(GameView, FitZoomInReplaysCoversTheMap) {
    game_running   = true;
    replay_playing = true;
    // 128 tiles of 32 pixels are 4,096 a side. Down, 4,120 / 400 = 10.3; across, 4,096 / 640 =
    // 6.4. The larger must win, or rows of the map would stay out of sight.
    set_map_size(128, 128);
    EXPECT_DOUBLE_EQ(least_zoom(), 0.5);
    // 4,096 + 24 rows over the 400 of the game view; 4,096 over 640 across.
    EXPECT_DOUBLE_EQ(fit_zoom(), 4120.0 / 400);
    EXPECT_DOUBLE_EQ(max_zoom(), 4) << "the software path caps the fit";
    replay_playing = false;
    // Outside a replay 0 stands for no fit at all, not for a zoom that could be used.
    EXPECT_EQ(fit_zoom(), 0);
}

TEST_F(GameView, ResampleIsTheNearestPixelAtEachCentre) {
    // The argument is the reservation, 64 MiB; memory is committed only as grow asks for it. A
    // request beyond the reservation fails.
    PortGrowingBuffer buffer(64u << 20);
    ASSERT_NE(buffer.data(), nullptr);
    const ZoomBuffer z{96, 40, 1344, 880};
    ASSERT_TRUE(buffer.grow(static_cast<size_t>(z.width) * z.height));
    const size_t first = buffer.committed();
    EXPECT_GE(first, static_cast<size_t>(z.width) * z.height);
    EXPECT_TRUE(buffer.grow(100)) << "never shrinks";
    EXPECT_EQ(buffer.committed(), first);
    EXPECT_FALSE(buffer.grow(65u << 20)) << "past the reservation";
    for (int r = 0; r < z.height; ++r) {
        for (int c = 0; c < z.width; ++c) {
            // Neighbours differ by 7 across and 13 down, modulo 256, so a sample one pixel off
            // changes the byte.
            buffer.data()[static_cast<size_t>(r) * z.width + c] = static_cast<uint8_t>(c * 7 + r * 13);
        }
    }
    for (double scale : {2.0, 4.0, 1.5, 1.0}) {
        SCOPED_TRACE(scale);
        // Fractions in the origin make the rounding count: at scale 1, 47.5 + 0.5 reaches row 48,
        // while 101.25 + 0.5 stays in column 101.
        const double         ox = 101.25, oy = 47.5;
        std::vector<uint8_t> out(640 * 400, 0);
        std::vector<int32_t> columns(640);
        resample_zoom_buffer(buffer.data(), z, scale, ox, oy, out.data(), 640, 400, 640, columns.data());
        int wrong = 0;
        for (int r = 0; r < 400; ++r) {
            for (int c = 0; c < 640; ++c) {
                int32_t mx = 0, my = 0;
                zoomed_screen_to_map(c, r, scale, ox, oy, &mx, &my);
                // At scale 4 the screen reaches past the buffer: the last column maps to 2659 - 96
                // = 2563, but the buffer ends at 1343. Such pixels must repeat the edge rather
                // than read outside.
                const int sx = std::clamp(mx - z.x, 0, z.width - 1);
                const int sy = std::clamp(my - z.y, 0, z.height - 1);
                wrong += out[static_cast<size_t>(r) * 640 + c] !=
                         buffer.data()[static_cast<size_t>(sy) * z.width + sx];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace

/*
 * Drives the camera and the TV mode of the game view on a fake clock and checks the views they
 * report. Tests change the global screen position, zoom or minimap input by hand, then call the
 * fixture's update, which moves the clock, raises the frame counter and reads one view back. The
 * order matters: the first update starts a new camera and the second finds it at rest, so tests of
 * movement make both before their own move. The TV tests build on the same fixture and feed lists
 * of units into a grid of heat, whose busiest neighbourhood draws the focus.
 */
#include "port/view/port_camera.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/base/screen.h"
#include "engine/game/game_loop.h"
#include "engine/game/trigaction_flow.h"
#include "engine/map/terrain_view.h"
#include "engine/video/cacheblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_settings.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_game_view.h"
#include "port/view/port_tv_mode.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"
#include "tests/support/view_state.h"

namespace {

void advance_ms(double ms) {
    test_support::FakeClock::advance_ms(ms);
}

// One reading of the camera. x and y are the map pixel at the picture's top left and scale is map
// pixels per screen pixel, so screen column c shows map column c × scale + x.
struct View {
    double x, y, scale;
    bool   moving;
};

// A game's view on a 64 x 64 map, updated by hand: the classic screen position moves as the scroll step would
// move it, and the camera follows on a counter of the test's own. The camera does not own the classic scroll
// here, so it never asks the terrain view to move.
class Camera : public ::testing::Test {
protected:
    // The camera's sums read the screen's width and the view's height, which other tests change: these
    // cases are of the classic 640 x 400 view, and give back what they found.
    void SetUp() override {
        // Both values must be kept before the classic ones overwrite them, or TearDown would put
        // back 640 and 400.
        kept_width_                    = screen_bitmap.width;
        kept_view_height_              = game_view_height;
        screen_bitmap.width            = 640;
        game_view_height               = 400;
        // The clock counts nanoseconds, so this is 50 seconds.
        test_support::FakeClock::now() = 50ULL * 1000000000ULL;
        game_running                   = true;
        replay_playing                 = false;
        // Starts well above 2, the value a later test sets to make the counter run backwards.
        frame_counter                  = 10;
        // 64 cells of 32 pixels make a map of 2,048 pixels each way. The view at (800, 600) then
        // lies clear of the edges, with its centre at (1120, 800).
        set_map_size(64, 64);
        screen_position_x = 800;
        screen_position_y = 600;
        set_camera_owns_scroll(false);
    }

    void TearDown() override {
        screen_bitmap.width = kept_width_;
        game_view_height    = kept_view_height_;
    }

    int32_t kept_width_       = 0;
    int32_t kept_view_height_ = 0;

    View update(double after_ms = 16) {
        advance_ms(after_ms);
        // The counter has to rise with each pass, since the camera takes a smaller one for a new
        // game. Passing 0 as after_ms gives a new pass at the same instant.
        ++frame_counter;
        View v{};
        v.moving = update_camera(&v.x, &v.y, &v.scale);
        return v;
    }
    void scroll_by(int dx, int dy) {
        // The position before the step is kept because the sample is recorded after the move.
        // Tests that write screen_position_x directly record no sample and so imitate a jump.
        const int32_t old_x = static_cast<int32_t>(screen_position_x);
        const int32_t old_y = static_cast<int32_t>(screen_position_y);
        screen_position_x += dx;
        screen_position_y += dy;
        record_scroll_sample(old_x, old_y);
    }
    double centre_x() {
        double x = 0, y = 0;
        camera_centre(&x, &y);
        return x;
    }

    test_support::FakeClock clock_;

    test_support::TestSettingsStore settings_;
    test_support::SavedViewState    view_state_;
};

TEST_F(Camera, AnEightPixelScrollGlidesOverOneScrollInterval) {
    // The comma operator runs the update first and then hands the mode to the comparison.
    EXPECT_STREQ((update(), camera_mode()), "new");
    const View rest = update();
    EXPECT_STREQ(camera_mode(), "rest");
    EXPECT_EQ(rest.x, 800);
    EXPECT_EQ(rest.y, 600);
    scroll_by(8, 0);
    // No time passes here, so this is the first moment of the glide.
    const View step = update(0);
    EXPECT_STREQ(camera_mode(), "scroll");
    EXPECT_EQ(centre_x(), 320 + 808) << "the camera keeps its place on the classic view";
    EXPECT_LT(step.x, 808) << "the picture has not jumped the whole step";
    EXPECT_TRUE(step.moving);
    // 8 ms in, the picture is still on its way, and 16 ms later it has arrived. The last pass may
    // overshoot the interval, but the glide must stop at 808.
    const View half = update(8);
    EXPECT_GT(half.x, step.x);
    EXPECT_LT(half.x, 808);
    const View done = update(16);
    EXPECT_DOUBLE_EQ(done.x, 808);
    EXPECT_FALSE(done.moving);

    // Gliding off: the picture moves with the classic view in its steps.
    settings_set_number("vantrell", "smoothCamera", 0);
    // With smoothing off, the second step takes the picture from 808 to 816 at once, with no time
    // passed.
    scroll_by(8, 0);
    EXPECT_DOUBLE_EQ(update(0).x, 816);
}

TEST_F(Camera, FarJumpsEaseAtZoomOneAndScrollAtZoomTwo) {
    update();
    update();
    // 300 pixels is more than the 256 the camera follows directly at zoom 1, so the centre eases
    // from 1120 to 1420.
    screen_position_x += 300;
    const View jumped = update();
    EXPECT_STREQ(camera_mode(), "jump");
    EXPECT_GT(camera_ease_factor(), 0);
    EXPECT_LT(camera_ease_factor(), 1);
    EXPECT_GT(centre_x(), 1120);
    EXPECT_LT(centre_x(), 1420) << "an ease, not a cut";
    EXPECT_TRUE(jumped.moving);
    // 60 passes of 16 ms are nearly a second. The check after them allows rounding error only, so
    // the ease has to land on its target and not just come near it.
    for (int pass = 0; pass < 60; ++pass) {
        update();
    }
    EXPECT_DOUBLE_EQ(centre_x(), 1420);

    // At zoom 2 the limit is 512, so the same 300 pixels are followed in one pass. The update in
    // between lets the camera take in the zoom before the view moves.
    set_zoom_now(2);
    update();
    screen_position_x -= 300;
    update();
    EXPECT_STREQ(camera_mode(), "scroll") << "within 256 x zoom the camera goes with the view";
    EXPECT_DOUBLE_EQ(centre_x(), 1120);
}

TEST_F(Camera, WheelAnchorHoldsTheMapPointUnderTheCursor) {
    update();
    update();
    const int cursor_x = 300, cursor_y = 200;
    double    ox = 0, oy = 0, scale = 1;
    camera_view(&ox, &oy, &scale);
    int32_t mx0 = 0, my0 = 0;
    // At scale 1 this is map pixel (1100, 800): 300.5 + 800 and 200.5 + 600, cut to whole pixels.
    zoomed_screen_to_map(cursor_x, cursor_y, scale, ox, oy, &mx0, &my0);
    ASSERT_TRUE(zoom_at_cursor(-120, cursor_x, cursor_y));
    // One wheel notch of -120 multiplies the scale by the fourth root of 2, about 1.19, so more of
    // the map comes into view.
    EXPECT_NEAR(target_zoom(), std::pow(2.0, 0.25), 1e-12);
    for (int pass = 0; pass < 30; ++pass) {
        const View v = update();
        SCOPED_TRACE(pass);
        const double under_x = (cursor_x + 0.5) * v.scale + v.x;
        const double under_y = (cursor_y + 0.5) * v.scale + v.y;
        // Half a map pixel, plus a little for rounding. It is checked in each pass, because the
        // point could drift during the glide and still be right at the end.
        EXPECT_NEAR(under_x, mx0 + 0.5, 0.51);
        EXPECT_NEAR(under_y, my0 + 0.5, 0.51);
    }
    EXPECT_EQ(current_zoom(), target_zoom());
    EXPECT_STRNE(camera_mode(), "anchor") << "the anchor ends with the glide";
    EXPECT_FALSE(zoom_at_cursor(-120, 300, 420)) << "the console strip";
    EXPECT_FALSE(zoom_at_cursor(-120, 700, 100)) << "off the screen";
}

TEST_F(Camera, ZoomedViewsStayOnTheMapAndSmallMapsAreCentred) {
    double x = 0, y = 0;
    // At scale 2 the view covers 1280 x 800 map pixels, so the origin may go no further than 768
    // across and 1272 down. The 24 extra rows count in y alone.
    clamp_view_origin(2, 1900, 1900, &x, &y);
    EXPECT_DOUBLE_EQ(x, 2048 - 1280);
    EXPECT_DOUBLE_EQ(y, 2048 + 24 - 800);
    clamp_view_origin(2, -50, -50, &x, &y);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 0);
    clamp_view_origin(1, -50, 3000, &x, &y);
    EXPECT_DOUBLE_EQ(x, -50) << "at scale 1 the classic scroll already keeps the view on the map";
    set_map_size(16, 16);
    // The map is now 512 pixels wide, less than the 1280 in view, so the wanted origin is ignored:
    // three different requests give the same -384 and -132.
    for (double b : {-100.0, 0.0, 900.0}) {
        clamp_view_origin(2, b, b, &x, &y);
        EXPECT_DOUBLE_EQ(x, (512 - 1280) / 2.0);
        EXPECT_DOUBLE_EQ(y, (512 + 24 - 800) / 2.0);
    }
}

TEST_F(Camera, MinimapPressCutsAndANewGameRestarts) {
    update();
    update();
    // The press is reported before the view moves. The move from 800 to 1200 is 400 pixels, far
    // enough to be eased as a jump if the camera did not know of the press.
    minimap_input_pressed();
    screen_position_x = 1200;
    minimap_input_moved();
    update();
    EXPECT_STREQ(camera_mode(), "minimap-press");
    EXPECT_DOUBLE_EQ(centre_x(), 1520) << "a click cuts to the place";
    screen_position_x = 1000;
    minimap_input_moved();
    update();
    EXPECT_STREQ(camera_mode(), "minimap-drag");
    EXPECT_DOUBLE_EQ(centre_x(), 1320) << "minimapSmoothDrag is off by default";
    // update adds one, so the camera sees 3 after having seen 14.
    frame_counter = 2;
    update();
    EXPECT_STREQ(camera_mode(), "new") << "a smaller frame counter is a new game or a rewind";
}

TEST_F(Camera, ScriptedScrollTargetsStayOnTheMap) {
    struct Case {
        int32_t x, y, sx, sy;
    };
    // 2,048 pixels across and down, a 640 x 400 view: at most 1,407 and 1,647.
    const Case cases[] = {
        {1000, 800, 680, 600}, {100, 100, 0, 0}, {2040, 2040, 1407, 1647}, {-50, 5000, 0, 1647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // -1 is no expected result, so an expected 0 proves that the output was written.
        int32_t sx = -1, sy = -1;
        centred_view_origin(c.x, c.y, &sx, &sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
}

// TV mode on units of the test's own: 384-pixel cells of a 1,536-pixel map.
class TvMode : public Camera {
protected:
    // Varies only what the heat depends on here: identity, place and life. The other fields stay
    // the same for each unit.
    static TvUnit unit(uint32_t index, int32_t x, int32_t y, int32_t life) {
        return TvUnit{index, 0, 7, x, y, life, true};
    }
};

TEST_F(TvMode, ActivityFromPresenceDamageAndDeathDecays) {
    // Units 1 and 2 stand in cell 0, and unit 3 in cell 2, since 800 / 384 is just over 2.
    // Presence is worth 0.05 for each unit.
    std::vector<TvUnit> units = {unit(1, 100, 100, 40), unit(2, 120, 100, 40), unit(3, 800, 100, 40)};
    tv_update_heat(units, 1536, 1536, 4);
    EXPECT_FLOAT_EQ(tv_cell(0, 0), 0.10f);
    EXPECT_FLOAT_EQ(tv_cell(2, 0), 0.05f);
    units[0].life = 30;              // damaged
    units.erase(units.begin() + 2);  // unit 3 died
    tv_update_heat(units, 1536, 1536, 8);
    // The old heat decays to 0.85 of itself, then come 0.10 for the two units present and 6 for
    // the 10 life lost. A unit missing from the new list counts as dead and adds 8 to the cell it
    // was last in.
    EXPECT_NEAR(tv_cell(0, 0), 0.10 * 0.85 + 0.10 + 6, 1e-4);
    EXPECT_NEAR(tv_cell(2, 0), 0.05 * 0.85 + 8, 1e-4);
    int32_t column = -1, row = -1;
    float   score = 0;
    ASSERT_TRUE(tv_best_cell(&column, &row, &score));
    // Cell 1 has no heat of its own, but its sum takes in about 6.2 from the left and 8.0 from the
    // right. The cell below it reaches the same sum, so the test checks the column and not the
    // row.
    EXPECT_EQ(column, 1) << "the 3 x 3 sums: the cell between both busy ones sees both";
    tv_update_heat({}, 1536, 1536, 12);
    EXPECT_NEAR(tv_cell(0, 0), (0.10 * 0.85 + 0.10 + 6) * 0.85 + 16, 1e-4) << "both units gone";
}

TEST_F(TvMode, FocusSwitchesOnlyForAClearlyBusierPlace) {
    // Numbers the units from 1 with the same life on each call, so a repeated call looks like the
    // same units still there. New numbers would make the old ones count as deaths and add heat.
    auto fight_at = [](int32_t cx, int32_t cy, int count) {
        std::vector<TvUnit> units;
        for (int u = 0; u < count; ++u) {
            units.push_back(unit(static_cast<uint32_t>(u + 1), cx * 384 + 100, cy * 384 + 100, 40));
        }
        return units;
    };
    // A focus on cell (0, 0); then twice, then four times its score three cells away.
    std::vector<TvUnit> here = fight_at(0, 0, 20);
    tv_update_heat(here, 1536 * 2, 1536, 4);
    int32_t column = -1, row = -1;
    ASSERT_TRUE(tv_focus(&column, &row));
    EXPECT_EQ(column, 0);
    struct Case {
        const char* what;
        int         count;
        double      after_s;
        int32_t     focus;
    };
    // At about twice the score the focus still holds after 3 s and has moved by 4.6 s. At about
    // four times it moves between 1.9 s and 2.1 s.
    const Case cases[] = {
        // 20 units watched give 1.85 after one decay; 80 far ones 4.0 (2.2 times), 160 give 8.0 (4.3 times).
        // The far score is first reached in cell 2, whose 3 x 3 sum holds cell 3.
        {"twice as busy after 3 s", 80, 3, 0},
        {"twice as busy after 4.6 s", 80, 4.6, 2},
        {"four times after 1.9 s", 160, 1.9, 0},
        {"four times after 2.1 s", 160, 2.1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the focus and heat of the case before would carry over into the next one.
        reset_tv_mode();
        tv_update_heat(fight_at(0, 0, 20), 1536 * 2, 1536, 4);
        // Scores stay those of one update's presence: the far place's units are new each time.
        std::vector<TvUnit> there;
        for (int u = 0; u < c.count; ++u) {
            // Numbers from 100 up keep these units apart from the watched 1 to 20, so none is
            // taken for a watched unit that has moved.
            there.push_back(unit(static_cast<uint32_t>(100 + u), 3 * 384 + 100, 100, 40));
        }
        // The wait lies between the two heat updates, so the far place is judged against a focus
        // that is already this old.
        advance_ms(c.after_s * 1000);
        std::vector<TvUnit> both = fight_at(0, 0, 20);
        // The watched place decays once; the far one is fresh.
        for (auto& far : there) {
            both.push_back(far);
        }
        tv_update_heat(both, 1536 * 2, 1536, 8);
        tv_focus(&column, &row);
        EXPECT_EQ(column, c.focus);
    }
}

TEST_F(TvMode, PlayerScrollsHoldTvForSixSeconds) {
    replay_playing = true;
    toggle_tv_mode();
    ASSERT_TRUE(tv_mode_on());
    double x = 0, y = 0, zoom = 0;
    ASSERT_TRUE(tv_aim(&x, &y, &zoom)) << "an empty map still gives a focus";
    // The hold runs on the fake clock: at 5.9 s there is still no aim, and at 6.1 s there is.
    tv_hold();
    EXPECT_FALSE(tv_aim(&x, &y, &zoom));
    advance_ms(5900);
    EXPECT_FALSE(tv_aim(&x, &y, &zoom));
    advance_ms(200);
    EXPECT_TRUE(tv_aim(&x, &y, &zoom));
    EXPECT_GE(zoom, 1);
    EXPECT_LE(zoom, 3);
    replay_playing = false;
    EXPECT_FALSE(tv_aim(&x, &y, &zoom)) << "TV aims only while a replay plays";
    // Switches the mode off again so that it does not stay on for the next test.
    toggle_tv_mode();
    EXPECT_FALSE(tv_mode_on());
}

}  // namespace

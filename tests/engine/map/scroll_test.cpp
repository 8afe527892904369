#include "engine/map/scroll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/dialogs/modeless.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/map_events.h"
#include "engine/map/terrain_view.h"
#include "engine/shell/wndproc.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "platform/window.h"
#include "port/base/port_alloc.h"
#include "tests/support/event_watch.h"
#include "tools/fixture/fixture_map.h"

namespace {

using namespace plat;
using ::key_state;  // the engine's table, not the window layer's query

// A 64 x 64 map with no tileset: the view moves and its limits hold, nothing needs the tile pictures.
class ScrollStep : public ::testing::Test {
protected:
    void SetUp() override {
        set_screen_size(640, kScreenHeight);
        set_map_size(64, 64);
        ASSERT_TRUE(set_terrain_view_size(640, 400));
        view_tile_x = view_tile_y = 0;
        init_view_limits();
        reset_scroll_animation();
        reset_scroll_state();
        std::memset(key_state, 0, sizeof key_state);
        saved_options    = classic_options;
        classic_options  = {};
        multiplayer_game = false;
        game_paused      = false;
        move_mouse(320, 200);
        reset_scroll_state();
        callbacks = 0;
    }
    void TearDown() override {
        std::memset(key_state, 0, sizeof key_state);
        classic_options = saved_options;
        clear_ingame_input_held();
        game_paused = false;
        engine_window_proc(nullptr, kMsgActivateApp, 1, 0);
        reset_scroll_animation();
        reset_scroll_state();
        screen_position_x = screen_position_y = 0;
        previous_view_x = previous_view_y = 0;
        view_tile_x = view_tile_y = 0;
        cache_tile_x = cache_tile_y = 0;
        reset_terrain_view();
        set_map_size(0, 0);
    }
    static void move_mouse(int x, int y) {
        engine_window_proc(nullptr, kMsgMouseMove, 0, pack_position(x, y));
    }
    // The distance moved by each of `passes` passes.
    static std::vector<int> moves_x(int passes) {
        std::vector<int> out;
        for (int i = 0; i < passes; ++i) {
            const uint32_t before = screen_position_x;
            scroll_step();
            out.push_back(static_cast<int>(screen_position_x) - static_cast<int>(before));
        }
        return out;
    }
    ClassicOptions    saved_options{};
    static inline int callbacks = 0;
    static void       count_callback() { ++callbacks; }
};

TEST_F(ScrollStep, HeldKeysAccelerateByTheSpeedTable) {
    const struct {
        uint32_t         speed;
        std::vector<int> moves;
    } cases[] = {
        {4, {8, 16, 16, 24, 32, 40, 40, 40}},
        {0, {0, 8, 8, 16, 16, 16, 16, 16}},
        {6, {8, 24, 32, 40, 56, 64, 64, 64}},
    };
    for (const auto& c : cases) {
        SetUp();
        classic_options.key_scroll_speed = c.speed;
        key_state[kKeyRight]             = 1;
        EXPECT_EQ(moves_x(8), c.moves) << "speed " << c.speed;
        TearDown();
    }
}

// A zoomed view scrolls by the zoom of the scroll's record, to the nearest pixel, so that it moves as far on
// the screen as an unzoomed one.
TEST_F(ScrollStep, HeldKeysScrollByTheRecordsZoom) {
    const struct {
        int64_t          zoom;
        std::vector<int> moves;
    } cases[] = {
        {kScrollZoomOne, {8, 16, 16, 24}},           {2 * kScrollZoomOne, {16, 32, 32, 48}},
        {kScrollZoomOne * 3 / 2, {12, 24, 24, 36}},  {kScrollZoomOne * 5 / 4, {10, 20, 20, 30}},
        {kScrollZoomOne * 11 / 10, {9, 18, 18, 26}},
    };
    for (const auto& c : cases) {
        SetUp();
        scroll_record.zoom               = c.zoom;
        classic_options.key_scroll_speed = 4;
        key_state[kKeyRight]             = 1;
        EXPECT_EQ(moves_x(4), c.moves) << "zoom " << static_cast<double>(c.zoom) / kScrollZoomOne;
        scroll_record.zoom = kScrollZoomOne;
        TearDown();
    }
}

// A drag in the scroll's record moves the view by its movement times the zoom, at once and without
// acceleration, and the step takes the movement whole; while it goes on no key scrolls.
TEST_F(ScrollStep, ADragInTheRecordMovesTheViewAndIsTaken) {
    const struct {
        int64_t zoom;
        int32_t drag_x, drag_y;
        int     moved_x, moved_y;
    } cases[] = {
        {kScrollZoomOne, 24, -16, 24, -16},
        {2 * kScrollZoomOne, 24, -16, 48, -32},
        {kScrollZoomOne * 3 / 2, -5, 3, -7, 5},
        {kScrollZoomOne, 0, 0, 0, 0},
    };
    classic_options.key_scroll_speed = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drag_x << "," << c.drag_y << " at " << c.zoom);
        set_screen_position(320, 320);
        reset_scroll_state();
        key_state[kKeyRight] = 1;
        scroll_record        = {c.zoom, true, c.drag_x, c.drag_y};
        scroll_step();
        EXPECT_EQ(static_cast<int>(screen_position_x) - 320, c.moved_x);
        EXPECT_EQ(static_cast<int>(screen_position_y) - 320, c.moved_y);
        EXPECT_EQ(scroll_record.drag_x * 10 + scroll_record.drag_y, 0) << "the step takes the movement";
        EXPECT_EQ(scroll_acceleration_step(), 0);
        scroll_step();
        EXPECT_EQ(static_cast<int>(screen_position_x) - 320, c.moved_x) << "a taken movement moves no more";
    }
    scroll_record = {};
    scroll_step();
    EXPECT_EQ(static_cast<int>(screen_position_x) - 320, 8) << "without a drag the held key scrolls";
}

TEST_F(ScrollStep, LettingGoStartsAgainAndMultiplayerHasItsOwnSpeed) {
    classic_options.key_scroll_speed             = 4;
    classic_options.multiplayer_key_scroll_speed = 6;
    key_state[kKeyRight]                         = 1;
    EXPECT_EQ(moves_x(3), (std::vector<int>{8, 16, 16}));
    key_state[kKeyRight] = 0;
    EXPECT_EQ(moves_x(1), (std::vector<int>{0}));
    EXPECT_EQ(scroll_acceleration_step(), 0);
    key_state[kKeyRight] = 1;
    EXPECT_EQ(moves_x(2), (std::vector<int>{8, 16}));
    key_state[kKeyRight] = 0;
    moves_x(1);
    multiplayer_game     = true;
    key_state[kKeyRight] = 1;
    EXPECT_EQ(moves_x(2), (std::vector<int>{8, 24}));
    multiplayer_game = false;
}

TEST_F(ScrollStep, KeysGiveTheirDirections) {
    const struct {
        uint32_t key;
        int      dx, dy;
    } cases[] = {
        {kKeyPageDown, 1, 1}, {kKeyPad0 + 3, 1, 1},  {kKeyEnd, -1, 1},      {kKeyHome, -1, -1},
        {kKeyPageUp, 1, -1},  {kKeyDown, 0, 1},      {kKeyPad0 + 8, 0, -1}, {kKeyLeft, -1, 0},
        {kKeyPad0 + 6, 1, 0}, {kKeyPad0 + 4, -1, 0},
    };
    classic_options.key_scroll_speed = 6;
    for (const auto& c : cases) {
        set_screen_position(320, 320);
        reset_scroll_state();
        std::memset(key_state, 0, sizeof key_state);
        key_state[c.key] = 1;
        scroll_step();
        EXPECT_EQ(static_cast<int>(screen_position_x) - 320, 8 * c.dx) << "key " << c.key;
        EXPECT_EQ(static_cast<int>(screen_position_y) - 320, 8 * c.dy) << "key " << c.key;
    }
}

TEST_F(ScrollStep, EdgesScrollUntilTheLimitsAndWaitAfterAKeyScroll) {
    classic_options.mouse_scroll_speed = 6;
    classic_options.key_scroll_speed   = 6;
    // At the origin the left and top edges do nothing; the right and bottom ones scroll.
    const struct {
        int x, y, dx, dy;
    } cases[] = {{0, 200, 0, 0}, {320, 1, 0, 0}, {638, 200, 8, 0}, {320, 478, 0, 8}, {639, 479, 8, 8}};
    for (const auto& c : cases) {
        set_screen_position(0, 0);
        reset_scroll_state();
        move_mouse(c.x, c.y);
        scroll_step();
        EXPECT_EQ(static_cast<int>(screen_position_x), c.dx) << c.x << "," << c.y;
        EXPECT_EQ(static_cast<int>(screen_position_y), c.dy) << c.x << "," << c.y;
    }
    // At the limit the right edge stops.
    set_screen_position(64 * 32, 0);
    ASSERT_EQ(screen_position_x, view_limit_x);
    reset_scroll_state();
    move_mouse(639, 200);
    scroll_step();
    EXPECT_EQ(screen_position_x, view_limit_x);
    EXPECT_EQ(scroll_acceleration_step(), 0);

    // After a key scroll the mouse resting at the edge waits until it moves.
    set_screen_position(320, 320);
    reset_scroll_state();
    move_mouse(0, 200);
    key_state[kKeyUp] = 1;
    scroll_step();
    key_state[kKeyUp] = 0;
    ASSERT_EQ(screen_position_y, 312u);
    scroll_step();
    scroll_step();
    EXPECT_EQ(screen_position_x, 320u) << "the resting mouse must not scroll";
    move_mouse(1, 200);
    scroll_step();
    EXPECT_EQ(screen_position_x, 312u);
}

TEST_F(ScrollStep, NothingWithoutFocusWhilePausedOrWhileInputIsHeld) {
    classic_options.key_scroll_speed             = 6;
    classic_options.multiplayer_key_scroll_speed = 6;
    key_state[kKeyRight]                         = 1;
    engine_window_proc(nullptr, kMsgActivateApp, 0, 0);
    key_state[kKeyRight] = 1;  // the activation message drops the held keys
    EXPECT_FALSE(window_has_focus());
    scroll_step();
    EXPECT_EQ(screen_position_x, 0u);
    engine_window_proc(nullptr, kMsgActivateApp, 1, 0);
    key_state[kKeyRight] = 1;
    EXPECT_TRUE(window_has_focus());

    game_paused = true;
    scroll_step();
    EXPECT_EQ(screen_position_x, 0u) << "a paused single-player game";
    multiplayer_game = true;
    scroll_step();
    EXPECT_EQ(screen_position_x, 8u) << "a multiplayer game never pauses the view";
    multiplayer_game = false;
    game_paused      = false;

    set_ingame_input_held();
    scroll_step();
    EXPECT_EQ(screen_position_x, 8u) << "an in-game menu holds the input";
    clear_ingame_input_held();
    scroll_step();
    EXPECT_GT(screen_position_x, 8u);
}

TEST_F(ScrollStep, AnimationsReachTheirTargetAndCallBackOnce) {
    // While an animation runs a jump of the view is ignored.
    start_scroll_animation(320, 0, &count_callback);
    set_screen_position(160, 0);
    EXPECT_EQ(screen_position_x, 0u);
    reset_scroll_animation();
    // 10 pixels to the right: the remainder 2 first, then one step of 8, within one pass.
    set_screen_position(312, 0);
    scroll_view_left(2);
    start_scroll_animation(322, 0, &count_callback);  // rounds down to 320
    int32_t tx = 0, ty = 0;
    EXPECT_TRUE(get_scroll_animation_target(&tx, &ty));
    EXPECT_EQ(tx, 320);
    scroll_step();
    EXPECT_EQ(screen_position_x, 320u);
    EXPECT_EQ(callbacks, 1);
    scroll_step();
    EXPECT_EQ(callbacks, 1) << "the callback runs once";
    EXPECT_TRUE(scroll_animation_active()) << "the animation stays until cancelled";
    cancel_scroll_animation();
    EXPECT_FALSE(scroll_animation_active());

    // A long way down-right on both axes: never past the target, whichever axis arrives first.
    reset_scroll_animation();
    set_screen_position(0, 0);
    reset_scroll_state();
    start_scroll_animation(1002, 96, &count_callback);
    int passes = 0;
    while (callbacks == 1 && passes < 200) {
        scroll_step();
        ++passes;
        ASSERT_LE(screen_position_x, 1000u);
        ASSERT_LE(screen_position_y, 96u);
    }
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(screen_position_x, 1000u);
    EXPECT_EQ(screen_position_y, 96u);

    // A target beyond the limits goes to the limit; a second start calls the first callback first.
    reset_scroll_animation();
    start_scroll_animation(100000, 100000, &count_callback);
    start_scroll_animation(0, 0, nullptr);
    EXPECT_EQ(callbacks, 3);
    start_scroll_animation(100000, 100000, &count_callback);
    for (int i = 0; i < 400 && callbacks == 3; ++i) {
        scroll_step();
    }
    EXPECT_EQ(callbacks, 4);
    EXPECT_EQ(screen_position_x, view_limit_x & ~7u);
    EXPECT_EQ(screen_position_y, view_limit_y & ~7u);

    // Without focus an animation goes on only when the game keeps running unfocused (it does not here).
    reset_scroll_animation();
    start_scroll_animation(0, 0, nullptr);
    engine_window_proc(nullptr, kMsgActivateApp, 0, 0);
    const uint32_t x = screen_position_x;
    scroll_step();
    EXPECT_EQ(screen_position_x, x);
}

// --- the star field

class StarField : public ::testing::Test {
protected:
    std::vector<uint8_t> screen = std::vector<uint8_t>(kMaxScreenWidth * kScreenHeight);

    void SetUp() override {
        set_screen_size(640, kScreenHeight);
        set_screen_buffer(screen.data());
        current_surface = &screen_bitmap;
        std::memset(star_layer_offsets, 0, sizeof star_layer_offsets);
        game_view_height = 400;
        clear_screen_dirty();
    }
    void TearDown() override {
        free_star_field();
        std::memset(star_layer_offsets, 0, sizeof star_layer_offsets);
        current_surface = nullptr;
        set_screen_buffer(nullptr);
        set_screen_size(640, kScreenHeight);
        clear_screen_dirty();
    }
    static void load(const std::vector<uint8_t>& file) {
        void* block = kovel_alloc(static_cast<uint32_t>(file.size()), "scroll_test", __LINE__, 0);
        std::memcpy(block, file.data(), file.size());
        load_star_field_bytes(block);
    }
    static fixture::StarPlan star(uint16_t x, uint16_t y, uint8_t colour) {
        fixture::StarPlan s;
        s.x      = x;
        s.y      = y;
        s.pixels = {colour};
        return s;
    }
    std::vector<int> pixels_of(uint8_t colour) const {
        std::vector<int> at;
        for (int i = 0; i < screen_bitmap.width * kScreenHeight; ++i) {
            if (screen[i] == colour) {
                at.push_back(i);
            }
        }
        return at;
    }
    int at(int x, int y) const { return y * screen_bitmap.width + x; }
};

TEST_F(StarField, LayersWrapInTheirPeriodsAndRepeatAcrossWideScreens) {
    // One star per layer; the drawing takes layer 5's offsets for the first records, but all start at 0.
    load(fixture::write_star_file({{star(100, 100, 1)},
                                   {star(200, 150, 2)},
                                   {star(300, 200, 3)},
                                   {star(400, 250, 4)},
                                   {star(10, 487, 5)}}));
    EXPECT_EQ(star_field_star_count(1), 1);
    EXPECT_EQ(star_field_star_count(5), 1);
    draw_star_field(false);
    EXPECT_EQ(pixels_of(1), std::vector<int>{at(92, 92)});
    EXPECT_EQ(pixels_of(4), std::vector<int>{at(392, 242)});
    EXPECT_TRUE(pixels_of(5).empty()) << "below the game view's 400 rows";

    // The view moves 160 pixels up: the layers move down, the fast one by 160 x 36 / 256 = 22 pixels, the
    // slow one by 10. The records go with the layers backwards: the first star of the file moves with layer
    // 5, the last with layer 1, which takes it past the 488-pixel period: it comes back at the top.
    std::fill(screen.begin(), screen.end(), 0);
    move_star_field(0, -80, false);
    move_star_field(0, -80, false);
    draw_star_field(false);
    EXPECT_EQ(pixels_of(1), std::vector<int>{at(92, 92 + 10)});
    EXPECT_EQ(pixels_of(5), std::vector<int>{at(2, 487 + 22 - 488 - 8)});

    // On a screen wider than 648 pixels a star is drawn again every 648 pixels.
    set_screen_size(1712, kScreenHeight);
    set_screen_buffer(screen.data());
    std::fill(screen.begin(), screen.end(), 0);
    std::memset(star_layer_offsets, 0, sizeof star_layer_offsets);
    draw_star_field(false);
    EXPECT_EQ(pixels_of(1), (std::vector<int>{at(92, 92), at(92 + 648, 92), at(92 + 1296, 92)}));
}

TEST_F(StarField, StarsFillOnlyBlackPixelsOfTheViewAndDirtyCells) {
    fixture::StarPlan big;
    big.x      = 20;
    big.y      = 20;
    big.width  = 3;
    big.height = 2;
    big.pixels = {7, 7, 7, 7, 7, 7};
    load(fixture::write_star_file({{big}, {star(632, 20, 8)}}));
    screen[at(13, 12)] = 99;  // terrain that is not black
    draw_star_field(false);
    EXPECT_EQ(pixels_of(7), (std::vector<int>{at(12, 12), at(14, 12), at(12, 13), at(13, 13), at(14, 13)}));
    EXPECT_EQ(screen[at(13, 12)], 99);
    EXPECT_EQ(pixels_of(8), std::vector<int>{at(624, 12)});

    // Dirty cells only: a star is drawn when one of its corners lies on a dirty 16 x 16 cell.
    std::fill(screen.begin(), screen.end(), 0);
    mark_screen_dirty(620, 0, 630, 15);
    draw_star_field(true);
    EXPECT_TRUE(pixels_of(7).empty());
    EXPECT_EQ(pixels_of(8), std::vector<int>{at(624, 12)});

    // Stars wholly outside the game view are left out; the game view ends at its height.
    std::fill(screen.begin(), screen.end(), 0);
    clear_screen_dirty();
    game_view_height = 10;
    draw_star_field(false);
    EXPECT_TRUE(pixels_of(7).empty());
    EXPECT_TRUE(pixels_of(8).empty());
}

TEST_F(StarField, ADamagedFileDrawsOnlyTheStarsThatLieInside) {
    std::vector<uint8_t> file = fixture::write_star_file({{star(100, 100, 1), star(200, 100, 2)}});
    // The second star's picture offset points past the file's end; the count claims more stars than there
    // are.
    file[2 + 2 * 1 + 8 + 4] = 0xF0;
    file[2]                 = 9;
    load(file);
    draw_star_field(false);
    EXPECT_EQ(pixels_of(1).size(), 1u);
    EXPECT_TRUE(pixels_of(2).empty());
    // A file shorter than its header loads as no stars at all.
    load({5, 0, 1});
    draw_star_field(false);
    EXPECT_EQ(star_field_star_count(1), 0);
}

}  // namespace

namespace {

// The view's moves are told as they happen, once each: a jump asked of the view (with the routine that asked,
// before the clamp), each pass of the step that moved the view (from where it was), and a cut-short
// animation (the screen's listener puts the mouse back in the middle).
TEST_F(ScrollStep, TheViewsMovesAreToldOnceEachToTheirListeners) {
    using MoveWatch     = test_support::EventWatch<ViewMoveAsked, ViewMoveAskedPlace>;
    using ScrolledWatch = test_support::EventWatch<ViewScrolled, ViewScrolledPlace>;
    using CancelWatch   = test_support::EventWatch<ScrollAnimationCancelled, ScrollAnimationCancelledPlace>;
    {
        MoveWatch moves(view_move_asked);
        EXPECT_TRUE(moves.filled(ViewMoveAskedPlace::camera_trace));
        set_screen_position(5000, 64);
        ASSERT_EQ(moves.heard.size(), 1u);
        EXPECT_EQ(moves.heard[0].event.x, 5000) << "the position asked for, before the clamp";
        EXPECT_EQ(moves.heard[0].event.y, 64);
        EXPECT_NE(moves.heard[0].event.caller, nullptr);
        set_screen_position(0, 0);
        EXPECT_EQ(moves.heard.size(), 2u);
    }
    {
        ScrolledWatch scrolled(view_scrolled);
        EXPECT_TRUE(scrolled.filled(ViewScrolledPlace::camera));
        classic_options.key_scroll_speed = 4;
        key_state[kKeyRight]             = 1;
        std::vector<int32_t> before;
        for (int i = 0; i < 5; ++i) {
            before.push_back(static_cast<int32_t>(screen_position_x));
            scroll_step();
        }
        key_state[kKeyRight] = 0;
        ASSERT_EQ(scrolled.heard.size(), before.size())
            << "one scroll told for each pass that moved the view";
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(scrolled.heard[i].event.old_x, before[i]) << i;
            EXPECT_EQ(scrolled.heard[i].event.old_y, 0) << i;
        }
        scroll_step();
        EXPECT_EQ(scrolled.heard.size(), before.size()) << "a pass that did not move tells nothing";
    }
    {
        // Each pass of a running animation tells the game first, which takes its drag box off the screen.
        test_support::EventWatch<ScrollAnimationPassing, ScrollAnimationPassingPlace> passing(
            scroll_animation_passing);
        EXPECT_TRUE(passing.filled(ScrollAnimationPassingPlace::selection_box));
        scroll_step();
        EXPECT_TRUE(passing.heard.empty()) << "no animation runs";
        start_scroll_animation(800, 0, nullptr);
        scroll_step();
        scroll_step();
        EXPECT_EQ(passing.heard.size(), 2u);
        reset_scroll_animation();
        set_screen_position(0, 0);
    }
    {
        CancelWatch cancelled(scroll_animation_cancelled);
        EXPECT_TRUE(cancelled.filled(ScrollAnimationCancelledPlace::screen));
        start_scroll_animation(1000, 0, nullptr);
        move_mouse(17, 23);
        cancel_scroll_animation();
        ASSERT_EQ(cancelled.heard.size(), 1u);
        int x = 0, y = 0;
        get_mouse_position(&x, &y);
        EXPECT_EQ(x, 320);
        EXPECT_EQ(y, 200);
        cancel_scroll_animation();
        EXPECT_EQ(cancelled.heard.size(), 1u) << "no animation runs: nothing is cut short";
    }
}

}  // namespace

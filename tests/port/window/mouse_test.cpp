// The mouse in game-screen pixels: window points and back through the letterbox, which messages the window
// procedure drops, the click that takes a released mouse back, who may move the pointer, the confinement,
// pointer speed and drag scrolling with their carried fractions, and the cursor's show count. The host's
// pointer is SDL's on the offscreen driver: the hand moves it as the host does, the pointer's entering the
// window, the window's coming to the front and the middle button are the host's events, and the platform's
// pump takes them into its record as it takes the host's.
#include "engine/game/game_events.h"
#include "engine/map/scroll.h"
#include "port/window/port_mouse.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/input_events.h"
#include "engine/base/input_handlers.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/hud/port_hud_input.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"
#include "tests/support/window_stage.h"

namespace {

// The host's events SDL holds, through the platform's pump; the messages they make are dropped.
void take_host_events() {
    test_support::drain_window_messages();
}

void host_window_event(SDL_Window* window, uint8_t what) {
    SDL_Event e{};
    e.type            = SDL_WINDOWEVENT;
    e.window.event    = what;
    e.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
    take_host_events();
}

void host_middle_button(SDL_Window* window, bool down) {
    SDL_Event e{};
    e.type            = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button   = SDL_BUTTON_MIDDLE;
    e.button.state    = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.clicks   = 1;
    SDL_PushEvent(&e);
    take_host_events();
}

// Where the platform's record has the host's pointer.
int pointer_x() {
    return plat::pointer_record().x;
}
int pointer_y() {
    return plat::pointer_record().y;
}

class GameMouse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "another test left video running";
        // The frame is 640 x 480 here, whatever width a game shown before left it.
        int height = 0;
        frame_size(&kept_frame_width_, &height);
        set_frame_width(640);
        std::string error;
        window = static_cast<SDL_Window*>(
            plat::create_game_window(&test_support::no_window_procedure, "VantrellMouse", true, &error));
        ASSERT_NE(window, nullptr) << error;
        // The pointer enters the window, which comes to the front, and the hand holds it at (100, 100).
        host_window_event(window, SDL_WINDOWEVENT_ENTER);
        host_window_event(window, SDL_WINDOWEVENT_FOCUS_GAINED);
        hand_at(100, 100);
        level_cursor_count();
        read_window_mode();
    }
    void TearDown() override {
        set_confine_rect(nullptr);
        set_confine_mouse(true);
        set_mouse_sensitivity(false, 0.5f);
        set_drag_scroll(true, 0.3f);
        set_remote_input(false);
        set_game_cursor(nullptr);
        reset_mouse_state();
        destroy_presenter();
        set_frame_width(kept_frame_width_);
        restore_env("VANTRELL_WINDOW", saved_window);
        restore_env("VANTRELL_TEST_MOUSE", saved_test_mouse);
        read_window_mode();
        plat::reset_key_states();
        level_cursor_count();
        test_support::close_test_window(window);
    }
    // The classic show count back at 0, wherever the front end's bracket left it.
    static void level_cursor_count() {
        int count = plat::show_cursor_count(true);
        count     = plat::show_cursor_count(false);
        while (count < 0) {
            count = plat::show_cursor_count(true);
        }
        while (count > 0) {
            count = plat::show_cursor_count(false);
        }
    }
    static std::optional<std::string> env(const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore_env(const char* name, const std::optional<std::string>& value) {
        if (value) {
            plat::set_env(name, *value);
        } else {
            plat::unset_env(name);
        }
    }
    // The renderer on a window of that size; the frame stays 640 x 480, letterboxed.
    void show_at(int width, int height) {
        SDL_SetWindowSize(window, width, height);
        std::string error;
        ASSERT_TRUE(create_presenter(window, &error)) << error;
        create_frame_texture();
    }
    // The player's hand moves the host's pointer to a client pixel (a clip of the pointer holds it).
    void hand_at(int x, int y) {
        SDL_WarpMouseInWindow(window, x, y);
        take_host_events();
    }
    SDL_Window*                window            = nullptr;
    int                        kept_frame_width_ = 640;
    std::optional<std::string> saved_window      = env("VANTRELL_WINDOW");
    std::optional<std::string> saved_test_mouse  = env("VANTRELL_TEST_MOUSE");
};

TEST_F(GameMouse, WindowPointsRoundTripThroughTheLetterbox) {
    for (const auto& [w, h] :
         {std::pair{640, 480}, std::pair{1280, 960}, std::pair{1000, 480}, std::pair{700, 700}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        show_at(w, h);
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{319, 240}, std::pair{639, 479}, std::pair{17, 401}}) {
            float wx = 0, wy = 0;
            screen_to_window(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, &wx, &wy);
            int sx = -1, sy = -1;
            window_to_screen(wx, wy, &sx, &sy);
            EXPECT_EQ(sx, x);
            EXPECT_EQ(sy, y);
        }
        int sx = -1, sy = -1;
        window_to_screen(-50, 5000, &sx, &sy);
        EXPECT_EQ(sx, 0) << "clamped into the frame";
        EXPECT_EQ(sy, 479);
        destroy_presenter();
    }
    set_remote_input(true);
    int sx = 0, sy = 0;
    window_to_screen(12.7f, 30.2f, &sx, &sy);
    EXPECT_EQ(sx * 100 + sy, 1230) << "a browser's point is already a game point";
}

TEST_F(GameMouse, WhichMouseMessagesTheWindowProcedureDrops) {
    struct Case {
        const char* window_mode;
        const char* test_mouse;
        bool        marked;
        bool        remote;
        bool        dropped;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, false, false},     {nullptr, nullptr, true, false, false},
        {"hidden", nullptr, false, false, true},     {"hidden", nullptr, true, false, true},
        {"hidden", nullptr, true, true, false},      {"background", nullptr, true, false, true},
        {"background", nullptr, false, false, true}, {"background", "1", true, false, false},
        {"background", "1", false, false, true},     {"Background", "1", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window_mode ? c.window_mode : "-") + (c.marked ? " marked" : ""));
        restore_env("VANTRELL_WINDOW",
                    c.window_mode ? std::optional<std::string>(c.window_mode) : std::nullopt);
        restore_env("VANTRELL_TEST_MOUSE",
                    c.test_mouse ? std::optional<std::string>(c.test_mouse) : std::nullopt);
        read_window_mode();
        set_remote_input(c.remote);
        uint64_t wparam = plat::kMouseFlagLeft | (c.marked ? plat::kMouseFlagSynthetic : 0);
        EXPECT_EQ(ignore_mouse_message(&wparam), c.dropped);
        EXPECT_EQ(wparam, plat::kMouseFlagLeft) << "the mark is taken off";
    }
}

TEST_F(GameMouse, ARecaptureClickIsSwallowedWithItsRelease) {
    show_at(1000, 480);  // bars of 180 pixels left and right
    const ConfineRect whole = {0, 0, 640, 480};
    set_confine_rect(&whole);
    EXPECT_TRUE(mouse_confining());
    set_mouse_released(true);
    EXPECT_FALSE(mouse_confining()) << "a released mouse is free";
    EXPECT_TRUE(outside_game_area(50, 200)) << "the bar lies outside the picture";
    EXPECT_FALSE(outside_game_area(500, 200));
    EXPECT_FALSE(recapture_click(plat::kMsgLeftDown, plat::pack_position(50, 200))) << "a click on the bar";
    EXPECT_TRUE(mouse_released());
    set_game_mouse_position(200, 100);
    EXPECT_EQ(mouse_to_game(plat::pack_position(50, 200)), plat::pack_position(200, 100))
        << "outside the picture the last game point stands";
    set_game_mouse_position(2, 479);
    EXPECT_EQ(mouse_to_game(plat::pack_position(50, 200)), plat::pack_position(4, 475))
        << "clamped to 4 .. size - 5";
    update_system_arrow(plat::pack_position(50, 200));
    EXPECT_TRUE(system_arrow_shown()) << "the system arrow over the bar";
    update_system_arrow(plat::pack_position(500, 200));
    EXPECT_FALSE(system_arrow_shown());

    EXPECT_TRUE(recapture_click(plat::kMsgRightDown, plat::pack_position(500, 200)));
    EXPECT_FALSE(mouse_released());
    EXPECT_TRUE(mouse_confining());
    EXPECT_FALSE(recapture_click(plat::kMsgLeftUp, plat::pack_position(500, 200))) << "not its release";
    EXPECT_TRUE(recapture_click(plat::kMsgRightUp, plat::pack_position(500, 200)));
    EXPECT_FALSE(recapture_click(plat::kMsgRightUp, plat::pack_position(500, 200))) << "swallowed once";
    EXPECT_FALSE(recapture_click(plat::kMsgLeftDown, plat::pack_position(500, 200)))
        << "a captured mouse's clicks reach the game";
    EXPECT_EQ(mouse_to_game(plat::pack_position(500, 200)), plat::pack_position(320, 200));
}

// The pointer moves only where the game itself puts the mouse; the HUD showing a classic control a point of
// its own (through the engine's mouse position, as the running program does) only puts that position there
// for a while, and gives it back, the pointer left under the player's hand.
TEST_F(GameMouse, OnlyTheGamesOwnPlacingMovesThePointer) {
    struct Case {
        const char* name;
        void (*act)();
        bool pointer_moves;       // to the window point of (200, 100)
        int  engine_x, engine_y;  // the engine's mouse position afterwards
    };
    const Case cases[] = {
        {"the game puts the mouse", [] { set_mouse_position(200, 100); }, true, 50, 60},
        {"the HUD puts the engine's mouse", [] { set_last_mouse_position(200, 100); }, false, 200, 100},
        {"the HUD puts it and gives it back",
         [] {
             int x = 0, y = 0;
             last_mouse_position(&x, &y);
             set_last_mouse_position(200, 100);
             set_last_mouse_position(x, y);
         },
         false, 50, 60},
        {"an event forwarded to a classic control",
         [] {
             DialogEvent move{};
             move.type = kEventMouseMove;
             forward_hud_event(move, nullptr, 200, 100);
         },
         false, 50, 60},
        {"a hover ended off the console", [] { set_last_mouse_position(-1, -1); }, false, -1, -1},
    };
    float wx = 0, wy = 0;
    screen_to_window(200.5f, 100.5f, &wx, &wy);
    const int moved_x = static_cast<int>(std::floor(wx)), moved_y = static_cast<int>(std::floor(wy));
    ASSERT_NE(moved_x * 10000 + moved_y, 100 * 10000 + 100) << "a move would not show";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hand_at(100, 100);
        set_last_mouse_position(50, 60);
        c.act();
        take_host_events();
        if (c.pointer_moves) {
            EXPECT_EQ(pointer_x() * 10000 + pointer_y(), moved_x * 10000 + moved_y);
        } else {
            EXPECT_EQ(pointer_x() * 10000 + pointer_y(), 100 * 10000 + 100)
                << "the pointer left under the hand";
        }
        int x = 0, y = 0;
        last_mouse_position(&x, &y);
        EXPECT_EQ(x, c.engine_x);
        EXPECT_EQ(y, c.engine_y);
        hud_mouse_point(&x, &y);
        EXPECT_EQ(x * 10000 + y, c.engine_x * 10000 + c.engine_y) << "the HUD reads what the messages keep";
    }
    set_last_mouse_position(0, 0);
}

TEST_F(GameMouse, ConfinementFollowsTheSettingAndTheRectangle) {
    show_at(1280, 960);
    set_confine_mouse(false);
    const ConfineRect whole = {0, 0, 640, 480};
    set_confine_rect(&whole);
    ConfineRect clip{};
    EXPECT_FALSE(mouse_clip_rect(&clip))
        << "without confineMouse the whole-frame clip leaves the cursor free";
    const ConfineRect view = {10, 20, 630, 400};
    set_confine_rect(&view);
    ASSERT_TRUE(mouse_clip_rect(&clip)) << "a smaller clip still confines";
    EXPECT_EQ(clip.left * 1000 + clip.top, 20040);
    EXPECT_EQ(clip.right * 1000 + clip.bottom, 1260800);
    set_confine_mouse(true);
    set_confine_rect(&whole);
    ASSERT_TRUE(mouse_clip_rect(&clip));
    EXPECT_EQ(clip.right * 10000 + clip.bottom, 12800960);
    int   width = 0, height = 0;
    float refresh = 0;
    video_front_started(&width, &height, &refresh);
    EXPECT_FALSE(mouse_clip_rect(&clip)) << "the front end frees the cursor";
    video_front_ended();
    EXPECT_TRUE(mouse_clip_rect(&clip));
}

TEST_F(GameMouse, PointerSpeedCarriesItsFractions) {
    const ConfineRect whole = {0, 0, 640, 480};
    set_confine_rect(&whole);
    EXPECT_FLOAT_EQ(set_mouse_sensitivity(true, 0.0f), 0.5f);
    int x = 0, y = 0;
    EXPECT_FALSE(apply_mouse_sensitivity(&x, &y)) << "the first motion only remembers the cursor";
    hand_at(pointer_x() + 3, 100);
    ASSERT_TRUE(apply_mouse_sensitivity(&x, &y));
    EXPECT_EQ(x, 101) << "3 pixels at half speed: 1, the half carried";
    EXPECT_EQ(pointer_x(), 101) << "the host's pointer put there";
    hand_at(pointer_x() + 3, 100);
    ASSERT_TRUE(apply_mouse_sensitivity(&x, &y));
    EXPECT_EQ(x, 103) << "then 2";
    EXPECT_EQ(y, 100);
    hand_at(110, 100);
    // The host's clip then holds the pointer left of 105: 7 pixels make 3.5, towards 106, where the clip
    // holds the cursor at 104.
    const SDL_Rect held = {0, 0, 105, 480};
    ASSERT_EQ(SDL_SetWindowMouseRect(window, &held), 0) << SDL_GetError();
    ASSERT_TRUE(apply_mouse_sensitivity(&x, &y));
    EXPECT_EQ(x, 104);
    hand_at(103, 100);  // back 1: -0.5 without the half that the clip took away, so the cursor stays
    ASSERT_TRUE(apply_mouse_sensitivity(&x, &y));
    EXPECT_EQ(x, 103) << "an axis held by the clip loses its fraction";
    host_window_event(window, SDL_WINDOWEVENT_LEAVE);
    EXPECT_FALSE(apply_mouse_sensitivity(&x, &y)) << "a pointer off the window is not read";
    host_window_event(window, SDL_WINDOWEVENT_ENTER);
    EXPECT_FLOAT_EQ(set_mouse_sensitivity(true, 2.0f), 2.0f) << "speeds above 1 count as 1";
    EXPECT_FLOAT_EQ(set_mouse_sensitivity(true, 0.5f), 1.0f);
    set_mouse_released(true);
    EXPECT_FALSE(apply_mouse_sensitivity(&x, &y)) << "a released mouse moves at its own speed";
}

TEST_F(GameMouse, DragScrollingFollowsTheHandAtTheSetSpeed) {
    int32_t dx = 1, dy = 1;
    EXPECT_FALSE(drag_scroll_step(&dx, &dy)) << "no middle button, no drag";
    host_middle_button(window, true);
    ASSERT_TRUE(drag_scroll_step(&dx, &dy));
    EXPECT_EQ(dx * 10 + dy, 0) << "a drag starts with no step";
    hand_at(pointer_x() + 10, pointer_y());
    ASSERT_TRUE(drag_scroll_step(&dx, &dy));
    EXPECT_EQ(dx, -5) << "moving right scrolls left, 0.52 game pixels a window pixel, in whole steps";
    int total = dx;
    for (int step = 2; step <= 20; ++step) {
        hand_at(pointer_x() + 10, pointer_y());
        ASSERT_TRUE(drag_scroll_step(&dx, &dy));
        total += dx;
        EXPECT_LT(std::abs(total + 5.2 * step), 1.0) << "the remainders are carried, step " << step;
    }
    EXPECT_EQ(dy, 0);
    set_drag_scroll(true, 2.0f);
    hand_at(pointer_x(), pointer_y() - 10);
    drag_scroll_step(&dx, &dy);
    EXPECT_EQ(dy, 5) << "a speed outside 0 to 1 is ignored";
    host_window_event(window, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(drag_scroll_step(&dx, &dy)) << "the window behind another drags nothing";
    host_window_event(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    host_middle_button(window, true);
    ASSERT_TRUE(drag_scroll_step(&dx, &dy));
    host_middle_button(window, false);
    EXPECT_FALSE(drag_scroll_step(&dx, &dy));
}

// Each pass of the game loop, once its messages are pumped, the window's drag joins what the scroll's record
// holds until the scroll step takes it; a drag that ends leaves nothing there.
TEST_F(GameMouse, EachPumpedPassGathersTheDragForTheScroll) {
    const auto  listener = game_loop_pass_pumped.listener_at(GameLoopPassPumpedPlace::window);
    void* const context  = game_loop_pass_pumped.context_at(GameLoopPassPumpedPlace::window);
    ASSERT_NE(listener, nullptr) << "the window hears nothing of the loop's passes";
    const ScrollRecord kept = scroll_record;
    scroll_record           = {};
    listener({}, context);
    EXPECT_FALSE(scroll_record.dragging) << "no middle button, no drag";
    host_middle_button(window, true);
    listener({}, context);
    EXPECT_TRUE(scroll_record.dragging);
    EXPECT_EQ(scroll_record.drag_x * 10 + scroll_record.drag_y, 0) << "a drag starts with no movement";
    const struct {
        bool    taken;  // the scroll step took the record's movement before this pass
        int32_t drag_x;
    } passes[] = {{false, -5}, {false, -10}, {true, -5}, {false, -10}};
    for (const auto& pass : passes) {
        if (pass.taken) {
            scroll_record.drag_x = 0;
        }
        hand_at(pointer_x() + 10, pointer_y());
        listener({}, context);
        EXPECT_TRUE(scroll_record.dragging);
        EXPECT_EQ(scroll_record.drag_x, pass.drag_x) << "0.52 game pixels a window pixel, the rest carried";
        EXPECT_EQ(scroll_record.drag_y, 0);
    }
    host_middle_button(window, false);
    listener({}, context);
    EXPECT_FALSE(scroll_record.dragging);
    EXPECT_EQ(scroll_record.drag_x * 10 + scroll_record.drag_y, 0) << "an ended drag leaves no movement";
    scroll_record = kept;
}

TEST_F(GameMouse, TheGameCursorUndoesExactlyItsRaises) {
    plat::show_cursor_count(false);
    plat::show_cursor_count(false);
    plat::show_cursor_count(false);  // the classic count at -3
    // The offscreen driver makes no cursors; SDL only compares the pointer with its own.
    static int  stand_in = 0;
    SDL_Cursor* arrow    = reinterpret_cast<SDL_Cursor*>(&stand_in);
    set_game_cursor(arrow);
    EXPECT_EQ(plat::show_cursor_count(true), 1) << "raised three times, to 0";
    plat::show_cursor_count(false);
    set_game_cursor(arrow);
    EXPECT_EQ(plat::show_cursor_count(true), 1) << "the same cursor again changes nothing";
    plat::show_cursor_count(false);
    set_game_cursor(nullptr);
    EXPECT_EQ(plat::show_cursor_count(true), -2) << "back at -3";
    plat::show_cursor_count(true);
    plat::show_cursor_count(true);
    EXPECT_EQ(plat::show_cursor_count(true), 1);
    plat::show_cursor_count(false);
}

}  // namespace

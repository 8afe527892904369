#include "engine/game/game_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/console/cur.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/los.h"
#include "engine/map/view_services.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "platform/window.h"
#include "tests/support/plain_view.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using Bytes = std::vector<uint8_t>;

// The view of the test: the game's own, 640 pixels wide and 400 rows high at zoom 1, so that a screen point
// is the map point at the view's origin plus the point; the handlers move its origin.
int32_t view_left() {
    return static_cast<int32_t>(screen_position_x);
}
int32_t view_top() {
    return static_cast<int32_t>(screen_position_y);
}

intptr_t send(uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
    return engine_window_proc(nullptr, message, wparam, lparam);
}

// A pointer move, as the message pump hands it to the move handler of the table.
void move_to(int x, int y) {
    send(plat::kMsgMouseMove, 0, plat::pack_position(x, y));
    DialogEvent event{0, 0, 0, 0, kEventMouseMove, static_cast<int16_t>(x), static_cast<int16_t>(y)};
    if (InputHandler handler = input_handler(kEventMouseMove); handler != nullptr) {
        handler(&event);
    }
}

// The commands queued so far, split by their lengths.
std::vector<Bytes> queued() {
    std::vector<Bytes> out;
    for (int at = 0; at < turn_buffer.fill;) {
        const int n = turn_buffer.bytes[at] == 0x13 ? 3 : turn_buffer.bytes[at] == 0x0F ? 2 : 10;
        out.emplace_back(turn_buffer.bytes + at, turn_buffer.bytes + at + n);
        at += n;
    }
    return out;
}

// A game of player 0 with the game's input handlers installed, driven through the window procedure.
class GameInput : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        // A click's target marker is a thingy: the tables start as a game's do.
        reset_thingies();
        reset_flingies();
        set_screen_size(640, 480);
        std::memset(key_state, 0, sizeof key_state);
        mouse_state = 0;
        // A game played before may leave the cursor it last chose (a scroll cursor at an edge), and the
        // view's clicks are taken only under a plain one.
        set_cursor(kCursorArrow);
        local_player_slot = 0;
        view_unseen_bits  = 0xFF;
        multiplayer_game  = false;
        game_paused       = false;
        game_speed        = 4;
        plain_view::show(0, 0, 400);
        set_selection_maximum(12);
        reset_selections();
        clear_hotkey_groups();
        set_game_input_handlers();
        empty_turn_buffer();
    }
    void TearDown() override {
        reset_input_handlers();
        mouse_state = 0;
        plain_view::hide();
        multiplayer_game = false;
        game_paused      = false;
        game_speed       = 4;
        empty_turn_buffer();
        reset_selections();
    }
    Scene scene_;
};

TEST_F(GameInput, AcceleratorCommandsBecomeCommands) {
    struct Case {
        const char*        what;
        uint16_t           command;
        int                speed;
        bool               network, paused;
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {"assign group 1", 39901, 4, false, false, {{0x13, 0, 1}}},
        {"assign group 0", 39910, 4, false, false, {{0x13, 0, 0}}},
        {"add to group 9", 39899, 4, false, false, {{0x13, 2, 9}}},
        {"faster", 40056, 4, false, false, {{0x0F, 5}}},
        {"faster at the fastest", 40056, 6, false, false, {}},
        {"slower", 40058, 4, false, false, {{0x0F, 3}}},
        {"slower at the slowest", 40058, 0, false, false, {}},
        {"no speed change in a network game", 40056, 4, true, false, {}},
        {"nothing while paused", 39901, 4, false, true, {}},
    };
    for (const Case& c : cases) {
        game_speed       = c.speed;
        multiplayer_game = c.network;
        game_paused      = c.paused;
        send(plat::kMsgCommand, c.command);
        EXPECT_EQ(queued(), c.sent) << c.what;
        empty_turn_buffer();
    }
}

TEST_F(GameInput, DigitKeysRecallTheirGroup) {
    CUnit* a              = seen_unit(kSoldier, 300, 300);
    hotkey_group(0, 3)[0] = unit_to_id(a);
    send(plat::kMsgChar, '3');
    EXPECT_EQ(queued(), (std::vector<Bytes>{{0x13, 1, 3}}));
    EXPECT_EQ(local_selection_unit(0), a);
    empty_turn_buffer();
    send(plat::kMsgChar, 'x');
    EXPECT_TRUE(queued().empty());
}

TEST_F(GameInput, TheSwitchesRunEvenWhilePausedAndViewsAreRemembered) {
    const uint32_t volume        = classic_options.music_volume;
    classic_options.music_volume = 40;
    game_paused                  = true;
    send(plat::kMsgCommand, kCmdMusicSwitch);
    EXPECT_EQ(classic_options.music_volume, 0u);
    send(plat::kMsgCommand, kCmdMusicSwitch);
    EXPECT_EQ(classic_options.music_volume, 40u);
    classic_options.music_volume = volume;
    game_paused                  = false;

    view_set_screen_position(320, 256);
    send(plat::kMsgCommand, kCmdRememberView1 + 1);
    view_set_screen_position(0, 0);
    send(plat::kMsgCommand, kCmdRecallView1 + 1);
    EXPECT_EQ(view_left(), 320);
    EXPECT_EQ(view_top(), 256);

    center_view_on_tile(40, 30);
    EXPECT_EQ(view_left(), 40 * 32 - 320);
    EXPECT_EQ(view_top(), 30 * 32 - 192);
}

TEST_F(GameInput, TheMiddleButtonDragsTheViewOverTheMap) {
    send(plat::kMsgMiddleDown, 0, plat::pack_position(100, 100));
    EXPECT_EQ(input_handler(kEventMouseMove), &drag_scroll);
    move_to(200, 100);
    EXPECT_EQ(view_left(), map_size.width_pixels - 640) << "100 pixels right of the anchor: the right edge";
    move_to(150, 100);
    EXPECT_EQ(view_left(), (map_size.width_pixels - 640) / 2);
    send(plat::kMsgMiddleUp, 0, plat::pack_position(150, 100));
    move_to(10, 100);
    EXPECT_EQ(view_left(), (map_size.width_pixels - 640) / 2) << "the release ends the drag";

    // A view wider than the map has nothing to scroll: its origin stays at the map's edge. A map of 16 tiles
    // (512 pixels) is narrower than the 640-pixel view.
    scene_.start(1700, 1, 16);
    plain_view::show(0, 0, 400);
    ASSERT_GT(view_width(), map_size.width_pixels);
    send(plat::kMsgMiddleDown, 0, plat::pack_position(100, 100));
    move_to(200, 100);
    EXPECT_EQ(view_left(), 0);
    send(plat::kMsgMiddleUp, 0, plat::pack_position(200, 100));
}

TEST_F(GameInput, RightClicksOrderOnTheViewAndCancelOutsideIt) {
    units_dat.right_click[kSoldier] = 1;
    CUnit* soldier                  = seen_unit(kSoldier, 300, 300);
    select_units(1, &soldier, false, true);
    empty_turn_buffer();
    send(plat::kMsgRightDown, 0, plat::pack_position(500, 200));
    send(plat::kMsgRightUp, 0, plat::pack_position(500, 200));
    const std::vector<Bytes> sent = queued();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 0x14);
    EXPECT_EQ(sent[0][1] | sent[0][2] << 8, 500);
    EXPECT_EQ(sent[0][3] | sent[0][4] << 8, 200);
    empty_turn_buffer();
    send(plat::kMsgRightDown, 0, plat::pack_position(500, 450));
    send(plat::kMsgRightUp, 0, plat::pack_position(500, 450));
    EXPECT_TRUE(queued().empty()) << "below the game view: the mode is cancelled, nothing is ordered";
}

}  // namespace

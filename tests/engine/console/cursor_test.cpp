// The mouse cursor over the fixture's console and cursors (frame f of cursor n filled with its own colour,
// 8 x 8 pixels whose corner lands on the mouse point): loading, animation on the stage's clock, drawing as
// layer 0, the choice by point, view edge and targeting, and the console's shape under the mouse; the colour
// cursor made of the shown frame, standing in for layer 0.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/input_handlers.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/cur.h"
#include "engine/console/msglines.h"
#include "engine/console/status.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dialog_draw_events.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/cursor_choice.h"
#include "engine/game/game_input.h"
#include "engine/game/game_setup.h"
#include "engine/game/selection_box.h"
#include "engine/map/los.h"
#include "engine/map/scroll.h"
#include "engine/map/terrain_view.h"
#include "engine/map/view_services.h"
#include "engine/shell/wndproc.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/cacheblit.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/start/port_cursor_layer.h"
#include "port/start/port_layers.h"
#include "port/start/port_observe.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/console_stage.h"
#include "tests/support/outside_tool.h"
#include "tests/support/plain_view.h"
#include "tests/support/saved_layers.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tests/support/virtual_display.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using namespace unit_scene;
using dialog_test::clock_now;

void move_mouse(int x, int y) {
    engine_window_proc(nullptr, plat::kMsgMouseMove, 0, plat::pack_position(x, y));
    cursor_follow_mouse(x, y);
}

class CursorTest : public console_stage::ConsoleStage {
protected:
    std::vector<fixture::ArchiveFile> archive_files() const override {
        std::vector<fixture::ArchiveFile> files = fixture::console_files();
        for (fixture::ArchiveFile& f : fixture::cursor_files()) {
            files.push_back(std::move(f));
        }
        return files;
    }
    void SetUp() override {
        ConsoleStage::SetUp();
        load_cursors();
        plain_view::show();
        reset_scroll_state();
        screen_position_x = 0;
        screen_position_y = 0;
        view_limit_x      = 2048;
        view_limit_y      = 2048;
        release_cursor_hold();
    }
    void TearDown() override {
        if (is_targeting()) {
            cancel_target_order();
        }
        plain_view::hide();
        free_cursors();
        ConsoleStage::TearDown();
    }
};

TEST_F(CursorTest, CursorsAnimateEvery100MsAndASingleFrameNeverSteps) {
    EXPECT_EQ(get_cursor(), kCursorArrow);
    EXPECT_EQ(cursor_file_name(18), std::string("ScrollUL.grp"));
    clock_now += 500;
    cursor_animate();
    EXPECT_EQ(cursor_frame(), 0) << "the arrow has one frame and never steps";

    set_cursor(kCursorTargetEnemy);  // cursor 3: two frames
    ASSERT_EQ(fixture::cursor_frame_count(3), 2);
    clock_now += 1;
    cursor_animate();
    EXPECT_EQ(cursor_frame(), 1) << "the first step is due at once";
    clock_now += 99;
    cursor_animate();
    EXPECT_EQ(cursor_frame(), 1);
    clock_now += 1;
    cursor_animate();
    EXPECT_EQ(cursor_frame(), 0) << "the counter runs on modulo the frame count";

    set_cursor(kCursorTargetNeutral);  // cursor 2: four frames, the counter goes on from where it was
    clock_now += 100;
    cursor_animate();
    EXPECT_EQ(cursor_frame(), 3);
}

// A tool restarts the animation through the observation table so that its captures see the same frames on
// every run: the counter goes back to 0 and the next step waits for the tick it gave.
TEST_F(CursorTest, AToolRestartsTheAnimationAtTheTickItGives) {
    set_cursor(kCursorTargetNeutral);  // cursor 2: four frames
    ASSERT_EQ(fixture::cursor_frame_count(2), 4);
    for (int i = 0; i < 2; ++i) {
        clock_now += 100;
        cursor_animate();
    }
    ASSERT_NE(cursor_frame(), 0);
    qm_observe()->restart_cursor(clock_now + 300);
    EXPECT_EQ(cursor_frame(), 0) << "the counter restarts";
    clock_now += 299;
    cursor_animate();
    EXPECT_EQ(cursor_frame(), 0) << "the next step waits for the given tick";
    clock_now += 1;
    cursor_animate();
    EXPECT_EQ(cursor_frame(), 1);
}

// The compositor puts back what lay under layer 0 after each pass, so the layer's routine is run here on
// the screen itself.
void draw_layer_zero() {
    std::memset(screen_bitmap.data, 0, static_cast<size_t>(screen_bitmap.width) * screen_bitmap.height);
    current_surface = &screen_bitmap;
    if (screen_layers[kCursorLayer].on) {
        screen_layers[kCursorLayer].draw(screen_layers[kCursorLayer].user, nullptr);
    }
    current_surface = nullptr;
}

TEST_F(CursorTest, TheCursorDrawsAsLayerZero) {
    move_mouse(100, 120);
    cursor_show();
    EXPECT_EQ(screen_layers[kCursorLayer].x, 100);
    EXPECT_EQ(screen_layers[kCursorLayer].width, 8);
    draw_layer_zero();
    EXPECT_EQ(pixel(100, 120), fixture::cursor_colour(0, 0)) << "the frame's corner lands on the mouse";
    EXPECT_EQ(pixel(107, 127), fixture::cursor_colour(0, 0));
    EXPECT_EQ(pixel(108, 128), 0);
    EXPECT_EQ(pixel(99, 119), 0);

    set_cursor(kCursorMagnifyEnemy);
    move_mouse(636, 476);
    draw_layer_zero();
    EXPECT_EQ(pixel(639, 479), fixture::cursor_colour(7, 0)) << "clipped at the screen's corner";
    EXPECT_EQ(pixel(636, 476), fixture::cursor_colour(7, 0));

    cursor_hide();
    EXPECT_FALSE(cursor_shown());
    draw_layer_zero();
    EXPECT_EQ(pixel(639, 479), 0);

    // Into a dialog's back buffer whose corner lies at (600, 440).
    cursor_show();
    std::vector<uint8_t> pixels(64 * 64, 0);
    CBitmap              buffer{64, 64, pixels.data()};
    draw_cursor_into(&buffer, 600, 440);
    EXPECT_EQ(pixels[static_cast<size_t>(36) * 64 + 36], fixture::cursor_colour(7, 0));
    EXPECT_EQ(pixels[static_cast<size_t>(35) * 64 + 35], 0);
}

// The game's input and the dialogs ask for the cursor through events the console hears; the number that
// shows is the one they read back, and a dialog's composed buffer gets the cursor's frame.
TEST_F(CursorTest, WhatTheGameAndTheDialogsAskOfTheCursorReachesIt) {
    CUnit* enemy = seen_unit(kSoldier, 300, 150, 1);
    ASSERT_NE(enemy, nullptr);
    move_mouse(300, 150);
    struct Case {
        const char* what;
        CursorAsked asked;
        int         shown;
    };
    const Case cases[] = {
        {"the drag box's", {.cursor = kCursorDrag}, kCursorDrag},
        {"no cursor leaves the one shown", {.cursor = kCursorCount}, kCursorDrag},
        {"a number below the first", {.cursor = -1}, kCursorDrag},
        {"the wait box's", {.cursor = kCursorIllegal}, kCursorIllegal},
        {"the one for the mouse over an enemy",
         {.cursor = kCursorArrow, .for_mouse = true},
         kCursorMagnifyEnemy},
        {"the arrow", {.cursor = kCursorArrow}, kCursorArrow},
    };
    for (const Case& c : cases) {
        cursor_asked.raise(c.asked);
        EXPECT_EQ(shown_cursor, c.shown) << c.what;
        EXPECT_EQ(get_cursor(), c.shown) << c.what;
    }

    cursor_showing_asked.raise({.shown = true});
    EXPECT_TRUE(cursor_shown());
    cursor_showing_asked.raise({.shown = false});
    EXPECT_FALSE(cursor_shown());
    std::vector<uint8_t> pixels(64 * 64, 0);
    CBitmap              buffer{64, 64, pixels.data()};
    dialog_buffer_composed.raise({&buffer, 280, 130});
    EXPECT_EQ(pixels[static_cast<size_t>(20) * 64 + 20], 0) << "a hidden cursor draws nothing";
    cursor_showing_asked.raise({.shown = true});
    dialog_buffer_composed.raise({&buffer, 280, 130});
    EXPECT_EQ(pixels[static_cast<size_t>(20) * 64 + 20], fixture::cursor_colour(kCursorArrow, 0));
    EXPECT_EQ(pixels[static_cast<size_t>(19) * 64 + 19], 0);
    dialog_buffer_composed.raise({nullptr, 0, 0});  // no buffer: nothing drawn, nothing touched
}

// A dialog copied onto the screen carries the help box and the cursor over its new picture at once, and
// its back buffer keeps its own pixels.
TEST_F(CursorTest, ADialogCopiedToTheScreenCarriesTheHelpBoxAndTheCursor) {
    set_classic_font(&font_);
    context_help_init();
    DialogControl* d = dialog_test::load_row({dialog_test::root(100, 100, 200, 150)});
    dialog_open(d, nullptr);
    show_context_help(130, 120, "Help");
    const ContextHelpRect box = context_help_rect();
    move_mouse(250, 200);
    cursor_show();
    refresh_screen();
    const std::vector<uint8_t> back(
        d->dialog.back.data, d->dialog.back.data + size_t{d->dialog.back.width} * d->dialog.back.height);

    std::fill(screen_.begin(), screen_.end(), uint8_t{0});
    dialogs_invalidate_all();
    dialog_layer_draw(nullptr, nullptr);  // the dialog layer alone, without layers 0 and 1
    EXPECT_EQ(pixel(box.x, box.y), interface_colour(16)) << "the help box's outline";
    EXPECT_EQ(pixel(box.x + 1, box.y + box.height - 2), interface_colour(15));
    EXPECT_EQ(pixel(250, 200), fixture::cursor_colour(0, 0)) << "the cursor";
    EXPECT_EQ(pixel(257, 207), fixture::cursor_colour(0, 0));
    EXPECT_EQ(pixel(258, 208), interface_colour(12)) << "the dialog's own fill beside them";
    EXPECT_EQ(std::vector<uint8_t>(d->dialog.back.data, d->dialog.back.data + size_t{d->dialog.back.width} *
                                                                                  d->dialog.back.height),
              back)
        << "the back buffer is put back";

    // Away from the dialog neither is drawn by it.
    move_mouse(20, 20);
    context_help_hide();
    std::fill(screen_.begin(), screen_.end(), uint8_t{0});
    dialogs_invalidate_all();
    dialog_layer_draw(nullptr, nullptr);
    EXPECT_EQ(pixel(250, 200), interface_colour(12));
    EXPECT_EQ(pixel(box.x, box.y), interface_colour(12));
    EXPECT_EQ(pixel(20, 20), 0);
    context_help_free();
    set_classic_font(nullptr);
}

TEST_F(CursorTest, TheCursorFollowsThePointTheViewEdgeAndTheOrderWaiting) {
    CUnit* own     = seen_unit(kSoldier, 200, 150, 0);
    CUnit* enemy   = seen_unit(kSoldier, 300, 150, 1);
    CUnit* neutral = seen_unit(kSoldier, 400, 150, kNeutralPlayer);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(neutral, nullptr);
    struct Case {
        const char* what;
        int         x, y;
        uint32_t    view_x, view_y;
        bool        targeting;
        int         cursor;
    };
    const Case cases[] = {
        {"bare ground", 100, 100, 64, 64, false, kCursorArrow},
        {"an own unit", 200, 150, 0, 0, false, kCursorMagnifyFriend},
        {"an enemy", 300, 150, 0, 0, false, kCursorMagnifyEnemy},
        {"a neutral unit", 400, 150, 0, 0, false, kCursorMagnifyNeutral},
        {"targeting the ground", 100, 100, 0, 0, true, kCursorTargetNone},
        {"targeting an own unit", 200, 150, 0, 0, true, kCursorTargetFriend},
        {"targeting an enemy", 300, 150, 0, 0, true, kCursorTargetEnemy},
        {"targeting a neutral unit", 400, 150, 0, 0, true, kCursorTargetNeutral},
        {"the left edge at the map's left end", 0, 100, 0, 64, false, kCursorArrow},
        {"the left edge with room", 0, 100, 64, 64, false, 17},
        {"the right edge", 638, 100, 64, 64, false, 13},
        {"the top edge", 100, 1, 64, 64, false, 11},
        {"the top-left corner with room both ways", 0, 0, 64, 64, false, 18},
        {"the top-left corner at the map's corner", 0, 0, 0, 0, false, kCursorArrow},
        {"the bottom-right corner", 639, 479, 64, 64, false, 14},
        {"the top-right corner", 639, 0, 64, 64, false, 12},
        {"the bottom-left corner", 0, 479, 64, 64, false, 16},
        {"the bottom edge", 100, 479, 64, 64, false, 15},
        {"the console", 320, 400, 0, 0, false, kCursorArrow},
        {"the console while targeting", 320, 400, 0, 0, true, kCursorArrow},
        {"beside the console's raised panel", 100, 310, 0, 0, true, kCursorTargetNone},
        {"on the raised panel", 500, 310, 0, 0, true, kCursorArrow},
        {"the scroll arrow wins over targeting", 0, 100, 64, 64, true, 17},
    };
    for (const Case& c : cases) {
        screen_position_x = c.view_x;
        screen_position_y = c.view_y;
        if (c.targeting) {
            begin_target_order(10, 6, 6);
        }
        move_mouse(c.x, c.y);
        update_game_cursor();
        EXPECT_EQ(get_cursor(), c.cursor) << c.what;
        if (c.targeting) {
            cancel_target_order();
        }
    }

    // While held (a dialog is open) the game leaves the cursor alone.
    screen_position_x = 0;
    screen_position_y = 0;
    move_mouse(300, 150);
    set_cursor(kCursorArrow);
    hold_cursor();
    update_game_cursor();
    EXPECT_EQ(get_cursor(), kCursorArrow);
    release_cursor_hold();
    update_game_cursor();
    EXPECT_EQ(get_cursor(), kCursorMagnifyEnemy);

    // A replay's viewer, who sees every player, has no enemies.
    const uint8_t kept_viewers = replay_viewer_bits;
    const bool    kept_reveal  = replay_reveal_all;
    replay_viewer_bits         = 0xFF;
    replay_reveal_all          = true;
    replay_playing             = true;
    update_game_cursor();
    EXPECT_EQ(get_cursor(), kCursorMagnifyFriend);
    replay_playing     = false;
    replay_viewer_bits = kept_viewers;
    replay_reveal_all  = kept_reveal;
}

TEST_F(CursorTest, TheConsoleShapeDecidesWhatLiesOverIt) {
    struct Case {
        int  x, y;
        bool over;
    };
    const Case cases[] = {
        {0, 299, false}, {639, 299, false}, {399, 300, false}, {400, 300, true},  {639, 319, true},
        {0, 319, false}, {0, 320, true},    {320, 479, true},  {399, 310, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(point_over_console(c.x, c.y), c.over) << c.x << ", " << c.y;
        EXPECT_EQ(point_over_console(c.x, c.y), c.over) << c.x << ", " << c.y << " (asked again)";
    }
    console_unload();
    EXPECT_FALSE(point_over_console(320, 479)) << "no console, nothing over it";
    console_load();
}

DialogEvent handed_press{};
int         presses_handed = 0;
void        hand_press(DialogEvent* event) {
           handed_press = *event;
           ++presses_handed;
}

// The window procedure tells the input handler of a mouse event whether its point lies over the console's
// shape, so the game's input reads it from the event: a press over the console starts no drag box, one on
// the game view does.
TEST_F(CursorTest, AMouseEventTellsTheGamesInputWhetherItLiesOverTheConsole) {
    struct Case {
        int  x, y;
        bool over;
    };
    const Case cases[] = {
        {399, 300, false}, {400, 300, true}, {639, 319, true}, {0, 319, false}, {200, 100, false}};
    for (const Case& c : cases) {
        set_input_handler(kEventLeftDown, &hand_press);
        set_input_handler(kEventRightDown, &hand_press);
        for (const uint32_t message : {plat::kMsgLeftDown, plat::kMsgRightDown}) {
            presses_handed            = 0;
            handed_press              = {};
            handed_press.over_console = !c.over;
            engine_window_proc(nullptr, message, 0, plat::pack_position(c.x, c.y));
            engine_window_proc(nullptr, message + 1, 0, plat::pack_position(c.x, c.y));
            ASSERT_EQ(presses_handed, 1) << c.x << ", " << c.y;
            EXPECT_EQ(handed_press.x, c.x);
            EXPECT_EQ(handed_press.over_console, c.over) << c.x << ", " << c.y;
            EXPECT_EQ(handed_press.over_console, point_over_console(c.x, c.y)) << c.x << ", " << c.y;
        }

        set_game_input_handlers();
        engine_window_proc(nullptr, plat::kMsgLeftDown, 0, plat::pack_position(c.x, c.y));
        const InputHandler drag_end = static_cast<void (*)(DialogEvent*)>(&on_selection_drag_end);
        EXPECT_EQ(input_handler(kEventLeftUp) == drag_end, !c.over)
            << c.x << ", " << c.y << ": a press starts a drag box only off the console";
        engine_window_proc(nullptr, plat::kMsgLeftUp, 0, plat::pack_position(c.x, c.y));
        EXPECT_NE(input_handler(kEventLeftUp), drag_end) << c.x << ", " << c.y << ": the release ends it";
    }
    reset_input_handlers();
}

TEST_F(CursorTest, TheGameTextColoursLoadFromTheirPicture) {
    load_text_colours();
    for (int table = 0; table < 24; ++table) {
        for (int entry = 0; entry < 8; ++entry) {
            EXPECT_EQ(font_colour_tables[8 * table + entry], fixture::text_colour_entry(table, entry));
        }
    }
}

// Over a HUD design or a layer that takes the game's pointer, the cursor layer draws the cursor at the end
// of the frame from the picture atlas and the engine draws none into the frame; a colour cursor standing
// for it, or a menu over the game, leaves the layer out.
bool layer_on() {
    return true;
}

TEST_F(CursorTest, TheCursorLayerDrawsTheCursorAboveWhatTakesThePointer) {
    const LayerDescriptor* cursor_layer = nullptr;
    for (int i = 0; i < layer_count(); ++i) {
        if (std::string(layer_at(i)->name) == "cursor") {
            cursor_layer = layer_at(i);
        }
    }
    ASSERT_NE(cursor_layer, nullptr) << "registered before the entry";
    EXPECT_EQ(cursor_layer->order, 900);
    const int16_t kept_state = program_state;
    program_state            = 3;
    move_mouse(100, 120);
    cursor_show();
    set_cursor(kCursorTargetEnemy);
    {
        test_support::SavedLayers only_these;
        register_layer(cursor_layer);
        EXPECT_FALSE(layer_cursor_active()) << "the engine draws the cursor itself";
        draw_layer_zero();
        EXPECT_EQ(pixel(100, 120), fixture::cursor_colour(3, cursor_frame()));
        ui_draw_begin(1300, 1000);
        EXPECT_FALSE(draw_layers(1300, 1000, 10, 20, 1280, 960)) << "one cursor only: the engine's";

        const LayerDescriptor pointer_layer = {"takes the pointer",
                                               500,
                                               kLayerGamePointer,
                                               &layer_on,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};
        register_layer(&pointer_layer);
        EXPECT_TRUE(layer_cursor_active());
        EXPECT_TRUE(cursor_layer_draws_cursor());
        draw_layer_zero();
        EXPECT_EQ(pixel(100, 120), 0) << "the engine leaves the cursor to the layer";

        // A view 1,280 wide at (10, 20) over the 640-pixel game: two window pixels a game pixel.
        ui_draw_begin(1300, 1000);
        ASSERT_TRUE(draw_layers(1300, 1000, 10, 20, 1280, 960));
        int32_t             n     = 0;
        const PortDrawItem* items = draw_items(&n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(items[0].shape[2], kUiPicture);
        EXPECT_EQ(items[0].rect[0], 10 + 100 * 2) << "the hot spot on the mouse point";
        EXPECT_EQ(items[0].rect[1], 20 + 120 * 2);
        EXPECT_EQ(items[0].rect[2], 16);
        EXPECT_EQ(items[0].shape[1], 1) << "exact pixels";
        int32_t w = 0, h = 0;
        picture_slot_size(kCursorPictureSlot, &w, &h);
        EXPECT_EQ(w, 8);
        const uint8_t*     atlas  = picture_atlas_pixels(&w, &h);
        const uint8_t*     corner = atlas + (size_t(8 * 384) * 1536 + 3 * 384) * 4;
        const FrameColour& c      = paletted_frame().palette[fixture::cursor_colour(3, cursor_frame())];
        EXPECT_EQ(corner[0], c.red);
        EXPECT_EQ(corner[2], c.blue);
        EXPECT_EQ(corner[3], 255);

        set_hardware_cursor_in_use(true);
        EXPECT_FALSE(layer_cursor_active()) << "a colour cursor stands for it";
        set_hardware_cursor_in_use(false);
        const LayerDescriptor menu_layer = {
            "menu",  600,    kLayerMenuOverGame, &layer_on, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr};
        register_layer(&menu_layer);
        EXPECT_TRUE(layer_cursor_active());
        EXPECT_FALSE(layer_cursor_draw(10, 20, 1280)) << "a menu over the game draws its own";
        program_state = 4;
        EXPECT_FALSE(layer_cursor_active()) << "only in a game";
        program_state = 3;
    }
    program_state = kept_state;
    layer_cursor_active();
}

// The colour cursor is made of the shown frame: its corner is the hot spot here (the fixture's frames stand
// at (63, 63)). The same frame at the same scale is the same cursor again, a new scale lets the old ones go,
// and while one stands for the game's cursor layer 0 draws nothing; remote input or the switch off gives
// the engine its own cursor back.
class ColourCursorTest : public CursorTest {
protected:
    void SetUp() override {
        CursorTest::SetUp();
        for (int i = 0; i < 256; ++i) {
            palette_[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 40, 255};
        }
    }
    void TearDown() override {
        set_game_cursor(nullptr);
        release_hardware_cursors();
        set_hardware_cursor(false);
        set_remote_input(false);
        CursorTest::TearDown();
    }
    FrameColour palette_[256];
};

TEST_F(ColourCursorTest, TheShownFrameMakesOneCursorPerScaleAndTheLayerStepsAside) {
    // SDL's offscreen driver makes no cursors: a real X server does, in a copy of the test program, since
    // SDL's video on X keeps a D-Bus connection's blocks until the process ends.
    const char*       asan  = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    plat::set_env("ASAN_OPTIONS", saved + (saved.empty() ? "" : ":") + "detect_leaks=0");
    test_support::run_in_child([&] {
        test_support::VirtualDisplay server;
        if (!server.start()) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        plat::set_env("DISPLAY", server.name());
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        move_mouse(100, 120);
        cursor_hide();
        uint8_t       indexes[kCursorPictureRoom];
        CursorPicture picture{};
        EXPECT_FALSE(cursor_picture(indexes, &picture)) << "no cursor shows";
        EXPECT_EQ(build_hardware_cursor(1.0f, palette_), nullptr);

        cursor_show();
        set_cursor(kCursorTargetEnemy);  // two frames
        ASSERT_TRUE(cursor_picture(indexes, &picture));
        EXPECT_EQ(picture.width, 8);
        EXPECT_EQ(picture.height, 8);
        EXPECT_EQ(picture.hot_x, 0);
        EXPECT_EQ(picture.hot_y, 0);
        EXPECT_EQ(picture.cursor, kCursorTargetEnemy);
        EXPECT_EQ(indexes[0], fixture::cursor_colour(3, picture.frame));
        EXPECT_EQ(indexes[63], fixture::cursor_colour(3, picture.frame));

        SDL_Cursor* first = build_hardware_cursor(2.0f, palette_);
        ASSERT_NE(first, nullptr) << SDL_GetError();
        EXPECT_EQ(build_hardware_cursor(2.0f, palette_), first) << "the same frame, scale and colours";
        clock_now += 100;
        cursor_animate();
        SDL_Cursor* second = build_hardware_cursor(2.0f, palette_);
        EXPECT_NE(second, first) << "the next frame is another picture";
        EXPECT_EQ(hardware_cursors_kept(), 2);
        palette_[fixture::cursor_colour(3, cursor_frame())].blue = 200;
        SDL_Cursor* recoloured                                   = build_hardware_cursor(2.0f, palette_);
        EXPECT_NE(recoloured, second) << "a new colour is a new cursor";
        EXPECT_EQ(hardware_cursors_kept(), 3);
        const int unused = (fixture::cursor_colour(3, cursor_frame()) + 1) % 255 + 1;
        palette_[unused].red ^= 0x55;
        EXPECT_EQ(build_hardware_cursor(2.0f, palette_), recoloured) << "a colour the cursor does not use";
        EXPECT_EQ(build_hardware_cursor(2.0005f, palette_), recoloured) << "a scale within 0.001";
        EXPECT_EQ(build_hardware_cursor(0.0f, palette_), nullptr) << "no scale, no cursor";
        EXPECT_EQ(build_hardware_cursor(std::nanf(""), palette_), nullptr);
        EXPECT_NE(build_hardware_cursor(1.5f, palette_), nullptr);
        EXPECT_EQ(hardware_cursors_kept(), 1) << "the cursors of the old scale are let go";
        // The cursor set when the window's scale changes stays alive until another one is set.
        SDL_Cursor* shown = build_hardware_cursor(1.5f, palette_);
        set_game_cursor(shown);
        SDL_Cursor* rescaled = build_hardware_cursor(3.0f, palette_);
        ASSERT_NE(rescaled, nullptr);
        EXPECT_EQ(hardware_cursors_kept(), 2) << "the one set is kept while it is set";
        EXPECT_EQ(SDL_GetCursor(), shown);
        set_game_cursor(rescaled);
        EXPECT_EQ(build_hardware_cursor(3.0f, palette_), rescaled);
        EXPECT_EQ(hardware_cursors_kept(), 1) << "let go once it is not set";
        set_game_cursor(nullptr);

        // Standing for the game's cursor, the colour cursor keeps layer 0 from drawing; SDL's arrow does not.
        set_game_cursor(build_hardware_cursor(1.0f, palette_));
        EXPECT_TRUE(hardware_cursor_in_use());
        draw_layer_zero();
        EXPECT_EQ(pixel(100, 120), 0);
        set_game_cursor(SDL_GetDefaultCursor());
        EXPECT_FALSE(hardware_cursor_in_use());
        draw_layer_zero();
        EXPECT_EQ(pixel(100, 120), fixture::cursor_colour(3, cursor_frame()));

        // The present step's choice follows the switch and remote input.
        set_game_cursor(nullptr);
        choose_game_cursor();
        EXPECT_FALSE(hardware_cursor_in_use()) << "switched off, the engine draws its own";
        set_hardware_cursor(true);
        choose_game_cursor();
        EXPECT_TRUE(hardware_cursor_in_use());
        set_remote_input(true);
        choose_game_cursor();
        EXPECT_FALSE(hardware_cursor_in_use()) << "remote input sees the engine's own cursor in the frame";
        set_remote_input(false);
        cursor_hide();
        choose_game_cursor();
        EXPECT_FALSE(hardware_cursor_in_use()) << "no cursor shows";
        set_game_cursor(nullptr);
        release_hardware_cursors();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    });
    if (asan != nullptr) {
        plat::set_env("ASAN_OPTIONS", saved);
    } else {
        plat::unset_env("ASAN_OPTIONS");
    }
}

}  // namespace

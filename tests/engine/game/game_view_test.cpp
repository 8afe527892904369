// The game view drawn in a game: the map's terrain and units in the screen at 640 and 1,712 wide, the console
// and its dialogs placed for the wider screen, the zoomed view drawn off screen and resampled into the frame,
// a width change during the game, and the loop's redraw at the frame-rate limit's cadence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_view.h"
#include "engine/map/Gamemap.h"
#include "engine/map/fog_shade.h"
#include "engine/map/terrain_view.h"
#include "engine/svc/svc_map.h"
#include "engine/svc/svc_view.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/base/port_json.h"
#include "port/svc/svc_hud.h"
#include "port/svc/svc_presenter.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_game_view.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/screen_fade.h"
#include "tests/support/settings_store.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"

namespace {

// The fixture's soldiers and shots are drawn in colour 7; the terrain painted below never uses it.
constexpr uint8_t kUnitColour = 7;

struct DialogPlace {
    std::string name;
    int         left  = 0;
    int         right = 0;
};

class GameViewDrawing : public fight_game::FightGame {
protected:
    void SetUp() override {
        fight_game::FightGame::SetUp();
        test_support::start_faded_in();
        screen_.assign(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight, 0);
        set_screen_buffer(screen_.data());
        forget_zoom();
        reset_camera();
        forget_render_view();
        forget_frame_rate_setting();
    }
    void TearDown() override {
        if (started_) {
            stop_game_loop(4);
            set_game_clock(nullptr);
            end_game(1);
        }
        forget_render_view();
        forget_zoom();
        reset_camera();
        forget_frame_rate_setting();
        forget_view_width();
        set_view_display_size(0, 0);
        set_console_hidden(false, false);
        set_screen_width(640);
        set_screen_buffer(nullptr);
        clear_screen_dirty();
        fight_game::FightGame::TearDown();
    }

    // A game on a screen `width` wide, its terrain painted so that every 8 x 8 picture differs, the whole map
    // seen, and the view at (x, y).
    void start(int width, int32_t x, int32_t y) {
        set_screen_width(width);
        choose_map();
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        ASSERT_EQ(ready, 1);
        started_ = true;
        set_game_clock(&fight_game::still_clock);
        game_running       = true;
        periodic_countdown = 1;
        ASSERT_EQ(run_headless_frames(2), 2);
        for (size_t i = 0; i < tileset.minitile_pictures.size(); ++i) {
            tileset.minitile_pictures[i] = static_cast<uint8_t>(8 + (i * 37 + i / 64) % 240);
        }
        for (uint32_t& flags : map_tile_flags) {
            flags &= ~0xFFFFu;
        }
        forget_view_fog_grid();
        set_screen_position(x, y);
        refill_tile_cache();
        invalidate_game_view();
    }

    // The terrain's pixel at a map point, from the tileset's pictures and the map's tiles alone.
    static uint8_t terrain_at(int mx, int my) {
        const uint16_t value =
            map_megatile_grid[static_cast<size_t>(my / 32) * map_size.width_tiles + mx / 32];
        const uint32_t* refs = static_cast<const uint32_t*>(tileset.picture_refs) + 16 * (value & 0x7FFF);
        const uint32_t  ref  = refs[4 * (my % 32 / 8) + mx % 32 / 8];
        const int       px   = (ref & 1) != 0 ? 7 - mx % 8 : mx % 8;
        return tileset.minitile_pictures[64 * (ref >> 1) + 8 * (my % 8) + px];
    }

    uint8_t screen_at(int x, int y) const {
        return screen_[static_cast<size_t>(y) * screen_bitmap.width + x];
    }

    // Every pixel of the screen rectangle shows the map at the view's origin (terrain or a unit); the number
    // of unit pixels.
    int expect_map_shown(int left, int top, int right, int bottom) {
        int units = 0, wrong = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const uint8_t p = screen_at(x, y);
                if (p == kUnitColour) {
                    ++units;
                } else if (p != terrain_at(static_cast<int>(screen_position_x) + x,
                                           static_cast<int>(screen_position_y) + y)) {
                    if (wrong++ == 0) {
                        ADD_FAILURE()
                            << "screen (" << x << ", " << y << ") shows " << int{p} << ", the map's "
                            << int{terrain_at(static_cast<int>(screen_position_x) + x,
                                              static_cast<int>(screen_position_y) + y)};
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        return units;
    }

    // Above the console each screen pixel of the view is the zoomed buffer's pixel nearest its centre (the
    // buffer's edge beyond a map narrower than the zoomed view).
    void expect_view_resamples(const ZoomPicture& picture, int width) {
        double ox = 0, oy = 0, scale = 0;
        camera_view(&ox, &oy, &scale);
        const ZoomBuffer& z     = picture.buffer;
        int               wrong = 0;
        for (int r = 0; r < 300; ++r) {
            const int sy =
                std::clamp(static_cast<int>(std::floor((r + 0.5) * scale + oy)) - z.y, 0, z.height - 1);
            for (int c = 0; c < width; ++c) {
                const int sx =
                    std::clamp(static_cast<int>(std::floor((c + 0.5) * scale + ox)) - z.x, 0, z.width - 1);
                wrong += screen_at(c, r) != picture.pixels[static_cast<size_t>(sy) * z.width + sx] ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // The screen, the terrain view's window and the game view's layer laid out `width` x `rows`.
    static void expect_view_layout(int width, int rows) {
        EXPECT_EQ(screen_bitmap.width, width);
        EXPECT_EQ(game_view_height, rows);
        EXPECT_EQ(screen_layers[kGameViewLayer].width, width);
        EXPECT_EQ(screen_layers[kGameViewLayer].height, rows);
        EXPECT_EQ(cache_columns, (width + 31) / 32 + 1);
        EXPECT_EQ(cache_rows, (rows + 31) / 32 + 1);
    }

    static std::vector<DialogPlace> open_dialogs() {
        std::string text(64 * 1024, '\0');
        text.resize(classic_dialogs_json(text.data(), text.size()));
        std::string error;
        PortJson    list;
        EXPECT_TRUE(json_parse("[" + text + "]", list, &error)) << error;
        std::vector<DialogPlace> out;
        for (const PortJson& entry : list.elements) {
            const PortJson& rect = json_member(entry, "rect");
            out.push_back({json_member(entry, "name").text, static_cast<int>(rect.elements[0].number),
                           static_cast<int>(rect.elements[2].number)});
        }
        return out;
    }

    std::vector<uint8_t>            screen_;
    test_support::TestSettingsStore settings_;
    bool                            started_ = false;
};

TEST_F(GameViewDrawing, TheFrameShowsTheMapAndItsUnitsAtEachWidth) {
    struct Case {
        int width;
        int view_rows;
    };
    for (const Case c : {Case{640, 400}, Case{1712, 480}}) {
        SCOPED_TRACE(c.width);
        start(c.width, 320, 256);
        expect_view_layout(c.width, c.view_rows);
        compose_screen_layers();
        // Above the console the whole width shows the map, the soldiers among it.
        EXPECT_GT(expect_map_shown(0, 0, c.width, 300), 0);
        if (c.width > 640) {
            // Beside the centred 640 console the map goes on down to the screen's last row.
            const int shift = (c.width - 640) / 2;
            EXPECT_EQ(expect_map_shown(0, 300, shift, 480), 0);
            EXPECT_EQ(expect_map_shown(shift + 640, 300, c.width, 480), 0);
        }
        // A click on the screen names the map point under it.
        int32_t mx = 0, my = 0;
        ASSERT_TRUE(view_screen_to_map(100, 50, &mx, &my));
        EXPECT_EQ(mx, static_cast<int32_t>(screen_position_x) + 100);
        EXPECT_EQ(my, static_cast<int32_t>(screen_position_y) + 50);
        stop_game_loop(4);
        end_game(1);
        started_ = false;
    }
}

TEST_F(GameViewDrawing, AWideScreenCentresTheConsoleAndAnchorsItsEdges) {
    start(640, 0, 0);
    const std::vector<DialogPlace> classic = open_dialogs();
    stop_game_loop(4);
    end_game(1);
    started_ = false;
    start(1712, 0, 0);
    const std::vector<DialogPlace> wide = open_dialogs();
    ASSERT_EQ(wide.size(), classic.size());
    ASSERT_FALSE(classic.empty());
    int named = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        SCOPED_TRACE(classic[i].name);
        ASSERT_EQ(wide[i].name, classic[i].name);
        // The resource line keeps its distance from the right edge, the status list from the left; the
        // rest of the console stands in the middle.
        const int by = classic[i].name == "statres" ? 1072 : classic[i].name == "statlb" ? 0 : 536;
        EXPECT_EQ(wide[i].left, classic[i].left + by);
        EXPECT_EQ(wide[i].right, classic[i].right + by);
        named += classic[i].name.empty() ? 0 : 1;
    }
    EXPECT_GE(named, 3);
    EXPECT_EQ(console_panel_shift(nullptr), 536);
    EXPECT_EQ(cursor_clip_rect().right, 1712);
}

TEST_F(GameViewDrawing, ZoomTwoDrawsTheMapOffScreenAndResamplesItIntoTheFrame) {
    for (const int width : {640, 1712}) {
        SCOPED_TRACE(width);
        start(width, 320, 256);
        // The camera's first pass in a game takes the stored zoom; the zoom is set after it.
        update_view_pass();
        set_zoom_now(2);
        update_view_pass();
        compose_screen_layers();
        ZoomPicture picture{};
        ASSERT_TRUE(zoom_cpu_picture(&picture));
        EXPECT_EQ(picture.resampled, 1u);
        double ox = 0, oy = 0, scale = 0;
        camera_view(&ox, &oy, &scale);
        ASSERT_EQ(scale, 2);
        const ZoomBuffer& z = picture.buffer;
        EXPECT_GE(z.width, width);
        EXPECT_EQ(z.x % 8, 0);
        EXPECT_EQ(z.y % 8, 0);
        // The off-screen view is the map itself from its origin, units and all.
        int units = 0, wrong = 0;
        for (int by = 0; by < z.height && z.y + by < map_size.height_pixels; ++by) {
            for (int bx = 0; bx < z.width && z.x + bx < map_size.width_pixels; ++bx) {
                const uint8_t p = picture.pixels[static_cast<size_t>(by) * z.width + bx];
                units += p == kUnitColour ? 1 : 0;
                wrong += p != kUnitColour && p != terrain_at(z.x + bx, z.y + by) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(units, 0);
        // Above the console each screen pixel is the buffer's pixel nearest its centre.
        expect_view_resamples(picture, width);
        // A click maps through the zoomed view.
        int32_t mx = 0, my = 0;
        ASSERT_TRUE(view_screen_to_map(100, 50, &mx, &my));
        EXPECT_EQ(mx, static_cast<int32_t>(std::floor(100.5 * scale + ox)));
        EXPECT_EQ(my, static_cast<int32_t>(std::floor(50.5 * scale + oy)));
        // The map rectangle in view (the minimap's box) is the zoomed one.
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        view_get_map_rect(&left, &top, &right, &bottom);
        EXPECT_EQ(left, static_cast<int32_t>(std::floor(ox)));
        EXPECT_EQ(top, static_cast<int32_t>(std::floor(oy)));
        EXPECT_EQ(right, static_cast<int32_t>(std::ceil(width * scale + ox)));
        EXPECT_EQ(bottom, static_cast<int32_t>(std::ceil(400 * scale + oy)));
        // Back at zoom 1 the classic view is drawn from its own cache, which kept up with the map.
        set_zoom_now(1);
        update_view_pass();
        invalidate_game_view();
        compose_screen_layers();
        EXPECT_FALSE(zoom_cpu_picture(&picture));
        expect_map_shown(0, 0, width, 300);
        stop_game_loop(4);
        end_game(1);
        started_ = false;
        forget_render_view();
        forget_zoom();
        reset_camera();
    }
}

TEST_F(GameViewDrawing, AWidthChangeInTheGameKeepsTheMapUnderTheClassicArea) {
    start(640, 800, 256);
    const std::vector<DialogPlace> before = open_dialogs();
    set_mouse_position(300, 200);
    // keyView from 640 on a display of 16:4.5 asks for 1,712; the loop's next pass lays the screen out.
    set_view_display_size(3840, 1080);
    EXPECT_TRUE(toggle_wide_view());
    EXPECT_EQ(pending_view_width(), 1712);
    update_view_pass();
    expect_view_layout(1712, 480);
    EXPECT_EQ(screen_position_x, 800u - 536u);
    int cx = 0, cy = 0;
    get_mouse_position(&cx, &cy);
    EXPECT_EQ(cx, 836);
    EXPECT_EQ(cy, 200);
    const std::vector<DialogPlace> after = open_dialogs();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        const int by = before[i].name == "statres" ? 1072 : before[i].name == "statlb" ? 0 : 536;
        EXPECT_EQ(after[i].left, before[i].left + by) << before[i].name;
    }
    compose_screen_layers();
    expect_map_shown(0, 0, 1712, 300);
    expect_map_shown(0, 300, 536, 480);
    // And back: the same map under the classic area, the console where it was.
    EXPECT_FALSE(toggle_wide_view());
    update_view_pass();
    EXPECT_EQ(screen_position_x, 800u);
    expect_view_layout(640, 400);
    const std::vector<DialogPlace> back = open_dialogs();
    ASSERT_EQ(back.size(), before.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].left, before[i].left) << before[i].name;
    }
    compose_screen_layers();
    expect_map_shown(0, 0, 640, 300);
    // The console hidden, the 640 view takes all 480 rows; shown again, the 400 above the console.
    set_console_hidden(true, true);
    expect_view_layout(640, 480);
    compose_screen_layers();
    expect_map_shown(0, 0, 640, 480);
    set_console_hidden(false, true);
    expect_view_layout(640, 400);
}

TEST_F(GameViewDrawing, TheLoopRedrawsAtTheFrameRateLimitsCadence) {
    test_support::FakeClock clock;
    start(640, 0, 0);
    // Without a limit the screen is drawn whenever something on it changed, and only then.
    set_frame_rate_setting(0);
    EXPECT_TRUE(redraw_game_screen());
    EXPECT_FALSE(screen_changed());
    EXPECT_FALSE(redraw_game_screen());
    invalidate_game_view();
    EXPECT_TRUE(redraw_game_screen());
    // At 60 a second a pass draws only when a present is due, changed or not.
    set_frame_rate_setting(1);
    EXPECT_TRUE(redraw_game_screen());
    invalidate_game_view();
    EXPECT_FALSE(redraw_game_screen());
    EXPECT_TRUE(screen_changed());
    test_support::FakeClock::advance_ms(17);
    EXPECT_TRUE(redraw_game_screen());
    EXPECT_FALSE(screen_changed());
    test_support::FakeClock::advance_ms(17);
    EXPECT_TRUE(redraw_game_screen());
}

// On a real X server the game's own frames reach the window as their palette lookup: a 1,712-wide game at one
// window pixel a frame pixel, then the same game at zoom 2, whose view is the resample of its off-screen
// buffer.
TEST_F(GameViewDrawing, UnderXvfbTheWideAndTheZoomedGameFramesReachTheWindow) {
    // The X server's GL driver keeps its blocks until the process ends; the copy that opens the window is not
    // checked for leaks on that account.
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::run_in_child([this] {
        test_support::VirtualDisplay server;
        if (!server.start("2560x1600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        const std::string display = ":" + std::to_string(server.number);
        plat::set_env("DISPLAY", display);
        std::string error;
        auto*       window = static_cast<SDL_Window*>(
            plat::create_game_window(&test_support::no_window_procedure, "VantrellGameViewX", false, &error));
        ASSERT_NE(window, nullptr) << error;
        ASSERT_FALSE(plat::windows_offscreen());
        create_frame_palette();
        ASSERT_TRUE(create_presenter(window, &error)) << error;
        SDL_ShowWindow(window);
        start(1712, 320, 256);
        compose_screen_layers();
        // One window pixel a frame pixel, the whole window on the server's screen.
        SDL_SetWindowPosition(window, 0, 0);
        SDL_SetWindowSize(window, 1712, 480);
        test_support::settle_window(300);
        FrameColour colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 13), 0};
        }
        set_frame_palette(colours, 0, 256);
        const PalettedFrame& frame = paletted_frame();
        ASSERT_EQ(frame.width, 1712);
        EXPECT_EQ(std::memcmp(frame.pixels, screen_.data(), static_cast<size_t>(1712) * 480), 0);
        const std::string folder = std::string(VANTRELL_BINARY_DIR) + "/test-output";
        plat::create_directories(folder);
        for (int i = 0; i < 2; ++i) {
            request_present();
            present_frame();
            test_support::settle_window(100);
        }
        test_support::expect_capture_shows_frame(display, "VantrellGameViewX", 1,
                                                 folder + "/game-view-1712.png");

        update_view_pass();
        set_zoom_now(2);
        update_view_pass();
        compose_screen_layers();
        ZoomPicture picture{};
        ASSERT_TRUE(zoom_cpu_picture(&picture));
        expect_view_resamples(picture, 1712);
        EXPECT_EQ(std::memcmp(frame.pixels, screen_.data(), static_cast<size_t>(1712) * 480), 0);
        for (int i = 0; i < 2; ++i) {
            request_present();
            present_frame();
            test_support::settle_window(100);
        }
        test_support::expect_capture_shows_frame(display, "VantrellGameViewX", 1,
                                                 folder + "/game-view-1712-zoom2.png");

        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(1);
        started_ = false;
        destroy_presenter();
        drop_frame_palette();
        test_support::close_test_window(window);
    });
}

}  // namespace

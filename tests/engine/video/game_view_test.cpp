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

#include "engine/base/screen.h"
#include "engine/console/console_state_record.h"
#include "engine/console/placebox.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/map/Gamemap.h"
#include "engine/map/fog_shade.h"
#include "engine/map/terrain_view.h"
#include "engine/map/view_services.h"
#include "engine/shell/wndproc.h"
#include "engine/video/cacheblit.h"
#include "engine/video/game_view.h"
#include "engine/video/game_view_record.h"
#include "engine/video/vidblit.h"
#include "engine/video/view_draw_events.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/base/port_json.h"
#include "port/console/port_console_spread.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_game_view.h"
#include "port/window/port_present.h"
#include "port/window/port_view_record.h"
#include "tests/support/child_process.h"
#include "tests/support/event_watch.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/screen_fade.h"
#include "tests/support/settings_store.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"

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
        set_initial_view_width(640);
        set_screen_buffer(nullptr);
        clear_screen_dirty();
        fight_game::FightGame::TearDown();
    }

    // A game on a screen `width` wide, its terrain painted so that every 8 x 8 picture differs, the whole map
    // seen, and the view at (x, y).
    void start(int width, int32_t x, int32_t y) {
        set_initial_view_width(width);
        started_ = start_stepped_game();
        ASSERT_TRUE(started_);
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

    // zoom_two_and_draw: the zoom set to 2 after the camera's first pass in the game (which takes the
    // stored zoom), and the screen composed with it.
    static void zoom_two_and_draw() {
        update_view_pass();
        set_zoom_now(2);
        update_view_pass();
        compose_screen_layers();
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

void paint_console_panel(DialogControl* d, int, int, const DlgRect*) {
    std::fill(d->dialog.back.data, d->dialog.back.data + size_t{d->dialog.back.width} * d->dialog.back.height,
              uint8_t{250});
}

// The console's minimap and command card reach up into the game view: a redraw of the view's terrain under
// them, of a few cells or of the whole view, draws them again over it, so the screen is what a first
// drawing of everything made of it.
TEST_F(GameViewDrawing, ARedrawOfTheViewUnderTheConsoleDrawsTheConsoleAgainOverIt) {
    start(640, 320, 256);
    // The dialogs' layer, which the stepped game leaves off, drawn over the view as in the program, whose
    // screen refresh draws the layers and then forgets what the dialogs had dirty.
    struct KeepLayers {
        ScreenLayer kept[kScreenLayerCount];
        KeepLayers() { std::memcpy(kept, screen_layers, sizeof kept); }
        ~KeepLayers() { std::memcpy(screen_layers, kept, sizeof kept); }
    } keep_layers;
    set_dialog_background(&screen_bitmap);
    dialog_layer_setup();
    // The fixture's console panels show nothing of their own: those that reach into the view are given a
    // picture of one colour, in place of their controls.
    for (DialogControl* d = first_open_dialog(); d != nullptr; d = next_open_dialog(d)) {
        if (d->rect.top < game_view_height && d->rect.bottom >= 300) {
            d->draw = paint_console_panel;
            for (DialogControl* c = d->dialog.first_child; c != nullptr; c = c->next) {
                c->draw = nullptr;  // the minimap's own picture changes with the map's redraws
            }
        }
    }
    dialogs_invalidate_all();
    refresh_screen();
    const std::vector<uint8_t> whole = screen_;
    // The rows of the view the console reaches into: some of their pixels are the console's, not the map's.
    const int top = 300, bottom = game_view_height;
    int       console = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < 640; ++x) {
            console += screen_at(x, y) != kUnitColour &&
                               screen_at(x, y) != terrain_at(static_cast<int>(screen_position_x) + x,
                                                             static_cast<int>(screen_position_y) + y)
                           ? 1
                           : 0;
        }
    }
    ASSERT_GT(console, 1000) << "no console in the view's lowest rows";
    const struct {
        const char* what;
        void (*dirty)();
    } cases[] = {
        {"cells under the card and the minimap", [] { mark_screen_dirty(0, 320, 639, 383); }},
        {"one cell under the card", [] { mark_screen_dirty(560, 368, 575, 383); }},
        {"the whole view", [] { mark_screen_dirty(0, 0, 639, game_view_height - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.dirty();
        refresh_screen();
        // The view's rows (the portrait below them talks, a picture of its own each frame).
        int differing = 0;
        for (size_t i = 0; i < size_t{640} * game_view_height; ++i) {
            differing += screen_[i] != whole[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << "pixels the redraw left unlike the first drawing";
    }
}

TEST_F(GameViewDrawing, ZoomTwoDrawsTheMapOffScreenAndResamplesItIntoTheFrame) {
    for (const int width : {640, 1712}) {
        SCOPED_TRACE(width);
        start(width, 320, 256);
        zoom_two_and_draw();
        ZoomPicture picture{};
        ASSERT_TRUE(zoom_cpu_picture(&picture));
        EXPECT_EQ(picture.resampled, 1u);
        double ox = 0, oy = 0, scale = 0;
        camera_view(&ox, &oy, &scale);
        ASSERT_EQ(scale, 2);
        // The window's record holds the same picture, placed as it was resampled, and the camera's place.
        const PresentViewRecord& shown = present_view_record();
        EXPECT_EQ(shown.picture.pixels, picture.pixels);
        EXPECT_EQ(shown.picture.width * 10000 + shown.picture.height,
                  picture.buffer.width * 10000 + picture.buffer.height);
        EXPECT_EQ(shown.picture.version, picture.resampled);
        EXPECT_EQ(shown.picture.origin_x, picture.buffer.x);
        EXPECT_EQ(shown.picture.origin_y, picture.buffer.y);
        EXPECT_EQ(shown.picture.camera_x, picture.origin_x);
        EXPECT_EQ(shown.picture.camera_y, picture.origin_y);
        EXPECT_EQ(shown.picture.zoom, 2);
        EXPECT_EQ(shown.picture.clip_height, picture.rows);
        EXPECT_EQ(shown.camera_x, ox);
        EXPECT_EQ(shown.camera_y, oy);
        EXPECT_EQ(shown.camera_scale, 2);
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
        // A click maps through the zoomed view, the centre of its pixel through the camera, at the view's
        // corners as in its middle.
        const struct { int sx, sy; } clicks[] = {{100, 50}, {0, 0}, {width - 1, 399}, {width / 2 + 1, 7}};
        for (const auto& click : clicks) {
            int32_t mx = 0, my = 0;
            ASSERT_TRUE(view_screen_to_map(click.sx, click.sy, &mx, &my)) << click.sx << "," << click.sy;
            EXPECT_EQ(mx, static_cast<int32_t>(std::floor((click.sx + 0.5) * scale + ox))) << click.sx;
            EXPECT_EQ(my, static_cast<int32_t>(std::floor((click.sy + 0.5) * scale + oy))) << click.sy;
        }
        int32_t mx = 0, my = 0;
        EXPECT_FALSE(view_screen_to_map(width, 50, &mx, &my)) << "right of the view";
        EXPECT_FALSE(view_screen_to_map(100, game_view_height, &mx, &my)) << "below the view";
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
        EXPECT_EQ(present_view_record().picture.pixels, nullptr) << "nothing zoomed for the window to show";
        EXPECT_EQ(present_view_record().camera_scale, 1);
        expect_map_shown(0, 0, width, 300);
        // The classic view maps a click and gives its rectangle from the screen position again.
        ASSERT_TRUE(view_screen_to_map(100, 50, &mx, &my));
        EXPECT_EQ(mx, static_cast<int32_t>(screen_position_x) + 100);
        EXPECT_EQ(my, static_cast<int32_t>(screen_position_y) + 50);
        view_get_map_rect(&left, &top, &right, &bottom);
        EXPECT_EQ(std::vector<int32_t>({left, top, right, bottom}),
                  std::vector<int32_t>({static_cast<int32_t>(screen_position_x),
                                        static_cast<int32_t>(screen_position_y),
                                        static_cast<int32_t>(screen_position_x) + width - 1,
                                        static_cast<int32_t>(screen_position_y) + game_view_height - 1}));
        stop_game_loop(4);
        end_game(1);
        started_ = false;
        forget_render_view();
        forget_zoom();
        reset_camera();
    }
}

// Each drawing of the game view tells the view and then the scene recorder its four steps once, in order, and
// the view's own listener puts the zoomed view in place at the first and the classic one back at the last:
// the record says the zoom was on and nothing is left installed.
TEST_F(GameViewDrawing, EachDrawingTellsTheViewItsFourStepsInOrder) {
    start(640, 320, 256);
    update_view_pass();
    set_zoom_now(2);
    update_view_pass();
    {
        test_support::EventWatch<GameViewDrawStep, GameViewDrawStepPlace> watch(game_view_draw_step);
        EXPECT_TRUE(watch.filled(GameViewDrawStepPlace::view));
        EXPECT_TRUE(watch.filled(GameViewDrawStepPlace::scene));
        compose_screen_layers();
        const GameViewDrawStep::Stage expected[] = {
            GameViewDrawStep::Stage::begun, GameViewDrawStep::Stage::terrain_copied,
            GameViewDrawStep::Stage::sprites_drawn, GameViewDrawStep::Stage::fog_drawn};
        ASSERT_EQ(watch.heard.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(watch.heard[i].place,
                      i % 2 == 0 ? GameViewDrawStepPlace::view : GameViewDrawStepPlace::scene)
                << i;
            EXPECT_EQ(watch.heard[i].event.stage, expected[i / 2]) << i;
        }
    }
    EXPECT_TRUE(game_view_record.zoom_on);
    EXPECT_FALSE(game_view_record.zoom_installed);
    ZoomPicture picture{};
    ASSERT_TRUE(zoom_cpu_picture(&picture));
    EXPECT_EQ(picture.resampled, 1u);
}

// The placement box's picture as its layer draws it, on a blank surface of its own size.
std::vector<uint8_t> placement_picture() {
    ScreenLayer&         layer = screen_layers[kPlacementLayer];
    std::vector<uint8_t> pixels(static_cast<size_t>(layer.width) * layer.height, 0);
    CBitmap              surface{layer.width, layer.height, pixels.data()};
    CBitmap* const       kept  = current_surface;
    const ScreenLayer    saved = layer;
    current_surface            = &surface;
    layer.x                    = 0;
    layer.y                    = 0;
    const LayerArea area       = {0,
                                  0,
                                  static_cast<int16_t>(layer.width - 1),
                                  static_cast<int16_t>(layer.height - 1),
                                  static_cast<int16_t>(layer.width),
                                  static_cast<int16_t>(layer.height)};
    layer.draw(layer.user, &area);
    layer           = saved;
    current_surface = kept;
    return pixels;
}

// The zoomed view ends with its game: a game that follows, until it draws its first frame, snaps the
// placement box and maps the pointer through its own classic view, not the camera of the game before.
TEST_F(GameViewDrawing, TheZoomedViewEndsWithItsGame) {
    start(640, 320, 256);
    zoom_two_and_draw();
    ASSERT_TRUE(zoom_view_on());
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(1);
    started_ = false;
    EXPECT_FALSE(zoom_view_on());
    ZoomPicture picture{};
    EXPECT_FALSE(zoom_cpu_picture(&picture));
    EXPECT_EQ(present_view_record().picture.pixels, nullptr) << "the window keeps no picture of the game";
}

TEST_F(GameViewDrawing, ZoomedThePlacementBoxSnapsThroughTheCameraAndIsDrawnIntoTheZoomedView) {
    start(640, 320, 256);
    zoom_two_and_draw();
    ASSERT_TRUE(zoom_view_on());
    double ox = 0, oy = 0, scale = 0;
    camera_view(&ox, &oy, &scale);
    ASSERT_EQ(scale, 2);
    const auto mouse = [](int x, int y) {
        engine_window_proc(nullptr, plat::kMsgMouseMove, 0, plat::pack_position(x, y));
        update_placement_box();
    };
    mouse(100, 100);
    begin_building_placement(0, fight_game::kSoldier);
    ASSERT_TRUE(is_placing_building());
    const ScreenLayer& layer = screen_layers[kPlacementLayer];
    // The layer stands at the tile less the classic screen position, less the same centring margin for
    // every tile.
    int margin_x = 0, margin_y = 0;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{100, 100}, {5, 7}, {31, 250}, {600, 40}}) {
        SCOPED_TRACE(testing::Message() << "mouse at " << x << ", " << y);
        mouse(x, y);
        const int32_t mx = static_cast<int32_t>(std::floor((x + 0.5) * scale + ox));
        const int32_t my = static_cast<int32_t>(std::floor((y + 0.5) * scale + oy));
        int16_t       tx = 0, ty = 0;
        placement_tile(&tx, &ty);
        EXPECT_EQ(tx, mx / 32);
        EXPECT_EQ(ty, my / 32);
        ASSERT_EQ(layer.on, 1);
        const int dx = tx * 32 - static_cast<int>(screen_position_x) - layer.x;
        const int dy = ty * 32 - static_cast<int>(screen_position_y) - layer.y;
        if (x == 100) {
            margin_x = dx;
            margin_y = dy;
        }
        EXPECT_EQ(dx, margin_x);
        EXPECT_EQ(dy, margin_y);
    }
    mouse(100, 100);
    // The next pass draws the box into the off-screen view at its map place, and the compositor does not
    // draw it again at its classic place: the screen is the resampled picture all over.
    invalidate_game_view();
    compose_screen_layers();
    ZoomPicture picture{};
    ASSERT_TRUE(zoom_cpu_picture(&picture));
    const std::vector<uint8_t> box = placement_picture();
    const int                  bx  = layer.x + static_cast<int>(screen_position_x) - picture.buffer.x;
    const int                  by  = layer.y + static_cast<int>(screen_position_y) - picture.buffer.y;
    ASSERT_GE(bx, 0);
    ASSERT_GE(by, 0);
    int shown = 0, wrong = 0;
    for (int j = 0; j < layer.height; ++j) {
        for (int i = 0; i < layer.width; ++i) {
            const uint8_t want = box[static_cast<size_t>(j) * layer.width + i];
            if (want != 0) {
                ++shown;
                wrong += picture.pixels[static_cast<size_t>(by + j) * picture.buffer.width + bx + i] != want;
            }
        }
    }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(wrong, 0);
    ASSERT_LT(layer.y + layer.height, 300) << "the box's classic place lies in the rows compared below";
    expect_view_resamples(picture, 640);
    EXPECT_FALSE(take_layer_drawn(kPlacementLayer)) << "the compositor took the flag";
    cancel_building_placement();
    free_placement_pictures();
}

TEST_F(GameViewDrawing, TheScenesMaskNarrowsToWhereTheResampledViewStillShows) {
    start(640, 320, 256);
    std::vector<uint8_t> mask(640 * 480, 1);
    clear_cover_mask();
    EXPECT_FALSE(narrow_scene_mask_for_zoom(mask.data(), 640, 480)) << "no zoomed picture yet";
    zoom_two_and_draw();
    ZoomPicture picture{};
    ASSERT_TRUE(zoom_cpu_picture(&picture));
    ASSERT_EQ(picture.rows, 400);
    // Drawn over the view after the resample (a dialog, say): those pixels are the frame's own; the scene's
    // mask leaves out a block of its own.
    for (int y = 50; y < 60; ++y) {
        for (int x = 100; x < 200; ++x) {
            screen_[static_cast<size_t>(y) * 640 + x] ^= 0x55;
        }
    }
    for (int y = 200; y < 210; ++y) {
        std::memset(mask.data() + y * 640 + 300, 0, 20);
    }
    EXPECT_FALSE(narrow_scene_mask_for_zoom(mask.data(), 848, 480)) << "a mask of another width";
    EXPECT_FALSE(narrow_scene_mask_for_zoom(nullptr, 640, 480));
    ASSERT_TRUE(narrow_scene_mask_for_zoom(mask.data(), 640, 480));
    const uint8_t* cover = cover_mask_bytes();
    int            wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool    drawn_over = y >= 50 && y < 60 && x >= 100 && x < 200;
            const bool    left_out   = y >= 200 && y < 210 && x >= 300 && x < 320;
            const uint8_t want       = y < 400 && !drawn_over && !left_out ? 1 : 0;
            wrong += cover[static_cast<size_t>(y) * 640 + x] != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(narrow_scene_mask_for_zoom(mask.data(), 640, 480)) << "the same again changes nothing";
    clear_cover_mask();
}

TEST_F(GameViewDrawing, AWidthChangeInTheGameKeepsTheMapUnderTheClassicArea) {
    start(640, 800, 256);
    const std::vector<DialogPlace> before = open_dialogs();
    // The pointer where the mouse messages left it, far from where the game last put it.
    set_mouse_position(20, 30);
    set_last_mouse_position(300, 200);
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

// Between two vision frames nothing but the images' own moves marks the view: each paced present still shows
// the soldiers and shots where the game has them, the picture a whole redraw makes at that frame.
TEST_F(GameViewDrawing, EachPacedPresentShowsTheUnitsWhereTheyAreNow) {
    test_support::FakeClock clock;
    start(640, 320, 256);
    set_frame_rate_setting(1);
    ASSERT_TRUE(redraw_game_screen());
    const size_t         view_bytes = static_cast<size_t>(screen_bitmap.width) * game_view_height;
    std::vector<uint8_t> last(screen_.begin(), screen_.begin() + static_cast<std::ptrdiff_t>(view_bytes));
    int                  changed = 0, stale = 0;
    for (int n = 0; n < 60; ++n) {
        ASSERT_EQ(run_headless_frames(1), 1);
        test_support::FakeClock::advance_ms(17);
        ASSERT_TRUE(redraw_game_screen());
        const std::vector<uint8_t> shown(screen_.begin(),
                                         screen_.begin() + static_cast<std::ptrdiff_t>(view_bytes));
        changed += shown != last ? 1 : 0;
        invalidate_game_view();
        compose_screen_layers();
        last.assign(screen_.begin(), screen_.begin() + static_cast<std::ptrdiff_t>(view_bytes));
        stale += shown != last ? 1 : 0;
    }
    // The 100-frame vision pass ran on the first frame only: the changes are the images' own.
    EXPECT_GT(changed, 10);
    EXPECT_EQ(stale, 0);
}

// On a real X server the game's own frames reach the window as their palette lookup: a 1,712-wide game at one
// window pixel a frame pixel, then the same game at zoom 2, whose view is the resample of its off-screen
// buffer.
TEST_F(GameViewDrawing, UnderXvfbTheWideAndTheZoomedGameFramesReachTheWindow) {
    // The X server's GL driver keeps its blocks until the process ends; the copy that opens the window is not
    // checked for leaks on that account.
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::run_in_child([this] {
        test_support::XvfbWindow x;
        if (!x.start_server("2560x1600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open("VantrellGameViewX"));
        start(1712, 320, 256);
        compose_screen_layers();
        // One window pixel a frame pixel, the whole window on the server's screen.
        SDL_SetWindowPosition(x.window(), 0, 0);
        SDL_SetWindowSize(x.window(), 1712, 480);
        test_support::settle_window();
        FrameColour colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 13), 0};
        }
        set_frame_palette(colours, 0, 256);
        const PalettedFrame& frame = paletted_frame();
        ASSERT_EQ(frame.width, 1712);
        EXPECT_EQ(std::memcmp(frame.pixels, screen_.data(), static_cast<size_t>(1712) * 480), 0);
        const uint64_t plain_draws = render_view_draw_count();
        for (int i = 0; i < 2; ++i) {
            request_present();
            present_frame();
            test_support::settle_window();
        }
        EXPECT_EQ(render_view_draw_count(), plain_draws) << "unzoomed, the plain frame is drawn";
        test_support::expect_capture_shows_frame(x.display(), "VantrellGameViewX", 1,
                                                 x.output_path("game-view-1712.png"));

        // Zoomed, the renderer draws the render view: the off-screen map under the frame, which shows
        // wherever the cover mask leaves it (everywhere on the software path): the capture is the nearest
        // resample of the off-screen buffer.
        zoom_two_and_draw();
        ZoomPicture picture{};
        ASSERT_TRUE(zoom_cpu_picture(&picture));
        expect_view_resamples(picture, 1712);
        EXPECT_EQ(std::memcmp(frame.pixels, screen_.data(), static_cast<size_t>(1712) * 480), 0);
        const uint64_t zoomed_draws = render_view_draw_count();
        for (int i = 0; i < 2; ++i) {
            request_present();
            present_frame();
            test_support::settle_window();
        }
        EXPECT_EQ(render_view_draw_count(), zoomed_draws + 2) << "each zoomed present drew the render view";
        test_support::expect_capture_shows_frame(x.display(), "VantrellGameViewX", 1,
                                                 x.output_path("game-view-1712-zoom2.png"));

        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(1);
        started_ = false;
    });
}

}  // namespace

/*
 * Builds tiny synthetic tilesets and maps whose pixel values can be worked out by hand, then
 * checks the minimap against them: its scale, terrain and fog, pings, unit marks and the console
 * panel. The fixture fills global engine state (tileset, map grid, tile flags, view bits), and a
 * test then sets the scale, paints and reads single pixels of the shared composite. The scale must
 * be set again after a change of map size, because reading a pixel uses the scale's width as the
 * row length. The marks and panel fixtures build on the same base, adding a unit scene and a small
 * archive of panel art.
 */
#include "engine/map/minimap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/minimap_panel.h"
#include "engine/map/Gamemap.h"
#include "engine/map/light.h"
#include "engine/map/los.h"
#include "engine/map/map_events.h"
#include "engine/map/terrain_view.h"
#include "engine/map/view_services.h"
#include "engine/net/TurnBuffer.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "port/game/port_minimap.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/event_watch.h"
#include "tests/support/queued_commands.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_pcx.h"

namespace {

using namespace dialog_test;

// Mini-tile picture p's byte 55 (its row 6, column 7) is 100 + p; megatile m's mini-tile (r, c) is picture
// (m + r + 2c) % 5: every minimap pixel tells which tile and which mini-tile it sampled.
class Minimap : public DialogStage {
protected:
    // Map tiles take the numbers 0 to 6. In make_map a step right adds 1 and a step down adds 3,
    // modulo 7, so adjacent tiles never share a megatile and sampling the neighbouring tile shows
    // up as a wrong pixel in most places.
    static constexpr int kMegatiles = 7;

    void SetUp() override {
        DialogStage::SetUp();
        // The colour row's cycling ranges are the tileset's: this one cycles, whatever map ran before.
        old_tileset_      = map_tileset_index;
        map_tileset_index = 0;
        tileset.minitile_pictures.assign(5 * 64, 0);
        for (int p = 0; p < 5; ++p) {
            tileset.minitile_pictures[p * 64 + 55] = static_cast<uint8_t>(100 + p);
        }
        // A game an earlier test left loaded keeps its tileset's block until the next game: give it back
        // first.
        if (tileset.picture_refs != nullptr) {
            kovel_free(tileset.picture_refs, "Gamemap", __LINE__, 0);
        }
        // Sixteen four-byte references per megatile make 64 bytes. The block comes from
        // kovel_alloc because TearDown, or the next SetUp, gives it back with kovel_free.
        tileset.picture_refs = kovel_alloc(kMegatiles * 64, "minimap_test", __LINE__, 0);
        auto* refs           = static_cast<uint32_t*>(tileset.picture_refs);
        for (int m = 0; m < kMegatiles; ++m) {
            for (int i = 0; i < 16; ++i) {
                // The picture number sits above bit 0, which stays clear. For m = 1 and i = 6 the
                // mini-tile is row 1, column 2: (1 + 1 + 4) % 5 = 1, stored as 2.
                refs[m * 16 + i] = static_cast<uint32_t>(((m + i / 4 + 2 * (i % 4)) % 5) << 1);
            }
        }
        tileset.megatile_count = kMegatiles;
        for (int i = 0; i < 256; ++i) {
            // Row 15 of the shading table inverts a colour, so a pixel darkened by the fog is told
            // from a plain one: the samples 100 to 104 become 155 to 151, and the two ranges do
            // not overlap.
            shading_table[15 * 256 + i] = static_cast<uint8_t>(255 - i);
        }
        clear_colour_cycling();
        // A tile flag with bit 0x01 means unseen by the viewer, and one with 0x100 means
        // unexplored. The fog test combines these two bits to get its three states.
        view_unseen_bits       = 0x01;
        view_unexplored_bits   = 0x100;
        local_player_slot      = 0;
        minimap_terrain_hidden = false;
        minimap_alliance_mode  = 0;
        std::memset(minimap_pings, 0, sizeof minimap_pings);  // a trigger may have pinged without a panel
        make_map(64, 64);
    }
    void TearDown() override {
        free_minimap();
        set_minimap_shapes({});
        kovel_free(tileset.picture_refs, "minimap_test", __LINE__, 0);
        // The pointer must be null after the free: SetUp frees any block it still finds here, so a
        // stale pointer would be freed twice.
        tileset.picture_refs = nullptr;
        tileset.minitile_pictures.clear();
        tileset.megatile_count = 0;
        map_megatile_grid.clear();
        map_tile_flags.clear();
        reset_terrain_view();
        hide_game_view();
        screen_position_x = screen_position_y = 0;
        previous_view_x = previous_view_y = 0;
        view_tile_x = view_tile_y = cache_tile_x = cache_tile_y = 0;
        set_map_size(0, 0);
        view_unseen_bits     = 0x01;
        view_unexplored_bits = 0x100;
        map_tileset_index    = old_tileset_;
        DialogStage::TearDown();
    }
    int32_t     old_tileset_ = 0;
    // Makes a w x h map in plain sight (all flags 0) with the view at the origin. It leaves the
    // minimap's scale alone, so a test calls setup_minimap_scale or init_minimap afterwards,
    // before it reads the composite.
    static void make_map(int w, int h) {
        set_map_size(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        map_megatile_grid.assign(static_cast<size_t>(w) * h, 0);
        map_tile_flags.assign(static_cast<size_t>(w) * h, 0);
        for (int i = 0; i < w * h; ++i) {
            map_megatile_grid[i] = static_cast<uint16_t>((i % w + 3 * (i / w)) % kMegatiles);
        }
        set_terrain_view_size(640, 400);
        view_tile_x = view_tile_y = 0;
        // The limits come after the map size and the view size, since they follow from both.
        init_view_limits();
        show_game_view();
    }
    // The colour expected for mini-tile (r, c) of map tile (tx, ty), worked out from the grid by
    // the same formula SetUp used for the references, without going through the minimap's own
    // code.
    static uint8_t sample(int tx, int ty, int r, int c) {
        const int m = map_megatile_grid[ty * map_size.width_tiles + tx];
        return static_cast<uint8_t>(100 + (m + r + 2 * c) % 5);
    }
    static uint8_t composite(int x, int y) {
        return minimap_composite[static_cast<size_t>(y) * minimap_scale.width + x];
    }
};

TEST_F(Minimap, EveryMapSideGetsAScaleThatFits) {
    // The longer side must fit in 128 pixels. Small maps are doubled (shift 1) and large ones take
    // every step-th tile: 600 tiles at step 4 would need 150 pixels, so the step is 8 and the side
    // 75. A minimap pixel spans (32 * step) >> shift map pixels, 256 here. Odd remainders are cut:
    // 1000 / 16 gives 62.
    const struct {
        int w, h, step, shift, map_pixels, width, height;
    } cases[] = {
        {64, 64, 1, 1, 16, 128, 128},  {96, 128, 1, 0, 32, 96, 128},      {256, 192, 2, 0, 64, 128, 96},
        {600, 600, 8, 0, 256, 75, 75}, {1024, 1024, 8, 0, 256, 128, 128}, {2048, 1000, 16, 0, 512, 128, 62},
        {20, 12, 1, 1, 16, 40, 24},    {80, 40, 1, 0, 32, 80, 40},        {200, 150, 2, 0, 64, 100, 75},
    };
    for (const auto& c : cases) {
        make_map(c.w, c.h);
        setup_minimap_scale();
        EXPECT_EQ(minimap_scale.step, c.step) << c.w << "x" << c.h;
        EXPECT_EQ(minimap_scale.shift, c.shift) << c.w << "x" << c.h;
        EXPECT_EQ(minimap_scale.map_pixels, c.map_pixels) << c.w << "x" << c.h;
        EXPECT_EQ(minimap_scale.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(minimap_scale.height, c.height) << c.w << "x" << c.h;
        int w = 0, h = 0, s = 0;
        EXPECT_TRUE(minimap_geometry(&w, &h, &s));
        EXPECT_EQ(std::vector<int>({w, h, s}), std::vector<int>({c.width, c.height, c.map_pixels}));
        EXPECT_EQ(minimap_composite.size(), static_cast<size_t>(c.width) * c.height);
    }
}

// The panel on the console hears of the minimap's new size and of each repaint of its picture, once each.
TEST_F(Minimap, ANewSizeAndARepaintAreToldToThePanelOnceEach) {
    // The watches start before the size changes, so both the resize and the repaint below fall
    // within what they hear.
    test_support::EventWatch<MinimapResized, MinimapResizedPlace>               resized(minimap_resized);
    test_support::EventWatch<MinimapPictureChanged, MinimapPictureChangedPlace> pictures(
        minimap_picture_changed);
    EXPECT_TRUE(resized.filled(MinimapResizedPlace::console_panel));
    EXPECT_TRUE(pictures.filled(MinimapPictureChangedPlace::console_panel));
    make_map(96, 128);
    setup_minimap_scale();
    ASSERT_EQ(resized.heard.size(), 1u);
    EXPECT_EQ(resized.heard[0].event.width, 96);
    EXPECT_EQ(resized.heard[0].event.height, 128);
    EXPECT_TRUE(pictures.heard.empty()) << "a new size alone repaints nothing";
    minimap_redraw_all();
    EXPECT_EQ(pictures.heard.size(), 1u);
    EXPECT_EQ(resized.heard.size(), 1u);
}

TEST_F(Minimap, TerrainSamplesItsTilesAndTheFogShowsThreeStates) {
    // A colour that cycles on the tileset would flicker: the nearest colour that holds still stands in.
    for (int i = 0; i < 256; ++i) {
        // In a grey ramp the distance between two colours is simply the difference of their
        // indexes, which lets the check below compare |to - c| with |j - c|. Less-or-equal accepts
        // either of two equally near colours.
        tileset.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    }
    build_minimap_colour_row(nullptr);
    int cycling = 0;
    for (int c = 0; c < 256; ++c) {
        if (tileset_colour_cycles(c) == 0) {
            EXPECT_EQ(minimap_colours[0][c], c);
            continue;
        }
        ++cycling;
        const int to = minimap_colours[0][c];
        EXPECT_EQ(tileset_colour_cycles(to), 0) << c;
        for (int j = 0; j < 256; ++j) {
            if (tileset_colour_cycles(j) == 0) {
                EXPECT_LE(std::abs(to - c), std::abs(j - c)) << c << " has a nearer still colour " << j;
            }
        }
    }
    EXPECT_GT(cycling, 0) << "the tileset has cycling colours to map";
    // Minimap::TearDown does not touch the palette, so the grey ramp is cleared here.
    std::memset(tileset.palette, 0, sizeof tileset.palette);
    // 64 x 64: each tile is 2 x 2 pixels from the mini-tiles of its top-left quarter.
    setup_minimap_scale();
    map_tile_flags[3 * 64 + 3] = 0x101;  // neither seen nor explored
    map_tile_flags[3 * 64 + 4] = 0x001;  // explored, not seen now
    minimap_paint_terrain();
    minimap_paint_fog();
    // The first 6 x 6 tiles hold both fogged tiles and plain ones around them, so fog that spills
    // over a tile's border fails as well.
    for (int ty = 0; ty < 6; ++ty) {
        for (int tx = 0; tx < 6; ++tx) {
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) {
                    uint8_t want = sample(tx, ty, r, c);
                    if (tx == 3 && ty == 3) {
                        want = interface_colour(15);
                    } else if (tx == 4 && ty == 3) {
                        // Tile (4, 3) is megatile (4 + 9) % 7 = 6; its mini-tile (0, 0) samples
                        // 100 + 6 % 5 = 101 and shows as 154 through the inverting row.
                        want = static_cast<uint8_t>(255 - want);
                    }
                    ASSERT_EQ(composite(2 * tx + c, 2 * ty + r), want) << tx << "," << ty << " " << r << c;
                }
            }
        }
    }
    // A 256 x 192 map: every second tile, mini-tile (0, 0).
    make_map(256, 192);
    setup_minimap_scale();
    minimap_paint_terrain();
    minimap_paint_fog();
    // Pixel (5, 7) stands for tile (10, 14), which is megatile 52 % 7 = 3, so it reads 103. Pixel
    // (127, 95) is the last of the 128 x 96 picture and checks the far corner.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 7}, std::pair{127, 95}}) {
        EXPECT_EQ(composite(x, y), sample(2 * x, 2 * y, 0, 0)) << x << "," << y;
    }
    // With the terrain hidden the composite is palette index 0 under the marks.
    minimap_terrain_hidden = true;
    // The terrain is not painted again: the fog pass alone has to turn the composite to 0 when the
    // terrain is hidden.
    minimap_paint_fog();
    EXPECT_EQ(std::count(minimap_composite.begin(), minimap_composite.end(), 0),
              static_cast<long>(minimap_composite.size()));
}

TEST_F(Minimap, PingsTakeTheFirstFreeEntryAndEndAfterTheirFrames) {
    setup_minimap_scale();
    for (int i = 0; i < 17; ++i) {
        // Ping i lies on tile (i, 2), since 32 map pixels make a tile. Entry 3 therefore holds the
        // ping of tile 3, which shows that free entries are taken in order.
        add_minimap_ping(32 * i, 64, 17);
    }
    int active = 0;
    for (const MinimapPing& p : minimap_pings) {
        active += p.active;
    }
    EXPECT_EQ(active, 16) << "a 17th ping is dropped";
    // On a 64 x 64 map a tile is 2 pixels, so tile (3, 2) is pixel (6, 4) and the entry holds
    // (-58, -60). Negative positions are normal here.
    EXPECT_EQ(minimap_pings[3].x, ((3 << 1) / 1) - 64) << "the tile's minimap pixel less 64";
    EXPECT_EQ(minimap_pings[3].y, (2 << 1) - 64);
    int ticks = 0;
    // The bound of 100 ends the loop if a ping never expires, so the test fails instead of
    // hanging.
    while (minimap_pings[0].active && ticks < 100) {
        minimap_ping_tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 20) << "frames 0 to 19, then gone";
}

// --- unit marks on a scene with units

class MinimapMarks : public Minimap {
protected:
    void SetUp() override {
        Minimap::SetUp();
        scene_.start();
        // Every player's bit is set, so the viewer shares the sight of them all; the cloak check
        // later narrows this to player 0.
        view_unseen_bits  = 0xFF;
        local_player_slot = 0;
        for (int p = 0; p < 12; ++p) {
            // Distinct colours let a test find a player's marks by value: player 1 draws in 61.
            player_minimap_colors[p] = static_cast<uint8_t>(60 + p);
        }
        clear_minimap_colour_hooks();
        setup_minimap_scale();
    }
    void TearDown() override {
        // A test may register the built-in hooks and change the dot colours; both are global and
        // would otherwise recolour the marks of later tests.
        clear_minimap_colour_hooks();
        minimap_dots = {};
        Minimap::TearDown();
    }
    unit_scene::Scene scene_;
};

TEST_F(MinimapMarks, MarksTakeTheirPlayersColoursSizesAndSkips) {
    using namespace unit_scene;
    make_map(64, 64);
    setup_minimap_scale();
    CUnit* own         = seen_unit(kSoldier, 200, 200, 0);
    CUnit* enemy       = seen_unit(kSoldier, 600, 400, 1);
    CUnit* hall        = seen_unit(kHall, 1000, 800, 1);
    CUnit* skipped     = seen_unit(kSoldier, 1600, 1600, 1);
    skipped->unit_type = 105;  // a type that never gets a mark
    // With the composite at 0 and no terrain painted, what box_of finds comes from the marks
    // alone.
    std::fill(minimap_composite.begin(), minimap_composite.end(), 0);
    minimap_draw_units();
    // Gives the inclusive left, top, right and bottom of all pixels of one colour, over all marks
    // that share it. A colour that is absent gives {999, 999, -1, -1}.
    const auto box_of = [](uint8_t colour) {
        int l = 999, t = 999, r = -1, b = -1;
        for (int y = 0; y < minimap_scale.height; ++y) {
            for (int x = 0; x < minimap_scale.width; ++x) {
                if (composite(x, y) == colour) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
                }
            }
        }
        return std::vector<int>{l, t, r, b};
    };
    // A soldier of 16 x 16 at (200, 200): left (200 - 8) x 2 / 32 = 12, 2 x 2 pixels.
    EXPECT_EQ(box_of(interface_colour(18)), (std::vector<int>{12, 12, 13, 13})) << "own units";
    const UnitPlacementBox hall_box = unit_placement_box(kHall);
    // The factor of 2 / 32 is this map's scale. A 16-pixel soldier would come out 1 pixel wide and
    // is raised to the minimum of 2.
    const int              hall_w   = std::clamp(((hall_box.width & 0xFF) << 1) / 32, 2, 4);
    const int              hall_l   = ((hall->sprite->x - (hall_box.width & 0xFF) / 2) << 1) / 32;
    const std::vector<int> marks    = box_of(61);
    // The enemy soldier and the hall both draw in 61, so the box spans the two: its left edge is
    // the soldier's, (600 - 8) * 2 / 32 = 37, and its right edge the hall's.
    EXPECT_EQ(marks[0],
              std::min(((600 - (unit_placement_box(kSoldier).width & 0xFF) / 2) << 1) / 32, hall_l));
    EXPECT_EQ(marks[2], hall_l + hall_w - 1) << "a building's mark is 2 to 4 pixels wide";
    uint8_t vis   = 0;
    int32_t count = 0;
    get_minimap_unit_stats(&vis, &count);
    EXPECT_EQ(count, 3) << "type 105 is never drawn";
    // The bytes are folded together with XOR: three of 0xFF leave 0xFF, while a fourth one, from
    // the skipped unit, would cancel them to 0.
    EXPECT_EQ(vis, 0xFF ^ 0xFF ^ 0xFF) << "the visibility bytes of the units considered (not type 105)";

    // A cloaked unit shows only to players that detect it; the alliance mode colours by relation.
    enemy->status |= kUnitCloakBits;
    enemy->visibility     = 0xFE;  // player 0 does not detect it
    // With all bits still set, the other players' detection bits in 0xFE would keep the cloaked
    // unit in view.
    view_unseen_bits      = 0x01;  // the viewer is player 0 alone (the scene shares every player's sight)
    minimap_alliance_mode = 1;
    std::fill(minimap_composite.begin(), minimap_composite.end(), 0);
    minimap_draw_units();
    get_minimap_unit_stats(&vis, &count);
    EXPECT_EQ(count, 2);
    // The left edge is now the hall's own, where the soldier's stood before: the cloaked unit has
    // left no pixel in the enemy colour.
    EXPECT_EQ(box_of(interface_colour(20))[0], hall_l) << "the enemy's hall in the enemy colour";
    (void)own;

    // Dot colours from the HUD design pass the hook chain; in a replay every mark keeps the game's.
    register_builtin_minimap_hooks();
    minimap_dots.own      = 230;
    minimap_alliance_mode = 0;
    std::fill(minimap_composite.begin(), minimap_composite.end(), 0);
    minimap_draw_units();
    // The same box as at the start: a dot colour changes the mark's colour and neither its place
    // nor its size.
    EXPECT_EQ(box_of(230), (std::vector<int>{12, 12, 13, 13}));
}

// --- the panel

class MinimapPanel : public Minimap {
protected:
    void SetUp() override {
        Minimap::SetUp();
        const BuiltinDialog* row = find_builtin_dialog_row("rez\\minimap.bin");
        ASSERT_NE(row, nullptr);
        // Twenty frames match the 20 ticks a ping lives. Their values 8 to 11 stand for the first
        // four colours of a row, so a value less 8 is the column in the colour table below.
        std::vector<fixture::GrpFrameImage> frames(20);
        for (fixture::GrpFrameImage& f : frames) {
            f.width  = 2;
            f.height = 2;
            f.pixels = {8, 9, 10, 11};
        }
        // Nineteen rows of 8 colours, one row per kind of ping. Each entry equals row * 8 +
        // column, so a drawn pixel names the row and column it came from.
        std::vector<uint8_t> colours(19 * 8);
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i] = static_cast<uint8_t>(i);
        }
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "Panel.mpq",
                                       {{"rez\\minimap.bin", builtin_dialog_bytes(*row)},
                                        {"game\\blink.grp", fixture::write_grp(2, 2, frames)},
                                        {"game\\tblink.pcx", fixture::write_pcx(8, 19, colours)}},
                                       &error))
            << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "Panel.mpq").c_str(), 1000, 0, &archive_), 1);
        // The clicks are judged by the commands they queue, so the buffer must start empty.
        empty_turn_buffer();
    }
    void TearDown() override {
        // The minimap goes while the archive is still open. Minimap::TearDown frees it a second
        // time, so free_minimap has to stand being called with nothing left.
        free_minimap();
        empty_turn_buffer();
        kovel_archive_close(archive_);
        std::memset(key_state, 0, sizeof key_state);
        Minimap::TearDown();
    }
    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
};

TEST_F(MinimapPanel, ThePictureCentresClicksMoveTheViewAndAltClicksPing) {
    make_map(96, 128);
    // No setup_minimap_scale is needed after the new map size: init_minimap sets the scale itself,
    // as the 96 x 128 picture below shows.
    init_minimap();
    ASSERT_NE(minimap_panel, nullptr);
    int16_t l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(minimap_picture_rect(&l, &t, &r, &b));
    EXPECT_EQ(r - l + 1, 96);
    EXPECT_EQ(b - t + 1, 128);
    EXPECT_EQ(l, minimap_panel->rect.left + 6 + 16) << "centred in the 128-pixel area";

    // The view box: the view's tile origin scaled, 20 x 13 tiles of a 640 x 400 view.
    set_screen_position(10 * 32, 20 * 32);
    minimap_view_check_tick();
    CBitmap target{640, 480, screen_.data()};
    dialog_target          = &target;
    DialogControl* picture = dialog_find_control(minimap_panel, 1);
    // A background of 1 makes sure that the white pixels found below were drawn by this call.
    std::fill(screen_.begin(), screen_.end(), 1);
    picture->draw(picture, minimap_panel->rect.left, minimap_panel->rect.top, nullptr);
    const uint8_t white = interface_colour(0);
    // The box runs from column 10 to 29 and from row 20 to 32: 640 / 32 is 20 tiles, and 400 / 32
    // = 12.5 counts as 13.
    EXPECT_EQ(pixel(l + 10, t + 20), white);
    EXPECT_EQ(pixel(l + 10 + 19, t + 20), white);
    EXPECT_EQ(pixel(l + 10, t + 20 + 12), white);
    EXPECT_NE(pixel(l + 10 + 20, t + 20), white);
    EXPECT_NE(pixel(l + 11, t + 21), white) << "an outline, not a fill";

    // A click centres the view on the point; the map point under it is the picture's pixel times 32.
    int32_t mx = 0, my = 0;
    ASSERT_TRUE(minimap_point_to_map(l + 40, t + 50, &mx, &my));
    EXPECT_EQ(std::vector<int32_t>({mx, my}), std::vector<int32_t>({40 * 32, 50 * 32}));
    dispatch(kEventLeftDown, l + 40, t + 50);
    dispatch(kEventLeftUp, l + 40, t + 50);
    // Half the view is 10 tiles across and 6.25 down. The view lands on whole tiles, at 30 * 32 =
    // 960 and 44 * 32 = 1408.
    EXPECT_EQ(screen_position_x, static_cast<uint32_t>((40 - 10) * 32));
    EXPECT_EQ(screen_position_y, static_cast<uint32_t>((50 - 6) * 32));
    EXPECT_TRUE(queued_commands().empty());

    // With Alt held the click sends a ping and leaves the view.
    key_state[0x12] = 1;
    dispatch(kEventLeftDown, l + 70, t + 90);
    dispatch(kEventLeftUp, l + 70, t + 90);
    key_state[0x12] = 0;
    // The press and the release together queue one command, not one each.
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(screen_position_x, static_cast<uint32_t>((40 - 10) * 32));

    // A ping draws its frame through its kind's row of colours.
    add_minimap_ping(64 * 32 + 64 * 32, 64 * 32 + 64 * 32, 2);
    minimap_redraw_all();
    // The last argument of the ping picks row 2 of the colour table. The 2 x 2 frame's first
    // pixel, 8, becomes 16, and its last, 11, becomes 19.
    EXPECT_EQ(composite(64, 64), 2 * 8 + 0) << "frame value 8: the row's first colour";
    EXPECT_EQ(composite(65, 65), 2 * 8 + 3);
}

}  // namespace

/*
 * Draws minimap shapes into small bitmaps of one byte per pixel and compares rows and pixels with
 * patterns worked out by hand, then checks how colours are chosen for shapes and dots. The first
 * two tests call the rasteriser directly with one colour. The next two go through the scripts'
 * shape list, which adds the scaling to minimap pixels and the RGB lookup in the shown palette.
 * The last covers the chain of colour hooks, the reading of the dots section and the stored
 * geometry. The shape list, palette, hooks and dot entries are process-wide, so the tests that
 * change them put them back or empty them at their end.
 */
#include "port/game/port_minimap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_json.h"
#include "tests/support/data_folder.h"

namespace {

constexpr int     kSide         = 20;
constexpr uint8_t kPaint        = 9;
// Dither thresholds, each of 0 to 15 once. Exactly half of them are below 8, which is the share of
// pixels a fill of alpha 0.5 paints.
constexpr uint8_t kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Every call starts from a bitmap of zeros, so a pixel equal to kPaint was painted by this shape
// alone.
std::vector<uint8_t> draw(const MinimapShape& shape) {
    std::vector<uint8_t> pixels(kSide * kSide, 0);
    draw_minimap_shape(pixels.data(), kSide, kSide, shape, kPaint);
    return pixels;
}

// A row as text makes a failed comparison show both patterns side by side.
std::string row(const std::vector<uint8_t>& pixels, int y) {
    std::string out;
    for (int x = 0; x < kSide; ++x) {
        out += pixels[y * kSide + x] == kPaint ? '#' : '.';
    }
    return out;
}

TEST(MinimapShapes, FillsDitherTranslucencyAndSpansTakePixelCentres) {
    MinimapShape half;
    half.kind          = kShapeRectangle;
    half.x             = 0;
    half.y             = 0;
    half.w             = 8;
    half.h             = 8;
    half.fill_alpha    = 0.5;
    // The outline is visible by default. Left on, it would paint border pixels that the dither
    // leaves out and spoil the pattern.
    half.outline_alpha = 0;
    const auto pixels  = draw(half);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool inside = x < 8 && y < 8;
            // In row 0 the thresholds are 0, 8, 2, 10, so columns 0 and 2 are painted and 1 and 3
            // are not; the pattern repeats every four pixels.
            EXPECT_EQ(pixels[y * kSide + x] == kPaint, inside && kMatrix[y % 4][x % 4] < 8) << x << "," << y;
        }
    }
    // A rectangle from 2.4 to 5.6 covers the pixels whose centres lie inside: 2 (2.5) to 5 (5.5).
    MinimapShape solid = half;
    // The rest is copied from the square above, so y still runs from 0 to 8 and row 3 crosses the
    // shape.
    solid.x            = 2.4;
    solid.w            = 3.2;
    solid.fill_alpha   = 1;
    EXPECT_EQ(row(draw(solid), 3), "..####..............");
    // A circle of radius 3 at (10, 10): row 10's centre is 0.5 below, s = sqrt(9 - 0.25).
    MinimapShape circle;
    circle.kind          = kShapeCircle;
    circle.x             = 10;
    circle.y             = 10;
    circle.r             = 3;
    circle.fill_alpha    = 1;
    circle.outline_alpha = 0;
    const auto disc      = draw(circle);
    // s is about 2.96, so the span is [7.04, 12.96) and takes the centres 7.5 to 12.5, columns 7
    // to 12.
    EXPECT_EQ(row(disc, 10), ".......######.......");
    // The centre of row 6 lies 3.5 above the circle's centre, beyond the radius of 3.
    EXPECT_EQ(row(disc, 6), "....................");
    EXPECT_EQ(row(disc, 7), "........####........") << "s = sqrt(9 - 2.5 x 2.5): [8.34, 11.66)";
    // A polygon of two points is neither filled nor outlined; a triangle is filled by the even-odd rule.
    MinimapShape poly;
    poly.kind       = kShapePolygon;
    poly.points     = {{1, 1}, {9, 9}};
    poly.fill_alpha = 1;
    // The outline keeps its visible default here, so an empty bitmap shows that the outline is
    // left out as well as the fill.
    const auto none = draw(poly);
    EXPECT_EQ(std::count(none.begin(), none.end(), kPaint), 0);
    poly.points         = {{0, 0}, {8, 0}, {0, 8}};
    poly.outline_alpha  = 0;
    const auto triangle = draw(poly);
    EXPECT_EQ(row(triangle, 0), "#######.............") << "at height 0.5: [0, 7.5)";
    // At height 6.5 the span is [0, 1.5), which holds only the centre 0.5.
    EXPECT_EQ(row(triangle, 6), "#...................");
    EXPECT_EQ(row(triangle, 7), "....................") << "[0, 0.5) holds no pixel centre";
}

TEST(MinimapShapes, OutlinesCarryTheirDashesAcrossCorners) {
    MinimapShape rect;
    rect.kind          = kShapeRectangle;
    rect.x             = 2;
    rect.y             = 2;
    rect.w             = 12;
    rect.h             = 8;
    rect.outline_width = 1;
    rect.dash          = 3;
    const auto pixels  = draw(rect);
    // Samples are counted from 0 at the top left corner: 0 to 2 drawn, 3 to 5 skipped, 6 to 8
    // drawn, 9 to 11 skipped. Sample 12 falls on the corner at x = 14 and starts a new dash.
    EXPECT_EQ(row(pixels, 2), "..###...###...#.....");
    // Down the right side the count goes on from 12: 12 to 14 drawn, 15 to 17 skipped, 18 to 20 drawn.
    std::string right;
    // Row 10 is included because the outline runs on y + h itself, one row past the last filled
    // one.
    for (int y = 2; y <= 10; ++y) {
        right += pixels[y * kSide + 14] == kPaint ? '#' : '.';
    }
    EXPECT_EQ(right, "###...###");
    // The bottom is walked from right to left, going on from sample 20 at x = 14. Samples 21 to 23
    // are skipped, 24 to 26 paint columns 10 to 8, and 30 to 32 paint columns 4 to 2.
    EXPECT_EQ(row(pixels, 10), "..###...###...#.....");
    // Solid: the whole outline, and nothing inside.
    rect.dash        = 0;
    const auto solid = draw(rect);
    // Both ends are drawn, so a width of 12 gives 13 pixels, columns 2 to 14.
    EXPECT_EQ(row(solid, 2), "..#############.....");
    EXPECT_EQ(row(solid, 5), "..#...........#.....");
    // A ring is outline only; a wide line is squares of its width along it.
    MinimapShape ring;
    ring.kind        = kShapeRing;
    ring.x           = 10;
    ring.y           = 10;
    ring.r           = 1;
    // A full fill is asked for on purpose: the check of the centre pixel below shows that a ring
    // ignores it.
    ring.fill_alpha  = 1;
    const auto small = draw(ring);
    EXPECT_GT(std::count(small.begin(), small.end(), kPaint), 0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (small[y * kSide + x] == kPaint) {
                EXPECT_TRUE(x >= 9 && x <= 11 && y >= 9 && y <= 11) << "outside the ring: " << x << "," << y;
            }
        }
    }
    ring.r               = 4;
    const auto wide_ring = draw(ring);
    EXPECT_NE(wide_ring[10 * kSide + 10], kPaint) << "a ring is not filled";
    // Column 14 is the centre's 10 plus the radius of 4, a point on the ring itself.
    EXPECT_EQ(wide_ring[10 * kSide + 14], kPaint);
    MinimapShape line;
    line.kind          = kShapeLine;
    line.x             = 2;
    line.y             = 5;
    line.x2            = 12;
    line.y2            = 5;
    line.outline_width = 3;
    const auto wide    = draw(line);
    EXPECT_EQ(row(wide, 2), "....................");
    for (int y = 3; y <= 5; ++y) {
        EXPECT_EQ(row(wide, y), "#############.......") << "3 x 3 squares centred on the samples 2..12";
    }
    EXPECT_EQ(row(wide, 6), "....................");
    // Far outside the bitmap nothing is drawn and nothing is read past it.
    line.x = line.x2 = -50;
    const auto off   = draw(line);
    EXPECT_EQ(std::count(off.begin(), off.end(), kPaint), 0);
}

TEST(MinimapShapes, TheScriptsListIsScaledIntoMinimapPixels) {
    MinimapShape rect;
    rect.kind          = kShapeRectangle;
    rect.x             = 64;
    rect.y             = 64;
    rect.w             = 64;
    rect.h             = 32;
    rect.fill_alpha    = 1;
    rect.outline_alpha = 0;
    rect.colour        = -1 - 0x000000;  // black: the palette's nearest to it
    set_minimap_shapes({rect});
    // The background is 77 and not 0, because a black shape may be painted as colour 0 and would
    // not show on zeros.
    std::vector<uint8_t> pixels(kSide * kSide, 77);
    minimap_draw_shapes(pixels.data(), kSide, kSide, 32);
    int changed = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // At 32 map pixels to one minimap pixel, x = 64 and w = 64 become columns 2 and 3, and
            // y = 64 and h = 32 become row 2 alone.
            const bool inside = x >= 2 && x < 4 && y == 2;
            changed += pixels[y * kSide + x] != 77;
            EXPECT_EQ(pixels[y * kSide + x] != 77, inside) << x << "," << y;
        }
    }
    EXPECT_EQ(changed, 2);
    // These two calls run while the list still holds a shape, so a null bitmap or a width of 0 has
    // to be turned away by the drawing itself, not by an empty list.
    minimap_draw_shapes(nullptr, kSide, kSide, 32);
    minimap_draw_shapes(pixels.data(), 0, kSide, 32);
    set_minimap_shapes({});
}

// An RGB shape takes the nearest colour of the palette the screen shows, read through the minimap's table of
// screen calls: without the screen's entry every RGB shape would be colour 0.
TEST(MinimapShapes, AnRgbShapeTakesTheNearestColourOfTheShownPalette) {
    PaletteEntry saved[kPaletteSize];
    std::copy(std::begin(current_palette), std::end(current_palette), std::begin(saved));
    // With the other entries black, only 40 to 42 can win for a bright colour. Black itself
    // matches many entries equally, and the expected 0 is the lowest of them.
    std::fill(std::begin(current_palette), std::end(current_palette), PaletteEntry{0, 0, 0, 0});
    current_palette[40] = {200, 20, 20, 0};
    current_palette[41] = {20, 200, 20, 0};
    current_palette[42] = {250, 250, 250, 0};
    // 0xC03030 is (192, 48, 48): it differs from entry 40 by 8, 28 and 28, much less than from
    // black or from the other two.
    const struct {
        uint32_t rgb;
        uint8_t  colour;
    } cases[] = {{0xF01010, 40}, {0x10C010, 41}, {0xFFFFFF, 42}, {0x000000, 0}, {0xC03030, 40}};
    MinimapShape dot;
    dot.kind          = kShapeRectangle;
    dot.x             = 0;
    dot.y             = 0;
    dot.w             = 32;
    dot.h             = 32;
    dot.fill_alpha    = 1;
    dot.outline_alpha = 0;
    for (const auto& c : cases) {
        // An RGB value is stored as -1 - rgb, so black becomes -1 and every colour is negative.
        // The checks in this loop are EXPECT, because an ASSERT would leave the test before the
        // palette is restored.
        EXPECT_EQ(minimap_shape_colour(-1 - static_cast<int32_t>(c.rgb)), c.colour) << std::hex << c.rgb;
        // The minimap's drawing of the scripts' list takes the same colour.
        dot.colour = -1 - static_cast<int32_t>(c.rgb);
        set_minimap_shapes({dot});
        std::vector<uint8_t> pixels(kSide * kSide, 77);
        minimap_draw_shapes(pixels.data(), kSide, kSide, 32);
        EXPECT_EQ(pixels[0], c.colour) << std::hex << c.rgb;
    }
    set_minimap_shapes({});
    std::copy(std::begin(saved), std::end(saved), std::begin(current_palette));
}

// Adds one to whatever it is handed, so the final colour tells how many hooks ran.
int add_one(int, int, int colour) {
    return colour + 1;
}

TEST(MinimapShapes, ColourHooksChainAndTheDotsComeFromTheHudDesign) {
    test_support::TestDataFolder folder;
    clear_minimap_colour_hooks();
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(register_minimap_colour_hook("one", &add_one));
    }
    EXPECT_FALSE(register_minimap_colour_hook("seventeenth", &add_one)) << "at most 16 hooks";
    // Each hook receives the answer of the one before it: 100 goes through sixteen additions and
    // comes out as 116.
    EXPECT_EQ(minimap_dot_colour(0, 0, 100), 116);
    clear_minimap_colour_hooks();

    register_builtin_minimap_hooks();
    PortJson section;
    ASSERT_TRUE(json_parse(R"({"dots": {"own": 300, "allied": 40, "enemy": 41.5, "neutral": 42}})", section));
    // A bad entry is set to -1 and logged without harming its neighbours: 300 is out of range and
    // 41.5 is not a whole number, while 40 and 42 are kept.
    read_minimap_dots(section);
    EXPECT_EQ(minimap_dots.own, -1) << "300 is no palette number";
    EXPECT_EQ(minimap_dots.allied, 40);
    EXPECT_EQ(minimap_dots.enemy, -1);
    EXPECT_EQ(minimap_dots.neutral, 42);
    std::ifstream      in(folder.path() + "vantrell_mods.log");
    std::ostringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("minimap: dots' own is a palette number, 0 to 255"), std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find("dots' enemy"), std::string::npos);

    const int32_t saved_local = local_player_slot;
    local_player_slot         = 0;
    // Player 3 is an enemy here, whatever a game played before left in the alliances.
    uint8_t* const toward_three = player_alliance_entry(0, 3);
    // The pointer leads to the live table entry, so its value is kept here and written back after
    // the checks.
    const uint8_t  kept_toward  = *toward_three;
    *toward_three               = 0;
    EXPECT_EQ(minimap_dot_colour(0, 0, 18), 18) << "own unset: the game's colour";
    EXPECT_EQ(minimap_dot_colour(11, 0, 25), 42) << "player 11 is neutral";
    EXPECT_EQ(minimap_dot_colour(3, 0, 60), 60) << "an enemy without a dot colour";
    EXPECT_EQ(minimap_dot_colour(40, 0, 60), 60) << "not a slot without extended players";
    replay_playing = true;
    EXPECT_EQ(minimap_dot_colour(11, 0, 25), 25) << "a replay keeps the game's colours";
    replay_playing    = false;
    *toward_three     = kept_toward;
    local_player_slot = saved_local;
    minimap_dots      = {};
    // The program's list again: the HUD design's hook alone, as start-up registered it.
    clear_minimap_colour_hooks();
    // The list takes the same name more than once, as the sixteen hooks above show, so it is
    // emptied before the built-in hook is registered again.
    register_builtin_minimap_hooks();

    set_minimap_geometry(0, 0, 0);
    int w = 0, h = 0, s = 0;
    // A geometry of zeros counts as none, and the caller is told so by the result.
    EXPECT_FALSE(minimap_geometry(&w, &h, &s));
    set_minimap_geometry(128, 96, 64);
    EXPECT_TRUE(minimap_geometry(&w, &h, &s));
    EXPECT_EQ(std::vector<int>({w, h, s}), std::vector<int>({128, 96, 64}));
}

}  // namespace

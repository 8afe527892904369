// The megatile summary words, the tilesets' colour cycles, and the nearest colour that does not cycle.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/light.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"

namespace {

// Walkable, middle and sight flags fill from mini-tile 0 upwards, high ones from 15 downwards, so
// middle and high counts that total 16 or less never meet: 4 middle and 12 high give 0..3 and
// 4..15.
std::array<uint16_t, 16> minis(int walk, int mid, int high, int sight) {
    std::array<uint16_t, 16> out{};
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<uint16_t>((i < walk ? kMiniWalkable : 0) | (i < mid ? kMiniMiddle : 0) |
                                       (i >= 16 - high ? kMiniHigh : 0) | (i < sight ? kMiniBlocksView : 0));
    }
    return out;
}

}  // namespace

TEST(TileFlags, MegatileSummaryWords) {
    struct Case {
        int      walk, mid, high, sight;
        uint32_t expected;
    };
    // The walkable counts sit on both sides of the step: 13 of 16 gives 0x00010000, 12 gives
    // 0x00040000. 0x20000000 joins either one when the mini-tiles are mixed, so it is absent at 0
    // and 16.
    const Case cases[] = {
        {13, 0, 0, 0, 0x20010000},  {16, 0, 0, 0, 0x00010000},  {0, 0, 0, 0, 0x00040000},
        {12, 0, 0, 0, 0x20040000},  {1, 0, 0, 0, 0x20040000},   {15, 0, 0, 0, 0x20010000},
        {0, 1, 11, 0, 0x02040000},                               // 11 high and 1 middle: middle ground
        {0, 0, 12, 0, 0x04040000},                               // 12 high: high ground, not middle
        {16, 4, 12, 0, 0x04010000}, {16, 12, 0, 1, 0x03010000},  // middle ground, and one mini-tile blocks
                                                                 // sight
    };
    for (const Case& c : cases) {
        auto words = minis(c.walk, c.mid, c.high, c.sight);
        EXPECT_EQ(megatile_summary_word(words.data()), c.expected)
            << c.walk << " walkable, " << c.mid << " middle, " << c.high << " high, " << c.sight << " sight";
    }
}

TEST(TileFlags, ColourCyclesOfTheTilesets) {
    int saved = map_tileset_index;
    struct Case {
        int  tileset;
        int  index;
        bool cycles;
    };
    const Case cases[] = {
        {1, 3, false},  {1, 250, false}, {2, 1, false},   {5, 248, true}, {5, 14, false},
        {5, 13, true},  {0, 6, true},    {0, 7, true},    {0, 14, false}, {3, 12, true},
        {3, 13, false}, {4, 254, true},  {7, 255, false}, {6, 0, false},
    };
    for (const Case& c : cases) {
        // The query takes no tileset argument and reads this global, so it is set before each
        // call. EXPECT lets a failed case run on to the restore below.
        map_tileset_index = c.tileset;
        EXPECT_EQ(tileset_colour_cycles(c.index), c.cycles ? 1 : 0)
            << "tileset " << c.tileset << ", " << c.index;
    }
    map_tileset_index = saved;
}

TEST(LightTables, NearestSteadyColourSkipsCyclingIndexesAndEntryZero) {
    int          saved = map_tileset_index;
    PaletteEntry palette[256];
    // A grey ramp gives each index its own colour; the entries changed below then stand out as
    // near matches for the queries.
    for (int i = 0; i < 256; ++i) {
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    }
    palette[0]        = {10, 20, 30, 0};
    palette[40]       = {12, 20, 30, 0};
    palette[41]       = {12, 20, 30, 0};
    palette[5]        = {200, 0, 0, 0};
    palette[90]       = {190, 10, 0, 0};
    map_tileset_index = 5;  // 1..13 and 248..254 cycle
    // Built after the index is set, and again after it changes, so the lookup skips the current
    // tileset's cycling entries.
    build_cycling_colour_map();
    EXPECT_EQ(nearest_steady_colour(palette, 10 | (20 << 8) | (30 << 16)), 40)
        << "entry 0 never; ties the lower";
    EXPECT_EQ(nearest_steady_colour(palette, 200), 90) << "index 5 cycles on this tileset";
    // 0xFAFAFA is 250 in each channel: 247 is 3 away and 255 is 5 away.
    EXPECT_EQ(nearest_steady_colour(palette, 0xFAFAFA), 247) << "248..254 cycle";
    map_tileset_index = 1;  // nothing cycles
    build_cycling_colour_map();
    EXPECT_EQ(nearest_steady_colour(palette, 200), 5);
    free_cycling_colour_map();
    map_tileset_index = saved;
}

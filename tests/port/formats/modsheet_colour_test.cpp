// The sheets' colour matching: the grid of candidate colours must give, for every colour, exactly the index
// the plain search over all 184 colours gives, equals included (the lowest index wins a tie).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sprites/grp.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_modsheet.h"

namespace {

using Colours = std::array<std::array<uint8_t, 3>, 256>;

// The loaded flag is set along with the colours, as for a palette read from a real install.
SheetPalette palette_of(const Colours& colours) {
    SheetPalette p;
    p.loaded  = true;
    p.colours = colours;
    return p;
}

// A palette is made by a function when a test asks for it, and the name goes into the failure
// text.
struct PaletteCase {
    const char* name;
    Colours (*make)();
};

// The tests below pick entries 1 and 2 by position, the random palette and the one of a single
// colour, so a new entry belongs at the end.
const PaletteCase kPalettes[] = {
    {"scattered by multiples",
     [] {
         Colours c{};
         for (int i = 0; i < 256; ++i) {
             // The products wrap at 256: index 40 is (24, 8, 136). The factors are odd, so each
             // channel takes every value once and no two indices share a colour.
             c[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                                          static_cast<uint8_t>(i * 29)};
         }
         return c;
     }},
    {"random",
     [] {
         Colours      c{};
         // A fixed seed gives the same palette on every run, and the braces below draw red, green
         // and blue in that order, so a failure can be repeated.
         std::mt19937 rng(116);
         for (auto& e : c) {
             e = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
         }
         return c;
     }},
    {"one colour everywhere: every answer a tie, won by 16",
     [] {
         Colours c{};
         c.fill({90, 140, 200});
         return c;
     }},
    {"pairs of equal colours on box edges",
     [] {
         Colours c{};
         for (int i = 0; i < 256; ++i) {
             // Indices 0 and 1 are 15, 2 and 3 are 32, 4 and 5 are 47, 6 and 7 are 64: by turns
             // the last value of one box of 16 and the first of another. The sequence wraps at 256
             // and repeats every 32 indices, so ties also occur between indices far apart.
             const auto v              = static_cast<uint8_t>((i / 2 * 16 + (i % 4 < 2 ? 15 : 16)) & 0xFF);
             c[static_cast<size_t>(i)] = {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 3)};
         }
         return c;
     }},
    {"a grey ramp and a tight cluster",
     [] {
         Colours c{};
         for (int i = 0; i < 256; ++i) {
             const auto v              = static_cast<uint8_t>(i);
             // From index 100 on, the colours crowd into a space of 5 x 3 x 7 values, where many
             // candidates are almost equally near, while large parts of the cube are far from any
             // colour.
             c[static_cast<size_t>(i)] = i < 100 ? std::array<uint8_t, 3>{v, v, v}
                                                 : std::array<uint8_t, 3>{static_cast<uint8_t>(120 + i % 5),
                                                                          static_cast<uint8_t>(60 + i % 3),
                                                                          static_cast<uint8_t>(200 + i % 7)};
         }
         return c;
     }},
    {"colours only at the cube's corners",
     [] {
         Colours c{};
         for (int i = 0; i < 256; ++i) {
             // The three low bits of i choose the corner, so each of the eight colours comes back
             // every 8 indices. White must answer 23, the first index from 16 on with all three
             // bits set.
             c[static_cast<size_t>(i)] = {static_cast<uint8_t>(i & 1 ? 255 : 0),
                                          static_cast<uint8_t>(i & 2 ? 255 : 0),
                                          static_cast<uint8_t>(i & 4 ? 255 : 0)};
         }
         return c;
     }},
};

// The colours tried: a lattice across the cube, every combination of box-edge values, and random ones.
std::vector<std::array<uint8_t, 3>> colours_to_try() {
    std::vector<std::array<uint8_t, 3>> tried;
    for (int r = 0; r < 256; r += 7) {
        for (int g = 0; g < 256; g += 7) {
            for (int b = 0; b < 256; b += 7) {
                tried.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
            }
        }
    }
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b) {
                // Even k gives the first value of a box of 16 and odd k the last: k = 4 is 32 and
                // k = 5 is 47. The 32 steps cover both ends of all 16 boxes.
                auto edge = [](int k) { return static_cast<uint8_t>(k / 2 * 16 + (k % 2 == 0 ? 0 : 15)); };
                tried.push_back({edge(r), edge(g), edge(b)});
            }
        }
    }
    std::mt19937 rng(29);
    for (int n = 0; n < 60000; ++n) {
        tried.push_back(
            {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    }
    return tried;
}

// The plain search is the reference and is checked too: its answer must lie in 16 to 199, the 184
// indices a sheet may use.
TEST(SheetColourGrid, GivesThePlainSearchsIndexForEveryColourTried) {
    const auto tried = colours_to_try();
    for (const PaletteCase& c : kPalettes) {
        const SheetPalette    palette = palette_of(c.make());
        const SheetColourGrid grid(palette);
        int                   wrong = 0;
        for (const auto& t : tried) {
            const uint8_t plain = nearest_sheet_colour(palette, t[0], t[1], t[2]);
            const uint8_t found = grid.nearest(t[0], t[1], t[2]);
            ASSERT_GE(plain, 16);
            ASSERT_LT(plain, 200);
            // Every wrong answer is counted, but only the first five of a palette are printed;
            // over 140,000 colours are tried, and a broken grid would flood the output.
            if (found != plain && ++wrong <= 5) {
                ADD_FAILURE() << c.name << ": (" << int{t[0]} << ", " << int{t[1]} << ", " << int{t[2]}
                              << ") gives " << int{found} << ", the plain search " << int{plain};
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(SheetColourGrid, PaletteOfEqualColoursAnswersTheLowestIndex) {
    const SheetPalette    palette = palette_of(kPalettes[2].make());
    const SheetColourGrid grid(palette);
    for (const auto& t : colours_to_try()) {
        ASSERT_EQ(grid.nearest(t[0], t[1], t[2]), 16);
    }
}

// A canvas of many colours, more than its answer caches hold, gives each pixel the plain search's index:
// a cache entry taken over by another colour must not answer for the first one.
TEST(SheetColourGrid, CanvasPixelsTakeThePlainSearchsIndex) {
    const SheetPalette saved   = sheet_palette();
    const SheetPalette palette = palette_of(kPalettes[1].make());
    // The canvas builder is handed no palette and matches against the program's shared one, so
    // that has to be set before the build.
    set_sheet_palette(palette);
    constexpr int        kSide = 256;
    std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
    std::mt19937         rng(7);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Random colours, each one again a little later, so that answers come from the caches too.
        const uint32_t v = (i / 4) % 3 == 2 ? (rgba[i - 8] << 16 | rgba[i - 7] << 8 | rgba[i - 6]) : rng();
        rgba[i] = static_cast<uint8_t>(v >> 16), rgba[i + 1] = static_cast<uint8_t>(v >> 8);
        rgba[i + 2] = static_cast<uint8_t>(v), rgba[i + 3] = 255;
    }
    PortSheetCells cells;
    cells.cell_width = cells.cell_height = kSide;
    // With the origin in the middle the canvas is exactly the cell; an origin at a corner would
    // double its sides.
    cells.origin_x = cells.origin_y = kSide / 2.0;
    cells.levels.push_back(PortSheetLevelSize{1, kSide, kSide});
    PortSheetCanvas canvas;
    std::string     error;
    const bool      built = build_sheet_canvas(cells, rgba, nullptr, false, canvas, error);
    // The palette goes back before the first assertion, so a failed one cannot leave it to the
    // next test.
    set_sheet_palette(saved);
    ASSERT_TRUE(built) << error;
    ASSERT_EQ(canvas.frames.size(), 1u);
    const PortSheetFrame& frame = canvas.frames[0];
    // All pixels are opaque, so nothing is trimmed. The comparison below needs that, as it pairs
    // decoded pixel i with source pixel i.
    ASSERT_EQ(frame.width, kSide);
    ASSERT_EQ(frame.height, kSide);
    auto* set = static_cast<GrpHeader*>(make_wide_frame_set(canvas));
    ASSERT_NE(set, nullptr);
    std::vector<int16_t> pixels;
    const bool           decoded = grp_decode_frame(set, 0, &pixels);
    // The decoded pixels are a copy, so the set is released before the assertions and a failing
    // one does not leak it.
    kovel_free(set, "test", __LINE__, 0);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSide) * kSide);
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = rgba.data() + i * 4;
        wrong += pixels[i] != nearest_sheet_colour(palette, p[0], p[1], p[2]);
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

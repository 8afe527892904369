/*
 * Checks two things: regions, which turn added rectangles into a sorted list of pieces that do not
 * overlap, and blits that copy bytes or mix them through a table. Most region tests go through
 * pieces_of, which builds a region, reads its pieces and deletes it. Right and bottom edges are
 * exclusive throughout.
 */
#include "port/formats/port_kovelblit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Reads the list in two calls: a null buffer asks for the count, and the second call takes that
// count as the room and writes back how many it stored. With no pieces, data() may be null, which
// is just another count query.
std::vector<KovelRect> pieces_of(const std::vector<KovelRect>& added) {
    KovelRegion* region = kovel_region_create();
    for (const KovelRect& r : added) {
        kovel_region_add_rect(region, r);
    }
    uint32_t count = 0;
    kovel_region_get_rects(region, &count, nullptr);
    std::vector<KovelRect> out(count);
    kovel_region_get_rects(region, &count, out.data());
    out.resize(count);
    kovel_region_delete(region);
    return out;
}

bool same(const KovelRect& a, const KovelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(KovelRegion, KnownCasesGiveTheirPieces) {
    struct Case {
        const char*            name;
        std::vector<KovelRect> added;
        std::vector<KovelRect> expected;
    };
    // Pieces come out in bands from top to bottom, and touching ones are joined. For the
    // overlapping corners, rows 0 to 5 hold only the first rectangle, rows 5 to 10 hold both and
    // give one piece from 0 to 15, and rows 10 to 15 hold only the second. Zero width, as in {4,
    // 4, 4, 9}, and reversed edges both count as empty.
    const Case cases[] = {
        {"two equal rectangles", {{0, 0, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"side by side", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"stacked", {{0, 10, 10, 20}, {0, 0, 10, 10}}, {{0, 0, 10, 20}}},
        {"overlapping corners",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"an empty rectangle changes nothing", {{3, 3, 8, 8}, {4, 4, 4, 9}, {9, 9, 2, 2}}, {{3, 3, 8, 8}}},
        {"nothing added", {}, {}},
    };
    for (const Case& c : cases) {
        const auto got = pieces_of(c.added);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(same(got[i], c.expected[i]))
                << c.name << " piece " << i << ": " << got[i].left << "," << got[i].top << "," << got[i].right
                << "," << got[i].bottom;
        }
    }
}

TEST(KovelRegion, CountAndBufferRules) {
    KovelRegion* region = kovel_region_create();
    // The squares are 5 wide and 20 apart on a diagonal, so none touch and five pieces remain.
    for (int i = 0; i < 5; ++i) {
        kovel_region_add_rect(region, {i * 20, i * 20, i * 20 + 5, i * 20 + 5});
    }
    uint32_t count = 0;
    kovel_region_get_rects(region, &count, nullptr);
    EXPECT_EQ(count, 5u);
    KovelRect two[2] = {};
    // The count works both ways: it must hold the buffer's room before the call. With room for 2
    // of the 5, the first two pieces are stored and nothing is written past them.
    count            = 2;
    kovel_region_get_rects(region, &count, two);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(same(two[1], {20, 20, 25, 25}));

    // The copy has its own list, so clearing the source leaves its five pieces in place, and each
    // region needs its own delete.
    KovelRegion* copy = kovel_region_copy(region);
    kovel_region_clear(region);
    kovel_region_get_rects(region, &count, nullptr);
    EXPECT_EQ(count, 0u);
    kovel_region_get_rects(copy, &count, nullptr);
    EXPECT_EQ(count, 5u);
    kovel_region_delete(copy);
    kovel_region_delete(region);
    kovel_region_delete(nullptr);
}

// The union of the pieces is the union of what was added, and no pixel lies in two pieces; the list grows
// past its first room on the way.
TEST(KovelRegion, RandomRectanglesAreCoveredExactlyOnce) {
    // A fixed seed gives the same rectangles on every run, so a failing round can be repeated.
    std::mt19937  random(1234);
    constexpr int kSide = 48;
    for (int round = 0; round < 300; ++round) {
        std::vector<KovelRect> added;
        const int              n = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < n; ++k) {
            // Corners run from -4 to 43 and sizes from -2 to 17, so empty and reversed rectangles
            // occur too. Pixels therefore stay within -4 and 59, which the shift by 8 in paint
            // keeps inside the 88 x 88 grid.
            const int x = static_cast<int>(random() % kSide) - 4, y = static_cast<int>(random() % kSide) - 4;
            const int w = static_cast<int>(random() % 20) - 2, h = static_cast<int>(random() % 20) - 2;
            added.push_back({x, y, x + w, y + h});
        }
        std::vector<int> want((kSide + 40) * (kSide + 40)), got(want.size());
        // Added rectangles set a cell to 1 however often they cover it, while pieces add 1 each
        // time. A pixel in two pieces becomes 2 and no longer matches.
        auto             paint = [&](std::vector<int>& grid, const KovelRect& r, bool count) {
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    int& cell = grid[(y + 8) * (kSide + 40) + (x + 8)];
                    cell      = count ? cell + 1 : 1;
                }
            }
        };
        for (const KovelRect& r : added) {
            paint(want, r, false);
        }
        const auto pieces = pieces_of(added);
        for (size_t i = 0; i < pieces.size(); ++i) {
            ASSERT_FALSE(kovel_rect_empty(pieces[i])) << "round " << round;
            if (i > 0) {
                // Pieces are ordered by bottom edge, then by left edge.
                ASSERT_TRUE(
                    pieces[i - 1].bottom < pieces[i].bottom ||
                    (pieces[i - 1].bottom == pieces[i].bottom && pieces[i - 1].left <= pieces[i].left));
            }
            paint(got, pieces[i], true);
        }
        ASSERT_EQ(got, want) << "round " << round << " with " << n << " rectangles";
    }
}

TEST(KovelBlit, PlainCopyHonoursPitchesAndRasterOperation) {
    std::vector<uint8_t> source(4 * 3), dest(6 * 3, 0xEE);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint8_t>(i + 1);
    }
    // An operation other than the plain copy returns 0 and leaves the destination alone, while a
    // width of 0 returns 1 and also writes nothing.
    EXPECT_EQ(kovel_blit(dest.data(), source.data(), 3, 3, 6, 4, nullptr, 0x00EE0086), 0);  // SRCPAINT
    EXPECT_EQ(dest, std::vector<uint8_t>(18, 0xEE));
    EXPECT_EQ(kovel_blit(dest.data(), source.data(), 0, 3, 6, 4, nullptr, KOVEL_ROP_SOURCE_COPY), 1);
    EXPECT_EQ(dest, std::vector<uint8_t>(18, 0xEE));
    // The destination advances 6 bytes per row and the source 4, so row 1 writes 5, 6, 7 from
    // index 7 and the source's 4, 8 and 12 are skipped.
    EXPECT_EQ(kovel_blit(dest.data() + 1, source.data(), 3, 3, 6, 4, nullptr, KOVEL_ROP_SOURCE_COPY), 1);
    const std::vector<uint8_t> expected = {0xEE, 1,    2,    3,    0xEE, 0xEE, 0xEE, 5,    6,
                                           7,    0xEE, 0xEE, 0xEE, 9,    10,   11,   0xEE, 0xEE};
    EXPECT_EQ(dest, expected);
}

TEST(KovelBlit, TableOrderPicksTheIndex) {
    std::vector<uint8_t> table(65536);
    for (int s = 0; s < 256; ++s) {
        for (int d = 0; d < 256; ++d) {
            // Each entry holds its own row number, so the output tells which operand chose the
            // row.
            table[s * 256 + d] = static_cast<uint8_t>(s);
        }
    }
    const uint8_t source[4] = {10, 20, 30, 40};
    uint8_t       dest[4]   = {1, 2, 3, 4};
    // For the first pixel, source 10 and destination 1 read table[10 * 256 + 1], which is 10.
    kovel_blit_table(dest, source, 4, 1, 4, 4, table.data(), true);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 4), std::vector<uint8_t>(source, source + 4));
    // With the flag clear the same table is read the other way round: the destination picks the row.
    uint8_t again[4] = {7, 8, 9, 250};
    // Now the first pixel reads table[7 * 256 + 10], which is 7, so the destination looks
    // unchanged.
    kovel_blit_table(again, source, 4, 1, 4, 4, table.data(), false);
    EXPECT_EQ(std::vector<uint8_t>(again, again + 4), (std::vector<uint8_t>{7, 8, 9, 250}));
}

}  // namespace

#include "engine/video/cacheblit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A small ring of 8 rows of pitch 16 (size 128), installed for one test.
struct Ring {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(128);
    std::vector<uint8_t> pictures;
    TileCache            kept = tile_cache;
    Ring() {
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(i);
        }
        for (int i = 0; i < 128; ++i) {
            pictures.push_back(static_cast<uint8_t>(200 + i % 64 / 8 * 0 + i % 8 + (i / 64) * 20));
        }
        tile_cache = {bytes.data(), 16, 128, pictures.data(), 2, false};
    }
    ~Ring() { tile_cache = kept; }
};

TEST(CacheBlit, RowCopiesWrapAtTheRingsEnd) {
    Ring ring;
    // A row ending exactly at the ring's end is copied whole; the next row starts pitch on from the start.
    std::vector<uint8_t> out(2 * 8);
    copy_tile_cache_rows(120, out.data(), 8, 2, 8);
    EXPECT_EQ(out,
              (std::vector<uint8_t>{120, 121, 122, 123, 124, 125, 126, 127, 8, 9, 10, 11, 12, 13, 14, 15}));
    // A row crossing the end is split; a start already past the end reads from position - size.
    copy_tile_cache_rows(124, out.data(), 8, 1, 8);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
              (std::vector<uint8_t>{124, 125, 126, 127, 0, 1, 2, 3}));
    copy_tile_cache_rows(130, out.data(), 8, 1, 4);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{2, 3, 4, 5}));
}

TEST(CacheBlit, MinitilesAndCacheFramesLandWhereTheRingSays) {
    Ring ring;
    // Picture 1 mirrored (reference 3) at position 104: rows 6 and 7 of the ring, then the start.
    draw_minitile_to_cache(3, 104);
    EXPECT_EQ(ring.bytes[104], ring.pictures[64 + 7]);
    EXPECT_EQ(ring.bytes[111], ring.pictures[64 + 0]);
    EXPECT_EQ(ring.bytes[8], ring.pictures[64 + 16 + 7]);  // the third row wrapped to the start
    const uint8_t before = ring.bytes[0];
    draw_minitile_to_cache(9, 0);  // picture 4: past the tileset's two, nothing drawn
    EXPECT_EQ(ring.bytes[0], before);

    // A frame with offsets (1, 1): a skip leaves the cache, a fill and a literal write it.
    std::vector<uint8_t> codes{2, 0, 0x81, 0x42, 77, 0x01, 88};
    GrpFrame             frame{};
    frame.x      = 1;
    frame.y      = 1;
    frame.width  = 4;
    frame.height = 1;
    frame.data   = codes.data();
    EXPECT_EQ(draw_frame_to_cache(&frame, 2), 0);
    EXPECT_EQ(ring.bytes[19], 19);
    EXPECT_EQ(ring.bytes[20], 77);
    EXPECT_EQ(ring.bytes[21], 77);
    EXPECT_EQ(ring.bytes[22], 88);
}

TEST(CacheBlit, ClipBlitRectCases) {
    struct Case {
        BlitClipSource source;
        BlitClipTarget target;
        int            answer;
        BlitClipSource source_after;
        int16_t        x_after, y_after;
    } cases[] = {
        // Inside: the size to copy.
        {{0, 0, 9, 4, 20, 10}, {5, 5, 0, 0, 100, 50}, 0, {0, 0, 9, 4, 10, 5}, 5, 5},
        // left < 0 moves the destination right by -left.
        {{-3, 0, 9, 4, 20, 10}, {5, 5, 0, 0, 100, 50}, 0, {0, 0, 9, 4, 10, 5}, 8, 5},
        // Off the destination's left: the source starts further in.
        {{0, 0, 9, 4, 20, 10}, {-4, 0, 0, 0, 100, 50}, 0, {4, 0, 9, 4, 6, 5}, 0, 0},
        // Over the destination's right and bottom: cut.
        {{0, 0, 9, 9, 20, 10}, {95, 45, 0, 0, 100, 50}, 0, {0, 0, 4, 4, 5, 5}, 95, 45},
        // Wholly left of the destination after clipping.
        {{0, 0, 9, 4, 20, 10}, {-20, 0, 0, 0, 100, 50}, 1, {}, 0, 0},
        // Outside the source, or starting past the destination.
        {{20, 0, 25, 4, 20, 10}, {0, 0, 0, 0, 100, 50}, 1, {}, 0, 0},
        {{0, 0, 9, 4, 20, 10}, {100, 0, 0, 0, 100, 50}, 1, {}, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.left << " " << c.target.x);
        ASSERT_EQ(clip_blit_rect(&c.source, &c.target), c.answer);
        if (c.answer == 0) {
            EXPECT_EQ(c.source.left, c.source_after.left);
            EXPECT_EQ(c.source.right, c.source_after.right);
            EXPECT_EQ(c.source.bottom, c.source_after.bottom);
            EXPECT_EQ(c.source.width, c.source_after.width);
            EXPECT_EQ(c.source.height, c.source_after.height);
            EXPECT_EQ(c.target.x, c.x_after);
            EXPECT_EQ(c.target.y, c.y_after);
        }
    }
}

TEST(CacheBlit, TransparentCopyAndCheckerboard) {
    std::vector<uint8_t>  source{0, 5, 0, 6, 7, 0, 9, 9};
    std::vector<uint8_t>  dest(3 * 4, 1);
    const TransparentCopy copy{source.data(), dest.data(), 2, 2, 2, 1};
    copy_rect_transparent(&copy);
    EXPECT_EQ(dest, (std::vector<uint8_t>{1, 5, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1}));

    std::vector<uint8_t> pixels(40 * 34, 3);
    CBitmap              bitmap{40, 34, pixels.data()};
    fill_checker_32(2, 1, &bitmap, 200);
    auto at = [&](int x, int y) { return pixels[y * 40 + x]; };
    EXPECT_EQ(at(2, 1), 200);
    EXPECT_EQ(at(3, 1), 3);
    EXPECT_EQ(at(2, 2), 3);
    EXPECT_EQ(at(3, 2), 200);
    EXPECT_EQ(at(33, 32), 200);
    EXPECT_EQ(at(34, 32), 3);  // past the block
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 200), 32 * 16);
}

// A glyph into a destination 6 pixels wide and 3 rows high; untouched pixels stay 1, colour c is 10 + c.
TEST(CacheBlit, FontGlyphsPassOverRowsAndStopAtTheLastRow) {
    static constexpr uint8_t kColours[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    const struct {
        const char*          what;
        int                  width, height;
        std::vector<uint8_t> runs;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"bytes below 8 are one pixel each, colour 0 too",
         3,
         2,
         {1, 2, 0, 3, 4, 5},
         {11, 12, 10, 1, 1, 1, 13, 14, 15, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a pass runs on into the next row; colour 0 after it takes no pixel",
         3,
         2,
         {2 << 3 | 1, 2 << 3, 2},
         {1, 1, 11, 1, 1, 1, 1, 1, 12, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"passing the last row's end stops before any later byte",
         2,
         2,
         {3 << 3 | 5, 9 << 3, 1},
         {1, 1, 1, 1, 1, 1, 1, 15, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"the last row's last pixel stops the glyph",
         2,
         1,
         {1, 1, 7, 7},
         {11, 11, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a glyph cut short by its bytes draws what it has",
         3,
         3,
         {1 << 3 | 3},
         {1, 13, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> surface(18, 1);
        font_glyph_state = {c.width, c.height, 6 - c.width, kColours, static_cast<uint32_t>(c.runs.size())};
        draw_font_glyph(surface.data(), c.runs.data());
        EXPECT_EQ(surface, c.expected) << c.what;
    }
}

TEST(ViewClip, RectanglesAreClippedToTheGameViewOrDropped) {
    struct Case {
        ViewRect in;
        bool     dropped;
        ViewRect out;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, false, {10, 20, 30, 40}},
        {{-5, -7, 30, 40}, false, {0, 0, 30, 40}},
        {{600, 380, 700, 500}, false, {600, 380, 640, 400}},
        {{-10, 0, 0, 50}, true, {}},
        {{0, -10, 50, 0}, true, {}},
        {{640, 0, 700, 50}, true, {}},
        {{0, 400, 50, 450}, true, {}},
    };
    const auto kept_width  = screen_bitmap.width;
    const auto kept_height = game_view_height;
    screen_bitmap.width    = 640;
    game_view_height       = 400;
    for (const Case& c : cases) {
        ViewRect r = c.in;
        EXPECT_EQ(clip_rect_to_view(&r), c.dropped) << c.in.left << "," << c.in.top;
        if (!c.dropped) {
            EXPECT_EQ(r.left, c.out.left);
            EXPECT_EQ(r.top, c.out.top);
            EXPECT_EQ(r.right, c.out.right);
            EXPECT_EQ(r.bottom, c.out.bottom);
        }
    }
    screen_bitmap.width = kept_width;
    game_view_height    = kept_height;
}

}  // namespace

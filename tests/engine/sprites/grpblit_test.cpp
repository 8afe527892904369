/*
 * Each blit is checked against a slow per-pixel model: a patterned surface is made current,
 * expected_after computes what it should hold, the blit draws, and the whole pixel buffers are
 * compared, so stray writes show as well. Frames come from a hand-coded byte string or from the
 * fixture writer. The blits take their target and several tables from globals such as
 * current_surface, draw_remap and intensity_table, so the tests save these, change them and put
 * them back. The last test also swaps the blit listener and the screen state to see which draws
 * are left to the GPU.
 */
#include "engine/sprites/grpblit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/base/scene_marks.h"
#include "engine/map/light.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "tools/fixture/fixture_grp.h"

namespace {

// A surface of the current-surface kind, filled with a pattern, installed for the test and taken away after.
struct Surface {
    std::vector<uint8_t> pixels;
    // Holds a pointer into pixels, and current_surface points at this member, so a Surface has to
    // stay where it was built and its vector must not be resized.
    CBitmap              bitmap{};
    // The surface that was current before. Nested surfaces are destroyed in reverse order, so each
    // one puts back its predecessor.
    CBitmap*             kept;
    Surface(int width, int height) : pixels(static_cast<size_t>(width) * height), kept(current_surface) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Values run from 128 to 188, above the colours of the hand frame, and the period of
            // 61 makes a pixel taken from the wrong place likely to differ.
            pixels[i] = static_cast<uint8_t>(0x80 + i % 61);
        }
        bitmap          = {static_cast<uint16_t>(width), static_cast<uint16_t>(height), pixels.data()};
        current_surface = &bitmap;
    }
    ~Surface() { current_surface = kept; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * bitmap.width + x]; }
};

// A hand-coded frame 10 wide, 3 lines, so that each code's cut is known:
//   line 0: fill 4 of 7, literal 1 0 3, skip 3       -> 7 7 7 7 1 0 3 . . .
//   line 1: skip 9, literal 5                         -> . . . . . . . . . 5
//   line 2: literal 2 4, skip 2, fill 6 of 9          -> 2 4 . . 9 9 9 9 9 9
struct HandFrame {
    std::vector<uint8_t> bytes{6,    0,    13,   0,    16,   0,        // line offsets
                               0x44, 7,    0x03, 1,    0,    3, 0x83,  // line 0
                               0x89, 0x01, 5,                          // line 1
                               0x02, 2,    4,    0x82, 0x46, 9};       // line 2
    GrpFrame             frame{};
    HandFrame() {
        frame.width  = 10;
        frame.height = 3;
        // Points into bytes of this same object, so the vector must not change while the frame is
        // in use.
        frame.data   = bytes.data();
    }
    static int value(int column, int line) {
        static const int kPixels[3][10] = {{7, 7, 7, 7, 1, 0, 3, -1, -1, -1},
                                           {-1, -1, -1, -1, -1, -1, -1, -1, -1, 5},
                                           {2, 4, -1, -1, 9, 9, 9, 9, 9, 9}};
        return kPixels[line][column];
    }
};

// The frame value drawn at column c of the rectangle (-1 transparent), for either form.
int covered(const GrpFrame& frame, const std::function<int(int, int)>& value, const FrameRect& r,
            bool mirrored, int c, int row) {
    // The rectangle is measured on the frame as it appears on screen, so mirroring turns the
    // column round after left is added. With width 10, left 2 and c 0, the plain form reads column
    // 2 and the mirrored one column 9 - 2 = 7. Rows are not turned.
    const int column = mirrored ? frame.width - 1 - (r.left + c) : r.left + c;
    return value(column, r.top + row);
}

// What the surface must hold after a draw whose per-pixel rule is `rule(frame value, old)`.
std::vector<uint8_t> expected_after(const Surface& before, const GrpFrame& frame,
                                    const std::function<int(int, int)>& value, const FrameRect& r,
                                    bool mirrored, int x, int y,
                                    const std::function<uint8_t(uint8_t, uint8_t)>& rule) {
    // Starts from the pixels as they are now, so the call has to come before the draw.
    std::vector<uint8_t> out = before.pixels;
    for (int row = 0; row < r.height; ++row) {
        for (int c = 0; c < r.width; ++c) {
            const int v = covered(frame, value, r, mirrored, c, row);
            if (v >= 0) {
                // (x, y) is where the rectangle's own corner lands, not the frame's origin. At (3,
                // 2) on a surface 16 wide, the first pixel is 2 * 16 + 3 = 35.
                uint8_t& p = out[static_cast<size_t>(y + row) * before.bitmap.width + x + c];
                p          = rule(static_cast<uint8_t>(v), p);
            }
        }
    }
    return out;
}

// Puts a recognisable remap in place for one test. Tests that count on the identity remap need the
// destructor to restore it.
struct RemapScope {
    uint8_t kept[256];
    RemapScope() {
        std::memcpy(kept, draw_remap, 256);
        for (int i = 0; i < 256; ++i) {
            // XOR with a non-zero constant changes every index and keeps them distinct, so a blit
            // that skipped the remap would show: colour 7 has to arrive as 93.
            draw_remap[i] = static_cast<uint8_t>(i ^ 0x5A);
        }
    }
    ~RemapScope() { std::memcpy(draw_remap, kept, 256); }
};

TEST(GrpBlit, PlainAndMirroredDrawsCutCodesAtEveryClipEdge) {
    HandFrame  hand;
    RemapScope remap;
    // Rectangles that cut each kind of code at the left and right edges, down to nothing.
    const FrameRect rects[] = {{0, 0, 10, 3}, {2, 0, 8, 3}, {5, 0, 2, 3}, {4, 1, 6, 2}, {8, 0, 2, 3},
                               {1, 0, 3, 1},  {0, 1, 9, 1}, {3, 2, 1, 1}, {0, 0, 0, 3}, {0, 0, 10, 0}};
    // The rectangle at left 5 starts inside the literal 1 0 3 and must show 0 3; the one at left 2
    // must show the last two pixels of the fill of four. The two empty rectangles must leave the
    // surface as it was.
    for (const FrameRect& r : rects) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << "rect " << r.left << "," << r.top << " " << r.width << "x"
                                            << r.height << (mirrored ? " mirrored" : ""));
            // The draw at (3, 2) covers at most columns 3 to 12 and rows 2 to 4, which leaves a
            // margin on all sides where a write past the rectangle would be seen.
            Surface    surface(16, 6);
            const auto expected = expected_after(surface, hand.frame, HandFrame::value, r, mirrored, 3, 2,
                                                 [](uint8_t v, uint8_t) { return draw_remap[v]; });
            (mirrored ? draw_grp_frame_flipped : draw_grp_frame)(3, 2, &hand.frame, &r);
            EXPECT_EQ(surface.pixels, expected);
        }
    }
}

TEST(GrpBlit, KnownPixelsOfTheHandFrame) {
    HandFrame       hand;
    Surface         surface(12, 3);
    const FrameRect whole{0, 0, 10, 3};
    const uint8_t   untouched = surface.at(7, 0);
    draw_grp_frame(0, 0, &hand.frame, &whole);
    // A literal 0 is drawn (through the identity remap), not left transparent.
    EXPECT_EQ(surface.at(5, 0), 0);
    EXPECT_EQ(surface.at(7, 0), untouched);
    EXPECT_EQ(surface.at(9, 1), 5);
    // A mirrored whole draw puts the frame's first data column at the rectangle's right edge.
    Surface mirrored(12, 3);
    // Building the second surface made it current, so this draw goes there and not to the first.
    draw_grp_frame_flipped(0, 0, &hand.frame, &whole);
    EXPECT_EQ(mirrored.at(9, 0), 7);
    EXPECT_EQ(mirrored.at(0, 1), 5);
    EXPECT_EQ(mirrored.at(8, 2), 4);
}

TEST(GrpBlit, FixtureFramesMatchTheirDecodedPixelsForManyClips) {
    fixture::GrpFrameImage image;
    image.width   = 150;
    image.height  = 9;
    uint32_t seed = 12345;
    for (int i = 0; i < image.width * image.height; ++i) {
        // A fixed seed and wrapping 32-bit arithmetic give the same image on every run.
        seed        = seed * 1103515245u + 12345u;
        const int k = static_cast<int>((seed >> 16) % 10);
        // Runs of transparency, runs of one colour and noise, so that all three codes appear.
        const int x = i % image.width;
        // Bands of 20 columns repeat: 0 to 19 transparent, 20 to 39 colour 33, 40 to 59 noise,
        // where 0 to 2 become transparent and 3 to 9 stay as colours.
        image.pixels.push_back(static_cast<int16_t>(x / 20 % 3 == 0   ? -1
                                                    : x / 20 % 3 == 1 ? 33
                                                                      : (k < 3 ? -1 : k)));
    }
    const auto file  = fixture::write_grp(image.width, image.height, {image});
    void*      block = widen_grp_bytes(file.data(), file.size());
    ASSERT_NE(block, nullptr);
    // A reference into the block, so the block is freed only after the last draw.
    const GrpFrame& frame = grp_frames(static_cast<const GrpHeader*>(block))[0];
    auto            value = [&](int c, int l) { return static_cast<int>(image.pixels[l * image.width + c]); };
    RemapScope      remap;
    // Steps of 13 against bands of 20 move the left edge to different places within the runs.
    for (int left = 0; left < 150; left += 13) {
        for (int width : {1, 7, 40, 150 - left}) {
            // A rectangle has to lie inside the frame: left 117 with width 40 would end at 157, so
            // it is passed over. The width 150 - left ends exactly at the edge.
            if (left + width > 150) {
                continue;
            }
            for (bool mirrored : {false, true}) {
                const FrameRect r{left, 2, width, 6};
                Surface         surface(160, 10);
                const auto      expected = expected_after(surface, frame, value, r, mirrored, 4, 1,
                                                          [](uint8_t v, uint8_t) { return draw_remap[v]; });
                (mirrored ? draw_grp_frame_flipped : draw_grp_frame)(4, 1, &frame, &r);
                ASSERT_EQ(surface.pixels, expected) << left << " " << width << " " << mirrored;
            }
        }
    }
    kovel_free(block, "grpblit_test", __LINE__, 0);
}

TEST(GrpBlit, EachRuleChangesOnlyCoveredPixels) {
    HandFrame            hand;
    std::vector<uint8_t> blend(65536), recolour(256);
    for (int i = 0; i < 65536; ++i) {
        // The row is the frame's colour and the column the old pixel. The factor 3 makes the order
        // matter: colour 7 over 128 gives 21 + 128 = 149, while swapped indices would give 391,
        // which wraps to 135.
        blend[i] = static_cast<uint8_t>((i >> 8) * 3 + (i & 0xFF));
    }
    for (int i = 0; i < 256; ++i) {
        // No value maps to itself, as 255 is odd, so each covered pixel must change.
        recolour[i] = static_cast<uint8_t>(255 - i);
    }
    using Blit = std::function<void(int, int, const GrpFrame*, const FrameRect*)>;
    struct Case {
        const char*                              name;
        Blit                                     plain;
        Blit                                     mirrored;
        // Takes the frame's colour and the old pixel. Recolouring ignores the first: the frame
        // serves only as a shape.
        std::function<uint8_t(uint8_t, uint8_t)> rule;
    };
    const Case cases[] = {
        {"blend",
         [&](int x, int y, const GrpFrame* f, const FrameRect* r) {
             draw_grp_frame_blend(x, y, f, r, blend.data());
         },
         [&](int x, int y, const GrpFrame* f, const FrameRect* r) {
             draw_grp_frame_blend_flipped(x, y, f, r, blend.data());
         },
         [&](uint8_t v, uint8_t old) { return blend[v * 256 + old]; }},
        {"recolour",
         [&](int x, int y, const GrpFrame* f, const FrameRect* r) {
             draw_grp_frame_recolour(x, y, f, r, recolour.data());
         },
         [&](int x, int y, const GrpFrame* f, const FrameRect* r) {
             draw_grp_frame_recolour_flipped(x, y, f, r, recolour.data());
         },
         [&](uint8_t, uint8_t old) { return recolour[old]; }},
    };
    for (const Case& c : cases) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (mirrored ? " mirrored" : ""));
            // Leaves out one column on each side, so both forms read columns 1 to 8, in opposite
            // order.
            const FrameRect r{1, 0, 8, 3};
            Surface         surface(12, 4);
            const auto      expected =
                expected_after(surface, hand.frame, HandFrame::value, r, mirrored, 2, 1, c.rule);
            (mirrored ? c.mirrored : c.plain)(2, 1, &hand.frame, &r);
            EXPECT_EQ(surface.pixels, expected);
        }
    }
}

TEST(GrpBlit, ShadowDarkensThroughRow18OfTheDarkTable) {
    HandFrame hand;
    uint8_t   kept_table[sizeof shading_table];
    std::memcpy(kept_table, shading_table, sizeof shading_table);
    for (int i = 0; i < 256; ++i) {
        // Only this row is set to halve its input, so 128 must become 64. The frame's colours play
        // no part, only its shape.
        shading_table[18 * 256 + i] = static_cast<uint8_t>(i / 2);
    }
    const FrameRect r{0, 0, 10, 3};
    Surface         surface(10, 3);
    const uint8_t*  dark = dark_table();
    if (dark != nullptr) {
        const auto expected =
            expected_after(surface, hand.frame, HandFrame::value, r, true, 0, 0,
                           [](uint8_t, uint8_t old) { return static_cast<uint8_t>(old / 2); });
        draw_grp_frame_shadow_flipped(0, 0, &hand.frame, &r);
        EXPECT_EQ(surface.pixels, expected);
    } else {
        // Without a loaded dark table the shadow draws nothing rather than reading a missing table.
        const auto before = surface.pixels;
        draw_grp_frame_shadow(0, 0, &hand.frame, &r);
        EXPECT_EQ(surface.pixels, before);
    }
    // The shading table is global, so the saved copy goes back for whatever runs next.
    std::memcpy(shading_table, kept_table, sizeof shading_table);
}

TEST(GrpBlit, CloakDrawsOnlyColoursBrighterThanTheLevel) {
    HandFrame hand;
    uint8_t   kept[256];
    std::memcpy(kept, intensity_table, 256);
    for (int i = 0; i < 256; ++i) {
        // Brightness runs from 0 to 8 and differs from the colour itself at 9, whose brightness is
        // 0. The fill of 9s therefore shows at level -1 but not at level 0.
        intensity_table[i] = static_cast<uint8_t>(i % 9);
    }
    const FrameRect r{0, 0, 10, 3};
    for (int level : {-1, 0, 3, 4, 8, 0x103}) {
        SCOPED_TRACE(level);
        Surface    surface(10, 3);
        const auto expected = expected_after(surface, hand.frame, HandFrame::value, r, false, 0, 0,
                                             [level](uint8_t v, uint8_t old) {
                                                 // Only the low byte of the level counts, read as
                                                 // signed: 0x103 acts as 3, and -1 stays -1, below
                                                 // each brightness.
                                                 const int threshold = static_cast<int8_t>(level & 0xFF);
                                                 // The comparison is strict, so a brightness equal to
                                                 // the level leaves the old pixel.
                                                 return v % 9 > threshold ? v : old;
                                             });
        draw_grp_frame_cloak(0, 0, &hand.frame, &r, level);
        EXPECT_EQ(surface.pixels, expected);
    }
    // Level -1 draws every covered pixel, 8 draws none; 4 (value 4, brightness 4) leaves that pixel.
    Surface all(10, 3);
    draw_grp_frame_cloak_flipped(0, 0, &hand.frame, &r, -1);
    EXPECT_EQ(all.at(9, 0), 7);
    Surface    none(10, 3);
    const auto before = none.pixels;
    draw_grp_frame_cloak(0, 0, &hand.frame, &r, 8);
    EXPECT_EQ(none.pixels, before);
    std::memcpy(intensity_table, kept, 256);
}

TEST(GrpBlit, TextureIsReadInDrawingOrderOverTransparentPixelsToo) {
    HandFrame            hand;
    const FrameRect      r{2, 0, 7, 3};
    // One byte for each pixel of the rectangle, packed without a gap between rows.
    std::vector<uint8_t> texture(7 * 3);
    for (size_t i = 0; i < texture.size(); ++i) {
        // Values 100 to 120 are all different and below the surface pattern, so each drawn pixel
        // tells which texture byte it came from.
        texture[i] = static_cast<uint8_t>(100 + i);
    }
    for (bool mirrored : {false, true}) {
        Surface surface(9, 3);
        auto    expected = surface.pixels;
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 7; ++c) {
                if (covered(hand.frame, HandFrame::value, r, mirrored, c, row) >= 0) {
                    // Mirrored rows are drawn from right to left, so the texture's first byte goes
                    // to the right end. Mirrored row 2 at c 0 takes byte 14 + 6 = 20, value 120,
                    // and lands at index 19. The index follows the position, not the number of
                    // pixels drawn.
                    expected[row * 9 + 1 + c] = texture[row * 7 + (mirrored ? 6 - c : c)];
                }
            }
        }
        (mirrored ? draw_grp_frame_texture_flipped : draw_grp_frame_texture)(1, 0, &hand.frame, &r,
                                                                             texture.data());
        EXPECT_EQ(surface.pixels, expected) << mirrored;
    }
}

TEST(GrpBlit, DistortionsWrapAtTheSurfaceSize) {
    // A one-line frame of literal offsets 1 2 3 at the bottom right reads from the surface's start.
    std::vector<uint8_t> bytes{2, 0, 0x03, 1, 2, 3};
    GrpFrame             frame{};
    frame.width  = 3;
    frame.height = 1;
    frame.data   = bytes.data();
    const FrameRect r{0, 0, 3, 1};
    {
        Surface    surface(4, 2);
        const auto before = surface.pixels;
        draw_grp_frame_shift(1, 1, &frame, &r);
        // Pixels 5, 6, 7 of the 8 take pixels 6, 0 and 2, each read at the moment it is written.
        EXPECT_EQ(surface.at(1, 1), before[6]);
        // Index 6 plus offset 2 is 8, which wraps to 0 on this surface of 8 pixels; below, 7 plus
        // 3 is 10 and wraps to 2.
        EXPECT_EQ(surface.at(2, 1), before[0]);
        EXPECT_EQ(surface.at(3, 1), before[2]);
    }
    {
        // Mirrored at the top left: drawing runs right to left, reading behind with the wrap to the end.
        Surface    surface(4, 2);
        const auto before = surface.pixels;
        draw_grp_frame_shift_flipped(0, 0, &frame, &r);
        // Pixel 2 has to read pixel 1 before that one is overwritten. Drawn from left to right, it
        // would pick up the value pixel 1 had just taken from pixel 7.
        EXPECT_EQ(surface.at(2, 0), before[1]);  // offset 1
        EXPECT_EQ(surface.at(1, 0), before[7]);  // offset 2 from 1 wraps
        EXPECT_EQ(surface.at(0, 0), before[5]);  // offset 3 from 0 wraps
    }
    {
        uint8_t kept[256];
        std::memcpy(kept, intensity_table, 256);
        // The warp looks its distance up in this table instead of using the frame value itself.
        // Values 1, 2, 3 become distances 2, 1, 0, so x 0, 1 and 2 all read pixel 2.
        intensity_table[1] = 2;
        intensity_table[2] = 1;
        intensity_table[3] = 0;
        Surface    surface(4, 2);
        const auto before = surface.pixels;
        draw_grp_frame_warp(0, 0, &frame, &r);
        EXPECT_EQ(surface.at(0, 0), before[2]);
        EXPECT_EQ(surface.at(1, 0), before[2]);
        EXPECT_EQ(surface.at(2, 0), before[2]);
        std::memcpy(intensity_table, kept, 256);
    }
}

// Each blit is told before it draws, with its kind, its place and the table it reads, whoever hears; while
// the GPU draws the recording, what of it lies in the game view the blit leaves as it was, and a blit that
// reaches below the view's last row, one without a recording and one onto another bitmap the processor draws.
TEST(GrpBlit, EachBlitIsToldAndLeavesToTheGpuWhatLiesInTheView) {
    HandFrame            hand;
    // Constant tables with values below the surface pattern, so a draw through one of them is
    // certain to change the pixels. The texture's 30 bytes cover the 10 × 3 rectangle.
    std::vector<uint8_t> blend(65536, 1), recolour(256, 2), texture(30, 3);
    using Blit = void (*)(int, int, const GrpFrame*, const FrameRect*, const uint8_t*);
    struct Case {
        const char*    name;
        Blit           blit;
        int            kind;
        // What the listener must be told: the global remap for plain draws, the caller's own table
        // for the others, and null for the shift, which takes none.
        const uint8_t* table;
    };
    const Case cases[] = {
        {"plain",
         [](int x, int y, const GrpFrame* f, const FrameRect* r, const uint8_t*) {
             draw_grp_frame(x, y, f, r);
         },
         kSceneRemap, draw_remap},
        {"plain mirrored",
         [](int x, int y, const GrpFrame* f, const FrameRect* r, const uint8_t*) {
             draw_grp_frame_flipped(x, y, f, r);
         },
         kSceneRemap + kSceneMirrored, draw_remap},
        {"blend", draw_grp_frame_blend, kSceneBlend, blend.data()},
        {"recolour mirrored", draw_grp_frame_recolour_flipped, kSceneRecolour + kSceneMirrored,
         recolour.data()},
        {"texture", draw_grp_frame_texture, kSceneTexture, texture.data()},
        {"shift",
         [](int x, int y, const GrpFrame* f, const FrameRect* r, const uint8_t*) {
             draw_grp_frame_shift(x, y, f, r);
         },
         kSceneDistort, nullptr},
    };
    struct Place {
        const char* name;
        int         y;
        bool        recording;
        bool        onto_screen;
        bool        left_to_gpu;
    };
    // The view has 16 rows, 0 to 15. Three lines from y 2 end at row 4, but from y 14 they reach
    // row 16, so the processor must draw that blit although a recording runs.
    const Place places[] = {
        {"in the view", 2, true, true, true},
        {"reaching below the view", 14, true, true, false},
        {"without a recording", 2, false, true, false},
        {"onto another bitmap", 2, true, false, false},
    };

    std::vector<GrpFrameBlitting> told;
    // Listener and context are saved as a pair, since the one is of use only with the other.
    const auto  kept_listener = grp_frame_blitting.listener_at(GrpFrameBlittingPlace::scene);
    void* const kept_context  = grp_frame_blitting.context_at(GrpFrameBlittingPlace::scene);
    grp_frame_blitting.listen(
        GrpFrameBlittingPlace::scene,
        [](const GrpFrameBlitting& blit, void* into) {
            // The listener is a plain function without captures, so the vector arrives through the
            // context pointer.
            static_cast<std::vector<GrpFrameBlitting>*>(into)->push_back(blit);
        },
        &told);
    const CBitmap    kept_screen = screen_bitmap;
    const SceneMarks kept_marks  = scene_marks;
    PixelMask* const kept_mask   = screen_view_mask;
    const int32_t    kept_rows   = game_view_height;
    // A fixed mask and view height make the outcome independent of what earlier code left in these
    // globals.
    screen_view_mask             = nullptr;
    game_view_height             = 16;

    for (const Case& c : cases) {
        for (const Place& p : places) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << p.name);
            const FrameRect r{0, 0, 10, 3};
            Surface         surface(32, 24);
            if (p.onto_screen) {
                // Copies only the description of the bitmap, so both share the same pixels and
                // surface.pixels still shows each draw. Without this step the current surface is
                // surface.bitmap, which is not the screen.
                screen_bitmap   = surface.bitmap;
                current_surface = &screen_bitmap;
            }
            scene_marks.recording_on_gpu = p.recording;
            told.clear();
            const auto before = surface.pixels;
            c.blit(4, p.y, &hand.frame, &r, c.table);
            // One message for each blit, whether the processor or the GPU draws it.
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].kind, c.kind);
            EXPECT_EQ(told[0].x, 4);
            EXPECT_EQ(told[0].y, p.y);
            // Compared by address: the message carries the caller's own frame and rectangle.
            EXPECT_EQ(told[0].frame, &hand.frame);
            EXPECT_EQ(told[0].rect, &r);
            EXPECT_EQ(told[0].table, c.table);
            EXPECT_EQ(surface.pixels == before, p.left_to_gpu);
            // Put back before the surface is destroyed at the end of this pass, or the screen
            // would point at freed pixels.
            screen_bitmap = kept_screen;
        }
    }

    game_view_height = kept_rows;
    screen_view_mask = kept_mask;
    scene_marks      = kept_marks;
    screen_bitmap    = kept_screen;
    // The listener writes into the local vector, so it has to be replaced before that vector goes
    // away.
    grp_frame_blitting.listen(GrpFrameBlittingPlace::scene, kept_listener, kept_context);
}

}  // namespace

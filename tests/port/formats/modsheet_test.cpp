/*
 * Builds sheets in memory, cuts them into canvases and checks each stage up to the pixels the
 * engine decodes. Helpers make a small RGBA picture, describe its cells and work out the expected
 * pixels; the canvas is then written as a classic GRP file or as a wide frame set, and both go
 * through the engine's decoder. Row codes are also checked byte by byte. Colour matching uses the
 * program's shared sheet palette, so the fixture sets a known one before each test and puts the
 * old one back. The last test compares the picture reduction with a plain filter written out in
 * place.
 */
#include "port/formats/port_modsheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/sprites/grp.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "port/data/port_picture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::command_output;
using test_support::read_all;

// A palette of our own: index i is (i, 255 - i, i / 2); the team shades are reds of falling strength.
SheetPalette test_palette() {
    SheetPalette p;
    p.loaded = true;
    for (int i = 0; i < 256; ++i) {
        p.colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                             static_cast<uint8_t>(i / 2)};
    }
    for (int k = 0; k < 8; ++k) {
        // The shades run from red 255 down to 115, so pure red matches the first one exactly.
        p.team[static_cast<size_t>(k)] = {static_cast<uint8_t>(255 - 20 * k), 0, 0};
    }
    return p;
}

// Every test here gets the test palette, and the next program's test the unloaded one it found.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = sheet_palette();
        set_sheet_palette(test_palette());
    }
    void TearDown() override {
        set_sheet_palette(saved_);
        unsetenv("VANTRELL_MOD_SHEETS");
    }

private:
    SheetPalette saved_;
};

struct Rgba {
    int                  width = 0, height = 0;
    std::vector<uint8_t> px;
    // The pixels start as zeros, so whatever a test does not set is fully transparent.
    Rgba(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // Rows follow each other from the top, four bytes a pixel. The position is not checked, so
        // a caller must stay inside the picture.
        uint8_t* p = px.data() + (static_cast<size_t>(y) * width + x) * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    void fill_rect(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                set(x, y, r, g, b, a);
            }
        }
    }
};

// Describes a sheet of one level at scale 1. A frame count of 0 means every cell.
PortSheetCells cells_of(int cw, int ch, double ox, double oy, int frames, int width, int height) {
    PortSheetCells c;
    c.cell_width  = cw;
    c.cell_height = ch;
    c.origin_x    = ox;
    c.origin_y    = oy;
    c.frames      = frames;
    c.levels.push_back(PortSheetLevelSize{1, width, height});
    return c;
}

TEST_F(SheetTest, CanvasRefusesWhatItsCellsCannotHold) {
    struct Case {
        PortSheetCells cells;
        int            width, height;
        const char*    message;
    };
    PortSheetCells two_levels = cells_of(32, 32, 16, 16, 0, 64, 64);
    // At scale 2 the 32 x 32 cells are 64 x 64 pixels. The height of 128 fits two of them, but the
    // width of 130 does not, so only the second level is at fault.
    two_levels.levels.push_back(PortSheetLevelSize{2, 130, 128});
    // The numbers in the messages follow from the cells: 128 x 64 holds 4 x 2 = 8 cells, and 200 x
    // 200 cells of one pixel are 40,000. In the last case the origin lies 1e12 to the right, which
    // makes the width twice that, while the height is 2 x 4 = 8.
    const Case cases[] = {
        {cells_of(32, 32, 16, 16, 9, 128, 64), 128, 64, "has 8 cells, fewer than its 9 frames"},
        {two_levels, 64, 64, "at 2x is 130 x 128, not a whole number of its 64 x 64 cells"},
        {cells_of(0, 32, 0, 0, 0, 32, 32), 32, 32, "has no picture, or no cell size"},
        {cells_of(16, 16, 8, 8, 0, 33, 32), 33, 32,
         "at 1x is 33 x 32, not a whole number of its 16 x 16 cells"},
        {cells_of(1, 1, 0, 0, 0, 200, 200), 200, 200,
         "has 40000 cells, more than the 32,767 frames an image holds"},
        {cells_of(4, 4, 1e12, 0, 0, 4, 4), 4, 4,
         "makes a canvas of 2000000000000 x 8, past 65,535 pixels a side"},
    };
    for (const Case& c : cases) {
        Rgba pic(c.width, c.height);
        pic.fill_rect(0, 0, c.width, c.height, 200, 10, 10, 255);
        PortSheetCanvas canvas;
        // A value that no build here would give shows whether a refused call touched the caller's
        // canvas.
        canvas.width = 77;
        std::string error;
        EXPECT_FALSE(build_sheet_canvas(c.cells, pic.px, nullptr, false, canvas, error)) << c.message;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(canvas.width, 77) << "a refusal leaves the canvas as it was";
    }
    // A picture of another size than its level names.
    Rgba            small(16, 16);
    PortSheetCanvas canvas;
    std::string     error;
    EXPECT_FALSE(
        build_sheet_canvas(cells_of(16, 16, 8, 8, 0, 32, 16), small.px, nullptr, false, canvas, error));
    EXPECT_EQ(error, "is not the size its level gives");
}

TEST_F(SheetTest, CanvasSizeFollowsTheOrigin) {
    struct Case {
        double ox, oy;
        int    width, height, left, top;
    };
    // The origin is the canvas's centre, and each side is twice the longer reach from it. At (16,
    // 16) a 32-pixel cell reaches 16 both ways and fits a 32-pixel canvas; at (0, 0) it reaches 32
    // one way, so the canvas is 64 and the cell starts at 32.
    for (const Case c : {Case{16, 16, 32, 32, 0, 0}, Case{0, 0, 64, 64, 32, 32}}) {
        Rgba pic(32, 32);
        pic.fill_rect(0, 0, 32, 32, 100, 155, 50, 255);
        PortSheetCanvas canvas;
        std::string     error;
        ASSERT_TRUE(build_sheet_canvas(cells_of(32, 32, c.ox, c.oy, 0, 32, 32), pic.px, nullptr, false,
                                       canvas, error))
            << error;
        EXPECT_EQ(canvas.width, c.width);
        EXPECT_EQ(canvas.height, c.height);
        EXPECT_EQ(canvas.left, c.left);
        EXPECT_EQ(canvas.top, c.top);
        ASSERT_EQ(canvas.frames.size(), 1u);
        // The cell is opaque up to its corner, so the trimmed frame begins exactly where the cell
        // does.
        EXPECT_EQ(canvas.frames[0].x, c.left);
        EXPECT_EQ(canvas.frames[0].width, 32);
        EXPECT_EQ(canvas.frames[0].height, 32);
    }
}

TEST_F(SheetTest, TransparentSheetGivesOnePixelFrames) {
    Rgba pic(8, 4);  // 2 x 1 cells of 4 x 4, every pixel of alpha 127
    // An alpha of 128 is the least that counts as seen, so 127 is the highest that must still
    // vanish.
    pic.fill_rect(0, 0, 8, 4, 90, 90, 90, 127);
    PortSheetCanvas canvas;
    std::string     error;
    ASSERT_TRUE(build_sheet_canvas(cells_of(4, 4, 2, 2, 0, 8, 4), pic.px, nullptr, false, canvas, error));
    // The canvas is measured by what can be seen and not by the cell. With nothing to see it
    // shrinks to 2 x 2 instead of 4 x 4, so no side is ever 0.
    EXPECT_EQ(canvas.width, 2);
    EXPECT_EQ(canvas.height, 2);
    ASSERT_EQ(canvas.frames.size(), 2u);
    for (const PortSheetFrame& f : canvas.frames) {
        EXPECT_EQ(f.x, 0);
        EXPECT_EQ(f.y, 0);
        EXPECT_EQ(f.width, 1);
        EXPECT_EQ(f.height, 1);
        // The frame still needs one valid row: 0x81 is 0x80 + 1, a skip of one transparent pixel.
        EXPECT_EQ(f.rows, (std::vector<uint8_t>{0x81}));
    }
    // With the shadow flag the same pixels count, each written as 1.
    ASSERT_TRUE(build_sheet_canvas(cells_of(4, 4, 2, 2, 0, 8, 4), pic.px, nullptr, true, canvas, error));
    EXPECT_EQ(canvas.frames[0].width, 4);
    // 0x44 is 0x40 + 4, a run of four equal pixels, and the byte after it is their value.
    EXPECT_EQ(canvas.frames[0].rows[0], 0x44);
    EXPECT_EQ(canvas.frames[0].rows[1], 1);
}

TEST_F(SheetTest, TeamPixelsTakeTeamShades) {
    Rgba pic(2, 1), team(2, 1);
    // Both pixels have the same colour, so any difference in the result comes from the team
    // picture.
    pic.set(0, 0, 255, 0, 0, 255);
    pic.set(1, 0, 255, 0, 0, 255);
    team.set(0, 0, 255, 255, 255, 255);
    team.set(1, 0, 255, 255, 255, 100);  // too faint to mark a team pixel
    PortSheetCanvas canvas;
    std::string     error;
    ASSERT_TRUE(build_sheet_canvas(cells_of(2, 1, 1, 0.5, 0, 2, 1), pic.px, &team.px, false, canvas, error));
    // The row is one literal: a count of 2, then the two indices. The first pixel takes a team
    // shade, which start at index 8, and the second is matched as an ordinary colour.
    ASSERT_EQ(canvas.frames[0].rows.size(), 3u);
    EXPECT_EQ(canvas.frames[0].rows[0], 2);
    EXPECT_EQ(canvas.frames[0].rows[1], 8) << "pure red is the first, strongest team shade";
    // Pure red among 16..199 of the test palette: the index nearest (255, 0, 0) is 199.
    EXPECT_EQ(canvas.frames[0].rows[2], 199);
}

TEST(GrpRowCode, RunsAndLiterals) {
    struct Case {
        std::vector<uint8_t> pixels, code;
    };
    std::vector<uint8_t> seventy(70, 5);
    std::vector<uint8_t> mixed   = {1, 2, 2, 0, 3, 3, 3, 4};
    // 200 transparent pixels exceed the 127 a skip can hold, so they are 127 and 73, or 0xFF and
    // 0xC9. A run holds 63, so 70 equal pixels are 63 and 7. In the mixed row the pair of 2s stays
    // in the literal, while the three 3s become a run.
    const Case           cases[] = {
                  {std::vector<uint8_t>(200, 0), {0xFF, 0xC9}},
                  {seventy, {0x7F, 5, 0x47, 5}},
                  {mixed, {3, 1, 2, 2, 0x81, 0x43, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        encode_grp_row(c.pixels.data(), static_cast<int32_t>(c.pixels.size()), out);
        EXPECT_EQ(out, c.code);
    }
    // A literal ends at 63 pixels.
    std::vector<uint8_t> ramp(64);
    for (size_t i = 0; i < ramp.size(); ++i) {
        // Neighbours always differ, so no run can form and the whole row has to be literals.
        ramp[i] = static_cast<uint8_t>(i % 2 + 1);
    }
    std::vector<uint8_t> out;
    encode_grp_row(ramp.data(), 64, out);
    // Two literals cover the 64 pixels: 1 + 63 bytes, then 1 + 1. The second count is therefore at
    // byte 64.
    ASSERT_EQ(out.size(), 66u);
    EXPECT_EQ(out[0], 63);
    EXPECT_EQ(out[64], 1);
}

// A canvas of a few frames with varied pixels, matched through the test palette.
PortSheetCanvas sample_canvas(int cw, int ch, std::vector<uint8_t>* source = nullptr) {
    // Three cells stand side by side, so the sheet is three cells wide and one high.
    Rgba pic(cw * 3, ch);
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw * 3; ++x) {
            // About one pixel in five is skipped and stays transparent, so the rows mix skips with
            // literals.
            if ((x * 7 + y * 3) % 5 != 0) {
                // Each colour is exactly the palette entry of an index from 16 to 195, so the
                // match has a distance of 0 and the red channel is the index. At x = 1, y = 0 the
                // index is 16 + 13 = 29 and the colour (29, 226, 14).
                pic.set(x, y, static_cast<uint8_t>(16 + (x * 13 + y) % 180),
                        static_cast<uint8_t>(255 - (16 + (x * 13 + y) % 180)),
                        static_cast<uint8_t>((16 + (x * 13 + y) % 180) / 2), 255);
            }
        }
    }
    if (source != nullptr) {
        *source = pic.px;
    }
    PortSheetCanvas canvas;
    std::string     error;
    // The origin is the middle of a cell, which keeps the canvas no larger than the cell.
    EXPECT_TRUE(build_sheet_canvas(cells_of(cw, ch, cw / 2.0, ch / 2.0, 0, cw * 3, ch), pic.px, nullptr,
                                   false, canvas, error))
        << error;
    return canvas;
}

// The canvas frame's pixels as the engine should show them: -1 transparent, else the index.
std::vector<int16_t> expected_pixels(const PortSheetFrame& frame, const std::vector<uint8_t>& source, int f,
                                     int cw, int left, int top) {
    std::vector<int16_t> out(static_cast<size_t>(frame.width) * frame.height, -1);
    const int            source_width = cw * 3;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // The frame's place is given on the canvas. Taking off the canvas's left and top turns
            // it into a place in the cell, and the next line moves f cells to the right in the
            // sheet.
            const int      k = frame.x + x - left, j = frame.y + y - top;
            const uint8_t* p = source.data() + (static_cast<size_t>(j) * source_width + f * cw + k) * 4;
            if (p[3] >= 128) {
                // The test palette's index i is (i, 255 - i, i / 2): the red channel is the index.
                out[static_cast<size_t>(y) * frame.width + x] = p[0];
            }
        }
    }
    return out;
}

// One canvas takes two ways to the engine, as classic file bytes that are then widened and as a
// frame set made directly. Both must decode to the same pixels, so neither way may lose or shift
// any.
TEST_F(SheetTest, EngineDecodesBothFormsToTheCanvasPixels) {
    std::vector<uint8_t>  source;
    const PortSheetCanvas canvas = sample_canvas(20, 12, &source);
    std::vector<uint8_t>  file;
    ASSERT_TRUE(write_classic_grp(canvas, file));
    auto* classic = static_cast<GrpHeader*>(widen_grp_bytes(file.data(), file.size()));
    auto* wide    = static_cast<GrpHeader*>(make_wide_frame_set(canvas));
    ASSERT_NE(classic, nullptr);
    ASSERT_NE(wide, nullptr);
    for (const GrpHeader* grp : {classic, wide}) {
        ASSERT_EQ(grp_frame_count(grp), 3);
        EXPECT_EQ(grp->width, canvas.width);
        for (int f = 0; f < 3; ++f) {
            const PortSheetFrame& frame = canvas.frames[static_cast<size_t>(f)];
            std::vector<int16_t>  pixels;
            ASSERT_TRUE(grp_decode_frame(grp, f, &pixels));
            EXPECT_EQ(pixels, expected_pixels(frame, source, f, 20, canvas.left, canvas.top)) << f;
            // The two readers mark transparency differently: decoding gives -1 where the
            // single-pixel lookup gives 0. Element 1 of the decoded pixels is the pixel at (1, 0).
            EXPECT_EQ(grp_pixel(grp, f, 1, 0), pixels[1] < 0 ? 0 : pixels[1]);
        }
    }
    // Only a set made directly from the canvas carries the wide row offsets, so null here tells a
    // reader that the frame keeps the classic form.
    EXPECT_EQ(grp_wide_row_offsets(grp_frames(classic)[0]), nullptr);
    EXPECT_NE(grp_wide_row_offsets(grp_frames(wide)[0]), nullptr);
    kovel_free(classic, "test", __LINE__, 0);
    kovel_free(wide, "test", __LINE__, 0);
}

// A classic frame entry stores the width in one byte, so 300 pixels cannot be written there. The
// frame set has no such limit and decodes the same canvas.
TEST_F(SheetTest, WideFrameIsNoClassicFileButAFrameSet) {
    std::vector<uint8_t>  source;
    const PortSheetCanvas canvas = sample_canvas(300, 2, &source);
    // Trimming could have narrowed the frame, so the width is checked first; at 255 or less the
    // refusal below would not be tested.
    ASSERT_EQ(canvas.frames[0].width, 300);
    std::vector<uint8_t> file = {1, 2, 3};
    EXPECT_FALSE(write_classic_grp(canvas, file));
    EXPECT_EQ(file, (std::vector<uint8_t>{1, 2, 3})) << "a refusal writes nothing";
    auto* wide = static_cast<GrpHeader*>(make_wide_frame_set(canvas));
    ASSERT_NE(wide, nullptr);
    std::vector<int16_t> pixels;
    // The last of the three frames starts at column 600 of the sheet, so offsets past the first
    // frame are covered too.
    ASSERT_TRUE(grp_decode_frame(wide, 2, &pixels));
    EXPECT_EQ(pixels, expected_pixels(canvas.frames[2], source, 2, 300, canvas.left, canvas.top));
    kovel_free(wide, "test", __LINE__, 0);
}

// The reduction against a plain alpha-weighted box filter, on pictures ImageMagick and cwebp wrote.
TEST(SheetReduction, EqualsAnAlphaWeightedBoxFilter) {
    test_support::TempFolder tmp;
    const int                w = 24, h = 12;
    std::vector<uint8_t>     rgba;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The fully transparent pixels keep their colours, so a filter that forgot the weights
            // would mix them in and give other results. The largest alpha is 60 + 23 x 8 = 244,
            // and no channel passes 255.
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 20),
                                     static_cast<uint8_t>(x * y),
                                     static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : 60 + x * 8)});
        }
    }
    ASSERT_TRUE(plat::write_file_atomic(tmp / "src.rgba", rgba.data(), rgba.size()));
    command_output("convert -size 24x12 -depth 8 rgba:" + tmp / "src.rgba" + " " + tmp / "im.png");
    // The exact option keeps the colours under transparent pixels, which the encoder may otherwise
    // change.
    command_output("cwebp -quiet -lossless -exact " + tmp / "im.png" + " -o " + tmp / "cw.webp");
    for (const char* name : {"im.png", "cw.webp"}) {
        const std::vector<uint8_t> bytes = read_all(tmp / name);
        std::vector<uint8_t>       pixels;
        int32_t                    pw = 0, ph = 0;
        std::string                error;
        ASSERT_TRUE(decode_picture(bytes.data(), bytes.size(), name, pixels, pw, ph, error)) << error;
        // 24 and 12 divide evenly by all three factors, so no rows or columns are left over.
        for (int f : {2, 3, 4}) {
            const std::vector<uint8_t> reduced = reduce_picture(pixels, pw, ph, f);
            ASSERT_EQ(reduced.size(), static_cast<size_t>((pw / f) * (ph / f) * 4));
            for (int y = 0; y < ph / f; ++y) {
                for (int x = 0; x < pw / f; ++x) {
                    double sum[3] = {0, 0, 0}, alpha = 0;
                    for (int j = 0; j < f; ++j) {
                        for (int i = 0; i < f; ++i) {
                            const uint8_t* p = pixels.data() + ((y * f + j) * pw + x * f + i) * 4;
                            for (int c = 0; c < 3; ++c) {
                                // Each colour counts by its alpha. In the first 2 x 2 block the
                                // alphas are 0, 68, 60 and 68 and the reds 0, 10, 0 and 10, so red
                                // is 1360 / 196, cut to 6.
                                sum[c] += p[c] * double(p[3]);
                            }
                            alpha += p[3];
                        }
                    }
                    const uint8_t* o = reduced.data() + (y * (pw / f) + x) * 4;
                    for (int c = 0; c < 3; ++c) {
                        // A block with no alpha has no colour to average and must give 0 instead
                        // of a division by zero.
                        EXPECT_EQ(o[c], alpha == 0 ? 0 : int(sum[c] / alpha)) << name << " " << f;
                    }
                    // Alpha is averaged over all the block's pixels, the transparent ones
                    // included, and cut down: 196 / 4 = 49 in the first block.
                    EXPECT_EQ(o[3], int(alpha / (f * f)));
                }
            }
        }
    }
}

}  // namespace

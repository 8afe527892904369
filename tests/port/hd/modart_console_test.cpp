// The console's picture work for a mod's icons and wireframes: GRP frames written and read back by our
// reader and the engine's, PNG pictures boxed, shrunk and placed, brightness mapped to the console's shades
// and sections, the HD class pictures, and console GRP files rebuilt with replaced and new frames.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "engine/sprites/grp.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/data/port_moddata.h"
#include "port/hd/port_modart_console.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_zip.h"

namespace {

ConsoleFrame frame_of(int32_t w, int32_t h, int32_t fill) {
    ConsoleFrame f;
    f.width  = w;
    f.height = h;
    f.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
    return f;
}

// A classic GRP of `count` run-length frames of 2 x 2 (pixels 1 + the frame number), box 250 x 30.
std::vector<uint8_t> classic_grp(int count) {
    std::vector<uint8_t> b(6 + 8 * static_cast<size_t>(count));
    b[0] = static_cast<uint8_t>(count);
    b[2] = 250;
    b[4] = 30;
    for (int f = 0; f < count; ++f) {
        uint8_t* h = b.data() + 6 + 8 * f;
        h[0] = 1, h[1] = 2, h[2] = 2, h[3] = 2;
        const uint32_t at = static_cast<uint32_t>(b.size());
        std::memcpy(b.data() + 6 + 8 * f + 4, &at, 4);
        EXPECT_TRUE(encode_grp_frame(frame_of(2, 2, 1 + f), b));
    }
    return b;
}

// A GRP of one raw 2 x 2 frame of zeros.
std::vector<uint8_t> raw_clear_grp() {
    std::vector<uint8_t> b = {1, 0, 2, 0, 2, 0, 0, 0, 2, 2, 14, 0, 0, 0, 0, 0, 0, 0};
    return b;
}

// The frame through the engine's widened reader.
std::vector<int16_t> engine_decode(const std::vector<uint8_t>& grp, int frame) {
    void*                block = widen_grp_bytes(grp.data(), grp.size());
    std::vector<int16_t> pixels;
    EXPECT_NE(block, nullptr);
    if (block != nullptr) {
        EXPECT_TRUE(grp_decode_frame(static_cast<const GrpHeader*>(block), frame, &pixels));
        kovel_free(block, "modart_console_test.cpp", __LINE__, 0);
    }
    return pixels;
}

TEST(ConsoleGrp, FramesWrittenReadBackTheSameThroughBothReaders) {
    ConsoleFrame pattern = frame_of(200, 3, -1);
    for (int32_t i = 0; i < 200; ++i) {
        pattern.pixels[static_cast<size_t>(i)]       = 1 + i % 250;  // a line of 200 opaque pixels
        pattern.pixels[static_cast<size_t>(200 + i)] = i % 3 == 0 ? -1 : 208 + i % 4;
    }
    pattern.x = 3;
    pattern.y = 4;
    std::vector<uint8_t> line;
    ASSERT_TRUE(encode_grp_frame(pattern, line));
    // The line of 200: literal runs of 63, 63, 63 and 11 after the three line offsets.
    const size_t first = line[0] | (line[1] << 8);
    EXPECT_EQ(first, 6u);
    EXPECT_EQ(line[first], 63);
    EXPECT_EQ(line[first + 64], 63);
    EXPECT_EQ(line[first + 128], 63);
    EXPECT_EQ(line[first + 192], 11);

    const auto grp = build_console_grp(classic_grp(3), {{1, pattern}}, {frame_of(5, 2, 7)});
    ASSERT_TRUE(grp.has_value());
    ConsoleFrame back;
    // Frame 1 replaced, frame 3 new: our reader reads the first frame, so each is checked as a first frame
    // of its own file too.
    const auto alone = build_console_grp(classic_grp(1), {{0, pattern}}, {});
    ASSERT_TRUE(alone.has_value());
    ASSERT_TRUE(decode_grp_first_frame(*alone, back));
    EXPECT_EQ(back.x, 3);
    EXPECT_EQ(back.width, 200);
    EXPECT_EQ(back.pixels, pattern.pixels);
    const std::vector<int16_t> replaced = engine_decode(*grp, 1);
    EXPECT_EQ(std::vector<int32_t>(replaced.begin(), replaced.end()), pattern.pixels)
        << "the engine's reader";
    EXPECT_EQ(engine_decode(*grp, 3), std::vector<int16_t>(10, 7)) << "the new frame";
    EXPECT_EQ(engine_decode(*grp, 2), std::vector<int16_t>(4, 3)) << "a classic frame kept";
    EXPECT_EQ((*grp)[0], 4) << "three classic frames and one new";
    EXPECT_EQ((*grp)[2], 250);
}

TEST(ConsoleGrp, BrokenFilesAndFramesTheFormatCannotHoldAreRefused) {
    std::vector<uint8_t> truncated = classic_grp(3);
    truncated.resize(6 + 8 * 2);  // its table cut off
    const std::vector<uint8_t> raw_clear = raw_clear_grp();
    ConsoleFrame               frame;
    EXPECT_FALSE(decode_grp_first_frame(truncated, frame)) << "a table past the file's end";
    EXPECT_FALSE(build_console_grp(truncated, {}, {}).has_value());
    ASSERT_TRUE(decode_grp_first_frame(raw_clear, frame));
    EXPECT_EQ(frame.pixels, std::vector<int32_t>(4, -1)) << "a raw frame of zeros is clear";
    EXPECT_FALSE(build_console_grp(classic_grp(2), {}, {frame_of(256, 1, 1)}).has_value())
        << "a frame 256 wide is refused, not cut to 8 bits";
    EXPECT_FALSE(build_console_grp(classic_grp(2), {{2, frame_of(1, 1, 1)}}, {}).has_value())
        << "a replaced frame past the classic ones";
    EXPECT_TRUE(build_console_grp(classic_grp(2), {}, {frame_of(255, 255, 1)}).has_value());

    // A run-length line whose run passes its width, or whose bytes pass the file's end.
    std::vector<uint8_t> rle = *build_console_grp(classic_grp(1), {{0, frame_of(4, 1, 9)}}, {});
    ASSERT_TRUE(decode_grp_first_frame(rle, frame));
    const size_t data = rle[10] | (rle[11] << 8);
    rle[data + 2]     = 5;  // the literal run: 5 pixels in a line of 4
    EXPECT_FALSE(decode_grp_first_frame(rle, frame));
    rle[data + 2] = 0x44;  // back to its repeat run of 4, whose value byte is then cut off
    rle.resize(rle.size() - 1);
    EXPECT_FALSE(decode_grp_first_frame(rle, frame));
}

TEST(ConsolePictures, BrightnessMapsToTheShadesAndSections) {
    ConsoleFrame icon = frame_of(3, 1, 0);
    icon.pixels       = {255, 0, -1};
    luminance_to_console_palette(kConsoleIcon, icon);
    EXPECT_EQ(icon.pixels, (std::vector<int32_t>{1, 15, -1}));

    ConsoleFrame wire = frame_of(3, 3, 200);
    wire.pixels[0]    = 20;
    luminance_to_console_palette(kConsoleWireframe, wire);
    EXPECT_EQ(wire.pixels, (std::vector<int32_t>{193, 192, 192, 192, 208, 192, 192, 192, 192}))
        << "only the centre is inside, top left as 1 x 2 < 3 both ways";

    const std::vector<uint8_t> hd = grp_frame_to_hd(kConsoleWireframe, wire, 2);
    ASSERT_EQ(hd.size(), 6u * 6u * 4u);
    EXPECT_EQ(hd[0 + 1], 6 * 32) << "the dark outline";
    EXPECT_EQ(hd[(2 * 6 + 2) * 4 + 1], 1 * 32) << "section 208 is class 1";
    EXPECT_EQ(hd[(3 * 6 + 3) * 4 + 3], 255);
    const std::vector<uint8_t> shade = grp_frame_to_hd(kConsoleIcon, icon, 1);
    EXPECT_EQ(shade[0], 255) << "index 1 is the brightest shade";
    EXPECT_EQ(shade[4], 7 * 255 / 230);
    EXPECT_EQ(shade[8 + 3], 0) << "clear stays clear";
}

TEST(ConsolePictures, RgbaBecomesClassesByKind) {
    // A 5 x 5 opaque square of brightness 100 with one brighter centre, and a clear corner.
    std::vector<uint8_t> square(5 * 5 * 4, 0);
    for (size_t i = 0; i < 25; ++i) {
        square[i * 4] = square[i * 4 + 1] = square[i * 4 + 2] = 100;
        square[i * 4 + 3]                                     = 255;
    }
    std::memset(square.data() + 12 * 4, 200, 3);
    square[3]                 = 0;
    std::vector<uint8_t> wire = square;
    rgba_to_hd_classes(kConsoleWireframe, 2, 5, 5, wire);
    EXPECT_EQ(wire[12 * 4 + 1], 1 * 32) << "the centre (2, 2) is top left: 2 x 2 is below 5";
    EXPECT_EQ(wire[12 * 4], 255) << "the brightest inside is full";
    EXPECT_EQ(wire[6 * 4 + 1], 6 * 32) << "(1, 1) is not 2 pixels from the edge: the dark outline";
    EXPECT_EQ(wire[0], 0) << "the clear corner";
    std::vector<uint8_t> icon = square;
    rgba_to_hd_classes(kConsoleIcon, 1, 5, 5, icon);
    EXPECT_EQ(icon[4], 100 * 255 / 230);
    EXPECT_EQ(icon[12 * 4], 200 * 255 / 230);
    EXPECT_EQ(icon[5], 0);

    // Box resampling weights colour by alpha: a clear pixel's colour does not bleed in.
    const std::vector<uint8_t> two = {200, 0, 0, 255, 0, 0, 200, 0};
    EXPECT_EQ(resample_rgba_box(two, 2, 1, 1, 1), (std::vector<uint8_t>{200, 0, 0, 128}));
}

class ConsoleLoad : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string empty = "{}";
        ASSERT_TRUE(read_mod_types("m", folder_.path(), &empty, nullptr, nullptr)) << mod_error_text();
    }
    void TearDown() override { reset_mod_tables(); }
    void write_png(const std::string& name, int32_t w, int32_t h, const std::vector<uint8_t>& rgba) {
        const std::vector<uint8_t> png = fixture::png_rgba_picture(w, h, rgba);
        std::string                error;
        ASSERT_TRUE(plat::write_file_atomic(folder_ / name, png.data(), png.size(), &error)) << error;
    }
    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
};

TEST_F(ConsoleLoad, PicturesAreBoxedShrunkAndPlaced) {
    std::vector<uint8_t> one(20 * 20 * 4, 0);
    std::memset(one.data() + (12 * 20 + 10) * 4, 255, 4);
    write_png("one.png", 20, 20, one);
    std::vector<uint8_t> wide(64 * 32 * 4, 255);  // twice the box's width, as high as the box
    write_png("wide.png", 64, 32, wide);
    std::vector<uint8_t> bytes = *build_console_grp(classic_grp(1), {{0, frame_of(20, 10, 9)}}, {});
    bytes[6]                   = 3;  // x 3
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(folder_ / "at3.grp", bytes.data(), bytes.size(), &error)) << error;

    struct Case {
        const char* path;
        int32_t     box_w, box_h;
        int32_t     x, y, w, h;
    };
    const Case cases[] = {
        {"vqmod\\m\\one.png", 32, 32, 15, 15, 1, 1},   // one opaque pixel, centred
        {"vqmod\\m\\wide.png", 32, 32, 0, 8, 32, 16},  // halved to the box's width
        {"vqmod\\m\\at3.grp", 32, 32, 3, 0, 20, 10},   // fits at its own x
        {"vqmod\\m\\AT3.GRP", 20, 32, 0, 11, 20, 10},  // at x 3 it passes a box 20 wide: centred
    };
    for (const Case& c : cases) {
        ConsoleFrame         frame;
        std::vector<uint8_t> hd;
        ASSERT_TRUE(load_console_picture(c.path, kConsoleIcon, c.box_w, c.box_h, frame, &hd, 2)) << c.path;
        EXPECT_EQ(frame.x, c.x) << c.path;
        EXPECT_EQ(frame.y, c.y) << c.path;
        EXPECT_EQ(frame.width, c.w) << c.path;
        EXPECT_EQ(frame.height, c.h) << c.path;
        EXPECT_EQ(hd.size(), static_cast<size_t>(c.w * 2) * static_cast<size_t>(c.h * 2) * 4) << c.path;
    }
    ConsoleFrame frame;
    EXPECT_FALSE(load_console_picture("vqmod\\m\\..\\one.png", kConsoleIcon, 32, 32, frame, nullptr, 2));
    EXPECT_FALSE(load_console_picture("vqmod\\m\\missing.png", kConsoleIcon, 32, 32, frame, nullptr, 2));
    EXPECT_TRUE(is_png_or_grp_name("a.PNG"));
    EXPECT_FALSE(is_png_or_grp_name(".png"));
    EXPECT_FALSE(is_png_or_grp_name("a.pngs"));
}

}  // namespace

/*
 * Checks PCX decoding at three levels: kovel_bitmap_decode into a buffer of the caller, decode_pcx
 * into a new block, and the loaders that start from a file name. The fixture has ImageMagick's
 * convert make real pictures and compares pixels with what that tool reads back, so convert must
 * be installed. The other tests build tiny files with make_pcx, where each byte of the result can
 * be worked out by hand. Blocks handed out by the decoder or by the loader without a callback are
 * freed with kovel_free.
 */
#include "port/formats/port_kovelbmp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::command_output;
using test_support::read_all;

// A PCX made in code: header, the given scan-line bytes, and for 8 bits the marker and a palette whose
// entry i is (i, 255 - i, i / 2).
std::vector<uint8_t> make_pcx(int xmin, int ymin, int xmax, int ymax, int bits, int planes,
                              int bytes_per_line, const std::vector<uint8_t>& scan) {
    // The header is a fixed 128 bytes; fields not set below stay zero.
    std::vector<uint8_t> b(128, 0);
    b[0]       = 0x0A;
    b[1]       = 0x05;
    b[2]       = 1;
    b[3]       = static_cast<uint8_t>(bits);
    auto put16 = [&](size_t at, int v) {
        b[at]     = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // The corners are inclusive: x from 0 to 2 is a width of 3.
    put16(4, xmin);
    put16(6, ymin);
    put16(8, xmax);
    put16(10, ymax);
    b[65] = static_cast<uint8_t>(planes);
    put16(66, bytes_per_line);
    b.insert(b.end(), scan.begin(), scan.end());
    // The marker and palette take 1 + 256 * 3 = 769 bytes at the very end, so an 8-bit file
    // without scan data is 128 + 769 = 897 bytes long.
    if (bits * planes == 8) {
        b.push_back(0x0C);
        for (int i = 0; i < 256; ++i) {
            b.insert(b.end(),
                     {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
        }
    }
    return b;
}

// Writes one 37 x 23 picture as raw pixels and has convert turn it into an 8-bit palette file and
// a 24-bit file, fresh for each test.
class PcxFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 37; ++x) {
                rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                         static_cast<uint8_t>((x * y) & 0xFF), 255});
            }
        }
        ASSERT_TRUE(plat::write_file_atomic(tmp_ / "src.rgba", rgba.data(), rgba.size()));
        const std::string src = "convert -size 37x23 -depth 8 rgba:" + tmp_ / "src.rgba" + " -alpha off ";
        command_output(src + "-colors 50 -type Palette pcx:" + tmp_ / "p8.pcx");
        command_output(src + "-type TrueColor pcx:" + tmp_ / "p24.pcx");
    }
    test_support::TempFolder tmp_;
};

TEST_F(PcxFiles, DecodeToThePixelsImageMagickReads) {
    auto                 p8   = read_all(tmp_ / "p8.pcx");
    // The reference is read from the PCX itself and not from src.rgba, because reducing the
    // picture to 50 colours changed its pixels.
    auto                 want = command_output("convert " + tmp_ / "p8.pcx" + " -depth 8 rgb:-");
    KovelPaletteEntry    palette[256];
    std::vector<uint8_t> pixels(37 * 23);
    int32_t              w = 0, h = 0, d = 0;
    ASSERT_EQ(kovel_bitmap_decode(0, p8.data(), static_cast<uint32_t>(p8.size()), palette, pixels.data(),
                                  static_cast<uint32_t>(pixels.size()), &w, &h, &d),
              1);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(d, 8);
    std::vector<uint8_t> rgb;
    // Palette numbers may differ between programs, so each index is turned into its colour before
    // the comparison.
    for (uint8_t index : pixels) {
        rgb.insert(rgb.end(), {palette[index].red, palette[index].green, palette[index].blue});
        EXPECT_EQ(palette[index].flags, 0);
    }
    EXPECT_TRUE(rgb == want);

    // decode_pcx makes the block itself, exactly 37 * 23 = 851 bytes with no padding, and the
    // caller frees it.
    uint8_t* block = nullptr;
    ASSERT_TRUE(decode_pcx(p8.data(), p8.size(), &block, &w, &h));
    EXPECT_EQ(std::vector<uint8_t>(block, block + 37 * 23), pixels);
    EXPECT_EQ(kovel_block_size(block), 37u * 23u);
    kovel_free(block, "test", 0, 0);

    auto p24   = read_all(tmp_ / "p24.pcx");
    want       = command_output("convert " + tmp_ / "p24.pcx" + " -depth 8 rgb:-");
    // A value that must disappear, to show that the palette is written even for a picture without
    // one.
    palette[0] = {9, 9, 9, 9};
    std::vector<uint8_t> bgr(37 * 23 * 3);
    ASSERT_EQ(kovel_bitmap_decode(0, p24.data(), static_cast<uint32_t>(p24.size()), palette, bgr.data(),
                                  static_cast<uint32_t>(bgr.size()), &w, &h, &d),
              1);
    EXPECT_EQ(d, 24);
    EXPECT_EQ(palette[0].red, 0) << "no palette for 24 bits; the out was zeroed";
    // Swaps blue and red to match the red, green, blue order that convert was asked for.
    for (size_t i = 0; i < bgr.size(); i += 3) {
        std::swap(bgr[i], bgr[i + 2]);
    }
    EXPECT_TRUE(bgr == want) << "planes come out blue, green, red";
    EXPECT_FALSE(decode_pcx(p24.data(), p24.size(), &block, &w, &h)) << "decode_pcx takes 8 bits only";
}

TEST(Pcx, PaddingRunsAndBufferEnds) {
    // 3 x 2 pixels, 4 bytes per line: the fourth byte of each line is padding. A run of 5 crosses from the
    // first line into the second.
    const std::vector<uint8_t> scan = {0x01, 0x02, 0x03, 0x3F, 0xC5, 0x07, 0x55};
    // Bytes below 0xC0 stand for themselves, so 1, 2, 3 and 0x3F fill the four bytes of the first
    // line, with 0x3F as padding. 0xC5 means five times the next byte: four 7s fill the second
    // line, the last of them as padding. The picture is 1, 2, 3, 7, 7, 7.
    auto                       pcx  = make_pcx(0, 0, 2, 1, 8, 1, 4, scan);
    std::vector<uint8_t>       out(6, 0xAA);
    int32_t                    w = 0, h = 0, d = 0;
    ASSERT_EQ(kovel_bitmap_decode(2, pcx.data(), static_cast<uint32_t>(pcx.size()), nullptr, out.data(), 6,
                                  &w, &h, &d),
              1);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 7, 7, 7}));

    // A buffer smaller than the picture is filled and not passed; the run is cut at its end.
    std::vector<uint8_t> small(4, 0xAA);
    ASSERT_EQ(kovel_bitmap_decode(0, pcx.data(), static_cast<uint32_t>(pcx.size()), nullptr, small.data(), 4,
                                  &w, &h, &d),
              1);
    EXPECT_EQ(small, (std::vector<uint8_t>{1, 2, 3, 7}));
    // A larger buffer: only the picture's bytes.
    std::vector<uint8_t> large(9, 0xAA);
    ASSERT_EQ(kovel_bitmap_decode(0, pcx.data(), static_cast<uint32_t>(pcx.size()), nullptr, large.data(), 9,
                                  &w, &h, &d),
              1);
    EXPECT_EQ(large, (std::vector<uint8_t>{1, 2, 3, 7, 7, 7, 0xAA, 0xAA, 0xAA}));

    // Two planes: the first goes to the last byte of each pixel.
    auto                 planar = make_pcx(0, 0, 1, 0, 8, 2, 2, {0x10, 0x11, 0x20, 0x21});
    // Each plane has two bytes for the one row. Pixel 0 takes 0x20 from the second plane and then
    // 0x10 from the first; by the same rule red, green and blue planes come out as blue, green,
    // red.
    std::vector<uint8_t> two(4);
    ASSERT_EQ(kovel_bitmap_decode(0, planar.data(), static_cast<uint32_t>(planar.size()), nullptr, two.data(),
                                  4, &w, &h, &d),
              1);
    EXPECT_EQ(d, 16);
    EXPECT_EQ(two, (std::vector<uint8_t>{0x20, 0x10, 0x21, 0x11}));
}

TEST(Pcx, RefusesWhatIsNotAPictureItCanDecode) {
    std::vector<uint8_t> pixels(16);
    int32_t              w = 0, h = 0, d = 0;
    uint8_t*             block = nullptr;

    auto exact = make_pcx(0, 0, 0, 0, 8, 1, 1, {});
    // Smallest accepted 8-bit file: header, marker and palette. The one pixel has no scan data and
    // decodes to 0, and one byte less is refused by both decoders.
    ASSERT_EQ(exact.size(), 897u);
    EXPECT_TRUE(decode_pcx(exact.data(), exact.size(), &block, &w, &h)) << "897 bytes: room for no rows";
    EXPECT_EQ(block[0], 0);
    kovel_free(block, "test", 0, 0);
    std::vector<uint8_t> short_one(exact.begin(), exact.end() - 1);
    EXPECT_FALSE(decode_pcx(short_one.data(), short_one.size(), &block, &w, &h));
    EXPECT_EQ(kovel_bitmap_decode(0, short_one.data(), 896, nullptr, pixels.data(), 16, &w, &h, &d), 0);

    auto backwards = make_pcx(10, 0, 5, 3, 8, 1, 2, {});
    EXPECT_FALSE(decode_pcx(backwards.data(), backwards.size(), &block, &w, &h)) << "x max below x min";
    // An inclusive x max of 4096 means 4097 pixels in a row.
    auto too_wide = make_pcx(0, 0, 4096, 0, 8, 1, 2, {});
    EXPECT_FALSE(decode_pcx(too_wide.data(), too_wide.size(), &block, &w, &h));

    // The kind is recognised from the first two bytes, but kovel_bitmap_decode still returns 0 for
    // a BMP. One byte is not enough to tell the kind.
    std::vector<uint8_t> bmp(200, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    EXPECT_EQ(kovel_bitmap_kind(bmp.data(), 200), kBitmapBmp);
    EXPECT_EQ(kovel_bitmap_decode(0, bmp.data(), 200, nullptr, pixels.data(), 16, &w, &h, &d), 0);
    EXPECT_EQ(kovel_bitmap_kind(bmp.data(), 1), kBitmapTooShort);
    EXPECT_EQ(kovel_bitmap_kind("xy", 2), kBitmapOther);
    EXPECT_EQ(kovel_bitmap_decode(0, nullptr, 10, nullptr, nullptr, 0, &w, &h, &d), 0);
    // A real buffer with a size of 0 is refused, even though the file itself decodes.
    EXPECT_EQ(kovel_bitmap_decode(0, exact.data(), 897, nullptr, pixels.data(), 0, &w, &h, &d), 0);
}

TEST(Pcx, LoadsGameFilesThroughTheFileLayer) {
    test_support::TempFolder tmp;
    std::vector<uint8_t>     scan;
    // Each row is its number, 5, 6 and a padding byte, so a decoded byte shows which row it came
    // from.
    for (int row = 0; row < 3; ++row) {
        scan.insert(scan.end(), {static_cast<uint8_t>(row), 0x05, 0x06, 0x00});
    }
    auto pcx8 = make_pcx(0, 0, 2, 1, 8, 1, 4, scan);  // 3 x 2, but the file holds a third row
    ASSERT_TRUE(plat::write_file_atomic(tmp / "art.pcx", pcx8.data(), pcx8.size()));
    // One pixel in three planes of two bytes per line; the second byte of each plane is padding.
    // It decodes to 3, 2, 1.
    auto pcx24 = make_pcx(0, 0, 0, 0, 8, 3, 2, {1, 0, 2, 0, 3, 0});
    ASSERT_TRUE(plat::write_file_atomic(tmp / "deep.pcx", pcx24.data(), pcx24.size()));
    ASSERT_TRUE(plat::write_file_atomic(tmp / "empty.pcx", std::string_view{}));
    const std::string art = tmp / "art.pcx", deep = tmp / "deep.pcx", empty = tmp / "empty.pcx";

    KovelPaletteEntry palette[256];
    void*             pixels = nullptr;
    int32_t           w = 0, h = 0, d = 0;
    // The block has 3 * 2 = 6 bytes, so the third row in the file is left out. Palette entry 10
    // has green 255 - 10 = 245.
    ASSERT_EQ(kovel_bitmap_load(art.c_str(), palette, &pixels, &w, &h, &d, 8, nullptr), 1);
    EXPECT_EQ(kovel_block_size(pixels), 6u);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(pixels), static_cast<uint8_t*>(pixels) + 6),
              (std::vector<uint8_t>{0, 5, 6, 1, 5, 6}));
    EXPECT_EQ(palette[10].green, 245);
    kovel_free(pixels, "test", 0, 0);

    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. These pixels belong to the vector and must not go to kovel_free.
    static std::vector<uint8_t> given;
    auto                        from_caller = [](uint32_t size) -> void* {
        given.assign(size, 0);
        return given.data();
    };
    ASSERT_EQ(kovel_bitmap_load(deep.c_str(), nullptr, &pixels, &w, &h, &d, 0, from_caller), 1);
    EXPECT_EQ(pixels, given.data());
    EXPECT_EQ(given, (std::vector<uint8_t>{3, 2, 1}));

    // Wanted depth 8 of a 24-bit file: every out stays zeroed.
    palette[0] = {1, 1, 1, 1};
    // Non-zero values beforehand, so that the zeros after the failed call show it wrote them.
    // pixels still held the address from the previous load.
    w = h = d = 7;
    EXPECT_EQ(kovel_bitmap_load(deep.c_str(), palette, &pixels, &w, &h, &d, 8, nullptr), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w + h + d + palette[0].red, 0);
    EXPECT_EQ(kovel_bitmap_load(empty.c_str(), palette, &pixels, &w, &h, &d, 0, nullptr), 0);
    EXPECT_EQ(kovel_bitmap_load((tmp / "missing.pcx").c_str(), palette, &pixels, &w, &h, &d, 0, nullptr), 0);
    EXPECT_EQ(kovel_bitmap_load("", palette, &pixels, &w, &h, &d, 0, nullptr), 0);
    EXPECT_EQ(kovel_bitmap_load(art.c_str(), palette, nullptr, &w, &h, &d, 0, nullptr), 0);

    // Into the caller's buffer: the whole buffer is filled when the file holds more rows.
    std::vector<uint8_t> buffer(9, 0xAA);
    // Here the buffer's size sets the limit and not the picture's: nine bytes take the third row
    // as well, although the height is still reported as 2.
    ASSERT_EQ(kovel_bitmap_load_into(art.c_str(), palette, buffer.data(), 9, &w, &h, &d), 1);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 5, 6, 1, 5, 6, 2, 5, 6}));
    // A null buffer of size 0 asks only for the dimensions and succeeds, giving 3 * 10 + 2 = 32. A
    // real buffer of size 0 fails below.
    ASSERT_EQ(kovel_bitmap_load_into(art.c_str(), nullptr, nullptr, 0, &w, &h, &d), 1);
    EXPECT_EQ(w * 10 + h, 32);
    EXPECT_EQ(kovel_bitmap_load_into(art.c_str(), nullptr, buffer.data(), 0, &w, &h, &d), 0);

    // A header claiming 65,536 x 65,536 at 24 bits is refused before any block is made.
    auto huge = make_pcx(0, 0, 65535, 65535, 8, 3, 2, {});
    // 65,536 * 65,536 * 3 is 12,884,901,888, which is 0 in 32-bit arithmetic, so a size computed
    // that way would look tiny.
    ASSERT_TRUE(plat::write_file_atomic(tmp / "huge.pcx", huge.data(), huge.size()));
    EXPECT_EQ(kovel_bitmap_load((tmp / "huge.pcx").c_str(), nullptr, &pixels, &w, &h, &d, 0, nullptr), 0);
}

}  // namespace

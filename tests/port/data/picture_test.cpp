/*
 * Checks the picture reader against files written by outside tools and against bytes put together
 * by hand, then the size limits and the capped file read. On the outside route, files are written
 * to a temporary folder, read back, and decode_picture's pixels are compared with ImageMagick's
 * raw output for the same file. On the hand-built route, PNG chunks are assembled or altered, with
 * zlib computing the CRCs of the chunks added. The file name travels with the bytes, since it
 * settles the kind when the bytes carry no known signature. The first test needs convert and
 * cwebp, and its later steps build on the im.png of an earlier one.
 */
#include "port/data/port_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_string.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::command_output;
using test_support::read_all;

// A PNG signature and header chunk claiming a size, with no pixel data behind it.
std::vector<uint8_t> png_header(uint32_t width, uint32_t height) {
    // The 8 signature bytes, then the chunk's length, 13, high byte first, then its type. The
    // width and height that follow are the first 8 of those 13 bytes.
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height}) {
        // PNG numbers are stored high byte first: 20000 is 0x4E20 and goes out as 00 00 4E 20.
        for (int k = 3; k >= 0; --k) {
            b.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
    }
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0. With
    // the two sizes this makes up the 13 bytes the length promises.
    b.insert(b.end(), {8, 6, 0, 0, 0});
    // A chunk's CRC covers its type and data but not its length: it starts at 12, past signature
    // and length, and takes 4 + 13 = 17 bytes.
    uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + 12, 17));
    for (int k = 3; k >= 0; --k) {
        b.push_back(static_cast<uint8_t>(crc >> (8 * k)));
    }
    return b;
}

// Pictures written by ImageMagick and cwebp from one RGBA pattern decode to the pixels ImageMagick reads.
TEST(PictureDecoding, MatchesWhatImageMagickReads) {
    test_support::TempFolder tmp;
    // The sides differ, so a decoder that swapped width and height would fail here.
    const int                w = 37, h = 23;
    std::vector<uint8_t>     rgba;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The factors keep red and green within a byte (36 * 7 = 252, 22 * 11 = 242), while
            // blue wraps. Alpha is full in the first five columns and 40 to 238 elsewhere, so both
            // opaque and half-transparent pixels are compared.
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                     static_cast<uint8_t>((x * y) & 0xFF),
                                     static_cast<uint8_t>(x < 5 ? 255 : 40 + y * 9)});
        }
    }
    // Raw RGBA has no header, so the size and depth have to be given on each command line that
    // reads it: 37 * 23 * 4 = 3404 bytes.
    ASSERT_TRUE(plat::write_file_atomic(tmp / "src.rgba", rgba.data(), rgba.size()));
    const std::string src = "-size 37x23 -depth 8 rgba:" + tmp / "src.rgba";
    command_output("convert " + src + " " + tmp / "im.png");
    // ImageMagick keeps a TGA's origin as metadata and its raw output in stored row order; a top-left origin
    // makes both agree with the TGA rule that the decoder follows.
    command_output("convert " + src + " -orient TopLeft " + tmp / "im.tga");
    command_output("convert " + src + " -orient TopLeft -compress RLE " + tmp / "rle.tga");
    command_output("convert " + src + " -define webp:lossless=true " + tmp / "im.webp");
    command_output("cwebp -quiet -lossless -exact " + tmp / "im.png" + " -o " + tmp / "cw.webp");
    command_output("cwebp -quiet -q 70 " + tmp / "im.png" + " -o " + tmp / "lossy.webp");
    for (const char* name : {"im.png", "im.tga", "rle.tga", "im.webp", "cw.webp", "lossy.webp"}) {
        auto                 bytes = read_all(tmp / name);
        std::vector<uint8_t> pixels;
        int32_t              pw = 0, ph = 0;
        std::string          error;
        // The name is passed along because the TGA files are recognised by it. A failed decode
        // ends the test here, with the decoder's reason, before any pixels are compared.
        ASSERT_TRUE(decode_picture(bytes.data(), bytes.size(), name, pixels, pw, ph, error))
            << name << " " << error;
        EXPECT_EQ(pw, w) << name;
        EXPECT_EQ(ph, h) << name;
        // The reference is ImageMagick's reading of the same encoded file, not the source pattern,
        // so the lossy WebP can be held to exact equality too.
        auto want = command_output("convert " + tmp / name + " -depth 8 rgba:-");
        EXPECT_EQ(pixels.size(), want.size()) << name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of bytes. The size
        // check above tells a wrong length apart from wrong pixels.
        EXPECT_TRUE(pixels == want) << name;
        int32_t iw = 0, ih = 0;
        EXPECT_TRUE(picture_info(bytes.data(), bytes.size(), name, iw, ih, error)) << name;
        // Packs both sides into one number, 37023 here, which works while the height stays below
        // 1000.
        EXPECT_EQ(iw * 1000 + ih, w * 1000 + h) << name;
    }
    auto png = read_all(tmp / "im.png");

    // A truncated PNG: its header reads, its pixels do not.
    std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<uint8_t> pixels;
    int32_t              pw = 0, ph = 0;
    std::string          error;
    EXPECT_TRUE(picture_info(cut.data(), cut.size(), "cut.png", pw, ph, error));
    EXPECT_FALSE(decode_picture(cut.data(), cut.size(), "cut.png", pixels, pw, ph, error));
    // rfind with position 0 looks at the start alone, so this is a starts-with test. The decoder's
    // own words inside the brackets are left open.
    EXPECT_EQ(error.rfind("does not decode as PNG (", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')');
    EXPECT_TRUE(pixels.empty());

    // A sheet past the limits is refused from its header.
    auto wide = png_header(20000, 100);
    // 20000 x 100 is only 2 million pixels, so it is the limit on a side that refuses this one and
    // not the total.
    EXPECT_FALSE(picture_info(wide.data(), wide.size(), "wide.png", pw, ph, error));
    EXPECT_EQ(error,
              "is 20000 x 100, past the 16384 pixels a side or 128 million in all a picture may have (a "
              "sheet past it "
              "comes in parts)");
    EXPECT_FALSE(decode_picture(wide.data(), wide.size(), "wide.png", pixels, pw, ph, error));
    EXPECT_TRUE(pixels.empty());
}

// An empty image data chunk carries no pixels: one before the real ones (a valid file) decodes to the same
// picture, and the chunks' lengths are held to the file.
TEST(PictureDecoding, AnEmptyImageChunkChangesNothing) {
    test_support::TempFolder tmp;
    command_output("convert -size 9x7 gradient:red-blue " + tmp / "g.png");
    const std::vector<uint8_t> plain = read_all(tmp / "g.png");
    // The splice below cuts at byte 33, so there must be something after it.
    ASSERT_GT(plain.size(), 33u);
    // After the signature (8) and the header chunk (25): an IDAT of no bytes with its CRC.
    std::vector<uint8_t> empty(plain.begin(), plain.begin() + 33);
    const uint8_t        chunk[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    // With no data bytes, the CRC covers the four type letters alone.
    const uint32_t       crc      = static_cast<uint32_t>(crc32(0, chunk + 4, 4));
    empty.insert(empty.end(), chunk, chunk + 8);
    for (int k = 3; k >= 0; --k) {
        empty.push_back(static_cast<uint8_t>(crc >> (8 * k)));
    }
    empty.insert(empty.end(), plain.begin() + 33, plain.end());
    std::vector<uint8_t> a, b;
    int32_t              aw = 0, ah = 0, bw = 0, bh = 0;
    std::string          error;
    ASSERT_TRUE(decode_picture(plain.data(), plain.size(), "g.png", a, aw, ah, error)) << error;
    ASSERT_TRUE(decode_picture(empty.data(), empty.size(), "g.png", b, bw, bh, error)) << error;
    EXPECT_EQ(bw, aw);
    EXPECT_EQ(bh, ah);
    EXPECT_EQ(b, a);
    // A chunk claiming more bytes than the file holds is refused before the decoder, which would grow its
    // buffer to the claimed length first: the empty one claiming 127 bytes, and one claiming 2 GiB.
    for (const uint8_t high : {uint8_t{0}, uint8_t{0x7F}}) {
        std::vector<uint8_t> cut = empty;
        // Bytes 33 to 36 are the inserted chunk's length, high byte first. With high 0 it reads
        // 0x0000007F = 127, and with 0x7F it reads 0x7F00007F, just under 2 GiB.
        cut[33]                  = high;
        cut[33 + 3]              = 0x7F;
        EXPECT_FALSE(decode_picture(cut.data(), cut.size(), "g.png", b, bw, bh, error));
        EXPECT_EQ(error, "does not decode as PNG (a chunk runs past the file's end)");
    }
}

TEST(PictureDecoding, KindsAndTheirErrors) {
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // Both arrays are RIFF containers and differ only in the tag at offset 8, so the four letters
    // RIFF must not be enough to make a WebP.
    const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0};
    const std::vector<uint8_t> webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0};
    struct Case {
        std::vector<uint8_t> bytes;
        const char*          name;
        PictureKind          kind;
        const char*          info_error;
    };
    // Known leading bytes win over the name, as with WebP bytes called x.bin. Otherwise a .tga
    // ending in either case of letters makes a TGA, and a bare "tga" without the dot does not.
    const Case cases[] = {
        {junk, "art.TGA", kPictureTga, "is not a TGA picture"},
        {junk, "art.dat", kPictureNone, "is not PNG, WebP or TGA"},
        {riff, "sound.wav", kPictureNone, "is not PNG, WebP or TGA"},
        {webp, "x.bin", kPictureWebp, "is not a WebP picture libwebp reads"},
        {{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0}, "x", kPicturePng, "is not a PNG picture"},
        {{}, ".tga", kPictureTga, "is not a TGA picture"},
        {{}, "tga", kPictureNone, "is not PNG, WebP or TGA"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The kind is a first sorting and no promise that the picture reads: four of these cases
        // get a kind and still fail in picture_info.
        EXPECT_EQ(picture_kind(c.bytes.data(), c.bytes.size(), c.name, error), c.kind) << c.name;
        int32_t w = 0, h = 0;
        EXPECT_FALSE(picture_info(c.bytes.data(), c.bytes.size(), c.name, w, h, error)) << c.name;
        EXPECT_EQ(error, c.info_error) << c.name;
    }
    std::string error;
    // The size given is a claim, as junk holds 13 bytes, so picture_kind may look no further than
    // the first few. The limit itself is refused and one byte less is taken.
    EXPECT_EQ(picture_kind(junk.data(), kPictureMaxFileSize, "a.png", error), kPictureNone);
    EXPECT_EQ(error, "is past 2 GB");
    EXPECT_EQ(picture_kind(junk.data(), kPictureMaxFileSize - 1, "a.tga", error), kPictureTga);

    for (const char* yes : {"a.png", "B.WEBP", "c.Tga", ".png"}) {
        EXPECT_TRUE(is_picture_file_name(yes)) << yes;
    }
    // The last ending counts, so "a.png.txt" is no picture, and an empty name must be handled too.
    for (const char* no : {"a.pn", "png", "a.jpg", "a.png.txt", ""}) {
        EXPECT_FALSE(is_picture_file_name(no)) << no;
    }
}

TEST(PictureDecoding, SizeLimits) {
    struct Case {
        int64_t w, h;
        bool    ok;
    };
    // 16384 * 8192 = 134,217,728 is the largest total taken, and one more row goes past it. 16385
    // x 1 breaks the side limit alone.
    const Case cases[] = {{16384, 8192, true}, {16384, 8193, false}, {16385, 1, false},    {1, 1, true},
                          {0, 5, false},       {5, -3, false},       {16384, 16384, false}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(check_picture_size(c.w, c.h, error), c.ok) << c.w << "x" << c.h;
        if (!c.ok) {
            // Zero and negative sizes get the same message as sizes that are too large.
            EXPECT_EQ(error.rfind(
                          "is " + std::to_string(c.w) + " x " + std::to_string(c.h) + ", past the 16384", 0),
                      0u)
                << error;
        }
    }
}

TEST(ReadFileCapped, ReadsUpToTheCapAndNoFurther) {
    test_support::TempFolder tmp;
    const std::string        path = tmp / "big.bin";
    ASSERT_TRUE(plat::write_file_atomic(path, std::string_view{"x"}));
    // Growing the one-byte file fills it with zeros, so a file of exactly the cap comes about
    // without building its contents in memory.
    std::filesystem::resize_file(path, kReadFileCap);
    std::string text = "old";
    EXPECT_TRUE(read_file_capped(path, text, kReadFileCap));
    EXPECT_EQ(text.size(), kReadFileCap);
    EXPECT_EQ(text[0], 'x');
    std::filesystem::resize_file(path, kReadFileCap + 1);
    EXPECT_FALSE(read_file_capped(path, text, kReadFileCap));
    EXPECT_TRUE(text.empty());
    // Filled again so that the empty text below must come from the failed read and not from the
    // one before.
    text = "old";
    EXPECT_FALSE(read_file_capped(tmp / "missing.bin", text, kReadFileCap));
    EXPECT_TRUE(text.empty());
}

}  // namespace

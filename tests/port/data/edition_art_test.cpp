/*
 * Decodes hand-built DDS files, encodes PCX and compares the bytes, and asks for whole pictures
 * and frame files by game path from a small storage written to a temporary folder. The storage
 * tests share a fixture that writes that storage before each test; the test body then runs in a
 * child process, which must set the environment before its first load. Expected colours are
 * recomputed from the demo art's formulas and palettes, so a change to that art changes the
 * numbers here. ImageMagick's identify and convert act as a second reader of the PCX output and
 * must be on the path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_alloc.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"
#include "port/data/port_edition_art.h"
#include "port/data/port_edition_links.h"
#include "port/formats/port_kovelbmp.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_edition_art.h"
#include "tools/fixture/fixture_grp.h"

namespace {

// Runs the command through the shell and returns the raw bytes of its standard output. The exit
// status is not passed on, and a pipe that cannot be opened gives an empty vector, so callers
// notice a failure by checking the size or the text.
std::vector<uint8_t> command_output(const std::string& command) {
    std::vector<uint8_t> out;
    FILE*                p = popen(command.c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    uint8_t buffer[4096];
    size_t  n = 0;
    // A read may give fewer bytes than the buffer holds, so just the n bytes received are
    // appended; 0 ends the loop at the end of the output or on an error.
    while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) {
        out.insert(out.end(), buffer, buffer + n);
    }
    pclose(p);
    return out;
}

// Takes over the buffer: its bytes are copied out and it is freed here, so the caller must not
// touch it again. A null buffer becomes an empty vector, which the tests read as a failed load.
std::vector<uint8_t> take(void* buffer, uint32_t size) {
    std::vector<uint8_t> out;
    if (buffer != nullptr) {
        out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
        casc_free(buffer);
    }
    return out;
}

std::vector<uint8_t> mapped(const char* name) {
    uint32_t size = 0;
    // The load stands in a statement of its own because it fills in size. Written as an argument
    // beside size, it might run after size had already been read as 0, since the order of
    // arguments is unspecified.
    void*    data = load_mapped_file(name, &size);
    return take(data, size);
}

// The four RGBA bytes of a pixel, rows stored from the top without padding: in a picture 5 wide,
// (1, 1) starts at byte (5 + 1) * 4 = 24. The point must lie inside the picture, and the pointer
// is good only until the pixels are resized or freed.
const uint8_t* pixel(const RgbaPicture& p, int x, int y) {
    return &p.pixels[(size_t(y) * p.width + x) * 4];
}

TEST(EditionArtDds, CompressedBlocks) {
    // 5 x 5 in DXT1 is 2 x 2 blocks; only the top-left 5 x 5 pixels come out.
    std::vector<uint8_t> blocks;
    // A block holds two index bits per pixel, the first pixel in the lowest bits. 0x55555554 is
    // index 1 sixteen times with pixel 0 cleared, and the exclusive or turns the 01 at bits 10 and
    // 11 into 10, which is index 2 for pixel 5, at (1, 1). As the four blocks are equal, (4, 4) is
    // pixel 0 of the last one and must be red again.
    for (int b = 0; b < 4; ++b) {
        // c0 red > c1 blue: four colours; index 1 everywhere except pixel 0 (index 0) and 5 (index 2).
        const auto block = fixture::dxt1_block(0xF800, 0x001F, 0x55555554 ^ (0x3u << 10));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    RgbaPicture pic;
    const auto  dds = fixture::dds_compressed("DXT1", 5, 5, blocks);
    ASSERT_TRUE(decode_dds(dds.data(), dds.size(), &pic));
    EXPECT_EQ(pic.width, 5);
    EXPECT_EQ(pic.height, 5);
    // The blocks cover 8 x 8 pixels, but the picture keeps 100 bytes: what lies past the stated
    // size is dropped from the rows as well as from the bottom.
    EXPECT_EQ(pic.pixels.size(), 5u * 5 * 4);
    EXPECT_EQ(std::vector<uint8_t>(pixel(pic, 0, 0), pixel(pic, 0, 0) + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(pixel(pic, 1, 0), pixel(pic, 1, 0) + 4),
              (std::vector<uint8_t>{0, 0, 255, 255}));
    // Index 2 of the four-colour mode: two thirds of c0, one third of c1.
    EXPECT_EQ(std::vector<uint8_t>(pixel(pic, 1, 1), pixel(pic, 1, 1) + 4),
              (std::vector<uint8_t>{170, 0, 85, 255}));
    EXPECT_EQ(std::vector<uint8_t>(pixel(pic, 4, 4), pixel(pic, 4, 4) + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));

    // c0 == c1: three-colour mode, index 3 fully transparent black.
    const auto three = fixture::dds_compressed("DXT1", 4, 4, fixture::dxt1_block(0x07E0, 0x07E0, 0xFFFFFFFE));
    // In 0xFFFFFFFE pixel 0 has index 2, which in this mode is the mean of the two endpoints. Both
    // are the same green, so it comes out as that green and opaque, while the other fifteen pixels
    // have index 3.
    RgbaPicture t;
    ASSERT_TRUE(decode_dds(three.data(), three.size(), &t));
    EXPECT_EQ(std::vector<uint8_t>(pixel(t, 0, 0), pixel(t, 0, 0) + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(pixel(t, 3, 3), pixel(t, 3, 3) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));

    // DXT5: alpha 200 and 100 with the eight-value ramp; pixel k takes alpha index k % 8.
    std::vector<uint8_t> d5   = {200, 100};
    // Sixteen indexes of three bits fill 48 bits; pixel 9, for one, puts index 1 at bit 27.
    uint64_t             bits = 0;
    for (int k = 0; k < 16; ++k) {
        bits |= uint64_t(k % 8) << (3 * k);
    }
    // The 48 bits go out as six bytes, lowest first, which with the two alpha endpoints makes the
    // 8-byte alpha half of the block.
    for (int i = 0; i < 6; ++i) {
        d5.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    // The colour half is white throughout, so that a red of 255 below shows it was read from
    // behind the alpha half.
    const auto colour = fixture::dxt1_block(0xFFFF, 0x0000, 0);
    d5.insert(d5.end(), colour.begin(), colour.end());
    const auto  five = fixture::dds_compressed("DXT5", 4, 4, d5);
    RgbaPicture f;
    ASSERT_TRUE(decode_dds(five.data(), five.size(), &f));
    // The first alpha is the greater one, which selects the ramp of eight; otherwise there would
    // be six steps plus 0 and 255. Divisions truncate: index 2 is 1300 / 7 = 185 and index 7 is
    // 800 / 7 = 114.
    const uint8_t want[8] = {200,
                             100,
                             (6 * 200 + 100) / 7,
                             (5 * 200 + 200) / 7,
                             (4 * 200 + 300) / 7,
                             (3 * 200 + 400) / 7,
                             (2 * 200 + 500) / 7,
                             (200 + 600) / 7};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(pixel(f, k % 4, k / 4)[3], want[k % 8]) << k;
        EXPECT_EQ(pixel(f, k % 4, k / 4)[0], 255) << k;
    }
}

TEST(EditionArtDds, MaskedPixelsAndRefusals) {
    const std::vector<uint8_t> rgba = {10, 20, 30, 40, 250, 128, 0, 0};
    const auto                 dds  = fixture::dds_rgba(2, 1, rgba);
    RgbaPicture                pic;
    ASSERT_TRUE(decode_dds(dds.data(), dds.size(), &pic));
    // The second pixel has alpha 0 and still keeps its colour 250, 128, 0: decoding does not blank
    // what is transparent.
    EXPECT_EQ(pic.pixels, rgba);
    const auto no_alpha = fixture::dds_rgba(2, 1, rgba, false);
    ASSERT_TRUE(decode_dds(no_alpha.data(), no_alpha.size(), &pic));
    EXPECT_EQ(pic.pixels[3], 255);  // the alpha mask counts only with its flag
    EXPECT_EQ(pic.pixels[7], 255);

    struct Refusal {
        const char*          what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Refusal> refusals;
    // Sixteen bytes are one full block of this format, so the size gives no reason to refuse and
    // the four-character code has to.
    auto                 other = fixture::dds_compressed("DXT3", 4, 4, std::vector<uint8_t>(16, 0));
    refusals.push_back({"another FourCC", other});
    auto bpp24 = dds;
    bpp24[88]  = 24;
    refusals.push_back({"24 bits per pixel", bpp24});
    // 8 x 4 pixels need two blocks of 8 bytes, and the file carries one.
    auto cut = fixture::dds_compressed("DXT1", 8, 4, fixture::dxt1_block(1, 2, 3));
    refusals.push_back({"one block short", cut});
    refusals.push_back({"pixels short", std::vector<uint8_t>(dds.begin(), dds.end() - 1)});
    auto wide = dds;
    // The width is stored lowest byte first: 0x01 + 0x10 * 256.
    wide[16]  = 0x01;
    wide[17]  = 0x10;  // 4097
    refusals.push_back({"too wide", wide});
    auto zero = dds;
    // The height was 1, so clearing its lowest byte makes it 0.
    zero[12]  = 0;
    refusals.push_back({"no height", zero});
    auto magic = dds;
    magic[0]   = 'X';
    refusals.push_back({"not a DDS", magic});
    // The header with its magic takes 128 bytes; at 100 the later fields are no longer there to
    // read.
    refusals.push_back({"header cut", std::vector<uint8_t>(dds.begin(), dds.begin() + 100)});
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(decode_dds(r.bytes.data(), r.bytes.size(), &pic)) << r.what;
    }
}

TEST(EditionArtPcx, RunsAndImageMagickAgree) {
    // 70 equal bytes, a single high byte, then plain ones; two rows, so runs must not cross a row's end.
    const int            w = 75, h = 2;
    std::vector<uint8_t> pixels(size_t(w) * h, 7);
    pixels[70]                           = 0xC5;
    pixels[71]                           = 1;
    pixels[72]                           = 2;
    pixels[73]                           = 3;
    pixels[74]                           = 7;
    fixture::Palette           palette   = fixture::demo_game_palette();
    const auto                 pcx       = write_pcx(pixels.data(), w, h, palette.data());
    // A run byte is 0xC0 plus a count of at most 63, so 70 sevens become FF 07 and C7 07. The
    // value 0xC5 would itself read as a run byte and therefore needs a run of one, C1 C5. The
    // closing FF opens the second row: although row one ends with a 7 and row two starts with one,
    // the run is begun anew, and the odd width gets no padding byte.
    const std::vector<uint8_t> first_row = {0xFF, 7, 0xC7, 7, 0xC1, 0xC5, 1, 2, 3, 7, 0xFF};
    ASSERT_GT(pcx.size(), 128 + first_row.size());
    EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + 128, pcx.begin() + 128 + first_row.size()), first_row);
    // The palette stands at the very end: the marker 12, then 256 colours of three bytes, 769
    // bytes in all.
    EXPECT_EQ(pcx[pcx.size() - 769], 12);

    uint8_t* decoded = nullptr;
    int32_t  dw = 0, dh = 0;
    ASSERT_TRUE(decode_pcx(pcx.data(), pcx.size(), &decoded, &dw, &dh));
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + w * h), pixels);
    // decode_pcx hands its pixels to the caller, who frees them with kovel_free.
    kovel_free(decoded, __FILE__, __LINE__, 0);

    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::write_file_atomic(tmp / "p.pcx", pcx.data(), pcx.size()));
    // The slash binds tighter than the plus, so the full path is joined first and then appended to
    // the command.
    const auto size = command_output("identify -format %wx%h " + tmp / "p.pcx");
    EXPECT_EQ(std::string(size.begin(), size.end()), "75x2");
    const auto rgb = command_output("convert " + tmp / "p.pcx" + " -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
    // The output holds colours rather than indexes, so each pixel is looked up in the palette
    // before the comparison; this covers the written palette as well as the runs.
    for (size_t p = 0; p < pixels.size(); ++p) {
        ASSERT_EQ(0, std::memcmp(&rgb[3 * p], &palette[3 * pixels[p]], 3)) << p;
    }
}

// The demo art in a storage read alone.
class EditionArtTest : public ::testing::Test {
protected:
    // Writes a fresh storage for each test. A failed write is a fatal failure here, so the test
    // body does not run against a storage that is only half there.
    void SetUp() override {
        fixture::CascBuild b;
        b.tags = {{"enUS", 1}, {"deDE", 1}, {"Windows", 2}};
        fixture::add_demo_edition_art(b);
        b.files.push_back({"locales/deDE/Assets/rez/stat_txt.json", {'[', ']'}, {"deDE"}});
        std::string error;
        ASSERT_TRUE(fixture::write_casc_storage(tmp / "edition", b, &error)) << error;
    }
    // Points the port at the fixture's storage and a language. These variables belong to the whole
    // process, so the tests call this inside run_in_child, ahead of any load. The last one is
    // cleared so that a value inherited from the shell cannot change the result.
    void use(const char* language) {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        plat::set_env("VANTRELL_DATA_SOURCE", "vividset");
        plat::set_env("VANTRELL_LANGUAGE", language);
        plat::unset_env("VANTRELL_TEST_TEXT_LOCALE");
    }
    // The picture as ImageMagick reads it, as RGB bytes; checks its size on the way.
    std::vector<uint8_t> through_imagemagick(const std::vector<uint8_t>& pcx, int w, int h) {
        const std::string path = tmp / "out.pcx";
        // A fatal assertion needs a function that returns nothing, so this one goes on after a
        // failure; the caller's check of the byte count then stops the test.
        EXPECT_TRUE(plat::write_file_atomic(path, pcx.data(), pcx.size()));
        const auto size = command_output("identify -format %wx%h " + path);
        EXPECT_EQ(std::string(size.begin(), size.end()), std::to_string(w) + "x" + std::to_string(h));
        return command_output("convert " + path + " -depth 8 rgb:-");
    }
    test_support::TempFolder tmp;
};

TEST_F(EditionArtTest, ConsolePicturesInTwoLocales) {
    for (const char* language : {"enUS", "deDE"}) {
        // Each language gets its own process, so nothing set or loaded for the first one is left
        // for the second.
        test_support::run_in_child([&] {
            use(language);
            // The German copy of the art has 100 more red than the English one, which shows from
            // the colours alone which copy was loaded.
            const uint8_t tint = std::strcmp(language, "deDE") == 0 ? 100 : 0;
            StaticPalette palette;
            ASSERT_TRUE(load_static_game_palette(&palette));
            EXPECT_FALSE(palette.allowed[17]);  // differs in one tileset
            EXPECT_TRUE(palette.allowed[18]);

            const auto pcx = mapped("game\\vconover.pcx");
            ASSERT_FALSE(pcx.empty());
            const auto rgb = through_imagemagick(pcx, 60, 56);
            ASSERT_EQ(rgb.size(), 60u * 56 * 3);
            const fixture::Palette game = fixture::demo_game_palette();
            // Scaled from 30 x 28: target (j, i) shows source (j / 2, i / 2).
            for (int i = 0; i < 56; ++i) {
                for (int j = 0; j < 60; ++j) {
                    // The source pixel is doubled both ways: targets (2, 0) and (3, 1) both show
                    // source (1, 0), with red 8, or 108 in German, green 0 and blue 251.
                    const int x = j / 2, y = i / 2;
                    uint8_t   index = 0;
                    if (x == 0 && y == 0) {
                        index = 200;  // the console blue
                    } else if ((x + y) % 5 != 4) {
                        // Pixels where x + y leaves 4 on division by 5 are transparent and keep
                        // index 0. The casts wrap as bytes do: at x = 20 the German red is 160 +
                        // 100 = 260, which becomes 4.
                        index = nearest_static_colour(palette, static_cast<uint8_t>(x * 8 + tint),
                                                      static_cast<uint8_t>(y * 8),
                                                      static_cast<uint8_t>(255 - x * 4));
                    }
                    ASSERT_EQ(0, std::memcmp(&rgb[(size_t(i) * 60 + j) * 3], &game[3 * index], 3))
                        << language << " " << j << "," << i;
                }
            }
        });
    }
}

TEST_F(EditionArtTest, ConsoleLayersAndNames) {
    test_support::run_in_child([&] {
        use("enUS");
        // Reused for both pictures: every decode stores a new buffer in it, so the old one is
        // freed first.
        uint8_t* px = nullptr;
        int32_t  w = 0, h = 0;
        // Bottom-aligned: a 640 x 200 source fills the last 200 rows of the 640 x 480 console.
        const auto console = mapped("game\\vconsole.pcx");
        ASSERT_TRUE(decode_pcx(console.data(), console.size(), &px, &w, &h));
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
        // Row 279 is the last above the art, since 480 - 200 = 280, and stays at index 0. Row 280
        // begins with the art's first pixel, the console blue at index 200.
        EXPECT_EQ(px[279 * 640 + 1], 0);
        EXPECT_EQ(px[280 * 640], 200);
        EXPECT_NE(px[280 * 640 + 1], 0);
        kovel_free(px, __FILE__, __LINE__, 0);
        // pbrfull: the empty bar scaled first, the full one over it from the top left where it reaches.
        const auto bar = mapped("game\\vpbrfull.pcx");
        ASSERT_TRUE(decode_pcx(bar.data(), bar.size(), &px, &w, &h));
        ASSERT_EQ(w, 108);
        ASSERT_EQ(h, 9);
        StaticPalette palette;
        ASSERT_TRUE(load_static_game_palette(&palette));
        // Column 1 shows pixel 1 of the full bar at its own size, with red 8 + 40 = 48; had that
        // bar been doubled too, its pixel 0 would be here. At column 100 the empty bar's red is
        // 420, which the cast brings down to 164.
        EXPECT_EQ(px[1], nearest_static_colour(palette, 8 + 40, 0, 251));
        // Column 100 lies beyond the 50-pixel full bar: the empty bar's pixel (50, 0) shows.
        EXPECT_EQ(px[100],
                  nearest_static_colour(palette, static_cast<uint8_t>(50 * 8 + 20), 0, 255 - 50 * 4));
        kovel_free(px, __FILE__, __LINE__, 0);
        uint32_t size = 0;
        // In turn: a first letter that stands for no race, an extension other than pcx, a picture
        // that is not in the storage, and a name with nothing after its letter.
        for (const char* other :
             {"game\\xconover.pcx", "game\\vconover.grp", "game\\vnosuch.pcx", "game\\v.pcx"}) {
            EXPECT_EQ(build_console_pcx(other, &size), nullptr) << other;
        }
        EXPECT_EQ(build_console_pcx("game\\sconover.pcx", &size), nullptr);  // no Skor art in the storage
    });
}

TEST_F(EditionArtTest, MenuPicturesAndRemappedFrames) {
    test_support::run_in_child([&] {
        use("enUS");
        const fixture::Palette menu = fixture::demo_menu_palette();
        uint8_t                loaded[768];
        ASSERT_TRUE(load_glue_palette("glue\\mainmenu\\Backgnd.pcx", loaded));
        EXPECT_EQ(0, std::memcmp(loaded, menu.data(), 768));
        EXPECT_FALSE(load_glue_palette("glue\\campaign\\x.pcx", loaded));  // no PalCs in the storage

        const auto pcx = mapped("glue\\mainmenu\\Backgnd.pcx");
        uint8_t*   px  = nullptr;
        int32_t    w = 0, h = 0;
        ASSERT_TRUE(decode_pcx(pcx.data(), pcx.size(), &px, &w, &h));
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 8);
        EXPECT_EQ(px[4], 0);  // alpha 0
        // Opaque pixels take the menu palette's nearest entry, the highest index on a tie.
        uint32_t best    = UINT32_MAX;
        int      nearest = 0;
        // Going down with a strict comparison lets the higher index win a tie. The loop stops at 1
        // because index 0 is kept for transparent pixels. The colour sought is 68, 0, 251.
        for (int i = 255; i >= 1; --i) {
            const int      dr = menu[3 * i] - 68, dg = menu[3 * i + 1], db = menu[3 * i + 2] - 251;
            const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
            if (d < best) {
                best    = d;
                nearest = i;
            }
        }
        EXPECT_EQ(px[1], nearest);
        kovel_free(px, __FILE__, __LINE__, 0);

        uint32_t size = 0;
        EXPECT_EQ(map_glue_palette_file("glue\\PalNl\\Dlg.grp", &size), nullptr);
        const auto dlg = mapped("glue\\PalMm\\Dlg.grp");
        // A 6-byte header and one 8-byte frame entry make 14 bytes, which leaves the 8 bytes
        // compared next.
        ASSERT_EQ(dlg.size(), 22u);
        // Each colour moves to the menu palette's copy of it; 0 stays 0.
        const std::vector<uint8_t> want = {255, 254, 253, 56, 0, 1, 239, 247};
        EXPECT_EQ(std::vector<uint8_t>(dlg.begin() + 14, dlg.end()), want);
        // The arrow's frames share their data; it is remapped once (40 -> 216, not back again).
        EXPECT_EQ(mapped("glue\\PalMm\\arrow.grp"), fixture::demo_arrow_grp(216, 215));
        // The whole file is compared with one built from the expected colours, so headers, row
        // offsets and runs must match as well as the pixels.
        EXPECT_EQ(mapped("glue\\PalMm\\tile.grp"),
                  fixture::write_grp(4, 2, {{0, 0, 4, 2, {251, 251, 251, -1, 249, 248, 247, 246}}}));
        EXPECT_EQ(map_glue_palette_file("glue\\PalMm\\other.grp", &size), nullptr);
        // Dlg.grp is found directly under PalMm above; the same name one folder deeper is refused.
        EXPECT_EQ(map_glue_palette_file("glue\\PalMm\\sub\\Dlg.grp", &size), nullptr);
    });
}

TEST_F(EditionArtTest, PaletteEntryZeroOnlyInOpaquePictures) {
    // A second storage beside the fixture's own, with the demo art for its palettes and two
    // pictures of two pixels each, one of them with a transparent pixel.
    fixture::CascBuild b;
    b.tags = {{"enUS", 1}, {"Windows", 2}};
    fixture::add_demo_edition_art(b);
    b.files.push_back(
        {"SD/glue/PalNl/opaque.DDS", fixture::dds_rgba(2, 1, {0, 0, 255, 255, 0, 0, 255, 255}), {}});
    b.files.push_back({"SD/glue/PalNl/clear.DDS", fixture::dds_rgba(2, 1, {0, 0, 255, 255, 0, 0, 0, 0}), {}});
    std::string error;
    ASSERT_TRUE(fixture::write_casc_storage(tmp / "zero", b, &error)) << error;
    test_support::run_in_child([&] {
        use("enUS");
        // This has to follow use(), which sets the same variable to the fixture's storage.
        plat::set_env("VANTRELL_VIVIDSET", tmp / "zero");
        struct Case {
            const char* name;
            uint8_t     first;
            uint8_t     second;
        };
        // Entry 0 of the game palette is 0, 0, 255; entry 1 (1, 7, 254) is the nearest other one.
        for (const Case& c : {Case{"glue\\PalNl\\opaque.pcx", 0, 0}, Case{"glue\\PalNl\\clear.pcx", 1, 0}}) {
            const auto pcx = mapped(c.name);
            uint8_t*   px  = nullptr;
            int32_t    w = 0, h = 0;
            ASSERT_TRUE(decode_pcx(pcx.data(), pcx.size(), &px, &w, &h)) << c.name;
            // With a hole in the picture, index 0 must mean transparent, so the opaque blue moves
            // to entry 1, at a squared distance of 1 + 49 + 1 = 51. Without holes it can take its
            // exact match at 0.
            EXPECT_EQ(px[0], c.first) << c.name;
            EXPECT_EQ(px[1], c.second) << c.name;
            kovel_free(px, __FILE__, __LINE__, 0);
        }
        uint32_t size = 0;
        EXPECT_EQ(load_glue_pcx("glue\\PalNl\\nosuch.pcx", &size), nullptr);
        EXPECT_EQ(load_glue_pcx("glue\\x.pc", &size), nullptr);
    });
}

TEST(EditionArtGrp, ChatRoomFrames) {
    uint32_t   size  = 0;
    // The call is made before take for the same reason as in mapped: it sets size.
    void*      built = build_ichat_grp(&size);
    const auto grp   = take(built, size);
    // 6 header bytes and 11 frame entries of 8 bytes. The checks below index into these, so a
    // shorter file must stop the test here.
    ASSERT_GE(grp.size(), 94u);
    EXPECT_EQ(grp[0] | grp[1] << 8, 11);
    EXPECT_EQ(grp[2] | grp[3] << 8, 256);
    EXPECT_EQ(grp[4] | grp[5] << 8, 100);
    EXPECT_EQ(grp[6 + 4], 94);  // the first frame's data right behind the headers
    // Frame 8: 184 x 18; its rows are the two bytes FF B9.
    const uint8_t* f8   = &grp[6 + 8 * 8];
    const size_t   data = f8[4] | f8[5] << 8;
    EXPECT_EQ(f8[2], 184);
    EXPECT_EQ(f8[3], 18);
    const size_t row0 = data + (grp[data] | grp[data + 1] << 8);
    // Both bytes have the top bit set and skip pixels: 0x7F = 127 and 0x39 = 57, together the full
    // width of 184. The row is therefore transparent from end to end.
    EXPECT_EQ(grp[row0], 0xFF);
    EXPECT_EQ(grp[row0 + 1], 0xB9);
    // The frame's data begins with one 2-byte offset per row, counted from that data, so row 17 is
    // found at byte 34. Its place shows that the rows are stored one after another and do not
    // share their bytes.
    const size_t row17 = data + (grp[data + 34] | grp[data + 35] << 8);
    EXPECT_EQ(row17, row0 + 2 * 17);
    // The whole file as the frame table gives it: 94 header bytes, then per frame its rows.
    size_t expected = 94;
    for (int f = 0; f < 11; ++f) {
        const int w = grp[6 + 8 * f + 2], h = grp[6 + 8 * f + 3];
        // Two offset bytes per row, and one skip byte for every 127 pixels begun. Frame 8 takes 2
        // * 18 + 18 * 2 = 72 bytes, with (184 + 126) / 127 = 2.
        expected += 2 * h + h * ((w + 126) / 127);
    }
    EXPECT_EQ(grp.size(), expected);
}

}  // namespace

// A mod's tileset changes read from types.json's "tilesets" and written into a loaded tileset's tables: the
// faults the reading names, the pictures reduced to game pixels inside the data folder only, the flags of
// groups and megatiles, new mini-tile pictures matched to the palette (and the old ones where the picture is
// transparent), the game's tables left alone without the mod's rules while a preview still shows the change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/Gamemap.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/base/port_rules.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modtileset.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_zip.h"

namespace {

// Builds the raw RGBA picture, four bytes a pixel, that picture() turns into a PNG. The colour is
// 0xRRGGBB, so 0x102030 with alpha 255 gives the bytes 0x10, 0x20, 0x30, 0xFF over and over. An
// alpha of 0 makes a picture whose colour must not show anywhere.
std::vector<uint8_t> solid(int width, int height, uint32_t colour, uint8_t alpha) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i]     = static_cast<uint8_t>(colour >> 16);
        pixels[i + 1] = static_cast<uint8_t>(colour >> 8);
        pixels[i + 2] = static_cast<uint8_t>(colour);
        pixels[i + 3] = alpha;
    }
    return pixels;
}

// A small loaded tileset: 4 groups, 4 megatiles, a palette of distinct greys (entry i = i, i, i), and
// 4 mini-tile pictures, picture p filled with the byte 10 + p except its first row, 0..7.
struct Tables {
    // 256 entries of four bytes: red, green, blue and a fourth byte the tests expect to keep its
    // value.
    std::vector<uint8_t>  palette;
    // One 52-byte record a group: the flag word is at byte 2, and the 16 megatile numbers fill
    // bytes 20 to 51.
    std::vector<uint8_t>  groups;
    // One word for each of a megatile's 16 mini-tiles, so cell k of megatile m is flags[16 * m +
    // k]. Bit 0x0001 is walkable, 0x0002 mid height, 0x0004 high and 0x0008 blocks the view; low
    // height is neither height bit.
    std::vector<uint16_t> flags;
    // The 16 picture references of each megatile as 32-bit values, read through ref(). The object
    // owns this block.
    void*                 refs = nullptr;
    std::vector<uint8_t>  pictures;

    // The groups start as zeroes, so until a test calls set_group_megatiles each group points at
    // megatile 0, the one that group changes pass over.
    Tables() : palette(1024), groups(4 * 52), flags(4 * 16, 0x0001) {
        for (int i = 0; i < 256; ++i) {
            palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i);
            // An odd value that no test colour brings along, so an overwritten fourth byte would
            // be noticed.
            palette[4 * i + 3]                                       = 0x5A;
        }
        refs = kovel_alloc(4 * 16 * 4, "mod_tileset_test", __LINE__, 0);
        for (int i = 0; i < 64; ++i) {
            // A reference is the picture number shifted left by one, with bit 0 for mirrored
            // drawing. Mini-tile 6 of a megatile shows picture 6 % 4 = 2 and so holds 4.
            ref(i / 16, i % 16) = static_cast<uint32_t>((i % 4) << 1);
        }
        for (int p = 0; p < 4; ++p) {
            for (int b = 0; b < 64; ++b) {
                // The rising first row tells a mirrored picture from a plain one, while the flat
                // rest tells which picture it was: byte 40 of picture 2 is 12.
                pictures.push_back(static_cast<uint8_t>(b < 8 ? b : 10 + p));
            }
        }
    }
    ~Tables() { kovel_free(refs, "mod_tileset_test", __LINE__, 0); }
    // The destructor frees refs, so a copy would free the same block a second time.
    Tables(const Tables&)            = delete;
    Tables& operator=(const Tables&) = delete;

    uint32_t& ref(int megatile, int k) { return static_cast<uint32_t*>(refs)[16 * megatile + k]; }
    // Points all 16 tiles of the group at one megatile. The numbers are little-endian words from
    // byte 20 of the record, the last one at 20 + 2 * 15 = 50, which ends the 52 bytes.
    void      set_group_megatiles(int group, uint16_t megatile) {
             for (int t = 0; t < 16; ++t) {
                 plat::write_le16(&groups[static_cast<size_t>(group) * 52 + 20 + 2 * t], megatile);
        }
    }
    // Runs the change on all tables at once, with 4 groups and 4 megatiles as the limits. The
    // answer tells whether megatile flags changed; a new palette or picture alone gives false.
    bool apply(int index = 0) {
        return apply_mod_tileset(index, palette.data(), groups.data(), 4, flags.data(), 4, refs, pictures);
    }
};

class ModTileset : public ::testing::Test {
protected:
    void SetUp() override {
        // The tileset records and the rules switch are global, so each test starts from empty
        // records with the rules on and leaves nothing behind for the next one.
        clear_mod_tilesets();
        mod_rules_on = 1;
    }
    void TearDown() override {
        clear_mod_tilesets();
        mod_rules_on = 0;
        // The preview test loads a mod by name; empty names take it out again.
        set_loaded_mod(std::string(), std::string(), std::string(), nullptr);
    }

    // read: types.json's text with the data folder of this test; "" or the message.
    std::string read(const std::string& text) {
        PortJson    json;
        std::string error;
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand
        // in a function that returns a string.
        EXPECT_TRUE(json_parse(std::string_view(text), json, &error)) << error;
        return read_mod_tilesets(json, folder_.path() + "/", &error) ? std::string() : error;
    }
    // Writes the pixels as a PNG below the test's data folder and makes the folders of its path
    // first, as "art" for "art/small.png". A failed ASSERT in here ends this helper but not the
    // calling test, which then fails on the missing picture.
    void picture(const std::string& name, int width, int height, const std::vector<uint8_t>& pixels) {
        const std::vector<uint8_t> png = fixture::png_rgba_picture(width, height, pixels);
        std::string                error;
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(folder_ / name), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder_ / name, png.data(), png.size(), &error)) << error;
    }
    // The live record of tileset 0, fenmoor, and not a copy: it shows what the latest read left
    // there.
    static PortModTileset& fen() { return mod_tilesets()[0]; }

    test_support::TestDataFolder data_;  // the mods log's
    test_support::TempFolder     folder_;
};

TEST_F(ModTileset, TheNamesAreTheEnginesTilesetFiles) {
    for (int i = 0; i < kModTilesetCount; ++i) {
        // The mod's names and the engine's file names share one index, so a change of order in
        // either list would send a mod's changes to another tileset.
        EXPECT_STREQ(tileset_name(i), kTilesetNames[i]);
    }
    EXPECT_EQ(tileset_file_path(5, ".cv5"), std::string("Tileset\\") + kTilesetNames[5] + ".cv5");
    // The indexes run from 0 to 7. One past either end gives null for a name and an empty string
    // for a path.
    EXPECT_EQ(tileset_name(8), nullptr);
    EXPECT_EQ(tileset_file_path(-1, ".cv5"), "");
}

TEST_F(ModTileset, EachFaultIsNamedAndLeavesTheTilesetAsItWas) {
    // 48 is no multiple of 32, so this picture is found and decoded but refused for its size, both
    // as a megatile's and as a group's.
    picture("art/small.png", 48, 48, solid(48, 48, 0x102030, 255));
    // One good change is read first, so that every faulty read below has an earlier record it
    // could damage.
    ASSERT_EQ(read(R"({"tilesets": {"fenmoor": {"palette": {"9": "#010203"}}}})"), "");
    // The cases go from the outer object inwards to single fields and pictures. ART/Small.PNG gets
    // the size message and not the missing one, which shows that letter case does not matter in
    // finding a picture. A path with ".." or a drive letter is refused as a path, before the
    // question whether a file is there.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"tilesets": []})", "types.json's tilesets is no object"},
        {R"({"tilesets": {"moon": {}}})",
         "types.json's tilesets has no moon: the tilesets are fenmoor, skydeck, vaultworks, cinderash, "
         "thornwild, dunesea, rimefrost and duskmere"},
        {R"({"tilesets": {"fenmoor": 3}})", "tilesets fenmoor is no object"},
        {R"({"tilesets": {"fenmoor": {"tiles": {}}}})",
         "tilesets fenmoor has no tiles: a tileset gives palette, groups and megatiles"},
        {R"({"tilesets": {"fenmoor": {"groups": []}}})", "tilesets fenmoor groups is no object"},
        {R"({"tilesets": {"fenmoor": {"palette": {"1234567": "#000000"}}}})",
         "tilesets fenmoor palette 1234567: the members are numbers, the palette's entries"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"x": {}}}}})",
         "tilesets fenmoor megatiles x: the members are numbers, the megatiles"},
        {R"({"tilesets": {"fenmoor": {"palette": {"256": "#000000"}}}})",
         "tilesets fenmoor palette 256: a palette has entries 0 to 255"},
        {R"({"tilesets": {"fenmoor": {"palette": {"1": "#00000"}}}})",
         "tilesets fenmoor palette 1 is no colour: \"#rrggbb\" or [r, g, b]"},
        {R"({"tilesets": {"fenmoor": {"palette": {"1": [1, 2]}}}})",
         "tilesets fenmoor palette 1 is no colour: \"#rrggbb\" or [r, g, b]"},
        {R"({"tilesets": {"fenmoor": {"palette": {"1": [1, 2, 256]}}}})",
         "tilesets fenmoor palette 1 is no colour: \"#rrggbb\" or [r, g, b]"},
        {R"({"tilesets": {"fenmoor": {"groups": {"2": 1}}}})", "tilesets fenmoor groups 2 is no object"},
        {R"({"tilesets": {"fenmoor": {"groups": {"2": {"creep": 1}}}}})",
         "tilesets fenmoor groups 2 creep is true or false"},
        {R"({"tilesets": {"fenmoor": {"groups": {"2": {"height": "Low"}}}}})",
         "tilesets fenmoor groups 2 height is \"low\", \"mid\" or \"high\""},
        {R"({"tilesets": {"fenmoor": {"groups": {"2": {"colour": 1}}}}})",
         "tilesets fenmoor groups 2 has no colour: a group gives buildable, creep, walkable, height, "
         "blocks_view and image"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"walkable": ["####", "....", "#.#.", "##"]}}}}})",
         "tilesets fenmoor megatiles 2 walkable is true, false or four rows of four of # and ."},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"height": ["llll", "mmmm", "hhhh", "lmhq"]}}}}})",
         "tilesets fenmoor megatiles 2 height is \"low\", \"mid\", \"high\" or four rows of four of l, m and "
         "h"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"image": 4}}}}})",
         "tilesets fenmoor megatiles 2 image is a file's path"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"image": "../art/small.png"}}}}})",
         "tilesets fenmoor megatiles 2: the picture ../art/small.png is no file of the data folder"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"image": "c:art/small.png"}}}}})",
         "tilesets fenmoor megatiles 2: the picture c:art/small.png is no file of the data folder"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"image": "art"}}}}})",
         "tilesets fenmoor megatiles 2: the picture art is not in the data folder"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"image": "art/none.png"}}}}})",
         "tilesets fenmoor megatiles 2: the picture art/none.png is not in the data folder"},
        {R"({"tilesets": {"fenmoor": {"megatiles": {"2": {"image": "ART/Small.PNG"}}}}})",
         "tilesets fenmoor megatiles 2: the picture ART/Small.PNG is 48 by 48 pixels; a megatile's is 32 by "
         "32, or a multiple of it"},
        {R"({"tilesets": {"fenmoor": {"groups": {"2": {"image": "art/small.png"}}}}})",
         "tilesets fenmoor groups 2: the picture art/small.png is 48 by 48 pixels; a group's is its 16 "
         "megatiles in a row, 512 by 32, or a multiple of it"},
        {R"({"tilesets": {"fenmoor": {"groups": {"2": {"walkable": false}}, "palette": {"3": "#zz0000"}}}})",
         "tilesets fenmoor palette 3 is no colour: \"#rrggbb\" or [r, g, b]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read(c.json), c.error);
        // The one colour is entry 9 from the good read above.
        EXPECT_EQ(fen().palette.size(), 1u) << "the tileset keeps its earlier record";
        // The last case has a good group next to a bad colour. An empty groups table here means
        // that a tileset's changes are taken over together or not at all.
        EXPECT_TRUE(fen().groups.empty());
        EXPECT_TRUE(fen().megatiles.empty());
    }
    // A tileset read before the faulty one in the same object keeps its new record.
    EXPECT_NE(read(R"({"tilesets": {"skydeck": {"palette": {"4": [9, 8, 7.9]}}, "fenmoor": 1}})"), "");
    // The read as a whole failed on fenmoor, yet skydeck stood before it and was complete. Its
    // colour [9, 8, 7.9] becomes 9, 8, 7.
    ASSERT_EQ(mod_tilesets()[1].palette.size(), 1u);
    EXPECT_EQ(mod_tilesets()[1].palette.at(4), 0x090807u) << "fractions are cut off";
}

TEST_F(ModTileset, AnIdPastTheBaseTablesIsRefusedAndWithoutThemEveryIdPasses) {
    EXPECT_EQ(read(R"({"tilesets": {"fenmoor": {"groups": {"900": {"walkable": true}}}}})"), "")
        << "without the base .cv5 every id passes";
    // Drops group 900, which would otherwise stay in fenmoor's record through the reads that
    // follow.
    clear_mod_tilesets();

    const std::string archive_path = folder_ / "base.mpq";
    std::string       error;
    // The table sizes come from the file lengths: 3 records of 52 bytes make groups 0 to 2, and 5
    // records of 32 bytes (16 flag words) make megatiles 0 to 4.
    ASSERT_TRUE(fixture::write_mpq(archive_path,
                                   {{"Tileset\\fenmoor.cv5", std::vector<uint8_t>(3 * 52)},
                                    {"Tileset\\fenmoor.vf4", std::vector<uint8_t>(5 * 32)}},
                                   &error))
        << error;
    KovelArchive* archive = nullptr;
    ASSERT_EQ(kovel_archive_open(archive_path.c_str(), 1000, 0, &archive), 1);
    // Ids count from 0, so 3 is the first one past a tileset of 3 groups, as 5 is for 5 megatiles.
    EXPECT_EQ(read(R"({"tilesets": {"fenmoor": {"groups": {"3": {"walkable": true}}}}})"),
              "tilesets fenmoor groups 3: group 3 is past the tileset's 3");
    EXPECT_EQ(read(R"({"tilesets": {"fenmoor": {"megatiles": {"5": {"walkable": true}}}}})"),
              "tilesets fenmoor megatiles 5: megatile 5 is past the tileset's 5");
    // The last valid id of both tables passes, and an empty object is a valid change that sets
    // nothing.
    EXPECT_EQ(read(R"({"tilesets": {"fenmoor": {"groups": {"2": {}}, "megatiles": {"4": {}}}}})"), "");
    // The reads found the tables without being handed the archive, so an open archive is state
    // shared by the whole program and has to be closed before the test ends.
    kovel_archive_close(archive);
}

TEST_F(ModTileset, CellMasksAndHeightsReadRowByRow) {
    // Cell k, counted row by row from the top left, is bit k of the mask. The diagonal sets cells
    // 0, 5, 10 and 15: 0x0001 + 0x0020 + 0x0400 + 0x8000 = 0x8421. That mask reads the same from
    // both ends, so the case with "##.." in the last row settles the direction: cells 12 and 13
    // give 0x3000.
    const struct {
        const char* json;
        bool        ok;
        int32_t     mask;
    } masks[] = {
        {"true", true, 0xFFFF},
        {"false", true, 0},
        {R"(["#...", ".x..", "..X.", "...1"])", true, 0x8421},
        {R"(["----", "0000", "....", "##.."])", true, 0x3000},
        {R"(["#...", ".x..", "..X."])", false, 0},
        {R"(["#...", ".x..", "..X.", "...o"])", false, 0},
        {R"(["#...", ".x..", "..X.", "..."])", false, 0},
        {"1", false, 0},
    };
    for (const auto& m : masks) {
        SCOPED_TRACE(m.json);
        PortJson value;
        ASSERT_TRUE(json_parse(std::string_view(m.json), value));
        // Neither a mask (0 to 0xFFFF) nor the -1 of a field not given, so a parse that reports
        // success without writing its result is caught.
        int32_t mask = -5;
        EXPECT_EQ(parse_cell_mask(value, &mask), m.ok);
        if (m.ok) {
            EXPECT_EQ(mask, m.mask);
        }
    }
    // Low, mid and high are stored as 0, 1 and 2, and the letters count in either case. "MHlm"
    // therefore becomes 1, 2, 0, 1 in cells 4 to 7. A single word, as "mid", fills all 16 cells.
    ASSERT_EQ(read(R"({"tilesets": {"fenmoor": {"megatiles": {
        "1": {"height": "mid"}, "2": {"height": ["lmhL", "MHlm", "hlmh", "llll"]}}}}})"),
              "");
    EXPECT_TRUE(fen().megatiles.at(1).heights_given);
    EXPECT_EQ(fen().megatiles.at(1).heights[15], 1);
    const std::array<uint8_t, 16> rows = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0};
    EXPECT_EQ(fen().megatiles.at(2).heights, rows);
    EXPECT_EQ(fen().megatiles.at(2).walkable, -1) << "a field not named is not given";
}

TEST_F(ModTileset, APictureTwiceTheSizeIsReducedByAveragingItsBlocks) {
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &pixels[static_cast<size_t>(y * 64 + x) * 4];
            // Each 2 x 2 block holds 0, 10, 20 and 31 in red: the average 15 (61 / 4, the rest dropped).
            p[0] = static_cast<uint8_t>((y % 2) * 20 + (x % 2) * (y % 2 ? 11 : 10));
            p[1] = static_cast<uint8_t>(x);
            p[2] = 200;
            p[3] = static_cast<uint8_t>(x % 2 ? 255 : 0);
        }
    }
    picture("art/big.png", 64, 64, pixels);
    std::vector<uint8_t> reduced;
    std::string          error;
    ASSERT_TRUE(load_tileset_picture(folder_.path() + "/", "art/big.png", 1, reduced, &error)) << error;
    ASSERT_EQ(reduced.size(), 32u * 32 * 4);
    // Pixel (7, 5) of the small picture comes from columns 14 and 15 of rows 10 and 11 of the
    // large one.
    const uint8_t* p = &reduced[(5 * 32 + 7) * 4];
    // The left pixels of each block have alpha 0 and still count in full. If colours were weighted
    // by alpha, the red would be (10 + 31) / 2 = 20.
    EXPECT_EQ(p[0], 15);
    EXPECT_EQ(p[1], 14) << "the average of 14, 15, 14, 15";
    EXPECT_EQ(p[2], 200);
    // Alpha is averaged like a colour: (0 + 255 + 0 + 255) / 4 = 127, with the rest dropped.
    EXPECT_EQ(p[3], 127);

    // A group's picture is 512 x 32 (a multiple of it): 16 megatiles in a row.
    picture("art/row.png", 512, 32, solid(512, 32, 0x808080, 255));
    // The number is how many megatiles stand side by side, 1 for a megatile's picture and 16 for a
    // group's. It sets the width the picture must have, 16 * 32 = 512.
    ASSERT_TRUE(load_tileset_picture(folder_.path() + "/", "art/row.png", 16, reduced, &error)) << error;
    // The same vector held the 32 by 32 result before, so this size also shows that the old pixels
    // are replaced and not added to.
    EXPECT_EQ(reduced.size(), 512u * 32 * 4);
    // A folder of that name is no picture.
    ASSERT_TRUE(plat::create_directories(folder_ / "art/dir.png", &error)) << error;
    EXPECT_FALSE(load_tileset_picture(folder_.path() + "/", "art/dir.png", 1, reduced, &error));
    EXPECT_EQ(error, "the picture art/dir.png is not in the data folder");
}

TEST_F(ModTileset, GroupFlagsFallOnTheirMegatilesAndAMegatilesOwnRowsWin) {
    // Group 9 and megatile 7 pass the reading because no base tables are open here, but the tables
    // below have 4 of each. Applying must skip both ids and not write past the end.
    ASSERT_EQ(read(R"({"tilesets": {"fenmoor": {
        "groups": {"1": {"walkable": false, "buildable": false, "creep": true, "height": "high"},
                   "2": {"buildable": true, "creep": false, "blocks_view": true},
                   "9": {"walkable": false}},
        "megatiles": {"2": {"walkable": ["####", "....", "....", "...."], "height": ["hhhh", "mmmm", "llll", "llll"]},
                      "7": {"walkable": false}}}}})"),
              "");
    Tables t;
    // Group 1 passes its flags on to megatile 2, which has rows of its own, and group 2 to
    // megatile 3, which has none. This way both the order of the two steps and the plain group
    // change are seen.
    t.set_group_megatiles(1, 2);
    t.set_group_megatiles(2, 3);
    // Starts with both bits that group 2's change must clear, and a third that it must leave
    // alone.
    plat::write_le16(&t.groups[2 * 52 + 2], 0x0080 | 0x0040 | 0x0001);
    // One cell is high beforehand. Group 2 names neither height nor walkable, so that cell must
    // come out high and walkable still.
    t.flags[16 * 3 + 5] = 0x0001 | 0x0004;
    EXPECT_TRUE(t.apply());
    // Bit 0x0080 means not buildable, so "buildable": false sets it, while "creep": true sets
    // 0x0040. For group 2 the opposite values clear the same two bits.
    EXPECT_EQ(plat::read_le16(&t.groups[1 * 52 + 2]), 0x0080 | 0x0040);
    EXPECT_EQ(plat::read_le16(&t.groups[2 * 52 + 2]), 0x0001) << "other bits stay";
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        // Megatile 2: the group made it not walkable and high, its own rows walk the top row and set levels.
        const uint16_t expect2 = static_cast<uint16_t>((k < 4 ? 0x0001 : 0) | (k < 4   ? 0x0004
                                                                               : k < 8 ? 0x0002
                                                                                       : 0));
        // The megatile's rows are applied after the group's flags: cell 2 ends as 0x0005, walkable
        // and high, cell 5 as 0x0002, mid height, and cell 9 as 0. In the other order the group's
        // "walkable": false and "high" would cover all 16 cells.
        EXPECT_EQ(t.flags[16 * 2 + k], expect2);
        EXPECT_EQ(t.flags[16 * 3 + k], (k == 5 ? 0x0001 | 0x0004 : 0x0001) | 0x0008) << "walkable kept";
        EXPECT_EQ(t.flags[k], 0x0001) << "megatile 0 is none and untouched";
    }
    // A group whose megatiles are all 0 changes no flags; without flags to change the answer is false.
    clear_mod_tilesets();
    ASSERT_EQ(
        read(
            R"({"tilesets": {"fenmoor": {"groups": {"0": {"walkable": false}}, "palette": {"5": "#FfA000"}}}})"),
        "");
    Tables plain;
    // The palette did change, but the answer is about megatile flags alone.
    EXPECT_FALSE(plain.apply());
    EXPECT_EQ(plain.flags[0], 0x0001);
    // Entry 5 starts at byte 5 * 4 = 20. The hex digits of a colour may be in either case.
    EXPECT_EQ(plain.palette[20], 0xFF);
    EXPECT_EQ(plain.palette[21], 0xA0);
    EXPECT_EQ(plain.palette[22], 0x00);
    EXPECT_EQ(plain.palette[23], 0x5A) << "the fourth byte stays";
}

TEST_F(ModTileset, TransparentPixelsKeepTheOldPicturesAndIdenticalPicturesAreStoredOnce) {
    // Fully transparent, so group 3's new pictures consist of nothing but the old pixels. Any
    // difference in what is shown comes from the handling of the mirror bit.
    picture("art/clear.png", 512, 32, solid(512, 32, 0, 0));
    // Megatiles 1 and 2 get the same grey picture: every pixel grey 40 but the first row of each 32 x 32,
    // transparent.
    std::vector<uint8_t> grey = solid(32, 32, 0x282828, 255);
    for (int x = 0; x < 32; ++x) {
        grey[static_cast<size_t>(x) * 4 + 3] = 0;
    }
    picture("art/grey.png", 32, 32, grey);
    ASSERT_EQ(read(R"({"tilesets": {"fenmoor": {"groups": {"3": {"image": "art/clear.png"}},
        "megatiles": {"1": {"image": "art/grey.png"}, "2": {"image": "art/grey.png"}}}}})"),
              "");
    Tables t;
    t.set_group_megatiles(3, 3);
    for (int k = 0; k < 16; ++k) {
        // Mini-tile 2 becomes 2 << 1 | 1 = 5: picture 2, drawn from right to left.
        t.ref(3, k) = static_cast<uint32_t>((k % 4) << 1 | 1);  // drawn mirrored
        t.ref(1, k) = t.ref(2, k) = static_cast<uint32_t>((k % 4) << 1);
    }
    // A copy, because applying adds to t.pictures, and the old pixels are needed for the
    // comparison.
    const std::vector<uint8_t> old = t.pictures;
    // New pictures change no megatile flags, hence false; that the tileset looks different is
    // asked separately, by index.
    EXPECT_FALSE(t.apply());
    EXPECT_TRUE(mod_tileset_look_changed(0));
    EXPECT_FALSE(mod_tileset_look_changed(1));
    ASSERT_EQ(t.pictures.size() % 64, 0u);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const uint32_t ref = t.ref(3, k);
        ASSERT_EQ(ref & 1, 0u) << "new pictures are not mirrored";
        // New pictures are added after the four old ones, whose numbers must stay valid for
        // megatiles that were not changed.
        ASSERT_GE(ref >> 1, 4u);
        ASSERT_LT((ref >> 1) * 64, t.pictures.size());
        // The mirrored old picture read left to right shows the same: its first row runs 7 down to 0.
        const uint8_t* now = &t.pictures[(ref >> 1) * 64];
        const uint8_t* was = &old[static_cast<size_t>(k % 4) * 64];
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(now[x], was[7 - x]);
        }
        // Byte 40 begins row 5, where the old picture has one value throughout. It is the same
        // mirrored or not, and tells that the right picture was taken.
        EXPECT_EQ(now[40], was[40]);
        EXPECT_EQ(t.ref(1, k), t.ref(2, k)) << "the same picture at the same position";
    }
    // 0x28 is 40 and the palette is made of greys, so this is the exact match, entry 40, which
    // tileset 0's matching does not leave out.
    const uint8_t  grey_index = tileset_colour_index(t.palette.data(), 0, 0x282828);
    // Mini-tile 0 of megatile 1 showed picture 0. Its bytes 0 to 7 lie under the transparent row
    // and keep the old values, and byte 8 starts the first row of new grey.
    const uint8_t* top_left   = &t.pictures[(t.ref(1, 0) >> 1) * 64];
    EXPECT_EQ(top_left[0], 0) << "the first row is transparent: the old picture's row 0, 1, ..";
    EXPECT_EQ(top_left[3], 3);
    EXPECT_EQ(top_left[8], grey_index);
    // Megatiles 1 and 2 share two new pictures (the old pictures' common first row over grey, and all grey);
    // group 3's megatile has four, the old ones unmirrored: six made in all, none repeated.
    EXPECT_EQ(t.pictures.size(), (4 + 2 + 4) * 64u);
}

TEST_F(ModTileset, ColoursMatchOutsideTheCyclingRangesAndTheLowerEntryWinsATie) {
    std::vector<uint8_t> palette(1024, 0);
    auto                 set = [&](int i, uint32_t c) {
        palette[4 * i]     = static_cast<uint8_t>(c >> 16);
        palette[4 * i + 1] = static_cast<uint8_t>(c >> 8);
        palette[4 * i + 2] = static_cast<uint8_t>(c);
    };
    // White is far from the colour looked for, so just the few entries set below can win.
    for (int i = 0; i < 256; ++i) {
        set(i, 0xFFFFFF);
    }
    set(3, 0x102030);    // inside tileset 0's first cycling range: left out there
    set(40, 0x102032);   // the nearest left in
    set(41, 0x102032);   // its equal, higher
    set(100, 0x112030);  // 2 off by the weights, nearer than entry 40's 12
    // Entry 3 is an exact match and still loses on tileset 0: a picture painted with a cycling
    // entry would change colour as the palette cycles.
    EXPECT_EQ(tileset_colour_index(palette.data(), 0, 0x102030), 100);
    EXPECT_EQ(tileset_colour_index(palette.data(), 1, 0x102030), 3) << "tileset 1 cycles nothing";
    set(100, 0xFFFFFF);
    // With entry 100 white again, entries 40 and 41 are equally near and the lower number is
    // taken, which keeps the choice the same from run to run.
    EXPECT_EQ(tileset_colour_index(palette.data(), 0, 0x102030), 40);
    // Nearly the whole palette is white now, so a tie over many entries ends at 0 if that entry
    // takes part.
    EXPECT_EQ(tileset_colour_index(palette.data(), 3, 0xFFFFFF), 0) << "entry 0 is not cycled on tileset 3";
}

TEST_F(ModTileset, WithoutTheRulesTheGameIsUntouchedWhileAPreviewShowsTheMod) {
    picture("art/grey.png", 32, 32, solid(32, 32, 0x282828, 255));
    ASSERT_EQ(read(R"({"tilesets": {"fenmoor": {"palette": {"200": [1, 2, 3]},
        "groups": {"1": {"walkable": false, "buildable": false}}, "megatiles": {"2": {"image": "art/grey.png"}}}}})"),
              "");
    // Turned off after the reading, so the records are there and the apply has to hold back by
    // itself.
    mod_rules_on = 0;
    Tables t;
    t.set_group_megatiles(1, 2);
    const std::vector<uint8_t> palette = t.palette, groups = t.groups, pictures = t.pictures;
    EXPECT_FALSE(t.apply());
    EXPECT_EQ(t.palette, palette);
    EXPECT_EQ(t.groups, groups);
    EXPECT_EQ(t.pictures, pictures);
    EXPECT_EQ(t.flags[32], 0x0001);
    // This answer follows what was applied, not what was read.
    EXPECT_FALSE(mod_tileset_look_changed(0));

    // The preview works on references in a vector of its own, so the block in t.refs keeps the old
    // ones.
    std::vector<uint32_t> refs(static_cast<const uint32_t*>(t.refs),
                               static_cast<const uint32_t*>(t.refs) + 64);
    EXPECT_FALSE(
        apply_mod_tileset_preview(0, t.palette.data(), t.groups.data(), 4, refs.data(), 4, t.pictures))
        << "no mod is loaded";
    // The first call above failed for want of a loaded mod. From here on a name is set while the
    // rules stay off, which is the state a preview works in.
    set_loaded_mod("fen-mod", "Fen Mod", "", nullptr);
    EXPECT_FALSE(
        apply_mod_tileset_preview(1, t.palette.data(), t.groups.data(), 4, refs.data(), 4, t.pictures))
        << "nothing for tileset 1";
    // The calls refused above must have changed nothing, or the sizes and picture numbers checked
    // below would be off.
    EXPECT_TRUE(
        apply_mod_tileset_preview(0, t.palette.data(), t.groups.data(), 4, refs.data(), 4, t.pictures));
    // Byte 800 is the red of entry 200, four bytes an entry.
    EXPECT_EQ(t.palette[800], 1);
    EXPECT_EQ(plat::read_le16(&t.groups[52 + 2]), 0x0080);
    EXPECT_EQ(t.pictures.size(), pictures.size() + 64) << "one grey picture, shared by the 16 mini-tiles";
    // Megatile 2 begins at reference 16 * 2 = 32. Its picture is number 4, the first one after the
    // four old ones.
    EXPECT_EQ(refs[32], 4u << 1);
    EXPECT_EQ(t.flags[32], 0x0001) << "a preview leaves the megatile flags";
}

TEST_F(ModTileset, TheSummaryCountsEachTilesetsChanges) {
    picture("art/grey.png", 32, 32, solid(32, 32, 0x282828, 255));
    // Group 5 has just a comment, which is accepted but is no flag, so the summary counts one
    // group. Duskmere stands first in the text and last in the summary, which goes by tileset
    // index.
    ASSERT_EQ(read(R"({"tilesets": {"duskmere": {"palette": {"1": "#000000", "2": "#000001"},
        "groups": {"4": {"creep": true}, "5": {"comment": "nothing"}}, "megatiles": {"3": {"image": "art/grey.png"}}},
        "fenmoor": {"megatiles": {"1": {"walkable": true}}}}})"),
              "");
    const std::vector<std::string> expected = {
        "tileset fenmoor: 0 colours, flags of 0 groups and 1 megatile, 0 pictures",
        "tileset duskmere: 2 colours, flags of 1 group and 0 megatiles, 1 picture",
    };
    EXPECT_EQ(mod_tileset_summary(), expected);
    // A later read layers its changes by id: a field it names replaces, the others stay.
    ASSERT_EQ(read(R"({"tilesets": {"fenmoor": {"megatiles": {"1": {"blocks_view": false}}}}})"), "");
    // 0xFFFF is the "walkable": true of the first read, all 16 cells, kept although the second
    // read names the same megatile.
    EXPECT_EQ(fen().megatiles.at(1).walkable, 0xFFFF);
    EXPECT_EQ(fen().megatiles.at(1).blocks_view, 0);
}

}  // namespace

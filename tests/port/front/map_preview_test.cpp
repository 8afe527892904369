// Map previews on the demo install: scenarios written here section by section (sound ones and broken ones),
// the tileset's colours held and made again, terrain pictures and thumbnails against the tile colours, the
// region pixels against the tile colours, the box's markers and labels, the painter's items (resources,
// units, grid, the overlay shapes' chords, dashes and polygon rows), and a previewed map's team set-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/screen.h"
#include "engine/map/Gamemap.h"
#include "engine/map/terrain_view.h"
#include "engine/map/tile_cache.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/cacheblit.h"
#include "engine/world/map_state.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// --- scenarios written by hand
// ------------------------------------------------------------------------------

struct Section {
    // The tag goes into the output exactly as it stands, so it must be four characters long,
    // padded with a space where needed, as in "DIM ". Nothing here checks that, and another length
    // would shift every later section out of place.
    std::string          tag;
    std::vector<uint8_t> body;
    // Signed 64 bits wide so that a 32-bit size with its top bit set, such as 0x80000000, stays
    // positive and is not mistaken for the -1 that asks for the body's own size.
    int64_t              stated = -1;  // the size written in the header; -1: the body's
};

// Appends the low 16 bits, low byte first, whatever machine runs the test; higher bits are
// dropped. put32 is built on it, so 0x12345 comes out as the bytes 45 23 01 00.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Lays the sections end to end in the order given, each as tag, 32-bit size and body. No section
// is required or checked for, which lets the tests below leave out the size or the tileset, repeat
// a section, or state a size that the body does not have.
std::vector<uint8_t> chk(const std::vector<Section>& sections) {
    std::vector<uint8_t> out;
    for (const Section& s : sections) {
        out.insert(out.end(), s.tag.begin(), s.tag.end());
        // A stated size changes the header only. The body is still written at its real length, so
        // a reader that trusts the header runs past the end of the data or into the next section.
        put32(out, static_cast<uint32_t>(s.stated >= 0 ? s.stated : static_cast<int64_t>(s.body.size())));
        out.insert(out.end(), s.body.begin(), s.body.end());
    }
    return out;
}

Section dim(uint32_t w, uint32_t h) {
    Section s{"DIM ", {}};
    put16(s.body, w);
    put16(s.body, h);
    return s;
}
Section era(uint32_t tileset) {
    Section s{"ERA ", {}};
    put16(s.body, tileset);
    return s;
}
Section mtxm(const std::vector<uint16_t>& tiles) {
    Section s{"MTXM", {}};
    for (const uint16_t t : tiles) {
        put16(s.body, t);
    }
    return s;
}

struct Entry {
    uint16_t x = 0, y = 0, type = 0;
    uint8_t  owner      = 0;
    uint32_t properties = 0;  // the valid-property bits; bit 20 the amount
    uint32_t amount     = 0;
};
// Appends one 36-byte unit entry. Position, type, properties, owner and amount go to their fixed
// offsets, low byte first, and every other byte stays 0.
void put_entry(std::vector<uint8_t>& out, const Entry& e) {
    const size_t at = out.size();
    out.resize(at + 36, 0);
    // The pointer is taken only after the resize, because growing the vector may move its storage;
    // the entry's start is therefore remembered as an index and not as an address.
    uint8_t* p = &out[at];
    p[4]       = static_cast<uint8_t>(e.x);
    p[5]       = static_cast<uint8_t>(e.x >> 8);
    p[6]       = static_cast<uint8_t>(e.y);
    p[7]       = static_cast<uint8_t>(e.y >> 8);
    p[8]       = static_cast<uint8_t>(e.type);
    p[9]       = static_cast<uint8_t>(e.type >> 8);
    for (int i = 0; i < 4; ++i) {
        p[12 + i] = static_cast<uint8_t>(e.properties >> (8 * i));
        p[20 + i] = static_cast<uint8_t>(e.amount >> (8 * i));
    }
    p[16] = e.owner;
}
Section units(const std::vector<Entry>& entries) {
    Section s{"UNIT", {}};
    for (const Entry& e : entries) {
        put_entry(s.body, e);
    }
    return s;
}

// Set in an entry's properties, it marks the amount field as valid. Without it the preview must
// ignore the amount and use the default of the resource's kind.
constexpr uint32_t kAmountBit = 1u << 20;

// The smallest map that gives a complete picture: tileset 0, a size and a full tile list of one
// value. The product is taken in size_t, so large sides do not overflow 32 bits.
std::vector<uint8_t> flat_map(uint32_t w, uint32_t h, uint16_t tile = 0) {
    return chk({era(0), dim(w, h), mtxm(std::vector<uint16_t>(size_t{w} * h, tile))});
}

// --- the front log
// ------------------------------------------------------------------------------------------

std::vector<std::string> logged;
// The listener is set as a plain function pointer and can carry no state, so the lines are
// gathered in a variable shared by the tests. SetUp empties it, and a test that looks at several
// maps has to empty it again before each.
void                     keep_line(const char* line) {
                        logged.emplace_back(line);
}

// --- draw items
// ---------------------------------------------------------------------------------------------

std::vector<PortDrawItem> items_now() {
    int32_t             count = 0;
    const PortDrawItem* first = draw_items(&count);
    // The items are copied out, so a test can keep its list while it goes on to draw something
    // else. A null list gives an empty vector.
    return first != nullptr ? std::vector<PortDrawItem>(first, first + count) : std::vector<PortDrawItem>{};
}
// The tolerance is smaller than one step of an 8-bit channel (1/255, about 0.0039), so colours as
// close as 0x000001 and 0x000002 still count as different. The shape tests rely on that to tell
// their shapes apart.
bool same_colour(const float* c, const PortColour& want) {
    return std::fabs(c[0] - want.r) < 1e-3f && std::fabs(c[1] - want.g) < 1e-3f &&
           std::fabs(c[2] - want.b) < 1e-3f && std::fabs(c[3] - want.a) < 1e-3f;
}
// Finds what a piece of drawing left behind by its colour, alpha included, and its item kind. A
// test must therefore give each thing it counts a colour or kind that nothing else in the same
// list uses.
std::vector<PortDrawItem> items_of(const PortColour& colour, float kind) {
    std::vector<PortDrawItem> found;
    for (const PortDrawItem& item : items_now()) {
        if (item.shape[2] == kind && same_colour(item.color, colour)) {
            found.push_back(item);
        }
    }
    return found;
}

// The index counts pixels and not bytes, so callers pass row * width + column. The result is
// 0xRRGGBB; alpha is left out and is checked separately where it matters.
uint32_t rgb_at(const std::vector<uint8_t>& pixels, size_t i) {
    return uint32_t{pixels[4 * i]} << 16 | uint32_t{pixels[4 * i + 1]} << 8 | pixels[4 * i + 2];
}

// A tileset of the tests' own, put in front of the install's as tileset 4: palette entry i is (i, 7i, 255 -
// i); eight mini-tile pictures of changing indexes; six megatiles over them, some references mirrored and
// megatile 5's first one to a picture the file lacks; group 0's tile j shows megatile j mod 6, group 1's
// (j + 3) mod 6 but its tile 15 a megatile past the table.
constexpr int32_t  kOwnTileset   = 4;
// Tile 3 of group 2, value 35. The file holds groups 0 and 1 only, so this value has no group to
// look up.
constexpr uint16_t kPastGroups   = 2 * 16 + 3;
// Tile 15 of group 1, value 31. Its group exists but names megatile 9999, far past the six in the
// table, which tests the second lookup apart from the first.
constexpr uint16_t kPastTable    = 1 * 16 + 15;
constexpr uint16_t kOwnTiles     = 32;
constexpr int      kOwnMegatiles = 6;

// Builds the four files whose tables lead from a tile value to a pixel: the group gives a
// megatile, the megatile sixteen references, each reference a picture of 64 palette indexes, and
// the palette the colour. The names use the stem of tileset 4, so the usual loader finds them.
std::vector<fixture::ArchiveFile> own_tileset() {
    const std::string    stem = std::string("Tileset\\") + kTilesetNames[kOwnTileset];
    std::vector<uint8_t> palette, groups, refs, pictures;
    for (int i = 0; i < 256; ++i) {
        // The green value wraps at 256 (entry 37 gives 259, stored as 3), but red is the index
        // itself, so no two entries share a colour and a wrong index always shows as a wrong
        // pixel.
        palette.insert(palette.end(), {uint8_t(i), uint8_t(7 * i), uint8_t(255 - i), 0});
    }
    for (int g = 0; g < 2; ++g) {
        // Ten words come before the sixteen megatile numbers of each group, so a group takes 52
        // bytes. They are zero here, and leaving them out would shift every lookup.
        for (int w = 0; w < 10; ++w) {
            put16(groups, 0);
        }
        for (int j = 0; j < 16; ++j) {
            put16(groups, g == 1 && j == 15 ? 9999 : (j + 3 * g) % kOwnMegatiles);
        }
    }
    for (int m = 0; m < kOwnMegatiles; ++m) {
        for (int i = 0; i < 16; ++i) {
            // Megatile m uses up to m + 1 different pictures: megatile 0 repeats picture 0, while
            // megatile 2 cycles through 2, 3 and 4. The megatiles thus differ in content. Number
            // 100 is past the eight pictures written below.
            const uint32_t picture = m == 5 && i == 0 ? 100 : uint32_t((m + i % (m + 1)) % 8);
            // The low bit of a reference asks for the mirrored picture and the bits above it are
            // the picture's number. Taking m + i for the bit alternates mirrored and plain
            // mini-tiles across each megatile.
            put16(refs, picture << 1 | uint32_t((m + i) & 1));
        }
    }
    for (int p = 0; p < 8; ++p) {
        for (int k = 0; k < 64; ++k) {
            // Along a row of eight the index rises by 0 to 70 without repeating, so no row reads
            // the same mirrored. A mirror bit that is ignored or applied twice therefore changes
            // pixels.
            pictures.push_back(uint8_t(p * 31 + k * 3 + (k % 8) * (k % 8)));
        }
    }
    return {
        {stem + ".wpe", palette}, {stem + ".cv5", groups}, {stem + ".vx4", refs}, {stem + ".vr4", pictures}};
}

// Gives each test a game stage with the tests' tileset added, a front log that is recorded, and an
// empty layout, draw list and preview queue. Tests start with the colours of tileset 4 loaded; one
// that loads another tileset, directly or by making a picture, must load tileset 4 again before it
// uses colour_of.
class MapPreview : public test_support::ModGameStage {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the code below would go on with a stage that is not ready.
        if (HasFatalFailure()) {
            return;
        }
        logged.clear();
        set_front_log_listener(&keep_line);
        ui_frame_input() = {};
        ui_layout_reset();
        ui_draw_begin(1920, 1080);
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
        clear_map_preview_queue();
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "own.mpq", own_tileset(), &error)) << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "own.mpq").c_str(), 100000, 0, &own_), 1);
        ASSERT_TRUE(load_tileset_colours(kOwnTileset));
    }
    void TearDown() override {
        clear_map_preview_queue();
        set_front_log_listener(nullptr);
        ui_layout_reset();
        // Still null when SetUp ended before the archive was opened; TearDown runs in that case
        // too.
        if (own_ != nullptr) {
            kovel_archive_close(own_);
        }
        // The next test's tileset 4 may be another one of the same name.
        load_tileset_colours(0);
        ModGameStage::TearDown();
    }
    // The colour a tile value of the tests' tileset shows in pictures.
    static uint32_t colour_of(uint16_t t) {
        // Both kinds of bad tile are black: a value past the two groups, and the one whose
        // megatile is past the table.
        if (t >= kOwnTiles || t == kPastTable) {
            return 0;
        }
        // Repeats the rule by which own_tileset fills its groups, so the two must change together.
        // Tile 17 is tile 1 of group 1 and gives (1 + 3) mod 6, megatile 4. The colour itself
        // comes from the tileset loaded at the time of the call.
        return megatile_colour(((t & 15) + 3 * (t >> 4)) % kOwnMegatiles);
    }
    // One layout frame around `build`.
    static void frame(const std::function<void()>& build) {
        // The stores, draw list and queue are emptied before the build, so what a test counts
        // afterwards comes from this one frame. Items and queued previews are read only after
        // ui_end_layout has finished the frame.
        ui_frame_stores_reset();
        ui_draw_begin(1920, 1080);
        ui_begin_frame(0, 0, false);
        clear_map_preview_queue();
        build();
        ui_end_layout();
    }

    KovelArchive*  own_   = nullptr;
    // Tile 1 of group 0, which shows megatile 1. The mean test needs a tile whose colour differs
    // from tile 0's and asserts that it does.
    const uint16_t other_ = 1;
};

// --- the record
// ---------------------------------------------------------------------------------------------

TEST_F(MapPreview, TheRecordReadsStartsResourcesAmountsAndUnitSizes) {
    // Each entry covers one case: a start (214), minerals (176 to 178) and geysers (188) with and
    // without a stated amount, and units with and without usable extents. The order matters, since
    // the checks below go through the lists by index.
    const std::vector<uint8_t> bytes = chk({era(0x0F), dim(64, 32), mtxm({}),
                                            units({{100, 200, 214, 7},
                                                   {300, 40, 176, 11},
                                                   {310, 50, 177, 11, kAmountBit, 0x12345},
                                                   {320, 60, 188, 11},
                                                   {330, 70, 188, 11, kAmountBit, 900},
                                                   {340, 80, 178, 11, 0xFFFFFFFF & ~kAmountBit, 77},
                                                   {64, 96, 0, 3},
                                                   {128, 160, 228, 11},
                                                   {1, 2, 0xFFFF, 11}})});
    PortMapPreview             preview;
    preview.picture_slot = -1;
    map_preview_from_chk(preview, "maps/two.kxm", bytes.data(), bytes.size());
    EXPECT_EQ(preview.name, "maps/two.kxm");
    EXPECT_EQ(preview.tileset, 7) << "the tileset is masked to 0..7";
    EXPECT_EQ(preview.width, 64);
    EXPECT_EQ(preview.height, 32);
    EXPECT_EQ(preview.tiles.size(), size_t{64} * 32) << "a short tile list reads as tile 0";
    ASSERT_EQ(preview.starts.size(), 1u);
    EXPECT_EQ(preview.starts[0].owner, 7);
    EXPECT_EQ(preview.starts[0].x, 100);
    EXPECT_EQ(preview.starts[0].y, 200);

    struct Want {
        bool     geyser;
        uint16_t amount;
    };
    // In the order of the entries: no amount bit gives the mineral default of 1500; 0x12345 keeps
    // its low 16 bits, 0x2345; a geyser defaults to 5000; a stated 900 is used; and the last entry
    // sets every property bit but the amount's, so its 77 is ignored.
    const Want want[] = {{false, 1500}, {false, 0x2345}, {true, 5000}, {true, 900}, {false, 1500}};
    ASSERT_EQ(preview.resources.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(preview.resources[i].geyser, want[i].geyser);
        EXPECT_EQ(preview.resources[i].amount, want[i].amount);
    }

    ASSERT_EQ(preview.units.size(), 3u);
    // The extents reach out from the unit's centre and the centre pixel belongs to neither side,
    // hence the 1 added to left + right. Without the check that they were loaded, a table of zeros
    // would make the size comparison pass with 1 on both sides.
    const UnitBounds& b = units_dat.bounds[0];
    ASSERT_GT(b.right, 0) << "the unit table's extents were loaded";
    EXPECT_EQ(preview.units[0].width, b.left + b.right + 1);
    EXPECT_EQ(preview.units[0].height, b.up + b.down + 1);
    EXPECT_EQ(preview.units[0].owner, 3);
    // Types 228 and 0xFFFF get a size of 32 x 32 in place of table extents. The type comes
    // straight from the map, so it cannot be used as an index unchecked.
    for (size_t i : {size_t{1}, size_t{2}}) {
        EXPECT_EQ(preview.units[i].width, 32) << i;
        EXPECT_EQ(preview.units[i].height, 32) << i;
    }
    EXPECT_FALSE(preview.picture_made) << "no slot, no picture";
}

TEST_F(MapPreview, RefillingKeepsTheSlotAndMakesThePicture) {
    PortMapPreview preview;
    preview.picture_slot             = 5;
    const std::vector<uint8_t> bytes = flat_map(100, 40);
    map_preview_from_chk(preview, "one", bytes.data(), bytes.size());
    EXPECT_TRUE(preview.picture_made);
    int32_t w = 0, h = 0;
    picture_slot_size(5, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 40);

    // This map has no size section. Filling the same preview again must clear the first map's
    // width and picture flag, or the old map would show under the new name; only the slot belongs
    // to the caller and stays.
    const std::vector<uint8_t> broken = chk({era(0), mtxm({1, 2, 3})});
    map_preview_from_chk(preview, "two", broken.data(), broken.size());
    EXPECT_EQ(preview.picture_slot, 5);
    EXPECT_FALSE(preview.picture_made);
    EXPECT_EQ(preview.width, 0);
    EXPECT_EQ(preview.name, "two");
}

// Maps made to hurt whoever previews them: each gives what it can, with a line where it was cut.
TEST_F(MapPreview, BrokenMapsAreRefusedOrCutWithAClearLine) {
    struct Case {
        const char*          name;
        std::vector<uint8_t> bytes;
        int32_t              width;
        const char*          line;  // text the one line logged holds, or null for no line
    };
    std::vector<uint8_t>       negative = chk({era(0), dim(8, 8), mtxm(std::vector<uint16_t>(64, 0))});
    // Read as a signed 32-bit number, 0x80000000 is negative, and a reader that added it to its
    // position would step backwards. The section is placed after a sound map, which must still
    // come out 8 tiles wide with its picture and without a log line.
    const std::vector<uint8_t> after    = chk({Section{"UNIT", {}, 0x80000000}, units({{1, 1, 214, 0}})});
    negative.insert(negative.end(), after.begin(), after.end());
    const Case cases[] = {
        {"huge", chk({era(0), dim(65535, 65535), mtxm({1})}), 0,
         "preview: huge is 65535 x 65535 tiles, larger than a map may be"},
        {"wide", chk({era(0), dim(1025, 4), mtxm({1})}), 0, "is 1025 x 4 tiles"},
        {"largest", flat_map(1024, 1), 1024, nullptr},
        {"empty", {}, 0, nullptr},
        {"short", {'D', 'I', 'M', ' ', 4, 0, 0}, 0, nullptr},
        {"no size", chk({era(0), mtxm({1, 2})}), 0, nullptr},
        {"size past the end", chk({era(0), dim(8, 8), Section{"MTXM", {1, 0}, 1000000}}), 8, nullptr},
        {"negative size", negative, 8, nullptr},
    };
    // One width drives every expectation: a map with a size gives a picture and a thumbnail, and
    // one without gives neither. The largest side allowed is 1024, so 1025 is refused while 1024 x
    // 1 passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        PortMapPreview preview;
        preview.picture_slot = 3;
        map_preview_from_chk(preview, c.name, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(preview.width, c.width);
        EXPECT_EQ(preview.picture_made, c.width > 0);
        if (c.line == nullptr) {
            // The message is evaluated only when the expectation fails, which means there is a
            // line, so front() is never called on an empty vector.
            EXPECT_TRUE(logged.empty()) << logged.front();
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(c.line), std::string::npos) << logged[0];
        }
        std::vector<uint8_t> pixels;
        int32_t              w = 0, h = 0;
        EXPECT_EQ(map_thumbnail_from_chk(c.bytes.data(), c.bytes.size(), 128, &pixels, &w, &h), c.width > 0);
    }
}

TEST_F(MapPreview, UnitEntriesPastTheLargestTableAreLeftUnreadWithOneLine) {
    std::vector<uint8_t> body;
    const size_t         entries = kPreviewUnitEntriesMax + 1000;
    body.reserve(entries * 36);
    for (size_t i = 0; i < entries; ++i) {
        // Minerals and plain units alternate and end up in two lists, so the sum checked below
        // shows that the cap counts entries read and is not applied to each list. The position
        // wraps at 65536, which does not matter here.
        put_entry(body, {static_cast<uint16_t>(i), 5, static_cast<uint16_t>(i % 2 ? 176 : 40), 11});
    }
    // The section claims ten million entries; only those present are read, and only up to the cap.
    const std::vector<uint8_t> bytes = chk({era(0), dim(16, 16), Section{"UNIT", body, 360000000}});
    PortMapPreview             preview;
    map_preview_from_chk(preview, "crowded", bytes.data(), bytes.size());
    EXPECT_EQ(preview.units.size() + preview.resources.size(), kPreviewUnitEntriesMax);
    EXPECT_TRUE(preview.units_cut);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("crowded holds more than 262144 unit entries"), std::string::npos) << logged[0];
}

// --- colours and pictures
// -----------------------------------------------------------------------------------

TEST_F(MapPreview, PicturesAreOnePixelPerBlockOfTheLongerSide) {
    struct Case {
        int32_t width, height, limit, picture_width, picture_height;
    };
    // A block's side is the longer side over the limit, rounded up, and both sides of the picture
    // are then divided by it, again rounding up. For 385 x 3 at 384 the block is 2 and the picture
    // 193 x 2; for 1024 at 384 the block is 3 and the side 342.
    const Case cases[] = {{256, 256, 384, 256, 256}, {512, 128, 384, 256, 64}, {385, 3, 384, 193, 2},
                          {384, 384, 384, 384, 384}, {1, 1, 384, 1, 1},        {1024, 1024, 384, 342, 342},
                          {1000, 7, 1, 1, 1},        {5, 9, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                     std::to_string(c.limit));
        std::vector<uint16_t> tiles(size_t(c.width) * c.height, 0);
        std::vector<uint8_t>  pixels;
        int32_t               w = 0, h = 0;
        ASSERT_TRUE(map_picture_from_tiles(0, c.width, c.height, tiles.data(), tiles.size(), c.limit, &pixels,
                                           &w, &h));
        EXPECT_EQ(w, c.picture_width);
        EXPECT_EQ(h, c.picture_height);
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        EXPECT_EQ(pixels[3], 255);
    }
    struct Refused {
        const char* why;
        int32_t     tileset, width, height, limit;
    };
    const Refused refused[] = {{"no width", 0, 0, 5, 384},    {"no height", 0, 5, -1, 384},
                               {"too wide", 0, 1025, 5, 384}, {"tileset 8", 8, 5, 5, 384},
                               {"tileset -1", -1, 5, 5, 384}, {"limit 0", 0, 5, 5, 0}};
    for (const Refused& r : refused) {
        std::vector<uint8_t> pixels;
        int32_t              w = 0, h = 0;
        // One tile is fewer than these maps need, but a short list is not a reason to refuse: the
        // tiles it lacks read as tile 0. Each refusal must therefore come from the argument named
        // in the case.
        const uint16_t       tile = 0;
        EXPECT_FALSE(map_picture_from_tiles(r.tileset, r.width, r.height, &tile, 1, r.limit, &pixels, &w, &h))
            << r.why;
    }
}

// The demo install holds tileset 0 only (and the tests' own 4): another one's missing files make the
// picture fail with a line, the preview keeps its size, and the box then shows its grid.
TEST_F(MapPreview, ATilesetWhoseFilesAreMissingGivesNoPictureAndALine) {
    const std::vector<uint8_t> bytes = chk({era(6), dim(32, 32), mtxm({})});
    PortMapPreview             preview;
    preview.picture_slot = 6;
    map_preview_from_chk(preview, "frost", bytes.data(), bytes.size());
    EXPECT_EQ(preview.width, 32);
    EXPECT_FALSE(preview.picture_made);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged[0].find("preview: the tileset file \"Tileset\\rimefrost.wpe\" cannot be read"),
              std::string::npos)
        << logged[0];
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    EXPECT_FALSE(map_thumbnail_from_chk(bytes.data(), bytes.size(), 64, &pixels, &w, &h));
    EXPECT_FALSE(
        map_region_pixels_from_chk(bytes.data(), bytes.size(), 0, 0, 8, 8, &pixels, nullptr, nullptr));
    frame([&] {
        map_preview_box("box", &preview, 6, "Frost", 32, 32, 400, 400, 5, false, false, nullptr, nullptr);
    });
    ASSERT_EQ(map_preview_queue_size(), 1u);
    EXPECT_FALSE(map_preview_queued(0)->has_picture);
    // Seven lines each way. A box without a picture draws the grid in its place, while the preview
    // still has its size.
    EXPECT_EQ(items_of(rgb_colour(0xFFFFFF, 0.05f), kUiFilled).size(), 14u) << "the grid";
}

TEST_F(MapPreview, APixelIsTheMeanOfItsBlocksTilesAndAMissingGroupIsBlack) {
    const uint16_t past = kPastGroups;
    const uint32_t a = colour_of(0), b = colour_of(other_);
    ASSERT_NE(a, b);
    // 4 x 2 tiles at limit 2: blocks of 2, one pixel over 0, 0, other, other and one over other, past, and
    // two tiles beyond the list's end (tile 0).
    const std::vector<uint16_t> tiles = {0, other_, other_, past, 0, other_};
    // Laid out in rows of four, the list is 0, other, other, past and then 0, other with two tiles
    // absent. The left block holds 0, other, 0, other and the right one other, past, 0, 0, which
    // gives the two means expected below.
    std::vector<uint8_t>        pixels;
    int32_t                     w = 0, h = 0;
    ASSERT_TRUE(map_picture_from_tiles(kOwnTileset, 4, 2, tiles.data(), tiles.size(), 2, &pixels, &w, &h));
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 1);
    auto mean = [](std::vector<uint32_t> cs) {
        uint32_t r = 0, g = 0, bl = 0;
        for (const uint32_t c : cs) {
            r += c >> 16;
            g += (c >> 8) & 0xFF;
            bl += c & 0xFF;
        }
        // Black tiles count in the divisor, so a tile from a missing group darkens its pixel. The
        // division drops the remainder, channel by channel, and a mean that rounded would differ
        // by one.
        const uint32_t n = static_cast<uint32_t>(cs.size());
        return (r / n) << 16 | (g / n) << 8 | (bl / n);
    };
    EXPECT_EQ(rgb_at(pixels, 0), mean({a, b, a, b}));
    EXPECT_EQ(rgb_at(pixels, 1), mean({b, 0, a, a}));
    EXPECT_EQ(megatile_colour(-1), 0u);
    EXPECT_EQ(megatile_colour(1 << 30), 0u);
}

// The full-resolution pixels are the tileset's mini-tile pictures: each tile's mean over its 32 x 32 pixels
// is the megatile's colour the pictures use, within the rounding of the two means.
TEST_F(MapPreview, RegionPixelsAverageToTheTileColours) {
    std::vector<uint16_t> tiles;
    for (uint16_t t = 0; t < 8 * 4; ++t) {
        // Columns 5 and 6 of the first row take the two kinds of bad tile. The other values stay
        // as they are, so the sums below cover both groups, mirrored mini-tiles, and megatile 5
        // with its absent picture.
        tiles.push_back(t == 5 ? kPastGroups : t == 6 ? kPastTable : t);
    }
    const std::vector<uint8_t> bytes = chk({era(kOwnTileset), dim(8, 4), mtxm(tiles)});
    std::vector<uint8_t>       pixels;
    int32_t                    mw = 0, mh = 0;
    // One tile of black margin on the left and the top.
    ASSERT_TRUE(
        map_region_pixels_from_chk(bytes.data(), bytes.size(), -32, -32, 9 * 32, 5 * 32, &pixels, &mw, &mh));
    // The size given back is that of the map in tiles and not that of the region, which is 9 x 5
    // tiles here with its margin.
    EXPECT_EQ(mw, 8);
    EXPECT_EQ(mh, 4);
    EXPECT_EQ(rgb_at(pixels, 0), 0u);
    EXPECT_EQ(pixels[3], 255);
    for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 8; ++tx) {
            uint32_t sum[3] = {};
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    // The region is 288 pixels wide and starts one tile before the map, so every
                    // tile lies one further along in both directions. The first pixel of tile 0, 0
                    // is at 32 * 288 + 32 = 9248.
                    const uint32_t c =
                        rgb_at(pixels, size_t((ty + 1) * 32 + y) * (9 * 32) + (tx + 1) * 32 + x);
                    sum[0] += c >> 16;
                    sum[1] += (c >> 8) & 0xFF;
                    sum[2] += c & 0xFF;
                }
            }
            const uint16_t t    = tiles[size_t(ty) * 8 + tx];
            const uint32_t want = colour_of(t);
            // Megatile 5's first mini-tile has no picture: black in the pixels, left out of the colour.
            const double share =
                t < kOwnTiles && t != kPastTable && ((t & 15) + 3 * (t >> 4)) % 6 == 5 ? 15.0 / 16 : 1;
            for (int k = 0; k < 3; ++k) {
                // The sum is over 1024 pixels, and 255 * 1024 fits easily in 32 bits. The shift
                // takes red, green and blue in turn from the packed colour. One unit of tolerance
                // covers the rounding in the colour and in the pictures it was made from.
                EXPECT_NEAR(double(sum[k]) / 1024, share * double((want >> (16 - 8 * k)) & 0xFF), 1.0)
                    << tx << ", " << ty << " channel " << k;
            }
        }
    }
    int32_t only_w = 0;
    EXPECT_TRUE(
        map_region_pixels_from_chk(bytes.data(), bytes.size(), 0, 0, 1, 1, &pixels, &only_w, nullptr));
    EXPECT_EQ(only_w, 8);
    // An empty rectangle is refused, as are data too short for one section header (7 bytes of the
    // 8) and a map without a tileset section. The map's width and height are optional results and
    // may be null.
    EXPECT_FALSE(
        map_region_pixels_from_chk(bytes.data(), bytes.size(), 0, 0, 0, 1, &pixels, nullptr, nullptr));
    EXPECT_FALSE(map_region_pixels_from_chk(bytes.data(), 7, 0, 0, 1, 1, &pixels, nullptr, nullptr));
    const std::vector<uint8_t> no_era = chk({dim(8, 4), mtxm(tiles)});
    EXPECT_FALSE(
        map_region_pixels_from_chk(no_era.data(), no_era.size(), 0, 0, 1, 1, &pixels, nullptr, nullptr));
}

// The engine's own terrain drawing: the tests' tileset made the game's, a map of every tile the tables hold
// laid into the megatile grid, the terrain view's tile cache filled and copied to the 8-bit screen at two
// places, each pixel turned into RGB through the palette. The region pixels of the same rectangles match
// pixel for pixel, mirrored mini-tiles included.
TEST_F(MapPreview, RegionPixelsAreTheEnginesTerrainDrawing) {
    TilesetPictureFiles files;
    std::string         error;
    ASSERT_TRUE(load_tileset_picture_files(kOwnTileset, &files, &error)) << error;

    constexpr int         kSide = 64, kViewWidth = 640, kViewHeight = 400;
    std::vector<uint16_t> tiles(size_t{kSide} * kSide);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // The engine reads whatever picture a reference names, so megatile 5, whose first picture the file
        // lacks, and the megatile past the table stay out of its map.
        const uint16_t t = static_cast<uint16_t>((i * 7 + i / kSide) % kOwnTiles);
        // Stepping by 7 through 32 values reaches each of them, since 7 and 32 share no factor,
        // and the added row number shifts the pattern from one row to the next. Values that cannot
        // be drawn are replaced by tile 0, in the one list that both the region pixels and the
        // engine's grid are made from.
        tiles[i]         = t == kPastTable || ((t & 15) + 3 * (t >> 4)) % kOwnMegatiles == 5 ? 0 : t;
    }
    const std::vector<uint8_t> bytes = chk({era(kOwnTileset), dim(kSide, kSide), mtxm(tiles)});

    // The engine's own tileset is freed before its fields are overwritten. The references go into
    // a block from kovel_alloc, four bytes each, and the free_tileset at the end of the test then
    // clears away what is set up here.
    free_tileset();
    tileset.minitile_pictures = files.minitile_pictures;
    tileset.picture_refs =
        kovel_alloc(uint32_t(files.picture_refs.size() * 4), "map_preview_test", __LINE__, 0);
    auto* refs = static_cast<uint32_t*>(tileset.picture_refs);
    for (size_t i = 0; i < files.picture_refs.size(); ++i) {
        refs[i] = files.picture_refs[i];
    }
    tileset.megatile_count = kOwnMegatiles;
    terrain_picture_cache.assign(901120, 0);
    set_map_size(kSide, kSide);
    map_megatile_grid.resize(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        // The engine's grid holds megatile numbers, while the map section holds tile values, so
        // the group lookup is done here by the rule of own_tileset.
        map_megatile_grid[i] = static_cast<uint16_t>(((tiles[i] & 15) + 3 * (tiles[i] >> 4)) % kOwnMegatiles);
    }
    map_tile_flags.assign(tiles.size(), 0);
    // Static, because the engine is handed a bare pointer to it and nothing in this test takes
    // that pointer back; the storage must not go away when the function returns.
    static std::vector<uint8_t> screen(size_t{kMaxScreenWidth} * kScreenHeight);
    set_screen_size(kViewWidth, kScreenHeight);
    set_screen_buffer(screen.data());
    set_terrain_view_size(kViewWidth, kViewHeight);
    view_tile_x = view_tile_y = 0;
    init_view_limits();
    refill_tile_cache();

    // The second place is no multiple of a mini-tile or a tile (333 is 10 tiles and 13 pixels, 917
    // is 28 tiles and 21), so partly shown tiles at the edges are compared as well. At each place
    // the position is set first, then the cache refilled, then the view copied.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {333, 917}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        set_screen_position(x, y);
        refill_tile_cache();
        copy_tile_cache_view();
        // Read back from the engine in place of x and y, so both drawings cover the same rectangle
        // even if the engine settles on another position than the one asked for.
        const int32_t        left = int32_t(screen_position_x), top = int32_t(screen_position_y);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(map_region_pixels_from_chk(bytes.data(), bytes.size(), left, top, kViewWidth, kViewHeight,
                                               &pixels, nullptr, nullptr));
        int wrong = 0;
        for (int row = 0; row < kViewHeight; ++row) {
            for (int column = 0; column < kViewWidth; ++column) {
                const KovelPaletteEntry& c    = files.palette[screen[size_t(row) * kViewWidth + column]];
                const uint32_t           want = uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
                // Mismatches are counted and reported once per place, since an expectation for
                // each of the 256000 pixels could bury the log.
                wrong += rgb_at(pixels, size_t(row) * kViewWidth + column) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << kViewWidth * kViewHeight << " pixels at " << left << ", " << top;
    }
    // These are globals of the engine. The tileset is freed and both grids emptied so that this
    // map does not stay behind for later tests.
    free_tileset();
    map_megatile_grid.clear();
    map_tile_flags.clear();
}

TEST_F(MapPreview, TheColoursAreKeptForTheTilesetAndModAndMadeAgainForAnother) {
    // The demo mod gives megatile 17 of tileset 0 a picture of its own.
    ASSERT_TRUE(load_tileset_colours(0));
    // The counter runs on for the whole process, so the test compares differences from this value
    // and never a fixed count.
    const int64_t  loads  = tileset_colour_loads();
    const uint32_t before = megatile_colour(17);
    ASSERT_TRUE(load_tileset_colours(0));
    EXPECT_EQ(tileset_colour_loads(), loads) << "the same tileset and mod are kept";
    // A tileset number outside 0 to 7 is refused before anything is loaded, as the unchanged
    // counter shows.
    EXPECT_FALSE(load_tileset_colours(8));
    EXPECT_FALSE(load_tileset_colours(-1));
    EXPECT_EQ(tileset_colour_loads(), loads);

    mods_.use("demo-mod");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    ASSERT_TRUE(load_tileset_colours(0));
    EXPECT_EQ(tileset_colour_loads(), loads + 1) << "another mod makes the colours again";
    EXPECT_NE(megatile_colour(17), before) << "the mod's megatile picture shows";

    mods_.use("");
    load_mod_data();
    ASSERT_TRUE(load_tileset_colours(0));
    EXPECT_EQ(tileset_colour_loads(), loads + 2);
    EXPECT_EQ(megatile_colour(17), before);
    // SetUp had already loaded this tileset, yet asking for it again counts as a load. Only one
    // set of colours is held at a time, so going back and forth between two tilesets reads the
    // files each time.
    ASSERT_TRUE(load_tileset_colours(kOwnTileset));
    EXPECT_EQ(tileset_colour_loads(), loads + 3) << "another tileset";
    EXPECT_NE(megatile_colour(0), megatile_colour(1));
}

// --- the box and its painter
// --------------------------------------------------------------------------------

TEST_F(MapPreview, MarkersTakeTheirSizeFromTheStartCountAndTheirLabelsTheirLook) {
    struct Case {
        const char*                  why;
        int                          starts;
        bool                         large;
        std::vector<PortPreviewMark> marks;
        float                        side;         // design size before font scaling
        int                          glyphs_dark;  // glyphs in the dark label colour
        int                          glyphs_light;
    };
    // A label is the mark's number, or the owner plus one when the number is 0. Seventeen starts
    // give 9 labels of one digit and 8 of two, 25 glyphs. On a bright marker the text is dark and
    // on a blue one light, so the counts tell the two looks apart.
    const std::vector<Case> cases = {
        {"two", 2, false, {}, 26, 0, 2},
        {"large", 2, true, {}, 30, 0, 2},
        {"seventeen", 17, false, {}, 17, 0, 9 + 2 * 8},
        {"bright mark", 1, false, {{1, 0xFCFC38, 0}}, 26, 1, 0},
        {"blue mark", 1, false, {{1, 0x0C48CC, 12}}, 26, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PortMapPreview preview;
        preview.width = preview.height = 64;
        for (int k = 0; k < c.starts; ++k) {
            preview.starts.push_back({k, 100 + 50 * k, 300});
        }
        frame([&] {
            map_preview_box("box", &preview, 0, "Map", 64, 64, 400, 400, 5, c.large, false, &c.marks,
                            nullptr);
        });
        const PortThemePalette& p     = theme_palette();
        const float             side  = ui_font_size(c.side);
        int                     plain = 0;
        for (const PortDrawItem& item : items_of(rgb_colour(0, 0.6f), kUiFilled)) {
            // Only items as wide as a marker are counted, to within half a pixel. Once marks are
            // given, the marker takes the mark's colour and no plain black one is expected.
            plain += std::fabs(item.rect[2] - side) < 0.5f;
        }
        EXPECT_EQ(plain, c.marks.empty() ? c.starts : 0);
        EXPECT_EQ(int(items_of(p.cardInnerLine, kUiGlyph).size()), c.glyphs_dark);
        EXPECT_EQ(int(items_of(p.markerRing, kUiGlyph).size()), c.glyphs_light);
        ASSERT_EQ(map_preview_queue_size(), 1u);
        const PortPreviewDraw* draw = map_preview_queued(0);
        EXPECT_FLOAT_EQ(draw->scale, std::min(ui_font_size(400), ui_font_size(400)) / (64 * 32));
    }
}

TEST_F(MapPreview, AStartOfPlayerSevenIsLabelledEight) {
    PortMapPreview preview;
    preview.width = preview.height = 64;
    preview.starts.push_back({7, 100, 100});
    preview.starts.push_back({9, 200, 100});
    frame([&] {
        map_preview_box("box", &preview, 0, "Map", 64, 64, 400, 400, 5, false, false, nullptr, nullptr);
    });
    // "8" is one glyph and "10" two.
    EXPECT_EQ(items_of(theme_palette().markerRing, kUiGlyph).size(), 3u);
}

TEST_F(MapPreview, TheBoxShowsNoMapTheTitleOrThePicture) {
    PortMapPreview preview;
    preview.picture_slot             = 2;
    const std::vector<uint8_t> bytes = flat_map(128, 64);
    map_preview_from_chk(preview, "m", bytes.data(), bytes.size());
    ASSERT_TRUE(preview.picture_made);
    frame([&] {
        map_preview_box("a", nullptr, 3, nullptr, 0, 0, 200, 200, 1, false, false, nullptr, nullptr);
        map_preview_box("b", nullptr, 3, "Untitled", 0, 0, 200, 200, 1, false, false, nullptr, nullptr);
        map_preview_box("c", &preview, 3, "Fen", 128, 64, 200, 200, 1, false, false, nullptr, nullptr);
    });
    ASSERT_EQ(map_preview_queue_size(), 3u);
    // The address of the first channel is handed over as an array of four floats, which needs red,
    // green, blue and alpha to lie next to each other in that order.
    EXPECT_TRUE(same_colour(&map_preview_queued(0)->tint.r, rgb_colour(0x0A1420, 1)));
    EXPECT_TRUE(same_colour(&map_preview_queued(1)->tint.r, rgb_colour(0x2E1A12, 1)));
    const PortPreviewDraw* c = map_preview_queued(2);
    EXPECT_TRUE(c->has_picture);
    EXPECT_TRUE(same_colour(&c->tint.r, rgb_colour(0, 1)));
    // The edges are fractions of the box. A map of 128 x 64 fills the width and half the height,
    // so it starts a quarter of the way down and ends at three quarters.
    EXPECT_FLOAT_EQ(c->left, 0);
    EXPECT_FLOAT_EQ(c->top, 0.25f) << "a map twice as wide as tall is centred";
    EXPECT_FLOAT_EQ(c->bottom, 0.75f);
    EXPECT_FALSE(items_of(theme_palette().chipText, kUiGlyph).empty()) << "No map";
    EXPECT_FALSE(items_of(theme_palette().labelDisabled, kUiGlyph).empty()) << "the title";
    int pictures = 0;
    for (const PortDrawItem& item : items_now()) {
        pictures += item.shape[2] == kUiPicture;
    }
    EXPECT_EQ(pictures, 1);
    clear_map_preview_queue();
    EXPECT_EQ(map_preview_queue_size(), 0u);
}

TEST_F(MapPreview, ThePainterDrawsResourcesNeutralUnitsAndTheGrid) {
    PortMapPreview preview;
    preview.picture_slot             = 4;
    const std::vector<uint8_t> bytes = chk({era(0), dim(64, 64), mtxm({}),
                                            units({{320, 320, 176, 11},
                                                   {640, 640, 188, 11},
                                                   {100, 100, 228, 11},
                                                   {200, 100, 228, 3},
                                                   {300, 100, 228, 9}})});
    map_preview_from_chk(preview, "p", bytes.data(), bytes.size());
    ASSERT_TRUE(preview.picture_made);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        // The record is filled in by hand and goes straight to the painter, without layout or
        // queue, so positions are exact. The scale is 512 / 2048 = 0.25 screen pixels to a map
        // pixel.
        PortPreviewDraw draw;
        draw.has_picture = true;
        draw.right = draw.bottom = 1;
        draw.map_width = draw.map_height = 64 * 32;
        draw.preview                     = &preview;
        draw.show_all_units              = all;
        draw.scale                       = 512.0f / (64 * 32);
        ui_draw_begin(1920, 1080);
        paint_map_preview(0, 0, 512, 512, draw);
        // 8 pixels a tile: a field of 16 x 8 pixels, a geyser of 32 x 16, units of 32 map pixels 8 wide.
        const auto fields  = items_of(rgb_colour(0x4CC8FF, 1), kUiFilled);
        const auto geysers = items_of(rgb_colour(0x3CE06A, 1), kUiFilled);
        ASSERT_EQ(fields.size(), 1u);
        ASSERT_EQ(geysers.size(), 1u);
        EXPECT_FLOAT_EQ(fields[0].rect[2], 16);
        EXPECT_FLOAT_EQ(fields[0].rect[3], 8);
        // The field's centre is at 320 * 0.25 = 80, and it is 16 wide, so its left edge is at 72.
        EXPECT_FLOAT_EQ(fields[0].rect[0], 80 - 8);
        EXPECT_FLOAT_EQ(geysers[0].rect[2], 32);
        EXPECT_FLOAT_EQ(geysers[0].rect[3], 16);
        // Owner 11 is drawn either way. The other owners appear only when all units are asked for:
        // 9 in the same grey, and 3 in a player colour.
        EXPECT_EQ(items_of(rgb_colour(0xB4B4B4, 1), kUiFilled).size(), all ? 2u : 1u) << "owners 11 and 9";
        EXPECT_EQ(items_of(rgb_colour(0x88409C, 1), kUiFilled).size(), all ? 1u : 0u) << "owner 3";
        EXPECT_TRUE(items_of(rgb_colour(0xFFFFFF, 0.05f), kUiFilled).empty());
    }
    PortPreviewDraw bare;
    ui_draw_begin(1920, 1080);
    paint_map_preview(0, 0, 512, 512, bare);
    EXPECT_EQ(items_of(rgb_colour(0xFFFFFF, 0.05f), kUiFilled).size(), 14u) << "7 lines each way";
    EXPECT_EQ(items_of(theme_palette().lineDim, kUiBorder).size(), 1u) << "the frame";
}

TEST_F(MapPreview, DashedCirclesUseFourToNinetySixChords) {
    struct Case {
        float   r, dash;
        int32_t chords;
    };
    // The counts follow from the circumference over twice the dash, cut to a whole number and held
    // between 4 and 96, with a dash below 1 counted as 1. For 20 and 5 that is 125.7 / 10, so 12;
    // for 10 and 0.01 it is 62.8 / 2, so 31.
    const Case cases[] = {{10, 100, 4}, {10, 0.01f, 31}, {100, 2, 96}, {1e9f, 1, 96}, {20, 5, 12}, {2, 1, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(circle_chord_count(c.r, c.dash), c.chords) << c.r << " / " << c.dash;
        PortPreviewDraw draw;
        draw.scale = 1;
        PortPreviewShape ring;
        ring.kind       = 1;
        ring.x          = 200;
        ring.y          = 200;
        ring.r          = c.r;
        ring.colour     = 0x123456;
        ring.edgeAlpha  = 1;
        ring.dashLength = c.dash;
        draw.shapes     = {ring};
        ui_draw_begin(1920, 1080);
        paint_preview_shapes(draw, 0, 0, 1080);
        EXPECT_EQ(int(items_of(rgb_colour(0x123456, 1), kUiFilled).size()), c.chords);
    }
}

TEST_F(MapPreview, DashedLinesAreDashedUpToNinetySixPeriodsAndSolidPast) {
    struct Case {
        float length, dash;
        int   items;
    };
    // A period is a dash and a gap of the same length, and a started period still gets its dash:
    // 105 over 20 makes 6. 1920 is exactly 96 periods; 1940 would need 97 and is drawn as one
    // solid piece. A dash of 0 is solid too, 0.25 is raised to 1, and a line without length draws
    // nothing.
    const Case cases[] = {{100, 10, 5}, {105, 10, 6}, {1920, 10, 96},  {1940, 10, 1},
                          {100, 0, 1},  {0, 10, 0},   {100, 0.25f, 50}};
    for (const Case& c : cases) {
        ui_draw_begin(1920, 1080);
        draw_dashed_line(0, 5, c.length, 5, rgb_colour(0xABCDEF, 1), 2, c.dash);
        EXPECT_EQ(int(items_of(rgb_colour(0xABCDEF, 1), kUiFilled).size()), c.items)
            << c.length << " / " << c.dash;
    }
}

TEST_F(MapPreview, PolygonsFillOnlyTheRowsTheBoxShows) {
    const PortColour colour = rgb_colour(0x00FF00, 1);
    struct Case {
        const char*                            why;
        std::vector<std::pair<double, double>> points;
        size_t                                 rows;
    };
    const double nan     = std::numeric_limits<double>::quiet_NaN();
    // Each row yields one item for every span between a pair of crossings. A bow tie is crossed
    // four times in a row, so its 40 rows give 80 items and the gap in the middle stays open. The
    // tall polygon is cut to the 100 rows shown before the rows are walked. At -1e300 adding 1 to
    // a row changes nothing, so a loop starting there would never end.
    const Case   cases[] = {
          {"square", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 10},
          {"a billion rows tall", {{0, -1e9}, {50, -1e9}, {50, 1e9}, {0, 1e9}}, 100},
          {"below the box", {{0, 500}, {50, 500}, {50, 600}}, 0},
          {"two points", {{0, 0}, {50, 50}}, 0},
          {"a NaN", {{0, 0}, {50, nan}, {50, 50}}, 0},
          {"a top past the rows a double tells apart", {{0, -1e300}, {50, -1e300}, {50, 50}}, 0},
          {"a hole in a bow tie", {{0, 0}, {40, 40}, {40, 0}, {0, 40}}, 40 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ui_draw_begin(1920, 1080);
        fill_polygon(c.points, colour, 0, 100);
        const auto rows = items_of(colour, kUiFilled);
        EXPECT_EQ(rows.size(), c.rows);
        for (const PortDrawItem& row : rows) {
            EXPECT_GE(row.rect[1] + 1, 0);
            EXPECT_LT(row.rect[1], 100);
        }
    }
}

TEST_F(MapPreview, EachShapeKindDrawsItsFillAndEdges) {
    PortPreviewDraw draw;
    draw.scale    = 0.5f;
    draw.offset_x = 10;
    draw.offset_y = 20;
    // One helper fills in the fields of every kind, and each kind is expected to draw from its own
    // alone. That also shows what a kind ignores: the ring has a fill alpha but must not be
    // filled.
    auto shape    = [](int32_t kind, uint32_t colour) {
        PortPreviewShape s;
        s.kind      = kind;
        s.colour    = colour;
        s.fillAlpha = 0.5f;
        s.edgeAlpha = 1;
        s.x = s.y = 100;
        s.w = s.h = s.r = 40;
        s.x2 = s.y2 = 300;
        s.points    = {0, 0, 80, 0, 80, 80};
        return s;
    };
    PortPreviewShape lost = shape(0, 0x000006);
    lost.x                = std::numeric_limits<float>::quiet_NaN();
    PortPreviewShape far  = shape(3, 0x000007);
    far.points            = {0, 0, 1e38f, 0, 0, std::numeric_limits<float>::infinity()};
    // The two shapes with a NaN or an infinite coordinate come first, so the counts of the others
    // also show that leaving a shape out does not end the drawing.
    draw.shapes           = {lost,
                             far,
                             shape(0, 0x000001),
                             shape(1, 0x000002),
                             shape(2, 0x000003),
                             shape(3, 0x000004),
                             shape(4, 0x000005)};
    ui_draw_begin(1920, 1080);
    // A point becomes box origin + offset + coordinate * scale. For 100, 100 that is 100 + 10 + 50
    // = 160 across and 100 + 20 + 50 = 170 down, and the circle's 40 shrinks to a radius of 20,
    // which gives the rectangle checked below.
    paint_preview_shapes(draw, 100, 100, 500);
    // The circle: a disc of radius 20 about (160, 170) and its ring.
    const auto disc = items_of(rgb_colour(0x000001, 0.5f), kUiFilled);
    ASSERT_EQ(disc.size(), 1u);
    EXPECT_FLOAT_EQ(disc[0].rect[0], 140);
    EXPECT_FLOAT_EQ(disc[0].rect[1], 150);
    EXPECT_FLOAT_EQ(disc[0].rect[2], 40);
    EXPECT_EQ(items_of(rgb_colour(0x000001, 1), kUiBorder).size(), 1u);
    EXPECT_TRUE(items_of(rgb_colour(0x000002, 0.5f), kUiFilled).empty()) << "a ring has no fill";
    EXPECT_EQ(items_of(rgb_colour(0x000002, 1), kUiBorder).size(), 1u);
    EXPECT_EQ(items_of(rgb_colour(0x000003, 0.5f), kUiFilled).size(), 1u);
    // The sides are filled items in the edge's alpha of 1, while the inside uses 0.5. Since
    // items_of compares alpha as well, the fill is not counted among them.
    EXPECT_EQ(items_of(rgb_colour(0x000003, 1), kUiFilled).size(), 4u) << "four sides";
    EXPECT_EQ(items_of(rgb_colour(0x000004, 0.5f), kUiFilled).size(), 40u) << "a triangle 40 rows tall";
    EXPECT_EQ(items_of(rgb_colour(0x000004, 1), kUiFilled).size(), 3u);
    EXPECT_EQ(items_of(rgb_colour(0x000005, 1), kUiFilled).size(), 1u);
    for (const uint32_t left_out : {0x000006u, 0x000007u}) {
        for (const float alpha : {0.5f, 1.0f}) {
            EXPECT_TRUE(items_of(rgb_colour(left_out, alpha), kUiFilled).empty()) << left_out;
            EXPECT_TRUE(items_of(rgb_colour(left_out, alpha), kUiBorder).empty()) << left_out;
        }
    }
}

// --- team set-ups
// -------------------------------------------------------------------------------------------

TEST_F(MapPreview, TeamSetUpsAreKeptPerMapAndCount) {
    PortMapPreview preview;
    preview.name  = "four";
    preview.width = preview.height = 128;
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{200, 200}, {3900, 200}, {200, 3900}, {3900, 3900}}) {
        // The owner is the size of the list before the push, so the starts belong to players 0 to
        // 3, one in each corner of a map 4096 pixels wide.
        preview.starts.push_back({int32_t(preview.starts.size()), x, y});
    }
    bool                             changed = false;
    const std::vector<PortTeamSetup> four    = team_setups_for_preview(&preview, 4, &changed);
    EXPECT_TRUE(changed);
    ASSERT_GT(four.size(), 1u);
    EXPECT_TRUE(four[0].free_for_all);
    // Asked again for the same map and count, the function reports no change, so a caller can tell
    // whether its list of choices needs building again. The refused requests below, with too few
    // starts or no map, report no change either.
    team_setups_for_preview(&preview, 4, &changed);
    EXPECT_FALSE(changed) << "the same map and count";

    EXPECT_TRUE(team_setups_for_preview(&preview, 5, &changed).empty()) << "fewer starts than asked";
    EXPECT_FALSE(changed);
    EXPECT_TRUE(team_setups_for_preview(nullptr, 2, &changed).empty());
    EXPECT_FALSE(changed);

    std::vector<std::string> words;
    std::vector<int32_t>     indexes;
    team_setup_choices(four, &words, &indexes);
    // The free-for-all set-up at the front is left out of the choices, so a word's place in the
    // list is one less than its set-up's. The indexes lead back from a chosen word to the set-up,
    // and the first one is 1.
    ASSERT_EQ(words.size(), four.size() - 1);
    ASSERT_EQ(indexes.size(), words.size());
    EXPECT_EQ(indexes[0], 1);
    EXPECT_EQ(words[0], four[1].name + " · " + four[1].sizes);

    PortTeamSetup lone;
    lone.name         = "Free for all";
    lone.free_for_all = true;
    // With nothing but free for all, the list still gets one word to show but no index. The two
    // lists then differ in length, so a caller must look at the indexes before it turns a choice
    // into a set-up.
    team_setup_choices({lone}, &words, &indexes);
    EXPECT_EQ(words, std::vector<std::string>{"None for this map"});
    EXPECT_TRUE(indexes.empty());
}

}  // namespace

// The .vqm converter's availability and settings sections: their sizes and starting values, per-player rows
// reset by each player member, ids past a section's table left out (a mod's unit still marking the map), the
// weapon numbers read from member names, and the byte UPGx keeps zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modnames.h"
#include "port/data/port_vqm_convert.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A parse failure is recorded without stopping the test, so the caller goes on with whatever the
// value holds then.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// Reads an unsigned little-endian number of up to eight bytes. An offset past the body makes at()
// throw, which fails the test instead of reading stray memory.
uint64_t field(const std::vector<uint8_t>& body, size_t offset, int width) {
    uint64_t value = 0;
    // The highest byte comes first and each step shifts it up. Stored hit points of 70 11 01 00
    // (hex) give 0x01, 0x0111, then 0x011170, which is 70000.
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | body.at(offset + static_cast<size_t>(i));
    }
    return value;
}

// A run of bytes that all hold one value.
struct ByteRun {
    size_t  offset;
    size_t  length;
    uint8_t value;
};

// One expected number: width bytes at offset, compared as the unsigned value that field() reads.
struct Field {
    size_t   offset;
    int      width;
    uint64_t value;
};

enum Section { kPuni, kUpgr, kPupx, kPtec, kPtex, kUnis, kUnix, kUpgs, kUpgx, kTecs, kTecx };

// Maps a section to its converter call. Sections that share a converter differ in the table size
// or in the flag for the expansion's larger tables.
std::vector<uint8_t> build(PortVqmConverter& context, Section section, const PortJson& object) {
    switch (section) {
        case kPuni:
            return vqm_puni_section(context, object);
        case kUpgr:
            // The number is the count of columns in a row. The body has 38 such rows: 12 of
            // players' maximum levels, 12 of their starting levels, row 24 for the global maximum,
            // row 25 for the global start, and 12 use-global rows from row 26. Player 11's
            // use-global byte for upgrade 0 is thus at 26 * 46 + 11 * 46.
            return vqm_upgrade_availability_section(context, object, 46);
        case kPupx:
            return vqm_upgrade_availability_section(context, object, 61);
        case kPtec:
            // The same 38-row layout holds for techs, with available and researched in place of
            // maximum and start: 38 * 24 is 912 bytes.
            return vqm_tech_availability_section(context, object, 24);
        case kPtex:
            return vqm_tech_availability_section(context, object, 44);
        case kUnis:
            // The body starts with 228 uses-defaults bytes, then a table per figure: hit points at
            // 228 (four bytes each), shields at 1140, armor at 1596 (one byte each), build time at
            // 1824, minerals at 2280, gas at 2736 and name strings at 3192. Weapon damage starts
            // at 3648 and its bonus follows, 100 weapons each here and 130 with the flag set.
            return vqm_unit_settings_section(context, object, false);
        case kUnix:
            return vqm_unit_settings_section(context, object, true);
        case kUpgs:
            // One uses-defaults byte per upgrade comes before six tables of two-byte figures: 46 +
            // 6 * 2 * 46 is 598. The expansion has 61 upgrades and one extra byte before the
            // figures, so 61 + 1 + 732 is 794.
            return vqm_upgrade_settings_section(context, object, false);
        case kUpgx:
            return vqm_upgrade_settings_section(context, object, true);
        case kTecs:
            // Tech settings have four two-byte figures after the uses-defaults bytes: 24 + 4 * 2 *
            // 24 is 216, and 396 for the expansion's 44 techs.
            return vqm_tech_settings_section(context, object, false);
        case kTecx:
            return vqm_tech_settings_section(context, object, true);
    }
    // Reached only by a value outside the enum; the empty body then fails the caller's size check.
    return {};
}

// The mod tables outlive a single test, so they are reset on both sides of it. A fatal failure in
// SetUp skips the test body but still runs TearDown.
class VqmAvailability : public ::testing::Test {
protected:
    // An install's tables and a mod that adds the unit type "marsh_hand".
    void SetUp() override {
        reset_mod_tables();
        std::string       error;
        const std::string path = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(folder_ / "mod/", &error)) << error;
        // Reset again now that the archive is open, before the mod's types are read.
        reset_mod_tables();
        const std::string types = R"({"units": {"marsh_hand": {"base": 0}}})";
        ASSERT_TRUE(read_mod_types("m", folder_ / "mod/", &types, nullptr, nullptr)) << mod_error_text();
    }
    void TearDown() override {
        // The handle is still null when SetUp stopped before opening the archive. Closing it here
        // comes before folder_ is destroyed, as members go after TearDown.
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        reset_mod_tables();
    }

    test_support::TempFolder folder_;
    KovelArchive*            archive_ = nullptr;
};

// Bytes that neither a run nor a field names go unchecked, so a case has to list the neighbours
// that must keep their starting value. In the unit availability body, 12 player rows of 228 bytes
// come first, the global row is at 2736 and 12 use-global rows start at 2964. Global unit 5 is
// therefore byte 2741, while id 228 would land on 2964, which the run from there shows untouched.
TEST_F(VqmAvailability, EachSectionStartsFromItsValuesAndTakesItsMembers) {
    struct Case {
        const char*          what;
        Section              section;
        const char*          object;
        size_t               size;
        std::vector<ByteRun> runs;
        std::vector<Field>   fields;
        // The exact text expected in the converter's error; empty means the conversion reported
        // none.
        std::string          error;
        // True where the object names the mod's unit: the name resolves, sets this mark and writes
        // no byte.
        bool                 mod_unit = false;
    };
    // A name that resolves to nothing reads as id 0 and player 0, as the resolvers give; the conversion then
    // fails with the error.
    const Case cases[] = {
        {"no units named: all allowed", kPuni, R"({})", 5700, {{0, 5700, 1}}, {}, ""},
        {"a global row",
         kPuni,
         R"({"global": {"5": 0, "228": 0, "start_location": 7}})",
         5700,
         {{0, 2736, 1}, {2736, 5, 1}, {2742, 208, 1}, {2964, 2736, 1}},
         {{2741, 1, 0}, {2736 + 214, 1, 7}},
         ""},
        {"player rows",
         kPuni,
         R"({"players": {"2": {"available": {"3": 0}, "use_global": {"3": false}},
                         "neutral": {"available": {"0": 2}}, "12": {"available": {"1": 0}}, "current_player": {}}})",
         5700,
         {{0, 456, 1}, {460, 2048, 1}, {2509, 227, 1}, {2964, 456, 1}, {3424, 2276, 1}},
         {{459, 1, 0}, {2964 + 456 + 3, 1, 0}, {2508, 1, 2}},
         ""},
        // Player 0 named again is reset to all allowed before its later object sets it.
        {"a player reset",
         kPuni,
         R"({"players": {"0": {"available": {"1": 0, "2": 0}, "use_global": {"1": 0}}, "0": {"available": {}}}})",
         5700,
         {{0, 5700, 1}},
         {},
         ""},
        {"an unknown player",
         kPuni,
         R"({"players": {"second": {"available": {"1": 0}}}})",
         5700,
         {{0, 1, 1}, {2, 5698, 1}},
         {{1, 1, 0}},
         "unknown player or group second"},
        {"a mod's unit is no column",
         kPuni,
         R"({"global": {"marsh_hand": 0}})",
         5700,
         {{0, 5700, 1}},
         {},
         "",
         true},
        {"an unknown unit",
         kPuni,
         R"({"global": {"no_such_walker": 0}})",
         5700,
         {{0, 2736, 1}, {2737, 2963, 1}},
         {{2736, 1, 0}},
         "unknown unit no_such_walker"},
        {"no techs named", kPtec, R"({})", 912, {{0, 624, 0}, {624, 288, 1}}, {}, ""},
        {"techs classic and expansion",
         kPtec,
         R"({"global_available": {"3": 1, "30": 1}, "global_researched": {"unused_tech_26": 1},
             "players": {"1": {"available": {"2": 1}, "researched": {"2": 1}, "use_global": {"2": 0}}}})",
         912,
         {{25 * 24, 24, 0}},
         {{24 * 24 + 3, 1, 1}, {24 + 2, 1, 1}, {12 * 24 + 24 + 2, 1, 1}, {26 * 24 + 24 + 2, 1, 0}},
         ""},
        {"the same expansion tech in its own section",
         kPtex,
         R"({"global_available": {"30": 1}, "global_researched": {"unused_tech_26": 1}})",
         38 * 44,
         {},
         {{24 * 44 + 30, 1, 1}, {25 * 44 + 26, 1, 1}},
         ""},
        {"upgrade levels",
         kUpgr,
         R"({"global_max": {"3": 3, "50": 1}, "global_start": {"3": 1},
             "players": {"11": {"max": {"0": 2}, "start": {"0": 1}, "use_global": {"0": 0}}, "-1": {}}})",
         38 * 46,
         {{26 * 46, 11 * 46, 1}},
         {{24 * 46 + 3, 1, 3},
          {25 * 46 + 3, 1, 1},
          {11 * 46, 1, 2},
          {12 * 46 + 11 * 46, 1, 1},
          {26 * 46 + 11 * 46, 1, 0},
          {26 * 46 + 11 * 46 + 1, 1, 1}},
         "unknown player or group -1"},
        {"expansion upgrades",
         kPupx,
         R"({"global_max": {"50": 1, "unused_upgrade_60": 4}})",
         38 * 61,
         {},
         {{24 * 61 + 50, 1, 1}, {24 * 61 + 60, 1, 4}},
         ""},
        {"unit settings start from the game's defaults",
         kUnis,
         R"({})",
         4048,
         {{0, 228, 1}, {228, 3820, 0}},
         {},
         ""},
        {"a unit's figures",
         kUnis,
         R"({"units": {"7": {"hp": 70000, "shields": 300, "armor": 257, "build_time": 24, "minerals": 50,
                             "gas": 25, "name": "Reed Hauler"}, "start_location": {}, "marsh_hand": {"hp": 1}}})",
         4048,
         {},
         {{7, 1, 0},
          {214, 1, 0},
          {6, 1, 1},
          {228 + 28, 4, 70000},
          {1140 + 14, 2, 300},
          {1596 + 7, 1, 1},
          {1824 + 14, 2, 24},
          {2280 + 14, 2, 50},
          {2736 + 14, 2, 25},
          {3192 + 14, 2, 1},
          {228 + 4 * 214, 4, 0}},
         "",
         true},
        {"weapon numbers from member names",
         kUnis,
         R"({"weapons": {"abc": [5, 6], " +3x": [7], "-1": [8, 8], "99": [9, 10], "100": [11, 12], "2": 4}})",
         4048,
         {},
         {{3648, 2, 5},
          {3848, 2, 6},
          {3648 + 6, 2, 7},
          {3848 + 6, 2, 0},
          {3648 + 198, 2, 9},
          {3848 + 198, 2, 10},
          {3648 + 4, 2, 0},
          {3848 + 4, 2, 0}},
         ""},
        {"the expansion's weapons",
         kUnix,
         R"({"weapons": {"129": [1, 2], "130": [3, 4]}})",
         4168,
         {},
         {{3648 + 258, 2, 1}, {3908 + 258, 2, 2}},
         ""},
        {"upgrade settings",
         kUpgs,
         R"({"3": {"minerals": 100, "minerals_factor": 50, "gas": 100, "gas_factor": 50, "time": 4000,
                   "time_factor": 480}, "50": {"minerals": 1}})",
         598,
         {{0, 3, 1}, {4, 42, 1}},
         {{3, 1, 0},
          {46 + 6, 2, 100},
          {138 + 6, 2, 50},
          {230 + 6, 2, 100},
          {322 + 6, 2, 50},
          {414 + 6, 2, 4000},
          {506 + 6, 2, 480}},
         ""},
        {"expansion upgrade settings",
         kUpgx,
         R"({"50": {"minerals": 1, "time_factor": 2}, "0": {}})",
         794,
         {{1, 49, 1}, {61, 1, 0}},
         {{0, 1, 0}, {50, 1, 0}, {62 + 100, 2, 1}, {672 + 100, 2, 2}},
         ""},
        {"tech settings",
         kTecs,
         R"({"5": {"minerals": 1, "gas": 2, "time": 3, "energy": 4}, "30": {"gas": 9}})",
         216,
         {{0, 5, 1}, {6, 18, 1}},
         {{5, 1, 0}, {24 + 10, 2, 1}, {72 + 10, 2, 2}, {120 + 10, 2, 3}, {168 + 10, 2, 4}},
         ""},
        {"expansion tech settings",
         kTecx,
         R"({"30": {"gas": 9}, "tech": {}})",
         396,
         {{1, 29, 1}},
         {{0, 1, 0}, {30, 1, 0}, {132 + 60, 2, 9}},
         "unknown tech tech"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new converter for each case, because the error and the mod-unit mark stay on it and
        // would carry over.
        PortVqmConverter           context;
        const std::vector<uint8_t> body = build(context, c.section, parsed(c.object));
        // A wrong size ends the whole test, not just this case. It has to, since the iterators
        // below would otherwise run past the body's end.
        ASSERT_EQ(body.size(), c.size);
        for (const ByteRun& r : c.runs) {
            EXPECT_TRUE(std::all_of(body.begin() + static_cast<std::ptrdiff_t>(r.offset),
                                    body.begin() + static_cast<std::ptrdiff_t>(r.offset + r.length),
                                    [&](uint8_t b) { return b == r.value; }))
                << "run at " << r.offset;
        }
        for (const Field& f : c.fields) {
            EXPECT_EQ(field(body, f.offset, f.width), f.value) << "at " << f.offset;
        }
        // Checked after the bytes because a failed conversion still returns a full-sized body. An
        // unknown unit, for instance, leaves its 0 in column 0 at 2736.
        EXPECT_EQ(context.error, c.error);
        EXPECT_EQ(context.places_mod_units, c.mod_unit);
    }
}

// UPGx's byte between its uses-defaults bytes and its costs belongs to no upgrade.
TEST_F(VqmAvailability, TheByteAfterTheExpansionsUpgradesStaysZero) {
    std::string object = "{";
    // Ids 61 to 69 lie past the table of 61 and must write nothing. The figure 65535 sets both
    // bytes of each entry to 0xff, so a misplaced or missing write shows up.
    for (int id = 0; id < 70; ++id) {
        object += (id == 0 ? "\"" : ",\"") + std::to_string(id) +
                  R"(": {"minerals": 65535, "minerals_factor": 65535, "gas": 65535, "gas_factor": 65535,
                        "time": 65535, "time_factor": 65535})";
    }
    object += "}";
    PortVqmConverter           context;
    const std::vector<uint8_t> body = vqm_upgrade_settings_section(context, parsed(object), true);
    ASSERT_EQ(body.size(), 794u);
    EXPECT_EQ(body[61], 0);
    // Naming an upgrade clears its uses-defaults byte, so all 61 are zero here, whereas an empty
    // object would leave them at 1.
    EXPECT_TRUE(std::all_of(body.begin(), body.begin() + 61, [](uint8_t b) { return b == 0; }));
    // Bytes 62 to 793 are the six figure tables, 6 * 61 * 2 or 732 bytes, filled without a gap.
    EXPECT_TRUE(std::all_of(body.begin() + 62, body.end(), [](uint8_t b) { return b == 0xff; }));
}

}  // namespace

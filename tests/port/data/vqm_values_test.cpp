// The .vqm converter's value readers: numbers and sizes through their one saturating reading, the name tables
// with the install's names and the format's own rows, the resolver's order (table, digits, a mod's unit) and
// its errors, players, groups, trigger players and owners, rows, little-endian fields, base64 and the report
// lines; the first error wins.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modnames.h"
#include "port/data/port_vqm_convert.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

// A text that does not parse fails the test without stopping it: a function that returns a value
// cannot use ASSERT_TRUE, so the caller goes on with whatever json_parse left in value.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// The ten tables with labels of their own: unit 0 "Reed Walker", unit 5 labelled as the start location the
// format names itself, unit 214 "Beacon Stone", and tech 26, which the format calls unused, "Bog Sight".
std::vector<fixture::ArchiveFile> labelled_install() {
    std::vector<fixture::ArchiveFile> files = fixture::mod_table_files();
    std::vector<std::string>          labels;
    // Label n sits at index n - 1, because the data tables count strings from one. The 300 that
    // techs.set stores for tech 26 therefore picks labels[299]; without the "Bog Sight" line that
    // tech would be called "Label 300".
    for (int n = 1; n <= 400; ++n) {
        labels.push_back("Label " + std::to_string(n));
    }
    labels[0]               = "Reed Walker";
    labels[5]               = "Start Location";
    labels[214]             = "Beacon Stone";
    labels[299]             = "Bog Sight";
    fixture::DatTable techs = fixture::techdata_dat_table();
    techs.set(7, 26, 300);
    for (fixture::ArchiveFile& f : files) {
        if (f.name == "arr\\techdata.dat") {
            f.data = techs.bytes();
        }
    }
    files.push_back({"rez\\stat_txt.tbl", fixture::write_tbl(labels)});
    return files;
}

// Gives each test an open archive with the labelled tables and one mod unit, marsh_hand,
// registered on top. The name tables are process-wide state, so SetUp and TearDown both reset
// them; otherwise names from one test could show up in the next.
class VqmValues : public ::testing::Test {
protected:
    void SetUp() override {
        reset_mod_tables();
        std::string       error;
        const std::string path = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, labelled_install(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(folder_ / "mod/", &error)) << error;
        // The second reset comes once the archive is open, so the tables are built from this
        // install and not from what was there before. The mod's types must be read after it, or
        // the reset would take marsh_hand away again.
        reset_mod_tables();
        const std::string types = R"({"units": {"marsh_hand": {"base": 0}}})";
        ASSERT_TRUE(read_mod_types("m", folder_ / "mod/", &types, nullptr, nullptr)) << mod_error_text();
    }
    void TearDown() override {
        // The handle is null when SetUp stopped before the open, since TearDown runs even then,
        // and also when a test has closed the archive itself.
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        reset_mod_tables();
    }

    test_support::TestDataFolder data_;
    // Members are destroyed after TearDown has run, so the archive is closed while the folder that
    // holds its file still exists.
    test_support::TempFolder     folder_;
    KovelArchive*                archive_ = nullptr;
};

TEST_F(VqmValues, TheResolverTakesATablesNameThenDigitsThenAModsUnitOrRecordsTheUnknownName) {
    struct Case {
        PortVqmTable table;
        const char*  field;
        const char*  value;  // JSON; "" for an absent value
        int32_t      id;
        std::string  error;
        bool         mod_unit;
    };
    // The id is looked up and not written as a number, because a mod's unit gets its id when its
    // types are read.
    const int  marsh_hand = type_id_by_name("units", "marsh_hand");
    const Case cases[]    = {
           {kVqmComparisonNames, "comparison", R"("12")", 12, "", false},
           {kVqmForceFlagNames, "force flag", R"("12")", 12, "", false},
           {kVqmRaceNames, "race", R"("12")", 12, "", false},
           {kVqmTilesetNames, "tileset", R"("12")", 12, "", false},
           {kVqmSlotNames, "slot", R"("12")", 12, "", false},
           {kVqmBriefingActionNames, "briefing action", R"("12")", 12, "", false},
           {kVqmConditionNames, "condition", R"("12")", 12, "", false},
           {kVqmTechNames, "tech", R"("12")", 12, "", false},
           {kVqmActionNames, "action", R"("12")", 12, "", false},
           {kVqmUpgradeNames, "upgrade", R"("12")", 12, "", false},
           {kVqmColourNames, "colour", R"("12")", 12, "", false},
           {kVqmUnitNames, "unit", R"("12")", 12, "", false},
           {kVqmUnitNames, "unit", R"("0012")", 12, "", false},
           {kVqmUnitNames, "unit", R"("12a")", 9, "unknown unit 12a", false},
           {kVqmUnitNames, "unit", R"("-1")", 9, "unknown unit -1", false},
           {kVqmUnitNames, "unit", R"("")", 9, "unknown unit ", false},
           {kVqmUnitNames, "unit", "true", 9, "unknown unit value", false},
           {kVqmUnitNames, "unit", "[1]", 9, "unknown unit value", false},
           {kVqmUnitNames, "unit", "", 9, "", false},
           {kVqmUnitNames, "unit", "null", 9, "", false},
           {kVqmUnitNames, "unit", "12.9", 12, "", false},
           {kVqmUnitNames, "unit", "-12.9", -12, "", false},
           // Saturated at the 64-bit range, then the low 32 bits.
           {kVqmUnitNames, "unit", "1e300", -1, "", false},
           {kVqmUnitNames, "unit", "4294967297", 1, "", false},
           {kVqmUnitNames, "unit", R"("marsh_hand")", marsh_hand, "", true},
           // A name the install gives a row the format names itself is still that row, and no mod's.
           {kVqmUnitNames, "unit", R"("beacon_stone")", 214, "", false},
           {kVqmUnitNames, "unit", R"("start_location")", 214, "", false},
           {kVqmUnitNames, "unit", R"("start_location_5")", 5, "", false},
           {kVqmUnitNames, "unit", R"("reed_walker")", 0, "", false},
           {kVqmUnitNames, "unit", R"("none")", 228, "", false},
           {kVqmUnitNames, "unit", R"("men")", 230, "", false},
           {kVqmUnitNames, "unit", R"("factories")", 232, "", false},
           // A mod's unit name is read only for units.
           {kVqmTechNames, "tech", R"("marsh_hand")", 9, "unknown tech marsh_hand", false},
           {kVqmTechNames, "tech", R"("unused_tech_26")", 26, "", false},
           {kVqmTechNames, "tech", R"("bog_sight")", 9, "unknown tech bog_sight", false},
           {kVqmUpgradeNames, "upgrade", R"("unused_upgrade_45")", 45, "", false},
           {kVqmComparisonNames, "comparison", R"("exactly")", 10, "", false},
           {kVqmForceFlagNames, "force flag", R"("shared_vision")", 8, "", false},
           {kVqmRaceNames, "race", R"("inactive")", 7, "", false},
           {kVqmTilesetNames, "tileset", R"("twilight")", 7, "", false},
           {kVqmSlotNames, "slot", R"("human")", 6, "", false},
           {kVqmSlotNames, "slot", R"("Human")", 9, "unknown slot Human", false},
           {kVqmBriefingActionNames, "briefing action", R"("skip_tutorial_enabled")", 9, "", false},
           {kVqmConditionNames, "condition", R"("never")", 23, "", false},
           {kVqmActionNames, "action", R"("enable_debug_mode")", 59, "", false},
           {kVqmColourNames, "colour", R"("yellow_6")", 64, "", false},
           {kVqmColourNames, "colour", R"("pale_yellow_2")", 14, "", false},
    };
    // For numbers the low 32 bits count: 1e300 saturates to 0x7FFFFFFFFFFFFFFF, whose low half is
    // all ones and reads as -1, and 4294967297 is 2^32 + 1, which leaves 1. Unit 5's label clashes
    // with the format's own name for 214, so plain "start_location" means 214 and unit 5 is
    // reached as "start_location_5".
    for (const Case& c : cases) {
        // Each case needs a new converter, because the first error sticks and places_mod_units
        // would carry over from the marsh_hand case.
        PortVqmConverter context;
        // An empty text is not valid JSON, so the absent case uses a default PortJson and skips
        // the parser.
        const PortJson   value = *c.value ? parsed(c.value) : PortJson{};
        // The last argument, 9, is the fallback. It comes back both for an absent or null value,
        // which is no error, and for an unknown name, which is one, so callers have to look at
        // context.error to tell these apart.
        EXPECT_EQ(vqm_resolve_id(context, c.table, value, c.field, 9), c.id) << c.field << " " << c.value;
        EXPECT_EQ(context.error, c.error) << c.field << " " << c.value;
        EXPECT_EQ(context.places_mod_units, c.mod_unit) << c.field << " " << c.value;
    }
}

// Checks each table for its row count, for unique and non-empty names and for unique ids. Ids need
// not be dense: the comparisons have three rows, yet "exactly" is id 10.
TEST_F(VqmValues, EachTableNamesEveryIdOnceWithTheFormatsOwnRows) {
    PortVqmConverter context;
    const struct {
        PortVqmTable table;
        size_t       rows;
    } tables[] = {
        {kVqmComparisonNames, 3}, {kVqmForceFlagNames, 4}, {kVqmRaceNames, 8},
        {kVqmTilesetNames, 8},    {kVqmSlotNames, 9},      {kVqmBriefingActionNames, 10},
        {kVqmConditionNames, 24}, {kVqmTechNames, 44},     {kVqmActionNames, 60},
        {kVqmUpgradeNames, 61},   {kVqmColourNames, 65},   {kVqmUnitNames, 233},
    };
    for (const auto& t : tables) {
        const PortVqmNameTable& names = vqm_names(context, t.table);
        EXPECT_EQ(names.rows.size(), t.rows) << t.table;
        EXPECT_EQ(names.by_name.size(), names.rows.size()) << t.table << ": no name twice";
        // Grows to the highest id met so far, so gaps between ids are simply left false; a row
        // that finds its own id already true is a duplicate.
        std::vector<bool> seen;
        for (const PortVqmName& row : names.rows) {
            EXPECT_FALSE(row.name.empty()) << t.table << " id " << row.id;
            if (row.id >= static_cast<int32_t>(seen.size())) {
                seen.resize(static_cast<size_t>(row.id) + 1);
            }
            EXPECT_FALSE(seen[static_cast<size_t>(row.id)]) << t.table << " id " << row.id << " twice";
            seen[static_cast<size_t>(row.id)] = true;
        }
    }
    // The install's names are those of the built-in lists, which mods name the rows by.
    const PortVqmNameTable& units = vqm_names(context, kVqmUnitNames);
    // Indexing by id works here because the full unit and tech tables hold their rows in id order
    // from 0. It would not work for the comparisons, where id 10 lies past the three rows.
    EXPECT_EQ(units.rows[7].name, builtin_type_name_by_id("units", 7));
    const PortVqmNameTable& techs = vqm_names(context, kVqmTechNames);
    // Tech 26 does have a label in this install, "Bog Sight", and the format's own name still
    // wins.
    for (int32_t id : {26, 33, 35, 43}) {
        EXPECT_EQ(techs.rows[static_cast<size_t>(id)].name, "unused_tech_" + std::to_string(id));
    }
}

TEST_F(VqmValues, WithoutAnInstallOnlyTheFormatsOwnUnitRowsAndDigitsResolve) {
    kovel_archive_close(archive_);
    // Cleared so that TearDown does not close the same archive twice. The reset that follows drops
    // the names already read from it, and the converter is made after that.
    archive_ = nullptr;
    reset_mod_tables();
    PortVqmConverter context;
    // Six of the 233 unit rows remain, 214 among them, and 11 of the 44 tech rows. Unit 7 has lost
    // its name but still resolves from its digits, without an error.
    EXPECT_EQ(vqm_names(context, kVqmUnitNames).rows.size(), 6u);
    EXPECT_EQ(vqm_resolve_id(context, kVqmUnitNames, parsed(R"("start_location")"), "unit", 0), 214);
    EXPECT_EQ(vqm_resolve_id(context, kVqmUnitNames, parsed(R"("7")"), "unit", 0), 7);
    EXPECT_EQ(vqm_names(context, kVqmTechNames).rows.size(), 11u);
    EXPECT_EQ(context.error, "");
}

// Four readers share one table of cases. An out-of-range number is still returned next to its
// error, while an unknown name gives 0. An absent owner is 0 without error, but an absent player
// is an error.
TEST(VqmPlayers, PlayersGroupsTriggerPlayersAndOwnersFollowTheirRules) {
    enum Rule { kPlayer, kTrigger, kOwner, kKey };
    struct Case {
        Rule        rule;
        bool        extended;
        const char* value;  // JSON, "" for absent; a key's text for kKey
        int32_t     result;
        std::string error;
    };
    const std::string past    = "a player past slot 10 does not fit a classic map";
    const std::string noslot  = "a trigger names a slot the map does not have";
    // The range is checked before narrowing: 1e300 and -1 both end as -1, and just the first is an
    // error. With extended players, trigger number 15 is a slot and becomes 256 + 15 = 271,
    // whereas the name "allies" stays group 15. Owners 12 to 64 pass there, and 64.5 is cut to 64.
    const Case        cases[] = {
               {kPlayer, false, "10", 10, ""},
               {kPlayer, false, "11", 11, past},
               {kPlayer, false, "1e300", -1, past},
               {kPlayer, false, "-1", -1, ""},
               {kPlayer, false, R"("neutral")", 11, ""},
               {kPlayer, false, R"("force_4")", 21, ""},
               {kPlayer, false, R"("non_allied_victory_players")", 26, ""},
               {kPlayer, false, R"("group_")", 0, "unknown player or group group_"},
               {kPlayer, false, R"("group_007")", 7, ""},
               {kPlayer, false, R"("group_7x")", 0, "unknown player or group group_7x"},
               {kPlayer, false, R"("Neutral")", 0, "unknown player or group Neutral"},
               {kPlayer, false, "true", 0, "unknown player or group "},
               {kPlayer, false, "", 0, "unknown player or group "},
               {kTrigger, true, "15", 271, ""},
               {kTrigger, true, "19", 275, ""},
               {kTrigger, true, "20", 276, noslot},
               {kTrigger, true, "15.5", 271, noslot},
               {kTrigger, true, "11", 11, past},
               {kTrigger, true, R"("allies")", 15, ""},
               {kTrigger, false, "15", 15, past},
               {kOwner, false, "", 0, ""},
               {kOwner, true, "", 0, ""},
               {kOwner, true, "12", 12, ""},
               {kOwner, true, "64.5", 64, ""},
               {kOwner, true, "65", 65, past},
               {kOwner, false, "12", 12, past},
               {kOwner, true, "11", 11, past},
               {kKey, false, "7", 7, ""},
               {kKey, false, "007", 7, ""},
               {kKey, false, "allies", 15, ""},
               {kKey, false, "12", 12, ""},
               {kKey, false, "x", 0, "unknown player or group x"},
    };
    for (const Case& c : cases) {
        PortVqmConverter context;
        context.extended_players = c.extended;
        // Twenty slots are numbered 0 to 19, so trigger player 19 gives 275 and 20 gives 276 with
        // an error. A number that is not whole, such as 15.5, names no slot either.
        context.slot_count       = 20;
        PortJson value;
        // A key is handed over as plain text, the way JSON objects store theirs; "allies" or "007"
        // without quotes would not parse as JSON.
        if (c.rule != kKey && *c.value) {
            std::string error;
            ASSERT_TRUE(json_parse(std::string(c.value), value, &error)) << c.value;
        }
        int32_t result = 0;
        switch (c.rule) {
            case kPlayer:
                result = vqm_resolve_player(context, value);
                break;
            case kTrigger:
                result = vqm_resolve_trigger_player(context, value);
                break;
            case kOwner:
                result = vqm_resolve_owner(context, value);
                break;
            case kKey:
                // Keys take digits without the classic limit: "12" passes here with extended
                // players off, where the number 11 is refused as a player.
                result = vqm_player_key(context, c.value);
                break;
        }
        EXPECT_EQ(result, c.result) << c.rule << " " << c.value;
        EXPECT_EQ(context.error, c.error) << c.rule << " " << c.value;
    }
}

// A size may be 0 to 16777216, which is 16 MiB; outside that it becomes 0 and sets an error. The
// fraction is cut first, so -0.5 becomes 0 and passes while -2.9 becomes -2 and fails. Strings,
// null and arrays are not converted and give the fallback, 5, even for "3".
TEST(VqmNumbers, NumbersAndSizesReadThroughOneSaturatingConversion) {
    struct Case {
        const char* value;
        int64_t     number;
        uint32_t    size;
        bool        size_error;
    };
    const Case cases[] = {
        {"16777216", 16777216, 16777216, false},
        {"16777217", 16777217, 0, true},
        {"-1", -1, 0, true},
        {"1e300", std::numeric_limits<int64_t>::max(), 0, true},
        {"-1e300", std::numeric_limits<int64_t>::min(), 0, true},
        {"2.9", 2, 2, false},
        {"-2.9", -2, 0, true},
        {"-0.5", 0, 0, false},
        {"true", 1, 1, false},
        {"false", 0, 0, false},
        {R"("3")", 5, 5, false},
        {"null", 5, 5, false},
        {"[3]", 5, 5, false},
    };
    for (const Case& c : cases) {
        const PortJson value = parsed(c.value);
        EXPECT_EQ(vqm_read_int(value, 5), c.number) << c.value;
        PortVqmConverter context;
        EXPECT_EQ(vqm_read_size(context, value, 5, "wav_bytes"), c.size) << c.value;
        EXPECT_EQ(context.error, c.size_error ? "compat's wav_bytes is past what a map holds" : "")
            << c.value;
    }
    PortVqmConverter context;
    // The fallback for an absent value is returned as given, without an error.
    EXPECT_EQ(vqm_read_size(context, json_absent(), 2048, "wav_bytes"), 2048u);
    EXPECT_EQ(context.error, "");
}

TEST(VqmFields, RowsFieldsSectionsAndBase64) {
    PortVqmConverter     context;
    std::vector<uint8_t> body = {0xAA, 0xBB};
    // The row starts at offset 2, is 8 bytes wide and is filled with 0xFF before the keys are
    // applied. Human is slot 6, so 300 - 256 = 44 lands at 2 + 6 = 8; the digit key "2" puts 2.5,
    // cut to 2, at offset 4; and "x" is no number, so rescuable gets 0.
    vqm_fill_row(
        context, body, 2, 8, 0xFF,
        parsed(R"({"human": 300, "computer": true, "2": 2.5, "rescuable": "x", "closed": 1, "-1": 4})"),
        kVqmSlotNames, "slot");
    // 300 keeps its low byte; "closed" (8) is past the row; "-1" names no slot and takes the default, 0.
    EXPECT_EQ(body, (std::vector<uint8_t>{0xAA, 0xBB, 4, 0xFF, 2, 0, 0xFF, 1, 44, 0xFF}));
    // An unknown key does not stop the row: its value 4 is still written, to slot 0, and the error
    // is the sign that something was wrong.
    EXPECT_EQ(context.error, "unknown slot -1");

    std::vector<uint8_t> le;
    // The count is in bytes and the higher ones are dropped: three bytes of 0x1122334455 are 55 44
    // 33. The call appends, so the second one adds a single FF behind them.
    vqm_append_le(le, 0x1122334455ull, 3);
    vqm_append_le(le, 0xFFFF, 1);
    EXPECT_EQ(le, (std::vector<uint8_t>{0x55, 0x44, 0x33, 0xFF}));
    EXPECT_EQ(vqm_u16_section(0x12345), (std::vector<uint8_t>{0x45, 0x23}));
    std::vector<PortVqmSection> list;
    vqm_add_section(list, "ERA ", vqm_u16_section(4));
    // Makes the second body five bytes long, so the size check below shows that each section got
    // its own body.
    le.push_back(9);
    vqm_add_section(list, "DIM ", le);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].tag, "ERA ");
    EXPECT_EQ(list[1].body.size(), 5u);

    const struct {
        const char* text;
        std::string bytes;
    } base64[] = {
        {"SGVsbG8=", "Hello"},
        {"SGVs bG8\n", "Hello"},
        {"S\tG\r\nVsbG8==", "Hello"},
        {"", ""},
        {"QQ", "A"},
        {"Q", ""},
        {"//8=", "\xFF\xFF"},
        {"+/+/", "\xFB\xFF\xBF"},
    };
    // Whitespace is skipped and padding may be missing or doubled. Bits that do not fill a byte
    // are dropped: "QQ" carries 12 bits and gives one byte, "Q" carries 6 and gives none.
    for (const auto& c : base64) {
        const std::vector<uint8_t> decoded = vqm_decode_base64(c.text);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.bytes) << c.text;
    }
}

TEST(VqmReport, TheFirstErrorWinsAndReportLinesStopAt399BytesBetweenCharacters) {
    PortVqmConverter context;
    vqm_set_error(context, "first");
    vqm_set_error(context, "second");
    EXPECT_EQ(context.error, "first");

    PortVqmCheckReport report;
    vqm_report_error(report, "the map is %d by %d tiles", 1025, 16);
    // The long text goes in through "%s", so its characters are not read as a format; the
    // temporary string lives until the call has returned.
    vqm_report_warning(report, "%s", std::string(500, 'w').c_str());
    std::string wide;
    for (int i = 0; i < 300; ++i) {
        wide += "\xC3\xA9";  // two bytes each: the cut at 399 falls inside the 200th
    }
    vqm_report_warning(report, "%s", wide.c_str());
    // The leading x shifts the characters by one byte, so 1 + 199 * 2 = 399 fits exactly. Without
    // it a 200th character would need 400 bytes, and the line stops at 398.
    vqm_report_warning(report, "x%s", wide.c_str());
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0], "the map is 1025 by 16 tiles");
    ASSERT_EQ(report.warnings.size(), 3u);
    EXPECT_EQ(report.warnings[0], std::string(399, 'w'));
    EXPECT_EQ(report.warnings[1], wide.substr(0, 398));
    EXPECT_EQ(report.warnings[2], "x" + wide.substr(0, 398));
}

}  // namespace

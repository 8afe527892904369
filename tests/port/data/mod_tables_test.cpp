// The mod tables: types.json documents read over a classic install the test writes, each giving its rows'
// column bytes or the exact message with its line; ids of new rows across mods and the limits on them; edits
// of classic rows and of an earlier mod's rows; the classic files' layouts; the snapshot; the fingerprint's
// entries.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mods.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A classic install of the ten tables in one archive, the mod's data folder beside it, and an empty store;
// the store is emptied again at the end, so the next test starts as a program with no mod read.
class ModTables : public ::testing::Test {
protected:
    // Each test starts over the full set of classic files. A fatal failure inside open() during
    // SetUp makes googletest skip the test's body, so a body can take the archive and the data
    // folder as present.
    void SetUp() override { open(fixture::mod_table_files()); }
    // The archive is closed here, before the members are destroyed, because the archive file lies
    // in folder_, whose destructor runs after TearDown.
    void TearDown() override {
        close();
        reset_mod_tables();
    }

    // Can be called again inside a test to swap the classic files: it closes the archive that is
    // open and empties the store first, so no rows or layouts read from the earlier files stay
    // behind, and then writes the new archive over the same path. When a test calls it, a failed
    // ASSERT leaves only this function, and the test itself goes on.
    void open(const std::vector<fixture::ArchiveFile>& files) {
        close();
        reset_mod_tables();
        std::string error;
        archive_path_ = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(archive_path_, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path_.c_str(), 1000, 0, &archive_), 1);
        // The folder is made but gets no types.json, so a read that is given no text finds nothing
        // here. AMissingFileDoesNotReadAndATooBigTextNeither depends on that.
        ASSERT_TRUE(plat::create_directories(data_folder(), &error)) << error;
    }
    // The null check and the reset to null make a second call harmless: open() closes before it
    // opens, and TearDown closes again after the test.
    void close() {
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
            archive_ = nullptr;
        }
    }
    // The slash at the end is part of the path handed to read_mod_types; the fixture's own mod
    // folder is passed in the same form.
    std::string data_folder() const { return folder_ / "mod/"; }

    // read: one read of a types.json text as mod `id`; the message when it fails, else "".
    std::string read(const std::string& text, const std::string& id = "m") {
        // The text goes in by pointer, so nothing is read from disk for it. The two nulls are the
        // script text and the fingerprint, which one test at the end passes itself. The error text
        // is asked for only after a failure, so an earlier failure's message can't show up as the
        // result of a read that passed.
        return read_mod_types(id, data_folder(), &text, nullptr, nullptr) ? std::string() : mod_error_text();
    }

    // Gives the whole log so far, or an empty string when the file isn't there. A check that a
    // line is absent would therefore also pass with no log at all.
    std::string log() const {
        std::ifstream      in(data_ / "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
    std::string                  archive_path_;
    // Null while no archive is open; the fixture owns the handle and close() is the one place that
    // gives it back.
    KovelArchive*                archive_ = nullptr;
};

// Puts together one little-endian value of `width` bytes, the one at position `index` in the
// column. The bytes 00 28 00 00 with width 4 give 0x2800, which is 10240. The span isn't checked,
// so (index + 1) * width must not pass its size, and width must be at most 8 to fit the result.
uint64_t value_of(std::span<const uint8_t> column, size_t index, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        v |= static_cast<uint64_t>(column[index * width + i]) << (8 * i);
    }
    return v;
}

// The value of a row's column (value `index` of it) as the row holds it.
uint64_t column_value(int table, const PortModRow& row, const char* key, size_t index = 0) {
    const int c = mod_column_by_key(table, key);
    EXPECT_GE(c, 0) << key;
    // The stored width is used, not the file's, because a row can keep a value wider than the
    // classic file does: a unit's flingy is 1 byte in units.dat and 2 bytes in the row. The layout
    // comes from the store, so the table must have been read since the last reset.
    const PortModColumnLayout& layout = mod_tables().tables[table].layouts[c];
    return value_of(mod_row_column(table, row, c), index, layout.stored_width);
}

const PortModRow* new_row(int table, const char* name) {
    return find_new_row(table, name);
}

// One document and what to expect from it. A case with a message looks at no row, so its table,
// row and column are null. A case that passes can leave them null too, when the document gives no
// row to look at.
struct RowCase {
    const char* what;
    const char* types;
    const char* table;     // the row's table
    // The "#" form is needed because an edit of a classic row is kept in edited_rows under the
    // classic id, where the search for new rows by name doesn't look.
    const char* row;       // a new row's name, or "#N" for the edit of classic row N
    const char* column;    // the column looked at
    // The value as the row stores it, not as the document writes it: 40 hit points are expected as
    // 40 * 256 = 10240.
    uint64_t    expected;  // its value
    const char* message;   // "" when the read passes
};

// The documents are tried one after another over one open archive. Several expected numbers rest
// on the fixture's classic rows: unit 0 has 10240 hit points, so a new unit based on it shows
// 10240 without naming the column, and unit 106 has flags 3, which is building (1) and addon (2).
TEST_F(ModTables, EachDocumentGivesItsRowsColumnsOrItsMessage) {
    // Limits come in pairs, the last value taken and the first refused, such as draw functions 17
    // and 18. Flag names add up their bits: building is 1 and flyer is 4, which gives 5. For
    // references, 228 in subunit and 130 in ground_weapon mean none, so 229 and 131 are the first
    // numbers that need a new row. A new weapon gets id 131, which is why the same 131 passes once
    // the document adds one; a new flingy gets 209, right after the classic rows 0 to 208.
    const RowCase cases[] = {
        {"hit points are kept in 256ths", R"({"units": {"a": {"base": 0, "hit_points": 40}}})", "units", "a",
         "hit_points", 10240, ""},
        {"a new row starts from its base", R"({"units": {"a": {"base": 0}}})", "units", "a", "hit_points",
         10240, ""},
        {"draw function 17 is the last", R"({"images": {"i": {"base": 0, "draw_function": 17}}})", "images",
         "i", "draw_function", 17, ""},
        {"draw function 18 is past the limit", R"({"images": {"i": {"base": 0, "draw_function": 18}}})",
         nullptr, nullptr, nullptr, 0,
         "types.json line 1: images i.draw_function is 18, where it takes 0 to 17"},
        {"remapping 8 is past the limit", R"({"images": {"i": {"base": 0, "remapping": 8}}})", nullptr,
         nullptr, nullptr, 0, "types.json line 1: images i.remapping is 8, where it takes 0 to 7"},
        {"an order's animation 28 is past the limit", R"({"orders": {"o": {"base": 0, "animation": 28}}})",
         nullptr, nullptr, nullptr, 0, "types.json line 1: orders o.animation is 28, where it takes 0 to 27"},
        {"flags by name", R"({"units": {"a": {"base": 0, "flags": ["building", "flyer"]}}})", "units", "a",
         "flags", 5, ""},
        {"flags as a number", R"({"units": {"a": {"base": 0, "flags": 5}}})", "units", "a", "flags", 5, ""},
        {"a misspelt flag", R"({"units": {"a": {"base": 0, "flags": ["building", "flyr"]}}})", nullptr,
         nullptr, nullptr, 0, "types.json line 1: units a.flags has no flag flyr"},
        {"a flag that is no text", R"({"units": {"a": {"base": 0, "flags": [3]}}})", nullptr, nullptr,
         nullptr, 0, "types.json line 1: units a.flags has no flag "},
        {"sound flags by name", R"({"sounds": {"s": {"base": 0, "flags": ["preload", "uninterrupted"]}}})",
         "sounds", "s", "flags", 0x21, ""},
        {"sound bits 2 and 3 have no name",
         R"({"sounds": {"s": {"base": 0, "flags": ["one_at_a_time", ""]}}})", nullptr, nullptr, nullptr, 0,
         "types.json line 1: sounds s.flags has no flag "},
        {"a flingy naming nothing", R"({"weapons": {"w": {"base": 0, "flingy": "ghost_dart"}}})", nullptr,
         nullptr, nullptr, 0,
         "types.json line 1: weapons w.flingy names ghost_dart, which is no type the mod or the original "
         "has"},
        {"a flingy naming the mod's own", R"({"flingy": {"dart": {"base": 3}}, "weapons": {"w": {"base": 0,
         "flingy": "dart"}}})",
         "weapons", "w", "flingy", 209, ""},
        {"an edit giving a base", R"({"units": {"e": {"edit": 0, "base": 1}}})", nullptr, nullptr, nullptr, 0,
         "types.json line 1: units e is an edit, which keeps its row's base; a new record has one of its "
         "own"},
        {"an edit giving looks", R"({"units": {"e": {"edit": 0, "looks": 1}}})", nullptr, nullptr, nullptr, 0,
         "types.json line 1: units e is an edit, which keeps its row's looks; a new record has one of its "
         "own"},
        {"\"edit\": false is an edit", R"({"units": {"e": {"edit": false, "hit_points": 1}}})", nullptr,
         nullptr, nullptr, 0,
         "types.json line 1: units e edits no row of the original's or of a mod it depends on"},
        {"an edit past the classic rows", R"({"units": {"e": {"edit": 228}}})", nullptr, nullptr, nullptr, 0,
         "types.json line 1: units e edits no row of the original's or of a mod it depends on"},
        {"an edit of a classic row", R"({"units": {"e": {"edit": 0, "hit_points": 2}}})", "units", "#0",
         "hit_points", 512, ""},
        {"bases naming each other", R"({"units": {"a": {"base": "b"}, "b": {"base": "a"}}})", nullptr,
         nullptr, nullptr, 0, "types.json line 1: units a is its own base"},
        {"a base naming a later row", R"({"units": {"a": {"base": "b"}, "b": {"base": 0, "armor": 3}}})",
         "units", "a", "armor", 3, ""},
        {"a number base past the classic rows", R"({"units": {"a": {"base": 300}}})", nullptr, nullptr,
         nullptr, 0, "types.json line 1: units a needs a base, an original row or one of the mod's"},
        {"a unit without a base", R"({"units": {"a": {"armor": 1}}})", nullptr, nullptr, nullptr, 0,
         "types.json line 1: units a needs a base, an original row or one of the mod's"},
        {"a sound without base or file", R"({"sounds": {"s": {"priority": 2}}})", nullptr, nullptr, nullptr,
         0, "types.json line 1: sounds s needs a file, or a base"},
        {"a sound with a file starts from sound 0", R"({"sounds": {"s": {"file": "sfx/ping.wav"}}})",
         "sounds", "s", "priority", 3, ""},
        {"a portrait without base or idle", R"({"portraits": {"p": {"talking": "faces/p"}}})", nullptr,
         nullptr, nullptr, 0, "types.json line 1: portraits p needs idle videos, or a base"},
        {"subunit 228 is none", R"({"units": {"a": {"base": 0, "subunit": 228}}})", "units", "a", "subunit",
         228, ""},
        {"subunit 229 is no unit", R"({"units": {"a": {"base": 0, "subunit": 229}}})", nullptr, nullptr,
         nullptr, 0,
         "types.json line 1: units a.subunit names units row 229, which neither the original nor the mod "
         "has"},
        {"ground weapon 130 is none", R"({"units": {"a": {"base": 0, "ground_weapon": 130}}})", "units", "a",
         "ground_weapon", 130, ""},
        {"ground weapon 131 without a new weapon", R"({"units": {"a": {"base": 0, "ground_weapon": 131}}})",
         nullptr, nullptr, nullptr, 0,
         "types.json line 1: units a.ground_weapon names weapons row 131, which neither the original nor the "
         "mod "
         "has"},
        {"ground weapon 131 with a new weapon",
         R"({"weapons": {"w": {"base": 0}}, "units": {"a": {"base": 0, "ground_weapon": 131}}})", "units",
         "a", "ground_weapon", 131, ""},
        {"portrait 65535 is none", R"({"units": {"a": {"base": 0, "portrait": 65535}}})", "units", "a",
         "portrait", 65535, ""},
        {"portrait 110 without a new portrait", R"({"units": {"a": {"base": 0, "portrait": 110}}})", nullptr,
         nullptr, nullptr, 0,
         "types.json line 1: units a.portrait names portraits row 110, which neither the original nor the "
         "mod has"},
        {"1e300 is no number a column takes", R"({"units": {"a": {"base": 0, "shields": 1e300}}})", nullptr,
         nullptr, nullptr, 0, "types.json line 1: units a.shields takes a number"},
        {"-1e300 neither", R"({"units": {"a": {"base": 0, "shields": -1e300}}})", nullptr, nullptr, nullptr,
         0, "types.json line 1: units a.shields takes a number"},
        {"2^40 + 5 is cut to 16 bits", R"({"units": {"a": {"base": 0, "shields": 1099511627781}}})", "units",
         "a", "shields", 5, ""},
        {"numbers are truncated toward zero", R"({"units": {"a": {"base": 0, "armor": 2.9}}})", "units", "a",
         "armor", 2, ""},
        {"true is 1", R"({"units": {"a": {"base": 0, "shields_enabled": true}}})", "units", "a",
         "shields_enabled", 1, ""},
        {"a two-value column given one number", R"({"units": {"a": {"base": 0, "placement_box": 32}}})",
         nullptr, nullptr, nullptr, 0, "types.json line 1: units a.placement_box takes 2 values"},
        {"a two-value column given two", R"({"units": {"a": {"base": 0, "placement_box": [32, 48]}}})",
         "units", "a", "placement_box", 32, ""},
        {"a member that is no field", R"({"units": {"a": {"base": 0, "hit_pionts": 3}}})", nullptr, nullptr,
         nullptr, 0, "types.json line 1: units a has no field hit_pionts"},
        {"a key of another table is no field here", R"({"sounds": {"s": {"base": 0, "idle_chances": [1]}}})",
         nullptr, nullptr, nullptr, 0, "types.json line 1: sounds s has no field idle_chances"},
        {"comments and other readers' keys pass",
         R"({"units": {"a": {"base": 0, "comment": 1, "requires": [],
         "icon": 3, "scripts": {}, "buttons": 2}}})",
         "units", "a", "hit_points", 10240, ""},
        {"an empty weapon name", R"({"weapons": {"w": {"base": 0, "name": ""}}})", nullptr, nullptr, nullptr,
         0, "types.json line 1: weapons w.name takes a text"},
        {"a weapon's name is a mod text", R"({"weapons": {"w": {"base": 0, "name": "Arc Lance"}}})",
         "weapons", "w", "label", 0xF000, ""},
        {"idle chances of 3", R"({"portraits": {"p": {"base": 0, "idle_chances": [10, 20, 30]}}})", nullptr,
         nullptr, nullptr, 0, "types.json line 1: portraits p.idle_chances takes 4 values"},
        {"idle chances with a text",
         R"({"portraits": {"p": {"base": 0, "idle_chances": [10, 20, 30, "x"]}}})", "portraits", "p",
         "idle_chance_2", 30, ""},
        {"a text that is no chance is 0",
         R"({"portraits": {"p": {"base": 0, "idle_chances": [10, 20, 30, "x"]}}})", "portraits", "p",
         "idle_chance_3", 0, ""},
        {"a subtitle that is no text", R"({"sounds": {"s": {"base": 0, "subtitle": 3}}})", nullptr, nullptr,
         nullptr, 0, "types.json line 1: sounds s.subtitle takes a text"},
        {"a minimum interval past ten minutes", R"({"sounds": {"s": {"base": 0, "min_interval": 600001}}})",
         nullptr, nullptr, nullptr, 0,
         "types.json line 1: sounds s.min_interval takes milliseconds, 0 to 600000"},
        {"a file path leaving the folder", R"({"sounds": {"s": {"file": "../x.wav"}}})", nullptr, nullptr,
         nullptr, 0, "types.json line 1: sounds s.file is a path in the mod's data folder"},
        {"a file path from the root", R"({"sounds": {"s": {"file": "/x.wav"}}})", nullptr, nullptr, nullptr,
         0, "types.json line 1: sounds s.file is a path in the mod's data folder"},
        {"a file path with a drive", R"({"sounds": {"s": {"file": "c:x.wav"}}})", nullptr, nullptr, nullptr,
         0, "types.json line 1: sounds s.file is a path in the mod's data folder"},
        {"a new add-on from no add-on", R"({"units": {"a": {"base": 0, "flags": ["addon"]}}})", nullptr,
         nullptr, nullptr, 0,
         "types.json line 1: units a is an add-on, so it is made from a classic add-on or looks like one, "
         "whose "
         "place beside its building it takes"},
        {"a new add-on from a building", R"({"units": {"a": {"base": 107, "flags": ["building", "addon"]}}})",
         nullptr, nullptr, nullptr, 0,
         "types.json line 1: units a is an add-on, so it is made from a classic add-on or looks like one, "
         "whose "
         "place beside its building it takes"},
        {"a new add-on from an add-on", R"({"units": {"a": {"base": 106}}})", "units", "a", "flags", 3, ""},
        {"a new add-on looking like an add-on",
         R"({"units": {"a": {"base": 0, "looks": 106, "flags": ["addon"]}}})", "units", "a", "flags", 2, ""},
        {"looks give the sounds", R"({"units": {"a": {"base": 107, "looks": 0}}})", "units", "a",
         "yes_sound_last", 11, ""},
        {"looks give the portrait", R"({"units": {"a": {"base": 107, "looks": 0}}})", "units", "a",
         "portrait", 7, ""},
        {"a row's own sound keeps all seven",
         R"({"units": {"a": {"base": 107, "looks": 0, "ready_sound": 1}}})", "units", "a", "yes_sound_last",
         0, ""},
        {"a table that is not an object holds no rows", R"({"units": [1, 2], "comment": "x"})", nullptr,
         nullptr, nullptr, 0, ""},
        {"a mis-cased table", R"({"units": {}, "Units": {}})", nullptr, nullptr, nullptr, 0,
         "types.json has no table Units"},
        {"only a comment", R"({"comment": "nothing else"})", nullptr, nullptr, nullptr, 0, ""},
        {"the lines are counted", "{\n  \"units\": {\n    \"a\": {\"base\": 0,\n      \"armor\": \"x\"}}}",
         nullptr, nullptr, nullptr, 0,
         "types.json line 4: units a.armor names x, which is no type the mod or the original has"},
        {"no object", "[]", nullptr, nullptr, nullptr, 0, "types.json does not read: the file is no object"},
    };
    for (const RowCase& c : cases) {
        // Without this the rows of the case before would still be there: many cases reuse the
        // names "a", "w" and "s", and the expected ids, such as 209 for the new flingy, hold only
        // for the first new row in an empty store.
        reset_mod_tables();
        const std::string message = read(c.types);
        // EXPECT, not ASSERT, so one wrong message doesn't hide the results of the cases after it.
        EXPECT_EQ(message, c.message) << c.what;
        // A read that failed has no row worth looking at, whether or not the failure was expected.
        // Skipping on the message that came back also keeps an unexpected failure from ending the
        // loop at the ASSERT below.
        if (c.table == nullptr || !message.empty()) {
            continue;
        }
        const int         table = mod_table_index(c.table);
        const PortModRow* row   = nullptr;
        if (c.row[0] == '#') {
            for (const PortModRow& edit : mod_tables().tables[table].edited_rows) {
                // The loop runs to the end and keeps the last match, since later edits of one
                // classic row stand later in the list and hold the newer values. The + 1 steps
                // over the "#", so "#0" looks for id 0.
                row = edit.id == std::atoi(c.row + 1) ? &edit : row;
            }
        } else {
            row = new_row(table, c.row);
        }
        // This one must be an ASSERT, because the next line dereferences the row.
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(column_value(table, *row, c.column), c.expected) << c.what;
    }
}

TEST_F(ModTables, AFileWithOnlyACommentAddsNothing) {
    EXPECT_EQ(read(R"({"comment": "nothing else"})"), "");
    for (int t = 0; t < kModTableCount; ++t) {
        EXPECT_TRUE(mod_tables().tables[t].new_rows.empty()) << t;
        EXPECT_TRUE(mod_tables().tables[t].edited_rows.empty()) << t;
        // With no new rows each count stays at the classic number. For units that is 228; the
        // count moves past 256 only when the first new unit takes id 256.
        EXPECT_EQ(mod_tables().row_counts[t], mod_table_info(t).classic_rows) << t;
    }
    // A read that adds no rows still counts as a load, so the next mod would get load index 2.
    EXPECT_EQ(mod_tables().mod_load_index, 1u);
}

TEST_F(ModTables, AParseFaultNamesTheParsersText) {
    PortJson    ignored;
    std::string parser;
    // The same broken text goes through the parser directly to get its wording, so the check below
    // holds whatever the parser says, as long as read_mod_types passes it on after its own prefix.
    ASSERT_FALSE(json_parse(std::string_view("{\"units\": "), ignored, &parser));
    EXPECT_EQ(read("{\"units\": "), "types.json does not read: " + parser);
}

TEST_F(ModTables, AMissingFileDoesNotReadAndATooBigTextNeither) {
    // A null text makes the function look for types.json in the data folder, which the fixture
    // leaves empty. The message ends without a colon and a parser's text, which sets a file that
    // can't be read apart from one that doesn't parse.
    EXPECT_FALSE(read_mod_types("m", data_folder(), nullptr, nullptr, nullptr));
    EXPECT_EQ(mod_error_text(), "types.json does not read");
    // One byte over 64 MiB. The text is all spaces, yet the message has no parser's text after it,
    // so the size is refused before the parser gets to report on the content.
    const std::string big(64u * 1024 * 1024 + 1, ' ');
    EXPECT_EQ(read(big), "types.json does not read");
}

TEST_F(ModTables, TheFixturesPlainModIsReadFromItsDataFolder) {
    std::string error;
    ASSERT_TRUE(fixture::write_mods_folder(folder_ / "mods", &error)) << error;
    const std::string plain = folder_ / "mods/alder-plain/data/";
    // The id "plain" differs from the folder's name "alder-plain". The names of the mod's files
    // are built from the id, as the chime's path below shows, while the files themselves are
    // looked up in the folder given here.
    ASSERT_TRUE(read_mod_types("plain", plain, nullptr, nullptr, nullptr)) << mod_error_text();
    const PortModRow* scout = new_row(kModUnits, "plain_scout");
    ASSERT_NE(scout, nullptr);
    // New units start at 256 although the classic rows end at 227, so the ids 228 to 255 stay
    // unused.
    EXPECT_EQ(scout->id, 256);
    EXPECT_EQ(column_value(kModUnits, *scout, "hit_points"), 25u * 256);
    EXPECT_EQ(column_value(kModUnits, *scout, "flags"), 8u);
    const PortModRow* chime = new_row(kModSounds, "plain_chime");
    ASSERT_NE(chime, nullptr);
    // Sounds have no such gap: the classic rows are 0 to 1143 and the first new one is 1144.
    EXPECT_EQ(chime->id, 1144);
    // Column 0 of the sounds table is the file. The row holds a full name made of "vqmod", the
    // mod's id and the path in its data folder, joined with backslashes.
    EXPECT_STREQ(mod_column_text(mod_row_column(kModSounds, *chime, 0)), "vqmod\\plain\\sfx\\chime.wav");
    ASSERT_EQ(mod_tables().tables[kModUnits].edited_rows.size(), 1u);
    EXPECT_EQ(column_value(kModUnits, mod_tables().tables[kModUnits].edited_rows[0], "hit_points"),
              60u * 256);
    // The mod's files are present, so no missing-file note may appear. The log is printed when the
    // check fails, to show which file was noted.
    EXPECT_EQ(log().find("which the mod's folder does not have"), std::string::npos) << log();
    EXPECT_EQ(mod_folder_of_id("plain"), plain);
}

TEST_F(ModTables, FileColumnsHoldTheModsNameAndNoteAMissingFile) {
    // The two paths use different separators, and both come out with backslashes in the names and
    // in the log. Neither file exists, and the read still passes: a missing file is noted in the
    // log and doesn't fail the mod.
    ASSERT_EQ(read(R"({"portraits": {"p": {"idle": "faces\\keeper"}},
                       "sounds": {"s": {"file": "sfx/none.wav"}}})"),
              "");
    const PortModRow* portrait = new_row(kModPortraits, "p");
    ASSERT_NE(portrait, nullptr);
    EXPECT_STREQ(mod_column_text(mod_row_column(kModPortraits, *portrait, 0)), "vqmod\\m\\faces\\keeper");
    // With idle videos only, the portrait talks with its idle ones.
    EXPECT_EQ(mod_column_text(mod_row_column(kModPortraits, *portrait, 1)),
              mod_column_text(mod_row_column(kModPortraits, *portrait, 0)));
    // A portrait's path is the start of a file name, not a whole one, so the note lists what is
    // tried after it: a 0 and one of the video endings. A sound's path is already complete, and
    // its note below has no such list.
    EXPECT_NE(
        log().find(
            "mods: portraits p.idle names faces\\keeper, which the mod's folder does not have (with 0 and "
            ".webm, .mkv, .mp4, .m4v, .mov or .smk after it)"),
        std::string::npos)
        << log();
    EXPECT_NE(log().find("mods: sounds s.file names sfx\\none.wav, which the mod's folder does not have"),
              std::string::npos)
        << log();
    // The same text is one copy: the engine may compare the addresses.
    EXPECT_EQ(intern_mod_text("vqmod\\m\\faces\\keeper"),
              mod_column_text(mod_row_column(kModPortraits, *portrait, 0)));

    // A classic row's file columns hold the names of the classic string table.
    const PortModRow* sound = nullptr;
    // The reset empties the store, so `portrait` must not be used from here on; the rows below are
    // looked up afresh.
    reset_mod_tables();
    ASSERT_EQ(read(R"({"sounds": {"s": {"base": 0}}, "portraits": {"q": {"base": 0}}})"), "");
    sound = new_row(kModSounds, "s");
    ASSERT_NE(sound, nullptr);
    // In the classic file this column is 4 bytes, while the row stores 8 and gives back text, so a
    // row copied from a base already carries the resolved name.
    EXPECT_STREQ(mod_column_text(mod_row_column(kModSounds, *sound, 0)), "misc\\chime.wav");
    // Column 1 is the talking video. With a base it keeps the classic row's own name, unlike the
    // portrait above, which had idle videos and no base and took its idle ones.
    EXPECT_STREQ(mod_column_text(mod_row_column(kModPortraits, *new_row(kModPortraits, "q"), 1)),
                 "vanguard\\vgtalk");
}

TEST_F(ModTables, ANameThatNamesNothingIsNotedAsWellAsFailing) {
    EXPECT_NE(read(R"({"weapons": {"w": {"base": 0, "flingy": "ghost_dart"}}})"), "");
    // The log line tells which table was searched, here flingy, which the error message leaves
    // out.
    EXPECT_NE(log().find("mods: weapons w.flingy names no flingy ghost_dart"), std::string::npos) << log();
}

TEST_F(ModTables, RowsKeepTheirObjectsWhileLaterFilesAreRead) {
    ASSERT_EQ(read(R"({"units": {"alpha": {"base": 0, "armor": 1}}})", "first"), "");
    // Forty more documents make both the list of parsed files and the list of unit rows grow. A
    // row points into the document it came from, so if growing moved the parsed objects, alpha's
    // pointer would be left dangling.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(read("{\"units\": {\"r" + std::to_string(i) + "\": {\"base\": \"alpha\"}}}",
                       "m" + std::to_string(i)),
                  "");
    }
    const PortModRow* alpha = new_row(kModUnits, "alpha");
    ASSERT_NE(alpha, nullptr);
    // Reads the field through the row's pointer into the first document, not from the column
    // bytes, which would stay right even if that pointer had gone bad.
    EXPECT_EQ(json_number_or(json_member(*alpha->value, "armor"), 0), 1.0);
    // The base is a row of a mod read earlier, found by name; its armor of 1 comes through to the
    // last of the forty.
    EXPECT_EQ(column_value(kModUnits, *new_row(kModUnits, "r39"), "armor"), 1u);
    // One parsed document is kept for each read: the first and the forty after it.
    EXPECT_EQ(mod_tables().roots.size(), 41u);
}

TEST_F(ModTables, AValueCutToItsColumnIsNoted) {
    // The number is 2^40 + 5. Its low 16 bits are 5, so that is what the column keeps. The read
    // passes, and the log is where the mod's maker can see the loss.
    ASSERT_EQ(read(R"({"units": {"a": {"base": 0, "shields": 1099511627781}}})"), "");
    EXPECT_NE(log().find("mods: units a.shields is 1099511627781, which its 2 bytes keep as 5"),
              std::string::npos)
        << log();
}

TEST_F(ModTables, NewRowsOfTwoModsGetIdsInNameOrderAndContinue) {
    ASSERT_EQ(read(R"({"units": {"zeta": {"base": 0}, "alpha": {"base": 0}, "mid": {"base": 0}}})", "first"),
              "");
    ASSERT_EQ(read(R"({"units": {"beta": {"base": 0}, "al": {"base": 0}}})", "second"), "");
    // Ids follow the names' order within one read, not the order in the document, and a later read
    // goes on after the highest id. So "al" gets 259 although it sorts before "alpha": rows
    // already given an id don't move when another mod is added.
    const std::vector<std::pair<const char*, int>> ids = {
        {"alpha", 256}, {"mid", 257}, {"zeta", 258}, {"al", 259}, {"beta", 260}};
    for (const auto& [name, id] : ids) {
        ASSERT_NE(new_row(kModUnits, name), nullptr) << name;
        EXPECT_EQ(new_row(kModUnits, name)->id, id) << name;
        EXPECT_EQ(type_id_by_name("units", name), id) << name;
    }
    // Load indexes count from 1, in the order of the reads, and tell which mod a row came from.
    EXPECT_EQ(new_row(kModUnits, "alpha")->load_index, 1u);
    EXPECT_EQ(new_row(kModUnits, "beta")->load_index, 2u);
    // The count is the highest id plus one, not the number of rows: 260 + 1 = 261, where 228
    // classic and 5 new units would make 233. Code that loops up to it also passes the unused ids
    // 228 to 255.
    EXPECT_EQ(mod_tables().row_counts[kModUnits], 261);
    EXPECT_EQ(mod_tables().row_counts[kModWeapons], 130);
    // Both an unknown row name and a table name in the wrong case give -1, so a caller can't tell
    // the two apart from the result.
    EXPECT_EQ(type_id_by_name("units", "gamma"), -1);
    EXPECT_EQ(type_id_by_name("Units", "alpha"), -1);
}

TEST_F(ModTables, RowCountsFollowTheNewRows) {
    ASSERT_EQ(
        read(R"({"units": {"u": {"base": 0}}, "weapons": {"w": {"base": 0}}, "flingy": {"f": {"base": 0}},
                       "sounds": {"s": {"base": 0}}, "orders": {"o": {"base": 0}}})"),
        "");
    // One new row in a table gives its first new id plus one: units 256 + 1, weapons 131 + 1
    // because 130 stands for none, flingy 209 + 1 and sounds 1144 + 1. The tables the document
    // doesn't name keep their classic counts.
    const std::vector<std::pair<int, int>> counts = {
        {kModUnits, 257},  {kModWeapons, 132}, {kModFlingy, 210},  {kModSprites, 517}, {kModImages, 999},
        {kModOrders, 191}, {kModTechs, 44},    {kModUpgrades, 61}, {kModSounds, 1145}, {kModPortraits, 110}};
    for (const auto& [table, count] : counts) {
        EXPECT_EQ(mod_tables().row_counts[table], count) << mod_table_info(table).name;
    }
}

TEST_F(ModTables, TheUnitPastTheBuildsRoomFailsTheReadThatBringsIt) {
    std::string text = "{\"units\": {";
    // The names run from u10000 to u13839, all of one length, so their name order is their number
    // order and the last one surely gets the last id. Ids start at 256, so 3840 rows end at 256 +
    // 3839 = 4095.
    for (int i = 0; i < 3840; ++i) {
        text += (i ? ", " : "") + std::string("\"u") + std::to_string(10000 + i) + "\": {\"base\": 0}";
    }
    text += "}}";
    ASSERT_EQ(read(text, "wide"), "");
    EXPECT_EQ(new_row(kModUnits, "u13839")->id, 4095);
    // The limit counts the rows of the mods together: this document has a single unit, yet it
    // fails as number 3841. The message gives no line, since no one record is at fault.
    EXPECT_EQ(read(R"({"units": {"last": {"base": 0}}})", "more"),
              "units has 3841 records, past the 3840 the build holds");
}

TEST_F(ModTables, AnEditOfAnEarlierModsNewRowWritesIntoThatRow) {
    ASSERT_EQ(read(R"({"units": {"alpha": {"base": 0, "armor": 1}}})", "first"), "");
    // Both edits reach the same row, one by its name and one by the id 256 it got in the first
    // read.
    ASSERT_EQ(
        read(R"({"units": {"by_name": {"edit": "alpha", "armor": 4}, "by_id": {"edit": 256, "rank": 2}}})",
             "second"),
        "");
    const PortModRow* alpha = new_row(kModUnits, "alpha");
    EXPECT_EQ(alpha->id, 256);
    // The edits apply in name order: "by_id" first, then "by_name" over it.
    EXPECT_EQ(column_value(kModUnits, *alpha, "armor"), 4u);
    // An edit writes only the columns it names, so the rank set by "by_id" is still there after
    // "by_name" has been applied over it.
    EXPECT_EQ(column_value(kModUnits, *alpha, "rank"), 2u);
    EXPECT_EQ(column_value(kModUnits, *alpha, "hit_points"), 10240u);
    // edited_rows is kept for classic rows. An edit of a mod's new row changes that row in place
    // and adds no entry to either list.
    EXPECT_TRUE(mod_tables().tables[kModUnits].edited_rows.empty());
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), 1u);

    // An edit can reach rows of earlier reads only. "beta" belongs to the same document, so the
    // edit is refused and the message says to give the fields in the record itself.
    EXPECT_EQ(
        read(R"({"units": {"beta": {"base": 0}, "e": {"edit": "beta"}}})", "third"),
        "types.json line 1: units e edits beta, a record of the same data, which gives its fields itself");
}

TEST_F(ModTables, TwoReadsEditingOneClassicRowKeepBothInOrder) {
    ASSERT_EQ(read(R"({"units": {"e": {"edit": 5, "armor": 1, "rank": 7}}})", "first"), "");
    ASSERT_EQ(read(R"({"units": {"e": {"edit": 5, "armor": 2}}})", "second"), "");
    const std::vector<PortModRow>& edits = mod_tables().tables[kModUnits].edited_rows;
    // The edits aren't merged into one entry. Code that wants the row's current values has to take
    // the last entry with its id.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(column_value(kModUnits, edits[0], "armor"), 1u);
    EXPECT_EQ(column_value(kModUnits, edits[1], "armor"), 2u);
    // The second edit doesn't mention rank, yet it holds 7: each edit starts from the values the
    // edit before it left, not from the classic row.
    EXPECT_EQ(column_value(kModUnits, edits[1], "rank"), 7u);
    // A new row based on the edited row starts from its latest values.
    ASSERT_EQ(read(R"({"units": {"n": {"base": 5}}})", "third"), "");
    EXPECT_EQ(column_value(kModUnits, *new_row(kModUnits, "n"), "armor"), 2u);
    EXPECT_EQ(new_row(kModUnits, "n")->base, 5);
}

TEST_F(ModTables, ScriptNamesResolveInTheTableOfTheirKind) {
    ASSERT_EQ(
        read(R"({"images": {"glow": {"base": 0}}, "sprites": {"glow": {"base": 0}, "spark": {"base": 0}},
                       "weapons": {"glow": {"base": 0}}, "sounds": {"glow": {"base": 0}},
                       "flingy": {"glow": {"base": 0}}})"),
        "");
    // Five tables each have a row named "glow", so the kind alone decides which id comes back. A
    // word that isn't one of the known kinds is looked up among the flingy rows, which gives 209
    // for "bullet", "flingie" and the capitalised "Image".
    const std::vector<std::pair<const char*, int64_t>> kinds = {
        {"image", 999},  {"sprite", 517}, {"weapon", 131},  {"sound", 1144},
        {"flingy", 209}, {"bullet", 209}, {"flingie", 209}, {"Image", 209}};  // the words are exact
    for (const auto& [kind, id] : kinds) {
        EXPECT_EQ(resolve_script_kind(kind, "glow"), id) << kind;
    }
    EXPECT_EQ(resolve_script_kind("sprite", "spark"), 518);
    // "spark" exists as a sprite only. Asked for as an image it gives -1: the lookup doesn't go on
    // to other tables.
    EXPECT_EQ(resolve_script_kind("image", "spark"), -1);
}

TEST_F(ModTables, ModTextsTakeIdsFrom0xF000AndStopAt4096) {
    ASSERT_EQ(read(R"({"weapons": {"a": {"base": 0, "name": "Arc Lance"}},
                       "techs": {"t": {"base": 0, "name": "Deep Sight"}}})"),
              "");
    // Mod texts are numbered in one run across the tables: the weapon's name is the first text and
    // the tech's the second. An id is 0xF000 plus the text's place in the list.
    EXPECT_STREQ(mod_string(0xF000), "Arc Lance");
    EXPECT_STREQ(mod_string(0xF001), "Deep Sight");
    // An id past the texts added so far gives null, and so does one below 0xF000, such as 1: this
    // lookup covers mod texts and not the classic ones.
    EXPECT_EQ(mod_string(0xF002), nullptr);
    EXPECT_EQ(mod_string(1), nullptr);
    EXPECT_EQ(column_value(kModTechs, *new_row(kModTechs, "t"), "label"), 0xF001u);
    uint16_t id = 0;
    // Two texts are there already, so the loop adds 4094 more. The last gets 0xF000 + 4095 =
    // 0xFFFF, the largest value a 16-bit label can hold; one more would wrap around to 0.
    while (mod_tables().strings.size() < 4096) {
        ASSERT_TRUE(add_mod_string("x", &id));
    }
    EXPECT_EQ(id, 0xFFFF);
    EXPECT_FALSE(add_mod_string("y", &id));
    // A types.json that brings the text past the limit fails with the record and its line, where
    // the direct call above just returns false.
    EXPECT_EQ(read(R"({"upgrades": {"u": {"base": 0, "name": "One Too Many"}}})", "second"),
              "types.json line 1: upgrades u.name is a mod text past the 4096 the build gives ids");
}

TEST_F(ModTables, TheClassicFilesGiveEachColumnsPlace) {
    // The classic layouts can be read without a types.json, straight from the archive that is
    // open.
    ASSERT_TRUE(read_classic_descriptors(kModUnits)) << mod_error_text();
    ASSERT_TRUE(read_classic_descriptors(kModSprites)) << mod_error_text();
    ASSERT_TRUE(read_classic_descriptors(kModSounds)) << mod_error_text();
    // All bits set, a value no real offset in these files comes near, so it can't be taken for
    // one.
    constexpr uint64_t kUnknown = ~uint64_t{0};  // an offset the case does not look at
    struct Expected {
        int                 table;
        const char*         column;
        PortModColumnLayout layout;
    };
    // Each layout gives the offset, bytes and value width in the file, the first row and the
    // number of rows, then bytes and width as stored. Some columns cover part of the table:
    // infestation has 96 rows from unit 106 on, so units 106 to 201. Offsets are the sizes of the
    // columns before: infestation follows one 1-byte and two 2-byte columns of 228 rows, 228 + 912
    // = 1140. Where bytes are more than the width, the row has several values: placement_box has 4
    // / 2 = 2 and bounds 8 / 2 = 4.
    const Expected expected[] = {
        {kModUnits, "flingy", {0, 1, 1, 0, 228, 2, 2}},
        {kModUnits, "infestation", {228 + 2 * 228 * 2, 2, 2, 106, 96, 2, 2}},
        {kModUnits,
         "hit_points",
         {228 + 2 * 228 * 2 + 96 * 2 + 228 * 4 + 228 + 228 + 228 * 2, 4, 4, 0, 228, 4, 4}},
        {kModUnits, "ready_sound", {kUnknown, 2, 2, 0, 106, 2, 2}},
        {kModUnits, "placement_box", {kUnknown, 4, 2, 0, 228, 4, 2}},
        {kModUnits, "addon_position", {kUnknown, 4, 2, 106, 96, 4, 2}},
        {kModUnits, "bounds", {kUnknown, 8, 2, 0, 228, 8, 2}},
        {kModSprites, "image", {0, 2, 2, 0, 517, 2, 2}},
        {kModSprites, "health_bar", {517 * 2, 1, 1, 130, 387, 1, 1}},
        {kModSprites, "selection_offset", {517 * 2 + 387 + 517 * 2 + 387, 1, 1, 130, 387, 1, 1}},
        {kModSounds, "file", {0, 4, 4, 0, 1144, 8, 8}},
        {kModSounds, "length_adjust", {1144 * 6, 2, 2, 0, 1144, 2, 2}},
    };
    for (const Expected& e : expected) {
        const PortModColumnLayout& got =
            mod_tables().tables[e.table].layouts[mod_column_by_key(e.table, e.column)];
        if (e.layout.offset != kUnknown) {
            EXPECT_EQ(got.offset, e.layout.offset) << e.column;
        }
        EXPECT_EQ(got.file_bytes, e.layout.file_bytes) << e.column;
        EXPECT_EQ(got.file_width, e.layout.file_width) << e.column;
        EXPECT_EQ(got.first_row, e.layout.first_row) << e.column;
        EXPECT_EQ(got.rows, e.layout.rows) << e.column;
        EXPECT_EQ(got.stored_bytes, e.layout.stored_bytes) << e.column;
        EXPECT_EQ(got.stored_width, e.layout.stored_width) << e.column;
    }
    // Every table's columns fill its file exactly.
    for (int t = 0; t < kModTableCount; ++t) {
        // Units, sprites and sounds were read above and are read again here, so a second read of a
        // table must succeed too.
        ASSERT_TRUE(read_classic_descriptors(t)) << mod_error_text();
        const PortModColumnLayout& last = mod_tables().tables[t].layouts.back();
        // The last column's offset is the sum of the columns before it, so one wrong width or row
        // count anywhere in the table shows up here as a difference from the file's size.
        EXPECT_EQ(last.offset + uint64_t{last.file_bytes} * last.rows, mod_tables().tables[t].dat.size())
            << mod_table_info(t).name;
        EXPECT_EQ(mod_tables().tables[t].layouts.size(), mod_table_info(t).column_count)
            << mod_table_info(t).name;
    }
    // A row outside a column's rows holds zeros; one inside its file's values.
    for (const auto& [unit, sound] : {std::pair{0, 5u}, std::pair{105, 0u}, std::pair{107, 0u}}) {
        // A bare row with nothing but its values is enough for column_value, which takes the
        // layout from the store and the bytes from the row.
        PortModRow classic;
        classic.values = classic_row_values(kModUnits, unit);
        // ready_sound covers units 0 to 105. Unit 0 has the file's 5, unit 105 is the last row
        // inside and its file value is 0, and unit 107 lies outside and gets zeros.
        EXPECT_EQ(column_value(kModUnits, classic, "ready_sound"), sound) << unit;
        EXPECT_EQ(column_value(kModUnits, classic, "hit_points"), unit == 0 ? 10240u : 0u) << unit;
    }
}

TEST_F(ModTables, AClassicFileOfTheWrongSizeOrMissingFailsWithItsName) {
    struct Case {
        const char* file;
        // A cut of 1 makes the file a single byte short, which is enough to be refused, since the
        // columns must fill the file exactly.
        int         cut;  // bytes taken off; -1 leaves the file out
        const char* message;
    };
    // The sounds table needs two files: with sfxdata.tbl left out the read fails although the
    // table's own .dat is there, because the file column's numbers are turned into names from that
    // .tbl.
    const Case cases[] = {
        {"arr\\units.dat", 1, "arr\\units.dat is not the size the original's descriptors give it"},
        {"arr\\units.dat", -1, "the original's arr\\units.dat does not read"},
        {"arr\\sfxdata.tbl", -1, "the original's arr\\sfxdata.tbl does not read"},
    };
    for (const Case& c : cases) {
        std::vector<fixture::ArchiveFile> files;
        for (fixture::ArchiveFile& f : fixture::mod_table_files()) {
            if (f.name == c.file && c.cut < 0) {
                continue;
            }
            if (f.name == c.file) {
                f.data.resize(f.data.size() - static_cast<size_t>(c.cut));
            }
            files.push_back(std::move(f));
        }
        // Replaces the archive SetUp opened and empties the store, so no classic rows read from
        // complete files can stand in for the damaged ones.
        open(files);
        // The document must name the table that the damaged file belongs to, or the read might not
        // touch that file.
        const char* table = std::strstr(c.file, "units") != nullptr ? "units" : "sounds";
        // The record is a correct one, with classic row 0 as its base, so the message can only
        // come from the classic files. It names the file and carries no types.json line.
        EXPECT_EQ(read(std::string("{\"") + table + "\": {\"r\": {\"base\": 0}}}"), c.message) << c.file;
        EXPECT_TRUE(mod_tables().tables[mod_table_index(table)].new_rows.empty()) << c.file;
    }
}

// Every byte of the store a snapshot covers, as text.
std::string store_bytes() {
    std::ostringstream   out;
    // Held by reference, so the text is made from the live store at the moment of the call; a test
    // calls this before and after and compares the two strings.
    const PortModTables& store = mod_tables();
    for (int t = 0; t < kModTableCount; ++t) {
        for (const auto* rows : {&store.tables[t].new_rows, &store.tables[t].edited_rows}) {
            for (const PortModRow& row : *rows) {
                // row.value is written as an address, so two texts match only when the rows point
                // at the very same parsed object. A restore that parsed the document again or
                // copied it would show as a difference.
                out << t << ' ' << row.name << ' ' << row.id << ' ' << row.base << ' ' << row.build_state
                    << ' ' << row.load_index << ' ' << row.value << ':';
                // Written by size because the column bytes contain zeros and, in file columns, the
                // addresses of names; the comparison covers these bytes as they are.
                out.write(reinterpret_cast<const char*>(row.values.data()),
                          static_cast<std::streamsize>(row.values.size()));
                out << '\n';
            }
            out << "--\n";
        }
        out << store.row_counts[t] << '\n';
    }
    for (const std::string& s : store.strings) {
        out << s << '\n';
    }
    for (const auto& [id, name] : store.edited_unit_names) {
        out << id << '=' << name << '\n';
    }
    // Parsed documents and load folders are compared by number only. What the documents hold is
    // covered through the addresses written with the rows.
    out << store.mod_load_index << ' ' << store.roots.size() << ' ' << store.load_folders.size();
    return out.str();
}

TEST_F(ModTables, ASnapshotPutsTheStoreBackByteForByte) {
    // The first read fills each part a restore has to bring back: a new unit and a new weapon, an
    // edit of classic unit 3 with a name of its own, and a mod text.
    ASSERT_EQ(read(R"({"units": {"alpha": {"base": 0}, "e": {"edit": 3, "armor": 1, "name": "Old Guard"}},
                       "weapons": {"w": {"base": 0, "name": "Arc Lance"}}})",
                   "first"),
              "");
    const std::string     before = store_bytes();
    PortModTablesSnapshot snapshot;
    save_mod_tables(snapshot);
    // The second read does more than append. "f" writes into the bytes of alpha, which was there
    // before, and "g" replaces the name kept for unit 3, so cutting the lists back to their old
    // lengths wouldn't be enough to undo it.
    ASSERT_EQ(read(R"({"units": {"beta": {"base": "alpha"}, "f": {"edit": "alpha", "rank": 3},
                                 "g": {"edit": 3, "name": "Older Guard"}},
                       "weapons": {"v": {"base": 0, "name": "Ember Dart"}}})",
                   "second"),
              "");
    // Makes sure the second read changed something that store_bytes can see; otherwise the
    // comparison after the restore would prove nothing.
    EXPECT_NE(store_bytes(), before);
    EXPECT_EQ(mod_tables().edited_unit_names.at(3), "Older Guard");
    restore_mod_tables(snapshot);
    EXPECT_EQ(store_bytes(), before);
    EXPECT_EQ(mod_tables().edited_unit_names.at(3), "Old Guard");

    // A failed read is undone the same way.
    save_mod_tables(snapshot);
    // "gamma" is a good record in the same document as the misspelt field, so the store has to
    // match again whether or not gamma had been added by the time the read failed.
    EXPECT_NE(read(R"({"units": {"gamma": {"base": 0}, "h": {"edit": 0, "hit_pionts": 1}}})", "third"), "");
    restore_mod_tables(snapshot);
    EXPECT_EQ(store_bytes(), before);
    // A snapshot that holds nothing changes nothing.
    restore_mod_tables(PortModTablesSnapshot{});
    EXPECT_EQ(store_bytes(), before);
}

TEST_F(ModTables, EachFileTakenInJoinsTheFingerprint) {
    std::string bytes;
    PortModHash hash;
    hash.context = &bytes;
    // The add callback gets the string through its context pointer and appends what it is given,
    // so the bytes can be compared as they are instead of through a hash value.
    hash.add     = [](void* context, const void* data, size_t size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
    };
    const std::string types   = R"({"comment": "c"})";
    const std::string iscript = "# scripts";
    // Here the script text is passed along with the types, and both enter the fingerprint,
    // types.json first. The order matters, since the same entries the other way round would give
    // other bytes.
    ASSERT_TRUE(read_mod_types("m", data_folder(), &types, &iscript, &hash)) << mod_error_text();
    // An entry is the file's name, its length in four little-endian bytes, and its content: the
    // types text has 16 characters, hence \x10, and the script 9. The size of 4 must be given to
    // the string, because from the literal alone it would stop at the first zero byte and keep one
    // byte of the length.
    const std::string expected = std::string("types.json") + std::string("\x10\0\0\0", 4) + types +
                                 "iscript.txt" + std::string("\x09\0\0\0", 4) + iscript;
    EXPECT_EQ(bytes, expected);

    bytes.clear();
    // An empty file still adds its name and a length of zero, so a mod with an empty file gives
    // other bytes than one without it.
    hash_mod_file(&hash, "empty", "");
    EXPECT_EQ(bytes, std::string("empty") + std::string(4, '\0'));
}

}  // namespace

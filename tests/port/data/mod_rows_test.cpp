// The shared operations on mod rows and the requirement lists: a JSON value turned into a row id (with its
// note), a row as a JSON object, the members of sound rows, the two ways a value's bytes are stored, the
// requirement codes a row's "requires" gives and where a read stores them, and the virtual names under
// "vqmod\" turned into files on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "engine/units/core/CUnitRequirements.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modreqs.h"
#include "port/data/port_modrows.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// The ten classic tables in one archive, a mod data folder and an empty store, as ModTables has them; the
// rules byte and the store are put back at the end.
class ModRows : public ::testing::Test {
protected:
    // The reset comes first, so no row stored by an earlier case in the same process is left over.
    // The archive has to be written before it can be opened, and a failed ASSERT stops the setup
    // there and keeps the case's body from running.
    void SetUp() override {
        reset_mod_tables();
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(folder_ / "tables.mpq", fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open((folder_ / "tables.mpq").c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(data_folder(), &error)) << error;
    }
    // Runs even after SetUp stopped at a failed ASSERT, when archive_ may still be null. The rules
    // byte is a global that a case sets to 1 without setting it back, so it is cleared here for
    // the next case.
    void TearDown() override {
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        reset_mod_tables();
        mod_rules_on = 0;
    }
    // Ends in a slash, so callers append a name directly: data_folder() + "UNITS".
    std::string data_folder() const { return folder_ / "mod/"; }
    // Gives "" when the read succeeds and the stored error text when it fails, so a case can
    // compare one string for either outcome. Several reads in one case add up; a second id does
    // not drop the rows of the first.
    std::string read(const std::string& text, const std::string& id = "m") {
        return read_mod_types(id, data_folder(), &text, nullptr, nullptr) ? std::string() : mod_error_text();
    }
    // The whole log as it stands now. When the file has not been made yet, nothing is copied and
    // the result is "".
    std::string log() const {
        std::ifstream      in(data_ / "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
    // Stays null until the open in SetUp has succeeded, which TearDown relies on.
    KovelArchive*                archive_ = nullptr;
};

// EXPECT is used because ASSERT needs a function returning void. After a parse failure the caller
// still gets a value, and the case is already marked as failed.
PortJson parsed(const std::string& text) {
    PortJson value;
    EXPECT_TRUE(json_parse(std::string_view(text), value)) << text;
    return value;
}

TEST_F(ModRows, ReferencesResolveNumbersAsTheyAreAndNoteNamesThatNameNothing) {
    ASSERT_EQ(read(R"({"units": {"scout": {"base": 0}}})"), "");
    // Numbers are passed through without a check that such a row exists: -5 stays -5 and 3.7 is
    // cut to 3. A text is looked up by name, and a miss gives -1. A note is written only when a
    // table was named and it is not "scripts"; a value that is neither number nor text gives -1
    // silently.
    const struct {
        const char* table;
        const char* value;
        int64_t     id;
        const char* note;  // "" for none
    } cases[] = {
        {"units", "-5", -5, ""},
        {"units", "3.7", 3, ""},
        {"units", "\"scout\"", 256, ""},
        {"units", "\"nothing\"", -1, "mods: ctx names no units nothing"},
        {"techs", "\"scout\"", -1, "mods: ctx names no techs scout"},
        {"scripts", "\"nothing\"", -1, ""},
        {"Units", "\"scout\"", -1, "mods: ctx names no Units scout"},
        {nullptr, "\"scout\"", -1, ""},
        {"units", "true", -1, ""},
        {"units", "[1]", -1, ""},
    };
    for (const auto& c : cases) {
        // The log keeps growing over the cases, so its length before the call marks where this
        // call's note would begin. Without that, a note from an earlier case could satisfy a later
        // one.
        const size_t before = log().size();
        EXPECT_EQ(resolve_row_reference(c.table, parsed(c.value), "ctx"), c.id) << c.value;
        const std::string added = log().substr(before);
        if (*c.note == '\0') {
            EXPECT_EQ(added, "") << c.value;
        } else {
            // Searched for, not compared whole, since the line in the log may hold more than the
            // note.
            EXPECT_NE(added.find(c.note), std::string::npos) << c.value << ": " << added;
        }
    }
    // Table names match by exact case, and an unknown one gives -1. The last index is 9, so the
    // lookup with table 10 below tests one past the end, which has to give an empty name just as
    // an unused id does.
    EXPECT_EQ(mod_table_index("units"), 0);
    EXPECT_EQ(mod_table_index("portraits"), 9);
    EXPECT_EQ(mod_table_index("Units"), -1);
    EXPECT_EQ(row_name_by_id(0, 256), "scout");
    EXPECT_EQ(row_name_by_id(0, 257), "");
    EXPECT_EQ(row_name_by_id(10, 256), "");
}

TEST_F(ModRows, ARowAsJsonGivesWholePointsAndTheNamesOfTheRowsItNames) {
    ASSERT_EQ(read(R"({"flingy": {"quick": {"base": 0}},
                       "units": {"scout": {"base": 0, "flingy": "quick", "hit_points": 70}},
                       "images": {"glint": {"base": 0}}})"),
              "");
    PortJson scout;
    ASSERT_TRUE(row_as_json("units", "scout", &scout));
    // The value comes back as the mod wrote it, 70 in and 70 out. A reference column gives the id,
    // here the 209 that "quick" received, and the member with "_name" added gives the name.
    EXPECT_EQ(json_member(scout, "hit_points").number, 70);
    EXPECT_EQ(json_member(scout, "flingy").number, 209);
    EXPECT_EQ(json_member(scout, "flingy_name").text, "quick");
    // The classic rows have no names in this build, so a column naming one gets null.
    EXPECT_EQ(json_member(scout, "subunit_name").kind, kJsonNull);
    // Members follow the columns: the name comes right after its column.
    for (size_t i = 0; i + 1 < scout.members.size(); ++i) {
        // Checks the order of the members and not just their presence, so the pair has to stay
        // together when columns are added.
        if (scout.members[i].name == "flingy") {
            EXPECT_EQ(scout.members[i + 1].name, "flingy_name");
        }
    }
    PortJson glint;
    ASSERT_TRUE(row_as_json("images", "glint", &glint));
    // A script has a number but no name member at all. That differs from subunit_name above, which
    // is present and null.
    EXPECT_EQ(json_member(glint, "script").kind, kJsonNumber);
    EXPECT_EQ(json_member(glint, "script_name").kind, kJsonAbsent);

    // Looking up a row must not touch the stored error, whether it finds the row or not. The
    // marker text is therefore checked after three misses and again after a hit.
    mod_tables().error = "what was there";
    PortJson none;
    EXPECT_FALSE(row_as_json("units", "nothing", &none));
    EXPECT_FALSE(row_as_json("scripts", "scout", &none));
    EXPECT_FALSE(row_as_json("Units", "scout", &none));
    EXPECT_EQ(mod_error_text(), "what was there");
    ASSERT_TRUE(row_as_json("units", "scout", &none));
    EXPECT_EQ(mod_error_text(), "what was there");
}

// Two mods edit sound 3, and the later read wins: "second" hides "first". The new row "n" is
// reached through its id 1144.
TEST_F(ModRows, ASoundMemberComesFromTheLastRowOfItsIdOnlyWhileTheRulesApply) {
    ASSERT_EQ(
        read(R"({"sounds": {"a": {"edit": 3, "subtitle": "first"}, "n": {"base": 0, "subtitle": "new"}}})",
             "one"),
        "");
    ASSERT_EQ(read(R"({"sounds": {"b": {"edit": 3, "subtitle": "second", "min_interval": 40}}})", "two"), "");
    // The rows are already stored here, but mod_rules_on is still 0, so the lookup gives null.
    EXPECT_EQ(sound_row_member(3, "subtitle"), nullptr);
    mod_rules_on             = 1;
    const PortJson* subtitle = sound_row_member(3, "subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text, "second");
    ASSERT_NE(sound_row_member(1144, "subtitle"), nullptr);
    EXPECT_EQ(sound_row_member(1144, "subtitle")->text, "new");
    EXPECT_EQ(sound_row_member(3, "min_interval")->number, 40);
    // Null covers both a row without the member, as sound 3 has no priority, and an id with no
    // row, as sound 4.
    EXPECT_EQ(sound_row_member(3, "priority"), nullptr);
    EXPECT_EQ(sound_row_member(4, "subtitle"), nullptr);
}

// The value goes to byte width * index, so width 2 and index 1 fill bytes 2 and 3. Higher bytes
// that do not fit are dropped: 0x1FF in one byte leaves 0xFF. A buffer that is too short grows,
// with zeros in the gap: {5} becomes {5, 0, 7, 0}.
TEST(ModRowValues, ValuesAreStoredLittleEndianAndTextsAsTheirAddress) {
    const struct {
        uint32_t             width;
        size_t               index;
        int64_t              value;
        std::vector<uint8_t> start;
        std::vector<uint8_t> expected;
    } cases[] = {
        {2, 0, 0x1234, {0, 0, 0, 0}, {0x34, 0x12, 0, 0}},
        {2, 1, 0x1234, {9, 9, 9, 9}, {9, 9, 0x34, 0x12}},
        {1, 2, 0x1FF, {0, 0, 0}, {0, 0, 0xFF}},
        {4, 0, -2, {}, {0xFE, 0xFF, 0xFF, 0xFF}},
        {2, 1, 7, {5}, {5, 0, 7, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.start;
        store_le_value(bytes, c.width, c.index, c.value);
        EXPECT_EQ(bytes, c.expected) << c.width << " " << c.index;
    }
    // The stored bytes are the pointer itself, so the text has to outlive the buffer. The test
    // compares addresses, not characters.
    const char*          text = "chime";
    std::vector<uint8_t> wide(12, 0xAA);
    set_text_value(wide, text);
    const char* back = nullptr;
    // Copied out with memcpy because a byte buffer promises no alignment for a pointer.
    std::memcpy(&back, wide.data(), sizeof back);
    EXPECT_EQ(back, text);
    EXPECT_EQ(wide.size(), 12u);
    // Bytes behind the pointer are cleared, not left at 0xAA. With 8-byte pointers these are bytes
    // 8 to 11.
    for (size_t i = sizeof back; i < wide.size(); ++i) {
        EXPECT_EQ(wide[i], 0) << i;
    }
    // A buffer narrower than a pointer is not grown; it receives the address's first four bytes in
    // memory order.
    std::vector<uint8_t> narrow(4, 0xAA);
    set_text_value(narrow, text);
    EXPECT_EQ(std::memcmp(narrow.data(), &text, 4), 0);
}

// The row keeps only the address of value, so the caller has to hold the JSON in a variable that
// lives as long as the row. A temporary would compile and leave a dangling pointer.
PortModRow row_of(int32_t id, const PortJson& value) {
    PortModRow row;
    row.name  = "r";
    row.id    = id;
    row.value = &value;
    return row;
}

TEST_F(ModRows, ARequiresListBecomesTheEvaluatorsCodesOrItsMessage) {
    ASSERT_EQ(read(R"({"units": {"scout": {"base": 0}}, "techs": {"drill": {"base": 0}}})"), "");
    // A stored list starts with the row's id and ends with 0xFFFF. Members of an inner list are
    // joined by 0xFF01, so [10, 11] becomes 10, 0xFF01, 11. 65280 is 0xFF00, where the codes
    // begin, so it cannot stand for a unit id.
    const struct {
        const char*           what;
        const char*           value;
        std::vector<uint16_t> codes;  // empty: refused
        const char*           message;
    } cases[] = {
        {"a group and a state",
         R"({"requires": [[10, 11], "researched"]})",
         {50, 10, 0xFF01, 11, 0xFF0F, 0xFFFF},
         ""},
        {"an empty list allows", R"({"requires": []})", {50, 0xFFFF}, ""},
        {"the expansion", R"({"requires": ["ashenrim"]})", {50, 0xFF24, 0xFFFF}, ""},
        {"names of the mod's rows",
         R"({"requires": ["scout", {"tech": "drill"}]})",
         {50, 256, 0xFF25, 45, 0xFFFF},
         ""},
        {"at before caster", R"({"requires": [{"at": 3, "caster": 4}]})", {50, 0xFF02, 3, 0xFFFF}, ""},
        {"a caster's tech is not read",
         R"({"requires": [{"tech": 9, "caster": 4}]})",
         {50, 0xFF02, 4, 0xFFFF},
         ""},
        {"a text is no list", R"({"requires": "scout"})", {}, "r.requires is a list"},
        {"the first opcode is no unit",
         R"({"requires": [65280]})",
         {},
         "r.requires names no unit or tech the mod or the original has"},
        {"a negative id",
         R"({"requires": [-1]})",
         {},
         "r.requires names no unit or tech the mod or the original has"},
        {"a name no row has",
         R"({"requires": [[1, "ghost"]]})",
         {},
         "r.requires names no unit or tech the mod or the original has"},
    };
    for (const auto& c : cases) {
        const PortJson          value = parsed(c.value);
        PortModRequirementLists map;
        // An old list is put in first, so one case shows both rules: an accepted list replaces it
        // whole, and a refused one leaves it alone.
        map[50]            = {50, 7, 0xFFFF};
        const bool read_it = read_requires(row_of(50, value), "requires", map, -1);
        if (c.codes.empty()) {
            EXPECT_FALSE(read_it) << c.what;
            EXPECT_EQ(mod_error_text(), c.message) << c.what;
            EXPECT_EQ(map[50], (std::vector<uint16_t>{50, 7, 0xFFFF})) << c.what << ": the old list stays";
        } else {
            EXPECT_TRUE(read_it) << c.what << ": " << mod_error_text();
            EXPECT_EQ(map[50], c.codes) << c.what;
        }
    }
    // A missing member succeeds and stores nothing. That is not the same as an empty list, which
    // stores {50, 0xFFFF}.
    const PortJson          none = parsed(R"({"use_requires": []})");
    PortModRequirementLists map;
    EXPECT_TRUE(read_requires(row_of(50, none), "requires", map, -1));
    EXPECT_TRUE(map.empty());
}

// The first classic unit whose entry has a state test that stands alone, with those tests in table order.
int unit_with_state_tests(std::vector<uint16_t>* tests) {
    const RequirementList table = builtin_requirement_table(RequirementKind::units);
    // Word 0 is skipped. From word 1 on, each entry is an id, its codes and a closing 0xFFFF; a
    // 0xFFFF where an id would stand ends the table.
    size_t                p     = 1;
    while (p < table.size && table.words[p] != 0xFFFF) {
        const int id  = table.words[p];
        size_t    end = p + 1;
        while (end < table.size && table.words[end] != 0xFFFF) {
            ++end;
        }
        // Cleared for every entry, so the caller gets the tests of the returned unit alone.
        tests->clear();
        for (size_t w = p + 1; w < end; ++w) {
            const uint16_t code = table.words[w];
            // A test next to 0xFF01 is part of an alternative and does not count: in 0xFF05,
            // 0xFF01, 0xFF07 neither one is alone. Since w starts at p + 1, the word before it is
            // at least the entry's id and the index stays in range.
            const bool alone = table.words[w - 1] != 0xFF01 && (w + 1 >= end || table.words[w + 1] != 0xFF01);
            if ((code == 0xFF05 || code == 0xFF07 || code == 0xFF08 || code == 0xFF0C) && alone) {
                tests->push_back(code);
            }
        }
        if (!tests->empty()) {
            return id;
        }
        p = end + 1;
    }
    return -1;
}

TEST_F(ModRows, TheFirstActingUnitConditionTakesTheBasesStandAloneStateTestsOnce) {
    std::vector<uint16_t> tests;
    const int             base = unit_with_state_tests(&tests);
    ASSERT_GE(base, 0) << "the classic unit table has no stand-alone state test";
    const PortJson          value = parsed(R"({"requires": [5, {"at": 106}, {"caster": 107}]})");
    PortModRequirementLists map;
    ASSERT_TRUE(read_requires(row_of(300, value), "requires", map, base)) << mod_error_text();
    // The base's tests come directly after 0xFF02, 106, the first condition on the acting unit.
    // The plain unit 5 before it does not draw them, and 107 after it gets no second copy.
    std::vector<uint16_t> expected = {300, 5, 0xFF02, 106};
    expected.insert(expected.end(), tests.begin(), tests.end());
    expected.insert(expected.end(), {0xFF02, 107, 0xFFFF});
    EXPECT_EQ(map[300], expected);

    // A base outside the classic units takes nothing, and no later condition inherits either.
    ASSERT_TRUE(read_requires(row_of(300, value), "requires", map, 400));
    EXPECT_EQ(map[300], (std::vector<uint16_t>{300, 5, 0xFF02, 106, 0xFF02, 107, 0xFFFF}));
}

TEST_F(ModRows, AReadStoresNewRowsAndEditsInTheirOwnMapsAndAFailedReadLeavesThem) {
    ASSERT_EQ(
        read(R"({"units": {"scout": {"base": 0, "requires": [1]}, "tough": {"edit": 2, "requires": [3]}},
                       "techs": {"drill": {"base": 0, "requires": [4], "use_requires": ["researched"]}},
                       "upgrades": {"plate": {"base": 0, "requires": [5]}}})"),
        "");
    // New rows and edits are kept apart by the edited flag, so an id has to be looked up with the
    // right one: 256 is found as a new row and, below, not as an edit.
    const struct {
        int                   map;
        bool                  edited;
        int32_t               id;
        std::vector<uint16_t> codes;
    } cases[] = {
        {kModUnitRequires, false, 256, {256, 1, 0xFFFF}},
        {kModUnitRequires, true, 2, {2, 3, 0xFFFF}},
        {kModTechRequires, false, 45, {45, 4, 0xFFFF}},
        {kModTechUseRequires, false, 45, {45, 0xFF0F, 0xFFFF}},
        {kModUpgradeRequires, false, 62, {62, 5, 0xFFFF}},
    };
    for (const auto& c : cases) {
        const std::vector<uint16_t>* list = mod_requirement_list(c.map, c.edited, c.id);
        ASSERT_NE(list, nullptr) << c.map << " " << c.id;
        EXPECT_EQ(*list, c.codes) << c.map << " " << c.id;
    }
    EXPECT_EQ(mod_requirement_list(kModUnitRequires, true, 256), nullptr);
    EXPECT_EQ(mod_requirement_list(kModTechUseRequires, false, 46), nullptr);

    // A refused list fails the read and keeps the row's list as it was; the snapshot taken before the read
    // puts the lists the read stored before its refusal away again.
    PortModTablesSnapshot snapshot;
    // Has to be taken before the read, because a failing read does not undo what it has already
    // stored. Here "fresh" gets its list as unit 257 before the upgrade is refused.
    save_mod_tables(snapshot);
    EXPECT_EQ(read(R"({"units": {"fresh": {"base": 0, "requires": [9]}},
                       "upgrades": {"plate": {"edit": 62, "requires": [65280]}}})",
                   "n"),
              "plate.requires names no unit or tech the mod or the original has");
    EXPECT_EQ(*mod_requirement_list(kModUpgradeRequires, false, 62), (std::vector<uint16_t>{62, 5, 0xFFFF}));
    EXPECT_NE(mod_requirement_list(kModUnitRequires, false, 257), nullptr);
    restore_mod_tables(snapshot);
    EXPECT_EQ(mod_requirement_list(kModUnitRequires, false, 257), nullptr);
    // The restore goes back to the snapshot and not to empty, so the lists of the first read are
    // still there.
    EXPECT_NE(mod_requirement_list(kModUnitRequires, false, 256), nullptr);
}

}  // namespace

namespace {

TEST_F(ModRows, VirtualNamesResolveIntoTheModsDataFolderAndNoFurther) {
    std::string error;
    ASSERT_TRUE(plat::create_directories(data_folder() + "UNITS", &error)) << error;
    // The file is stored in upper case, while most names below ask for it in lower case. The
    // answer has to carry the spelling on disk.
    ASSERT_TRUE(plat::write_file_atomic(data_folder() + "UNITS/X.GRP", "grp", &error)) << error;
    // A real file beside the mod's folder, so the ".." cases are refused for leaving the folder
    // and not because nothing is there.
    ASSERT_TRUE(plat::write_file_atomic(folder_ / "secret.txt", "outside", &error)) << error;
    // An empty mod is enough to make the id "m" known together with its data folder.
    ASSERT_EQ(read(R"({})", "m"), "");
    const std::string inside = data_folder() + "UNITS/X.GRP";
    // The prefix may stand at the start or behind a backslash, so "maps\\vqmod" resolves and
    // "avqmod" does not. File names ignore case but the mod id does not. Names with an empty part,
    // ".." or a drive letter are refused, as are names whose file does not exist.
    const struct {
        const char* name;
        const char* path;  // null: does not resolve
    } cases[] = {
        {"vqmod\\m\\units\\x.grp", inside.c_str()},
        {"vqmod\\m\\UNITS\\X.GRP", inside.c_str()},
        {"maps\\vqmod\\m\\units\\x.grp", inside.c_str()},
        {"avqmod\\m\\units\\x.grp", nullptr},
        {"vqmod\\m", nullptr},
        {"vqmod\\m\\", nullptr},
        {"vqmod\\\\units\\x.grp", nullptr},
        {"vqmod\\M\\units\\x.grp", nullptr},
        {"vqmod\\other\\units\\x.grp", nullptr},
        {"vqmod\\m\\..\\secret.txt", nullptr},
        {"vqmod\\m\\units\\..\\..\\secret.txt", nullptr},
        {"vqmod\\m\\\\etc\\passwd", nullptr},
        {"vqmod\\m\\c:\\x.grp", nullptr},
        {"vqmod\\m\\units\\missing.grp", nullptr},
    };
    for (const auto& c : cases) {
        // Filled beforehand so the failure message can print it even if the call wrote nothing.
        char       out[512] = "untouched";
        const bool resolved = resolve_mod_path(c.name, out, sizeof out);
        EXPECT_EQ(resolved, c.path != nullptr) << c.name << " -> " << out;
        if (c.path != nullptr && resolved) {
            EXPECT_STREQ(out, c.path) << c.name;
        }
    }
    // Eight bytes cannot hold the path, whose tail "mod/UNITS/X.GRP" alone takes 15, so the call
    // has to fail and not hand back a shortened path. A null name fails as well.
    char small[8];
    EXPECT_FALSE(resolve_mod_path("vqmod\\m\\units\\x.grp", small, sizeof small));
    EXPECT_FALSE(resolve_mod_path(nullptr, small, sizeof small));
}

}  // namespace

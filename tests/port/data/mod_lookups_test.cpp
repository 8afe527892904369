// What the engine asks the mod data: the built-in names of the classic rows made from an install of the
// test's own (race words, unused rows, repeats, the fixed rows, the same lists on every making), every
// lookup's classic answer without mod data, the lookups over a mod's rows (what a new unit looks like and
// whose buttons it shows, whether it is a building, which behaviour a new order runs, a portrait's chances,
// the video names of the portraits a mod edited),
// and the movie files a mod's chain puts in place of a classic movie.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlookups.h"
#include "port/data/port_modnames.h"
#include "port/data/port_modraces.h"
#include "tests/support/data_folder.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"
#include "tools/fixture/fixture_sound.h"

namespace {

// Both constants are the first argument of DatTable::set below. The sound columns used start at 29
// and run for seven, so 29 to 35.
constexpr int kGroupFlags = 44;  // units.dat's columns
constexpr int kFirstSound = 29;

// The ten tables with labels and sounds of their own: three Velkar units whose labels begin "Fenfolk", an
// unused one, two of one label, one labelled "None", and the Velkar unit's sounds in a folder "Fen".
std::vector<fixture::ArchiveFile> named_install() {
    // Starts from the shared fixture's files; three of them get new contents below, found by name,
    // and the rest go into the archive as they are.
    std::vector<fixture::ArchiveFile> files = fixture::mod_table_files();
    std::vector<std::string>          labels;
    // Index n - 1 holds "Label n", so a unit without a label of its own is one off its number:
    // unit 7 reads "Label 8" and is named "label_8".
    for (int n = 1; n <= 300; ++n) {
        labels.push_back("Label " + std::to_string(n));
    }
    // The index here is the unit's row. Rows 4 and 5 share a label so that both need their number
    // ("reed_cart_4", "reed_cart_5"), and row 6 must not take the plain "none", which belongs to
    // row 228.
    const char* const own[] = {"Fenfolk Runner", "Fenfolk Lancer", "Fenfolk Wall", "Unused Hive",
                               "Reed Cart",      "Reed Cart",      "None"};
    for (size_t n = 0; n < std::size(own); ++n) {
        labels[n] = own[n];
    }
    fixture::DatTable units = fixture::units_dat_table();
    // The flag 0x2 is what sets these three rows apart: their "Fenfolk" comes out as "velkar" in
    // the built-in names, as in "velkar_runner". Row 3 gets another bit, and its name carries no
    // such word.
    for (int u = 0; u < 3; ++u) {
        units.set(kGroupFlags, u, 0x2);
    }
    units.set(kGroupFlags, 3, 0x1);
    // Odd columns (29, 31, 33, 35) take sound 1 and even ones (30, 32, 34) sound 2. Sound 3 stays
    // without a unit, so its "Misc" folder is kept in the name "misc_drip".
    for (int c = kFirstSound; c < kFirstSound + 7; ++c) {
        units.set(c, 0, c % 2 == 0 ? 2 : 1);
    }
    std::vector<fixture::SfxRow> sounds(fixture::kSfxRows);
    sounds[1].name = "Fen\\Runner\\run00.wav";
    sounds[2].name = "Fen\\Runner\\run01.wav";
    sounds[3].name = "Misc\\drip.wav";
    // Contents are swapped in place. The sound rows and their names are written from the same
    // vector, so the two files agree on which row has which name.
    for (fixture::ArchiveFile& f : files) {
        if (f.name == "arr\\units.dat") {
            f.data = units.bytes();
        } else if (f.name == "arr\\sfxdata.dat") {
            f.data = fixture::write_sfxdata_dat(sounds);
        } else if (f.name == "arr\\sfxdata.tbl") {
            f.data = fixture::write_sfx_names(sounds);
        }
    }
    // The labels go in as an entry of their own, since the loop above replaces just the three arr
    // files.
    files.push_back({"rez\\stat_txt.tbl", fixture::write_tbl(labels)});
    return files;
}

// Tests that need the install call open_install themselves; the others run with no archive. The
// archive file lies in folder_, and TearDown runs before the members are destroyed, so it is
// closed before the folder goes.
class ModLookups : public ::testing::Test {
protected:
    void SetUp() override { reset_mod_tables(); }
    // The mod tables and mod_rules_on outlive a test, so both are put back here. Without that, a
    // test that turns the rules on would change the answers the next one gets.
    void TearDown() override {
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        reset_mod_tables();
        mod_rules_on = 0;
    }
    // Returns void because the ASSERT macros leave a function with a plain return.
    void open_install() {
        std::string       error;
        const std::string path = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, named_install(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(folder_ / "mod/", &error)) << error;
        // Emptied again with the archive open, so that the reads that follow start from tables
        // filled with nothing from before it.
        reset_mod_tables();
    }
    // Gives "" on success, so a test compares with "" and a failed read prints its message. The
    // default id "m" shows up later in the portraits' video names.
    std::string read(const std::string& text, const std::string& id = "m") {
        return read_mod_types(id, folder_ / "mod/", &text, nullptr, nullptr) ? std::string()
                                                                             : mod_error_text();
    }
    // Searches by the entry's row instead of indexing the list, so a wrong order of rows cannot
    // make a name look right; the order has its own check below.
    static std::string name_of(int table, int row) {
        for (const PortBuiltinName& entry : builtin_names(table)) {
            if (entry.row == row) {
                return entry.name;
            }
        }
        return "(no row)";
    }

    test_support::TestSettingsStore settings_;
    test_support::TestDataFolder    data_;
    test_support::TempFolder        folder_;
    // Stays null until open_install, which is what TearDown tests before closing.
    KovelArchive*                   archive_ = nullptr;
};

// Neither an install nor a read comes first. Numbers answer with a fallback such as -1, 0 or 228,
// texts with null or an empty string, and a classic id given to the race lookups comes back as it
// was.
TEST_F(ModLookups, WithoutModDataEveryLookupGivesTheClassicAnswer) {
    EXPECT_EQ(type_id_by_name("units", "none"), 228);
    EXPECT_EQ(type_id_by_name("units", "men"), -1) << "past the units' limit";
    EXPECT_EQ(type_id_by_name("orders", "none"), 189);
    EXPECT_EQ(type_id_by_name("sounds", "none"), 0);
    EXPECT_EQ(type_id_by_name("marks", "none"), -1);
    EXPECT_EQ(builtin_type_id_by_name("flingy", "none"), -1);
    EXPECT_STREQ(builtin_type_name_by_id("units", 228), "none");
    EXPECT_EQ(builtin_type_name_by_id("units", 230), nullptr);
    EXPECT_EQ(builtin_type_name_by_id("nothing", 0), nullptr);
    EXPECT_EQ(edited_unit_name(0), nullptr);
    EXPECT_EQ(mod_unit_name(256), "");
    EXPECT_EQ(mod_string(0xF000), nullptr);
    EXPECT_EQ(mod_unit_classic_type(256), 0);
    // Not the same fallback as the line above: an unknown unit has the buttons of row 228, "none",
    // but the classic type 0.
    EXPECT_EQ(unit_button_set(256), 228);
    EXPECT_FALSE(mod_type_not_building(256));
    EXPECT_EQ(mod_order_behaviour(190, 0), 0);
    EXPECT_EQ(mod_sound_min_interval(1), -1);
    EXPECT_EQ(mod_sound_subtitle(1), nullptr);
    char path[256] = {};
    EXPECT_FALSE(find_mod_movie("smk\\intro.smk", path, sizeof path));
    // Row 110 is the first past the classic portraits. Column 0 then gives 100 and the others 0,
    // and the null array is not needed for it.
    EXPECT_EQ(portrait_column_value(0, 110, nullptr), 100);
    EXPECT_EQ(portrait_column_value(2, 110, nullptr), 0);
    // Row 0 is classic, but the columns are 0 to 3, so column 4 gives 0 even with no array.
    EXPECT_EQ(portrait_column_value(4, 0, nullptr), 0);
    EXPECT_EQ(player_mod_race(0), 0);
    EXPECT_EQ(player_mod_race(65), 0);
    EXPECT_FALSE(any_mod_race());
    EXPECT_EQ(mod_race_count(), 0);
    EXPECT_EQ(find_mod_race("skor"), 0);
    // Race 0 is no mod race: unit 7 and tech 3 map to themselves, and even unit 300 may be made.
    EXPECT_EQ(race_unit_for_classic(0, 7, 228), 7);
    EXPECT_EQ(race_tech_for_classic(0, 3), 3);
    EXPECT_TRUE(race_may_make(300, 0));
    EXPECT_FALSE(race_has_start_units(0));
    EXPECT_EQ(local_race_theme(PortLocalSeat{0, 1, false}, 0, 1), 1);
    EXPECT_EQ(mod_music_track(PortLocalSeat{0, 1, false}, 4), 4);
}

TEST_F(ModLookups, TheBuiltInNamesComeFromTheInstallOnceEachAndTheSameEveryTime) {
    open_install();
    const struct {
        int         table;
        int         row;
        const char* name;
    } cases[] = {
        {kModUnits, 0, "velkar_runner"}, {kModUnits, 2, "velkar_wall"},
        {kModUnits, 3, "unused_hive_3"}, {kModUnits, 4, "reed_cart_4"},
        {kModUnits, 5, "reed_cart_5"},   {kModUnits, 6, "none_6"},
        {kModUnits, 7, "label_8"},       {kModUnits, 228, "none"},
        {kModUnits, 232, "factories"},   {kModOrders, 189, "none"},
        {kModSounds, 0, "none"},         {kModSounds, 1, "velkar_runner_run00"},
        {kModSounds, 3, "misc_drip"},    {kModPortraits, 0, "vanguard"},
        {kModPortraits, 1, "unused_1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_of(c.table, c.row), c.name) << mod_table_info(c.table).name << " " << c.row;
    }
    EXPECT_EQ(type_id_by_name("units", "velkar_lancer"), 1);
    EXPECT_EQ(type_id_by_name("units", "none_6"), 6);
    // Row 232 has a built-in name, yet the lookup for units refuses it, as it does "men" without
    // an install.
    EXPECT_EQ(type_id_by_name("units", "factories"), -1);
    // Copies, not references, so that the first making can still be compared after
    // reset_builtin_names.
    std::vector<std::vector<PortBuiltinName>> first;
    for (int t = 0; t < kModTableCount; ++t) {
        const std::vector<PortBuiltinName>& list = builtin_names(t);
        // One set a table: names must differ within a table, while "none" is found in the units,
        // the orders and the sounds alike.
        std::set<std::string>               seen;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_TRUE(seen.insert(list[i].name).second) << mod_table_info(t).name << " " << list[i].name;
            EXPECT_EQ(list[i].row, static_cast<int32_t>(i)) << "rows run in order";
        }
        first.push_back(list);
    }
    // Rows 0 to 232, the last being "factories".
    EXPECT_EQ(first[kModUnits].size(), 233u);
    EXPECT_EQ(first[kModImages].size(), 999u);
    EXPECT_EQ(first[kModSounds].size(), 1144u);
    // Drops the lists so that the loop makes them anew. A name that moved to another row between
    // makings would make a mod's "base" mean a different row.
    reset_builtin_names();
    for (int t = 0; t < kModTableCount; ++t) {
        const std::vector<PortBuiltinName>& again = builtin_names(t);
        // An ASSERT, because the loop below indexes the first list by the second one's size.
        ASSERT_EQ(again.size(), first[t].size());
        for (size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].name, first[t][i].name);
        }
    }
    // Mods name classic rows by them.
    ASSERT_EQ(read(R"({"units": {"scout": {"base": "velkar_lancer"}}})"), "");
    EXPECT_EQ(find_new_row(kModUnits, "scout")->base, 1);
}

TEST_F(ModLookups, NewUnitsSayWhatTheyLookLikeWhoseButtonsTheyShowAndWhetherTheyAreBuildings) {
    open_install();
    mod_rules_on = 1;
    // The three new units take the ids 256, 257 and 258 in the order of their names. "renamed" is
    // an edit, so it takes no new id and is asked for as row 4.
    ASSERT_EQ(read(R"({"units": {
        "a_runner": {"base": 0, "name": "Marsh Runner"},
        "b_looker": {"base": 0, "looks": "velkar_wall", "buttons": 7, "flags": ["building"]},
        "c_odd": {"base": 3, "looks": "a_runner", "buttons": "a_runner"},
        "renamed": {"edit": 4, "name": "Reed Wagon"}}})"),
              "");
    EXPECT_EQ(mod_unit_classic_type(256), 0);
    EXPECT_EQ(mod_unit_classic_type(257), 2) << "its looks";
    EXPECT_EQ(mod_unit_classic_type(258), 3) << "looks of a new type give the base";
    EXPECT_EQ(unit_button_set(257), 7);
    // c_odd names a_runner's buttons, but a_runner is itself a new unit, so the set falls back to
    // c_odd's base, 3, as its looks do.
    EXPECT_EQ(unit_button_set(258), 3);
    // a_runner gives no flags and counts as no building; b_looker, of the same base, sets
    // "building" and so gets false.
    EXPECT_TRUE(mod_type_not_building(256));
    EXPECT_FALSE(mod_type_not_building(257));
    EXPECT_EQ(mod_unit_name(256), "Marsh Runner");
    // A new unit without a "name" answers with its key in the types.json.
    EXPECT_EQ(mod_unit_name(258), "c_odd");
    EXPECT_EQ(mod_unit_name(4), "Reed Wagon");
    EXPECT_STREQ(edited_unit_name(4), "Reed Wagon");
    // The edited name depends on the rules: the row is still in the tables, but the classic unit
    // has its own name again.
    mod_rules_on = 0;
    EXPECT_EQ(edited_unit_name(4), nullptr);
}

TEST_F(ModLookups, TheLaterOfTwoModsRowsOfOneNameIsTheOneNamed) {
    open_install();
    ASSERT_EQ(read(R"({"units": {"twin": {"base": 0}}})", "first"), "");
    ASSERT_EQ(read(R"({"units": {"twin": {"base": 1}}})", "second"), "");
    // Both rows stay in the store, as 256 and 257; the name gives the second.
    EXPECT_EQ(type_id_by_name("units", "twin"), 257);
}

TEST_F(ModLookups, ANewOrderRunsTheBehaviourOfItsBaseOrOfTheGenericCast) {
    open_install();
    mod_rules_on = 1;
    // The orders' ids run from 190 by name: a_like 190 to e_classic 194. The second argument below
    // is the tech each is asked with.
    ASSERT_EQ(
        read(
            R"({"techs": {"from_zero": {"base": 0, "name": "Zero"}, "from_five": {"base": 5, "name": "Five"}},
        "orders": {"a_like": {"base": 139}, "b_cast": {"base": 10, "tech": "from_zero"},
                   "c_other": {"base": 10, "tech": "from_five"}, "d_plain": {"base": 10, "tech": 0},
                   "e_classic": {"base": 10, "tech": 3}}})"),
        "");
    EXPECT_EQ(mod_order_behaviour(190, 0), 139);
    // The techs' ids follow their names: from_five 45, from_zero 46.
    EXPECT_EQ(mod_order_behaviour(191, 46), kGenericCastOrder);
    // Four orders share base 10, so the tech decides: one that is row 0 or based on it (46) gives
    // the generic cast, while from_five (45, base 5) and classic tech 3 give 0.
    EXPECT_EQ(mod_order_behaviour(192, 45), 0);
    EXPECT_EQ(mod_order_behaviour(193, 0), kGenericCastOrder);
    EXPECT_EQ(mod_order_behaviour(194, 3), 0);
    EXPECT_EQ(mod_order_behaviour(139, 0), 0) << "a classic order runs its own";
    mod_rules_on = 0;
    EXPECT_EQ(mod_order_behaviour(190, 0), 0);
}

TEST_F(ModLookups, NewPortraitsGiveTheirIdleChancesAndNoRowTheFallback) {
    open_install();
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(folder_ / "mod/faces0.webm", "x", &error)) << error;
    ASSERT_EQ(read(R"({"portraits": {"face": {"idle": "faces", "idle_chances": [10, 20, 30, 40]}}})"), "");
    uint8_t classic[4 * 110] = {};
    // The array holds one column after another, 110 rows each: column 2, row 5 is index 225.
    classic[2 * 110 + 5]     = 77;
    EXPECT_EQ(portrait_column_value(2, 5, classic), 77);
    // The one new portrait has id 110, and its idle_chances are columns 0 to 3 in the order
    // written.
    EXPECT_EQ(portrait_column_value(0, 110, classic), 10);
    EXPECT_EQ(portrait_column_value(3, 110, classic), 40);
    EXPECT_EQ(portrait_column_value(0, 111, classic), 100) << "110 plus the new portraits is no row";
    EXPECT_EQ(portrait_column_value(1, 111, classic), 0);
}

TEST_F(ModLookups, EditedPortraitsNameTheirVideosInTheColumnsWhileTheRulesAreOn) {
    open_install();
    ASSERT_EQ(read(R"({"portraits": {"five": {"edit": 5, "idle": "faces/five", "talking": "faces/talk"},
                                     "seven": {"edit": 7, "idle": "faces/seven"},
                                     "new": {"idle": "faces/new"}}})"),
              "");
    // The checks compare pointers, not letters: a slot that still equals this array was not
    // written to.
    const char  sentinel[] = "classic";
    const char* idle[110];
    const char* talking[110];
    auto        fill = [&] {
        std::fill(std::begin(idle), std::end(idle), sentinel);
        std::fill(std::begin(talking), std::end(talking), sentinel);
    };
    fill();
    write_mod_portrait_names(idle, talking, 110);
    for (int row = 0; row < 110; ++row) {
        EXPECT_EQ(idle[row], sentinel) << "the rules are off: row " << row;
    }

    mod_rules_on = 1;
    write_mod_portrait_names(idle, talking, 110);
    ASSERT_NE(idle[5], nullptr);
    // The name is made of the mod's id and the path from the types.json, its slashes turned into
    // backslashes.
    EXPECT_STREQ(idle[5], "vqmod\\m\\faces\\five");
    ASSERT_NE(talking[5], nullptr);
    EXPECT_STREQ(talking[5], "vqmod\\m\\faces\\talk");
    ASSERT_NE(idle[7], nullptr);
    EXPECT_STREQ(idle[7], "vqmod\\m\\faces\\seven");
    EXPECT_NE(talking[7], sentinel) << "the edit's row gives its talking name too, the one it kept";
    for (int row = 0; row < 110; ++row) {
        if (row != 5 && row != 7) {
            EXPECT_EQ(idle[row], sentinel) << "row " << row << " is no mod's: the new row has its own id";
            EXPECT_EQ(talking[row], sentinel) << row;
        }
    }
    // Columns shorter than the edited rows take only the rows they hold.
    fill();
    // Six rows are 0 to 5, so row 5 is written and row 7 is not. The refill above matters: row 7
    // would otherwise still hold the name from the call before.
    write_mod_portrait_names(idle, talking, 6);
    EXPECT_NE(idle[5], sentinel);
    EXPECT_EQ(idle[7], sentinel);
}

TEST_F(ModLookups, AMoviesFileIsTheActiveModsBeforeADependencysInTheExtensionsOrder) {
    test_support::TestModsFolder mods;
    const std::string lib = mods.add("lib", R"({"id": "lib", "name": "Library", "data": "media"})");
    const std::string top =
        mods.add("top", R"({"id": "top", "name": "Top", "data": "media", "depends": ["lib"]})");
    std::string error;
    // lib has intro in two formats to show the extensions' order, and top spells its own
    // "Intro.WEBM" to show that letter case does not matter.
    for (const std::string& file :
         {lib + "media/smk/intro.mp4", lib + "media/smk/intro.webm", lib + "media/smk/ending.mp4",
          top + "media/smk/Intro.WEBM", top + "media/smk/credits.smk"}) {
        ASSERT_TRUE(plat::create_directories(file.substr(0, file.rfind('/') + 1), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(file, "movie", &error)) << error;
    }
    // A folder of a movie's name is no movie.
    ASSERT_TRUE(plat::create_directories(top + "media/smk/ending.webm/", &error)) << error;
    mods.use("top");
    // The extension asked for does not limit the search: "credits.webm" finds credits.smk. A name
    // with no extension finds nothing, though intro files exist. The path given back keeps the
    // spelling on disk.
    const struct {
        const char* movie;
        const char* found;  // under the mods folder; "" for none
    } cases[] = {
        {"SMK\\intro.smk", "top/media/smk/Intro.WEBM"},
        {"smk\\ending.smk", "lib/media/smk/ending.mp4"},
        {"smk\\credits.webm", "top/media/smk/credits.smk"},
        {"smk\\absent.smk", ""},
        {"smk\\intro", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        char       path[512] = {};
        const bool found     = find_mod_movie(c.movie, path, sizeof path);
        EXPECT_EQ(found, c.found[0] != 0);
        if (found) {
            EXPECT_EQ(std::string(path), mods / c.found);
        }
    }
    char tiny[8] = {};
    EXPECT_FALSE(find_mod_movie("smk\\intro.smk", tiny, sizeof tiny)) << "a path that does not fit";
    // With lib active, top's file is out of the search, and of lib's two intro files the .webm
    // comes before the .mp4.
    mods.use("lib");
    char path[512] = {};
    ASSERT_TRUE(find_mod_movie("smk\\intro.smk", path, sizeof path));
    EXPECT_EQ(std::string(path), mods / "lib/media/smk/intro.webm");
}

}  // namespace

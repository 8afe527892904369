// The mods' races: types.json's "races" read into the race list (each refusal's exact message, the values
// kept, the sort by id and its limit, a reading with races replacing the list, the snapshot), and what a
// slot's race then answers: its own units for classic ones, what it may make, its start units, the local
// player's console and music, the races a replay hands over.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlang.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modraces.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

// The ten tables with labels of their own: units "Label 1" ... (one a type), tech 3 "Bog Sight" and upgrade
// 2 "Reed Plating" (a Skor upgrade by the table's race), so that the "ai" map's members name one row of one
// kind.
std::vector<fixture::ArchiveFile> race_install() {
    // Starts from the fixture's own table files, and the edits below change three things only: a
    // tech's label, an upgrade's label and the added string file. The other tables stay as the
    // fixture wrote them.
    std::vector<fixture::ArchiveFile> files = fixture::mod_table_files();
    std::vector<std::string>          labels;
    for (int n = 1; n <= 400; ++n) {
        // labels[n - 1] holds "Label n", so string 8 is "Label 8". The tests lean on this: unit 7
        // answers to label_8, and label_1 is unit 0.
        labels.push_back("Label " + std::to_string(n));
    }
    // The tables count strings from 1 and the vector from 0, so labels[299] is string 300, which
    // tech 3 is given below, and labels[300] is string 301, which upgrade 2 is given.
    labels[299]             = "Bog Sight";
    labels[300]             = "Reed Plating";
    fixture::DatTable techs = fixture::techdata_dat_table();
    techs.set(7, 3, 300);
    fixture::DatTable upgrades = fixture::upgrades_dat_table();
    upgrades.set(8, 2, 301);
    // The two changed tables replace their files' bytes in place, found by archive name. Adding
    // them again would leave two files of one name in the list.
    for (fixture::ArchiveFile& f : files) {
        if (f.name == "arr\\techdata.dat") {
            f.data = techs.bytes();
        } else if (f.name == "arr\\upgrades.dat") {
            f.data = upgrades.bytes();
        }
    }
    files.push_back({"rez\\stat_txt.tbl", fixture::write_tbl(labels)});
    return files;
}

// Each test begins with empty mod tables, the fixture archive open and the mods' rules on. These
// are process-wide states and not members of the fixture, so SetUp and TearDown both put them in
// order.
class ModRaces : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test in the same process may have left, before the archive with
        // this test's labels is opened.
        reset_mod_tables();
        std::string error;
        archive_path_ = folder_ / "tables.mpq";
        // A failed assertion here ends SetUp, and gtest then skips the test's body but still runs
        // TearDown.
        ASSERT_TRUE(fixture::write_mpq(archive_path_, race_install(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path_.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(folder_ / "mod/", &error)) << error;
        mod_rules_on = 1;
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the archive is closed while the
        // temporary folder that holds it still exists.
        kovel_archive_close(archive_);
        reset_mod_tables();
        // The pending races and the races chosen for slots are cleared by calls of their own. A
        // slot left with race 2 would otherwise meet the next test's list.
        clear_pending_slot_races();
        clear_mod_race_choices();
        mod_rules_on = 0;
    }
    // read: one reading of a types.json text; its message when it fails, else "".
    std::string read(const std::string& text, const std::string& id = "m") {
        // The text is handed over directly, so no types.json is written into the mod's folder.
        // Success is told as an empty string, which lets a test compare one value for both
        // outcomes: "" for a pass, the exact message for a refusal.
        return read_mod_types(id, folder_ / "mod/", &text, nullptr, nullptr) ? std::string()
                                                                             : mod_error_text();
    }

    test_support::TestDataFolder data_;
    // Holds both the archive and the "mod/" folder that SetUp makes, so one member cleans up
    // everything a test wrote.
    test_support::TempFolder     folder_;
    std::string                  archive_path_;
    KovelArchive*                archive_ = nullptr;
};

// Two new units and a new tech the races below may name.
const std::string kRows = R"("units": {"runner": {"base": 0}, "wall": {"base": 106, "flags": ["building"]}},
                             "techs": {"deep_sight": {"base": 0, "name": "Deep Sight"}})";

// Puts the races beside the rows of kRows in one text, so that a race can name them. The tests
// below see runner as unit 256, wall as unit 257 and deep_sight as tech 45.
std::string with_rows(const std::string& races) {
    return "{" + kRows + ", \"races\": " + races + "}";
}

TEST_F(ModRaces, EachRaceReadsOrGivesItsMessage) {
    // Many cases sit at a limit. Counts 0 and 13 fall just outside 1 to 12, while 12.9 is cut to
    // 12 and passes. In "units" 255 is refused and 300 passes, though the text gives only units
    // 256 and 257; in "without" 228 is refused. A target that names nothing fails the whole
    // reading and is not just left out.
    const struct {
        const char* what;
        const char* races;
        const char* message;  // "" when the reading passes
    } cases[] = {
        {"a base is required", R"({"fen": {}})", "races fen: its base is skor, velkar or aurelic"},
        {"race words are lower case", R"({"fen": {"base": "Skor"}})",
         "races fen: its base is skor, velkar or aurelic"},
        {"a console is a race word", R"({"fen": {"base": "skor", "console": 3}})",
         "races fen: its console is skor, velkar or aurelic"},
        {"so is the music", R"({"fen": {"base": "skor", "music": "marsh"}})",
         "races fen: its music is skor, velkar or aurelic"},
        {"a start count of 0", R"({"fen": {"base": "skor", "start": [{"unit": 0, "count": 0}]}})",
         "races fen: a start unit is a unit, and its count 1 to 12"},
        {"a start count of 13", R"({"fen": {"base": "skor", "start": [{"unit": 0, "count": 13}]}})",
         "races fen: a start unit is a unit, and its count 1 to 12"},
        {"a start unit that names nothing", R"({"fen": {"base": "skor", "start": ["ghost"]}})",
         "races fen: a start unit is a unit, and its count 1 to 12"},
        {"a count of 12.9 is 12",
         R"({"fen": {"base": "skor", "start": [{"unit": "runner", "count": 12.9}]}})", ""},
        {"an empty start", R"({"fen": {"base": "velkar", "start": []}})", ""},
        {"a number in units is taken as it is", R"({"fen": {"base": "skor", "units": [300]}})", ""},
        {"units below 256 are no mod's", R"({"fen": {"base": "skor", "units": [255]}})",
         "races fen: a race's units are the mod's"},
        {"a classic unit in units", R"({"fen": {"base": "skor", "units": ["label_1"]}})",
         "races fen: a race's units are the mod's"},
        {"without names classic units", R"({"fen": {"base": "skor", "without": ["runner"]}})",
         "races fen: what a race goes without is the original's units"},
        {"without past the classic units", R"({"fen": {"base": "skor", "without": [228]}})",
         "races fen: what a race goes without is the original's units"},
        {"an ai member by a classic tech's name",
         R"({"fen": {"base": "skor", "ai": {"bog_sight": "deep_sight"}}})", ""},
        {"an ai member by a new tech's name maps from past the classic techs",
         R"({"fen": {"base": "skor", "ai": {"deep_sight": 3}}})",
         "races fen: a race's ai maps the original's units, techs or upgrades to ones of the same kind"},
        {"an ai target that names nothing", R"({"fen": {"base": "skor", "ai": {"label_1": "ghost"}}})",
         "races fen: a race's ai maps the original's units, techs or upgrades to ones of the same kind"},
        {"an ai member no row has is an upgrade's name, and names none",
         R"({"fen": {"base": "skor", "ai": {"nothing_at_all": 1}}})",
         "races fen: a race's ai maps the original's units, techs or upgrades to ones of the same kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, rows and races of the case before would still be there, and a message
        // could come from them and not from this case's text.
        reset_mod_tables();
        // The whole message is compared, race id included, so any change of wording in the reader
        // shows up here.
        EXPECT_EQ(read(with_rows(c.races)), c.message);
    }
}

TEST_F(ModRaces, ARaceKeepsWhatItsObjectGives) {
    // The text mixes every form a start entry may take (an object without a count, one with a
    // count, a bare number, a count that is no number) and names units by the mod's name, by label
    // and by number.
    ASSERT_EQ(read(with_rows(R"({"fen": {"name": "Fen Wardens", "base": "velkar", "music": "aurelic",
        "start": [{"unit": "wall"}, {"unit": "runner", "count": 3}, 7, {"unit": 7, "count": "many"}],
        "units": ["runner", 300], "without": [1, "label_3"],
        "ai": {"label_8": "runner", "bog_sight": "deep_sight", "skor_reed_plating": 5}},
        "bare": {"base": "aurelic", "name": 4}})")),
              "");
    ASSERT_EQ(mod_race_count(), 2);
    // Race numbers count from 1 in the order of ids, so "bare" is 1 and "fen" is 2 although fen is
    // written first.
    const PortModRace* bare = mod_race_at(1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->id, "bare");
    EXPECT_EQ(bare->name, "bare") << "a name that is no text gives the id";
    // Race words are kept as numbers in the order skor 0, velkar 1, aurelic 2.
    EXPECT_EQ(bare->base, 2);
    // -1 marks a console or music that was not given. It must stay distinct from 0, which is skor.
    EXPECT_EQ(bare->console, -1);
    EXPECT_EQ(bare->music, -1);
    EXPECT_EQ(bare->start_given, 0);
    const PortModRace* fen = mod_race_at(2);
    ASSERT_NE(fen, nullptr);
    EXPECT_EQ(fen->name, "Fen Wardens");
    EXPECT_EQ(fen->base, 1);
    // The console stays -1 and does not take the base's number 1; the base is not copied into
    // fields the race left out.
    EXPECT_EQ(fen->console, -1);
    EXPECT_EQ(fen->music, 2);
    EXPECT_EQ(fen->start_given, 1);
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    // The entries keep the order they were written in. A missing count and the text "many" both
    // give 1, and unit 7 named twice stays two entries, so nothing is merged.
    EXPECT_EQ(fen->start_units, (Pairs{{257, 1}, {256, 3}, {7, 1}, {7, 1}}));
    EXPECT_EQ(fen->units, (std::vector<int32_t>{256, 300}));
    // label_3 is unit 2, since labels count from 1 and units from 0.
    EXPECT_EQ(fen->without, (std::vector<int32_t>{1, 2}));
    // Each pair is the classic row, then the row that stands in for it: label_8 is unit 7, and
    // runner is unit 256.
    EXPECT_EQ(fen->ai_units, (Pairs{{7, 256}}));
    EXPECT_EQ(fen->ai_techs, (Pairs{{3, 45}}));
    // An upgrade's name carries its table's race word before the label, so "Reed Plating" is
    // written skor_reed_plating. The target 5 is a plain upgrade number.
    EXPECT_EQ(fen->ai_upgrades, (Pairs{{2, 5}}));
    // 0 stands for no mod race and 3 is one past the list. Lookups by number answer both with
    // null, -1 or an empty name, so a caller can pass a slot's race without testing it first.
    EXPECT_EQ(mod_race_at(0), nullptr);
    EXPECT_EQ(mod_race_at(3), nullptr);
    EXPECT_EQ(mod_race_name(2), "Fen Wardens");
    EXPECT_EQ(mod_race_base(3), -1);
    EXPECT_EQ(mod_race_name(0), "");
}

TEST_F(ModRaces, RacesAreSortedByIdAndAtMost250) {
    // Written b, a, ab and kept a, ab, b: an id that begins another sorts before it. The numbers
    // the slots use follow from this order and not from the file's.
    ASSERT_EQ(read(R"({"races": {"b": {"base": "skor"}, "a": {"base": "velkar"}, "ab": {"base": "skor"}}})"),
              "");
    ASSERT_EQ(mod_race_count(), 3);
    EXPECT_EQ(mod_race_at(1)->id, "a");
    EXPECT_EQ(mod_race_at(2)->id, "ab");
    EXPECT_EQ(mod_race_at(3)->id, "b");
    // Ids are matched ignoring case, then display names.
    EXPECT_EQ(find_mod_race("AB"), 2);
    EXPECT_EQ(find_mod_race("nobody"), 0);
    // An empty name matches no race, and 0 is the answer for no match, the same number that means
    // no mod race.
    EXPECT_EQ(find_mod_race(""), 0);

    reset_mod_tables();
    std::string many = "{\"races\": {";
    // Makes ids r1000 down to r750, which is 251 races, one more than the limit.
    for (int n = 0; n < 251; ++n) {
        many +=
            (n > 0 ? ", " : "") + std::string("\"r") + std::to_string(1000 - n) + "\": {\"base\": \"skor\"}";
    }
    many += "}}";
    EXPECT_EQ(read(many), "races has more than 250 records");
    // A failed reading does not empty the list, so a caller must go by the result and not by the
    // count to know whether the races were accepted.
    ASSERT_EQ(mod_race_count(), 251) << "the races stay in the list";
    // Ids compare as text, so "r1000" comes before "r750" because 1 sorts before 7.
    EXPECT_EQ(mod_race_at(1)->id, "r1000") << "sorted before the count is tested";
}

// A race whose name the mod's German file translates is still found by the name the mod wrote, as a
// command or a script in any language names it; a translation shown is matched too.
TEST_F(ModRaces, ATranslatedRaceIsFoundByItsUntranslatedName) {
    test_support::TestSettingsStore settings;
    test_support::TestModsFolder    mods;
    // The language is decided on first use: the copy chooses it before the mod list is read.
    test_support::run_in_child([&] {
        // Set inside the child process, so the language chosen there ends with it and the other
        // tests keep theirs.
        plat::set_env("VANTRELL_LANGUAGE", "deDE");
        std::string error;
        ASSERT_TRUE(plat::create_directories(mods / "m/lang/", &error)) << error;
        // The strings are keyed by "race/" and the race's id, not by its name, so a mod can reword
        // the name without losing the translation.
        ASSERT_TRUE(plat::write_file_atomic(mods / "m/lang/deDE.json",
                                            R"({"strings": {"race/fen": "Moorvolk", "race/moss": "Moos"}})",
                                            &error))
            << error;
        mods.add("m", R"({"id": "m", "name": "M"})");
        // Names the mod whose language file counts. It comes before the reading because the names
        // in the race list are already translated when the reading ends.
        set_translation_load_order({"m"});
        ASSERT_EQ(
            read(R"({"races": {"fen": {"base": "velkar", "name": "Fen Folk"}, "moss": {"base": "skor"}}})"),
            "");
        ASSERT_EQ(mod_race_count(), 2);
        // The list holds the translated name, so the name the mod wrote has to be looked up
        // separately, which the table below tries.
        EXPECT_EQ(mod_race_at(1)->name, "Moorvolk");
        // Race 1 is found by its shown name, its written name and its id, each ignoring case.
        // "Folk" is only part of "Fen Folk" and gives 0, so names match whole.
        const std::pair<const char*, int> names[] = {
            {"Moorvolk", 1}, {"fen folk", 1}, {"FEN", 1},  {"Moos", 2},
            {"moss", 2},     {"Fen", 1},      {"Folk", 0}, {"", 0},
        };
        for (const auto& [name, race] : names) {
            EXPECT_EQ(find_mod_race(name), race) << name;
        }
        EXPECT_EQ(source_text_of_key("race/moss"), "moss") << "a race without a name is its id";
    });
}

TEST_F(ModRaces, AReadingWithRacesReplacesTheListAndTheSlotsFollowTheirRaces) {
    // The third mod's reading below replaces this list, so the ids are picked to move: m is 1 and
    // z is 2 here.
    ASSERT_EQ(read(R"({"races": {"m": {"base": "skor"}, "z": {"base": "aurelic"}}})", "first"), "");
    // A slot stores the race's number and not its id, so each change of the list has to translate
    // it.
    set_slot_mod_race(4, 2);
    ASSERT_EQ(mod_race_at(player_mod_race(4))->id, "z");
    // A reading without races keeps them.
    ASSERT_EQ(read(R"({"units": {"u": {"base": 0}}})", "second"), "");
    EXPECT_EQ(mod_race_count(), 2);
    // Taken while the list is m, z and slot 4 holds 2, so the restore at the end can be checked
    // for both the list and the slot.
    PortModTablesSnapshot before;
    save_mod_tables(before);
    // One with races gives the list anew; the slot's race is found again by id at its new place.
    ASSERT_EQ(read(R"({"races": {"a": {"base": "skor"}, "z": {"base": "velkar"}, "b": {"base": "skor"}}})",
                   "third"),
              "");
    EXPECT_EQ(mod_race_count(), 3);
    // The new order is a, b, z, so z moves from 2 to 3. Its base changed from aurelic to velkar
    // too, but only the id decides that it is the same race.
    EXPECT_EQ(player_mod_race(4), 3);
    // The slot's number goes back together with the list. Restoring the list alone would leave
    // slot 4 at 3, past a list of two.
    restore_mod_tables(before);
    EXPECT_EQ(mod_race_count(), 2);
    EXPECT_EQ(mod_race_at(1)->id, "m");
    EXPECT_EQ(player_mod_race(4), 2);
}

TEST_F(ModRaces, ASlotsRaceTurnsClassicRowsIntoItsOwnAndDecidesWhatItMakes) {
    // fen maps three labels on purpose: label_8 to a real unit, label_9 to 240 and label_10 to
    // 5000. The reading accepts all three; the last two are turned down only when a slot asks for
    // them.
    ASSERT_EQ(read(with_rows(R"({"fen": {"base": "velkar", "units": ["runner"],
        "ai": {"label_8": "runner", "label_9": 240, "label_10": 5000, "bog_sight": "deep_sight",
               "skor_reed_plating": 5}, "start": [{"unit": "runner", "count": 2}]},
        "moss": {"base": "skor", "units": ["runner"]}, "open": {"base": "skor"}})")),
              "");
    // The numbers are looked up by id, so the test does not depend on how the three races sort.
    const int fen = find_mod_race("fen"), moss = find_mod_race("moss"), open = find_mod_race("open");
    // Slots 1 to 3 get a mod race each. Slot 0 is left without one and serves as the classic
    // player in the checks below.
    set_slot_mod_race(1, fen);
    set_slot_mod_race(2, moss);
    set_slot_mod_race(3, open);
    // The number of unit rows after the reading is handed to each lookup, which uses it to refuse
    // targets past the last row.
    const int types = mod_tables().row_counts[kModUnits];
    // label_8 is unit 7, and fen maps it to runner, unit 256.
    EXPECT_EQ(race_unit_for_classic(1, 7, types), 256);
    EXPECT_EQ(race_unit_for_classic(1, 8, types), 8) << "228 to 255 are no types";
    EXPECT_EQ(race_unit_for_classic(1, 9, types), 9) << "past the used types";
    // fen has no ai member for unit 6, so it comes back unchanged.
    EXPECT_EQ(race_unit_for_classic(1, 6, types), 6);
    EXPECT_EQ(race_unit_for_classic(0, 7, types), 7) << "a classic race";
    // A slot number outside the game's slots is answered like a classic race, with the unit
    // unchanged.
    EXPECT_EQ(race_unit_for_classic(70, 7, types), 7);
    // The same map read backwards: runner, 256, stands for classic unit 7.
    EXPECT_EQ(race_unit_classic(1, 256), 7);
    EXPECT_EQ(race_tech_for_classic(1, 3), 45);
    EXPECT_EQ(race_tech_for_classic(2, 3), 3);
    EXPECT_EQ(race_upgrade_for_classic(1, 2), 5);
    // The runner is two races' own: those two make it, no other slot does; other types stay open to all.
    EXPECT_TRUE(race_may_make(256, 1));
    EXPECT_TRUE(race_may_make(256, 2));
    EXPECT_FALSE(race_may_make(256, 3));
    EXPECT_FALSE(race_may_make(256, 0));
    // The wall, 257, is in no race's "units", so even a classic slot may make it.
    EXPECT_TRUE(race_may_make(257, 0));
    EXPECT_TRUE(race_has_start_units(1));
    EXPECT_FALSE(race_has_start_units(3));
    int type = 0, count = 0;
    EXPECT_TRUE(race_start_unit(1, 0, &type, &count));
    EXPECT_EQ(type, 256);
    EXPECT_EQ(count, 2);
    // fen gives one start entry, so index 1 is past its end. A caller can count up from 0 until
    // the answer is false.
    EXPECT_FALSE(race_start_unit(1, 1, &type, &count));
    EXPECT_FALSE(race_start_unit(0, 0, &type, &count));
    EXPECT_TRUE(any_mod_race());
    // Takes the races from the slots; any_mod_race then answers false although the list still
    // holds three races.
    clear_slot_mod_races();
    EXPECT_FALSE(any_mod_race());
}

TEST_F(ModRaces, TheLocalRaceGivesTheConsoleAndMusicOnlyOnItsBase) {
    ASSERT_EQ(read(R"({"races": {"fen": {"base": "velkar", "console": "skor", "music": "aurelic"},
                                 "plain": {"base": "skor"}}})"),
              "");
    const int     fen = find_mod_race("fen");
    // The seat is slot 3, playing classic race 1 (velkar), and no replay. It matches fen's base,
    // which the local choice needs in order to apply.
    PortLocalSeat seat{3, 1, false};
    set_local_mod_race(fen);
    // The second argument picks the console (0) or the music (1), and the third is the answer when
    // the race gives none. fen's console is skor, so 0 comes back and not the fallback 1.
    EXPECT_EQ(local_race_theme(seat, 0, 1), 0);
    EXPECT_EQ(local_race_theme(seat, 1, 1), 2);
    // fen's music is aurelic, and tracks 1 and 5 become 7 and 8. These numbers fit groups of three
    // tracks a race, with the place in the group kept: 5 is the second of its group, and so is 8.
    // Track 10 belongs to no race's group and passes through.
    EXPECT_EQ(mod_music_track(seat, 1), 7);
    EXPECT_EQ(mod_music_track(seat, 5), 8);
    EXPECT_EQ(mod_music_track(seat, 10), 10);
    // The slot plays another classic race than the race's base: the choice does not apply.
    seat.classic_race = 0;
    EXPECT_EQ(local_race_theme(seat, 0, 1), 1);
    EXPECT_EQ(mod_music_track(seat, 1), 1);
    // A replay's slot takes its pending race, else its assigned one.
    seat                     = PortLocalSeat{3, 0, true};
    // The byte's place is the slot and its value the race number, so the fourth byte belongs to
    // slot 3.
    const uint8_t pending[5] = {0, 0, 0, static_cast<uint8_t>(fen), 0};
    set_pending_slot_races(pending, sizeof pending);
    // The seat's classic race is 0 and fen's base is 1, yet fen's music plays: a replay's race is
    // taken from its slot and is not tested against the base as the local choice is.
    EXPECT_EQ(mod_music_track(seat, 2), 8);
    clear_pending_slot_races();
    // With no pending race and none assigned to slot 3, the track stays as it was. The local
    // choice set earlier does not reach a replay.
    EXPECT_EQ(mod_music_track(seat, 2), 2);
    set_slot_mod_race(3, find_mod_race("plain"));
    EXPECT_EQ(local_race_theme(seat, 1, 1), 1) << "a race without music gives the fallback";
    // fen is assigned again while the rules are off, so the classic answers that follow come from
    // the switch and not from a missing race.
    mod_rules_on = 0;
    set_slot_mod_race(3, fen);
    EXPECT_EQ(local_race_theme(seat, 0, 1), 1);
    EXPECT_EQ(mod_music_track(seat, 1), 1);
}

TEST_F(ModRaces, PendingRacesTakeAtMost65Bytes) {
    // All 80 bytes are non-zero, so a 0 read back for slot 65 shows that the byte was dropped and
    // not that it was empty.
    std::vector<uint8_t> bytes(80, 1);
    bytes[64] = 9;
    set_pending_slot_races(bytes.data(), bytes.size());
    EXPECT_EQ(pending_slot_race(64), 9);
    EXPECT_EQ(pending_slot_race(65), 0);
    const uint8_t two[2] = {4, 5};
    // Slot 2 held 1 after the longer call. A shorter one must not leave it there, or an old
    // replay's race would show in the next.
    set_pending_slot_races(two, 2);
    EXPECT_EQ(pending_slot_race(1), 5);
    EXPECT_EQ(pending_slot_race(2), 0) << "each call empties the list first";
}

// A race's rules and advisor: every fault's message, and what a good block keeps. The sound rows are the
// install's (a number is taken as an id) and one row of the mod's own, named.
TEST_F(ModRaces, RaceRulesAndAdvisorReadOrGiveTheirMessage) {
    const std::string sounds = R"(, "sounds": {"reed_call": {"file": "sfx/reed.wav"}})";
    // The closing braces end the race, the races and the whole text. A case may therefore close
    // fen's object itself and open another race, which the wrapper's braces then close.
    const auto        races  = [&](const std::string& race) {
        return "{" + kRows + sounds + R"(, "races": {"fen": {"base": "velkar", )" + race + "}}}";
    };
    // An unknown key in "rules" or in "lines" is refused and not passed over, while "comment" is
    // allowed. An advisor can be a race word alone or an object with a race and lines, and both
    // forms give the same message for a bad race.
    const struct {
        const char* what;
        const char* race;
        const char* message;  // "" when the reading passes
    } cases[] = {
        {"rules that are no object", R"("rules": ["warp"])", "races fen: its rules are an object"},
        {"a build style other than the three", R"("rules": {"build": "grow"})",
         "races fen: its rules' build is morph, construct or warp"},
        {"a build style that is no text", R"("rules": {"build": 2})",
         "races fen: its rules' build is morph, construct or warp"},
        {"power as a number", R"("rules": {"power": 1})", "races fen: its rules' power is true or false"},
        {"regenerate as a text", R"("rules": {"regenerate": "yes"})",
         "races fen: its rules' regenerate is true or false"},
        {"power_from as a text", R"("rules": {"power_from": "runner"})",
         "races fen: its rules' power_from are units"},
        {"creep_from naming no unit", R"("rules": {"creep_from": ["runner", "ghost"]})",
         "races fen: its rules' creep_from are units"},
        {"an unknown key names the seven allowed", R"("rules": {"speed": 2})",
         "races fen: its rules have no speed (build, power, power_from, creep, creep_from, shields, "
         "regenerate)"},
        {"a comment and every allowed key",
         R"("rules": {"comment": "x", "build": "morph", "power": true, "power_from": ["wall"],
                      "creep": false, "creep_from": [7], "shields": true, "regenerate": false})",
         ""},
        {"an advisor line given as 0", R"("advisor": {"lines": {"supply": 0}})",
         "races fen: its advisor's line supply is a sound"},
        {"an advisor line naming no sound", R"("advisor": {"lines": {"gas": "silence"}})",
         "races fen: its advisor's line gas is a sound"},
        {"an advisor line no advisor has", R"("advisor": {"lines": {"weather": 3}})",
         "races fen: its advisor has no line weather"},
        {"lines that are no object", R"("advisor": {"lines": [3]})",
         "races fen: its advisor's lines are an object of sounds by line"},
        {"an advisor that is not one of the three races", R"("advisor": "marsh")",
         "races fen: its advisor is skor, velkar or aurelic"},
        {"an advisor's race that is not one of the three", R"("advisor": {"race": 1})",
         "races fen: its advisor is skor, velkar or aurelic"},
        {"an advisor by race alone", R"("advisor": "aurelic")", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The sound and the two units are read anew in each case, so their numbers do not depend
        // on the cases before.
        reset_mod_tables();
        EXPECT_EQ(read(races(c.race)), c.message);
    }

    reset_mod_tables();
    // Closes fen's object early and opens "bare" without closing it, which the helper's last
    // braces do. One reading so gives a race with a full block and one with none.
    ASSERT_EQ(read(races(R"("rules": {"build": "warp"},
        "advisor": {"race": "skor", "lines": {"minerals": "reed_call", "build_error": 9}}}, "bare": {"base":
        "skor")")),
              "");
    const PortRaceRules* bare = mod_race_rules(find_mod_race("bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->build, -1) << "no rules: the base's way of building";
    EXPECT_EQ(bare->advisor, -1);
    // A value-initialised array is all zeros: 0 marks a line without a sound, which is why a line
    // given as 0 is refused above.
    EXPECT_EQ(bare->lines, (std::array<int32_t, kAdvisorLineCount>{}));
    const PortRaceRules* fen = mod_race_rules(find_mod_race("fen"));
    ASSERT_NE(fen, nullptr);
    // The build styles are numbered in the order their message lists them, morph 0, construct 1,
    // warp 2.
    EXPECT_EQ(fen->build, 2);
    EXPECT_EQ(fen->advisor, 0);
    std::array<int32_t, kAdvisorLineCount> lines{};
    // The sound's number is looked up and not written out, since it depends on the rows the sounds
    // table already has.
    lines[0]  = type_id_by_name("sounds", "reed_call");
    // minerals is the first line of the table and build_error has index 14. The number 9 is kept
    // as given, without a name to look up.
    lines[14] = 9;
    // Makes sure the lookup found the sound. If it gave 0, the comparison below could pass with
    // the line simply missing.
    EXPECT_GE(lines[0], 1);
    EXPECT_EQ(fen->lines, lines) << "each line in its slot of the table's order";
    EXPECT_EQ(mod_race_rules(0), nullptr);
    EXPECT_EQ(mod_race_rules(3), nullptr);
}

}  // namespace

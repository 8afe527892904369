// The profile store over a data folder of the test's own: the classic records through the classic menus'
// own record functions, profile.json, the saved-games folder and the front log's lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/menus/gluLogin.h"
#include "engine/net/game_settings.h"
#include "engine/net/net_glue.h"
#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_profiles.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_menus.h"

namespace {

// Collected across calls, because the listener is a plain function pointer and has nowhere to keep
// state of its own. Every line gets a newline, so a test can compare a whole run of lines, their
// order included, with one string; tests clear it midway to look at just the lines that follow.
std::string log_lines;
void        note_line(const char* line) {
           log_lines += line;
           log_lines += "\n";
}

// Gives each test an empty data folder by pointing the process-wide base path at the settings
// store's folder. The store, the log listener, the base path and the local player's name are
// globals that outlive a test, so SetUp puts each in a known state before the body runs.
class ProfileStore : public ::testing::Test {
protected:
    void SetUp() override {
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        // Copied into a string because base is local to SetUp and the path is needed again in
        // TearDown.
        old_base_ = base;
        kovel_set_base_path(data().c_str());
        glue_multiplayer = 0;  // the single-player records these tests make
        profile_store_reset();
        log_lines.clear();
        // Installed after the buffer is cleared and the store reset, so a test starts with an
        // empty log.
        set_front_log_listener(&note_line);
        set_local_player_name("");
    }
    void TearDown() override {
        // The listener goes first, so the reset below adds nothing to the log. The old base path
        // comes back while settings_ still exists, since members are destroyed after TearDown; the
        // global path is thus not left naming this test's folder.
        set_front_log_listener(nullptr);
        profile_store_reset();
        kovel_set_base_path(old_base_.c_str());
    }

    const std::string& data() const { return settings_.folder(); }
    // Joins the two texts as they are, so the folder's path has to end in a slash and relative
    // must not begin with one.
    std::string        at(const std::string& relative) const { return data() + relative; }

    // A classic record put in the folder as another program would leave it.
    void put_record(const std::string& name, uint32_t created, bool multiplayer = false,
                    const std::string& file = {}) {
        // A failed ASSERT here leaves just this helper, not the test that called it. The helper
        // also doesn't touch the store's list: tests that need the record listed call
        // profile_list_reload() afterwards.
        ASSERT_TRUE(plat::create_directories(at("characters")));
        // The name inside the record comes from name even when file gives another file name. That
        // lets a test put a valid record under a name the list should pass over, such as
        // ".Hid.spc".
        const std::vector<uint8_t> bytes = fixture::profile_file(name, multiplayer, created, 0, false);
        ASSERT_TRUE(plat::write_file_atomic(at("characters/" + (file.empty() ? name + ".spc" : file)),
                                            bytes.data(), bytes.size()));
    }
    void put_text(const std::string& relative, const std::string& text) {
        // Makes the folders on the way, so a test can place a file several levels down. An
        // existing file is replaced, which later tests use to swap profile.json under a running
        // store.
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(at(relative))));
        ASSERT_TRUE(plat::write_file_atomic(at(relative), text));
    }
    std::string read_text(const std::string& relative) const {
        std::vector<uint8_t> bytes;
        if (!plat::read_file(at(relative), bytes)) {
            // A marker instead of an empty string, so a comparison that fails tells a file that
            // isn't there from one that is empty.
            return "(missing)";
        }
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const PortProfileEntry& row : profile_list()) {
            out.push_back(row.name);
        }
        return out;
    }
    // The stored setting as it stands. It can differ from current_profile_name(), which gives an
    // empty name when the setting's record is gone.
    std::string setting() const {
        std::string name;
        settings_get_text("vantrell", "profile", name);
        return name;
    }

    test_support::TestSettingsStore settings_;
    std::string                     old_base_;
};

// Expects one message per text, the first rule broken, and an empty message for a name that
// passes. The two profiles made first supply the duplicates, in spellings that differ from the
// typed ones by case.
TEST_F(ProfileStore, NameRulesGiveTheFirstBrokenRulesMessage) {
    ASSERT_TRUE(profile_create("ANN"));
    ASSERT_TRUE(profile_create("ann2"));
    const std::string kWindows = " is a name Windows keeps for itself.";
    const std::string kFile    = "That name cannot be a file's.";
    const std::string kChars   = "A name cannot hold * \\ / : > < | & + ^ ? \" or -.";
    struct Case {
        const char* text;
        const char* old_name;
        std::string message;
    };
    // Messages quote the text as typed after trimming, not the stored spelling: "  ann  " clashes
    // with ANN and is reported as "ann". The old name exempts just that one profile, so renaming
    // ANN to "Ann" passes while "Ann2" still meets ann2.
    const Case cases[] = {
        {"", "", "Give the profile a name."},
        {"    ", "", "Give the profile a name."},
        {"abcdefghijklmnopqrstuvwxy", "", "At most 24 letters."},
        {"  abcdefghijklmnopqrstuvwx  ", "", ""},  // 24 bytes once trimmed
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9",
         "", "At most 24 letters."},  // 13 letters, 26 bytes
        {"a*b", "", kChars},
        {"Half-Moon", "", kChars},
        {"say \"hi\"", "", kChars},
        {"R&D", "", kChars},
        {"a/b", "", kChars},
        {"con", "", "con" + kWindows},
        {"NUL", "", "NUL" + kWindows},
        {"COM7", "", "COM7" + kWindows},
        {"lpt0", "", "lpt0" + kWindows},  // the fourth character any digit, 0 too
        {"com10", "", ""},                // five bytes: neither rule 4 nor the file-name check refuses it
        {"con.txt", "", kFile},           // the device before the dot
        {"tab\there", "", kFile},
        {".", "", kFile},
        {"..", "", kFile},
        {".x", "", kFile},
        {". .", "", kFile},
        {"Ann", "", "There is already a profile called Ann."},
        {"  ann  ", "", "There is already a profile called ann."},
        {"Ann", "ANN", ""},  // a rename may change the case alone
        {"Ann2", "ANN", "There is already a profile called Ann2."},
        {"Wren", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(profile_name_check(c.text, c.old_name), c.message);
    }
}

// A member of the wrong kind falls back to its default without spoiling the others: a numeric
// lastRace reads as empty while games beside it still reads 1. Text that doesn't parse as a whole
// gives nothing, so the unclosed object yields 0 games, not 4.
TEST_F(ProfileStore, ProfileJsonReadsOnlyMembersOfTheirKind) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
        const char* race;
        int32_t     games;
        const char* from;
    };
    const Case cases[] = {
        {"no file", nullptr, "", 0, ""},
        {"whole", "{\"lastRace\":\"skor\",\"games\":7,\"importedFrom\":\"/x/A.spc\"}", "skor", 7, "/x/A.spc"},
        {"a fraction truncated", "{\"games\": 2.9}", "", 2, ""},
        {"a negative fraction toward zero", "{\"games\": -2.9}", "", -2, ""},
        {"a count past 32 bits held at the most", "{\"games\": 1e12}", "", 2147483647, ""},
        {"a number as a string", "{\"games\": \"3\"}", "", 0, ""},
        {"a race as a number", "{\"lastRace\": 5, \"games\": 1}", "", 1, ""},
        {"another name ignored", "{\"name\": \"Other\", \"lastRace\": \"velkar\"}", "velkar", 0, ""},
        {"the first of two members", "{\"games\": 4, \"games\": 9}", "", 4, ""},
        {"not JSON", "{\"games\": 4", "", 0, ""},
        {"an array", "[1,2]", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous row's file, so the row with null text really runs without one. The
        // result is ignored because there is nothing to remove on the first pass.
        plat::remove_file(at("profiles/Wren/profile.json"));
        if (c.text != nullptr) {
            put_text("profiles/Wren/profile.json", c.text);
        }
        const PortProfile p = profile_read("Wren");
        EXPECT_EQ(p.lastRace, c.race);
        EXPECT_EQ(p.games, c.games);
        EXPECT_EQ(p.importedFrom, c.from);
    }
    // An empty name reads as a profile with defaults.
    EXPECT_EQ(profile_read("").games, 0);
}

TEST_F(ProfileStore, ProfileJsonIsWrittenInItsExactForm) {
    // The name member comes from the argument, as PortProfile is given none. An empty importedFrom
    // is left out altogether, while an empty lastRace is still written, as the next write shows.
    profile_write("Wren", PortProfile{"aurelic", 3, ""});
    EXPECT_EQ(read_text("profiles/Wren/profile.json"),
              "{\r\n  \"name\": \"Wren\",\r\n  \"lastRace\": \"aurelic\",\r\n  \"games\": 3\r\n}\r\n");
    // The quotes and the backslash have to be escaped on the way out and restored on the way in;
    // reading the file back below checks both directions. The negative count also survives
    // unchanged.
    profile_write("Wren", PortProfile{"", -4, "/ids/A \"b\"\\c.spc"});
    EXPECT_EQ(read_text("profiles/Wren/profile.json"),
              "{\r\n  \"name\": \"Wren\",\r\n  \"lastRace\": \"\",\r\n  \"games\": -4,\r\n"
              "  \"importedFrom\": \"/ids/A \\\"b\\\"\\\\c.spc\"\r\n}\r\n");
    const PortProfile back = profile_read("Wren");
    EXPECT_EQ(back.importedFrom, "/ids/A \"b\"\\c.spc");
    EXPECT_EQ(back.games, -4);
    EXPECT_EQ(plat::list_directory(at("profiles/Wren")).size(), 1u) << "no temporary file stays";
    // A folder that cannot be made loses the write and says so; nothing else changes.
    put_text("profiles/Blocked", "a file where the folder would be");
    profile_write("Blocked", PortProfile{"skor", 1, ""});
    // Searches for part of the line, so whatever else is logged around it doesn't matter.
    EXPECT_NE(log_lines.find("profile: " + at("profiles/Blocked/profile.json") + " could not be written"),
              std::string::npos)
        << log_lines;
}

TEST_F(ProfileStore, TheListIsOldestFirstWithEqualTimesInListingOrder) {
    // Cobb is put in before Abel with the same time, yet Abel is expected first: ties follow the
    // folder's listing, not the order in which the files were made.
    put_record("Cobb", 100);
    put_record("Abel", 100);
    put_record("Bram", 50);
    // 0x90000000 is 2415919104. Read as a signed 32-bit number it would be negative and sort
    // before Bram's 50, so its last place shows an unsigned comparison.
    put_record("Dace", 0x90000000u);  // past the signed range: still the newest
    // This and the next two records have times below 50, so any of them let through would appear
    // at the head of the list. Each is kept out for a different reason: its kind, its leading dot
    // or its extension.
    put_record("Mara", 10, true);     // a multiplayer record in a single-player file
    put_record("Hid", 1, false, ".Hid.spc");
    put_record("Note", 1, false, "Note.txt");
    // A folder with the record extension must not be taken for a record.
    ASSERT_TRUE(plat::create_directories(at("characters/Dir.spc")));
    put_text("profiles/Abel/profile.json", "{\"lastRace\":\"skor\",\"games\":2}");
    profile_list_reload();
    EXPECT_EQ(names(), (std::vector<std::string>{"Bram", "Abel", "Cobb", "Dace"}));
    const PortProfileEntry& abel = profile_list()[1];
    EXPECT_EQ(abel.created, 100u);
    EXPECT_EQ(abel.lastRace, "skor");
    EXPECT_EQ(abel.games, 2);
    EXPECT_EQ(std::string(abel.record.name), "Abel");
    EXPECT_EQ(profile_list()[0].games, 0) << "a profile without profile.json has no games";
    // The lookup ignores case but wants the whole name, so "ABEL" finds row 1 and the prefix "Abe"
    // gives -1.
    EXPECT_EQ(profile_index("ABEL"), 1);
    EXPECT_EQ(profile_index("Abe"), -1);
}

TEST_F(ProfileStore, CreatingTrimsChoosesAndSelectsTheNewProfile) {
    put_record("Old", 5);
    profile_list_reload();
    ASSERT_TRUE(profile_create("  Wren "));
    EXPECT_TRUE(plat::file_exists(at("characters/Wren.spc")));
    EXPECT_FALSE(plat::file_exists(at("profiles/Wren/profile.json"))) << "no profile.json until a game";
    EXPECT_EQ(names(), (std::vector<std::string>{"Old", "Wren"}));
    // Old has time 5 and the new record a later one, so Wren lands in row 1 and is selected there.
    EXPECT_EQ(profile_selected_row(), 1);
    EXPECT_EQ(setting(), "Wren");
    EXPECT_EQ(current_profile_name(), "Wren");
    EXPECT_EQ(std::string(local_player_name), "Wren");
    // Reading the flag also clears it, so tests call this beforehand to drop a change left by
    // their own setup.
    EXPECT_TRUE(profile_take_changed());
    EXPECT_FALSE(profile_take_changed()) << "taking the flag clears it";
    EXPECT_EQ(log_lines, "profile: Wren made\nprofile: Wren chosen\n");
    // A refusal leaves the error and changes nothing.
    EXPECT_FALSE(profile_create("WREN"));
    EXPECT_EQ(profile_error(), "There is already a profile called WREN.");
    EXPECT_EQ(names().size(), 2u);
    EXPECT_FALSE(profile_take_changed());
    // A setting that names a record gone reads as no profile, and stays until another is chosen.
    ASSERT_TRUE(plat::remove_file(at("characters/Wren.spc")));
    // Checked against the file at the time of the call: no reload of the list comes between the
    // removal and this answer.
    EXPECT_EQ(current_profile_name(), "");
    EXPECT_EQ(current_profile_folder(), "");
    EXPECT_EQ(setting(), "Wren");
}

TEST_F(ProfileStore, TheMostProfilesCanBeRenamedButNotAddedTo) {
    for (int i = 0; i < kProfileMost; ++i) {
        // The creation time equals the number in the name, so P7 sits in row 7 and a changed time
        // would show as a changed row.
        put_record("P" + std::to_string(i), static_cast<uint32_t>(i));
    }
    profile_list_reload();
    ASSERT_EQ(profile_list().size(), static_cast<size_t>(kProfileMost));
    EXPECT_FALSE(profile_create("One More"));
    EXPECT_EQ(profile_error(), "There are 250 profiles, the most there can be.");
    EXPECT_FALSE(plat::file_exists(at("characters/One More.spc")));
    // A rename adds no record, so the limit that refused the creation must not refuse this.
    EXPECT_TRUE(profile_rename("P7", "Seven"));
    EXPECT_EQ(profile_list().size(), static_cast<size_t>(kProfileMost));
    EXPECT_EQ(profile_index("Seven"), 7) << "the record keeps its creation time";
}

TEST_F(ProfileStore, RenamingMovesTheRecordSavesAndProfileFolder) {
    ASSERT_TRUE(profile_create("Ann"));
    // One file in each folder that belongs to the profile, the hotkeys being a file the profile
    // store doesn't write here, to show that whole folders move and not just known files.
    put_text("save/Ann/Keep.sng", "a saved game");
    put_text("profiles/Ann/hotkeys.json", "{}");
    profile_write("Ann", PortProfile{"velkar", 4, ""});
    // Drops the line and the flag left by the creation, so the checks below see the rename's
    // effects alone.
    log_lines.clear();
    profile_take_changed();
    ASSERT_TRUE(profile_rename("Ann", " Bryn "));
    EXPECT_FALSE(plat::file_exists(at("characters/Ann.spc")));
    PlayerProfile record;
    // Loads the record instead of just looking for the file, because the name is also held inside
    // it and has to change with the file's.
    ASSERT_TRUE(load_player_profile("Bryn", &record));
    EXPECT_STREQ(record.name, "Bryn");
    EXPECT_EQ(read_text("save/Bryn/Keep.sng"), "a saved game");
    EXPECT_FALSE(plat::directory_exists(at("save/Ann")));
    EXPECT_EQ(read_text("profiles/Bryn/hotkeys.json"), "{}");
    EXPECT_FALSE(plat::directory_exists(at("profiles/Ann")));
    EXPECT_EQ(read_text("profiles/Bryn/profile.json"),
              "{\r\n  \"name\": \"Bryn\",\r\n  \"lastRace\": \"velkar\",\r\n  \"games\": 4\r\n}\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"Bryn"}));
    EXPECT_EQ(setting(), "Bryn") << "the current profile follows its name";
    EXPECT_EQ(std::string(local_player_name), "Bryn");
    EXPECT_TRUE(profile_take_changed());
    EXPECT_EQ(log_lines, "profile: Ann renamed Bryn\nprofile: Bryn chosen\n");
    // A target whose saved-games folder exists keeps both where they are.
    ASSERT_TRUE(profile_create("Cole"));
    put_text("save/Cole/Mine.sng", "Cole's");
    put_text("save/Dusk/Theirs.sng", "left by hand");
    // The rename still succeeds when the saves can't move. Merging or replacing would mix or lose
    // one side's games, so both folders must keep their contents.
    ASSERT_TRUE(profile_rename("Cole", "Dusk"));
    EXPECT_EQ(read_text("save/Cole/Mine.sng"), "Cole's");
    EXPECT_EQ(read_text("save/Dusk/Theirs.sng"), "left by hand");
    // Renaming a profile that is not current leaves the current one.
    EXPECT_EQ(setting(), "Dusk");
    // Creating Cole made it current and its rename carried that to Dusk, so Bryn is now a profile
    // that isn't current. The selected row follows the rename all the same; selected and current
    // are separate.
    ASSERT_TRUE(profile_rename("Bryn", "Bryony"));
    EXPECT_EQ(setting(), "Dusk");
    EXPECT_EQ(profile_selected_row(), profile_index("Bryony"));
}

TEST_F(ProfileStore, ACaseOnlyRenameKeepsOneRecordAndItsSaves) {
    ASSERT_TRUE(profile_create("ann"));
    put_text("save/ann/Keep.sng", "a saved game");
    log_lines.clear();
    ASSERT_TRUE(profile_rename("ann", "Ann"));
    std::vector<std::string> files;
    // Lists the folder instead of asking for each file, since on a file system that ignores case
    // both spellings would be found and the real one would stay unknown.
    for (const plat::DirEntry& e : plat::list_directory(at("characters"))) {
        files.push_back(e.name);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"Ann.spc"})) << "one record, under the new spelling";
    PlayerProfile record;
    ASSERT_TRUE(load_player_profile("Ann", &record));
    EXPECT_STREQ(record.name, "Ann");
    EXPECT_EQ(read_text("save/Ann/Keep.sng"), "a saved game") << "the new name finds its saves";
    // Creation writes no profile.json, so this one comes from the rename, with default values
    // under the new spelling.
    EXPECT_EQ(read_text("profiles/Ann/profile.json"),
              "{\r\n  \"name\": \"Ann\",\r\n  \"lastRace\": \"\",\r\n  \"games\": 0\r\n}\r\n");
    EXPECT_EQ(current_profile_name(), "Ann");
    EXPECT_EQ(log_lines, "profile: ann renamed Ann\nprofile: Ann chosen\n");
}

TEST_F(ProfileStore, RenamingToTheSameTextOrFailingTouchesNothing) {
    ASSERT_TRUE(profile_create("Ann"));
    const std::string before = read_text("characters/Ann.spc");
    log_lines.clear();
    profile_take_changed();
    // The same text counts as success but ends before any work: no write, no log line, no flag. A
    // change of case alone, by contrast, goes through the full rename.
    EXPECT_TRUE(profile_rename("Ann", "Ann"));
    EXPECT_EQ(read_text("characters/Ann.spc"), before);
    EXPECT_EQ(log_lines, "");
    EXPECT_FALSE(plat::directory_exists(at("profiles"))) << "not even the profile's folder is made";
    EXPECT_FALSE(profile_take_changed());
    EXPECT_FALSE(profile_rename("Ann", "Ann?"));
    EXPECT_EQ(profile_error(), "A name cannot hold * \\ / : > < | & + ^ ? \" or -.");
    // A record that no longer reads is refused before anything moves.
    ASSERT_TRUE(plat::write_file_atomic(at("characters/Ann.spc"), "broken"));
    put_text("save/Ann/Keep.sng", "a saved game");
    // The new name is fine here, so the refusal comes from reading the record. It has to come
    // before the saves move, or they would sit under a name with no record.
    EXPECT_FALSE(profile_rename("Ann", "Bryn"));
    EXPECT_EQ(profile_error(), "The profile could not be read.");
    EXPECT_FALSE(plat::file_exists(at("characters/Bryn.spc")));
    EXPECT_EQ(read_text("save/Ann/Keep.sng"), "a saved game");
}

TEST_F(ProfileStore, DeletingTakesTheSavesAndChoosesTheOldestLeft) {
    put_record("First", 10);
    put_record("Second", 20);
    profile_list_reload();
    ASSERT_TRUE(profile_create("Third"));
    // Of these three just the visible .sng file is to go; the other extension and the dot file
    // must stay, and so must their folder.
    put_text("save/Third/A.sng", "damaged or not, the profile's own");
    put_text("save/Third/B.snx", "the other kind");
    put_text("save/Third/.hidden.sng", "hidden");
    put_text("profiles/Third/hotkeys.json", "{}");
    profile_write("Third", PortProfile{"skor", 1, ""});
    put_text("maps/replays/Third.rep", "a replay");
    log_lines.clear();
    profile_take_changed();
    // Third was created now, after times 10 and 20, and is current. Its deletion therefore has to
    // pick a successor, and First with time 10 is the oldest left.
    profile_delete(profile_index("Third"));
    EXPECT_FALSE(plat::file_exists(at("characters/Third.spc")));
    EXPECT_FALSE(plat::file_exists(at("save/Third/A.sng")));
    EXPECT_TRUE(plat::file_exists(at("save/Third/B.snx")));
    EXPECT_TRUE(plat::file_exists(at("save/Third/.hidden.sng")));
    EXPECT_FALSE(plat::file_exists(at("profiles/Third/profile.json")));
    EXPECT_EQ(read_text("profiles/Third/hotkeys.json"), "{}") << "the folder stays with its other files";
    EXPECT_TRUE(plat::file_exists(at("maps/replays/Third.rep")));
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(setting(), "First") << "the oldest profile left becomes current";
    EXPECT_TRUE(profile_take_changed());
    EXPECT_EQ(log_lines, "profile: Third deleted\nprofile: First chosen\n");
    // A profile that is not current goes alone; a row outside the list does nothing.
    profile_write("Second", PortProfile{"skor", 1, ""});
    // Row 1 is Second. Its folder holds nothing but the profile.json written just above, so
    // removing that empties the folder, unlike Third's with its hotkeys.
    profile_delete(1);
    EXPECT_FALSE(plat::directory_exists(at("profiles/Second"))) << "an emptied folder goes";
    EXPECT_EQ(setting(), "First");
    profile_delete(5);
    profile_delete(-1);
    EXPECT_EQ(names(), (std::vector<std::string>{"First"}));
    // The last one leaves no current profile; the local player keeps its name.
    set_local_player_name("First");
    profile_take_changed();
    profile_delete(0);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(setting(), "");
    EXPECT_EQ(current_profile_name(), "");
    // The flag is raised even though no profile takes over, so a caller learns that the current
    // one is gone.
    EXPECT_TRUE(profile_take_changed());
    EXPECT_EQ(std::string(local_player_name), "First");
}

TEST_F(ProfileStore, GamesAndTheLastRaceGoToTheCurrentProfile) {
    // With no current profile both calls must do nothing, not even make a folder for an empty
    // name.
    profile_count_game();
    profile_set_last_race("skor");
    EXPECT_FALSE(plat::directory_exists(at("profiles"))) << "without a current profile nothing is written";
    EXPECT_EQ(current_profile_last_race(), "");
    ASSERT_TRUE(profile_create("Wren"));
    profile_count_game();
    profile_count_game();
    profile_set_last_race("velkar");
    // Each call changes its own member and keeps the other: the race set last leaves the count at
    // 2.
    EXPECT_EQ(read_text("profiles/Wren/profile.json"),
              "{\r\n  \"name\": \"Wren\",\r\n  \"lastRace\": \"velkar\",\r\n  \"games\": 2\r\n}\r\n");
    EXPECT_EQ(current_profile_last_race(), "velkar");
    // The same race writes nothing: a file put in its place stays as it is.
    put_text("profiles/Wren/profile.json", "{\"lastRace\":\"velkar\"}");
    profile_set_last_race("velkar");
    // The file put there lacks the name and games members that a write would add, so unchanged
    // text proves that nothing was written.
    EXPECT_EQ(read_text("profiles/Wren/profile.json"), "{\"lastRace\":\"velkar\"}");
    // The folder is given without a closing slash, unlike the data folder it is built on.
    EXPECT_EQ(current_profile_folder(), at("profiles/Wren"));
    put_text("profiles/Wren/profile.json", "{\"games\":2147483647}");
    // One more would pass the largest signed 32-bit value, so the count must hold there and not
    // wrap to a negative number.
    profile_count_game();
    EXPECT_EQ(profile_read("Wren").games, 2147483647) << "the count stops at the most it holds";
}

}  // namespace

// The import of classic IDs and the first-start flow, laid out headless in 1920 x 1080 frames over a data
// folder, a game folder and a home folder of the test's own, with scripted pointer, keys and typing. The
// IDs are written by the engine's own block writer, as the classic game wrote them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/game_archives.h"
#include "engine/base/player_record.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_profile_import.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/kit_frames.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"

namespace {

std::string log_lines;
// Gathers the log in order, one line each, for the tests to search or compare whole.
void        note_line(const char* line) {
           log_lines += line;
           log_lines += "\n";
}

// An environment variable set for one test and put back after it.
class EnvironmentValue {
public:
    // kept_ is read in the initialiser list, before the body overwrites the variable.
    EnvironmentValue(const char* name, const std::string& value) : name_(name), kept_(plat::get_env(name)) {
        plat::set_env(name, value);
    }
    ~EnvironmentValue() {
        // A variable that was not set is removed again, because set but empty is a different state
        // to those who read it.
        if (kept_) {
            plat::set_env(name_, *kept_);
        } else {
            plat::unset_env(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the fixture passes literals.
    const char*                name_;
    std::optional<std::string> kept_;
};

// What a test wants in a classic ID file. The defaults give a good single-player ID; changing the
// flag, the magic or the size makes the other kinds.
struct Record {
    std::string name;
    // The first three words are the classic episodes, the last three the expansion's.
    uint32_t    progress[6] = {};
    uint32_t    created     = 1614816000;  // 2021-03-04, midday in every time zone but the farthest
    bool        multiplayer = false;
    uint32_t    magic       = kProfileMagic;
    size_t      size        = kProfileSize;  // 52 for the older form
};

// Builds the bytes of an ID file. The block writer needs a FILE, so the record goes through a
// temporary one and is read back. r.size bytes are taken from the start of the record, so it must
// not be larger than PlayerProfile.
std::vector<uint8_t> id_bytes(const Record& r) {
    PlayerProfile record{};
    record.magic       = r.magic;
    record.multiplayer = r.multiplayer ? 1 : 0;
    record.created     = r.created;
    // Cut to the record's field and always ended with a zero, however long the name is.
    std::snprintf(record.name, sizeof record.name, "%s", r.name.c_str());
    // Twelve bytes are three 32-bit words; r.progress + 3 below starts the expansion's half.
    std::memcpy(record.classic_progress, r.progress, 12);
    std::memcpy(record.expansion_progress, r.progress + 3, 12);
    FILE* file = std::tmpfile();
    EXPECT_NE(write_compressed_block(&record, r.size, file), 0u);
    // The position after writing is the length of the block; the rewind is needed before reading
    // it back.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    // A file from tmpfile is removed when it is closed, so nothing stays behind.
    std::fclose(file);
    return bytes;
}

// Three folders stand apart: the data folder with the program's own profiles, the game folder, and
// a home whose documents folder is the second place scanned for IDs. The environment variables
// lead the program to the last two, and the base path to the first.
class ProfileImport : public ::testing::Test, protected test_support::ProfileFrames {
protected:
    void SetUp() override {
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        old_base_ = base;
        kovel_set_base_path(data().c_str());
        // Resets after the base path has moved, so no profile of an earlier test stays in the
        // list.
        profile_store_reset();
        profile_dialogs_reset();
        log_lines.clear();
        set_front_log_listener(&note_line);
        ui_frame_input() = {};
        ui_layout_reset();
        font_load_all();
        ui_draw_begin(1920, 1080);
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
        ASSERT_TRUE(plat::create_directories(home_.path() + ".config"));
        // Names a documents folder other than the usual "Documents", so IDs are found there only
        // if this file is really read.
        ASSERT_TRUE(plat::write_file_atomic(home_.path() + ".config/user-dirs.dirs",
                                            "# written by the test\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));
    }
    void TearDown() override {
        ui_frame_input() = {};
        ui_layout_reset();
        set_front_log_listener(nullptr);
        profile_dialogs_reset();
        profile_store_reset();
        // The open drop-down is global and takes Escape before a dialog does, so one left open
        // would upset the next test.
        front_open_dropdown().clear();
        kovel_set_base_path(old_base_.c_str());
    }

    const std::string& data() const { return settings_.folder(); }
    std::string        game_ids() const { return game_.path() + "characters/"; }
    std::string        documents_ids() const { return home_.path() + "Papers/Dunmarrow/characters/"; }

    // Joins folder and file as they are, so the folder must end in a slash. Existing files are
    // replaced.
    void put_id(const std::string& folder, const std::string& file, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(plat::create_directories(folder));
        ASSERT_TRUE(plat::write_file_atomic(folder + file, bytes.data(), bytes.size()));
    }
    // A profile of this program's own, with its record's progress.
    void put_profile(const std::string& name, const uint32_t (&progress)[6], uint32_t created) {
        Record r{name};
        std::memcpy(r.progress, progress, sizeof progress);
        r.created = created;
        // A profile's record has the same form as a classic ID; only the folder makes it a profile
        // of this program.
        put_id(data() + "characters/", name + ".spc", id_bytes(r));
    }
    // Points into the list itself, so the pointer is good only until the list is built again. Null
    // when the path is not listed.
    const PortClassicId* entry(const std::string& path) {
        for (const PortClassicId& e : classic_id_list()) {
            if (e.path == path) {
                return &e;
            }
        }
        return nullptr;
    }
    // The row number is also the number of the row's controls, such as "pficheck". A path that is
    // not listed fails the test but still returns 0, so the test goes on with the first row.
    uint32_t index_of(const std::string& path) {
        const auto& list = classic_id_list();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].path == path) {
                return static_cast<uint32_t>(i);
            }
        }
        ADD_FAILURE() << path << " is not listed";
        return 0;
    }

private:
    test_support::TestSettingsStore settings_;
    test_support::TempFolder        game_;
    test_support::TempFolder        home_;
    std::string                     old_base_;

protected:
    // Declared after the folders, because members are built in order and these need the paths.
    // They are also destroyed first, so the variables are back before the folders go. All are set
    // before SetUp runs.
    EnvironmentValue game_variable_{"VANTRELL_GAME", game_.path()};
    EnvironmentValue home_variable_{"HOME", home_.path()};
    EnvironmentValue config_variable_{"XDG_CONFIG_HOME", home_.path() + ".config"};
};

TEST_F(ProfileImport, TheDocumentsFolderComesFromTheUsersFolderNames) {
    struct Case {
        const char* dirs;  // null: no user-dirs.dirs at all
        std::string documents;
    };
    const std::string home    = plat::home_folder();
    // Only an absolute path or $HOME is taken: a relative path falls back to Documents, and so
    // does $HOMEWORK, which merely begins like $HOME. Leading blanks and lines for other folders
    // are passed over, and $HOME alone is the home folder itself.
    const Case        cases[] = {
               {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home + "Papers/"},
               {"  XDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n", "/srv/shared docs/"},
               {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
               {"XDG_DOCUMENTS_DIR=relative/docs\n", home + "Documents/"},
               {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", home + "Documents/"},
               {nullptr, home + "Documents/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs != nullptr ? c.dirs : "no file");
        const std::string file = home + ".config/user-dirs.dirs";
        if (c.dirs != nullptr) {
            ASSERT_TRUE(plat::write_file_atomic(file, c.dirs));
        } else {
            // SetUp and the earlier cases wrote the file, so it has to go for the case without
            // one.
            plat::remove_file(file);
        }
        EXPECT_EQ(plat::documents_folder(), c.documents);
    }
}

TEST_F(ProfileImport, TheScanJudgesEachFileAndListsOneIdOnce) {
    Record ann{"Ann", {3, 1, 0, 0, 0, 0}};
    Record bob{"Bob", {1, 0, 0, 0, 0, 0}};
    bob.size = kOldProfileSize;
    Record bob_further{"Bob", {2, 0, 0, 0, 0, 0}};
    Record multi{"Multi", {}};
    multi.multiplayer = true;
    Record magic{"Magic", {}};
    magic.magic                     = 0x11223344;
    std::vector<uint8_t> two_pieces = id_bytes(Record{"Split"});
    // A good ID but for this one byte, so the refusal can only come from it.
    two_pieces[4]                   = 2;
    put_id(game_ids(), "Ann.spc", id_bytes(ann));
    // The same ID as in the game folder but for the letter case of its file name: one entry, not
    // two.
    put_id(documents_ids(), "ANN.spc", id_bytes(ann));
    put_id(game_ids(), "Bob.spc", id_bytes(bob));
    // The same name with other progress is another ID, so both Bobs are listed.
    put_id(documents_ids(), "Bob.spc", id_bytes(bob_further));
    put_id(game_ids(), "Multi.spc", id_bytes(multi));
    put_id(game_ids(), "Magic.spc", id_bytes(magic));
    put_id(game_ids(), "Split.spc", two_pieces);
    // Sizes no ID has. The files are listed all the same, as unreadable and with their size.
    put_id(game_ids(), "Tiny.spc", std::vector<uint8_t>(10, 1));
    put_id(game_ids(), "Large.spc", std::vector<uint8_t>(2000, 1));
    put_id(game_ids(), "ThisNameIsLongerThan24Bytes.spc", id_bytes(Record{"ThisNameIsLongerThan24Bytes"}));
    put_id(game_ids(), "notes.txt", {1, 2, 3});
    // A folder whose name ends like an ID, which the scan must pass over.
    ASSERT_TRUE(plat::create_directories(game_ids() + "Folder.spc"));
    classic_id_scan();

    struct Case {
        std::string path;
        bool        readable;
        uint32_t    size;  // 0: not checked
    };
    const Case cases[] = {
        {game_ids() + "Ann.spc", true, 0},
        {game_ids() + "Bob.spc", true, 0},
        {documents_ids() + "Bob.spc", true, 0},
        {game_ids() + "Multi.spc", false, 0},
        {game_ids() + "Magic.spc", false, 0},
        {game_ids() + "Split.spc", false, 0},
        {game_ids() + "Tiny.spc", false, 10},
        {game_ids() + "Large.spc", false, 2000},
        {game_ids() + "ThisNameIsLongerThan24Bytes.spc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PortClassicId* e = entry(c.path);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->readable, c.readable);
        // No profile exists in this test, so nothing but being readable decides the tick.
        EXPECT_EQ(e->ticked, c.readable) << "a readable ID of a new name comes ticked";
        if (c.size != 0) {
            EXPECT_EQ(e->size, c.size);
        }
    }
    EXPECT_EQ(classic_id_list().size(), std::size(cases))
        << "ANN.spc is Ann again, the folder and the text no ID";
    // Ann and the two Bobs.
    EXPECT_EQ(classic_id_readable_count(), 3);
    const uint32_t bob_first = entry(game_ids() + "Bob.spc")->record.classic_progress[0];
    EXPECT_EQ(bob_first, 1u) << "the older 52-byte form";
    EXPECT_EQ(classic_id_found_text(),
              "3 Dunmarrow IDs found on this computer (Ann, Bob, Bob), with the missions each reached.");
    EXPECT_EQ(classic_id_folders_text(), game_ids() + " and " + documents_ids());

    // The game folder written as the data folder is (letter case aside) is not scanned again; the same
    // folder spelled another way is; a game folder's "characters" is found in any letter case.
    const std::string copied = documents_ids() + "../Copied game/";
    // The path goes up from the documents' "characters", which exists because put_id made it
    // above.
    ASSERT_TRUE(plat::create_directories(copied + "CHARACTERS"));
    struct Folders {
        std::string game;
        std::string first;  // the first folder scanned; empty: only the documents
    };
    const Folders folders[] = {
        {data(), ""},
        {data() + "./", data() + "./characters/"},
        {copied, copied + "CHARACTERS/"},
    };
    for (const Folders& c : folders) {
        SCOPED_TRACE(c.game);
        // Set directly for each case; the fixture's game_variable_ still puts the first value back
        // at the end.
        plat::set_env("VANTRELL_GAME", c.game);
        const std::vector<std::string> scanned = classic_id_scan_folders();
        // The documents are scanned in each case and come last; the game folder, when it counts,
        // comes first.
        ASSERT_EQ(scanned.size(), c.first.empty() ? 1u : 2u);
        if (!c.first.empty()) {
            EXPECT_EQ(scanned.front(), c.first);
        }
        EXPECT_EQ(scanned.back(), documents_ids());
    }
}

TEST_F(ProfileImport, TheImportMergesMakesRefusesAndNeverWritesTheIds) {
    // Each profile meets an ID of its name in a different way: Ann with the same progress, Cara
    // with some words higher and some lower, and the long name with no room for an addition.
    const uint32_t ann_progress[6]  = {3, 1, 0, 0, 0, 0};
    const uint32_t cara_progress[6] = {7, 0, 0, 0, 0, 2};
    const uint32_t name_progress[6] = {1, 0, 0, 0, 0, 0};
    put_profile("Ann", ann_progress, 10);
    put_profile("Cara", cara_progress, 20);
    put_profile("FifteenLetters1", name_progress, 30);
    Record ann{"Ann", {3, 1, 0, 0, 0, 0}};
    Record cara{"Cara", {5, 4, 0, 0, 0, 1}};
    // The name is taken, so it would need " (Classic)" after it, and that is longer than a name
    // may be.
    Record fifteen{"FifteenLetters1", {9, 0, 0, 0, 0, 0}};
    Record dana{"Dana", {2, 0, 0, 0, 0, 0}};
    dana.created = 5;  // older than every profile: the list puts it first
    // The bytes are kept beside the paths, to compare with the files after the import.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> ids = {
        {game_ids() + "Ann.spc", id_bytes(ann)},
        {game_ids() + "Cara.spc", id_bytes(cara)},
        {game_ids() + "Dana.spc", id_bytes(dana)},
        {documents_ids() + "FifteenLetters1.spc", id_bytes(fifteen)},
    };
    for (const auto& [path, bytes] : ids) {
        // parent_folder keeps the final slash, so the rest of the path is the bare file name.
        put_id(plat::parent_folder(path), path.substr(plat::parent_folder(path).size()), bytes);
    }
    // With no current profile the import has to choose one, which is checked below.
    ASSERT_EQ(current_profile_name(), "");
    profile_manager_open();
    frame();
    ASSERT_TRUE(shown("pmfound")) << "readable IDs found";
    key('I');
    ASSERT_TRUE(profile_dialog_state().import_open);
    frame();
    ASSERT_TRUE(shown("pfimport"));

    const uint32_t       ann_row     = index_of(game_ids() + "Ann.spc");
    const uint32_t       cara_row    = index_of(game_ids() + "Cara.spc");
    const uint32_t       fifteen_row = index_of(documents_ids() + "FifteenLetters1.spc");
    // A reference into the list, so the checks after the click see the entry as the click left it.
    const PortClassicId& ann_entry   = classic_id_list()[ann_row];
    EXPECT_TRUE(ann_entry.already);
    EXPECT_FALSE(ann_entry.ticked) << "the same progress comes unticked";
    EXPECT_EQ(ann_entry.choice, kClassicIdSkip);
    EXPECT_TRUE(shown("pfhow", cara_row)) << "a name that is a profile's has its choice";
    EXPECT_FALSE(shown("pfhow", index_of(game_ids() + "Dana.spc")));
    // Four IDs are listed, and Ann is not ticked.
    EXPECT_EQ(classic_id_import_count(), 3) << "Cara, Dana and the fifteen-letter name";

    // Ticking Ann makes her an import under a name of her own.
    click("pficheck", ann_row);
    EXPECT_TRUE(ann_entry.ticked);
    EXPECT_EQ(ann_entry.choice, kClassicIdImportNew);
    EXPECT_EQ(classic_id_import_name(ann_entry), "Ann (Classic)");
    // Cara's progress goes to the profile of her name: her drop-down's second item.
    click("pfhow", cara_row);
    // An item's number is its place in the list plus the stride times the row, so drop-downs of
    // different rows don't share numbers; 1 is the second item.
    click("pfhow_item", static_cast<uint32_t>(1 + kDropdownItemStride * cara_row));
    EXPECT_EQ(classic_id_list()[cara_row].choice, kClassicIdAddProgress);
    // The choice made for Cara leaves the other rows alone.
    EXPECT_EQ(classic_id_list()[fifteen_row].choice, kClassicIdImportNew);
    EXPECT_EQ(classic_id_import_count(), 4);
    log_lines.clear();
    click("pfigo");

    // The dialog closes although one of the four IDs is refused; the refusal is told in the log.
    EXPECT_FALSE(profile_dialog_state().import_open);
    EXPECT_NE(log_lines.find("profile: " + game_ids() + "Ann.spc imported as Ann (Classic)\n"),
              std::string::npos)
        << log_lines;
    EXPECT_NE(log_lines.find("profile: " + game_ids() + "Cara.spc's progress added to Cara\n"),
              std::string::npos);
    EXPECT_NE(log_lines.find("profile: " + documents_ids() +
                             "FifteenLetters1.spc not imported: At most 24 letters.\n"),
              std::string::npos)
        << "17 bytes and \" (Classic)\" are 27";
    EXPECT_NE(log_lines.find("profile: " + game_ids() + "Dana.spc imported as Dana\n"), std::string::npos);
    EXPECT_EQ(current_profile_name(), "Ann (Classic)") << "no profile was current: the first one imported";
    EXPECT_EQ(profile_selected_row(), profile_index("Ann (Classic)"));

    PlayerProfile merged;
    ASSERT_TRUE(load_player_profile("Cara", &merged));
    // Each word takes the higher of the two: 7 over 5, 4 over 0, and 2 over 1 in the expansion.
    // Progress is never lowered by an import.
    const uint32_t want[6] = {7, 4, 0, 0, 0, 2};
    EXPECT_EQ(std::memcmp(merged.classic_progress, want, 12), 0) << "7 kept, 4 raised";
    EXPECT_EQ(std::memcmp(merged.expansion_progress, want + 3, 12), 0);
    PlayerProfile made;
    ASSERT_TRUE(load_player_profile("Dana", &made));
    const uint32_t made_created = made.created, made_first = made.classic_progress[0];
    EXPECT_EQ(made_created, 5u) << "the ID's creation time stays";
    EXPECT_EQ(made_first, 2u);
    const PortProfile dana_json = profile_read("Dana");
    EXPECT_EQ(dana_json.importedFrom, game_ids() + "Dana.spc");
    // The missions come along, but games played start at none.
    EXPECT_EQ(dana_json.games, 0);
    // Created at 5, before Ann's 10, so Dana comes first although she was added last.
    EXPECT_EQ(profile_list().front().name, "Dana") << "the new profile sits by its creation time";

    for (const auto& [path, bytes] : ids) {
        std::vector<uint8_t> now;
        ASSERT_TRUE(plat::read_file(path, now));
        EXPECT_EQ(now, bytes) << path << " is only ever read";
    }
}

TEST_F(ProfileImport, TheImportDialogsRowsAndKeys) {
    // The dialog shows over the manager, which opens it.
    profile_manager_open();
    // Both folders are still without IDs, so the list is empty and the count 0.
    classic_id_import_open();
    frame();
    EXPECT_TRUE(shown("pfimport"));
    EXPECT_EQ(classic_id_import_count(), 0);
    key('I');
    EXPECT_TRUE(profile_dialog_state().import_open) << "nothing to import: I does nothing";
    key(static_cast<int32_t>(plat::kKeyEscape));
    EXPECT_FALSE(profile_dialog_state().import_open);

    // Eleven IDs in a 760-unit box: six rows and a count of the rest.
    for (int i = 0; i < 11; ++i) {
        const std::string name = "Id" + std::to_string(10 + i);
        put_id(game_ids(), name + ".spc", id_bytes(Record{name}));
    }
    // Opening the dialog scans again; without that the files written since would not show.
    classic_id_import_open();
    frame();
    EXPECT_TRUE(shown("pfirow", 5));
    EXPECT_FALSE(shown("pfirow", 6));
    // The count takes in the five IDs that have no row on the screen.
    EXPECT_EQ(classic_id_import_count(), 11);
    // An open drop-down takes Escape first; C closes the dialog after.
    front_open_dropdown() = "something";
    key(static_cast<int32_t>(plat::kKeyEscape));
    // One Escape does one thing: it closed the drop-down and left the dialog.
    EXPECT_TRUE(profile_dialog_state().import_open);
    EXPECT_TRUE(front_open_dropdown().empty());
    key('C');
    EXPECT_FALSE(profile_dialog_state().import_open);
    classic_id_import_open();
    frame();
    key(static_cast<int32_t>(plat::kKeyReturn));
    EXPECT_FALSE(profile_dialog_state().import_open);
    EXPECT_EQ(profile_list().size(), 11u) << "Enter imports";
}

TEST_F(ProfileImport, TheFirstStartFlowAsksForAProfileAndResumes) {
    // With a current profile nothing opens.
    const uint32_t none[6] = {};
    put_profile("Keeper", none, 1);
    profile_list_reload();
    profile_choose(0);
    EXPECT_TRUE(profile_require("skirmish"));
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    // The caller goes straight on, so no target is kept for later.
    EXPECT_EQ(profile_take_resume_target(), "");

    // Profiles on disk but none current: the flow, without the found-IDs panel.
    settings_set_text("vantrell", "profile", "Gone");
    // An ID is there to be found, so the panel is missing only because there are profiles on disk.
    put_id(game_ids(), "Ann.spc", id_bytes(Record{"Ann"}));
    EXPECT_FALSE(profile_require("replays"));
    frame();
    EXPECT_TRUE(shown("pfflow"));
    EXPECT_TRUE(shown("pfscrim"));
    EXPECT_FALSE(shown("pfflowfound"));
    type("Wren");
    click("pfflowok");
    EXPECT_EQ(current_profile_name(), "Wren");
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    // The name given to profile_require comes back once the profile is made, so the front end can
    // go on to where the player was heading.
    EXPECT_EQ(profile_take_resume_target(), "replays");
    EXPECT_EQ(profile_take_resume_target(), "") << "taken once";

    // Cancel drops the target; the next time the field is empty again.
    settings_set_text("vantrell", "profile", "");
    EXPECT_FALSE(profile_require("campaign"));
    frame();
    type("Half");
    click("pfflowno");
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    EXPECT_EQ(profile_take_resume_target(), "");
    EXPECT_FALSE(profile_require("campaign"));
    // "Half" from the cancelled flow must not come back.
    EXPECT_EQ(profile_dialog_state().name_buffer, "");
    key(static_cast<int32_t>(plat::kKeyEscape));
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone) << "Escape cancels too";
    // A refused name keeps the flow up with its reason.
    EXPECT_FALSE(profile_require("campaign"));
    frame();
    type("Wren");
    key(static_cast<int32_t>(plat::kKeyReturn));
    // Wren was made earlier in this test, so the name is refused and the flow stays open for
    // another.
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditFirstStart);
    EXPECT_EQ(profile_error(), "There is already a profile called Wren.");
}

TEST_F(ProfileImport, AFirstStartWithTwoIdsImportsThemAndGoesOn) {
    put_id(game_ids(), "Ann.spc", id_bytes(Record{"Ann", {2, 0, 0, 0, 0, 0}}));
    Record bob{"Bob", {1, 0, 0, 0, 0, 0}};
    // Later than Ann's default time, so the two differ in age as well as in name.
    bob.created = 1700000000;
    put_id(documents_ids(), "Bob.spc", id_bytes(bob));
    // No profile exists yet, neither current nor on disk, which is when the flow offers the IDs it
    // found.
    EXPECT_FALSE(profile_require("skirmish"));
    frame();
    ASSERT_TRUE(shown("pfflowfound"));
    EXPECT_EQ(classic_id_found_text(),
              "2 Dunmarrow IDs found on this computer (Ann, Bob), with the missions each reached.");
    click("pfflowimport");
    ASSERT_TRUE(profile_dialog_state().import_open);
    EXPECT_TRUE(shown("pfimport"));
    // The flow waits under the import: its Enter is the import's.
    log_lines.clear();
    key(static_cast<int32_t>(plat::kKeyReturn));
    // Both IDs are imported before one is chosen, and the choice falls on the first. Had the flow
    // taken the Enter, its empty name field would have been answered instead.
    EXPECT_EQ(log_lines, "profile: " + game_ids() + "Ann.spc imported as Ann\nprofile: " + documents_ids() +
                             "Bob.spc imported as Bob\nprofile: Ann chosen\n");
    EXPECT_EQ(current_profile_name(), "Ann");
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    // The import gave a current profile, which ends the flow just as typing a name would, with the
    // target ready.
    EXPECT_EQ(profile_take_resume_target(), "skirmish");
}

}  // namespace

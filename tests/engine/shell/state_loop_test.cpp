#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/map/mapload.h"
#include "engine/menus/glue.h"
#include "engine/shell/appexi.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/init.h"
#include "engine/shell/language_library.h"
#include "engine/shell/mod_data.h"
#include "engine/video/font.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "port/start/port_survey.h"
#include "tests/support/data_folder.h"
#include "tests/support/screen_fade.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

// An archive of both font sets, open while it lives: every game, even one whose set-up fails, hands the
// menus their set back.
class FontArchive {
public:
    explicit FontArchive(std::vector<fixture::ArchiveFile> files = {}) {
        for (std::vector<fixture::ArchiveFile> set :
             {fixture::menu_font_files(), fixture::game_font_files()}) {
            for (fixture::ArchiveFile& f : set) {
                if (std::none_of(files.begin(), files.end(),
                                 [&](const fixture::ArchiveFile& e) { return e.name == f.name; })) {
                    files.push_back(std::move(f));
                }
            }
        }
        std::string error;
        EXPECT_TRUE(fixture::write_mpq(tmp_ / "Pages.mpq", files, &error)) << error;
        EXPECT_EQ(kovel_archive_open((tmp_ / "Pages.mpq").c_str(), 2000, 0, &archive_), 1);
    }
    ~FontArchive() {
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
    }
    FontArchive(const FontArchive&)            = delete;
    FontArchive& operator=(const FontArchive&) = delete;

private:
    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
};

int slot_line_height(int slot) {
    return font_slots[slot] != nullptr ? font_slots[slot]->bytes[7] : -1;
}

TEST(StateLoop, EachStateLeadsWhereItShould) {
    struct Case {
        int16_t state;
        int16_t next;
        int32_t restart;
    } cases[] = {
        {1, 3, 0},   // a game start goes to the game
        {5, 3, 1},   // a restart keeps the set-up and says so
        {3, 4, 0},   // a game whose set-up fails (no map is chosen) returns to the menus
        {8, 4, 0},   // credits, then the main menu
        {9, 4, 0},   // epilogue, then the main menu
        {10, 4, 0},  // a campaign cinematic with no campaign mission to go on with returns to the menus
        {0, 4, 0},   // the intro, then the menus
    };
    // Earlier tests may have left a map chosen; without one the set-up fails before it reads any data.
    current_map_path[0] = '\0';
    // The credits and the epilogue show their pages in their viewer, which closes as soon as it runs.
    const std::string pages = "</SCREENCENTER>the end</PAGE>";
    const FontArchive archive(
        {{"rez\\credits.bin", builtin_dialog_bytes(*find_builtin_dialog_row("rez\\credits.bin"))},
         {"rez\\crdt_lst.txt", std::vector<uint8_t>(pages.begin(), pages.end())},
         {"rez\\epilog.txt", std::vector<uint8_t>(pages.begin(), pages.end())}});
    dialog_idle_hook = [](DialogControl* viewer) { dialog_close(viewer); };
    for (const Case& c : cases) {
        program_state = c.state;
        restart_flag  = 0;
        glue_screen   = 7;
        engine_state_pass();
        EXPECT_EQ(program_state, c.next) << c.state;
        EXPECT_EQ(restart_flag, c.restart) << c.state;
        if (c.state == 8 || c.state == 9) {
            EXPECT_EQ(glue_screen, 0) << c.state;
        }
    }
    dialog_idle_hook = nullptr;
    test_support::start_faded_in();  // the credits end faded out, as the menus fade in after them
}

// After every game, even one whose set-up fails before it reads any data, the state loop puts away what
// the game's pushes brought: the mod data is the one before the first push again, and the mods log says so.
TEST(StateLoop, AGamesPushesArePutAwayOnceTheGameIsOver) {
    const test_support::TestSettingsStore settings;
    const FontArchive                     fonts;
    current_map_path[0]                   = '\0';
    PortModTables&                 store  = mod_tables();
    const std::vector<std::string> before = store.strings;
    const uint32_t                 index  = store.mod_load_index;
    keep_data_before_pushes();
    store.strings.push_back("Pushed words");
    ++store.mod_load_index;
    pushes_live    = 1;
    last_push_name = "words";
    program_state  = 3;
    engine_state_pass();
    EXPECT_EQ(program_state, 4);
    EXPECT_EQ(pushes_live, 0);
    EXPECT_EQ(store.strings, before);
    EXPECT_EQ(store.mod_load_index, index);
    std::vector<uint8_t> log;
    ASSERT_TRUE(plat::read_file(plat::join_path(settings.folder(), "vantrell_mods.log"), log));
    EXPECT_NE(std::string(log.begin(), log.end())
                  .find("mods: what the game's pushes and its mode brought is put away (words)\n"),
              std::string::npos);
    last_push_name.clear();
}

// A game draws in the game's font set (its smallest font 8 rows high, the menus' 10); once the game is
// over, even one whose set-up failed, the menus draw in theirs again.
TEST(StateLoop, AfterAGameTheMenusDrawInTheirFontSetAgain) {
    const FontArchive fonts;
    current_map_path[0] = '\0';
    load_game_fonts();
    ASSERT_EQ(loaded_font_set, 2);
    ASSERT_EQ(slot_line_height(0), 8);
    program_state = 3;
    engine_state_pass();
    EXPECT_EQ(program_state, 4);
    EXPECT_EQ(loaded_font_set, 1);
    const int menus[kFontSlots] = {10, 14, 16, 16};
    for (int slot = 0; slot < kFontSlots; ++slot) {
        EXPECT_EQ(slot_line_height(slot), menus[slot]) << "slot " << slot;
    }
    free_fonts();
}

TEST(StateLoop, QuitAndUnknownStatesEndWithCodeZeroAfterTheCallbacks) {
    for (int16_t state : {int16_t{2}, int16_t{11}, int16_t{-1}}) {
        EXPECT_EXIT(
            {
                forget_exit_callbacks();
                add_exit_callback([](uint8_t code) { std::fprintf(stderr, "exit callback %d\n", code); });
                program_state = state;
                engine_state_pass();
            },
            ::testing::ExitedWithCode(0), "exit callback 0")
            << state;
    }
}

TEST(StateLoop, MakeFoldersForPath) {
    test_support::TempFolder tmp;
    EXPECT_EQ(make_folders_for_path((tmp / "a/b/c/file.txt").c_str()), 1);
    EXPECT_TRUE(plat::directory_exists(tmp / "a/b/c"));
    EXPECT_EQ(make_folders_for_path(""), 0);
    EXPECT_EQ(make_folders_for_path(nullptr), 0);
    EXPECT_TRUE(plat::write_file_atomic(tmp / "plain", std::string_view("x")));
    EXPECT_EQ(make_folders_for_path((tmp / "plain/inner/f").c_str()), 0);
    EXPECT_EQ(make_folders_for_path(("/" + std::string(300, 'd') + "/f").c_str()), 0);
}

TEST(StateLoop, TheFirstStartIntroClearsOnlyItsBit) {
    classic_options.flags = kOptionIntroNotPlayed | kOptionExpansionIntroNotPlayed;
    play_first_start_intro();
    // Without the expansion's intro file only the classic intro counts.
    EXPECT_EQ(classic_options.flags, kOptionExpansionIntroNotPlayed);
    classic_options.flags = 0;
}

}  // namespace

namespace {

TEST(SurveyProducts, ExitRecordsTheLocaleOfTheProductsThatRan) {
    test_support::TempFolder     tmp;
    test_support::TestDataFolder data_folder;  // the survey writes its log there
    const std::string            old_xdg = plat::get_env("XDG_DATA_HOME").value_or("");
    plat::set_env("XDG_DATA_HOME", tmp.path());
    write_survey_product_files(1);
    const char* folder = survey_folder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::string(folder).rfind(tmp.path(), 0), 0u) << folder;
    std::vector<uint8_t> data;
    ASSERT_TRUE(plat::read_file(std::string(folder) + "MARR/locale", data));
    const uint32_t locale      = locale_code_of_language(language_id());
    const char     expected[4] = {char(locale >> 24), char(locale >> 16), char(locale >> 8), char(locale)};
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string(expected, 4));
    EXPECT_EQ(plat::file_exists(std::string(folder) + "MEXP/locale"), is_expansion_installed());
    if (old_xdg.empty()) {
        plat::unset_env("XDG_DATA_HOME");
    } else {
        plat::set_env("XDG_DATA_HOME", old_xdg);
    }
}

}  // namespace

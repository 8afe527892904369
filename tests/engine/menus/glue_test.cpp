/*
 * Drives the menus through scripted steps fed to the open dialogs and checks which screen and
 * program state they end in. A test fills script, then calls glue_menu_loop or a single screen
 * function; a step that returns false is tried again, so predicates double as waits. Results come
 * back through shared globals such as program_state, glue_screen, expansion_mode and the
 * screens_seen list that note_screen fills. Those globals outlive a run, so loops over several
 * cases set the start state and script_at again before each run. The screen and art set tables are
 * checked directly, without a dialog.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/game/game_setup.h"
#include "engine/menus/gluLogin.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/gluPopup.h"
#include "engine/menus/glue.h"
#include "engine/net/net_glue.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/start/port_observe.h"
#include "tests/engine/menus/glue_stage.h"

namespace {

using namespace glue_stage;
using GlueLoop = GlueStage;

// Looks each screen up in two hops: the screen's row gives an art set number, and that number
// gives the folder. Screens may share a set, as 6 and 22 share set 1. Screen 4 has set 12 with an
// empty folder, and the numbers -1, 25 and 26 get set 0, the same as the main menu.
TEST(GlueTables, ScreensAndArtSets) {
    struct Case {
        int         screen;
        int         art_set;
        const char* art_folder;
    } cases[] = {{0, 0, "glue\\PalMm"},   {5, 11, "glue\\PalNl"},
                 {6, 1, "glue\\PalCs"},   {7, 2, "glue\\PalRv"},
                 {9, 4, "glue\\PalRa"},   {14, 7, "glue\\PalSd"},
                 {17, 10, "glue\\PalVv"}, {19, 6, "glue\\PalAv"},
                 {22, 1, "glue\\PalCs"},  {4, 12, ""},
                 {25, 0, "glue\\PalMm"},  {26, 0, "glue\\PalMm"},
                 {-1, 0, "glue\\PalMm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(glue_screen_row(c.screen).art_set, c.art_set);
        EXPECT_STREQ(glue_art_set(glue_screen_row(c.screen).art_set).folder, c.art_folder);
    }
    // A number as large as 99 still yields a row, and that row has a folder.
    EXPECT_STREQ(glue_screen_row(99).folder, "glue\\generic\\");
    EXPECT_TRUE(glue_art_set(1).classic_data_only);
    EXPECT_EQ(glue_art_set(12).shades[0], 75);
    EXPECT_EQ(glue_art_set(3).shades[0], 50);
}

// The screens a run showed, in order (a screen counts once per run of it).
std::vector<int> screens_seen;
// Makes a step that returns true at once, so it takes one turn and does not hold the script up.
// Only a change from the last noted screen is stored: noting 0, 0, 5, 0 leaves 0, 5, 0.
Step             note_screen() {
                return [](DialogControl*) {
        if (screens_seen.empty() || screens_seen.back() != glue_screen) {
            screens_seen.push_back(glue_screen);
        }
        return true;
    };
}

TEST_F(GlueLoop, TheMainMenusButtonsLeadWhereTheyShould) {
    const struct {
        int     button;
        int16_t state;
    } cases[] = {{kAnswerQuit, 2}, {kAnswerIntro, 0}, {kAnswerCredits, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The loop reports its outcome in program_state, so state 4 has to be put back before the
        // next button is tried.
        program_state = 4;
        script        = {on_screen(0, kAnswerQuit), press(c.button)};
        // The script position is rewound by hand; otherwise the second case would start where the
        // first one stopped.
        script_at     = 0;
        glue_menu_loop();
        EXPECT_EQ(program_state, c.state);
        EXPECT_EQ(open_dialog_count, 0);
    }
}

// A tool loaded with the program drives the menus through the observation table: it sees the open menu
// dialog and presses a control by its id, and the screen acts as on a click; outside the menus both are
// nothing.
TEST_F(GlueLoop, AToolPressesTheMainMenusButtonsThroughTheObservationTable) {
    const ObserveTable* table = qm_observe();
    const struct {
        int     button;
        int16_t state;
    } cases[] = {{kAnswerQuit, 2}, {kAnswerIntro, 0}, {kAnswerCredits, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        program_state = 4;
        // Filled while the menu is open and read after the loop has ended, when only the pointer's
        // value still matters.
        void* seen    = nullptr;
        script        = {on_screen(0, kAnswerQuit), check([&] {
                      seen = table->menu_dialog();
                      EXPECT_EQ(seen, glue_current_dialog);
                      table->press_menu_control(c.button);
                  })};
        script_at     = 0;
        glue_menu_loop();
        EXPECT_NE(seen, nullptr) << "the main menu's dialog";
        EXPECT_EQ(program_state, c.state);
        EXPECT_EQ(open_dialog_count, 0);
        EXPECT_EQ(table->menu_dialog(), nullptr) << "no menu dialog once the menus have ended";
        // A marker value: 77 still standing after the call shows that the press was dropped.
        dialog_result = 77;
        table->press_menu_control(c.button);
        EXPECT_EQ(dialog_result, 77) << "outside the menus the press changes nothing";
        EXPECT_EQ(program_state, c.state);
    }
}

TEST_F(GlueLoop, AnEndedGameShowsTheScoreScreenFirst) {
    // A single-player game that ended without a victory: Continue plays it again.
    for (int16_t state : {int16_t{6}, int16_t{7}}) {
        SCOPED_TRACE(state);
        program_state = state;
        // Starts from screen 0, so a number from 14 to 19 can only come from the way the loop
        // handles the ended game.
        glue_screen   = 0;
        screens_seen.clear();
        script    = {[](DialogControl*) { return glue_screen >= 14 && glue_screen <= 19; }, note_screen(),
                     wait_for(7), press(7)};
        script_at = 0;
        glue_menu_loop();
        EXPECT_EQ(program_state, 5);
        // Element 0 may be read only once the list is known to hold one entry.
        ASSERT_EQ(screens_seen.size(), 1u);
        EXPECT_GE(screens_seen[0], 14);
        EXPECT_LE(screens_seen[0], 19);
    }
}

TEST_F(GlueLoop, TheFirstScreenAndUnknownNumbersEndOnTheMainMenu) {
    // Numbers without a screen show the main menu.
    const struct {
        int16_t state;
        int     screen;
    } cases[] = {{4, 1}, {4, 4}, {4, 23}, {4, 24}, {4, 99}, {4, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.screen);
        program_state = c.state;
        glue_screen   = c.screen;
        screens_seen.clear();
        script    = {on_screen(0, kAnswerQuit), note_screen(), press(kAnswerQuit)};
        script_at = 0;
        glue_menu_loop();
        EXPECT_EQ(program_state, 2);
        EXPECT_EQ(screens_seen, std::vector<int>{0});
    }
}

// Swaps the stage's archive for a copy that lacks the expansion's epilogue, then asks for an
// expansion mission. The loop has to clear expansion_mode and open the main menu instead of
// starting the mission.
TEST_F(GlueLoop, APendingExpansionMissionWithoutTheExpansionReturnsToTheMainMenu) {
    kovel_archive_close(archive_);  // an install without "rez\epilogX.txt"
    std::vector<fixture::ArchiveFile> files;
    for (fixture::ArchiveFile& f : fixture::glue_files(
             {{"rez\\gluMain.bin", builtin_dialog_bytes(*find_builtin_dialog_row("rez\\gluMain.bin"))}})) {
        if (f.name != "rez\\epilogX.txt") {
            files.push_back(std::move(f));
        }
    }
    std::string error;
    ASSERT_TRUE(fixture::write_mpq(tmp_.path() + "/Plain.mpq", files, &error)) << error;
    ASSERT_EQ(kovel_archive_open((tmp_.path() + "/Plain.mpq").c_str(), 2000, 0, &archive_), 1);
    // Detection depends on the epilogue being in an open archive, so it has to follow the swap.
    // The assertion after it confirms the setup before the loop is run.
    detect_expansion();
    ASSERT_FALSE(is_expansion_installed());
    request_mission_start(32, 1, true);
    expansion_mode = 1;
    screens_seen.clear();
    script = {on_screen(0, kAnswerQuit), note_screen(), press(kAnswerQuit)};
    glue_menu_loop();
    EXPECT_EQ(expansion_mode, 0);
    EXPECT_EQ(screens_seen, std::vector<int>{0});
}

}  // namespace

namespace {

// Written by store_profile, a plain function that cannot capture a local variable; the login test
// reads it after the loop.
std::string stored_profile;
void        store_profile(const char* name) {
           stored_profile = name;
}

// Goes from the main menu through the game-mode popup to the login screen, makes the profile Fen,
// reaches the campaign screen, and returns by changing the player and pressing Cancel. Along the
// way it checks the pictures, then at the end the profile file, the stored name and the order of
// screens.
TEST_F(GlueLoop, SinglePlayerLoginMakesAndChoosesANewProfile) {
    set_profile_store(&store_profile);
    std::vector<uint8_t> frames;
    auto                 frame = [&](int expected) {
        // expected is copied, because the step runs after the call that made it has ended; frames
        // is reached by reference, so all pictures land in one list.
        return [&, expected](DialogControl*) {
            refresh_screen();
            // The colour most of the picture shows: the background of the screen's art set.
            int counts[256] = {};
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    ++counts[pixel(x, y)];
                }
            }
            int most = 0;
            // The strict comparison keeps the lower colour number on a tie. Colour 0 is the
            // starting candidate, so the search begins at 1.
            for (int c = 1; c < 256; ++c) {
                most = counts[c] > counts[most] ? c : most;
            }
            frames.push_back(static_cast<uint8_t>(most));

            // An EXPECT only records the mismatch; the step still returns true and the script runs
            // on to its end.
            EXPECT_EQ(most, expected)
                << "screen " << glue_screen << " shows " << counts[most] << " of colour " << most << ", "
                << counts[expected] << " of " << expected;
            return true;
        };
    };
    screens_seen.clear();
    int  waited = 0;
    // True on every third call, which gives the screen a few turns before its picture is taken.
    // Both uses share waited, so the first passes at 3 and the second at 6.
    auto settle = [&waited](DialogControl*) { return ++waited % 3 == 0; };
    // The expected backgrounds follow the art sets of the screens: 0 for the main menu, 11 for
    // login screen 5 and 1 for campaign screen 6. The wait for login_profile_count() to reach 1
    // keeps the script from pressing on before Fen is in the list.
    script = {on_screen(0, kAnswerSingle), settle, frame(fixture::glue_background_colour(0)), note_screen(),
              press(kAnswerSingle),
              // The expansion is installed: the game-mode popup asks which game.
              in_popup(kPopupClassicGame), press(kPopupClassicGame),
              // No profile exists: the login screen asks for a new one at once.
              in_popup(4), note_screen(), type("Fen"), press(kPopupOk), on_screen(5, 8),
              [](DialogControl*) { return login_profile_count() == 1; },
              frame(fixture::glue_background_colour(11)), press(4),
              // The campaign screen of the classic game; changing the player leads back to the login screen,
              // whose Cancel leaves for the main menu.
              on_screen(6, 7), settle, frame(fixture::glue_background_colour(1)), note_screen(), press(9),
              on_screen(5, 8), press(5),
              [](DialogControl*) { return glue_screen == 0 && find(kAnswerQuit) != nullptr; }, note_screen(),
              press(kAnswerQuit)};
    glue_menu_loop();
    EXPECT_EQ(program_state, 2);
    // Screen 5 appears once although it is visited twice, since no note_screen step runs there on
    // the way back.
    EXPECT_EQ(screens_seen, (std::vector<int>{0, 5, 6, 0}));
    EXPECT_STREQ(network_player_name, "Fen");
    // The classic game was chosen in the popup, so the mode is 0 even with the expansion
    // installed.
    EXPECT_EQ(expansion_mode, 0);
    EXPECT_TRUE(plat::file_exists(data_ / "characters/Fen.spc"));
    EXPECT_EQ(stored_profile, "Fen");
    EXPECT_EQ(frames.size(), 3u);
    // The store callback outlives the test unless it is taken out here.
    set_profile_store(nullptr);
}

}  // namespace

namespace {

TEST_F(GlueLoop, WithoutSavedGamesTheLoadScreenOffersNothingToLoad) {
    for (uint8_t expansion : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(expansion);
        expansion_mode   = expansion;
        glue_screen      = 13;
        // Proves that the inspecting step ran: had the screen closed earlier, the checks inside it
        // would have been skipped without a failure.
        bool checked     = false;
        script           = {on_screen(13, 6),
                            [&](DialogControl*) {
                      for (int id : {4, 7}) {
                          EXPECT_NE(find(id)->flags & kCtrlDisabled, 0u) << id;
                      }
                      EXPECT_EQ(list_box_get_count(find(6)), 0);
                      checked = true;
                      return true;
                  },
                            press(5)};
        script_at        = 0;
        // glue_load_game is called directly and not through glue_menu_loop, so the test installs
        // the idle hook itself.
        dialog_idle_hook = &glue_idle_check_return;
        glue_load_game();
        EXPECT_TRUE(checked);
        EXPECT_EQ(glue_screen, expansion != 0 ? 22 : 6) << "Cancel goes back to the campaign screen";
    }
    expansion_mode = 0;
}

}  // namespace

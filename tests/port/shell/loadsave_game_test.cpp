// The Load Game and Save Game dialog in a running fight, stepped frame by frame: a save asked for by name is
// sent and written by the game's next frames and remembered for the next opening; with 128 saves a new name
// is refused with its message while replacing a listed one (asked first, in another case of letters) still
// writes it; a load from the list sends the load command, which opens the save for the restart, and the
// restarted game runs on frame for frame as the game that saved it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/base/game_flags.h"
#include "engine/game/pause.h"
#include "engine/game/saveload.h"
#include "engine/net/game_settings.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/shell/port_loadsave.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"

namespace {

constexpr const char* kPlayer = "Wren";

uint64_t clock_ms = 0;
uint64_t test_clock() {
    return clock_ms;
}

class LoadSaveGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        FightGame::SetUp();
        // A pause an earlier test's game was left in would hold this game's frames (the dialog's own pause is
        // told from the player's by whether the game was paused before it opened).
        if (is_game_paused()) {
            resume_game(false);
        }
        set_game_clock_ticks(&test_clock);
        saved_program_state_ = program_state;
        ASSERT_NO_FATAL_FAILURE(use_save_base(&base_));
        load_save_reset();
    }
    void TearDown() override {
        // A game the load command stopped is not running, but is not ended either: its console and tables
        // are put away here as the end of any game puts them away.
        if (game_begun_ || game_running) {
            finish_game();
        }
        load_save_reset();
        close_saved_game();
        clear_restoring_flag();
        kovel_set_base_path("");
        set_game_clock_ticks(nullptr);
        program_state = saved_program_state_;
        FightGame::TearDown();
    }
    bool begin_new_game() {
        game_begun_ = start_running_player_game(kPlayer);
        return game_begun_;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(run_headless_frames(1), 1);
        }
    }
    void finish_game() {
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        end_game(0);
        game_begun_ = false;
    }
    // frames_until: headless frames one by one, each one run, until `done` holds or `most` frames ran.
    template <class Done>
    void frames_until(Done done, int most) {
        for (int i = 0; i < most && !done(); ++i) {
            frames(1);
        }
    }
    // frames_until_loaded: the frames of the game a load was sent in, until the load command, carried out at
    // its turn's boundary, opened the save and stopped this game's loop for the loaded one (that frame runs
    // no logic: the loop stops before it).
    void frames_until_loaded() {
        for (int i = 0; i < 10 && !is_restoring_saved_game() && game_running; ++i) {
            run_headless_frames(1);
        }
        EXPECT_FALSE(game_running) << "the load stops the game it was sent in";
    }
    std::string save_path(const std::string& name) const {
        return base_ + "/save/" + kPlayer + "/" + name + ".snx";
    }

    std::string base_;

private:
    bool     game_begun_          = false;
    uint32_t saved_program_state_ = 0;
};

// The game the dialog's load restarts runs on as the game that saved it ran on after the save.
TEST_F(LoadSaveGame, ALoadedSaveRunsOnAsTheGameThatSavedIt) {
    ASSERT_TRUE(begin_new_game());
    frames(40);
    open_load_save_in_game(true);
    load_save_state().name = "fen";
    save_under_name();
    ASSERT_TRUE(run_load_save_request()) << load_save_state().message;
    // The frame that runs the save command saves the state it starts from.
    uint64_t at_save = test_support::frame_digest();
    for (int i = 0; i < 10 && !plat::file_exists(save_path("fen")); ++i) {
        at_save = test_support::frame_digest();
        frames(1);
    }
    ASSERT_TRUE(plat::file_exists(save_path("fen")));
    std::vector<uint64_t> after = {test_support::frame_digest()};
    for (int i = 1; i < 30; ++i) {
        frames(1);
        after.push_back(test_support::frame_digest());
    }

    open_load_save_in_game(false);
    select_save(0);
    load_selected_save();
    ASSERT_TRUE(run_load_save_request()) << load_save_state().message;
    frames_until_loaded();
    ASSERT_TRUE(is_restoring_saved_game());
    finish_game();
    enable_game_random(true);
    ASSERT_EQ(start_game(), 1) << saved_game_error();
    enable_game_random(false);
    set_game_clock(&fight_game::still_clock);
    game_running = true;
    run_first_frames();
    set_game_started();
    clear_restoring_flag();
    EXPECT_EQ(test_support::frame_digest(), at_save);
    std::vector<uint64_t> again;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        again.push_back(test_support::frame_digest());
    }
    test_support::expect_same_digests(after, again, "after the load");
}

TEST_F(LoadSaveGame, SaveReplaceAtTheLimitAndLoadInAFight) {
    ASSERT_TRUE(begin_new_game());
    LoadSaveDialog& d = load_save_state();

    open_load_save_in_game(true);
    EXPECT_TRUE(d.entries.empty());
    d.name = "alpha  ";
    save_under_name();
    ASSERT_EQ(d.request, kLoadSaveAskSave);
    EXPECT_TRUE(run_load_save_request()) << d.message;
    EXPECT_FALSE(is_load_save_open()) << "a save that was sent closes the dialog";
    frames_until([&] { return plat::file_exists(save_path("alpha")); }, 10);
    ASSERT_TRUE(plat::file_exists(save_path("alpha"))) << "the command stream wrote the save";

    open_load_save_in_game(true);
    EXPECT_EQ(d.name, "alpha") << "the last save's name comes back";
    ASSERT_EQ(d.entries.size(), 1u);
    EXPECT_EQ(d.entries[0].name, "alpha");
    EXPECT_FALSE(d.entries[0].campaign);
    EXPECT_FALSE(d.entries[0].game_type.empty()) << "the engine's header names the game type";

    // 128 saves: copies of the first.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(save_path("alpha"), bytes));
    for (int i = 1; i < kSaveListRoom; ++i) {
        ASSERT_TRUE(
            plat::write_file_atomic(save_path("copy " + std::to_string(i)), bytes.data(), bytes.size()));
    }
    open_load_save_in_game(true);
    ASSERT_EQ(d.entries.size(), size_t(kSaveListRoom));
    d.name = "one too many";
    save_under_name();
    EXPECT_FALSE(run_load_save_request());
    EXPECT_EQ(d.message, "The profile has 128 saved games, the most it keeps. Delete one to save another.");
    EXPECT_TRUE(is_load_save_open());
    EXPECT_FALSE(plat::file_exists(save_path("one too many")));

    const std::optional<uint64_t> before = plat::file_write_time(save_path("alpha"));
    clock_ms += 5000;
    d.name = "ALPHA";
    save_under_name();
    ASSERT_TRUE(d.confirm_replace) << "a listed name in another case asks first";
    d.confirm_replace = false;
    d.request         = kLoadSaveAskReplace;  // the question's Replace
    EXPECT_TRUE(run_load_save_request()) << d.message;
    frames_until([&] { return plat::file_write_time(save_path("alpha")) != before; }, 10);
    EXPECT_EQ(list_saved_games(nullptr, nullptr), kSaveListRoom) << "replacing added no save";
    EXPECT_NE(plat::file_write_time(save_path("alpha")), before) << "the save was written again";
    EXPECT_FALSE(plat::file_exists(save_path("ALPHA"))) << "under the listed name, not a second file";

    open_load_save_in_game(false);
    select_save(0);
    load_selected_save();
    ASSERT_EQ(d.request, kLoadSaveAskLoad);
    EXPECT_TRUE(run_load_save_request()) << d.message;
    EXPECT_FALSE(is_load_save_open());
    frames_until_loaded();
    EXPECT_TRUE(is_restoring_saved_game()) << "the load command opened the save";
}

}  // namespace

// A single-player game waits under the dialog, as under the game menu it replaced, and goes on once the
// dialog closes; a pause the player made stays when it closes, and a multiplayer game never waits for it;
// with no game running nothing is paused.
TEST_F(LoadSaveGame, ASinglePlayerGameWaitsUnderTheDialogAndGoesOnAfter) {
    // With no game running there is nothing to pause, and nothing is left paused for the next game.
    open_load_save_in_game(true);
    EXPECT_FALSE(is_game_paused());
    load_save_reset();
    EXPECT_FALSE(is_game_paused());

    ASSERT_TRUE(begin_new_game());
    frames(5);
    open_load_save_in_game(true);
    EXPECT_TRUE(is_game_paused());
    close_load_save_dialog();
    EXPECT_FALSE(is_game_paused());

    pause_game();
    open_load_save_in_game(false);
    close_load_save_dialog();
    EXPECT_TRUE(is_game_paused()) << "the player's own pause ended with the dialog";
    resume_game(true);

    multiplayer_game = true;
    open_load_save_in_game(true);
    EXPECT_FALSE(is_game_paused());
    close_load_save_dialog();
    multiplayer_game = false;

    open_load_save_in_game(false);
    load_save_reset();
    EXPECT_FALSE(is_game_paused()) << "a dialog put away by a reset ends its own pause";
    finish_game();
}

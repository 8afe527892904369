// The in-game save and load dialogs over a running single-player fight: a name typed into the save dialog
// becomes a save in the player's folder at the next turn, the load dialog lists it and loads it, a name
// that cannot be a file is refused, replacing a save and deleting one ask first, and the dialogs stay shut
// where saving or loading is not open to the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/dialogs/modeless.h"
#include "engine/dialogs/okcancel.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/menu_stage.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

using fight_game::still_clock;

constexpr const char* kPlayer = "Wren";

// The network texts the dialogs say, each naming what it is about.
std::vector<std::string> dialog_texts() {
    std::vector<std::string> texts(109);
    texts[0]   = "Could not delete %s.";
    texts[1]   = "Could not replace the old save.";
    texts[2]   = "Replace %s?";
    texts[3]   = "Delete %s?";
    texts[4]   = "Too many saves.";
    texts[5]   = "That name cannot be a save.";
    texts[16]  = "\\/:*?\"<>|";
    texts[100] = "The save failed.";
    texts[108] = "Saving game...";
    return texts;
}

class SaveDialogs : public fight_game::FightGameOn<menu_stage::MenuStage> {
protected:
    void SetUp() override {
        // Every archive is written before any opens.
        std::string       error;
        const std::string texts = texts_folder_.path() + "/Texts.mpq";
        ASSERT_TRUE(
            fixture::write_mpq(texts, {{"rez\\network.tbl", fixture::write_tbl(dialog_texts())}}, &error))
            << error;
        FightGameOn::SetUp();
        ASSERT_EQ(kovel_archive_open(texts.c_str(), 3000, 0, &texts_), 1);
        load_network_texts();
        ASSERT_NO_FATAL_FAILURE(use_save_base(&base_));
        saved_program_state_ = program_state;
        program_state        = 3;  // a game plays
    }
    void TearDown() override {
        modeless_dialog_close(true);
        if (game_running) {
            finish_game();
        }
        close_saved_game();
        clear_restoring_flag();
        kovel_set_base_path("");
        free_network_texts();
        kovel_archive_close(texts_);
        program_state = saved_program_state_;
        FightGameOn::TearDown();
    }

    bool begin_new_game() {
        if (!start_player_fight(kPlayer)) {
            return false;
        }
        run_started_game();
        return true;
    }
    void finish_game() {
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
    }
    // The turns that carry the dialogs' commands to their handlers: the menus' pause is over by then.
    void play(int frames) {
        ASSERT_FALSE(game_paused) << "a dialog still holds the game";
        for (int i = 0; i < frames && game_running; ++i) {
            run_headless_frames(1);
        }
    }

    static void type(const std::string& text) {
        for (char c : text) {
            dialog_test::dispatch(kEventChar, 0, 0, static_cast<uint8_t>(c));
        }
    }
    static std::string name_box() {
        DialogControl* box = control(2);
        return box != nullptr && box->text != nullptr ? box->text : "";
    }
    static bool enabled(int id) {
        DialogControl* c = control(id);
        return c != nullptr && (c->flags & kCtrlDisabled) == 0;
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        DialogControl*           list = control(1);
        for (int i = 0; list != nullptr && i < list_box_get_count(list); ++i) {
            out.emplace_back(list_box_get_item_text(list, i));
        }
        return out;
    }
    // The listed save of that name chosen, as a click on its row would.
    static void choose(const std::string& name) {
        const std::vector<std::string> names = listed();
        const auto                     at    = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        list_box_select(control(1), static_cast<int>(at - names.begin()));
    }
    // The box that replaced the dialog says this text.
    static bool asks(const char* text) { return open_has(1, text); }

    std::string save_file(const std::string& name) const {
        return base_ + "/save/" + kPlayer + "/" + name + ".snx";
    }

    test_support::TempFolder texts_folder_;
    std::string              base_;
    KovelArchive*            texts_               = nullptr;
    int16_t                  saved_program_state_ = 0;
};

TEST_F(SaveDialogs, ANameTypedIntoTheSaveDialogIsSavedListedAndLoadedBack) {
    ASSERT_TRUE(begin_new_game());
    play(6);
    open_save_dialog();
    ASSERT_NE(open_modeless_dialog, nullptr);
    EXPECT_TRUE(open_has(4, "Save Game"));
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(enabled(kIdDefault)) << "no name yet";
    EXPECT_FALSE(enabled(3)) << "nothing listed to delete";
    type(" Fen:Hold");  // a blank first and a character of network text 17 are refused
    EXPECT_EQ(name_box(), "FenHold");
    EXPECT_TRUE(enabled(kIdDefault));
    press(kIdDefault);
    EXPECT_EQ(open_modeless_dialog, nullptr) << "the save was sent";
    EXPECT_EQ(ingame_menu_depth, 0);
    EXPECT_FALSE(plat::file_exists(save_file("FenHold"))) << "saving waits for the command's turn";
    play(4);
    ASSERT_TRUE(plat::file_exists(save_file("FenHold")));
    EXPECT_FALSE(wait_dialog_open()) << "the wait box came down with the save";

    // The load dialog lists it; Load needs a choice and sends the load command for it.
    play(10);
    const uint32_t frame_after = frame_counter;
    open_load_dialog();
    ASSERT_NE(open_modeless_dialog, nullptr);
    EXPECT_EQ(listed(), std::vector<std::string>{"FenHold"});
    EXPECT_FALSE(enabled(kIdDefault));
    list_box_select(control(1), 0);
    EXPECT_TRUE(enabled(kIdDefault));
    press(kIdDefault);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    play(4);
    EXPECT_FALSE(game_running) << "the load command stops the game for the restore: " << saved_game_error();
    EXPECT_TRUE(is_restoring_saved_game());
    set_game_clock(nullptr);
    end_game(0);
    enable_game_random(true);
    ASSERT_EQ(start_game(), 1) << saved_game_error();
    enable_game_random(false);
    run_started_game();
    clear_restoring_flag();
    EXPECT_LT(frame_counter, frame_after) << "the game goes on from the save, not from where it was left";
}

TEST_F(SaveDialogs, ReplacingOrDeletingASaveAsksFirstAndARefusedNameIsSaid) {
    ASSERT_TRUE(begin_new_game());
    play(3);
    ASSERT_EQ(save_game(1, "Marsh", 0), 1) << saved_game_error();
    ASSERT_EQ(save_game(2, "Birch", 0), 1) << saved_game_error();
    std::vector<uint8_t> old_marsh;
    ASSERT_TRUE(plat::read_file(save_file("Marsh"), old_marsh));

    // A listed name chosen and saved again: the question, declined, brings the dialog back with the name.
    open_save_dialog();
    ASSERT_EQ(listed(), (std::vector<std::string>{"Marsh", "Birch"})) << "oldest first";
    choose("Marsh");
    EXPECT_EQ(name_box(), "Marsh") << "the chosen save's name goes into the name box";
    EXPECT_TRUE(enabled(3));
    press(kIdDefault);
    ASSERT_TRUE(asks("Replace Marsh?"));
    press(kIdCancel);
    ASSERT_TRUE(open_has(4, "Save Game")) << "declined, the save dialog is back";
    EXPECT_EQ(name_box(), "Marsh");
    // Asked again and confirmed: the save is sent and replaces the old one at its turn.
    press(kIdDefault);
    ASSERT_TRUE(asks("Replace Marsh?"));
    press(kIdDefault);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    play(20);
    std::vector<uint8_t> new_marsh;
    ASSERT_TRUE(plat::read_file(save_file("Marsh"), new_marsh));
    EXPECT_NE(new_marsh, old_marsh) << "saved again at a later frame";

    // Names that cannot be a file: the request is refused, the box says so, and the dialog comes back.
    struct Refused {
        const char* typed;
        const char* said;
    };
    for (const Refused& r :
         {Refused{"CON", "That name cannot be a save."}, Refused{"aux.txt", "That name cannot be a save."}}) {
        open_save_dialog();
        ASSERT_NE(open_modeless_dialog, nullptr) << r.typed;
        type(r.typed);
        press(kIdDefault);
        EXPECT_TRUE(asks(r.said)) << r.typed;
        press(kIdDefault);
        EXPECT_TRUE(open_has(4, "Save Game")) << r.typed;
        EXPECT_EQ(name_box(), r.typed) << "the name comes back to be mended";
        press(kIdCancel);
        play(2);
        EXPECT_FALSE(plat::file_exists(base_ + "/save/" + kPlayer + "/" + r.typed + ".snx")) << r.typed;
    }

    // The name box holds 27 characters.
    open_save_dialog();
    type(std::string(30, 'k'));
    EXPECT_EQ(name_box(), std::string(kSaveNameMaxLength, 'k'));

    // Deleting asks with the save's name; declined keeps it, confirmed removes it and lists the rest.
    choose("Birch");
    press(3);
    ASSERT_TRUE(asks("Delete Birch?"));
    press(kIdCancel);
    EXPECT_TRUE(plat::file_exists(save_file("Birch")));
    ASSERT_TRUE(open_has(4, "Save Game"));
    choose("Birch");
    press(3);
    ASSERT_TRUE(asks("Delete Birch?"));
    press(kIdDefault);
    EXPECT_FALSE(plat::file_exists(save_file("Birch")));
    ASSERT_TRUE(open_has(4, "Save Game"));
    EXPECT_EQ(listed(), std::vector<std::string>{"Marsh"});
    press(kIdCancel);
    EXPECT_EQ(open_modeless_dialog, nullptr) << "opened by itself, the dialog's cancel closes it";
    EXPECT_FALSE(game_paused);
}

TEST_F(SaveDialogs, TheDialogsStayShutWhereSavingOrLoadingIsNotOpen) {
    ASSERT_TRUE(begin_new_game());
    play(2);
    struct Case {
        const char* what;
        bool        multiplayer;
        bool        replay;
        bool        save_opens;
        bool        load_opens;
    };
    for (const Case& c : {Case{"a single-player game", false, false, true, true},
                          Case{"a replay", false, true, false, false}}) {
        replay_playing = c.replay;
        open_save_dialog();
        EXPECT_EQ(open_modeless_dialog != nullptr, c.save_opens) << c.what;
        modeless_dialog_close(true);
        open_load_dialog();
        EXPECT_EQ(open_modeless_dialog != nullptr, c.load_opens) << c.what;
        modeless_dialog_close(true);
        replay_playing = false;
    }
    multiplayer_game = true;
    open_load_dialog();
    EXPECT_EQ(open_modeless_dialog, nullptr) << "no loading in a multiplayer game";
    multiplayer_game = false;
}

}  // namespace

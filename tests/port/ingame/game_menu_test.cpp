// The in-game menu over a running fight with the GPU presenter up (headless, lavapipe): the engine's own
// openings (F10's game menu, the objectives) become panels, keys walk them a kit frame and a game pass at a
// time, F10 closes the whole menu and Escape goes back one, the single-player game stands still while it is
// open, a save asked for in the Save Game dialog closes the menu while a refused one keeps the dialog, the
// keys the game and the window keep, and VANTRELL_GAME_MENU_OPEN acting once.
#include "port/ingame/port_game_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/game_flags.h"
#include "engine/base/program_state.h"
#include "engine/dialogs/alliance_dialogs.h"
#include "engine/dialogs/end_dialogs.h"
#include "engine/dialogs/ingame_dialogs.h"
#include "engine/dialogs/modeless.h"
#include "engine/game/allyfltr.h"
#include "engine/game/gametype.h"
#include "engine/game/pause.h"
#include "engine/game/saveload.h"
#include "engine/game/victory.h"
#include "engine/game/victory_state.h"
#include "engine/net/game_settings.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_loadsave.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/fight_game.h"
#include "tests/support/kit_input.h"
#include "tests/support/presenter_texture.h"

namespace {

constexpr const char* kPlayer = "Wren";

uint64_t clock_ms = 0;
uint64_t test_clock() {
    return clock_ms;
}

std::vector<std::string> log_lines;
void                     hear_log(const char* line) {
                        log_lines.emplace_back(line);
}
bool logged(const std::string& line) {
    for (const std::string& l : log_lines) {
        if (l.find(line) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class GameMenuGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FightGame::SetUp());
        ASSERT_TRUE(test_support::start_presenter_for_test());
        presenter_started_ = true;
        if (is_game_paused()) {
            resume_game(false);
        }
        saved_state_ = program_state;
        ASSERT_NO_FATAL_FAILURE(use_save_base(&base_));
        load_save_reset();
        game_menu_reset();
        set_game_menu_clock(&test_clock);
        theme_apply(0, {});
        theme_palette()  = theme_designed_palette();
        ui_frame_input() = {};
        ui_layout_reset();
        // The new menus on, as a player has them: read again from the variable for this test.
        ::setenv("VANTRELL_FRONT", "1", 1);
        front_shell_reset();
        ASSERT_TRUE(front_menus_enabled());
    }
    void TearDown() override {
        // A test that stopped with the menu open closes it as the engine does, pause and input included.
        if (layer_gamemenu_active()) {
            game_menu_command(1);
        }
        game_menu_reset();
        set_game_menu_clock(nullptr);
        set_front_log_listener(nullptr);
        log_lines.clear();
        victory_state.dialog_open = false;
        reset_end_dialog_state();
        ::unsetenv("VANTRELL_GAME_MENU_OPEN");
        ::setenv("VANTRELL_FRONT", "0", 1);
        front_shell_reset();
        if (begun_ || game_running) {
            if (game_running) {
                stop_game_loop(4);
            }
            set_game_clock(nullptr);
            end_game(0);
        }
        if (is_game_paused()) {
            resume_game(false);
        }
        load_save_reset();
        close_saved_game();
        clear_restoring_flag();
        kovel_set_base_path("");
        program_state    = saved_state_;
        ui_frame_input() = {};
        ui_layout_reset();
        if (presenter_started_) {
            stop_gpu_presenter();
        }
        FightGame::TearDown();
    }
    bool begin() {
        begun_ = start_running_player_game(kPlayer);
        return begun_;
    }
    // One presented frame of the menu's layer with these keys, then the game loop's pass of the menu.
    void frame(std::vector<int32_t> keys = {}, std::string typed = {}) {
        test_support::set_frame_input(0, 0, false, false, std::move(keys), std::move(typed));
        ui_draw_begin(1920, 1080);
        layer_gamemenu_draw(1920, 1080, 0, 0, 1920, 1080);
        game_menu_open_hook();
    }
    void key(int32_t code) { frame({code}); }
    // A click on the element as the last frame laid it out: the press in one frame, the release in the next.
    void click(PortUiId id) {
        const PortLayoutElementData e = ui_element_box(id);
        ASSERT_TRUE(e.found);
        const float x = e.box.x + e.box.w / 2, y = e.box.y + e.box.h / 2;
        for (bool press : {true, false}) {
            test_support::set_frame_input(x, y, press, !press);
            ui_draw_begin(1920, 1080);
            layer_gamemenu_draw(1920, 1080, 0, 0, 1920, 1080);
            game_menu_open_hook();
        }
    }
    std::vector<int32_t> stack() const { return game_menu_model().stack; }
    std::string          save_path(const std::string& name) const {
                 return base_ + "/save/" + kPlayer + "/" + name + ".snx";
    }

    std::string base_;

private:
    bool    begun_             = false;
    bool    presenter_started_ = false;
    int16_t saved_state_       = 0;
};

using Stack = std::vector<int32_t>;

// The running game's type letting alliances change or not, put back as it was at the end of the test.
class AlliancesChangeable {
public:
    explicit AlliancesChangeable(bool on) : kept_(kind()->alliances_changeable) { set(on); }
    ~AlliancesChangeable() { kind()->alliances_changeable = kept_; }
    void set(bool on) { kind()->alliances_changeable = on ? 1 : 0; }

private:
    static GameTemplate* kind() { return reinterpret_cast<GameTemplate*>(game_settings.game_template); }
    uint8_t              kept_;
};

TEST_F(GameMenuGame, TheEnginesOpeningsBecomePanelsAndKeysWalkThem) {
    ASSERT_TRUE(begin());
    open_game_menu();  // what F10 asks of the engine in a game
    ASSERT_EQ(stack(), Stack{kGameMenuMain});
    EXPECT_EQ(open_modeless_dialog, nullptr) << "no classic dialog under the panel";
    EXPECT_TRUE(is_game_paused()) << "a single-player game stands still under the menu";
    EXPECT_TRUE(layer_gamemenu_active());
    EXPECT_TRUE(new_menu_record.open) << "the dialogs know the menu holds the game's keys";

    // Each key is a frame's: the panel asks, the next pass carries it out.
    struct Step {
        int32_t     key;
        Stack       want;
        const char* why;
    };
    const Step steps[] = {
        {'H', {kGameMenuMain, kGameMenuHelp}, "H opens Help"},
        {'H', {kGameMenuMain, kGameMenuHelp, kGameMenuKeys}, "Help's H opens the keystroke list"},
        {plat::kKeyEscape, {kGameMenuMain, kGameMenuHelp}, "Escape goes back one"},
        {plat::kKeyEscape, {kGameMenuMain}, "and one more"},
        {'E', {kGameMenuMain, kGameMenuEnd}, "E: End Mission"},
        {'Q', {kGameMenuMain, kGameMenuEnd, kGameMenuQuit}, "single player quits the mission with Q"},
        {'Z', {kGameMenuMain, kGameMenuEnd, kGameMenuQuit}, "a letter no button has does nothing"},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(stack(), s.want) << s.why;
        EXPECT_TRUE(new_menu_record.open) << s.why;
    }
    // The question's own keys count from its second frame on; Cancel goes back.
    frame();
    key(plat::kKeyEscape);
    EXPECT_EQ(stack(), (Stack{kGameMenuMain, kGameMenuEnd}));

    key(static_cast<int32_t>(plat::kKeyF10));
    EXPECT_TRUE(stack().empty()) << "F10 closes the whole menu from any panel";
    EXPECT_FALSE(new_menu_record.open);
    EXPECT_FALSE(is_game_paused()) << "the engine's close resumes the game";
    EXPECT_FALSE(layer_gamemenu_active());
    EXPECT_FALSE(layer_gamemenu_draw(1920, 1080, 0, 0, 1920, 1080));

    // Back from the only panel: the objectives the engine opened by themselves.
    open_objectives_dialog();
    ASSERT_EQ(stack(), Stack{kGameMenuObjectives});
    EXPECT_TRUE(new_menu_record.open);
    key(plat::kKeyEscape);
    EXPECT_TRUE(stack().empty());
    EXPECT_FALSE(new_menu_record.open);
    EXPECT_FALSE(is_game_paused());
}

TEST_F(GameMenuGame, OptionsOpenTheSettingsDialogOverTheGameAndAcceptWaitsForTheGamesPass) {
    ASSERT_TRUE(begin());
    open_game_menu();
    key('O');
    ASSERT_TRUE(settings_over_game()) << "the options are the Settings dialog";
    EXPECT_EQ(stack(), Stack{kGameMenuMain});
    frame();
    EXPECT_TRUE(ui_element_box(ui_id("setdlg", 0)).found);
    EXPECT_FALSE(ui_element_box(ui_id("dropitem", 0)).found) << "the dialog stands for the panel";
    // F10 is not the menu's while the dialog shows; Escape closes the dialog, and the main panel is back.
    key(static_cast<int32_t>(plat::kKeyF10));
    EXPECT_TRUE(settings_is_open());
    EXPECT_EQ(stack(), Stack{kGameMenuMain});
    key(plat::kKeyEscape);
    EXPECT_FALSE(settings_is_open());
    EXPECT_EQ(stack(), Stack{kGameMenuMain});
    frame();
    EXPECT_TRUE(ui_element_box(ui_id("dropitem", 0)).found);
    // Accept over the game: the dialog stays until the menu's pass of the game loop applies it.
    key('O');
    ASSERT_TRUE(settings_over_game());
    test_support::set_frame_input(0, 0, false, false, {'E'});
    ui_draw_begin(1920, 1080);
    layer_gamemenu_draw(1920, 1080, 0, 0, 1920, 1080);
    EXPECT_TRUE(settings_is_open());
    EXPECT_TRUE(settings_accept_waiting());
    game_menu_open_hook();
    EXPECT_FALSE(settings_is_open());
    EXPECT_FALSE(settings_accept_waiting());
    // The engine's close of the whole menu closes a dialog left open over it.
    key('O');
    ASSERT_TRUE(settings_is_open());
    game_menu_command(1);
    EXPECT_TRUE(stack().empty());
    EXPECT_FALSE(settings_is_open());
    EXPECT_FALSE(is_game_paused());
}

TEST_F(GameMenuGame, ASaveClosesTheMenuAndARefusedOneKeepsTheDialog) {
    ASSERT_TRUE(begin());
    open_game_menu();
    key('S');
    ASSERT_EQ(stack(), (Stack{kGameMenuMain, kGameMenuSave}));
    ASSERT_TRUE(is_load_save_open());
    EXPECT_FALSE(layer_gamemenu_draw(1920, 1080, 0, 0, 1920, 1080))
        << "the dialog above draws itself and takes the keys";
    EXPECT_FALSE(layer_gamemenu_input(plat::kMsgKeyDown, 'A', 0));

    // A name no file may have: the dialog stays with its message, the menu under it.
    load_save_state().name = "..";
    save_under_name();
    game_menu_open_hook();
    EXPECT_TRUE(is_load_save_open()) << load_save_state().message;
    EXPECT_EQ(stack(), (Stack{kGameMenuMain, kGameMenuSave}));

    // Closed without saving: back to the main panel, drawn in the same frame.
    close_load_save_dialog();
    EXPECT_TRUE(layer_gamemenu_draw(1920, 1080, 0, 0, 1920, 1080));
    EXPECT_TRUE(ui_element_box(ui_id("dropitem", 0)).found) << "the main panel shows at once";
    game_menu_open_hook();
    EXPECT_EQ(stack(), Stack{kGameMenuMain});

    key('S');
    load_save_state().name = "beta";
    save_under_name();
    game_menu_open_hook();
    EXPECT_TRUE(stack().empty()) << "a save sent closes the whole menu";
    EXPECT_FALSE(is_load_save_open());
    EXPECT_FALSE(is_game_paused());
    for (int i = 0; i < 10 && !plat::file_exists(save_path("beta")); ++i) {
        EXPECT_EQ(run_headless_frames(1), 1);
    }
    EXPECT_TRUE(plat::file_exists(save_path("beta"))) << "the game's next frames write it";
}

TEST_F(GameMenuGame, KeysWhileAClosedDialogWaitsForThePassReachThePanelBeneath) {
    ASSERT_TRUE(begin());
    open_game_menu();
    key('S');
    ASSERT_EQ(stack(), (Stack{kGameMenuMain, kGameMenuSave}));
    close_load_save_dialog();
    const auto draw = [] {
        ui_draw_begin(1920, 1080);
        return layer_gamemenu_draw(1920, 1080, 0, 0, 1920, 1080);
    };
    // The first frame after the close drops the dialog's closing keys.
    EXPECT_TRUE(layer_gamemenu_input(plat::kMsgKeyDown, plat::kKeyEscape, 0));
    EXPECT_TRUE(draw());
    // A player's Escape in a later frame, before the game's pass went back, is the panel beneath's.
    EXPECT_TRUE(layer_gamemenu_input(plat::kMsgKeyDown, plat::kKeyEscape, 0));
    EXPECT_TRUE(draw());
    game_menu_open_hook();
    EXPECT_EQ(stack(), Stack{kGameMenuMain});
    EXPECT_TRUE(draw());
    game_menu_open_hook();
    EXPECT_TRUE(stack().empty()) << "the main panel's Escape gave the game back";
    EXPECT_FALSE(is_game_paused());
}

TEST_F(GameMenuGame, TheGameAndTheWindowKeepTheirKeys) {
    ASSERT_TRUE(begin());
    open_game_menu();
    struct Case {
        uint32_t    message;
        uint32_t    key;
        int64_t     lparam;
        bool        taken;
        const char* why;
    };
    const Case cases[] = {
        {plat::kMsgKeyDown, plat::kKeyShift, 0, false, "Shift"},
        {plat::kMsgKeyDown, plat::kKeyLeftControl, 0, false, "a side's Ctrl"},
        {plat::kMsgSysKeyDown, plat::kKeyF4, plat::kKeyAltContext, false, "Alt+F4 closes the window"},
        {plat::kMsgSysKeyDown, plat::kKeyF10, 0, true, "F10"},
        {plat::kMsgKeyDown, 'H', plat::kKeyWasDown, true, "a held key is taken"},
        {plat::kMsgKeyDown, plat::kKeyBack, plat::kKeyWasDown, true, "held Backspace"},
        {plat::kMsgChar, 'x', 0, true, "a character"},
        {plat::kMsgChar, 7, 0, true, "a control character"},
        {plat::kMsgMouseMove, 0, (40 << 16) | 30, true, "the pointer"},
    };
    ui_frame_input() = {};
    for (const Case& c : cases) {
        EXPECT_EQ(layer_gamemenu_input(c.message, c.key, c.lparam), c.taken) << c.why;
    }
    const PortUiInput& in = ui_frame_input();
    EXPECT_EQ(in.keys, (std::vector<int32_t>{static_cast<int32_t>(plat::kKeyF10), plat::kKeyBack}))
        << "only Backspace repeats";
    EXPECT_EQ(in.typed, "x");
    EXPECT_EQ(in.pointerX, 30);
    EXPECT_EQ(in.pointerY, 40);

    // Ctrl held as the keyboard has it; the key's own messages are taken off the queue again.
    plat::inject_key(plat::kKeyControl, true, 0);
    EXPECT_FALSE(layer_gamemenu_input(plat::kMsgKeyDown, 'M', 0)) << "Ctrl+M is the game's";
    EXPECT_FALSE(layer_gamemenu_input(plat::kMsgKeyDown, 'S', 0)) << "Ctrl+S is the game's";
    plat::inject_key(plat::kKeyControl, false, 0);
    for (plat::PortWindowMessage m{}; plat::peek_window_message(&m);) {
    }
    plat::reset_key_states();
    EXPECT_TRUE(layer_gamemenu_input(plat::kMsgKeyDown, 'S', 0));

    game_menu_command(1);  // the engine's close
    EXPECT_FALSE(layer_gamemenu_input(plat::kMsgKeyDown, 'S', 0)) << "closed, the menu takes nothing";
}

// The end of the game: the engine's victory and defeat boxes become panels that only an answer (or, for a
// defeat, 20 s) closes.
class GameMenuEnd : public GameMenuGame {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameMenuGame::SetUp());
        log_lines.clear();
        set_front_log_listener(&hear_log);
        victory_state.dialog_open = false;
        reset_end_dialog_state();
        clock_ms = 50000;
    }
};

TEST_F(GameMenuEnd, ADefeatBoxIgnoresF10AndEscapeAndAnswersItselfAfterTwentySeconds) {
    ASSERT_TRUE(begin());
    open_defeat_dialog();  // what the engine opens when the local player has lost
    ASSERT_EQ(stack(), Stack{kGameMenuDefeat});
    EXPECT_EQ(open_modeless_dialog, nullptr) << "no classic box under the panel";
    EXPECT_EQ(game_menu_model().end_row, 5);
    EXPECT_FALSE(game_menu_model().end_second) << "a defeat offers no playing on";
    EXPECT_TRUE(logged("game menu: defeat, text 5"));
    EXPECT_TRUE(is_game_paused());

    frame();
    EXPECT_TRUE(ui_element_box(ui_id("dlgbtn", 0)).found) << "the box's OK";
    EXPECT_FALSE(ui_element_box(ui_id("dlgbtn", 1)).found) << "and nothing else";
    for (int32_t k :
         {static_cast<int32_t>(plat::kKeyF10), static_cast<int32_t>(plat::kKeyEscape), int32_t{'C'}}) {
        key(k);
        EXPECT_EQ(stack(), Stack{kGameMenuDefeat}) << "key " << k << " leaves the box up";
    }
    open_defeat_dialog();
    EXPECT_EQ(stack(), Stack{kGameMenuDefeat}) << "opened once until answered";

    clock_ms += kDefeatDialogMs - 1;
    game_menu_open_hook();
    EXPECT_EQ(stack(), Stack{kGameMenuDefeat}) << "not before 20 s";
    EXPECT_TRUE(game_running);
    clock_ms += 1;
    game_menu_open_hook();
    EXPECT_TRUE(stack().empty()) << "left alone, the box closes";
    EXPECT_FALSE(game_running) << "and the game ends as after the defeat box";
    EXPECT_EQ(next_game_state, 7);
    EXPECT_FALSE(victory_state.dialog_open);
}

TEST_F(GameMenuEnd, ADefeatBoxAnsweredEndsTheGame) {
    ASSERT_TRUE(begin());
    open_defeat_dialog();
    frame();
    key(plat::kKeyReturn);
    EXPECT_TRUE(stack().empty());
    EXPECT_TRUE(logged("game menu: defeat, OK"));
    EXPECT_TRUE(victory_state.dialog_answered);
    EXPECT_FALSE(game_running);
    EXPECT_EQ(next_game_state, 7);
}

TEST_F(GameMenuEnd, AVictoryIsAnsweredByItsButtonAndAnotherDialogLetsItComeBack) {
    ASSERT_TRUE(begin());
    open_victory_dialog();
    ASSERT_EQ(stack(), Stack{kGameMenuVictory});
    EXPECT_EQ(game_menu_model().end_row, 0) << "a single-player victory";
    EXPECT_FALSE(game_menu_model().end_second);
    EXPECT_TRUE(logged("game menu: victory, text 0"));

    // The engine opening another of its dialogs takes the box's place unanswered; the engine may offer it
    // again.
    open_game_menu();
    EXPECT_EQ(stack(), Stack{kGameMenuMain});
    EXPECT_FALSE(victory_state.dialog_open);
    EXPECT_FALSE(victory_state.dialog_answered);
    open_victory_dialog();
    ASSERT_EQ(stack(), Stack{kGameMenuVictory});

    frame();
    key(static_cast<int32_t>(plat::kKeyF10));
    EXPECT_EQ(stack(), Stack{kGameMenuVictory}) << "F10 does not close it";
    clock_ms += 60000;
    game_menu_open_hook();
    EXPECT_EQ(stack(), Stack{kGameMenuVictory}) << "a victory waits however long";
    key('V');
    EXPECT_TRUE(stack().empty());
    EXPECT_TRUE(logged("game menu: victory, OK"));
    EXPECT_TRUE(victory_state.dialog_answered);
    EXPECT_FALSE(victory_state.dialog_open);
    EXPECT_FALSE(game_running);
    EXPECT_EQ(next_game_state, 6);
}

// The alliances over the engine's own list and pending choices: the allied-victory box toggles the pending
// state, Cancel leaves the game's alliances as they were, and the panel opens afresh from them.
TEST_F(GameMenuGame, TheAlliancesEditTheEnginesPendingChoicesAndCancelLeavesThem) {
    ASSERT_TRUE(begin());
    AlliancesChangeable changeable(true);
    open_alliance_dialog();  // what the console's alliance button asks of the engine
    ASSERT_EQ(stack(), Stack{kGameMenuAlliances});
    EXPECT_EQ(open_modeless_dialog, nullptr) << "no classic dialog under the panel";
    EXPECT_TRUE(is_game_paused());
    const GameMenuModel& m = game_menu_model();
    ASSERT_EQ(m.ally_names.size(), static_cast<size_t>(m.alliances.row_count));
    frame();
    for (int32_t i = 0; i < m.alliances.row_count; ++i) {
        const AlliancePanelRow& row = m.alliances.rows[i];
        EXPECT_EQ(ui_element_box(ui_id("gmally", static_cast<uint32_t>(row.player))).found,
                  row.ally_shown != 0)
            << m.ally_names[i];
    }
    EXPECT_TRUE(ui_element_box(ui_id("gmaccept", 0)).found);
    EXPECT_TRUE(ui_element_box(ui_id("gmalliedvictory", 0)).found);

    const bool was_on = allied_victory_on();
    key('V');
    EXPECT_EQ(allied_victory_on(), !was_on) << "V toggles the pending box";
    EXPECT_EQ(stack(), Stack{kGameMenuAlliances});
    key('C');
    EXPECT_TRUE(stack().empty()) << "Cancel from the only panel closes the menu";
    EXPECT_FALSE(is_game_paused());

    changeable.set(false);
    open_alliance_dialog();
    EXPECT_EQ(allied_victory_on(), was_on) << "the cancelled edit is gone at the next opening";
    EXPECT_EQ(game_menu_model().alliances.locked, 1) << "a game type that locks alliances";
    frame();
    key('V');
    EXPECT_EQ(allied_victory_on(), was_on) << "V does nothing while the box is disabled";
    click(ui_id("gmcancel", 0));
    EXPECT_TRUE(stack().empty()) << "the Cancel button as a click";
}

// A game whose type lets alliances change: the allied-victory box is the player's, and Accept sends it as
// the game's own alliance command, which the game's next frames carry out.
TEST_F(GameMenuGame, AcceptedAlliancesReachTheGameThroughItsCommands) {
    ASSERT_TRUE(begin());
    AlliancesChangeable changeable(true);
    ASSERT_TRUE(alliances_allowed()) << "the demo game's template is not locked";
    open_alliance_dialog();
    ASSERT_EQ(stack(), Stack{kGameMenuAlliances});
    EXPECT_FALSE(allied_victory_on());
    frame();
    click(ui_id("gmalliedvictory", 0));
    EXPECT_TRUE(allied_victory_on()) << "the box as a click";
    key('A');
    EXPECT_TRUE(stack().empty()) << "Accept from the only panel closes the menu";
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(run_headless_frames(1), 1);
    }
    open_alliance_dialog();
    EXPECT_TRUE(allied_victory_on()) << "read back from the game's alliances";
    key(plat::kKeyEscape);
}

// The messaging panel: the engine's recipients as rows, the choice made by a click (Allies only while the
// game lets alliances change), and Accept telling the engine; the next opening starts from its choice.
TEST_F(GameMenuGame, TheMessagingChoiceGoesToTheEngineOnAccept) {
    ASSERT_TRUE(begin());
    AlliancesChangeable changeable(false);
    reset_recipient_choice();
    open_message_dialog();
    ASSERT_EQ(stack(), Stack{kGameMenuMessaging});
    EXPECT_EQ(open_modeless_dialog, nullptr);
    const GameMenuModel& m = game_menu_model();
    EXPECT_EQ(m.recipient_choice, kPanelSelectAll) << "a new game's chat goes to everyone";
    EXPECT_EQ(m.recipient_names.size(), static_cast<size_t>(m.recipients.item_count));
    frame();
    for (size_t i = 0; i < m.recipient_names.size(); ++i) {
        EXPECT_TRUE(ui_element_box(ui_id("gmmsg", static_cast<uint32_t>(i))).found);
    }
    ASSERT_TRUE(ui_element_box(ui_id("gmmsg", 9)).found) << "Everyone";
    click(ui_id("gmmsg", 8));
    EXPECT_EQ(m.recipient_choice, kPanelSelectAll) << "Allies is disabled while alliances are locked";
    key(plat::kKeyEscape);
    EXPECT_TRUE(stack().empty());

    changeable.set(true);
    open_message_dialog();
    frame();
    click(ui_id("gmmsg", 8));
    EXPECT_EQ(m.recipient_choice, kPanelSelectAllies);
    EXPECT_EQ(chat_recipient_choice(), kRecipientEveryone) << "nothing told before Accept";
    key(plat::kKeyEscape);
    EXPECT_EQ(chat_recipient_choice(), kRecipientEveryone) << "Escape tells nothing";

    open_message_dialog();
    EXPECT_EQ(m.recipient_choice, kPanelSelectAll);
    frame();
    click(ui_id("gmmsg", 8));
    key('A');
    EXPECT_TRUE(stack().empty()) << "Accept closes the only panel";
    EXPECT_EQ(chat_recipient_choice(), kRecipientAllies);
    open_message_dialog();
    EXPECT_EQ(m.recipient_choice, kPanelSelectAllies) << "the engine's choice";
    key(plat::kKeyEscape);
    reset_recipient_choice();
}

// A network game's victory offers playing on: its second button answers the engine so, and the game runs on.
TEST_F(GameMenuEnd, ANetworkVictoryMayPlayOn) {
    ASSERT_TRUE(begin());
    struct NetworkGame {
        NetworkGame() { multiplayer_game = true; }
        ~NetworkGame() { multiplayer_game = false; }
    } network;
    open_victory_dialog();
    ASSERT_EQ(stack(), Stack{kGameMenuVictory});
    EXPECT_EQ(game_menu_model().end_row, 1) << "a network game's victory";
    EXPECT_TRUE(game_menu_model().end_second);
    frame();
    EXPECT_TRUE(ui_element_box(ui_id("dlgbtn", 1)).found) << "Continue Playing";
    key('C');
    EXPECT_TRUE(stack().empty());
    EXPECT_TRUE(logged("game menu: victory, Continue Playing"));
    EXPECT_TRUE(victory_state.dialog_answered);
    EXPECT_TRUE(game_running) << "the game plays on";
}

TEST_F(GameMenuGame, TheOpenVariableActsOnceAfterThreeSeconds) {
    ::setenv("VANTRELL_GAME_MENU_OPEN", "OBJECTIVES", 1);
    game_menu_reset();
    ASSERT_TRUE(begin());
    clock_ms = 10000;
    game_menu_open_hook();
    clock_ms += 2999;
    game_menu_open_hook();
    EXPECT_TRUE(stack().empty()) << "not before 3 s";
    clock_ms += 1;
    game_menu_open_hook();
    EXPECT_EQ(stack(), Stack{kGameMenuObjectives}) << "the name in any case";
    key(plat::kKeyEscape);
    EXPECT_TRUE(stack().empty());
    clock_ms += 10000;
    game_menu_open_hook();
    game_menu_open_hook();
    EXPECT_TRUE(stack().empty()) << "once a process";

    ::setenv("VANTRELL_GAME_MENU_OPEN", "armoury", 1);
    game_menu_reset();
    game_menu_open_hook();
    clock_ms += 3000;
    game_menu_open_hook();
    EXPECT_TRUE(stack().empty()) << "a name that names no panel opens nothing";
}

// The dialog files and the panel names, without regard to case; what the menu leaves to the classic dialogs.
TEST(GameMenuRows, FilesAndNamesFindTheirPanels) {
    struct Case {
        const char* file;
        int32_t     panel;  // -1: none
        bool        shown;
    };
    const Case cases[] = {
        {"rez\\gamemenu.bin", kGameMenuMain, true},
        {"REZ\\GameMenu.BIN", kGameMenuMain, true},
        {"rez\\quitrepl.bin", kGameMenuQuit, true},
        {"rez\\help.bin", kGameMenuKeys, true},
        {"rez\\savegame.bin", kGameMenuSave, true},
        {"rez\\snd_dlg.bin", kGameMenuOptions, false},
        {"rez\\wmission.bin", kGameMenuVictory, true},
        {"rez\\lmission.bin", kGameMenuDefeat, true},
        {"rez\\msgfltr.bin", kGameMenuMessaging, true},
        {"rez\\teamfltr.bin", kGameMenuAlliances, true},
        {"rez\\nothing.bin", -1, false},
    };
    for (const Case& c : cases) {
        const GameMenuDialogRow* row = game_menu_row_of_file(c.file);
        EXPECT_EQ(row != nullptr ? row->panel : -1, c.panel) << c.file;
        EXPECT_EQ(row != nullptr && game_menu_panel_shown(row->panel), c.shown) << c.file;
    }
    EXPECT_EQ(game_menu_row_of_file(nullptr), nullptr);
    EXPECT_STREQ(game_menu_row_of_file("rez\\video.bin")->settings_tab, "graphics");
    ASSERT_NE(game_menu_row_of_name("OPTIONS"), nullptr);
    EXPECT_EQ(game_menu_row_of_name("Quit")->file, std::string("rez\\quit2mnu.bin")) << "the first row";
    EXPECT_EQ(game_menu_row_of_name("armoury"), nullptr);
    EXPECT_FALSE(game_menu_take_dialog("rez\\gamemenu.bin")) << "no game runs here";
    EXPECT_FALSE(game_menu_take_dialog(nullptr));
}

TEST(GameMenuRows, TheItemsFollowTheEnginesPermissions) {
    const char*   back = nullptr;
    GameMenuState a{};
    a.can_save                     = 1;
    a.save_blocked                 = 1;
    std::vector<GameMenuItem> main = game_menu_items(kGameMenuMain, a, &back);
    ASSERT_EQ(main.size(), 8u);
    EXPECT_STREQ(back, "Return to Game");
    EXPECT_TRUE(main[0].shown);
    EXPECT_FALSE(main[0].enabled) << "Save Game shown but disabled while saving is blocked";
    EXPECT_FALSE(main[1].shown) << "no load offered";

    struct Kind {
        uint32_t    kind;
        const char* label;
        int32_t     key;
    };
    for (const Kind& k : {Kind{0, "Quit Mission", 'Q'}, Kind{1, "Surrender", 'S'}, Kind{2, "Victory", 'V'},
                          Kind{3, "Quit (Draw)", 'Q'}, Kind{4, "Exit Replay", 'E'}}) {
        a.quit_kind                   = k.kind;
        std::vector<GameMenuItem> end = game_menu_items(kGameMenuEnd, a, &back);
        ASSERT_EQ(end.size(), 3u);
        EXPECT_STREQ(end[1].label, k.label);
        EXPECT_EQ(end[1].key, k.key) << k.label;
        EXPECT_STREQ(back, "Previous");
    }
}

// The help lines as pairs, and the split of the keystroke list into two columns.
TEST(GameMenuKeys, LinesSplitAtTheirDashAndTheListAtItsMiddleBlank) {
    using Line = GameMenuKeyLine;
    EXPECT_EQ(game_menu_key_line("F10 - Game Menu"), (Line{"F10", "Game Menu"}));
    EXPECT_EQ(game_menu_key_line("Alt+X - exit dunmarrow"), (Line{"Alt+X", "Exit Program"}));
    EXPECT_EQ(game_menu_key_line("Unit orders"), (Line{"", "Unit orders"}));
    EXPECT_EQ(game_menu_key_line(" - "), (Line{"", ""}));
    EXPECT_EQ(game_menu_key_line("a - b - c"), (Line{"a", "b - c"})) << "the first dash";

    const Line blank{"", ""}, row{"K", "d"};
    struct Case {
        std::vector<Line> keys;
        int32_t           split;
    };
    const Case cases[] = {
        {{row, row, row}, -1},
        {{row, row, blank, row, row}, 2},
        {{row, blank, row, row, blank, row}, 4},  // |2-6| = 4, |8-6| = 2
        {{row, row, blank, row, blank, row}, 2},  // |4-6| = 2 = |8-6|: the earliest
        {{blank, row, row, row, row, blank, row}, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game_menu_key_split(c.keys), c.split);
    }
    EXPECT_EQ(locale_lines_to_utf8("one\r\ntwo\n"), "one\ntwo\n");
    EXPECT_EQ(locale_lines_to_utf8(nullptr), "");
}

}  // namespace

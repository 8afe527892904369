// The in-game menus over a headless single-player game: F10's menu chain, the sound and speed option
// dialogs with their snapshot and delayed volumes, the CPU throttle, the options' round trip through the
// settings store, the pause a menu holds, and the events a menu keeps from the game.
#include "engine/dialogs/game_menu.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/program_state.h"
#include "engine/dialogs/game_dialog_events.h"
#include "engine/dialogs/net_dialogs.h"
#include "engine/dialogs/okcancel.h"
#include "engine/dialogs/snd_dlgs.h"
#include "engine/game/game_events.h"
#include "engine/game/game_input.h"
#include "engine/game/selection_box.h"
#include "engine/game/victory.h"
#include "engine/map/view_services.h"
#include "engine/menus/glue.h"
#include "engine/net/CommandExec.h"
#include "engine/net/GameCommand.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_slots.h"
#include "engine/shell/classic_registry.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "tests/support/event_watch.h"
#include "tests/support/menu_stage.h"
#include "tests/support/queued_commands.h"

namespace {

using menu_stage::MenuStage;

class GameMenu : public MenuStage {};

bool same_options(const ClassicOptions& a, const ClassicOptions& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

DialogControl* slider(int id) {
    return dialog_find_control(open_modeless_dialog, id);
}

TEST_F(GameMenu, TheChainGoesBackToItsParentAndTheGameMenuEndsIt) {
    open_game_menu();
    ASSERT_NE(open_modeless_dialog, nullptr);
    EXPECT_TRUE(open_has(6, "End Mission"));
    EXPECT_EQ(ingame_menu_depth, 1);
    EXPECT_TRUE(game_paused) << "a single-player game pauses under the menu";
    EXPECT_TRUE(shown(2)) << "load is offered in single player";
    EXPECT_FALSE(shown(7)) << "the menu's own pause leaves nothing to pause";

    press(3);  // options
    EXPECT_TRUE(open_has(1, "Game Speed"));
    EXPECT_FALSE(shown(4)) << "the network options are for multiplayer games";
    EXPECT_EQ(ingame_menu_depth, 2);
    press(kIdCancel);
    EXPECT_TRUE(open_has(6, "End Mission")) << "cancelled, the options go back to the game menu";
    press(6);  // end mission
    press(1);  // restart
    EXPECT_TRUE(open_has(-2, "Restart"));
    press(kIdCancel);
    EXPECT_TRUE(open_has(3, "Exit Program")) << "back to the end-mission menu";
    press(1);
    press(kIdDefault);
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(queued_commands()[0][0], kCmdRestart);
    EXPECT_EQ(open_modeless_dialog, nullptr) << "restarting closes the menus";
    EXPECT_EQ(ingame_menu_depth, 0);
    EXPECT_FALSE(game_paused);
    EXPECT_FALSE(ingame_input_held());

    // Opened by its own key the options menu has no parent: its cancel closes it.
    open_options_menu();
    EXPECT_EQ(ingame_menu_depth, 1);
    press(kIdCancel);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_EQ(ingame_menu_depth, 0);

    open_game_menu();
    press(kIdCancel);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_FALSE(game_paused);
}

// The help menu's tips and a single-player game left for the menus' own screens tell the menus once each:
// the tips open, and the menus' loop comes back to the expansion's return screen.
TEST_F(GameMenu, TheTipsAndAGameLeftForTheMenusTellTheMenusOnce) {
    test_support::EventWatch<TipsAsked, TipsAskedPlace>               tips(tips_asked);
    test_support::EventWatch<GameLeftForMenus, GameLeftForMenusPlace> left(game_left_for_menus);
    EXPECT_TRUE(tips.filled(TipsAskedPlace::menus));
    EXPECT_TRUE(left.filled(GameLeftForMenusPlace::menus));
    open_help_menu();
    ASSERT_NE(open_modeless_dialog, nullptr);
    press(2);  // tips
    EXPECT_EQ(tips.heard.size(), 1u);
    EXPECT_TRUE(left.heard.empty());

    const int32_t kept_screen    = glue_screen;
    const uint8_t kept_expansion = expansion_mode;
    glue_screen                  = 0;
    expansion_mode               = 0;
    leave_game();
    EXPECT_TRUE(left.heard.empty()) << "the classic game's leave shows the score screen";
    expansion_mode = 1;
    leave_game();
    EXPECT_EQ(left.heard.size(), 1u);
    EXPECT_EQ(glue_screen, 22);
    glue_screen    = kept_screen;
    expansion_mode = kept_expansion;
}

TEST_F(GameMenu, ThePauseIsRenewedAcrossTheChainNotStacked) {
    dialog_test::clock_now = 1000;
    open_game_menu();
    const uint32_t before  = paused_seconds_left_out;
    dialog_test::clock_now = 3700;
    press(3);
    EXPECT_EQ(paused_seconds_left_out - before, 2u) << "the pause before the switch is off the game clock";
    EXPECT_TRUE(game_paused);
    dialog_test::clock_now = 4800;
    press(kIdCancel);
    press(kIdCancel);
    EXPECT_EQ(paused_seconds_left_out - before, 3u) << "only the second pause's own second is added";
    EXPECT_FALSE(game_paused);
}

TEST_F(GameMenu, AMenuSwallowsPressesButNotReleases) {
    open_game_menu();
    const struct {
        uint16_t type;
        uint16_t key;
        int      taken;
    } cases[] = {
        {kEventKeyDown, 'Z', 1}, {kEventKeyRepeat, 'Z', 1}, {kEventChar, 'z', 1},
        {kEventKeyUp, 'Z', 0},   {kEventMiddleDown, 0, 0},  {kEventWheelUp, 0, 0},
        {kEventLeftDown, 0, 1},  {kEventLeftUp, 0, 1},      {kEventRightDown, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Far from every control, so that only the menu's own handling answers.
        EXPECT_EQ(dialog_test::dispatch(c.type, 2, 470, c.key), c.taken);
    }
    EXPECT_NE(open_modeless_dialog, nullptr);
}

TEST_F(GameMenu, F10ThenOptionsThenSoundAppliesAfterFiveQuietTicksAndCancelRestores) {
    const ClassicOptions before = classic_options;
    open_game_menu();
    press(3);
    press(2);  // sound
    ASSERT_NE(slider(1), nullptr);
    EXPECT_EQ(scroll_bar_get_pos(slider(1)), 25);
    EXPECT_EQ(scroll_bar_get_pos(slider(2)), 50);
    EXPECT_NE(slider(1)->flags & kCtrlDisabled, 0u) << "no sound started: the sliders are disabled";

    scroll_bar_set_pos(slider(1), 40);
    ticks(4);
    EXPECT_EQ(classic_options.music_volume, 25u) << "the dialog's own count runs from its opening";
    ticks(1);
    EXPECT_EQ(classic_options.music_volume, 40u);
    scroll_bar_set_pos(slider(1), 70);
    scroll_bar_set_pos(slider(2), 10);
    ticks(3);
    scroll_bar_set_pos(slider(1), 80);  // a running count is not restarted
    ticks(1);
    EXPECT_EQ(classic_options.music_volume, 40u);
    ticks(1);
    EXPECT_EQ(classic_options.music_volume, 80u);
    EXPECT_EQ(classic_options.sound_volume, 10u);

    press(3);  // unit speech off
    EXPECT_EQ(classic_options.flags & kOptionUnitSpeech, 0u);
    press(kIdCancel);
    EXPECT_TRUE(same_options(classic_options, before)) << "cancel restores what the dialog found";
    EXPECT_TRUE(open_has(1, "Game Speed")) << "the options menu shows again";
    EXPECT_EQ(options_dialog_count, 0);

    press(2);
    scroll_bar_set_pos(slider(2), 90);
    press(6);  // transmission texts on
    press(kIdDefault);
    EXPECT_EQ(classic_options.sound_volume, 90u) << "OK takes the sliders at once";
    EXPECT_NE(classic_options.flags & kOptionTransmissionTexts, 0u);
    EXPECT_TRUE(open_has(1, "Game Speed"));
    EXPECT_EQ(ingame_menu_depth, 1) << "a confirmed option dialog leaves the options menu as the chain";
}

// The network options: the current latency is chosen when the dialog opens, OK sends the chosen one, Cancel
// sends nothing, and either way the options menu shows again; opened by itself it just closes.
TEST_F(GameMenu, TheNetworkDialogSendsTheChosenLatencyAndGoesBackToTheOptions) {
    const int32_t saved_latency = latency_turns;
    latency_turns               = 1;
    open_game_menu();
    press(3);  // options
    press(4);  // network
    ASSERT_TRUE(open_has(1, "Low Latency"));
    EXPECT_EQ(control(1)->value, 0u);
    EXPECT_EQ(control(2)->value, 1u) << "the current latency";
    EXPECT_EQ(control(3)->value, 0u);
    press(3);
    EXPECT_EQ(control(2)->value, 0u);
    press(kIdDefault);
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(queued_commands()[0], (std::vector<uint8_t>{kCmdLatency, 2}));
    EXPECT_TRUE(open_has(1, "Game Speed")) << "the options menu shows again";

    press(4);
    press(1);
    press(kIdCancel);
    EXPECT_EQ(queued_commands().size(), 1u) << "a cancelled choice sends nothing";
    EXPECT_TRUE(open_has(1, "Game Speed"));
    press(kIdCancel);
    EXPECT_EQ(open_modeless_dialog, nullptr)
        << "after a confirmed option dialog the options menu ends the chain";

    open_latency_dialog();
    press(kIdDefault);
    EXPECT_EQ(queued_commands().size(), 2u);
    EXPECT_EQ(open_modeless_dialog, nullptr) << "opened by itself it closes";
    EXPECT_EQ(options_dialog_count, 0);
    latency_turns = saved_latency;
}

TEST_F(GameMenu, TheSoundDialogOpenedByItselfClosesWhenDone) {
    open_sound_dialog();
    ASSERT_NE(slider(1), nullptr);
    press(kIdDefault);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_FALSE(game_paused);
    EXPECT_EQ(options_dialog_count, 0);
}

TEST_F(GameMenu, TheSpeedDialogSendsItsSpeedOnlyWhenConfirmedAndOnlyInSinglePlayer) {
    open_speed_dialog();
    EXPECT_EQ(scroll_bar_get_pos(slider(1)), 4);
    EXPECT_EQ(slider(1)->flags & kCtrlDisabled, 0u);
    scroll_bar_set_pos(slider(1), 6);
    scroll_bar_set_pos(slider(2), 1);
    scroll_bar_set_pos(slider(3), 5);
    EXPECT_EQ(classic_options.mouse_scroll_speed, 1u) << "the scroll speeds change at once";
    EXPECT_EQ(classic_options.key_scroll_speed, 5u);
    EXPECT_EQ(classic_options.game_speed, 4u) << "the game speed waits for the command";
    press(kIdDefault);
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(queued_commands()[0], (std::vector<uint8_t>{kCmdGameSpeed, 6}));

    // Cancelled, nothing is sent and the scroll speeds come back.
    open_speed_dialog();
    scroll_bar_set_pos(slider(2), 6);
    press(kIdCancel);
    EXPECT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(classic_options.mouse_scroll_speed, 1u);

    // In a multiplayer game the speed is not the player's: the slider is disabled and OK sends nothing; the
    // scroll sliders edit the multiplayer pair.
    empty_turn_buffer();
    multiplayer_game                               = true;
    classic_options.multiplayer_mouse_scroll_speed = 2;
    open_speed_dialog();
    EXPECT_NE(slider(1)->flags & kCtrlDisabled, 0u);
    EXPECT_EQ(scroll_bar_get_pos(slider(2)), 2);
    scroll_bar_set_pos(slider(2), 0);
    press(kIdDefault);
    EXPECT_TRUE(queued_commands().empty());
    EXPECT_EQ(classic_options.multiplayer_mouse_scroll_speed, 0u);
    EXPECT_EQ(classic_options.mouse_scroll_speed, 1u);
    EXPECT_FALSE(game_paused) << "a multiplayer game runs on under its dialogs";
}

TEST_F(GameMenu, TheCpuThrottleFlipsKeepsOnOkAndComesBackOnCancel) {
    set_cpu_throttle(false);
    open_speed_dialog();
    EXPECT_EQ(control(4)->value, 0u);
    press(4);
    EXPECT_TRUE(cpu_throttle_on());
    press(kIdDefault);
    EXPECT_TRUE(cpu_throttle_on());
    open_speed_dialog();
    EXPECT_EQ(control(4)->value, 1u) << "the check mark shows the throttle";
    press(4);
    EXPECT_FALSE(cpu_throttle_on());
    press(kIdCancel);
    EXPECT_TRUE(cpu_throttle_on()) << "cancel gives back the throttle the dialog found";
    set_cpu_throttle(false);
}

TEST_F(GameMenu, TheCpuThrottleIsKeptOnlyByAnOrderlyExit) {
    PortSettings store(tmp_.path());
    set_cpu_throttle(true);
    read_cpu_throttle(store);
    EXPECT_TRUE(cpu_throttle_on()) << "an absent value leaves the throttle";
    save_cpu_throttle(store, 0);
    set_cpu_throttle(false);
    save_cpu_throttle(store, 1);  // a fatal exit writes nothing
    read_cpu_throttle(store);
    EXPECT_TRUE(cpu_throttle_on());
    set_cpu_throttle(false);
    save_cpu_throttle(store, 0);
    set_cpu_throttle(true);
    read_cpu_throttle(store);
    EXPECT_FALSE(cpu_throttle_on());
}

TEST_F(GameMenu, TheOptionsTheDialogsEditComeBackFromTheSettingsStore) {
    open_sound_dialog();
    scroll_bar_set_pos(slider(1), 0);
    scroll_bar_set_pos(slider(2), 100);
    press(4);  // acknowledgements off
    press(6);  // transmission texts on
    press(kIdDefault);
    open_speed_dialog();
    scroll_bar_set_pos(slider(2), 6);
    scroll_bar_set_pos(slider(3), 0);
    press(kIdDefault);
    classic_options.game_speed                     = 2;
    classic_options.next_tip                       = 17;
    classic_options.multiplayer_key_scroll_speed   = 5;
    classic_options.multiplayer_mouse_scroll_speed = 1;
    classic_options.flags &= ~(kOptionIntroNotPlayed | kOptionTips);
    classic_options.flags |= kOptionExpansionIntroNotPlayed;
    const ClassicOptions edited = classic_options;

    PortSettings store(tmp_.path());
    save_registry_settings(store, 0);
    classic_options = {};
    load_registry_settings(store);
    EXPECT_TRUE(same_options(classic_options, edited));
    EXPECT_EQ(classic_options.music_volume, 0u);
    EXPECT_EQ(classic_options.sound_volume, 100u);
    EXPECT_EQ(classic_options.flags & kOptionUnitNoise, 0u);
}

TEST_F(GameMenu, TheGameMenuShowsWhatTheGameAllows) {
    // A multiplayer game runs on under the menu: the pause and resume buttons follow it on the menu's timer.
    multiplayer_game     = true;
    player_slots[0].type = kSlotHumanOccupied;
    local_player_slot    = 0;
    reset_pauses();
    open_game_menu();
    EXPECT_FALSE(game_paused);
    EXPECT_FALSE(shown(2)) << "no load in a multiplayer game";
    EXPECT_TRUE(shown(7));
    EXPECT_FALSE(shown(8));
    game_paused = true;
    dialog_test::clock_now += 201;
    dialog_poll_timers();
    EXPECT_FALSE(shown(7));
    EXPECT_TRUE(shown(8)) << "the local player's pause can be resumed";
    press(8);
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(queued_commands()[0][0], kCmdResume);
    EXPECT_NE(open_modeless_dialog, nullptr) << "the menu stays";
    game_paused          = false;
    player_slots[0].type = 0;
    GameMenuState a{};
    fill_game_menu_state(&a);
    EXPECT_EQ(a.can_restart, 0);
    EXPECT_EQ(a.can_load, 0);
    EXPECT_EQ(a.quit_kind, 1u) << "a network game's player who has not won surrenders";
    modeless_dialog_close(true);
    multiplayer_game = false;

    replay_playing = true;
    fill_game_menu_state(&a);
    EXPECT_EQ(a.quit_kind, 4u);
    EXPECT_EQ(a.can_save, 0);
    open_leave_menu();
    EXPECT_TRUE(open_has(-2, "End Replay")) << "the leave key offers to leave the replay";
    press(kIdDefault);
    EXPECT_FALSE(game_running);
    EXPECT_EQ(next_game_state, 6) << "a replay left in a game without the expansion returns to the menus";
    EXPECT_EQ(open_modeless_dialog, nullptr);
}

// What the new in-game menu may offer, by the game's facts: the quit kind names a won game "Victory" and
// an early online-service game "Quit (Draw)"; a draw surrenders like any other unfinished network game.
TEST_F(GameMenu, TheMenuStateFollowsTheGame) {
    struct Row {
        const char*   name;
        GameMenuFacts facts;
        GameMenuState want;
    };
    //                                     net    replay online allowed request pause  paused won    secs
    const Row rows[] = {
        {"single player",
         {false, false, false, false, true, true, false, false, 5},
         {1, 0, 1, 0, 0, 1, 1, 0}},
        {"single player, classic-memory map",
         {false, false, false, true, false, false, false, false, 5},
         {1, 1, 1, 0, 0, 1, 1, 0}},
        {"network game's lowest player",
         {true, false, false, true, true, true, false, false, 300},
         {1, 0, 0, 1, 0, 0, 1, 1}},
        {"network game, another player, paused",
         {true, false, false, false, true, false, true, false, 300},
         {0, 0, 0, 0, 1, 0, 1, 1}},
        {"network game saved a moment ago",
         {true, false, false, true, false, true, false, false, 300},
         {1, 1, 0, 1, 0, 0, 1, 1}},
        {"replay", {false, true, false, true, true, true, false, false, 300}, {0, 0, 0, 0, 0, 0, 1, 4}},
        {"online service at 100 s",
         {true, false, true, true, true, true, false, false, 100},
         {1, 0, 0, 1, 0, 0, 0, 3}},
        {"online service at 120 s",
         {true, false, true, true, true, true, false, true, 120},
         {1, 0, 0, 1, 0, 0, 0, 3}},
        {"online service at 121 s, won",
         {true, false, true, true, true, true, false, true, 121},
         {1, 0, 0, 1, 0, 0, 0, 2}},
        {"network player who has won",
         {true, false, false, false, true, true, false, true, 300},
         {0, 0, 0, 1, 0, 0, 1, 2}},
    };
    for (const Row& row : rows) {
        GameMenuState got{};
        std::memset(&got, 0xAB, sizeof got);
        game_menu_state_of(row.facts, &got);
        const GameMenuState& w = row.want;
        EXPECT_EQ(got.can_save, w.can_save) << row.name;
        EXPECT_EQ(got.save_blocked, w.save_blocked) << row.name;
        EXPECT_EQ(got.can_load, w.can_load) << row.name;
        EXPECT_EQ(got.can_pause, w.can_pause) << row.name;
        EXPECT_EQ(got.can_resume, w.can_resume) << row.name;
        EXPECT_EQ(got.can_restart, w.can_restart) << row.name;
        EXPECT_EQ(got.can_exit, w.can_exit) << row.name;
        EXPECT_EQ(got.quit_kind, w.quit_kind) << row.name;
    }
    EXPECT_STREQ(kGameMenuQuitKeys, "QSVQE");

    // The running game's own facts: this stage's single-player game, then a network game this copy has won.
    GameMenuState live{};
    fill_game_menu_state(&live);
    EXPECT_EQ(live.can_save, 1);
    EXPECT_EQ(live.can_pause, 0) << "a single player's menu pauses by itself";
    EXPECT_EQ(live.quit_kind, 0u);
    multiplayer_game                         = true;
    local_player_slot                        = 0;  // the network game's own seat, whatever ran before
    *player_outcome_entry(local_player_slot) = kOutcomeVictory;
    fill_game_menu_state(&live);
    EXPECT_EQ(live.quit_kind, 2u);
    *player_outcome_entry(local_player_slot) = kOutcomeDraw;
    fill_game_menu_state(&live);
    EXPECT_EQ(live.quit_kind, 1u) << "a draw is no victory";
    *player_outcome_entry(local_player_slot) = kOutcomeNone;
    multiplayer_game                         = false;
}

// A menu's rectangle on screen is its picture: a press on its last column or row reaches it, one a pixel
// past any edge passes it by, and so does one where its frame's far corner would lie had opening added the
// menu's place to a corner already on screen.
TEST_F(GameMenu, EachMenuTakesThePressesOnItsPictureAndNoneBesideIt) {
    const struct {
        const char* what;
        void (*open)();
    } menus[] = {
        {"the game menu", &open_game_menu},
        {"the options", &open_options_menu},
        {"the end-mission menu", &open_end_mission_menu},
        {"the objectives", &open_objectives_dialog},
        {"the sound options", &open_sound_dialog},
        {"the speed options", &open_speed_dialog},
        {"the quit question", &open_quit_menu},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.what);
        m.open();
        DialogControl* menu = open_modeless_dialog;
        ASSERT_NE(menu, nullptr);
        const int left = menu->rect.left, top = menu->rect.top;
        const int w = menu->dialog.back.width, h = menu->dialog.back.height;
        ASSERT_GT(left, 0);
        EXPECT_EQ(menu->rect.right, left + w - 1);
        EXPECT_EQ(menu->rect.bottom, top + h - 1);
        const struct {
            const char* where;
            int         x, y;
            bool        taken;
        } presses[] = {
            {"the first column and row", 0, 0, true},
            {"the last column and row", w - 1, h - 1, true},
            {"right of the last column", w, h / 2, false},
            {"below the last row", w / 2, h, false},
            {"left of the first column", -1, h / 2, false},
            {"above the first row", w / 2, -1, false},
            {"the far corner counted twice", left + w - 1, top + h - 1, false},
        };
        for (const auto& p : presses) {
            SCOPED_TRACE(p.where);
            DialogEvent e = dialog_test::event(kEventLeftDown, left + p.x, top + p.y);
            EXPECT_EQ(dialog_control_at(menu, &e) != nullptr, p.taken);
        }
        modeless_dialog_close(true);
        ASSERT_EQ(open_modeless_dialog, nullptr);
    }
}

TEST_F(GameMenu, AMissingMenuFileOpensNothingAndTheGameGoesOn) {
    modeless_dialog_open("rez\\nosuch.bin", &menu_dialog_proc);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_FALSE(game_paused);
    EXPECT_FALSE(ingame_input_held());
    EXPECT_TRUE(game_running);
}

TEST_F(GameMenu, CancellingOptionsDuringAReplayKeepsItsSpeed) {
    replay_playing = true;
    open_sound_dialog();
    classic_options.game_speed   = 1;
    classic_options.music_volume = 3;
    press(kIdCancel);
    EXPECT_EQ(classic_options.game_speed, 1u);
    EXPECT_EQ(classic_options.music_volume, 25u);
}

// Each menu key of a game reaches the dialogs on the game's event and opens its own menu, once: a key that
// opened another menu, or none, would leave the player without the way out the key promises.
TEST_F(GameMenu, EachMenuKeyOpensItsOwnMenu) {
    EXPECT_NE(game_menu_asked.listener_at(GameMenuAskedPlace::dialogs), nullptr);
    EXPECT_NE(end_dialog_due.listener_at(EndDialogDuePlace::dialogs), nullptr);
    EXPECT_NE(screen_stale.listener_at(ScreenStalePlace::dialogs), nullptr);
    const struct {
        const char* what;
        uint16_t    command;
        int         id;  // a control of the menu that opens, and its text (null: not the game menu)
        const char* text;
    } keys[] = {
        {"the game menu", kCmdGameMenu, 6, "End Mission"},
        {"the options", kCmdOptionsMenu, 1, "Game Speed"},
        {"the help", kCmdHelpMenu, 1, "Keystroke"},
        {"the quit question", kCmdQuitProgram, 6, nullptr},
        {"the leave question", kCmdQuitToMenu, 6, nullptr},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(open_modeless_dialog, nullptr);
        DialogEvent key{};
        key.key = k.command;
        game_command(&key);
        ASSERT_NE(open_modeless_dialog, nullptr);
        if (k.text != nullptr) {
            EXPECT_TRUE(open_has(k.id, k.text));
        } else {
            EXPECT_FALSE(open_has(k.id, "End Mission")) << "a question of its own, not the game menu";
        }
        modeless_dialog_close(true);
    }
}

// A long save's wait box opens once however often the save begins, holds the game's menu keys while it is
// open, and closes with the save's end; the game's record of it follows the box, not the save's calls.
TEST_F(GameMenu, ALongSavesWaitBoxHoldsTheMenuKeysUntilTheSaveEnds) {
    long_save_waited.raise({LongSaveWaited::Stage::began, "Saving"});
    ASSERT_TRUE(wait_dialog_open());
    EXPECT_TRUE(wait_box_record.open);
    DialogControl* const box = open_modeless_dialog;
    ASSERT_NE(box, nullptr);
    long_save_waited.raise({LongSaveWaited::Stage::began, "Saving again"});
    EXPECT_EQ(open_modeless_dialog, box) << "a box already open is kept";
    DialogEvent key{};
    key.key = kCmdGameMenu;
    game_command(&key);
    EXPECT_EQ(open_modeless_dialog, box) << "the menu key waits while the box is open";

    long_save_waited.raise({LongSaveWaited::Stage::ended});
    EXPECT_FALSE(wait_dialog_open());
    EXPECT_FALSE(wait_box_record.open);
    game_command(&key);
    EXPECT_TRUE(open_has(6, "End Mission")) << "the box closed, the key opens the menu";
    modeless_dialog_close(true);

    // A box closed by the dialogs themselves (not by the save's end) is no longer counted open.
    long_save_waited.raise({LongSaveWaited::Stage::began, "Saving"});
    ASSERT_TRUE(wait_box_record.open);
    modeless_dialog_close(true);
    EXPECT_FALSE(wait_dialog_open());
    EXPECT_FALSE(wait_box_record.open);
}

// A drag box drawn from the game view keeps the cursor inside the view until it is released.
TEST_F(GameMenu, ADragBoxKeepsTheCursorInsideTheGameViewUntilItsRelease) {
    KovelRect clip{};
    ASSERT_FALSE(clipped_cursor_rect(&clip));
    on_selection_drag_start(20, 20, false);
    ASSERT_TRUE(clipped_cursor_rect(&clip));
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, view_width());
    EXPECT_EQ(clip.bottom, view_height());
    on_selection_drag_end(24, 24);
    EXPECT_FALSE(clipped_cursor_rect(&clip));
}

}  // namespace

/*
 * Runs the menus over a game as a chain of modeless dialogs, each replacing the one before.
 * open_menu notes the menu's kind and choice routine; menu_dialog_proc then sets the dialog up and
 * hands each answer to that routine, whose result decides whether the dialog closes by itself.
 * Each set-up raises ingame_menu_depth, and go_back lowers it to find out whether a parent is
 * left. The option dialogs share their own event routine, with a snapshot for the cancel and
 * options_dialog_count for the way back. The leave routines and game_menu_state_of also work
 * without these dialogs.
 */
#include "dialogs/game_menu.h"

#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "dialogs/dlg.h"
#include "dialogs/game_dialog_events.h"
#include "dialogs/help.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/net_dialogs.h"
#include "dialogs/opt_dlgs.h"
#include "dialogs/snd_dlgs.h"
#include "dialogs/tiled_dialog.h"
#include "dialogs/vid_dlg.h"
#include "game/game_events.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/pause_allowance.h"
#include "game/saveload.h"
#include "game/trigaction_flow.h"
#include "game/victory.h"
#include "map/mapstr.h"
#include "net/TurnBuffer.h"
#include "net/net_glue.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "sound/snd.h"

namespace {

// The program states and the menu screen a game's end leads to.
constexpr int kStateQuit           = 2;
// State 4 takes a single-player expansion game, 6 the other single-player games and a multiplayer
// draw, 7 a multiplayer game with any other result.
constexpr int kStateMenus          = 4;
constexpr int kStateMenusAfterGame = 6;
constexpr int kStateMenusAfterLoss = 7;
// The local player's result code of a draw (the network games' results).
constexpr int kResultDraw = 3;
// Saving in a multiplayer game waits this long after the last save, and the end-mission menu's texts change
// after this much game time over the online service.
constexpr uint32_t kSaveSpacingSeconds = 120;
// The game menu's refresh of its pause, resume and save buttons.
constexpr uint16_t kMenuTimer          = 1;
constexpr uint32_t kMenuTimerInterval  = 200;
constexpr int      kMenuHandlerEntries = 32;

// set_up_menu is the one reader of the kind. A new menu needs a case there when some of its
// controls depend on the state of the game; the rest share the common set-up.
enum class Menu {
    none,
    game,
    help,
    options,
    objectives,
    end_mission,
    restart,
    quit_to_menus,
    leave_replay,
    quit
};

// A choice routine answers whether the menu that called it closes through its default handling (true), or
// whether it stays or was already replaced by another menu (false).
using ChoiceRoutine = bool (*)(int id);

// One pair serves all the menus. Opening the next menu overwrites it while the previous menu's
// choice routine is still running, so such a routine must answer false and leave the old dialog
// alone.
Menu          open_menu_kind = Menu::none;
ChoiceRoutine choice         = nullptr;

ControlProc menu_handlers[kMenuHandlerEntries];

// The table is filled at the first call, with a null first entry as the sign that it is still
// empty. All 32 entries hold the same routine, so a control's place in the table makes no
// difference.
const ControlProc* menu_handler_table() {
    if (menu_handlers[0] == nullptr) {
        for (ControlProc& entry : menu_handlers) {
            entry = &result_button_init_proc;
        }
    }
    return menu_handlers;
}

uint8_t template_byte(int offset) {
    return game_settings.game_template[offset];
}

// Puts the word together from single bytes, lowest first, so the offset needs no alignment. The
// bytes C4 09 00 00 give 0xC4 + 0x09 * 256 = 196 + 2304 = 2500.
uint32_t template_word(int offset) {
    const uint8_t* t = game_settings.game_template;
    return static_cast<uint32_t>(t[offset] | t[offset + 1] << 8 | t[offset + 2] << 16 | t[offset + 3] << 24);
}

// Decides whether the save button is there at all; save_possible decides whether it can be
// pressed. Keep the two apart: the first hides the control, the second disables it and is asked
// again by the timer.
bool save_offered() {
    // The template's "locked" byte forbids saving.
    constexpr int kTemplateLocked = 18;
    return !replay_playing && is_lowest_active_player() && template_byte(kTemplateLocked) == 0;
}

// A single-player game may save at once. In a multiplayer game 119 elapsed seconds still refuse
// and 120 allow.
bool save_possible() {
    return !multiplayer_game || elapsed_game_seconds >= kSaveSpacingSeconds;
}

// The kind and choice are set first: the menu's set-up runs while it opens.
void open_menu(const char* file, Menu kind, ChoiceRoutine routine) {
    open_menu_kind = kind;
    choice         = routine;
    modeless_dialog_open(file, &menu_dialog_proc);
}

// close_menu_chain: the chain ends; the menu closes through its own default handling.
bool close_menu_chain() {
    ingame_menu_depth = 0;
    return true;
}

// go_back: to the parent menu when there is one (the parent's set-up counts it again), else the menu closes.
bool go_back(void (*parent)()) {
    // With the game menu at depth 1 and the options menu at 2, a cancel takes 2 - 2 = 0 and the
    // game menu's set-up makes it 1 again. At depth 1 or 0 there is no parent, and the early
    // return also keeps the unsigned byte from wrapping below zero.
    if (ingame_menu_depth <= 1) {
        ingame_menu_depth = 0;
        return true;
    }
    ingame_menu_depth = static_cast<uint8_t>(ingame_menu_depth - 2);
    parent();
    return false;
}

// Runs from the timer while the menu is open, because a pause, a resume or the passing seconds can
// change what the buttons should offer. It has no replay check, since set_up_game_menu starts no
// timer in a replay.
void refresh_game_menu(DialogControl* dialog, uint16_t) {
    if (DialogControl* pause = dialog_find_control(dialog, 7)) {
        control_set_visible(pause, may_pause(local_player_slot) && !game_paused);
    }
    if (DialogControl* resume = dialog_find_control(dialog, 8)) {
        control_set_visible(resume, game_paused);
    }
    if (DialogControl* save = dialog_find_control(dialog, 1)) {
        control_set_disabled(save, !save_possible());
    }
}

void set_up_game_menu(DialogControl* dialog) {
    if (multiplayer_game || replay_playing) {
        if (DialogControl* load = dialog_find_control(dialog, 2)) {
            control_hide(load);
        }
    }
    // A hidden save button stays hidden: the timer's refresh changes its disabled state and not
    // its visibility.
    if (DialogControl* save = dialog_find_control(dialog, 1)) {
        if (save_offered()) {
            control_set_disabled(save, !save_possible());
        } else {
            control_hide(save);
        }
    }
    if (DialogControl* pause = dialog_find_control(dialog, 7)) {
        control_set_visible(pause, !replay_playing && may_pause(local_player_slot) && !game_paused);
    }
    if (DialogControl* resume = dialog_find_control(dialog, 8)) {
        control_set_visible(resume, local_player_paused());
    }
    if (!replay_playing) {
        dialog_set_timer(dialog, kMenuTimer, kMenuTimerInterval, &refresh_game_menu);
    }
}

// A single-player game keeps the dialog as its file has it. Otherwise the restart button goes, and
// button 2 takes its words from one of four labels.
void set_up_end_mission_menu(DialogControl* dialog) {
    if (!multiplayer_game && !replay_playing) {
        return;
    }
    if (DialogControl* restart = dialog_find_control(dialog, 1)) {
        control_hide(restart);
    }
    int source = -12;
    if (replay_playing) {
        // In an online service game the label stays -12 up to and including 120 seconds; from 121
        // on it is -11 for a draw and -10 for another result. Other network games take -11 or -10
        // from the start.
        source = -13;
    } else if (!is_online_service_game() || elapsed_game_seconds > kSaveSpacingSeconds) {
        source = local_result_code() == kResultDraw ? -11 : -10;
    }
    DialogControl* text   = dialog_find_control(dialog, source);
    DialogControl* target = dialog_find_control(dialog, 2);
    if (text != nullptr && target != nullptr) {
        // The hidden label keeps its text in the dialog's block; the button only points at it.
        target->text = text->text;
        control_invalidate(target);
    }
}

// Runs inside the opening of the dialog, so open_menu_kind must already name this menu. The common
// look and the button handlers come first, then what depends on the kind.
void set_up_menu(DialogControl* dialog) {
    dialog_draw_tiled_background(dialog, nullptr);
    dialog_use_tiled_background(dialog);
    dialog_set_control_handlers(dialog, menu_handler_table(), kMenuHandlerEntries);
    set_ok_button_style(dialog, 4, kCtrlWideLook);
    set_cancel_button_style(dialog, 4, kCtrlWideLook);
    switch (open_menu_kind) {
        case Menu::end_mission:
            set_up_end_mission_menu(dialog);
            break;
        case Menu::game:
            set_up_game_menu(dialog);
            break;
        case Menu::quit_to_menus:
            // The button is hidden, though the menu's choice routine would still take its answer
            // as closing the whole chain.
            if (DialogControl* stay = dialog_find_control(dialog, 1)) {
                control_hide(stay);
            }
            break;
        case Menu::options:
            if (!multiplayer_game) {
                if (DialogControl* network = dialog_find_control(dialog, 4)) {
                    control_hide(network);
                }
            }
            break;
        default:
            break;
    }
    // Counted here and not in open_menu, so that go_back can subtract two and leave the parent's
    // own set-up to add one.
    ++ingame_menu_depth;
}

// --- choice routines

bool game_menu_choice(int id) {
    switch (id) {
        case 1:
            // Asked again at the press, as the button's look may be up to one timer interval, 200
            // ms, behind the game. A refused press returns false too, so the menu simply stays.
            if (save_offered() && save_possible()) {
                open_save_dialog();
            }
            return false;
        case 2:
            if (!multiplayer_game && !replay_playing) {
                open_load_dialog();
            }
            return false;
        case 3:
            open_options_menu();
            return false;
        case 4:
            open_help_menu();
            return false;
        case 5:
            open_objectives_dialog();
            return false;
        case 6:
            open_end_mission_menu();
            return false;
        case 7:
            // Pause and resume just send a command and the menu stays open. The two buttons change
            // places at a later timer tick, once game_paused has changed.
            send_cmd_pause();
            return false;
        case 8:
            send_cmd_resume();
            return false;
        case kIdCancel:
            return close_menu_chain();
        default:
            return false;
    }
}

bool help_menu_choice(int id) {
    switch (id) {
        case 1:
            open_help_screen();
            return false;
        case 2:
            tips_asked.raise({});
            return false;
        case kIdCancel:
            return go_back(&open_game_menu);
        default:
            return false;
    }
}

bool options_menu_choice(int id) {
    switch (id) {
        case 1:
        case 2:
        case 3:
            // The option dialog counts the options menu that opened it, so that it shows the menu again.
            ++options_dialog_count;
            if (id == 1) {
                open_speed_dialog();
            } else if (id == 2) {
                open_sound_dialog();
            } else {
                open_video_dialog();
            }
            return false;
        case 4:
            ++options_dialog_count;
            open_latency_dialog();
            return false;
        case kIdCancel:
            return go_back(&open_game_menu);
        default:
            return false;
    }
}

bool end_mission_choice(int id) {
    switch (id) {
        case 1:
            open_restart_menu();
            return false;
        case 2:
            if (replay_playing) {
                // The routine is stored as a plain function pointer, so this lambda cannot capture
                // anything. It must read what it needs from the game's own state when the answer
                // comes.
                open_menu(kLeaveReplayFile, Menu::leave_replay, [](int answer) {
                    if (answer == kIdDefault) {
                        leave_replay();
                        return close_menu_chain();
                    }
                    return go_back(&open_end_mission_menu);
                });
            } else {
                open_menu(kQuitToMenusFile, Menu::quit_to_menus, [](int answer) {
                    if (answer == kIdDefault) {
                        leave_to_menus();
                        return close_menu_chain();
                    }
                    if (answer == 1) {
                        return close_menu_chain();
                    }
                    return go_back(&open_end_mission_menu);
                });
            }
            return false;
        case 3:
            open_quit_menu();
            return false;
        case kIdCancel:
            return go_back(&open_game_menu);
        default:
            return false;
    }
}

bool restart_choice(int id) {
    // Any answer other than cancel restarts the mission.
    if (id == kIdCancel) {
        return go_back(&open_end_mission_menu);
    }
    send_cmd_restart();
    return close_menu_chain();
}

bool quit_program_choice(int id) {
    // The test is the reverse of the restart menu's: here every answer but the default button
    // leads back, so an unexpected one cannot end the program.
    if (id != kIdDefault) {
        return go_back(&open_end_mission_menu);
    }
    // The network leave follows at the game's end, which every way out of a game passes through.
    stop_game_loop(kStateQuit);
    return close_menu_chain();
}

// Has its own routine because its one answer leads back and its text is filled in at the opening.
// It must still raise the depth itself, or go_back would take the game menu for missing.
int objectives_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                dialog_draw_tiled_background(dialog, nullptr);
                dialog_use_tiled_background(dialog);
                set_cancel_button_style(dialog, 4, kCtrlWideLook);
                ++ingame_menu_depth;
                DialogControl* text  = dialog_find_control(dialog, 2);
                const char*    shown = objectives_text();
                // Without an objective text the control keeps the words of the dialog file.
                if (text != nullptr && shown != nullptr) {
                    control_set_text(text, const_cast<char*>(shown));
                }
                break;
            }
            case kUserDestroy:
                modeless_dialog_close(false);
                return dialog_proc(dialog, event);
            case kUserActivate:
                // False means the game menu has already taken this dialog's place, so the default
                // handling, which would close a dialog, must not run.
                if (!go_back(&open_game_menu)) {
                    return 1;
                }
                return dialog_proc(dialog, event);
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

// The argument counts in a single-player game alone; a multiplayer game picks its state from the
// local result. The event goes out before the loop is told to stop, so its listeners hear of the
// leave first.
void end_game_for(int single_player_state) {
    if (multiplayer_game) {
        stop_game_loop(local_result_code() == kResultDraw ? kStateMenusAfterGame : kStateMenusAfterLoss);
        return;
    }
    if (single_player_state == kStateMenus) {
        game_left_for_menus.raise({});
    }
    stop_game_loop(single_player_state);
}

int single_player_leave_state() {
    return expansion_mode != 0 ? kStateMenus : kStateMenusAfterGame;
}

}  // namespace

int menu_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                set_up_menu(dialog);
                break;
            case kUserDestroy:
                // Every menu passes here, including those that never started the timer.
                dialog_kill_timer(dialog, kMenuTimer);
                modeless_dialog_close(false);
                return dialog_proc(dialog, event);
            case kUserActivate: {
                const ChoiceRoutine routine = choice;
                // A null choice falls through to the default handling, which closes the dialog.
                // The result 1 marks the event as dealt with.
                if (routine != nullptr && !routine(dialog_result)) {
                    return 1;  // the menu stays, or another replaced it
                }
                return dialog_proc(dialog, event);
            }
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

// Turns go_back's answer round for callers outside: true means that the parent menu was opened,
// false that the caller has to close its own dialog.
bool menu_go_back(void (*parent)()) {
    return !go_back(parent);
}

void open_game_menu() {
    open_menu(kGameMenuFile, Menu::game, &game_menu_choice);
}

void open_help_menu() {
    open_menu(kHelpMenuFile, Menu::help, &help_menu_choice);
}

void open_options_menu() {
    open_menu(kOptionsMenuFile, Menu::options, &options_menu_choice);
}

void open_objectives_dialog() {
    open_menu_kind = Menu::objectives;
    // The objectives dialog answers through its own routine; clearing the choice keeps the
    // previous menu's routine from being left in place.
    choice         = nullptr;
    modeless_dialog_open(kObjectivesFile, &objectives_dialog_proc);
}

void open_end_mission_menu() {
    open_menu(kEndMissionMenuFile, Menu::end_mission, &end_mission_choice);
}

void open_restart_menu() {
    open_menu(kRestartMenuFile, Menu::restart, &restart_choice);
}

void open_quit_menu() {
    open_menu(kQuitProgramFile, Menu::quit, &quit_program_choice);
}

void open_leave_menu() {
    // Opened by its key, the menu has no parent: its cancel closes it.
    end_mission_choice(2);
}

void leave_game() {
    end_game_for(single_player_leave_state());
}

void leave_replay() {
    end_game_for(single_player_leave_state());
}

// Unlike leave_game and leave_replay, this first announces that the local player left, while the
// game loop has not yet been told to stop.
void leave_to_menus() {
    game_progressed.raise({GameProgressed::Stage::local_player_left});
    if (!multiplayer_game) {
        end_game_for(single_player_leave_state());
        return;
    }
    end_game_for(kStateMenusAfterGame);
}

// Kinds 4, 5 and 6 act first and then run kind 1, which resets the depth and closes what is open.
// Pause and resume (2 and 3) leave the panels up. An unknown kind does nothing.
void game_menu_command(int kind) {
    switch (kind) {
        case 0:
            modeless_dialog_prepare();
            break;
        case 1:
            ingame_menu_depth = 0;
            modeless_dialog_close(true);
            break;
        case 2:
            send_cmd_pause();
            break;
        case 3:
            send_cmd_resume();
            break;
        case 4:
            send_cmd_restart();
            game_menu_command(1);
            break;
        case 5:
            if (replay_playing) {
                leave_replay();
            } else {
                leave_to_menus();
            }
            game_menu_command(1);
            break;
        case 6:
            stop_game_loop(kStateQuit);
            game_menu_command(1);
            break;
        default:
            break;
    }
}

// Works from the given facts alone and reads no game state, so the same facts give the same
// answer; fill_game_menu_state does the gathering. The output is cleared first, and whatever is
// not set below stays 0.
void game_menu_state_of(const GameMenuFacts& facts, GameMenuState* out) {
    *out              = {};
    out->save_blocked = facts.save_requestable ? 0 : 1;
    // Single-player games get save, load, restart and exit, and no pause or resume, since the
    // function returns before those are set. A network game or a replay never gets load or
    // restart.
    if (!facts.network_game && !facts.replay) {
        out->can_save    = 1;
        out->can_load    = 1;
        out->can_restart = 1;
        out->can_exit    = 1;
        out->quit_kind   = 0;
        return;
    }
    out->can_save   = facts.save_allowed && !facts.replay ? 1 : 0;
    out->can_pause  = facts.network_game && !facts.replay && facts.may_pause ? 1 : 0;
    out->can_resume = facts.local_paused ? 1 : 0;
    out->can_exit   = facts.online_service ? 0 : 1;
    // The order of the tests matters: a replay gives 4 whatever else holds, and an online game
    // gives 3 up to and including the time limit even when the local player has won. After that a
    // win gives 2 and the rest 1.
    if (facts.replay) {
        out->quit_kind = 4;
    } else if (facts.online_service && facts.elapsed_seconds <= kGameMenuDrawQuitSeconds) {
        out->quit_kind = 3;
    } else if (facts.local_won) {
        out->quit_kind = 2;
    } else {
        out->quit_kind = 1;
    }
}

void fill_game_menu_state(GameMenuState* out) {
    // The local player's result code of a win (the network games' results).
    constexpr int kResultVictory = 1;
    GameMenuFacts facts{};
    facts.network_game     = multiplayer_game;
    facts.replay           = replay_playing;
    facts.online_service   = is_online_service_game();
    facts.save_allowed     = save_offered();
    facts.save_requestable = can_request_save();
    // Already false while the game is paused, so game_menu_state_of needs no fact of its own for
    // that.
    facts.may_pause        = may_pause(local_player_slot) && !game_paused;
    facts.local_paused     = local_player_paused();
    facts.local_won        = local_result_code() == kResultVictory;
    facts.elapsed_seconds  = elapsed_game_seconds;
    game_menu_state_of(facts, out);
}

// Network text for the known victory conditions, the map's own string for the others. May return
// null, which callers must expect.
const char* objectives_text() {
    constexpr int kTemplateParameter = 4;
    constexpr int kTemplateVictory   = 8;
    switch (template_byte(kTemplateVictory)) {
        case kVictoryCapture:
            return get_network_text(123);
        case kVictoryGreed:
            // The amount chooses the text, so 7500 gives text 120. An amount outside the four has
            // no text.
            switch (template_word(kTemplateParameter)) {
                case 2500:
                    return get_network_text(118);
                case 5000:
                    return get_network_text(119);
                case 7500:
                    return get_network_text(120);
                case 10000:
                    return get_network_text(121);
                default:
                    return nullptr;
            }
        case kVictoryMelee:
        case kVictoryOneOnOne:
            return get_network_text(117);
        case kVictorySlaughter:
            return get_network_text(122);
        case kVictorySuddenDeath:
            return get_network_text(124);
        default: {
            const uint32_t number = mission_objective_text(local_player_slot);
            // Number 0 stands for no objective and must not reach the map's string table.
            return number != 0 ? get_map_string(number) : nullptr;
        }
    }
}

// Tells that the game is paused and the local player holds an occupied human slot, not who paused
// it. A missing slot counts as not paused.
bool local_player_paused() {
    if (replay_playing) {
        return false;
    }
    const PlayerSlot* slot = get_player_slot(player_slots, local_player_slot);
    return slot != nullptr && slot->type == kSlotHumanOccupied && game_paused;
}

void options_dialog_init(DialogControl* dialog) {
    dialog_draw_tiled_background(dialog, nullptr);
    dialog_use_tiled_background(dialog);
    // The dialog's user field owns the snapshot until options_dialog_close frees it. It must be
    // taken at the opening, before a control can change an option, or a cancel would restore the
    // changed values.
    dialog->user = options_snapshot();
    set_ok_button_style(dialog, 3, kCtrlWideLook);
    set_cancel_button_style(dialog, 5, kCtrlWideLook);
    ++options_dialog_count;
}

void options_dialog_apply(DialogControl* dialog) {
    const auto* snapshot = static_cast<const OptionsSnapshot*>(dialog->user);
    if (dialog_result == kIdCancel) {
        if (snapshot != nullptr) {
            // A cancel puts back the whole saved record. In a replay the speed is carried across,
            // so the speed in force now survives the cancel.
            const uint32_t speed = classic_options.game_speed;
            classic_options      = snapshot->saved;
            if (replay_playing) {
                classic_options.game_speed = speed;
            }
        }
    } else {
        // After an accepted change options_dialog_finish turns this 1 into 0 and the options
        // menu's set-up makes it 1, so that menu's cancel closes the chain. After a cancelled
        // dialog a depth of 2 survives, and the options menu still leads back to the game menu.
        ingame_menu_depth = 1;
    }
    set_game_input_handlers();
    apply_sound_options();
    // The classic table read entry volume - 1, one before its start at volume 0: silence there.
    const uint32_t volume = classic_options.sound_volume;
    // Volume 1 asks for the attenuation of 0 and volume 100 for that of 99. A volume above 100 is
    // silent as well, as is any volume while the effects are off.
    set_interface_sound_volume(sfx_enabled() && volume >= 1 && volume <= 100
                                   ? attenuation_of(static_cast<int64_t>(volume) - 1)
                                   : -10000);
}

void options_dialog_close(DialogControl* dialog) {
    options_snapshot_free(static_cast<OptionsSnapshot*>(dialog->user));
    dialog->user = nullptr;
    modeless_dialog_close(false);
}

// Opened from the options menu, the count is 2: one from the menu's choice and one from
// options_dialog_init. It drops to 1 and then 0, and the menu opens again. Opened directly, the
// count is 1, drops to 0, and the dialog closes.
void options_dialog_finish(DialogControl* dialog) {
    if (options_dialog_count > 0) {
        --options_dialog_count;
    }
    if (options_dialog_count == 0) {
        dialog_close(dialog);
        return;
    }
    --options_dialog_count;
    // The options menu's set-up counts it again in the chain.
    ingame_menu_depth = ingame_menu_depth > 0 ? static_cast<uint8_t>(ingame_menu_depth - 1) : 0;
    open_options_menu();
}

bool options_dialog_activating(const DialogEvent* event) {
    return event->type == kEventUser && event->user_code == kUserActivate;
}

// Counts timer events down and answers true just once, at the event that brings the delay to 0. A
// delay of 3 gives false, false, true, then false until it is set again; 0 means that nothing is
// waiting.
bool options_dialog_settled(DialogControl* dialog, const DialogEvent* event) {
    if (event->type != kEventTimer) {
        return false;
    }
    auto* snapshot = static_cast<OptionsSnapshot*>(dialog->user);
    return snapshot != nullptr && snapshot->delay != 0 && --snapshot->delay == 0;
}

int options_dialog_event(DialogControl* dialog, DialogEvent* event, const ControlProc* handlers,
                         int handler_count) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                options_dialog_init(dialog);
                break;
            case kUserDestroy:
                options_dialog_close(dialog);
                break;
            case kUserActivate:
                // The settings must be applied before the dialog finishes: closing it leads to
                // options_dialog_close, which frees the snapshot that a cancel restores from.
                options_dialog_apply(dialog);
                options_dialog_finish(dialog);
                return 1;
            case kUserOpen:
                dialog_set_control_handlers(dialog, handlers, handler_count);
                break;
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

// Where the front end goes: the navigation names and their rules, the front end's keys, the delayed
// navigation with its short fade, the screens' answers and the exit codes that tell the classic menu flow
// what to do next; the entries through which four classic screens run the front end on one of its screens;
// the start of what was prepared; and the small questions the classic screens and the game ask of it.
//
// Main thread only, like the shell whose record it shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/campaign_entry.h"

struct GameEndInfo;

// --- the tables ---
struct PortFrontNavItem {
    const char* name;
    const char* label;
    char        key;  // the hotkey letter, upper case
};
inline constexpr int32_t kFrontTabCount      = 6;
inline constexpr int32_t kFrontDropItemCount = 7;
// The navigation bar's tabs, in order ("menu" first), and the drop menu's items.
const PortFrontNavItem* front_tabs();
const PortFrontNavItem* front_drop_items();
// front_is_nav_name: the name is one of the tables' names or a screen's name (bench, trainer, lab, score).
bool front_is_nav_name(const char* name);

// --- exit codes (besides the shell's own -1, 2 and 65520) ---
inline constexpr int32_t kFrontExitSinglePlayer  = 3;
inline constexpr int32_t kFrontExitMultiplayer   = 4;
inline constexpr int32_t kFrontExitIntro         = 8;
inline constexpr int32_t kFrontExitCredits       = 9;
inline constexpr int32_t kFrontExitSkirmishStart = 16;
inline constexpr int32_t kFrontExitSkirmishLeave = 17;
inline constexpr int32_t kFrontExitCampaignEnd   = 18;
inline constexpr int32_t kFrontExitReplayWatch   = 19;
inline constexpr int32_t kFrontExitReplaysLeave  = 20;
inline constexpr int32_t kFrontExitLoadSave      = 21;
inline constexpr int32_t kFrontExitScoreDone     = 31;
inline constexpr int32_t kFrontExitPrepared      = 256;
inline constexpr int32_t kFrontExitRoomMatch     = 257;

// Keys the front end itself reads (virtual-key codes).
inline constexpr int32_t kFrontKeyEscape = 27;
inline constexpr int32_t kFrontKeyF10    = 121;

// --- navigation ---
// front_is_navigable: whether a name may be navigated to now: never "collections" or "hotkeys"; on the
// score screen only "menu" and "exit"; the tool screens (NOT_BUILT(28), NOT_BUILT(29), NOT_BUILT(30)) are
// refused, so their tabs and items show disabled.
bool front_is_navigable(const char* name);
// front_navigate: applies the name at once (a name outside the tables does nothing).
void front_navigate(const char* name);
// front_navigate_animated: the same after the 0.12 s fade of the content when the name allows it (a single
// player screen, multiplayer or home, not the current one, neither the exit fade nor another delayed
// navigation running); while a delayed navigation runs a second one is dropped.
void front_navigate_animated(const char* name);
// front_keys: the key handling of one frame, from the UI frame's key list.
void front_keys();
// front_apply_result: a screen's answer after its layout, for the current screen (0: none). The campaign
// screen's choice 18 carries its next classic screen above the low byte (18 + 256 x next: 0 none, 6 after a
// cinematic, 7 to 9 a race's briefing room).
void front_apply_result(int32_t answer);
// A screen's result getter, asked by the loop after the layout while no exit code is set (null: none).
using PortFrontResult = int32_t (*)();
void    set_front_result(PortFrontResult result);
int32_t front_screen_result();

// --- what the shell's loop asks ---
// front_delay_running: a delayed navigation waits; front_delay_step: its timer grows by min(dt, 1/30);
// once it reaches 0.12 s the name is navigated to. True while the frame's input is to be swallowed.
inline constexpr double kFrontDelaySeconds = 0.12;
bool                    front_delay_running();
bool                    front_delay_step(double dt);
// front_delay_time: the delayed navigation's seconds so far (-1 while none waits); front_delay_cancel: it
// is dropped (the screen changed under it).
double front_delay_time();
void   front_delay_cancel();
// front_campaign_goes_on: the campaign screen's 18 leads on to a briefing room or a pending cinematic (and
// so ends through the exit fade).
bool front_campaign_goes_on();
// front_take_quit_request: a quit chosen where the front end could not quit at once (the next front_main
// answers 2).
bool front_take_quit_request();
bool front_quit_requested();
// front_take_remembered: the navigation remembered when a single-player screen was left, cleared.
std::string front_take_remembered();

// --- the overlays this part opens and closes ---
bool front_drop_menu_open();
void front_set_drop_menu(bool open);
bool front_notifications_shown();
bool front_mods_dialog_open();
bool front_settings_open();
// front_nav_close_overlays: the drop menu, the Mods dialog and the Settings dialog closed (an entry from a
// classic screen).
void front_nav_close_overlays();

// --- the classic profile ---
// The current profile is the profile store's (current_profile_name, port/front/port_profiles.h).
// front_set_profile_setting: the name stored as `profile` in section "vantrell".
void front_set_profile_setting(const char* name);

// --- the entries of the classic screens ---
// Each answers -1 when the front end is off or the GPU presenter does not show the frames, so that the
// classic screen runs instead.
// front_run_skirmish: the skirmish set-up (screen 1) in the frame loop, opened with the classic set-up's game
// speed: 0 when it was left (its Back, another screen chosen, or a quit, which the next front_main answers);
// 16 when it prepared a skirmish (the game created and counted), which the classic menus then start.
int32_t front_run_skirmish(int32_t argument);
// The skirmish set-up screen lies above the shell, which tells it it was entered and that its frames are due
// (port_nav_events.h) and asks it through this record, filled at start, for its answer in this frame: the
// screen's own state, which its keys, its launch and its map browser change as the frame runs.
struct PortFrontSkirmishScreen {
    int32_t (*result)() = nullptr;
};
// set_front_skirmish_screen: the screen's record (null: none, and the classic create game screen runs).
void set_front_skirmish_screen(const PortFrontSkirmishScreen* screen);
// front_run_replays: the replays screen (screen 3) in the frame loop, its verdicts told whether the
// expansion is installed: 0 when it was left (Escape or B, another screen chosen, or a quit); 19 when a
// replay was set up to be watched (the engine's state then starts it).
int32_t front_run_replays(bool expansion_installed);
// front_game_ended: where the front end goes on after a game (-1: the classic selection's own screen), its
// own campaign screen opened on the engine's current campaign entry (null for none) when nothing else
// claims the way back.
int32_t front_game_ended(const CampaignEntry* current);
// front_show_score: the score screen (screen 8) after a game, on the game's record completed with the end
// information, under the backdrop's "campaign" mood: 7 when the player confirmed it, 0 when it ended
// otherwise (the window closed, say).
int32_t front_show_score(const GameEndInfo& end);
// front_open_score_preview: screen 8 shows the preview record of the shape; leaving it shows home.
void front_open_score_preview(std::string_view shape);
// front_login_passed: takes the single-player flag; true when it was set, the front end is on, `profile`
// names a profile and its classic profile reads (that player is then the local one).
bool front_login_passed();
// front_take_single_player_target: the target of the single-player flow, cleared: null for the campaign,
// "skirmish" or "replays".
const char* front_take_single_player_target();
bool        front_single_player_flag();
// front_take_return_to_menus: whether a campaign cinematic chosen in the front end returns to the menus
// after it plays, cleared.
bool front_take_return_to_menus();

// --- what was prepared ---
// front_prepare_from_control: a canvas request and a map path (null stored as empty) with its made flag.
void front_prepare_from_control(const char* canvas, const char* map, bool made);
// front_has_prepared: a canvas request or a map is prepared.
bool front_has_prepared();
// front_start_prepared: starts what was prepared; non-zero when a game was set up (the engine's state then
// starts it, opening with the reveal of its picture). A start that fails answers the live channel's waiting
// request with the reason and gives 0; nothing prepared stays behind either way.
int32_t front_start_prepared();

// --- the small questions ---
bool skirmish_from_front();
bool front_skirmish_game_pending();
bool front_score_keeps_music();
// front_launched_mod_index: the active mod's index in the mod registry (-1: none).
int32_t front_launched_mod_index();
// profile_card_clicked: a click on the profile card or the avatar.
void profile_card_clicked();

// front_nav_reset: the navigation's state as at the program's start (tests).
void front_nav_reset();

// The single-player mission machinery and the campaign choice screens (screens 6 and 22 of the menu loop):
// the six campaign tables, a mission set up as a one-player game, the player's progress kept in the
// profile, and what follows a single-player game (the next mission, a cinematic, the epilogue, a retry).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/tbl.h"
#include "game/game_setup.h"  // campaign_mission
#include "menus/gluPopup.h"

struct DialogControl;
struct DialogEvent;

inline constexpr int kCampaignSkor    = 0;
inline constexpr int kCampaignVelkar  = 1;
inline constexpr int kCampaignAurelic = 2;
// The table groups: the classic game's three tables and the expansion's.
inline constexpr int kClassicTables   = 0;
inline constexpr int kExpansionTables = 1;
// The cinematic number that stands for none pending.
inline constexpr int kNoCinematic = 28;

inline constexpr const char* kCampaignFile          = "rez\\gluCmpgn.bin";
inline constexpr const char* kExpansionCampaignFile = "rez\\gluExpCmpgn.bin";

// campaign_table: the table of a group and campaign index (ended by an entry of mission 0 that keeps the
// campaign index); null outside 0..1 and 0..2.
const CampaignEntry* campaign_table(int group, int campaign);
// find_campaign_entry: the first mission entry (cinematic 0) of that number in the group's three tables.
const CampaignEntry* find_campaign_entry(int group, int mission);
// find_map_mission: the first mission number from *start (at most 64) whose mission map path's last
// component equals the first `length` characters of name without regard to case; *start moves past it.
// 0 when none is left.
int find_map_mission(const char* name, size_t length, int* start);

// The current campaign entry (null for none), the cinematic to play next and the custom-game flag.
const CampaignEntry* current_campaign_entry();
void                 set_current_campaign_entry(const CampaignEntry* entry);
int                  pending_campaign_cinematic();
void                 set_pending_campaign_cinematic(int cinematic);
bool                 custom_single_game();
void                 set_custom_single_game(bool custom);
void                 sync_custom_game_flag();

// campaign_lock_hint: the hint control (-10, -11, -12) of a campaign that is locked for this progress
// (indexed by campaign), 0 when it is open. The question's network text of a button: campaign_lock_question.
int campaign_lock_hint(bool expansion, int campaign, const uint32_t progress[3]);
int campaign_lock_question(bool expansion, int campaign);

/*
==========
setup_single_player_mission

The mission becomes the current one-player game: its map loaded by its number, the game description of the
player's name, the map's name, the game speed and the "use map settings" template, the local player in the
first slot the map gives a human (the saved game's while one loads), the game created on the single-machine
provider. False when a step fails (the screen stays).
==========
*/
bool setup_single_player_mission(int mission);
// choose_campaign_mission: the mission named "<number><letter>" in a race's campaign becomes the campaign's
// next one (its entry current, campaign_mission set); the mission, or 0, nothing changed, for an unknown
// mission or the campaign's last, which no jump names.
int choose_campaign_mission(int race, bool expansion, const char* number);
// set_mission_ready_mark: the next game set-up loads the mission's map again; the campaign screens clear it.
void set_mission_ready_mark();
void clear_mission_ready_mark();

/*
==========
single_player_continue

What follows a single-player game: a won custom game goes on to its map's next scenario, a won campaign
mission to the next entry (its cinematic, its ready room, the next campaign's screen or the epilogue), a
lost game is played again; the front end's campaign mission, won or lost, goes back to the campaign selection
once its progress is recorded (after the cinematic that follows it). True when it chose the next step; false
when no entry or mission follows.
==========
*/
bool single_player_continue(bool victory);
// set_front_campaign_game: the mission now set up was started from the front end's campaign screen, so that
// once it is won or lost the flow goes back to the campaign selection (which asks the front end) rather than
// on into the next mission; a won mission's cinematic still plays first. A later set-up clears it.
void set_front_campaign_game(bool front);
bool front_campaign_game();
void record_mission_reached();
void record_campaign_progress(const CampaignEntry* entry);
// play_campaign_cinematic: the cinematic after its lead-in, unless the lead-in made the program quit.
void play_campaign_cinematic(int cinematic);
// The lead-in of a campaign cinematic (the one played first), 0 for none.
int cinematic_lead_in(int cinematic);

// The campaign choice screens and their parts.
void glue_campaign_select();
void glue_expansion_campaign_select();
int  campaign_select_callback(DialogControl* dialog, DialogEvent* event);
int  expansion_campaign_select_callback(DialogControl* dialog, DialogEvent* event);
int  campaign_race_button_proc(DialogControl* control, DialogEvent* event);
int  expansion_race_button_proc(DialogControl* control, DialogEvent* event);
void campaign_hint_timer(DialogControl* control, uint16_t id);

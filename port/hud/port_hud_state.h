// The HUD's state of a game: the snapshot taken from the engine's tables, the ring of HUD events that the
// designs and the live channel follow by serial, the detectors that compare each frame with the last one,
// and the notes of what the engine tells on its events (a game's console set up, a logic frame run, a
// player's notice, a hotkey group used, a unit damaged or its work completed).
//
// The ring keeps the last 256 events and a counter of every event recorded in the run; the event with
// serial s lives at index (s - 1) % 256. Neither is ever cleared, so serials keep growing across games. The
// per-game state (detectors, active slots, the design's pager, the last group recalled) is cleared by
// reset_hud_state when the console is set up for a game. Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/hud/port_hud_snapshot.h"

struct CUnit;

inline constexpr uint32_t kHudRingSize = 256;

enum PortHudEventKind : int32_t {
    kHudGameStart         = 0,
    kHudGameVictory       = 1,
    kHudGameDefeat        = 2,
    kHudSelectChange      = 3,
    kHudAlertAttack       = 4,
    kHudAlertMinerals     = 5,
    kHudAlertGas          = 6,
    kHudAlertSupply       = 7,
    kHudResearchDone      = 8,
    kHudUnitDone          = 9,
    kHudGroupRecall       = 10,
    kHudGroupSet          = 11,
    kHudConsoleIn         = 12,
    kHudConsoleOut        = 13,
    kHudSelectionPage     = 14,
    kHudSelectionSubgroup = 15,
    kHudReplayPause       = 16,
    kHudReplayResume      = 17,
    kHudReplaySpeed       = 18,
    kHudReplayVision      = 19,
    kHudStatsShow         = 20,
    kHudStatsHide         = 21,
    kHudReplaySeek        = 22,
    kHudEventKinds        = 23,
};

struct PortHudEvent {
    uint32_t serial   = 0;
    int32_t  kind     = 0;
    uint32_t frame    = 0;
    int32_t  unit     = -1;  // the unit type, -1 for none
    int32_t  x        = -1;  // map pixels, -1 for none
    int32_t  y        = -1;
    uint8_t  building = 0;
    int32_t  value    = -1;  // the hotkey group of group.recall and group.set
    int32_t  player   = -1;  // replay.vision: the one player whose vision switched
    int32_t  step     = -1;  // replay.speed: the new speed step
    int32_t  view     = -1;  // stats.show / stats.hide: 0 side view, 1 popup
};

// --- the snapshot
// take_hud_snapshot: fills every field of the record from the engine (the caller need not clear it).
void take_hud_snapshot(PortHudSnapshot* out);
// note_active_players: marks every computer or human slot of the game as active for the players list;
// only ever sets flags during a game.
void note_active_players();
bool hud_slot_active(int slot);
// hud_shown_player: the player whose HUD is shown: the first selected unit's owner while a replay plays,
// else the local player.
int hud_shown_player();
// hud_replay_step: the speed step 0..10 of a speed and factor (6 x16 is 10).
int hud_replay_step(int speed, int factor);

// --- the ring
void        record_hud_event(int kind, const CUnit* unit, int value);
size_t      copy_hud_events(uint32_t after, PortHudEvent* out, size_t room);
uint32_t    hud_event_counter();
const char* hud_event_kind_name(int kind);  // "" above 22

// --- the game's HUD state
bool hud_game_started();
void record_hud_game_start();
void reset_hud_state();
void detect_hud_events();
void detect_replay_hud_events();
int  hud_group_last();

// The engine's notes.
// quiet: the engine's own under-attack alert is not counting down.
void note_unit_attacked(const CUnit* unit, bool quiet);
void note_unit_completion(const CUnit* unit, int which);
void note_player_notice(int player, int notice);
void note_hotkey_group(int group, bool stored);
void note_replay_seek();
void note_stats_view(bool on, int view);

// A design's own selection pager (page size s > 0), and the replay bar's drag.
int  hud_selection_page(int page_size, int unit_count);
void set_hud_selection_page(int page);
int  hud_design_page_size();
int  hud_design_page_start();
void set_replay_seeking(bool seeking);
bool replay_seeking();

// install_hud_notices: the HUD's listeners placed on the engine's events (done before main).
void install_hud_notices();

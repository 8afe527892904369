// Trigger actions for the outcome, the trigger's own flow, timers, texts, sounds and the view: the action
// routines that do not work on units. Each takes one action record and answers 1 when it is finished, 0
// when it waits (the runner calls it again in the next pass); all act for the current player.
//
// Actions that only present something (sounds, texts, portraits, pings, the view) act only for the local
// player, so every peer runs the same trigger logic while each shows its own player's presentation; the
// waits and outcomes they set are the same everywhere. A bad operand (location 0, a switch past 255, a slot
// past the player count) makes an action finish doing nothing.
#pragma once

#include <cstdint>

#include "game/victory.h"

// The text of a map string shows for 50 ms per byte, at least 4,000 ms; 0 without a text (none or empty).
uint32_t text_display_time(const char* text);

// The mission objective text (a map string number) of each slot, and the next scenario's name.
uint32_t    mission_objective_text(int slot);
const char* next_scenario_name();
// reset_mission_texts: no objectives and no next scenario (every game set-up).
void reset_mission_texts();
// clear_next_scenario: the next scenario's name is forgotten once the campaign followed it.
void clear_next_scenario();
// set_next_scenario_name: what the next-scenario action stores (at most 31 characters kept).
void set_next_scenario_name(const char* name);

// restore_after_trigger_pause: what a trigger's pause took from the player comes back (the cursor, in the
// middle of the screen, and the accelerators); resume_game_from_trigger calls it whenever a trigger pause
// ends, by the unpause action or by the end of the pausing trigger.
void restore_after_trigger_pause();

int action_victory(TriggerAction* a);
int action_defeat(TriggerAction* a);
int action_preserve_trigger(TriggerAction* a);
int action_wait(TriggerAction* a);
int action_pause_game(TriggerAction* a);
int action_unpause_game(TriggerAction* a);
int action_transmission(TriggerAction* a);
int action_play_wav(TriggerAction* a);
int action_display_text(TriggerAction* a);
int action_center_view(TriggerAction* a);
// centred_view_origin: the screen position that puts map point (x, y) in the middle of the game view, kept
// on the map.
void centred_view_origin(int32_t x, int32_t y, int32_t* origin_x, int32_t* origin_y);
// center_view_scroll_ended: the end of a single-player centring's scroll on this copy: sent as the recorded
// command that ends the player's wait (nothing while a replay plays, whose own command does it).
void center_view_scroll_ended();
int  action_set_mission_objectives(TriggerAction* a);
int  action_set_switch(TriggerAction* a);
int  action_set_countdown_timer(TriggerAction* a);
int  action_run_ai_script(TriggerAction* a);
int  action_run_ai_script_at(TriggerAction* a);
int  action_minimap_ping(TriggerAction* a);
int  action_talking_portrait(TriggerAction* a);
int  action_mute_unit_speech(TriggerAction* a);
int  action_unmute_unit_speech(TriggerAction* a);
int  action_set_next_scenario(TriggerAction* a);
int  action_comment(TriggerAction* a);
int  action_pause_timer(TriggerAction* a);
int  action_unpause_timer(TriggerAction* a);
int  action_draw(TriggerAction* a);
int  action_set_alliance_status(TriggerAction* a);
int  action_disable_debug_mode(TriggerAction* a);
int  action_enable_debug_mode(TriggerAction* a);

// What the engine shell and the classic menus use of the menu screens that are not built yet: the campaign
// screens and the single-player start, and the multiplayer glue's error popup.
#pragma once

#include <cstdint>

// Plays the pending campaign cinematic and marks none pending.
void play_campaign_cinematic();
void continue_campaign(int how);

// --- the map loader's block ---
// add_briefing_trigger: keeps one 2,400-byte briefing trigger of the map; 0 when no more can be kept (and
// for every one until the briefing screen is built).
int add_briefing_trigger(const uint8_t* trigger);

// --- the menu loop's block ---
// setup_single_player_mission: sets up a campaign mission for a pending start; false (and a note) until the
// campaign screens are built.
bool setup_single_player_mission(int mission, int race, bool expansion);
// set_mission_ready_mark: makes the next game set-up load the mission's map again.
void set_mission_ready_mark();
// The campaign mission being played, 0 for none: the campaign screens set it once they are built (until
// then nothing does, and the tips and mission texts see none).
extern int campaign_mission;
// close_error_popup: closes the multiplayer glue's open error popup (there is none until it is built).
void close_error_popup();

// The thin layer between the menu screens and the network and game set-up: the lobby actions of the chat
// room (each a check and a queued lobby message), the hooks of the start countdown, the routines with which
// the game set-up places the local and the computer players, a race's campaign start, the deletion of a
// profile's saved games, and the two error popups the network layer reports through.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;

// --- lobby actions: true when the action was taken ---
bool lobby_start_game();
bool lobby_change_force(int force);
bool lobby_change_team(int force);
bool lobby_set_slot_race(int slot, int race);
bool lobby_own_action();
bool lobby_open_slot(int slot);
bool lobby_close_slot(int slot);
bool lobby_slot_computer(int slot);
bool lobby_ban_player(int slot);
bool lobby_swap_slots(int slot, int number);
bool lobby_abandon();
// The chat room's countdown display: shown, and hidden, only while the menus are on the chat room.
void lobby_countdown_tick(int seconds_left);
void lobby_countdown_stop();
// Whether the map has gone to every joined player (the lobby's file transfer answers it; until it is set,
// every transfer counts as finished).
void set_map_transfer_done_check(bool (*done)());

// --- the game set-up ---
// reopen_computer_slots: computers (type 5) become open (type 6), slots 0..7 and, with extended players,
// 8 and up except 11.
void reopen_computer_slots();
// take_own_slot: the local player's slot (the saved game's, else the first open one) becomes a named
// human; false when it is above 7. take_own_slot_single marks the game single-player first.
bool take_own_slot();
bool take_own_slot_single();
void set_own_race(int race);

// --- campaigns ---
// start_campaign: the history popup's chosen mission of the race (0 Skor, 1 Velkar, 2 Aurelic) started,
// or its cinematic made pending (program state 10); false when nothing was chosen or it did not start.
bool start_campaign(int race);
// play_pending_cinematic: the remembered cinematic plays and none stays remembered.
void play_pending_cinematic();
// find_campaign_mission: the mission named "<number><letter>" in a race's list: the number minus offset
// counts main missions, the letter ("a" none, "b" one, ...) moves on through the follow-up entries; 0 past
// the list's end or for a text of another form.
int find_campaign_mission(const char* text, int race, int offset, bool expansion);

// --- profiles ---
// delete_profile_saves: every saved game of the profile in the current mode and edition.
void delete_profile_saves(const char* name);

// --- the error popups ---
bool glue_error_box(const char* message, const char* second);
bool glue_error_question(const char* message);
void glue_error_close();
int  glue_error_proc(DialogControl* dialog, DialogEvent* event);
// error_popup_fit_font: the largest of the four fonts in which the text fits the control.
void error_popup_fit_font(DialogControl* control);
// remap_picture_to_palette: every pixel takes the current palette's nearest colour to its own palette's.
void remap_picture_to_palette(uint8_t* pixels, uint32_t count, const uint8_t* own_palette_rgb,
                              const uint8_t* current_palette_rgb);

// What the image and sprite code uses of the command stream and network subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

// The local player's slot and whether a replay is playing (then every player counts as seen).
extern int32_t local_player_slot;
extern bool    replay_playing;

#include "base/player_slot.h"

// --- the command stream's neighbours not built yet: state checks, the network players' state, the lobby,
// the network game's set-up and its errors, the chat lines and the HUD's action counter. Each reports once
// that it is not built and refuses: a command it would carry out has no effect, a state check never drops
// anyone.
void count_player_action(int player, const uint8_t* command, int length);

// set_replay_game_speed: a replay's speed, multiplier and pause.
void set_replay_game_speed(uint32_t speed, uint32_t multiplier, bool paused);

// --- what the network game's set-up uses of its neighbours not built yet: the statistics text and the
// players' results, the network players' table, the lobby and its chat, device
// choice and error boxes, and saved network games. Each reports that it is not built; a query answers as
// "nothing there" and a step that would open something fails.
struct NetEvent;
// The menus: the error box and the fatal-error dialog, and whether either can be shown now (false while the
// screen is faded out or no dialog is open: the error is kept).
bool network_error_can_show();
void show_network_error_box(const char* text, const char* detail, bool in_game);
// A saved network game named by its identifier: found, opened and its header read (false until saved
// network games are built); closed again when the lobby is left.
bool open_network_saved_game(uint32_t identifier);
void close_network_saved_game();

// A replay's chat commands ("/replay ..."), which run and answer true; not built yet: no replay command is
// known.
bool chat_cmd_replay(const char* text);

// What the image and sprite code uses of the command stream and network subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

// The local player's slot and whether a replay is playing (then every player counts as seen).
extern int32_t local_player_slot;
extern bool    replay_playing;

#include "base/player_slot.h"

// --- network games log (used by the survey product data)
// -------------------------------------------------------

// The six protocol names of the network games log in their order, the first for no protocol; null while
// the command stream is not built.
const char* const* network_game_protocol_names();

// --- the start-up's and the engine shell's block -------------------------------------------------------
// Appends one line for a network game to the game-creation log; false when it cannot be written.
bool log_network_game(uint32_t provider_code);
// Counts the network games per provider and period from the game-creation log, for the survey's product
// data of the current product.
void count_logged_games();

// --- the command stream's neighbours not built yet: state checks, the network players' state, the lobby,
// the network game's set-up and its errors, the chat lines and the HUD's action counter. Each reports once
// that it is not built and refuses: a command it would carry out has no effect, a state check never drops
// anyone.
void count_player_action(int player, const uint8_t* command, int length);
void process_lobby_turns();
// receive_chat_message: a chat line (or whisper) message from a network player; the bytes used.
int receive_chat_message(int sender, const uint8_t* data, int length, bool whisper);
// set_lobby_state: the lobby's state (1 while turns carry lobby messages).
void set_lobby_state(int state);

// set_replay_game_speed: a replay's speed, multiplier and pause.
void set_replay_game_speed(uint32_t speed, uint32_t multiplier, bool paused);
// replay_playback_paused / set_replay_paused: the replay viewer's own pause of the playback (a replay that
// is not built yet is never paused by its viewer).
bool replay_playback_paused();
void set_replay_paused(bool paused);

// --- what the network game's set-up uses of its neighbours not built yet: the statistics text and the
// players' results, the network players' table, the lobby and its chat, the menus' map transfer, device
// choice and error boxes, and saved network games. Each reports that it is not built; a query answers as
// "nothing there" and a step that would open something fails.
struct NetEvent;
// parse_game_statistics: the 81 bytes of an advertised game's description from its statistics text; 0 (the
// listing is dropped) until the statistics text is built.
int  parse_game_statistics(const char* text, uint8_t* record);
void clear_player_outcomes();
void clear_results_reported();
void stop_start_countdown();
void set_heard_chat_mask(uint16_t mask);
// The handler of the service's texts that the set-up registers with the provider.
void show_service_text(const NetEvent* event);
// The lobby: its reset and message queues, its list of removed names, its first steps once a game is
// created or joined (false until the lobby is built), the creator's own player information.
void reset_lobby();
void free_lobby_removed_names();
bool open_lobby(bool creator, uint16_t statistics_word);
// The menus: the device a provider uses (the single-machine provider has none to choose), the map transfer
// of a lobby (false until it is built), the error box and the fatal-error dialog, and whether either can be
// shown now (false while the screen is faded out or no dialog is open: the error is kept).
bool choose_network_device(uint32_t provider);
bool start_lobby_map_transfer(bool send_current_map, uint32_t piece_size);
void free_lobby_map_transfer();
bool network_error_can_show();
void show_network_error_box(const char* text, const char* detail, bool in_game);
// A saved network game named by its identifier: found, opened and its header read (false until saved
// network games are built); closed again when the lobby is left.
bool open_network_saved_game(uint32_t identifier);
void close_network_saved_game();

// The chat of a network game: the text sent to the live slots of the recipient mask (chat commands
// first), the mask itself and its allies' form, and a replay's chat commands ("/replay ..."), which run
// and answer true. None is built yet: no chat is sent and no replay command is known.
void     send_chat_to_recipients(const char* text);
void     set_recipients_allies();
uint32_t chat_recipient_mask();
void     set_chat_recipient_mask(uint32_t mask);
bool     chat_cmd_replay(const char* text);

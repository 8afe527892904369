// Chat and chat commands: the lines players send each other in the lobby's chat room and during a network
// game. Chat never travels in the turns: it goes as direct network messages, costs no turn and is not run
// in lock-step; only the lines a copy receives during a game enter the recorded stream (command 0x5C) so
// that replays show them.
//
// A line that begins with a slash is a chat command (whisper, reply, mute, unmute); any other slash line is
// swallowed. Texts from peers are bounded and checked before they are shown, and they are never used as a
// format: the network texts are the formats, the peers' words only their arguments.
#pragma once

#include <cstddef>
#include <cstdint>

struct NetEvent;

// Message kinds of the chat.
inline constexpr uint8_t kChatLine         = 0x00;
inline constexpr uint8_t kChatWhisper      = 0x01;
inline constexpr uint8_t kLobbyChatLine    = 0x4C;
inline constexpr uint8_t kLobbyChatWhisper = 0x4D;
// The longest texts: in-game lines and whispers, lobby lines and whispers.
inline constexpr size_t kGameChatMost  = 79;
inline constexpr size_t kLobbyChatMost = 119;

// --- masks ---
// The heard-chat mask: bit n set while chat from network id n is shown (all set when a lobby opens).
void     set_heard_chat_mask(uint16_t mask);
uint16_t heard_chat_mask();
// The mask in place, for the game-state block of a saved game, which keeps it.
uint16_t* heard_chat_mask_word();
// The recipient mask: bit n set when the local player's in-game chat goes to network id n.
uint32_t chat_recipient_mask();
void     set_chat_recipient_mask(uint32_t mask);

// --- the lobby's chat room (the set-up screens own it) ---
// The room's side: a line under a sender's name, or a system line (name null). Null: no room to show in.
using ChatRoomSink = void (*)(const char* name, const char* text);
void set_chat_room_sink(ChatRoomSink sink);
// chat_room_system_line: a system line of the lobby's chat room.
void chat_room_system_line(const char* text);

// --- sending ---
/*
==========
handle_chat_command

1 when the line is a chat command (handled or swallowed), 0 for ordinary text (no leading slash).
==========
*/
int handle_chat_command(const char* line);
// find_slot_by_name: when the text begins with the word, the first human slot 0..7 whose name follows (with
// need_blank a blank after it); the position after the name (and the blank), or null.
const char* find_slot_by_name(const char* text, const char* word, size_t word_length, int* slot,
                              bool need_blank);
// find_last_whisperer: when the text begins with the word, the human slot named as the last whisperer (8
// when none); the position after the word, or null.
const char* find_last_whisperer(const char* text, const char* word, size_t word_length, int* slot);

void send_lobby_chat(const char* line);
void send_lobby_whisper(const char* text, int network_id);
// send_game_chat: a line of the text box to every active network id of the recipient mask, cut to 79.
void send_game_chat(const char* line);
void whisper(const char* text, int network_id);

// --- receiving ---
/*
==========
receive_chat_message

An in-game chat line (whisper false) or whisper from network id `sender`: 0 unless the sender is present
and the text ends within 80 bytes and within the message, without control characters. A muted sender or
one on no seat is skipped. A line is recorded as command 0x5C and shown under the sender's seat; a whisper
is a system line. The bytes used: the text with its NUL, + 2.
==========
*/
int receive_chat_message(int sender, const uint8_t* data, int length, bool whisper);
// receive_lobby_chat: 0x4C or 0x4D from network id `sender`, into the chat room; false when malformed.
bool receive_lobby_chat(int sender, const uint8_t* data, int length);
// show_service_text: the provider's service text: a system line in the game or in the lobby's room.
void show_service_text(const NetEvent* event);

// --- the online service's chat ---
void   queue_service_line(const char* line);
void   send_service_lines();
void   free_service_lines();
size_t queued_service_lines();

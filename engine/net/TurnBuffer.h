// The turn buffer and the command senders. Every user action that changes the game becomes a game command
// built by one small sender and appended to the turn buffer, the local player's outgoing commands for the
// next turn. Nothing acts on the game when the user clicks: the command takes effect when the turn exchange
// executes it on every copy at the same turn boundary.
//
// The sent selection is what the other copies will believe the local selection to be: selection commands
// send the difference to it (or the whole list when that is no longer).
//
// A command that cannot be queued (the pipe of turns in flight is full, the network reports an error, the
// menus are up) is dropped with a log line, and its sender answers false, so that nothing that depends on
// it (a save, an order) is taken as done.
#pragma once

#include <cstddef>
#include <cstdint>

struct CUnit;

inline constexpr int kTurnBufferRoom = 512;
// The pipe of turns in flight holds at most 16 turns per player, the provider's share included.
inline constexpr int kTurnPipeLimit = 16;

struct TurnBuffer {
    uint8_t bytes[kTurnBufferRoom];
    int     fill;
    int     limit;
};
extern TurnBuffer turn_buffer;

/*
==========
queue_command

Appends one command (offered to the local action counter first). When it does not fit under the limit the
buffer goes out as a turn first and the command opens the next one. False when the command was dropped.
==========
*/
bool queue_command(const uint8_t* command, size_t length);

// flush_turn_buffer: sends the buffer as one turn (a single 0x05 when empty), empties it and, once the game
// runs, queues the next turn's state check.
bool flush_turn_buffer();
void empty_turn_buffer();
void set_turn_buffer_limit(int limit);

// --- the senders (layouts in net/GameCommand.h's opcodes); false when the command was not queued
// send_selection_change: the remove and add lists, or the whole list (last unit first) when that is no
// longer; the list then becomes the sent selection. Only units the local player sees join the added list:
// the others cannot have been picked on this screen, and naming them would tell the other machines what
// this one sees.
bool send_selection_change(int count, CUnit* const* units);
bool send_unit_list_command(const uint32_t* ids, int kind, int n);
// send_cmd_hotkey: action 0 assign, 1 recall, 2 add. A recall makes the group's units the sent selection,
// and the same group recalled twice within 500 ms also centres the view on it.
bool send_cmd_hotkey(int action, int group, CUnit* const* units = nullptr, int count = 0);
// The millisecond clock of that double press (the monotonic tick count; tests set their own, null restores).
void set_hotkey_recall_clock(uint64_t (*clock)());
bool send_cmd_right_click(int32_t x, int32_t y, const CUnit* target, int unit_type, bool queued);
bool send_cmd_targeted_order(int32_t x, int32_t y, const CUnit* target, int unit_type, int order,
                             bool queued);
bool send_cmd_build(int order, int unit_type, uint32_t tile);
bool send_cmd_train(int unit_type);
bool send_cmd_morph(int unit_type);
bool send_cmd_building_morph(int unit_type);
bool send_cmd_cancel_queue_slot(int slot);
bool send_cmd_research(int tech);
bool send_cmd_upgrade(int upgrade);
bool send_cmd_unload(const CUnit* unit);
bool send_cmd_lift_off();
bool send_cmd_minimap_ping(int32_t x, int32_t y);
// send_cmd_scroll_ended: the local view's centring scroll ended (nothing while a replay plays: its recorded
// command ends the wait).
bool send_cmd_scroll_ended();
bool send_cmd_save_game(const char* name);
bool send_cmd_load_game(uint32_t value, const char* name);
bool send_cmd_pause();
bool send_cmd_resume();
bool send_cmd_restart();
bool send_cmd_game_speed(int speed);
bool send_cmd_alliance(uint32_t bits);
bool send_cmd_shared_vision(uint16_t mask);
bool send_cmd_cheat_flags(uint32_t flags);
bool send_cmd_replay_speed(uint32_t speed, uint32_t multiplier, bool paused);
bool send_cmd_latency(int latency);
bool send_cmd_cancel_construction();
bool send_cmd_cancel_morph();
bool send_cmd_queued_order_1(bool queued);
bool send_cmd_order_52();
bool send_cmd_order_7();
bool send_cmd_state_order(bool queued);
bool send_cmd_cloak(uint8_t value);
bool send_cmd_decloak(uint8_t value);
bool send_cmd_order_99(bool queued);
bool send_cmd_order_98(bool queued);
bool send_cmd_hangar_build();
bool send_cmd_cargo_order(bool queued);
bool send_cmd_pair_order_105();
bool send_cmd_unit_own_order(bool queued);
bool send_cmd_burrow(bool queued);
bool send_cmd_unburrow(uint8_t value);
bool send_cmd_secondary_action();
bool send_cmd_cancel_research();
bool send_cmd_cancel_upgrade();
bool send_cmd_cancel_addon();
bool send_cmd_self_boost();
bool send_cmd_pair_order_183();

// --- the sent selection and the hotkey recall memory
int  sent_selection_owner();  // 255 when empty
void remove_from_sent_selection(const CUnit* unit);
void clear_sent_selection();
// set_sent_selection: the list becomes the sent selection, as if it had been sent (a tool's command stream
// that starts from what the player sees).
void   set_sent_selection(int count, CUnit* const* units);
int    sent_selection_count();
CUnit* sent_selection_unit(int i);
void   forget_hotkey_recall();
int    last_recall_group();  // 255: none

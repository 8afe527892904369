// Triggers: the records a map, a game type's ".trg" file and a saved game carry, the per-player lists they
// are kept in, the pass that tests their conditions and runs their actions, and the settling of victory,
// defeat and draw that follows each pass, with the clocks the triggers read.
//
// A trigger is a fixed 2,400-byte record of up to 16 conditions and 64 actions, copied into the list of
// every competitor its player bytes name, in section order. Once every 31 logic frames (sooner when a timer
// or a wait asks) the pass walks the competitors in order and, for each armed trigger of a competitor's
// list, tests its conditions and runs its actions for that competitor, the current player. An action that
// waits leaves the trigger running on that action; the next pass continues it without testing again.
//
// All of it is part of the synced simulation: every peer runs the same passes over the same lists in the
// same order, so nothing here reads wall-clock time, and the trigger data, which comes from maps, is
// checked before it indexes anything.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/frame_counter.h"
#include "net/PlayerResults.h"

// --- the records ----------------------------------------------------------------------------------------

// TriggerCondition: 20 bytes, little-endian, field names those of the map format's trigger keys.
struct TriggerCondition {
    uint32_t location;    // 1-based location number, 0 none; the routines use its low byte
    uint32_t player;      // player or player group
    uint32_t amount;      // compared against, or a switch number
    uint16_t unit;        // unit type, or 228 none, 229 any_unit, 230 men, 231 buildings, 232 factories
    uint8_t  comparison;  // 0 at_least, 1 at_most, 10 exactly; for the switch 2 set, 3 not set
    uint8_t  type;        // condition id 0..23; 0 ends the list
    uint8_t  resource;    // resource or score kind, by condition
    uint8_t  flags;       // kConditionDisabled
    uint16_t mask;        // read only in memory-address mode
};
static_assert(sizeof(TriggerCondition) == 20);

// TriggerAction: 32 bytes.
struct TriggerAction {
    uint32_t location;  // 1-based location number, 0 none
    uint32_t text;      // map string number, 0 none
    uint32_t wav;       // map string number of a sound file name
    uint32_t time;      // milliseconds (or seconds, by action)
    uint32_t player;    // player or player group acted on
    uint32_t number;    // second value: amount, second player, destination location, property slot, ...
    uint16_t unit;      // unit type or, by action, an alliance status or a score or resource kind
    uint8_t  type;      // action id 0..59; 0 ends the list
    uint8_t  modifier;  // count (0 all), state (4 set, 5 clear, 6 toggle, 11 randomize), 7 set, 8 add, 9 sub
    uint8_t  flags;     // kActionStarted, kActionDisabled, kActionAlwaysDisplay
    uint8_t  pad;
    uint16_t mask;  // read only in memory-address mode
};
static_assert(sizeof(TriggerAction) == 32);

inline constexpr int kTriggerConditions  = 16;
inline constexpr int kTriggerActions     = 64;
inline constexpr int kTriggerPlayerBytes = 27;
inline constexpr int kTriggerSize        = 2400;

// Trigger: the 2,400-byte record, stored exactly so in a map's TRIG section, a ".trg" file and a saved game.
struct Trigger {
    TriggerCondition conditions[kTriggerConditions];
    TriggerAction    actions[kTriggerActions];
    uint32_t         flags;                              // kTrigger* bits
    uint8_t          player_bytes[kTriggerPlayerBytes];  // byte i non-zero: runs for player or group i
    uint8_t          current_action;                     // the next action to run; 64 finished
};
static_assert(sizeof(Trigger) == kTriggerSize);
static_assert(__builtin_offsetof(Trigger, actions) == 320);
static_assert(__builtin_offsetof(Trigger, flags) == 2368);
static_assert(__builtin_offsetof(Trigger, player_bytes) == 2372);
static_assert(__builtin_offsetof(Trigger, current_action) == 2399);

// Condition and action flag bits.
enum : uint8_t {
    kConditionDisabled   = 0x02,
    kActionStarted       = 0x01,  // a waiting action has begun; the next call that finds it set finishes it
    kActionDisabled      = 0x02,
    kActionAlwaysDisplay = 0x04,  // show the text even when subtitles are off
};

// Trigger flag bits.
enum : uint32_t {
    kTriggerRunning      = 0x01,  // conditions were met; its actions are under way
    kTriggerHoldsOutcome = 0x02,  // while its actions run, its player's pass outcome is 4
    kTriggerPreserved    = 0x04,  // re-arms when its actions end
    kTriggerDone         = 0x08,  // skipped by every pass
    kTriggerSkipping     = 0x10,  // Escape was pressed: presentation actions neither show nor wait
    kTriggerPausedGame   = 0x20,  // this trigger paused the game; it is resumed when its actions end
    kTriggerNoSkip       = 0x40,  // Escape does not skip it
};

// Condition and action ids that end a list, and the sizes of the two routine tables.
inline constexpr int kConditionKinds = 24;
inline constexpr int kActionKinds    = 60;
// The action whose `number` is a second player (remapped like `player` in 65-player games).
inline constexpr uint8_t kActionGiveUnitsToPlayer = 48;

// --- player values ----------------------------------------------------------------------------------------

// Player and group values of the `player` fields and the indexes of `player_bytes`.
enum : uint32_t {
    kPlayerNeutral         = 11,
    kPlayerUnused12        = 12,
    kGroupCurrentPlayer    = 13,
    kGroupFoes             = 14,
    kGroupAllies           = 15,
    kGroupNeutralPlayers   = 16,
    kGroupAllPlayers       = 17,
    kGroupForce1           = 18,  // .. 21 force_4
    kGroupForce4           = 21,
    kGroupUnused22         = 22,  // .. 25: nobody
    kGroupUnused25         = 25,
    kGroupNonAlliedVictory = 26,
    // Bit 16 marks a concrete slot (65-player games store slots from 12 up so): no group expansion.
    kConcreteSlotBit = 0x10000,
};

// The most members a group can expand to: every competitor of a 65-player game, and slots 8..11.
inline constexpr int kMaxGroupMembers = 65 + 4;

/*
==========
expand_player_group

The slots a player value names for the current player, in the order the group walk visits them (competitor
order; all_players adds 8, 9, 10 and 11 in classic games, 11 alone in 65-player games), each as a plain slot
number with the concrete-slot bit stripped. A value that is no group (0..12, 27 and above, or one with the
concrete-slot bit) gives itself as the one member, unchecked: a routine still tests the slot against the
table it indexes. 22..25 give none. Returns the member count (at most kMaxGroupMembers).
==========
*/
int expand_player_group(uint32_t player, uint32_t* members);

// True for the values 13..26 that expand_player_group walks as a group (not for a concrete-slot value).
bool is_player_group(uint32_t player);

// player_slot_writable: a slot whose per-player counters an action may write: below the player count (8, or
// 65 with extended players) and not 11. player_slot_in_counters: a slot the 12-entry (65-entry) counter rows
// have (slot 11 included, for unit matching).
bool player_slot_writable(uint32_t slot);
bool player_slot_in_counters(uint32_t slot);
// trigger_player_count: 8 in classic games, 65 with extended players.
int trigger_player_count();

// --- the routine tables -------------------------------------------------------------------------------

// A condition routine answers 1 (true) or 0 for one record, for the current player. An action routine
// answers 1 when it is finished and 0 when it waits (the runner calls it again in the next pass).
using TriggerConditionFn = int (*)(TriggerCondition* condition);
using TriggerActionFn    = int (*)(TriggerAction* action);

// The routines by id (engine/game/trigtable.cpp fills them, one line per id). An id without its routine yet
// holds trigger_condition_not_built / trigger_action_not_built, which log "trigger condition N has no
// routine" (or "trigger action N ...") once per id and refuse: the condition is false, the action finishes
// doing nothing. Ids at or beyond the table sizes are refused the same way by the runner. The tables are not
// const so that the runner's tests can put routines of their own in and take them out again.
extern TriggerConditionFn trigger_condition_routines[kConditionKinds];
extern TriggerActionFn    trigger_action_routines[kActionKinds];
int                       trigger_condition_not_built(TriggerCondition* condition);
int                       trigger_action_not_built(TriggerAction* action);

// log_trigger_refusal: one line on standard error for trigger data that was refused (a value out of range,
// an unknown id, an id with no routine); tests read the count and the last line.
void        log_trigger_refusal(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t    trigger_refusal_count();
const char* last_trigger_refusal();

// --- the lists and the runner ---------------------------------------------------------------------------

struct TriggerNode {
    TriggerNode* prev;
    TriggerNode* next;
    Trigger      trigger;
};

struct TriggerList {
    TriggerNode* head = nullptr;
    TriggerNode* tail = nullptr;
};

// trigger_list_of: the list of slot 0..64 (the extended heads are made to exist); null beyond.
TriggerList* trigger_list_of(int slot);

// run_triggers: the per-frame entry, after the frame's simulation step, with the frame's length.
void run_triggers(uint32_t frame_ms);
// trigger_current_player: the competitor whose list the pass walks (every condition and action reads it);
// the player count when no list is being walked.
int trigger_current_player();
// set_trigger_current_player: the acting player of an action run outside the pass (the game operations of
// scripts and tools); the caller puts the previous one back.
void set_trigger_current_player(int player);
// trigger_current_node: the trigger whose conditions or actions are being run, or null.
TriggerNode* trigger_current_node();
bool         trigger_conditions_met(TriggerNode* node);
void         run_trigger_actions(TriggerNode* node);
// run_trigger_node: one node as the pass runs it: skipped when done, continued when running, else tested.
void run_trigger_node(TriggerNode* node);

// add_trigger_for_players: appends a copy to the list of each competitor its player bytes name; 1.
int  add_trigger_for_players(const Trigger* trigger);
void add_trigger_for_extended_players(const Trigger* trigger, int index);
void remap_trigger_players(Trigger* trigger);
void free_trigger_list(int slot);
// free_trigger_lists: every list emptied at a game's end or before a map's triggers join; the refusals its
// triggers told (once per id) are forgotten with them, so that the next game tells its own.
void free_trigger_lists();
int  count_player_triggers(int slot);

// init_victory_state: once at every game set-up (restoring: a saved game is being restored and brings its
// own clocks, switches and outcomes).
void init_victory_state(bool restoring);
void reset_trigger_states();

// Flag accessors on the current trigger.
void trigger_set_preserved();
void trigger_set_paused_game();
void trigger_clear_paused_game();
void trigger_set_no_skip();
void trigger_clear_no_skip();
int  trigger_is_skipping();

// request_trigger_pass: the next logic frame runs a pass (timers, the end of a wait, Escape).
void request_trigger_pass();

// --- state the conditions and actions share --------------------------------------------------------

// The 256 switches: switch n is bit n % 32 of word n / 32.
extern uint32_t trigger_switches[8];
// The countdown (seconds, at most 359,999) and its paused flag; the elapsed game seconds are
// base/frame_counter.h's.
inline constexpr uint32_t kCountdownMax = 359999;
extern uint32_t           countdown_seconds;
extern bool               countdown_paused;
// The trigger-pause flag: a trigger has paused the game.
extern bool trigger_paused_game;

// Pass outcomes: 0 none, 2 defeat, 3 victory, 4 held, 5 draw (the outcome bytes' codes, net/PlayerResults.h).
// set_pass_outcome writes only slots of type 1 (computer) or 2 (human); both ignore slots beyond the player
// count.
uint8_t get_pass_outcome(int slot);
void    set_pass_outcome(int slot, uint8_t value);
// The settled result of each slot (never cleared during a game).
uint8_t get_game_outcome(int slot);

// The end dialog: schedule_end_dialog opens it 45 logic frames later, schedule_end_dialog_soon at the next.
void schedule_end_dialog();
void schedule_end_dialog_soon();

// Per-slot wait timers (ms; kWaitUnlimited ends only through end_player_wait or Escape).
inline constexpr uint32_t kWaitUnlimited = 0xFFFFFFFFu;
void                      start_player_wait(int slot, uint32_t ms);
bool                      player_wait_active(int slot);
// end_player_wait: the local player's wait ends at once and a pass is requested.
void end_player_wait();
// end_player_wait_of: the same for a slot's wait (the recorded end of a centring's scroll); a slot outside
// the game does nothing.
void end_player_wait_of(int slot);

// --- the end of the game and the clocks ---------------------------------------------------------------

// check_game_over: after a pass that walked lists: settles victory, defeat and draw and removes the
// defeated.
void check_game_over();
// update_victory_timers: every logic frame: the wait timers, the leaderboard, the elapsed seconds and the
// countdown.
void update_victory_timers(uint32_t frame_ms);
// check_end_dialog: every logic frame: opens the end-of-mission dialog of the local player's outcome once
// its countdown runs out.
void check_end_dialog();

// local_result_code: the local player's result as the network games' results give it: 0 still playing, 1
// victory, 2 defeat, 3 draw, 4 dropped.
int local_result_code();
// reset_end_dialog_state: no end dialog answered and no results reported (every game's set-up).
void reset_end_dialog_state();
// report_results_once: an online-service game's results reported, once a game.
void report_results_once();
// resume_game_from_trigger: ends a pause a trigger made (the unpause_game action and the end of the trigger
// that paused).
void resume_game_from_trigger();
// remove_player_from_game: the slot (or its whole force in team games) goes out of the game; its units die
// or pass to the neutral player.
void remove_player_from_game(int slot);
// The network layer's reports of a player who left: dropped, or quit for any other reason.
void set_player_dropped(int slot);
void set_player_quit(int slot);
// skip_cinematic_triggers: Escape in a single-player game.
void skip_cinematic_triggers();
// countdown_timer_text: the console timer's text of the countdown ("%d:%02d", or "%d:%02d:%02d" from an
// hour on), or null while the timer is hidden.
const char* countdown_timer_text();

// --- reading and saving -------------------------------------------------------------------------------

// read_triggers_section: a map's TRIG body: refused (false) unless a whole number of triggers; each is
// remapped for 65-player games and handed to add_trigger_for_players and the extended masks in order.
bool read_triggers_section(const uint8_t* body, uint32_t size);
// keep_extended_trigger_masks: the triggers' extended slot masks the map's VQTE section gave, `count` little-
// endian u64 values (trigger i's mask at masks + 8 i), in place of the last ones.
// clear_extended_trigger_masks empties the masks.
void keep_extended_trigger_masks(const uint8_t* masks, uint32_t count);
void clear_extended_trigger_masks();

// save_triggers / load_triggers: the TRIG chunk of a saved game: the classic lists with the participants,
// the map's unit-property table and, in 65-player games, the extended lists. load_triggers checks the whole
// chunk before it replaces any list: a chunk that does not add up (counts beyond the stored total, an
// extended total above 65,536 or counts that miss it) or a short read returns false and leaves the lists,
// the participants and the table as they were.
bool save_triggers(FILE* file);
bool load_triggers(FILE* file);
// save_trigger_records / restore_trigger_records: the records of every list for a rewind, which live in
// nodes of their own outside every block it copies; they go back into the same nodes, list by list, and a
// list of another length than the saved one is left as it is.
void save_trigger_records(std::vector<uint8_t>& out);
void restore_trigger_records(const std::vector<uint8_t>& in);

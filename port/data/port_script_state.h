// The script state of a game: everything the mod's scripts leave behind that must be identical in every
// copy of the game, in one block of fixed memory.
//
// Script states (the Luau states) hold nothing that lasts, since everything a script built at its top is
// frozen; what lasts lives here: the units' records (kept values, toggles, charges, tick countdowns), the
// game's kept values and their names, the frame's event queue, the running channels, the reveal timers, the
// scripts' frame counter, the last attacker of each unit and the kept values of units that died this frame.
// Being plain memory, the block's areas are registered as state regions, so snapshots and rewinds copy it
// with the engine's tables; saved games keep it in one section; a new game starts with it cleared.
//
// All records are little-endian in the layouts below, which saved games keep byte for byte. It changes only
// on the main thread.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rooms of the areas.
inline constexpr int32_t kScriptUnitRoom       = 262144;
inline constexpr int32_t kScriptEventRoom      = 1024;
inline constexpr int32_t kScriptChannelRoom    = 64;
inline constexpr int32_t kScriptRevealRoom     = 32;
inline constexpr int32_t kScriptNameRoom       = 256;
inline constexpr int32_t kScriptNameBytes      = 32;
inline constexpr int32_t kScriptGameValueRoom  = 64;
inline constexpr int32_t kScriptUnitValueRoom  = 8;
inline constexpr int32_t kScriptOrderEntryRoom = 4;
inline constexpr int32_t kScriptDeadRoom       = 256;

// Kinds of a kept value.
inline constexpr uint8_t kKeptNumber  = 1;
inline constexpr uint8_t kKeptBoolean = 2;

// Event kinds (the frame driver's queue).
inline constexpr uint8_t kScriptEventHit         = 1;
inline constexpr uint8_t kScriptEventDeath       = 2;
inline constexpr uint8_t kScriptEventToggleOn    = 3;
inline constexpr uint8_t kScriptEventToggleOff   = 4;
inline constexpr uint8_t kScriptEventChannelStop = 5;
inline constexpr uint8_t kScriptEventLastKind    = kScriptEventChannelStop;

// Flags of an order entry.
inline constexpr uint8_t kScriptOrderToggleOn    = 0x01;
inline constexpr uint8_t kScriptOrderAutocastOff = 0x02;
inline constexpr uint8_t kScriptOrderHasCharges  = 0x04;

// A kept value: its name's 1-based place among the value names (0: a free entry), its kind, and the value
// as a double at byte 4, unaligned (true is 1.0 and false 0.0).
struct KeptValue {
    uint16_t name;
    uint8_t  kind;
    uint8_t  reserved;
    uint8_t  value[8];
};
static_assert(sizeof(KeptValue) == 12);
double kept_value_number(const KeptValue& kept);
void   set_kept_value_number(KeptValue& kept, double number);

struct ScriptOrderEntry {
    uint16_t order;  // 0: a free entry
    uint8_t  charges;
    uint8_t  flags;
    uint16_t next_charge;      // frames to the next charge
    uint16_t drain_remainder;  // energy in 1/256 units carried to the next frame, below 24
};
static_assert(sizeof(ScriptOrderEntry) == 8);

struct ScriptUnitRecord {
    uint32_t         unit;           // the UnitId the record belongs to; 0 for none
    uint8_t          hooks_started;  // on_made ran and the tick countdown was set
    uint8_t          owned;          // the mode owns the unit
    uint16_t         tick_countdown;
    ScriptOrderEntry orders[kScriptOrderEntryRoom];
    KeptValue        values[kScriptUnitValueRoom];
};
static_assert(sizeof(ScriptUnitRecord) == 136);

struct ScriptEvent {
    uint8_t  kind;
    uint8_t  owner;
    uint16_t weapon_or_order;
    uint32_t unit;
    uint32_t target;
    uint16_t unit_type;
    uint8_t  reason;
    uint8_t  zero;
    int32_t  x;
    int32_t  y;
    int32_t  damage;  // 8.8 fixed point
    int32_t  taken_or_ticks;
};
static_assert(sizeof(ScriptEvent) == 32);

struct ScriptChannel {
    uint32_t caster;
    uint32_t target;
    uint16_t order;
    uint16_t next_tick;
    int32_t  frames_left;  // 0: no end by time
    int32_t  ticks;
    int32_t  x;
    int32_t  y;
    uint16_t start_x;
    uint16_t start_y;
    uint8_t  owner;
    uint8_t  reserved[3];
};
static_assert(sizeof(ScriptChannel) == 36);

struct ScriptReveal {
    int32_t  x;
    int32_t  y;
    uint16_t radius;  // tiles
    uint16_t frames_left;
    uint32_t players;
};
static_assert(sizeof(ScriptReveal) == 16);

// A reveal's players past the record's 32-bit word: players 32 to 63, then player 64 in bit 0 of the second
// word. A record's word keeps bit n for player n only, so a game of more than 32 slots keeps the rest here,
// at the same index as the record: a reveal never reaches a player its list does not name.
struct ScriptRevealWide {
    uint32_t players[2];
};
static_assert(sizeof(ScriptRevealWide) == 8);

struct ScriptStateHeader {
    uint32_t  frame;
    uint16_t  tick_countdown;
    uint8_t   started;
    uint8_t   reserved;
    uint16_t  name_count;
    uint16_t  event_count;
    uint16_t  channel_count;
    uint16_t  reveal_count;
    KeptValue game_values[kScriptGameValueRoom];
};
static_assert(sizeof(ScriptStateHeader) == 784);

struct ScriptHeaderArea {
    ScriptStateHeader header;
    char              names[kScriptNameRoom][kScriptNameBytes];
};
static_assert(sizeof(ScriptHeaderArea) == 8976);

struct ScriptDeadValues {
    uint32_t  unit;
    KeptValue values[kScriptUnitValueRoom];
};
static_assert(sizeof(ScriptDeadValues) == 100);

struct ScriptDeadArea {
    uint32_t         count;
    ScriptDeadValues entries[kScriptDeadRoom];
};
static_assert(sizeof(ScriptDeadArea) == 25604);

// ScriptStateBlock: the seven areas; unit records and last attackers are kept for the block's unit capacity
// (the records of table indexes 1 .. capacity, in that order).
struct ScriptStateBlock {
    ScriptUnitRecord* unit_records;    // kScriptUnitRoom
    ScriptEvent*      events;          // kScriptEventRoom
    ScriptChannel*    channels;        // kScriptChannelRoom
    ScriptReveal*     reveals;         // kScriptRevealRoom
    uint32_t*         last_attackers;  // kScriptUnitRoom
    ScriptHeaderArea* header_area;
    ScriptDeadArea*   dead;
};
// script_state: the game's block.
const ScriptStateBlock& script_state();
// script_reveal_wides: the wide words of the reveals, kScriptRevealRoom, beside the block's records.
ScriptRevealWide* script_reveal_wides();
// scripts_wide_players: the wide words of a set of the 65 players; scripts_reveal_players: the whole set of
// reveal `index`, its record's word and its wide words.
ScriptRevealWide scripts_wide_players(const std::bitset<65>& players);
std::bitset<65>  scripts_reveal_players(int32_t index);
// The units the block covers: min(the engine's unit capacity, 262,144) at the last clear.
extern int32_t script_state_capacity;

// One area as state regions register it: a plain region (element 0) or an array of `element` bytes whose
// covered length follows *count.
struct ScriptStateArea {
    void*          start;
    uint64_t       room;
    uint64_t       element;
    const int32_t* count;
};
// script_state_areas: the seven areas, in the order they are registered at start-up.
std::vector<ScriptStateArea> script_state_areas();

// The scripts are on for the running game: its rules are the program's own and the mod declares something
// to run. Set when a game is made; cleared for a game without them.
extern uint8_t scripts_on;

// scripts_clear_state: the whole block zero, for min(unit capacity, 262,144) units.
void scripts_clear_state(int32_t unit_capacity);

// scripts_unit_record
// The record of the unit at a 1-based table index whose current UnitId is `unit`; a record that belongs to
// another unit (the table slot was reused) is cleared first and takes the id. Null outside the capacity.
ScriptUnitRecord* scripts_unit_record(uint32_t index, uint32_t unit);
// scripts_find_unit_record: the record only when it belongs to the unit already; null otherwise.
ScriptUnitRecord* scripts_find_unit_record(uint32_t index, uint32_t unit);
// scripts_clear_unit_record
// A record made for a new unit starts empty: while the scripts are on, the record at the 1-based table index
// (inside the block's capacity) becomes zero, id, flags, countdown, order entries and values.
void scripts_clear_unit_record(uint32_t index);
// scripts_unit_owned: the scripts are on and the unit's own record says the mode owns it.
bool scripts_unit_owned(uint32_t index, uint32_t unit);

// The texts the scripts set for HUD keys (vq.hud); not game state, and emptied when a game is made.
// At most 64 keys, kept in the order they first came; a key set again keeps its place.
inline constexpr int32_t kScriptHudValueRoom = 64;
// scripts_hud_value: the key's text, or the empty text.
std::string scripts_hud_value(std::string_view key);
// set_scripts_hud_value: the key's text (an empty one too); false, and nothing kept, for a 65th key.
bool   set_scripts_hud_value(std::string_view key, std::string_view text);
size_t scripts_hud_value_count();
void   clear_scripts_hud_values();

// Computer players: the `AiPlayer` record of each computer player, the set-up and release of all AI state
// for a game, the per-frame AI step and the AI chunk of saved games.
//
// A computer player keeps its resource reservations and budget, a heap of requests for things to make, its
// switches and timers, the attack force list, the defence lists and per-type build limits here. The AI runs
// inside the logic frame and draws only on the synced random generator: every count, countdown and order
// below is part of what makes two copies of a game (and a replay of a classic game) agree.
//
// The 8 classic records (players 0..7) are a fixed table. Games with extended players keep 57 more (players
// 8..64) in a block that exists once it is first asked for and is registered once for snapshots; a player
// number from 8 to 64 selects that block only while extended players are on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "units/core/AiUnitRecord.h"

struct CUnit;

inline constexpr int kAiClassicPlayers  = 8;
inline constexpr int kAiExtendedPlayers = 57;  // players 8..64
inline constexpr int kAiMaxPlayers      = kAiClassicPlayers + kAiExtendedPlayers;

inline constexpr int kAiRequestSlots    = 63;
inline constexpr int kAiAttackForceSize = 64;  // entry 63 always stays the end mark
inline constexpr int kAiDefenceLists    = 8;
inline constexpr int kAiDefenceListSize = 20;
inline constexpr int kAiTypeLimits      = 228;  // one per classic unit type

// An attack force entry whose unit was lost (type + 1 entries run 1..228).
inline constexpr uint16_t kAttackEntryLost = 229;

// The eight defence lists, each of type + 1 entries: the build lists for ground need and air need in
// regions ground units can enter, then in those they cannot, then the four use lists in the same order.
enum : int {
    kDefenceBuildGround             = 0,
    kDefenceBuildAir                = 1,
    kDefenceBuildGroundInaccessible = 2,
    kDefenceBuildAirInaccessible    = 3,
    kDefenceUseGround               = 4,
    kDefenceUseAir                  = 5,
    kDefenceUseGroundInaccessible   = 6,
    kDefenceUseAirInaccessible      = 7,
};

// Flags of `AiPlayer::flags`.
enum : uint16_t {
    kAiCaptainsContent     = 0x0001,  // the captains asked for no units at the last town step
    kAiHasTown             = 0x0002,  // a script founded a town; the town step runs only for such players
    kAiNoSurplus           = 0x0004,  // no surplus production
    kAiNoClosingRequests   = 0x0008,  // the captains' request step leaves out its closing requests
    kAiSupplyWhenOut       = 0x0010,  // supply units only when no supply is free
    kAiScriptFlag          = 0x0020,  // the player follows its scripts closely (`ai_script_flag_set`)
    kAiCaptainRequestsMade = 0x0040,  // captain requests were made
    kAiType143Placement    = 0x0080,  // the other placement rule for type-143 buildings
    kAiLendDetector        = 0x0100,  // a detector may be lent to an army
    kAiArmyStronger        = 0x0200,  // unforced unit requests are dropped while set
    kAiResearchDone        = 0x0400,  // the towns' research is complete
    kAiAttackCounterArmed  = 0x0800,  // an attack may be launched while the attack counter is non-zero
};

// One request of a player's heap: what to make, and the town or captain that asked for it.
struct AiRequest {
    uint8_t  priority;
    uint8_t  kind;
    uint16_t id;    // unit type, upgrade or tech
    void*    data;  // the town or captain that asked; never survives a save
};

// The record of one computer player, fields in their classic order.
struct AiPlayer {
    int32_t   reserved_minerals;  // costs of the requests queued since the player's last town step
    int32_t   reserved_gas;
    int32_t   reserved_supply;
    int32_t   budget_minerals;  // what the player may spend this town step
    int32_t   budget_gas;
    int32_t   budget_supply;
    AiRequest requests[kAiRequestSlots];  // a max-heap by priority
    uint8_t   request_count;
    uint8_t   placement_countdown;  // placement avoids retries while non-zero
    uint8_t   missile_delay;        // minutes
    uint8_t   attack_counter;
    uint32_t  missile_stamp;  // game seconds of the last missile strike
    uint16_t  flags;
    uint16_t  expansion_script;    // script position started for a new expansion
    uint16_t  need_cap;            // highest strength need a captain may ask for
    uint16_t  gathering_captain;   // region + 1 of the captain that gathers the next attack, 0 = none
    uint16_t  wanted_type;         // unit type + 1 a script waits for, 0 = none
    uint8_t   default_need;        // strength need of a new captain
    uint8_t   priority_bonus;      // added to the priority of captain requests
    uint32_t  building_hit_stamp;  // game seconds when a building was last hit, 0 = never
    uint32_t  attack_timer;        // 0 = not armed
    uint8_t   army_countdown;
    uint8_t   spell_pause;
    uint8_t   attack_pause;
    uint8_t   level_byte;
    uint16_t  attack_force[kAiAttackForceSize];  // type + 1 per entry, 0 = end, 229 = lost
    uint16_t  defence_lists[kAiDefenceLists][kAiDefenceListSize];
    uint8_t   type_limits[kAiTypeLimits];  // 0 = no limit, 255 = never request, else the most units
    CUnit*    lead_unit;                   // the first completed unit of type 34, null when gone
    int32_t   area_left;                   // the remembered rectangle
    int32_t   area_top;
    int32_t   area_right;
    int32_t   area_bottom;
};

// The saved form of a record (1,256 bytes) and of the records of saved games of version 2 or lower.
inline constexpr size_t kSavedAiPlayerSize    = 1256;
inline constexpr size_t kOldSavedAiPlayerSize = 1236;

// The classic table of players 0..7.
extern AiPlayer ai_players[kAiClassicPlayers];

/*
==========
ai_player

The record of a player: the extended block for 8..64 while extended players are on (created and registered
for snapshots on first use), else the classic table. Any other number gets a scratch record, cleared at
each such call, that nothing else reads: the classic engine wrote past its table there.
==========
*/
AiPlayer* ai_player(int player);

// game_seconds: the clock every AI timer counts in, one tick every 16 logic frames.
uint32_t game_seconds();

// ai_players_in_play: the player slots the AI steps, 8 classic, else the extended player count.
int ai_players_in_play();

// --- the pool capacities, set with the unit table's size ------------------------------------------------
// The unit pools' count is the units' own (units/core/AiUnitRecord.h); the towns': 100 in the classic
// configuration (a unit capacity of 1,700 or less), else the unit capacity x 100 / 1,700 rounded up.
int32_t ai_town_capacity();

// --- set-up, release and the frame -----------------------------------------------------------------------
// init_ai: game set-up, before the data tables and the map load (a restored game runs it too).
void init_ai();
// reset_ai_players: every record zeroed; budgets from the players' resources, level byte 1.
void reset_ai_players();
// init_ai_players: after the map's start units, only for a new game: the captains and the regions' AI part.
void init_ai_players();
// free_ai: the game's end.
void free_ai();
// ai_frame: one AI step per logic frame.
void ai_frame();
// ai_town_step: the next player after the town-step cursor.
void ai_town_step();

// The AI step's countdowns, one set for all players, and the two cursors.
struct AiFrameState {
    uint32_t town_step_countdown;
    uint32_t countdown_300;
    uint32_t six_count;
    bool     target_mark_reset;
    int32_t  town_step_cursor;
    int32_t  worker_step_cursor;
    uint8_t  founding_level;  // the value founding a town copies into the level byte
};
extern AiFrameState ai_frame_state;

// request_target_mark_reset: the next 300-frame turn of the AI step clears status bit 0x80 of every unit.
void request_target_mark_reset();

// --- the AI chunk of saved games -------------------------------------------------------------------------
// save_ai / load_ai: the whole chunk; 1 on success, 0 on the first failure.
int save_ai(FILE* file);
int load_ai(uint32_t version, FILE* file);
// save_ai_players / load_ai_players: the records alone (one block of the 8 classic records, then one of the
// 57 extended records while extended players are on); usable without a whole save.
int save_ai_players(FILE* file);
int load_ai_players(uint32_t version, FILE* file);
// encode_ai_player / decode_ai_player: one record in its saved form (kSavedAiPlayerSize bytes).
void encode_ai_player(const AiPlayer& record, uint8_t* out);
// request_data_id: a request's data in the saved form: the asking town's index + 1 (kinds 3 to 7), the
// captain's id (kind 1), the guard post's id (kind 2); 0 for none.
uint32_t request_data_id(const AiRequest& request);
void     decode_ai_player(const uint8_t* in, AiPlayer* record);

// --- accessors used by the other AI code and by the unit code -------------------------------------------
// ai_is_computer_slot: the player's slot is a computer's (slot type 1), the only players the AI steps.
bool ai_is_computer_slot(int player);
bool ai_script_flag_set(int player);
// set_ai_player_flag / clear_ai_player_flag: flags of the player's record. The script flag changes only
// through them, a reset or a load of the records, each of which tells the units' searches
// (units/combat/CUnitAiTargets.h).
void set_ai_player_flag(int player, uint32_t flags);
void clear_ai_player_flag(int player, uint32_t flags);
void ai_add_income(int player, int32_t minerals, int32_t gas);

void arm_attack_timer(int player, uint32_t n);
int  attack_timer_due(int player);
void set_gathering_captain(int player, int region, bool force);
void lower_priority_bonus(int player);
void use_attack_counter(int player);
bool counted_attack_allowed(int player);

void add_to_attack_force(int player, int count, int type);
void mark_attack_entry_lost(int player, int type);
void repeat_attack_force(int player, int units_per_round);
void clear_attack_force(int player, bool with_timer);

void ai_track_type34_unit(CUnit* unit);
void ai_forget_type34_unit(CUnit* unit);
bool is_lead_unit(const CUnit* unit);
bool ai_level2_worker_test(const CUnit* unit);
// ai_forget_unit: takes a unit out of every AI structure; its AI link becomes none.
void ai_forget_unit(CUnit* unit, bool from_attack = false);

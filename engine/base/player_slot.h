// The player slot's record with its slot types and race ids, the types and races kept at the game start, and
// the two accessors through which all code reaches a player slot.
//
// The classic table holds 12 slots. Games with extended players keep slots 12..64 in a second table that
// exists only once it is first asked for, and is registered once for snapshots. A slot outside the table
// (negative, 65 and up, or 12 and up while extended players are off) gives null: the classic code read past
// its 12 records there.
#pragma once

#include <cstdint>

#include "port/data/port_players.h"

// The 36-byte record of a player slot (slot id, network id, type, race, force, name); the player slot
// accessors hand records out without touching their fields.
#pragma pack(push, 1)
struct PlayerSlot {
    int32_t slot_id;
    int32_t network_id;
    uint8_t type;
    uint8_t race;
    uint8_t force;
    char    name[25];
};
#pragma pack(pop)
static_assert(sizeof(PlayerSlot) == 36);

// Slot types.
enum : uint8_t {
    kSlotInactive      = 0,
    kSlotComputerGame  = 1,
    kSlotHumanOccupied = 2,
    kSlotRescuable     = 3,
    kSlotUnused        = 4,
    kSlotComputer      = 5,
    kSlotHuman         = 6,
    kSlotNeutral       = 7,
    kSlotClosed        = 8,
    kSlotTeamOpen      = 9,
    kSlotHumanOut      = 10,
    kSlotComputerOut   = 11,
};

// The types 3 to 7 (rescuable to neutral), the seats a team's leader may take.
inline bool owner_type_3_to_7(uint8_t type) {
    return type >= kSlotRescuable && type <= kSlotNeutral;
}

// Race ids.
enum : uint8_t {
    kRaceSkor        = 0,
    kRaceVelkar      = 1,
    kRaceAurelic     = 2,
    kRaceIndependent = 3,
    kRaceNeutral     = 4,
    kRaceUserSelect  = 5,
    kRaceRandom      = 6,
    kRaceInactive    = 7,
};

// The types and races of slots 0..7 and the local slot, kept at the game start.
extern uint8_t kept_slot_types[8];
extern uint8_t kept_slot_races[8];
extern int32_t kept_local_slot;

// The race-choice set of slots 0..7: the map let the player choose the slot's race.
void clear_slot_units_removed();
void mark_slot_units_removed(int slot);
bool slot_units_removed(int slot);
void copy_slot_units_removed(uint8_t* out, int count);
void set_slot_units_removed(const uint8_t* record);

inline constexpr int kClassicPlayerSlots = 12;
inline constexpr int kMaxPlayerSlots     = 65;

// `extended_players_enabled` (player slots beyond the classic 12, up to 65) belongs to the extended players,
// which a map's own sections turn on.

// The classic table of 12 slots (slot 11 the map's neutral player).
extern PlayerSlot player_slots[kClassicPlayerSlots];

// get_player_slot: the record of slot in the given classic table, or in the extended table for slots 12..64
// while extended players are on; null outside the table.
PlayerSlot* get_player_slot(PlayerSlot* table, int slot);

// extended_player_slots: the 53 records of slots 12..64, created zero-filled and registered on first use.
PlayerSlot* extended_player_slots();

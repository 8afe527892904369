// The two accessors through which all code reaches a player slot.
//
// The classic table holds 12 slots. Games with extended players keep slots 12..64 in a second table that
// exists only once it is first asked for, and is registered once for snapshots. A slot outside the table
// (negative, 65 and up, or 12 and up while extended players are off) gives null: the classic code read past
// its 12 records there.
#pragma once

#include <cstdint>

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

inline constexpr int kClassicPlayerSlots = 12;
inline constexpr int kMaxPlayerSlots     = 65;

// True while the game uses player slots beyond the classic 12 (up to 65); the game set-up sets it.
extern bool extended_players_enabled;

// The classic table of 12 slots (slot 11 the map's neutral player).
extern PlayerSlot player_slots[kClassicPlayerSlots];

// get_player_slot: the record of slot in the given classic table, or in the extended table for slots 12..64
// while extended players are on; null outside the table.
PlayerSlot* get_player_slot(PlayerSlot* table, int slot);

// extended_player_slots: the 53 records of slots 12..64, created zero-filled and registered on first use.
PlayerSlot* extended_player_slots();

// The two accessors through which all code reaches a player slot.
//
// The classic table holds 12 slots. Games with extended players keep slots 12..64 in a second table that
// exists only once it is first asked for, and is registered once for snapshots. A slot outside the table
// (negative, 65 and up, or 12 and up while extended players are off) gives null: the classic code read past
// its 12 records there.
#pragma once

#include "svc/svc_net.h"

// get_player_slot: the record of slot in the given classic table, or in the extended table for slots 12..64
// while extended players are on; null outside the table.
PlayerSlot* get_player_slot(PlayerSlot* table, int slot);

// extended_player_slots: the 53 records of slots 12..64, created zero-filled and registered on first use.
PlayerSlot* extended_player_slots();

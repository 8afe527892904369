// State checks in network turns: every turn a copy sends carries exactly one state-check command (0x37)
// describing the copy's state a few turns ago, and every copy that executes the turn compares it with its
// own record of the same turn. A copy that has fallen out of step fails the check, and the drop decision
// removes it (net/net_player.h).
//
// The records hold only synchronised state, the same on every copy whatever it shows: the units of the
// visible list (kind 1), the players' resources, the synced random generator and the frame (kind 2), one
// tile row of the map's flags per turn without the display-only bit 30, and the sprite rows: every unit in
// play XORs its sprite's visibility byte into its map row's byte (row AND 255), over the whole map. A
// command carries its sender's fold of its own visibility bit over 14 of those rows, from the tile row its
// record read; the receiver folds the sender's bit of its own record. A copy that sees what its player
// should not fails it. What a copy draws (the minimap's sample, sent as 0 and not compared) and what its
// own player sees from its view (its view masks) are left out, so that a copy that draws and one that does
// not, or copies seen from different players, never fail each other's checks.
#pragma once

#include <cstdint>

inline constexpr int kStateCheckRing     = 16;
inline constexpr int kStateCheckLength   = 7;
inline constexpr int kStateCheckSchedule = 32;

struct StateCheckRecord {
    uint16_t check_value;
    uint8_t  kind;
    uint8_t  fold_byte;
    uint8_t  minimap_xor;
    uint8_t  minimap_count;
    uint32_t start_row;
    uint8_t  row_table[256];
};

// reset_state_checks: ring slot, schedule and records cleared, the tile row cursor at 0, the schedule [1, 2]
// in multiplayer; then the first record (make_state_check).
void reset_state_checks();

/*
==========
make_state_check

After every executed turn of a started game: the next ring slot and schedule kind, the kind's hash with
the synced random generator off, folded with the next tile row into the record's 16-bit check value.
==========
*/
void make_state_check();

// queue_state_check: the 7-byte command 0x37 of the current record, queued for the next turn.
void queue_state_check();

/*
==========
check_state_record

Whether a received 0x37 command (its 7 bytes, as the executor measured them) matches this copy's record
of the ring slot it names: the same check value and kind, and the acting player's sprite-row fold.
==========
*/
bool check_state_record(const uint8_t* command);

// The received checks compared since the game's reset_state_checks: those that matched this copy's record
// and those that did not.
struct StateCheckCounts {
    uint32_t matched = 0;
    uint32_t failed  = 0;
};
const StateCheckCounts& state_check_counts();

const StateCheckRecord& state_check_record(int ring_slot);
int                     state_check_ring_slot();
// fold_sprite_rows: the visibility bit of `slot` (none for a slot outside 0..7) of the rows start_row ..
// start_row + 13 (at most row 255), folded into one byte.
uint8_t fold_sprite_rows(const uint8_t* rows, uint32_t start_row, int slot);

// The record's hash parts, as make_state_check computes them (for tests).
uint32_t state_check_units_hash();
uint32_t state_check_resources_hash();

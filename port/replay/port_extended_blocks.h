// The per-player state of the slots beyond the classic ones in a saved game of an extended game: eighteen
// compressed blocks, in this order, each exactly its table's bytes:
//
//      1  11,130  the tech records of slots 12..64 (210 bytes each)
//      2     212  minerals of slots 12..64               3   212  gas of slots 12..64
//      4     212  gas gathered in total, slots 12..64    5   212  minerals gathered in total, slots 12..64
//      6   5,936  supply and score rows of slots 12..64  7   193,344  unit counts of slots 12..64
//      8   4,225  the 65 x 65 alliance table             9   212  shared-vision words of slots 12..64
//     10  12,084  unit-type availability, slots 12..64  11   318  tech research bits, slots 12..64
//     12     424  upgrade research bits, slots 12..64   13    57  game outcomes of slots 8..64
//     14     228  start locations of slots 8..64        15    57  competitor bytes of slots 8..64
//     16     424  colour ramps of slots 12..64          17    53  minimap colours of slots 12..64
//     18     212  the trigger-set value of slots 12..64
//
// A saved game is outside input: every block is read and checked (its checksum, its pieces, its exact size)
// before any byte of it reaches a table, so that a refused file leaves the tables as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int    kExtendedStateBlocks = 18;
inline constexpr size_t kSlotTableBytes      = 65 * 4;   // each slot's type, race, force and colour
inline constexpr size_t kSlotRecordBytes     = 53 * 36;  // the player records of slots 12..64

// save_extended_slots: the slot set-up's two blocks (the slot table, then the records of slots 12..64).
bool save_extended_slots(FILE* file);
// read_extended_slots: both blocks read and checked into `table` and `records` (nothing changes in the game);
// false with the reason in `error`.
bool read_extended_slots(FILE* file, uint8_t* table, uint8_t* records, std::string* error);
// apply_extended_slots: the blocks read put in place: the extended players on, the slots' entries, the
// slot count as the map's slot section sets it, and the records of slots 12..64. False when the table holds
// an entry the map's slot section could not (nothing changes then).
bool apply_extended_slots(const uint8_t* table, const uint8_t* records);

// extended_state_block_size: the bytes of block 1..18 (0 outside them).
size_t extended_state_block_size(int block);
// save_extended_state: the eighteen blocks, while extended players are on; false at the first that fails.
bool save_extended_state(FILE* file);
// load_extended_state: the eighteen blocks read whole; the first that fails is named in `error` ("the saved
// game's extended state is damaged: block 7") and nothing is put in the tables. Extended players must be on.
bool load_extended_state(FILE* file, std::string* error);

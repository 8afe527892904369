// The scripts' state in saved games and in the state hash.
//
// A saved game of a game whose scripts and mod rules are on keeps the script state block in its section
// "VQLU", after the own state sections:
//
//     16-byte header: version (4), unit capacity, unit record size (136), header-and-names size (8,976)
//     the unit records, capacity x 136 bytes, one compressed block
//     the header and names, 8,976 bytes
//     the queued events (count x 32), the channels (count x 36), the reveal timers (count x 16), each when
//       its count is not 0
//     the last attackers, capacity x 4 bytes, one compressed block
//     the count of dead units' values and count x 100 bytes when it is not 0
//     the reveal timers' players 32 to 64 (count x 8: players 32 to 63, then player 64 in bit 0)
//
// Versions 1 (no reveal timers, last attackers or dead units' values), 2 (no dead units' values) and 3 (no
// reveal players past 31) load
// with what they lack cleared. A saved game is outside input: every count, name index, value kind, event
// kind and every type and order that a lookup is indexed by is checked before anything reaches the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct StateHasher;

inline constexpr uint32_t kScriptsSectionVersion = 4;

// write_scripts_section: the section, when the scripts and the mod's rules are on; true when written or not
// due, false with scripts_section_error set.
bool write_scripts_section(FILE* file);

// scripts_read_saved
// The block cleared, then the section read into it when the saved game has one; false with the reason in
// scripts_section_error when the section is damaged, of another unit capacity or layout, or holds a value
// no game writes (the block is left cleared then).
bool scripts_read_saved(FILE* file);

const std::string& scripts_section_error();

// hash_script_state: the block's words for the state hash while the scripts and the mod's rules are on
// (nothing otherwise): the capacity, the unit records and last attackers run by run of the places that hold
// anything (each run its first place, then its records and last attackers) and an end word, the header and
// names, the used events, channels, reveal timers and dead units' values.
void hash_script_state(StateHasher* hasher);

// The players' counts of a mod's own unit types in saved games.
//
// The classic counts ride in the game block; the types a mod adds (256 and up) keep theirs in a table of
// their own for all 65 slots, which a saved game keeps in the section "VQUM", after the state section and
// before the wide records, whenever the game has mod unit types:
//
//     VQUM  mod type count T | byte count (4 x T x 65 x 4) | one compressed block of the counts: for each
//           kind (all, completed, killed, lost) the T types from 256 up, each its 65 slots' 32-bit counts
//
// A saved game is outside input: the section is read whole and checked (its type count must be the loaded
// game's, its block exactly that size) before a count reaches the table. A save without the section (of a
// game without mod unit types, or of an older build) loads with every mod type's count at 0, whatever the
// game before it left.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr uint32_t kModCountKinds = 4;

// write_mod_unit_counts: the section, when the game has mod unit types; true when written or not due, false
// with the reason in `error`.
bool write_mod_unit_counts(FILE* file, std::string* error);

// read_mod_unit_counts: at the section's place, the section read and checked, then its counts put in the
// table; without it the mod types' counts cleared. False with the reason in `error` for a damaged section
// (the table is left as it was then).
bool read_mod_unit_counts(FILE* file, std::string* error);

// The statuses on units in saved games: the section "VQSU", among the own sections after the mod tables'
// and before the scripts', written while the game's status tables are live and the mod's rules are on:
//
//     version (1), unit capacity, run count (0 to 256), each a 32-bit number
//     the unit records, capacity x 60 bytes, one compressed block
//     the effect runs, run count x 56 bytes, when the count is not 0
//
// A saved game is outside input: the header and every record are checked before any of it reaches the
// game (its unit capacity must be the game's; a record's count must be its occupied slots, each slot's
// stacks, player and remainder in their ranges). A slot of a status the tables do not hold is kept, and
// the statuses' frame passes over it. This build runs no effect blocks, so a section holding runs is refused
// with that reason rather than taken in unchecked.
#pragma once

#include <cstdio>
#include <string>

inline constexpr uint32_t kStatusesSectionVersion = 1;

// write_statuses_section: the section when due; true when written or not due, else false with the reason in
// statuses_section_error.
bool write_statuses_section(FILE* file);
// read_statuses_section: the records from the section when the saved game has one (none: nothing changes);
// false with the reason when it is damaged, of another version or unit capacity, or holds values no game
// writes, and then nothing of it is taken.
bool               read_statuses_section(FILE* file);
const std::string& statuses_section_error();

// The unit finder: which units are where, for the whole engine.
//
// Only the finder's check mode lives here so far; the finder itself (the sorted box edges, the grid and the
// queries) is still to be built. The check mode is a diagnostic switch for the fast paths of the finder and
// of the pathfinder: with it on, each fast path is run beside a plain scan and every disagreement is counted
// and logged, while the plain answer is the one used. It exists to find faults in the fast paths on real
// maps, not to change any result.
#pragma once

#include <cstdint>

// The environment variable whose presence (with any value, even empty) turns the check mode on.
inline constexpr const char* kFinderCheckVariable = "VANTRELL_FINDER_CHECK";
// The log of differences, in the working folder.
inline constexpr const char* kFinderCheckLogName = "vantrell_finder_check.log";
// Differences past this many are counted but not written: a fast path that is wrong everywhere would
// otherwise fill the disk within minutes.
inline constexpr uint32_t kFinderCheckLoggedMax = 1000;

/*
==========
finder_check_init

Reads the check mode's flag from the environment. Called once at program start; later changes of the
environment are not seen.
==========
*/
void finder_check_init();

// finder_check_mode: the flag; reads the environment itself on first use when finder_check_init has not run.
bool finder_check_mode();

// set_finder_check_mode: overrides the flag (for tests).
void set_finder_check_mode(bool on);

/*
==========
finder_check_log

Counts one difference and, while the count is at most kFinderCheckLoggedMax, appends
"<label> differs at <index>" as a line to the log. A log that cannot be opened is skipped silently: the
check is a diagnostic and never stops the game.
==========
*/
void finder_check_log(const char* label, int32_t index);

// finder_check_differences: the differences counted so far (it stops at the largest 32-bit value).
uint32_t finder_check_differences();

// reset_finder_check_differences: the count back to 0 (for tests), so that a later difference is logged
// again.
void reset_finder_check_differences();

// set_finder_check_differences: the count set to a value (for tests of the count's far end).
void set_finder_check_differences(uint32_t count);

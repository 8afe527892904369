// The pass-keep check: a pass that keeps what the last one drew (the terrain's cells, the fog's grid, the
// render view's ring) draws it anew when VANTRELL_PASS_KEEP_CHECK exists and logs where the two differ, in
// "vantrell_pass_keep.log". The engine's ground, so that the map, the game view and the scene each check
// their own pass without asking one another.
#pragma once

#include <cstdint>

// Whether the check is on: VANTRELL_PASS_KEEP_CHECK exists (read once), or a process's own setting.
bool pass_keep_check_on();
// A process's own setting of the check (which restarts its counters).
void set_pass_keep_check(bool on);
// A checked pass's report: n differences (a differing pass is logged, up to 1,000; a kept one every 4,096th).
void log_pass_keep_check(const char* name, uint32_t differences);

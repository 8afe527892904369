// The .vqm map checker (--vqm-check MAP [REPORT]): for map makers and build scripts. It opens a map,
// compiles it in memory exactly as a game does (leaving out only the built-in validation block, and writing
// nothing), then checks the result against what a game holds. Errors mark a map that does not open or
// compile, or whose size lies outside what the engine plays; warnings mark what a game survives but that
// points to a fault in the map (units outside it, slots without start locations, locations that triggers
// name but the map lacks, sizes and player counts past what the program is tuned for).
//
// Exit codes: 0 plays, 1 refused, 2 the map is no readable .vqm or the report cannot be written.
#pragma once

#include <string>

#include "port/data/port_vqm.h"
#include "port/data/port_vqm_convert.h"

// The most tiles a side the engine plays, and the side past which it plays but is not yet tuned.
inline constexpr int kVqmPlayedSide = 1024;
inline constexpr int kVqmTunedSide  = 512;

// check_vqm_limits: the size error and the warnings of a map that converted, in the order of their steps
// (size, tiles, slots and forces, units, start locations, the unit total, locations, triggers' locations).
// The report's own converter resolves names; it takes `extended_players` from the conversion.
void check_vqm_limits(PortVqmCheckReport& report, const PortVqmMap& map, bool extended_players);

// vqm_check_map: opens and converts the map check-only and checks its limits, filling the report. Returns
// the exit code: 2 when the map does not open (its reason the one error), 1 with any error, else 0. When
// `names_readable` is false (no install, so no unit, tech or upgrade name reads) an opened map gets that one
// error in place of the conversion.
int vqm_check_map(const std::string& map_path, bool names_readable, PortVqmCheckReport& report);

// vqm_check_report_text: the report's lines as printed: errors, warnings, then the verdict.
std::string vqm_check_report_text(const PortVqmCheckReport& report, int code);

// vqm_check_command: checks the map, prints the report to the report file (written whole through a
// temporary name) or standard output, and appends "vqm: check MAP: N errors, M warnings" to the vqm log.
// Returns the exit code; 2, printing nothing, when the report cannot be written (a missing folder, a full
// disk).
int vqm_check_command(const char* map_path, const char* report_path, bool names_readable);

// The one error of a check without an install.
inline constexpr const char* kVqmNoInstallError =
    "no install is found, so unit, tech and upgrade names cannot be read";

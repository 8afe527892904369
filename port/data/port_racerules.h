// A mod race's own rules: how its workers build and whose advisor speaks to its player.
//
// The block sits in each race's record (port_modraces.h) and is read from the race's "rules" and "advisor"
// members. The engine's hooks (engine/units/mods/RaceRules.h) read it to answer the classic engine's
// questions; this side only holds and reads it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "port/base/port_json.h"

inline constexpr int kAdvisorLineCount = 15;

struct PortRaceRules {
    int32_t                                build   = -1;  // -1 as its base, 0 morph, 1 construct, 2 warp
    int32_t                                advisor = -1;  // -1 none, else the race number whose voice it uses
    std::array<int32_t, kAdvisorLineCount> lines{};       // a sound id per line, 0 for none
};

// One advisor line: its key, the first of its three classic sounds (one per race) and the first of its
// three status texts (-1 for a line without texts).
struct AdvisorLine {
    const char* key;
    int32_t     sound_base;
    int32_t     text_base;
};
extern const std::array<AdvisorLine, kAdvisorLineCount> kAdvisorLines;

// The name lookup of a race's reader: a table name ("units" or "sounds") and a value (a number as the id, or
// a row's name) to a row id, negative for no such row.
using RaceRowLookup = std::function<int64_t(const char* table, const PortJson& value)>;

/*
==========
read_race_rules

Reads the race object's "rules" and "advisor" into `rules`. True on success; on the first fault false
with `prefix` and the fault's text in `error`.
==========
*/
bool read_race_rules(const PortJson& race, const std::string& prefix, const RaceRowLookup& lookup,
                     PortRaceRules& rules, std::string* error);

// The start units of a new game: each playing slot's main building, workers and, for the swarm race, its
// supply unit and two spawnlings, at the slot's start location; in team games the team leader gets them for
// the whole team, the workers of each member's race. The slot types and races of the first eight slots are
// kept at the game start for this (team games rearrange the slots afterwards).
#pragma once

#include <cstdint>

struct CUnit;

// The start unit types of the three races (any other race gets nothing).
struct RaceStartUnits {
    int main_building;
    int worker;
};
// race_start_units: the race's types; false for a race without start units.
bool race_start_units(int race, RaceStartUnits* out);

inline constexpr int kStartWorkerCount = 4;
inline constexpr int kSwarmSupplyType  = 42;
// The swarm race's spawnling, two of which start beside its main hall.
inline constexpr int kSpawnlingType = 35;
// The pixels between a producer's box and a new spawnling.
inline constexpr int32_t kSpawnlingGap = 10;
// A side whose counter of passing workers is over this is busy: the straight spot search skips it.
inline constexpr uint16_t kBusySpawnSide = 100;

// spawn_spot_free: the point and the point moved by (dx, dy) lie inside the map for a spawnling, on creep,
// and the second point is free of buildings.
bool spawn_spot_free(int32_t x, int32_t y, int32_t dx, int32_t dy);
// find_spawn_spot: the spot for a new spawnling beside the producer, on its quietest side (the producer's
// side counters); false when none. The start spawnlings and the halls' spawning runs both place theirs here.
bool find_spawn_spot(CUnit* producer, int32_t* x, int32_t* y);

// save_slot_types_and_races: keeps the local slot and the types and races of slots 0 to 7.
void save_slot_types_and_races();
// start_units_value: what the game gives the slot: 2 main building and workers, 1 workers, 0 nothing;
// `map_settings`: the game's template keeps the map's own settings, which the game's description holds.
int start_units_value(int slot, bool map_settings);

// place_completed_unit: a unit made at the point, completed and moved to a free spot; null (and nothing left
// behind) when there is none.
CUnit* place_completed_unit(int type, int32_t x, int32_t y, int player);
// place_start_building: the type snapped to the tile grid at or before the slot's start location, over
// whatever stood there (removed silently), completed; null when it could not be made.
CUnit* place_start_building(int type, int slot);
// place_start_supply_unit: the swarm race's supply unit beside the main building, toward the map's centre.
CUnit* place_start_supply_unit(int slot);
// place_start_spawnling: a spawnling beside the building, tied to it; null when there is no spot.
CUnit* place_start_spawnling(CUnit* building);
// place_start_units: the start units of every slot (not a team game), `map_settings` as for
// start_units_value.
void place_start_units(bool map_settings);
// The teams of a team game as the game's set-up made them, given to the start units by the caller: how many
// teams and members each (0 members: a team count the game refused), each team's leader slot (255: none) and
// whether a human or a computer plays in it (team n at index n - 1).
struct TeamStartLayout {
    int     team_count       = 0;
    int     players_per_team = 0;
    uint8_t leaders[4]       = {255, 255, 255, 255};
    bool    manned[4]        = {};
};
// place_team_start_units: the start units of every team, owned by its leader; a member of a mod race with
// start units brings its race's own in place of its classic share (its buildings when it is the first).
void place_team_start_units(const TeamStartLayout& teams);

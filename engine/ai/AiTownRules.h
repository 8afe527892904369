// The unit types and unit questions the towns, the requests and the worker step share: the race's own
// types for the roles a town fills, the classic type behind a mod type, and what a unit is making.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr int kTypeGasSource   = 188;  // the raw gas source a gas building is put on
inline constexpr int kTypeSwarmSupply = 42;   // the swarm race's supply unit, kept in a town's building list

// The roles a town fills with the type of its player's race.
enum AiRaceRole : int {
    kRoleWorker      = 0,
    kRoleTownHall    = 1,
    kRoleGasBuilding = 2,
    kRoleSupply      = 3,
};

// race_unit_type: the type of the role for the player's race (from its slot; the human race's type for a
// slot without a known race), or the type a mod race's "ai" map gives in its place.
int race_unit_type(int player, AiRaceRole role);
// classic_unit_type: the classic type a mod type (256 and up) is modelled on; the type itself otherwise.
int classic_unit_type(int type);
// unit_makes_type: the unit is making or becoming the type (its current production entry; a worker's only
// while it is on a build order).
bool unit_makes_type(const CUnit* unit, int type);

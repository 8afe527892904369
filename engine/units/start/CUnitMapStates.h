// The states a map may place a unit in: cloaked, burrowed, lifted into the air or hallucinated. Each is
// given only where the owner could have reached it in a game: a cloak the owner may use, a building that
// may lift off.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr uint16_t kMapStateCloaked      = 0x1;
inline constexpr uint16_t kMapStateBurrowed     = 0x2;
inline constexpr uint16_t kMapStateLifted       = 0x4;
inline constexpr uint16_t kMapStateHallucinated = 0x8;

// apply_map_unit_states: bits 0 cloaked, 1 burrowed, 2 lifted, 3 hallucinated of a map's unit record.
void apply_map_unit_states(CUnit* unit, uint16_t states);

// What the unit tables' start of a game calls of the game modes that is not built yet: the clearing of the
// per-game values between games (the menus' per-player flags, a trigger table and the next scenario's name).
// It reports once that it is not built and clears nothing.
#pragma once

#include <cstdint>

// The own-rules flag is the rules decision's (port/base/port_rules.h).
#include "port/base/port_rules.h"

struct CUnit;
struct CSprite;

// --- vision, cloaking, detection, selections
void clear_per_game_values();

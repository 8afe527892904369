// What the unit table's life cycle, order queue and frame step call of unit code and neighbours that are
// not built yet: the unit finder, movement, vision, selections, construction and creep, cloaking,
// the computer players and game modes, player notices and the order handlers.
//
// Each call reports once that it is not built and then does what a game without that feature would: no
// finder entry, no movement step, no notice, and a refusal (0, false, null) where an answer is asked for, so
// that a unit never seems to have done something it did not.
#pragma once

#include <cstdint>

// The own-rules flag is the rules decision's (port/base/port_rules.h).
#include "port/base/port_rules.h"

struct CUnit;
struct CSprite;

// --- vision, cloaking, detection, selections
void clear_per_game_values();

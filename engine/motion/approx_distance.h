// Octagonal distance estimates of the simulation.
//
// The engine never takes a square root: distances between points (pixels or 8.8 fixed point) are estimated
// with shifts and additions. Both estimates are part of the lock-step state: every game copy must get the
// same integer for the same arguments, so they are computed in wrapping 32-bit integer arithmetic exactly as
// the classic engine did, never in floating point.
#pragma once

#include <cstdint>

/*
==========
approx_distance

Returns the estimated distance between (ax, ay) and (bx, by). The two x values come first. Symmetric in the
two points and in the two axes.
==========
*/
int32_t approx_distance(int32_t ax, int32_t bx, int32_t ay, int32_t by);

/*
==========
approx_distance_high

The second, slightly longer estimate (same arguments). Only a mover that leads a moving target uses it.
==========
*/
int32_t approx_distance_high(int32_t ax, int32_t bx, int32_t ay, int32_t by);

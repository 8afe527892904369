// A planet of our own for the tests and benchmarks of the front end's drawing: a world with seas, land,
// ice, clouds, cities, a moon and a second star, seen from the front, filled as the front end's world would
// fill PSPlanet's block.
#pragma once

#include <cmath>

#include "port/front/port_planet.h"

namespace test_support {

// The 4 in the parameter is not checked, since an array argument arrives as a plain pointer: `out`
// must have room for four floats, all of which are overwritten.
inline void set4(float out[4], float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// Only gRes and gSunScreen depend on the size passed in; the rest is constant, so two calls with
// the same size give equal blocks.
inline PlanetParams example_planet(float width, float height) {
    // Value-initialised, so a field not set below reads as zero rather than as leftover memory.
    PlanetParams p{};
    set4(p.gRes, width, height, 1.5f, 1.0f);
    set4(p.gCamPos, 0.0f, 0.0f, 3.2f, 0.45f);
    // From z = 3.2 this looks straight at the origin; forward, right and up stay unit length and
    // perpendicular.
    set4(p.gCamFwd, 0.0f, 0.0f, -1.0f, 0.3f);
    set4(p.gCamRight, 1.0f, 0.0f, 0.0f, 1.0f);
    set4(p.gCamUp, 0.0f, 1.0f, 0.0f, 1.0f);
    // Scales (1, 0.5, 1) to unit length: 1 / sqrt(2.25) = 0.667, giving (0.667, 0.333, 0.667).
    const float s = 1.0f / std::sqrt(1.0f + 0.25f + 1.0f);
    set4(p.gSun, s, 0.5f * s, s, 0.6f);
    set4(p.gSun2, -0.8f, 0.0f, 0.6f, 0.5f);
    set4(p.gStar2, 0.25f, 0.15f, 0.35f, 0.8f);
    // The three rows form a rotation about y (0.96² + 0.28² = 1); change 0.96 and 0.28 together,
    // or it also scales.
    set4(p.gSpin0, 0.96f, 0.0f, -0.28f, 0.0f);
    set4(p.gSpin1, 0.0f, 1.0f, 0.0f, 0.0f);
    set4(p.gSpin2, 0.28f, 0.0f, 0.96f, 0.0f);
    // Follows the picture's size: 640 x 480 gives (576, 384).
    set4(p.gSunScreen, 0.9f * width, 0.8f * height, 1.4f, 0.0f);
    set4(p.gSeedV, 3.7f, 1.9f, -2.3f, 0.0f);
    set4(p.gSea, 0.42f, 0.4f, 0.35f, 0.6f);
    set4(p.gDeep, 0.02f, 0.06f, 0.2f, 0.0f);
    set4(p.gShallow, 0.05f, 0.25f, 0.4f, 0.0f);
    set4(p.gL0, 0.2f, 0.35f, 0.12f, 0.0f);
    set4(p.gL1, 0.3f, 0.42f, 0.18f, 0.0f);
    set4(p.gL2, 0.45f, 0.4f, 0.3f, 0.0f);
    set4(p.gL3, 0.8f, 0.8f, 0.78f, 0.0f);
    set4(p.gA0, 0.7f, 0.55f, 0.3f, 0.0f);
    set4(p.gA1, 0.6f, 0.45f, 0.3f, 0.0f);
    set4(p.gIceCol, 0.9f, 0.95f, 1.0f, 0.4f);
    set4(p.gRelief, 1.0f, 0.5f, 0.3f, 0.2f);
    set4(p.gCityAt, 0.3f, 0.4f, 0.86f, 0.8f);
    set4(p.gCityCol, 1.0f, 0.75f, 0.4f, 0.0f);
    set4(p.gCityDay, 0.5f, 0.5f, 0.55f, 0.0f);
    set4(p.gScarCol, 0.3f, 0.2f, 0.15f, 0.0f);
    set4(p.gCreepCol, 0.35f, 0.1f, 0.3f, 0.0f);
    set4(p.gCreepGlow, 0.9f, 0.3f, 0.8f, 0.0f);
    set4(p.gLavaCol, 1.0f, 0.35f, 0.05f, 0.2f);
    set4(p.gCloud, 0.5f, 0.3f, 1.0f, 1.2f);
    set4(p.gCloudCol, 0.95f, 0.95f, 1.0f, 0.0f);
    set4(p.gHaze, 0.5f, 0.6f, 0.8f, 0.15f);
    set4(p.gAtmo, 0.35f, 0.55f, 1.0f, 0.0f);
    set4(p.gStar, 1.0f, 0.95f, 0.88f, 0.0f);
    set4(p.gNebA, 0.3f, 0.1f, 0.4f, 0.0f);
    set4(p.gNebB, 0.05f, 0.2f, 0.35f, 0.0f);
    set4(p.gMoon[0], 1.7f, 0.7f, 0.4f, 0.22f);
    set4(p.gMoonCol[0], 0.6f, 0.58f, 0.55f, 0.8f);
    set4(p.gMoon[1], -1.9f, -0.6f, -0.5f, 0.15f);
    set4(p.gMoonCol[1], 0.8f, 0.6f, 0.4f, 0.0f);
    set4(p.gMoonGas, 0.0f, 1.0f, 0.0f, 0.0f);
    return p;
}

}  // namespace test_support

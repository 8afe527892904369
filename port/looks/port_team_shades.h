// Shades of one team's colour, one for each member: spread over a band of OKLab lightness, the hue turned a
// little from one to the next, each fitted into the sRGB gamut, lightest first. The set-up screens give a
// team's members the shades in seat order; the game receives the RGB values.
#pragma once

#include <cstdint>
#include <vector>

// team_shades: n colours 0xRRGGBB made from the base colour (empty for n <= 0; the base itself for n = 1).
std::vector<uint32_t> team_shades(uint32_t base, int n);

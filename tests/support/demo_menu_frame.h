// The demo's classic menus stand in a frame of one colour of the demo palette; the walks under a window find
// an open menu by it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_menus.h"

namespace test_support {

// Whether a presented pixel is the menus' frame colour, within the presenter's rounding.
inline bool demo_menu_frame_colour(int r, int g, int b) {
    static const std::vector<uint8_t> palette = fixture::demo_palette();
    const uint8_t* frame = &palette[4 * static_cast<size_t>(fixture::tile_piece_colour(1))];
    return std::abs(r - frame[0]) <= 6 && std::abs(g - frame[1]) <= 6 && std::abs(b - frame[2]) <= 6;
}

}  // namespace test_support

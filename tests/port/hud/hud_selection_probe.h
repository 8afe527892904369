// The HUD side of the selection grid's test over a loaded console, in a file of its own: the console stage's
// engine headers and the HUD's front-end fonts name their font tables alike, so one file cannot include both.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hud_test {

struct DrawnGrid {
    bool               drew     = false;
    int                items    = 0;
    int                pictures = 0;
    std::vector<float> frame_lefts;        // the screen x of each picture over 30 pixels wide
    bool               frame_art = false;  // frame 13 of the button frames is in the selection picture
    int                wires     = 0;      // wireframes present in the selection picture
};
// draw_selection_grid over a 600 x 200 slot whose layer's members are the JSON text.
DrawnGrid draw_grid(const char* layer_json);
// The selection picture's RGBA pixel at (x, y) after the last grid drawn, and the size of its frame kind k.
std::array<uint8_t, 4> selection_picture_pixel(int x, int y);
std::array<int, 2>     selection_frame_size(int k);

}  // namespace hud_test

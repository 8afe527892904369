// The screen rows a cover shape (the console's picture) hides from the game view: the fog's shade and the
// view's copy leave those rows to the screen's own pixels. The screen sets the record each time it builds
// its masks from the cover shapes (video/vidblit.h's rebuild_screen_masks), with the width of the screen
// they were built for; until then, without a shape, or once the screen's width differs from it, no row is
// covered.
#pragma once

#include <cstdint>
#include <vector>

struct ScreenCoverRecord {
    int                  width = 0;  // the screen's width the rows were built for; 0: no masks
    std::vector<uint8_t> rows;       // one byte a screen row: 1 where a shape hides a pixel of the row
};
extern ScreenCoverRecord screen_cover_record;

// screen_row_covered: a cover shape hides a pixel of screen row y from the game view (false without a
// shape, outside the screen, or once the screen's width differs from the masks'). The presenter shows the
// screen's own pixels there even while the GPU draws the scene, so the processor still draws the view in
// such rows: the console's see-through parts show it.
bool screen_row_covered(int y);

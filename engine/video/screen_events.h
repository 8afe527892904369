// What the screen's compositor tells the folders above it: one record per happening and one list of
// listeners each (base/event_list.h). The compositor raises them and never names who hears; the modern
// layer's scene recorder places its listener at start. Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// Every layer of the screen is drawn in this pass, before the screen is copied into the window's frame:
// `mask` (none when the pass keeps no mask) is the frame mask's byte per pixel, `width` x `height`, non-zero
// where the game view was drawn again in this pass; valid only during the raise.
struct ScreenLayersDrawn {
    const uint8_t* mask   = nullptr;
    int            width  = 0;
    int            height = 0;
};
enum class ScreenLayersDrawnPlace {
    scene,  // the scene recorder publishes its list under the mask, and the frame's cover follows it
    count
};
extern EventList<ScreenLayersDrawn, ScreenLayersDrawnPlace> screen_layers_drawn;

// A bitmap was copied to `destination` (`width` x `height` from `source`, the pitches of both, and the mode:
// 0 a plain copy, 1 colour 0 see-through, 2 and 3 through the 64 KB blend `table`, the source or the
// destination first). Where it goes onto the screen the GPU draws it from the recording, and the engine
// leaves what the GPU draws out of its own picture (video/vidblit.h screen_area_drawn_on_gpu).
struct BitmapCopied {
    uint8_t*       destination       = nullptr;
    const uint8_t* source            = nullptr;
    int            width             = 0;
    int            height            = 0;
    int            destination_pitch = 0;
    int            source_pitch      = 0;
    const uint8_t* table             = nullptr;
    int            mode              = 0;
};
enum class BitmapCopiedPlace {
    scene,  // the scene recorder records the copy for the GPU's scene
    count
};
extern EventList<BitmapCopied, BitmapCopiedPlace> bitmap_copied;

// A line of `count` pixels in `colour` was filled from `first` on, `step` bytes apart (1 a row, the
// surface's pitch a column).
struct LineFilled {
    uint8_t* first  = nullptr;
    int      count  = 0;
    int      step   = 0;
    uint8_t  colour = 0;
};
enum class LineFilledPlace {
    scene,  // the scene recorder records the line for the GPU's scene
    count
};
extern EventList<LineFilled, LineFilledPlace> line_filled;

// A classic font glyph of run bytes was drawn at `destination` through its 8-byte colour table
// (video/cacheblit.h draw_font_glyph).
struct FontGlyphDrawn {
    uint8_t*       destination = nullptr;
    const uint8_t* runs        = nullptr;
    int            width       = 0;
    int            height      = 0;
    int            row_skip    = 0;
    const uint8_t* colours     = nullptr;
};
enum class FontGlyphDrawnPlace {
    scene,  // the scene recorder records the glyph for the GPU's scene
    count
};
extern EventList<FontGlyphDrawn, FontGlyphDrawnPlace> font_glyph_drawn;

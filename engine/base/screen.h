// The engine's 8-bit screen as every drawing folder sees it: the screen's bitmap, the surface the drawing
// primitives write to and their colour, and the dirty cells that say what changed since the last pass.
//
// The screen is cut into 16 x 16 cells with one dirty byte each; drawing code marks rectangles and the
// screen's compositor (video/vidblit.h) redraws the layers over the marked cells. The world's drawing (the
// terrain view, the fog's shade, the scroll, the minimap) writes here too, so the screen's state sits below
// every folder that draws, and the layers, cursor and presenter that show it sit above.
#pragma once

#include <cstdint>

struct CBitmap {
    uint16_t width;
    uint16_t height;
    uint8_t* data;
};

inline constexpr int kMaxScreenWidth   = 1712;
inline constexpr int kScreenHeight     = 480;
inline constexpr int kDirtyCellSize    = 16;
inline constexpr int kDirtyCellsPerRow = (kMaxScreenWidth | 15) / 16;
inline constexpr int kDirtyCellRows    = 30;

extern CBitmap  screen_bitmap;    // the screen at its current size
extern CBitmap* current_surface;  // where the primitives draw; none between passes
extern uint8_t  drawing_colour;

// The interface colours: the palette entries that the screen picks for the 26 reference colours when a
// palette loads (video/vidinimo.h fill_palette_table), which the placement box's cells, the minimap's dots,
// the dialogs' frames, the box images' outlines and a unit's attack flash draw in. Every drawing folder reads
// them here, whatever its tier.
inline constexpr int kPaletteTableEntries = 26;
extern uint8_t       palette_table[kPaletteTableEntries];

// The screen's size (640 to 1,712 wide, a multiple of 16; 480 high). A change of width marks everything.
void set_screen_size(int width, int height);
// The screen's pixel buffer, allocated once for the widest screen (video start); none frees it.
void set_screen_buffer(uint8_t* pixels);

// mark_screen_dirty: marks every cell that the inclusive rectangle touches (clipped to the screen).
void mark_screen_dirty(int left, int top, int right, int bottom);
// screen_area_dirty: true when any cell of the area is dirty.
bool screen_area_dirty(int x, int y, int width, int height);
// screen_area_all_dirty: true when every cell of the area is dirty (a whole redraw is due there).
bool screen_area_all_dirty(int x, int y, int width, int height);
// set_surface_all_dirty: while a surface larger than the screen is installed in its place (the zoomed
// render view), every area counts as dirty and marks change nothing; off again before the screen returns.
void set_surface_all_dirty(bool on);
bool surface_counts_all_dirty();
void clear_screen_dirty();
void mark_whole_screen_dirty();
// screen_dirty_cells: the grid, kDirtyCellsPerRow bytes a row for kDirtyCellRows rows (1 where dirty), as the
// compositor hands the changed cells to the presenter and the frame mask.
const uint8_t* screen_dirty_cells();

// screen_faded_out: the screen is faded to black, between screens. The palette's fades (video/vidinimo.h)
// keep it; the screen's compositor shows black while it is, a network error's box waits for a dialog to
// show in and the fatal error's dialog does not open.
bool screen_faded_out();
void set_screen_faded_out(bool faded_out);
// screen_shows_dialog: a dialog is open on the screen. The dialogs keep it as their list of open dialogs
// changes; a network error's box waits for one to show in.
bool screen_shows_dialog();
void set_screen_shows_dialog(bool shown);

// The game view's height in rows (400 on the classic screen; the width is the screen's). The terrain view
// sets it as the view is laid out (map/terrain_view.h); what draws onto the screen, whatever its tier, reads
// where the view ends here.
extern int32_t game_view_height;

// A mask marks, for every pixel of a rectangle, whether it counts (1) or not (0): the screen pixels that show
// the game view and those under the console panel's opaque picture. The screen's compositor makes and
// combines them (video/vidblit.h).
struct PixelMask {
    int32_t  width;
    int32_t  height;
    uint8_t* bytes;  // width x height, inside the same block
};
// screen_view_mask: the game-view mask the compositor built last from the cover shapes (video/vidblit.h
// rebuild_screen_masks), 1 where the screen shows the game view; none while there are no shapes. It is kept
// with the screen so that every folder that draws onto it can tell what of its drawing the GPU draws
// (base/scene_marks.h screen_area_drawn_on_gpu).
extern PixelMask* screen_view_mask;

// The engine's 8-bit screen: dirty cells, the eight screen layers and their compositor, the drawing
// primitives of the current surface, the cursor's backing store and the status panel's overlay blits.
//
// The engine redraws only what changed. The screen is cut into 16 x 16 cells with one dirty byte each;
// drawing code marks rectangles, and the compositor asks each layer from 7 (bottom) to 0 (top) to redraw
// when it covers a dirty cell. Layer 0 is the mouse cursor: the pixels under it are kept aside while it draws
// and put back afterwards, so the screen buffer itself never holds the cursor and the next pass can draw it
// elsewhere without a trace.
#pragma once

#include <cstdint>

#include "base/screen.h"
#include "map/screen_cover.h"
#include "port/formats/port_kovelblit.h"

// The screen relative to a layer: left -x, top -y, right width - 1 - x, bottom height - 1 - y, and the
// screen's size.
struct LayerArea {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    int16_t screen_width;
    int16_t screen_height;
};

using LayerDrawFn = void (*)(void* user, const LayerArea* area);

inline constexpr uint8_t kLayerRedraw      = 0x01;  // asked for once
inline constexpr uint8_t kLayerEveryPass   = 0x02;
inline constexpr uint8_t kLayerDrawnNow    = 0x04;  // set while the pass found a dirty cell under it
inline constexpr uint8_t kLayerIgnoreCells = 0x20;

struct ScreenLayer {
    uint8_t     on;
    uint8_t     flags;
    int16_t     x;
    int16_t     y;
    uint16_t    width;
    uint16_t    height;
    LayerDrawFn draw;
    void*       user;
};
static_assert(sizeof(ScreenLayer) == 32);

inline constexpr int kScreenLayerCount = 8;
inline constexpr int kCursorLayer      = 0;
inline constexpr int kCursorStoreBytes = 48 * 48;

extern ScreenLayer screen_layers[kScreenLayerCount];

// The whole screen as the layer at its current place sees it, the area its draw is handed.
LayerArea screen_layer_area(const ScreenLayer& layer);

void invalidate_screen_layer(int layer);
void force_invalidate_screen_layer(int layer);
void invalidate_cursor_layer();

// compose_screen_layers: redraws the layers over dirty cells into the screen buffer (see the header).
void compose_screen_layers();

// init_image_layer: clears the layers and the grid, takes the screen size, forgets the screen buffer and
// makes the cursor's backing store. free_image_layer releases it (an exit callback).
void init_image_layer();
void free_image_layer(uint8_t exit_code);

void save_under_cursor(const CBitmap* picture);
void restore_under_cursor(CBitmap* surface);
bool cursor_area_saved();

void clear_surface(uint8_t colour);
void draw_hline(int x, int y, int length);
void draw_vline(int x, int y, int length);
void draw_rect_outline(int x, int y, int width, int height);
void draw_bitmap(const CBitmap* bitmap, int x, int y);
void draw_bitmap_rect(const CBitmap* bitmap, int x, int y, const KovelRect& source);
void draw_bitmap_transparent(const CBitmap* bitmap, int x, int y);
void draw_bitmap_rect_transparent(const CBitmap* bitmap, int x, int y, const KovelRect& source);

// alloc_bitmap_pixels: width x height bytes from the tagged allocator under the caller's file and line.
void alloc_bitmap_pixels(CBitmap* bitmap, const char* file, int line);
void free_bitmap_pixels(CBitmap* bitmap, const char* file, int line);

// The cursor: its position, and the clip that keeps it on the screen (or on a custom rectangle).
void      reset_screen_rect();
void      set_custom_cursor_rect(const KovelRect& rect);
void      get_mouse_position(int* x, int* y);
void      set_mouse_position(int x, int y);
void      set_cursor_clip(bool on);
bool      cursor_clip_on();
KovelRect cursor_clip_rect();

// The status panel's overlays: pixels that the presenter shows above the screen.
struct ScreenOverlay;
ScreenOverlay* add_screen_overlay(const CBitmap* bitmap, int x, int y);
void           remove_screen_overlay(ScreenOverlay* overlay);
void           free_screen_overlays();
void           rebuild_screen_buffers();
// The part of the screen that no overlay covers, as pieces; the count of pieces written.
uint32_t uncovered_screen_rects(KovelRect* buffer, uint32_t room);

// The presenter's surface, locked for a copy; false when there is none.
bool lock_screen_surface(uint8_t** pixels, int* pitch);
void unlock_screen_surface(const KovelRect* updated);

// --- pixel masks -------------------------------------------------------------------------------------------
// A mask (base/screen.h PixelMask) is one block, header and bytes together; every operation that makes one
// leaves its inputs as they were, and answers none for a missing input or when memory runs out.

PixelMask* alloc_pixel_mask(int width, int height);
void       free_pixel_mask(PixelMask* mask);
// make_mask_from_bytes: 1 where the byte is not 0; none without bytes or for a size of 0 or less.
PixelMask* make_mask_from_bytes(const uint8_t* bytes, int width, int height);
PixelMask* make_full_mask(int width, int height);
PixelMask* clone_pixel_mask(const PixelMask* mask);
// pixel_mask_bytes: the bytes, with the size; none for no mask (the size then stays as it was).
const uint8_t* pixel_mask_bytes(const PixelMask* mask, int* width, int* height);
// pixel_mask_at: the byte at (x, y); 0 outside the mask or for no mask.
uint8_t pixel_mask_at(const PixelMask* mask, int x, int y);
// clear_mask_under: a copy of the mask with 0 wherever the shape, placed at (x, y), has a non-zero byte.
PixelMask* clear_mask_under(const PixelMask* mask, const PixelMask* shape, int x, int y);
// set_mask_grid: the block grid of filter_mask_by_grid; on only for power-of-two blocks.
void set_mask_grid(int row_width, int block_width, int block_height);
bool mask_grid_on();
int  mask_grid_blocks_across();
// filter_mask_by_grid: the mask inside the blocks whose grid byte has any of the bits, 0 elsewhere; none
// when the grid is off, bits is 0 or an input is missing.
PixelMask* filter_mask_by_grid(const PixelMask* mask, const uint8_t* grid, uint8_t bits);
// copy_through_mask: destination byte = source byte wherever the mask's byte is not 0, row by row, each
// side moving on by its step (a source step of 0 is the mask's width).
void copy_through_mask(uint8_t* destination, const uint8_t* source, int destination_step, int source_step,
                       const PixelMask* mask);

// The cover shapes over the screen (the console panel's picture first), from which the game-view mask is
// made: 1 where the screen shows the game view, 0 under a shape's opaque pixels. add_cover_shape answers the
// shape's id (0 when it makes no shape: no bytes, or a size of 0 or less); remove_cover_shape takes it away;
// shift_cover_shapes moves every shape across (a width change moves the console with the classic area).
// Each of them, and the rebuild, make the masks afresh for the screen's width.
int              add_cover_shape(const uint8_t* bytes, int width, int height, int x, int y);
void             remove_cover_shape(int id);
void             shift_cover_shapes(int dx);
void             clear_cover_shapes();
void             rebuild_screen_masks();
const PixelMask* game_view_mask();
const PixelMask* frame_mask();
// screen_bitmap_point: a pixel's address in the screen's bitmap as its column and row; false outside it. What
// of a drawing onto the screen the GPU draws is the screen's record in base/scene_marks.h
// (screen_area_drawn_on_gpu), where the sprites' blitters read it too.
bool screen_bitmap_point(const uint8_t* at, int* x, int* y);
// screen_row_covered: the map's record of the rows the masks' shapes cover (map/screen_cover.h).

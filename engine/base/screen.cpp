/*
 * Keeps the screen's bitmap, the drawing state and a grid of dirty bytes, one for each 16 x 16
 * cell. Marking and asking both clip a pixel rectangle to the screen and divide by 16 to find its
 * cells. Marks add up until clear_screen_dirty wipes them. One flag bypasses the grid while a
 * larger surface stands in for the screen.
 */
#include "base/screen.h"

#include <algorithm>
#include <cstring>

// There are no pixels until set_screen_buffer runs.
CBitmap  screen_bitmap   = {640, kScreenHeight, nullptr};
CBitmap* current_surface = nullptr;
uint8_t  drawing_colour  = 0;
uint8_t  palette_table[kPaletteTableEntries];

int32_t    game_view_height = 400;
PixelMask* screen_view_mask = nullptr;

namespace {

uint8_t dirty_cells[kDirtyCellsPerRow * kDirtyCellRows];
// While a surface larger than the screen stands in for it (the zoomed render view), every cell counts as
// dirty: that surface is drawn whole each time, and the grid has no cells for it.
bool surface_all_dirty = false;
bool faded_out         = false;
bool dialog_shown      = false;

}  // namespace

void set_screen_size(int width, int height) {
    width                = std::clamp(width, 640, kMaxScreenWidth);
    height               = std::clamp(height, 1, kScreenHeight);
    // Compared after the clamp and true for a narrower screen too; a change of height alone marks
    // nothing.
    const bool wider     = width != screen_bitmap.width;
    screen_bitmap.width  = static_cast<uint16_t>(width);
    screen_bitmap.height = static_cast<uint16_t>(height);
    if (wider) {
        mark_whole_screen_dirty();
    }
}

void set_screen_buffer(uint8_t* pixels) {
    screen_bitmap.data = pixels;
}

void mark_screen_dirty(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top  = std::max(top, 0);
    // Division rounds toward zero, so without the tests below 0 a rectangle ending at -5 would
    // still mark column 0.
    if (surface_all_dirty || left >= screen_bitmap.width || top >= screen_bitmap.height || right < 0 ||
        bottom < 0) {
        return;
    }
    // The grid's rows hold the widest screen's cells and no more, whatever surface is installed.
    right  = std::min({right, screen_bitmap.width - 1, kDirtyCellsPerRow * kDirtyCellSize - 1});
    bottom = std::min(bottom, screen_bitmap.height - 1);
    for (int row = top / 16; row <= bottom / 16 && row < kDirtyCellRows; ++row) {
        // Pixels 10 to 40 across touch columns 0 to 2, so three bytes are set in each row.
        std::memset(dirty_cells + row * kDirtyCellsPerRow + left / 16, 1,
                    static_cast<size_t>(right / 16 - left / 16 + 1));
    }
}

bool screen_area_dirty(int x, int y, int width, int height) {
    int left = std::max(x, 0), top = std::max(y, 0);
    int right  = std::min(x + width - 1, screen_bitmap.width - 1);
    int bottom = std::min(y + height - 1, screen_bitmap.height - 1);
    // Tested before the flag: an area with no pixel on the screen is not dirty even while
    // everything else counts as dirty.
    if (left > right || top > bottom) {
        return false;
    }
    if (surface_all_dirty) {
        return true;
    }
    // Without this bound a surface wider than the grid would read on into the next row's cells.
    right = std::min(right, kDirtyCellsPerRow * kDirtyCellSize - 1);
    for (int row = top / 16; row <= bottom / 16 && row < kDirtyCellRows; ++row) {
        for (int col = left / 16; col <= right / 16; ++col) {
            if (dirty_cells[row * kDirtyCellsPerRow + col]) {
                return true;
            }
        }
    }
    return false;
}

bool screen_area_all_dirty(int x, int y, int width, int height) {
    int left = std::max(x, 0), top = std::max(y, 0);
    int right  = std::min({x + width - 1, screen_bitmap.width - 1, kDirtyCellsPerRow * kDirtyCellSize - 1});
    int bottom = std::min({y + height - 1, screen_bitmap.height - 1, kDirtyCellRows * kDirtyCellSize - 1});
    // Here the flag comes first, so even an empty area answers true while it is set.
    if (surface_all_dirty) {
        return true;
    }
    for (int row = top / 16; row <= bottom / 16; ++row) {
        for (int col = left / 16; col <= right / 16; ++col) {
            if (!dirty_cells[row * kDirtyCellsPerRow + col]) {
                return false;
            }
        }
    }
    // An area clipped to nothing may meet no clean cell above, yet must not count as wholly dirty.
    return left <= right && top <= bottom;
}

void set_surface_all_dirty(bool on) {
    // The grid itself is left alone, so earlier marks hold again once the flag goes off, unless
    // the grid was cleared or filled meanwhile.
    surface_all_dirty = on;
}

bool surface_counts_all_dirty() {
    return surface_all_dirty;
}

void clear_screen_dirty() {
    std::memset(dirty_cells, 0, sizeof dirty_cells);
}

void mark_whole_screen_dirty() {
    std::memset(dirty_cells, 1, sizeof dirty_cells);
}

const uint8_t* screen_dirty_cells() {
    // This is the live grid, not a copy: later marks and clears show through the pointer.
    return dirty_cells;
}

bool screen_faded_out() {
    return faded_out;
}

void set_screen_faded_out(bool faded) {
    faded_out = faded;
}

bool screen_shows_dialog() {
    return dialog_shown;
}

void set_screen_shows_dialog(bool shown) {
    dialog_shown = shown;
}

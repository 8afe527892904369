/*
 * Keeps the one shared set of recorder marks and decides from them, the screen's size and the view
 * mask whether a drawing can be left to the GPU. The marks are asked first and the mask's bytes
 * last.
 */
#include "base/scene_marks.h"

#include <algorithm>
#include <cstring>

constinit SceneMarks scene_marks;

bool screen_area_drawn_on_gpu(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    if (!screen_drawing_on_gpu()) {
        return false;
    }
    if (scene_marks.render_view_recorded) {
        return true;
    }
    const int width = screen_bitmap.width;
    const int rows  = screen_bitmap.height;
    if (left >= width || top >= rows || right < 0 || bottom < 0) {
        return true;
    }
    const int        l    = static_cast<int>(std::max<int64_t>(left, 0));
    const int        t    = static_cast<int>(std::max<int64_t>(top, 0));
    const int        r    = static_cast<int>(std::min<int64_t>(right, width - 1));
    const int        b    = static_cast<int>(std::min<int64_t>(bottom, rows - 1));
    const PixelMask* mask = screen_view_mask;
    if (mask == nullptr || mask->bytes == nullptr || mask->width != width) {
        return b < game_view_height;
    }
    // Rows below the mask have no bytes to prove they show the view.
    if (b >= mask->height) {
        return false;
    }
    for (int row = t; row <= b; ++row) {
        const uint8_t* at = mask->bytes + static_cast<size_t>(row) * mask->width + l;
        // One zero byte is a pixel outside the view, enough to refuse the whole drawing.
        if (std::memchr(at, 0, static_cast<size_t>(r - l + 1)) != nullptr) {
            return false;
        }
    }
    return true;
}

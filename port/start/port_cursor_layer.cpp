/*
 * Draws the game's cursor as a picture scaled to the game view, and tells the engine when to leave
 * its own cursor out. One condition, `game_wants_layer_cursor`, answers both the layer's active
 * check and the engine's question, so the two cannot disagree. Each draw fetches the current
 * cursor picture as palette indexes, turns it into RGBA only when the picture or palette has
 * changed, and places it from the mouse position. The cached key, palette and size sit in `state`,
 * shared by these functions without a lock.
 */
#include "port/start/port_cursor_layer.h"

#include <cstring>
#include <vector>

#include "engine/base/input_handlers.h"
#include "engine/base/program_state.h"
#include "engine/console/cur.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console.h"
#include "port/front/port_draw_list.h"
#include "port/start/port_layers.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_present.h"

namespace {

// `wasActive` serves the active check; the rest describes the picture last put in the slot and
// means nothing until `made` is true.
struct CursorLayer {
    bool           wasActive = false;
    bool           made      = false;
    CursorFrameKey key{};
    FrameColour    palette[256]{};
    int            width  = 0;
    int            height = 0;
};

CursorLayer state;
uint8_t     indexes[kCursorPictureRoom];

bool game_wants_layer_cursor() {
    return (hud_design_active() || layer_flag_active(kLayerGamePointer | kLayerMenuOverGame)) &&
           !hardware_cursor_in_use() && program_state == 3;
}

// The overlay pass calls every layer's frame hook, active or not; drawn while the engine still draws its
// own, the cursor would show twice.
bool draw_hook(uint32_t, uint32_t, float x, float y, float w, float) {
    return cursor_layer_draws_cursor() && layer_cursor_draw(x, y, w);
}

const LayerDescriptor kCursorLayer = {
    "cursor", 900, 0, &layer_cursor_active, nullptr, &draw_hook, nullptr, nullptr, nullptr, nullptr, nullptr};
// Registration is a side effect of initialising this constant, so no start-up call is needed.
[[maybe_unused]] const bool kCursorLayerRegistered = register_layer(&kCursorLayer);
// The engine's own cursor drawing asks first whether this layer draws the cursor.
[[maybe_unused]] const bool kCursorHookSet = (cursor_drawn_by_layer = &cursor_layer_draws_cursor, true);

}  // namespace

bool layer_cursor_active() {
    const bool active = game_wants_layer_cursor();
    // Only a change of answer invalidates the screen layer; doing it on every call would ask for a
    // redraw each time.
    if (active != state.wasActive) {
        state.wasActive = active;
        invalidate_screen_layer(0);
    }
    return active;
}

bool cursor_layer_draws_cursor() {
    return game_wants_layer_cursor();
}

bool layer_cursor_draw(float x, float y, float width) {
    CursorPicture picture{};
    // A zero bitmap width must leave here, since the scale further down divides by it.
    if (screen_bitmap.width == 0 || layer_flag_active(kLayerMenuOverGame) ||
        !cursor_picture(indexes, &picture)) {
        return false;
    }
    const FrameColour*   palette = paletted_frame().palette;
    const CursorFrameKey key     = cursor_frame_key(picture);
    // The palette is compared as well as the key because the same indexes give other colours once
    // the palette changes, and the slot holds finished RGBA.
    if (!state.made || !(state.key == key) ||
        std::memcmp(state.palette, palette, sizeof state.palette) != 0) {
        std::vector<uint8_t> rgba(size_t(picture.width) * size_t(picture.height) * 4, 0);
        for (size_t i = 0; i < size_t(picture.width) * size_t(picture.height); ++i) {
            // Index 0 is transparent: its pixel keeps the zeros the vector was filled with, alpha
            // included.
            if (indexes[i] != 0) {
                const FrameColour& c = palette[indexes[i]];
                rgba[i * 4 + 0]      = c.red;
                rgba[i * 4 + 1]      = c.green;
                rgba[i * 4 + 2]      = c.blue;
                rgba[i * 4 + 3]      = 255;
            }
        }
        // An empty picture leaves the slot alone, but its size is still stored, so the check below
        // returns before the old picture could be drawn.
        if (picture.width > 0 && picture.height > 0) {
            picture_slot_set(kCursorPictureSlot, rgba.data(), picture.width, picture.height);
        }
        state.made = true;
        state.key  = key;
        std::memcpy(state.palette, palette, sizeof state.palette);
        state.width  = picture.width;
        state.height = picture.height;
    }
    if (state.width <= 0 || state.height <= 0) {
        return false;
    }
    int mouse_x = 0, mouse_y = 0;
    last_mouse_position(&mouse_x, &mouse_y);
    // One factor scales both axes, keeping the cursor's proportions. With a 640-wide bitmap shown
    // 1280 wide, `m` is 2; a mouse at 100 with a hot spot at 10 puts the left edge at `x` + 180.
    const float m = width / float(screen_bitmap.width);
    // The picture's hot spot (63 less the frame's offset) lies on the mouse point.
    draw_picture_slot(x + float(mouse_x - picture.hot_x) * m, y + float(mouse_y - picture.hot_y) * m,
                      float(state.width) * m, float(state.height) * m, kCursorPictureSlot, {1, 1, 1, 1}, 0,
                      true);
    return true;
}

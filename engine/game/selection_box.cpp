/*
 * Turns a mouse drag on the game view into a unit selection. A start saves the current mouse
 * handlers, installs the drag's own and keeps the press point; moves rebuild the box from that
 * point, and a button release makes a last update, gives the handlers back and selects by the map
 * area under the box. The box, the saved handlers and selection_box_held are the state these steps
 * share. Updates only mark screen areas dirty; the outline itself is raised by draw_selection_box.
 */
#include "game/selection_box.h"

#include "base/game_flags.h"

#include <algorithm>

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/screen.h"
#include "game/cursor_choice.h"
#include "game/game_events.h"
#include "game/right_click_input.h"
#include "map/view_services.h"
#include "port/formats/port_kovelblit.h"
#include "units/core/CUnitSelect.h"
#include "world/map_state.h"

namespace {

// The corners are inclusive and ordered, left <= right and top <= bottom, whichever way the mouse
// goes; start_x and start_y stay at the press point.
struct SelectionBox {
    int16_t left, top, right, bottom;
    int16_t start_x, start_y;
};
SelectionBox box{};

// The drag holds the mouse: the handlers it replaced come back when it ends.
inline constexpr int     kDragCursor         = 9;
inline constexpr uint8_t kSelectionBoxColour = 117;  // the interface's selection colour: a placeholder
                                                     // index until the interface's colour table exists
inline constexpr int            kDragEventCount              = 3;
inline constexpr InputEventType kDragEvents[kDragEventCount] = {kEventMouseMove, kEventLeftUp, kEventRightUp};
struct DragHandlers {
    // True while the drag's handlers are installed; saved is meaningful only then.
    bool         handlers;
    InputHandler saved[kDragEventCount];
};
DragHandlers drag{};

void mark_box_dirty() {
    mark_screen_dirty(box.left, box.top, box.right, box.bottom);
}

void restore_game_handlers() {
    // Several paths end a drag, so a repeated call must not install stale handlers.
    if (!drag.handlers) {
        return;
    }
    for (int i = 0; i < kDragEventCount; ++i) {
        set_input_handler(kDragEvents[i], drag.saved[i]);
    }
    set_cancel_handler(nullptr);
    drag_box_confined.raise({nullptr});
    drag.handlers = false;
}

}  // namespace

void on_selection_drag_start(int x, int y, bool double_click) {
    on_selection_emptied();
    const KovelRect view{0, 0, view_width(), view_height()};
    drag_box_confined.raise({&view});
    for (int i = 0; i < kDragEventCount; ++i) {
        // Read before the calls below replace them, or the drag would later restore its own
        // handlers.
        drag.saved[i] = input_handler(kDragEvents[i]);
    }
    set_input_handler(kEventMouseMove, &update_selection_box);
    set_input_handler(kEventLeftUp, &on_selection_drag_end);
    set_input_handler(kEventRightUp, &on_selection_drag_end);
    set_cancel_handler(&erase_selection_box_quiet);
    drag.handlers = true;
    cursor_asked.raise({.cursor = kDragCursor});
    box.start_x = static_cast<int16_t>(x);
    box.start_y = static_cast<int16_t>(y);
    set_selection_double_click(double_click);
}

void on_selection_drag_start(DialogEvent* event) {
    if (event->over_console) {
        return;
    }
    bool double_click = false;
    if (event->type == kEventLeftDouble) {
        double_click = true;
    } else if (event->type == kEventMouseMove || event->type == kEventLeftUp) {
        // A drag begun by a move or a release keeps the double-click state stored earlier; other
        // event types leave it false.
        double_click = selection_double_click();
    }
    on_selection_drag_start(event->x, event->y, double_click);
}

void update_selection_box(int x, int y) {
    if (selection_box_held) {
        // The old area must be marked before the corners change, or the previous outline would
        // stay on screen.
        mark_box_dirty();
    }
    selection_box_held = true;
    // With a start at x 200 and the mouse at 150, left becomes 150 and right 200.
    box.left           = static_cast<int16_t>(std::min<int>(box.start_x, x));
    box.right          = static_cast<int16_t>(std::max<int>(box.start_x, x));
    box.top            = static_cast<int16_t>(std::min<int>(box.start_y, y));
    box.bottom         = static_cast<int16_t>(std::max<int>(box.start_y, y));
    mark_box_dirty();
}

void update_selection_box(DialogEvent* event) {
    update_selection_box(event->x, event->y);
}

void on_selection_drag_end(int x, int y) {
    // Also builds a box when the mouse never moved, so the corners read below belong to this drag.
    update_selection_box(x, y);
    restore_game_handlers();
    cursor_asked.raise({.for_mouse = true});
    erase_selection_box_quiet();
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (!view_screen_to_map(box.left, box.top, &l, &t) ||
        !view_screen_to_map(box.right, box.bottom, &r, &b)) {
        return;
    }
    const int32_t map_bottom = map_size.height_pixels;
    if (t >= map_bottom) {
        return;
    }
    b = std::min(b, map_bottom - 1);
    // The limit is per axis: 100 to 104 is still a click, 100 to 105 on either axis selects a box.
    if (box.right - box.left > 4 || box.bottom - box.top > 4) {
        select_units_in_box(l, t, r, b);
    } else {
        click_select(l, t);
    }
}

void on_selection_drag_end(DialogEvent* event) {
    on_selection_drag_end(event->x, event->y);
}

void draw_selection_box() {
    if (current_surface == nullptr) {
        erase_selection_box();
        return;
    }
    if (!selection_box_held) {
        return;
    }
    drawing_colour = kSelectionBoxColour;
    // The corners are inclusive, hence the + 1: left 10 and right 14 give a width of 5.
    drag_box_drawn.raise({box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1});
}

void erase_selection_box() {
    if (selection_box_held) {
        erase_selection_box_quiet();
        restore_game_handlers();
    }
}

// Leaves the handlers alone and the corners unchanged; on_selection_drag_end reads the corners
// after calling it.
void erase_selection_box_quiet() {
    if (selection_box_held) {
        mark_box_dirty();
        selection_box_held = false;
    }
}

void erase_selection_box_quiet(DialogEvent*) {
    erase_selection_box_quiet();
}

bool selection_box_shown() {
    return selection_box_held;
}

bool selection_box_dragging() {
    return selection_box_held;
}

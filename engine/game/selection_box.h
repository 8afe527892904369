// The drag box of selecting on the game view: the in-game input whose release becomes a selection; the
// selection rules it ends in are the units' (units/core/CUnitSelect.h).
#pragma once

struct DialogEvent;

// The drag: screen points; the box selects on release (a box of 4 pixels or less is a click). While it
// runs it holds the mouse: the cursor stays inside the game view, mouse moves and button releases go to it
// and the cursor is the drag's; the release gives back the handlers and the cursor.
// The event forms are the input handlers: the left button pressed on the game view starts a drag.
void on_selection_drag_start(int x, int y, bool double_click);
void on_selection_drag_start(DialogEvent* event);
void update_selection_box(int x, int y);
void update_selection_box(DialogEvent* event);
void on_selection_drag_end(int x, int y);
void on_selection_drag_end(DialogEvent* event);
// draw_selection_box: the box's outline from the screen's drawing pass; outside the pass it erases the box.
void draw_selection_box();
void erase_selection_box();
void erase_selection_box_quiet();
void erase_selection_box_quiet(DialogEvent* event);  // the cancel handler
bool selection_box_shown();
// selection_box_dragging: the drag box is being drawn.
bool selection_box_dragging();

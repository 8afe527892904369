// Right clicks and targeted orders. On the local machine a right click only checks, gives feedback and
// sends a command; every machine then carries the command out for the sender's selection, where each unit
// works out its own order from its right-click kind and the target (`right_click_selection`), checks it with
// the requirement checks and issues it. Group moves keep their formation when the group is compact.
#pragma once

#include <cstdint>

struct CThingy;
struct CUnit;
struct DialogEvent;

// The formation of one group move.
struct SelectionFormation {
    int32_t target_x, target_y;
    int32_t dest_x, dest_y;
    int32_t layer_x[2], layer_y[2];  // [0] units off the ground layer, [1] ground units
    int16_t offset_x, offset_y;
    int32_t total_area;
    int16_t radius;
    uint8_t flags;  // 1 x offset used, 2 y offset used, 4 gather near the point, 8 holds a ground unit
};

// The handlers by kind: the order a unit takes for a click (23 none; 39/40 rally unit/point); a handler may
// also leave a second order in `second` (23 none).
int  right_click_order(CUnit* unit, int32_t x, int32_t y, CUnit* target, int remembered_type, int* second);
int  worker_target_order(const CUnit* worker, const CUnit* target);  // 189: undecided
bool unit_accepts_right_click(const CUnit* unit);

// Command execution, for the acting player's selection.
void right_click_selection(int32_t x, int32_t y, CUnit* target, int remembered_type, bool queued);
void order_selection(int32_t x, int32_t y, CUnit* target, int unit_type, int order, bool queued);
void compute_selection_formation(SelectionFormation* formation, int32_t x, int32_t y, bool keep_formation);
void unit_formation_target(const CUnit* unit, SelectionFormation* formation);

// --- the local side (only the local player's own units, never during replay playback)
// The input handlers: a right click on the game view, and on the minimap.
void on_right_click(DialogEvent* event);
void on_minimap_right_click(DialogEvent* event);
// right_click_at_point: a right click at a map point with the unit under it (null for the ground): checks,
// flashes what was clicked, sends the command and acknowledges; false when nothing was sent.
bool right_click_at_point(int32_t x, int32_t y, CUnit* target);
// right_click_feedback: 1 when a unit of the console list can act on the click; else 0, after the refusal's
// sound and text (also in *text) reached the local player.
int right_click_feedback(CUnit* target, int* text = nullptr);
// show_click_feedback: flashes the remembered building under the point, else the target, else shows the
// target marker there; the remembered building found, or null.
CThingy* show_click_feedback(int32_t x, int32_t y, CUnit* target = nullptr);
// fog_thingy_unit_type: the remembered building's unit type; 228 (none) for null.
int fog_thingy_unit_type(const CThingy* thingy);

// on_selection_emptied: nothing is left selected to act: a building placement in progress is put away and
// an order waiting for its target ends without being given.
void on_selection_emptied();
// targeting_click: ends target selection (console/textbox.h) with the order for what the click hit, checks
// the waiting order against the console list, sends it or tells the local player
// why not; the text shown (0 when the order went out without one).
int targeting_click(int32_t x, int32_t y, CUnit* target, int remembered_type);

// Right clicks and targeted orders. On the local machine a right click only checks, gives feedback and
// sends a command (game/right_click_input.h); every machine then carries the command out for the sender's
// selection, where each unit
// works out its own order from its right-click kind and the target (`right_click_selection`), checks it with
// the requirement checks and issues it. Group moves keep their formation when the group is compact.
#pragma once

#include <cstdint>

struct CThingy;
struct CUnit;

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
// right_click_handler_kind: the unit's right-click kind as the handlers take it: a hallucinated harvester
// acts as a plain mover (1).
int right_click_handler_kind(const CUnit* unit);

// Command execution, for the acting player's selection.
void right_click_selection(int32_t x, int32_t y, CUnit* target, int remembered_type, bool queued);
void order_selection(int32_t x, int32_t y, CUnit* target, int unit_type, int order, bool queued);
void compute_selection_formation(SelectionFormation* formation, int32_t x, int32_t y, bool keep_formation);
void unit_formation_target(const CUnit* unit, SelectionFormation* formation);

// The local player's view of a click (the input handlers that send the commands are
// game/right_click_input.h). show_click_feedback: flashes the remembered building under the point, else the
// target, else shows the target marker there; the remembered building found, or null.
CThingy* show_click_feedback(int32_t x, int32_t y, CUnit* target = nullptr);
// fog_thingy_unit_type: the remembered building's unit type; 228 (none) for null.
int fog_thingy_unit_type(const CThingy* thingy);

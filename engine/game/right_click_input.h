// The local player's right clicks and targeted orders: the input half of the round trip. A click on the game
// view or the minimap, or the click that ends target selection, is checked against the console's list of
// the local player's own units, shown (a flash, the target marker, an acknowledgement or the refusal's
// sound and text) and sent as a command; nothing here changes the game state, which every machine changes
// alike when it carries the command out (units/orders/CUnitRightClick.h). Never during replay playback.
#pragma once

#include <cstdint>

struct CUnit;
struct DialogEvent;

// The input handlers: a right click on the game view, and on the minimap.
void on_right_click(DialogEvent* event);
void on_minimap_right_click(DialogEvent* event);
// right_click_at_point: a right click at a map point with the unit under it (null for the ground): checks,
// flashes what was clicked, sends the command and acknowledges; false when nothing was sent.
bool right_click_at_point(int32_t x, int32_t y, CUnit* target);
// right_click_feedback: 1 when a unit of the console list can act on the click; else 0, after the refusal's
// sound and text (also in *text) reached the local player.
int right_click_feedback(CUnit* target, int* text = nullptr);
// on_selection_emptied: nothing is left selected to act: a building placement in progress is put away and
// an order waiting for its target ends without being given.
void on_selection_emptied();
// targeting_click: ends target selection (console/textbox.h) with the order for what the click hit, checks
// the waiting order against the console list, sends it or tells the local player
// why not; the text shown (0 when the order went out without one).
int targeting_click(int32_t x, int32_t y, CUnit* target, int remembered_type);

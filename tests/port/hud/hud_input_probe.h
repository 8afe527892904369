// The HUD side of the HUD input's test over a loaded console, in a file of its own: the console stage's
// engine headers and the HUD's front-end fonts name their font tables alike, so one file cannot include both.
#pragma once

namespace hud_test {

// set_slot_hit: the hit list one slot of that kind over the design box (x, y, w, h), in a design `width`
// units wide.
void set_slot_hit(int kind, double x, double y, double w, double h, double width);
void clear_slot_hits();

}  // namespace hud_test

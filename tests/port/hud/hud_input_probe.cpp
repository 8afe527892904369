/*
 * Stages one synthetic slot as the HUD's whole hit list.
 */
#include "tests/port/hud/hud_input_probe.h"

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_input.h"

namespace hud_test {

// The layer is static because the stored hit keeps pointing to it after the return.
void set_slot_hit(int kind, double x, double y, double w, double h, double width) {
    static const PortHudLayer layer;
    PortHudHit                hit;
    hit.e      = x;
    hit.f      = y;
    hit.ie     = -x;
    hit.iff    = -y;
    hit.width  = w;
    hit.height = h;
    hit.slot   = kind;
    hit.layer  = &layer;
    set_hud_hits({hit}, width);
}

// Resets the input's state before emptying the list.
void clear_slot_hits() {
    reset_hud_input();
    clear_hud_hits();
}

}  // namespace hud_test

// The program's own answers behind the HUD input's call table.
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_queries.h"

PortHudInputCalls& hud_input_calls() {
    static PortHudInputCalls calls{console_control_box, hud_show_tip};
    return calls;
}

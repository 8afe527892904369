// The program's own answers behind the HUD input's call table.
#include "port/hud/port_hud_input.h"

PortHudInputCalls& hud_input_calls() {
    static PortHudInputCalls calls{console_control_box};
    return calls;
}

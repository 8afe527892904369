// The program's own answers behind the HUD input's call table.
#include <algorithm>

#include "engine/base/input_events.h"
#include "engine/base/input_handlers.h"
#include "engine/base/program_state.h"
#include "engine/console/status.h"
#include "port/console/port_console.h"
#include "port/hud/port_hud_dialogs.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_state.h"
#include "port/svc/svc_bench.h"

PortHudInputCalls& hud_input_calls() {
    static PortHudInputCalls calls{console_control_box, hud_dispatch_dialog_event, bench_is_running,
                                   hud_show_tip};
    return calls;
}

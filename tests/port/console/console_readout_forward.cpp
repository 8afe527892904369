/*
 * Wraps the HUD's forwarding call so that callers need none of its headers.
 */
#include "tests/port/console/console_readout_forward.h"

#include "engine/base/input_events.h"
#include "port/hud/port_hud_input.h"

namespace readout_forward {

void forward_move(DialogControl* dialog, int x, int y) {
    DialogEvent move{};
    move.type = kEventMouseMove;
    // The point travels beside the event, whose own x and y are not filled in here.
    forward_hud_event(move, dialog, x, y);
}

}  // namespace readout_forward

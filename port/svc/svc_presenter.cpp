#include "port/svc/svc_presenter.h"

#include <cstdlib>
#include <string>

#include "platform/window.h"

// --- the start-up's and the engine shell's block -------------------------------------------------------

void change_pause_reasons(int) {}
// NOT_BUILT(27): the debug-tools overlay and its permission (the control option, the live channel) belong to
// the debug tools: asked on every F6 press, the answer is that of a program without them, so the key goes on.
bool view_debug_allowed() {
    return false;
}
// NOT_BUILT(27): the debug overlay's mode cycle; never reached while view_debug_allowed answers false.
void view_cycle_debug() {}

// The program's own answers behind the HUD input's and the selection slot's call tables.
#include <algorithm>

#include "engine/base/input_events.h"
#include "engine/base/input_handlers.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/base/shell_calls.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_dialogs.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_selection.h"
#include "port/hud/port_hud_state.h"
#include "port/svc/svc_bench.h"

namespace {

bool design_drawn() {
    return program_state == 3 && hud_design_active();
}

void engine_screen_size(int* width, int* height) {
    *width  = screen_bitmap.width;
    *height = screen_bitmap.height;
}

// The engine's mouse position is the one the mouse messages keep: the HUD reads it, and shows the classic
// controls a point of their own for the length of a forwarded event. Putting that point moves no pointer:
// the one on the screen stays where the player's hand put it.
void engine_mouse(int* x, int* y) {
    last_mouse_position(x, y);
}

void put_engine_mouse(int x, int y) {
    set_last_mouse_position(x, y);
}

bool press_button(int button) {
    return press_hud_button(button, nullptr);
}

bool group_command(int group, int mode) {
    return press_hud_group(group, nullptr, mode);
}

bool key_held(int key) {
    return key >= 0 && key < 256 && ::key_state[key] != 0;
}

CUnit* selected_unit(int i) {
    return local_selection_unit(i);
}

bool replay_plays() {
    return replay_playing;
}

bool classic_panel(PortHudBox* box) {
    int left = 0, top = 0, width = 0, height = 0;
    if (!hud_classic_data_panel(&left, &top, &width, &height)) {
        return false;
    }
    *box = {double(left), double(top), double(width), double(height)};
    return true;
}

}  // namespace

PortHudInputCalls& hud_input_calls() {
    static PortHudInputCalls calls{design_drawn,
                                   engine_screen_size,
                                   console_control_box,
                                   hud_dialog_origin,
                                   hud_dispatch_dialog_event,
                                   hud_captured_control,
                                   bench_is_running,
                                   press_button,
                                   group_command,
                                   key_held,
                                   take_hud_snapshot,
                                   engine_mouse,
                                   put_engine_mouse,
                                   hud_show_tip,
                                   hud_active_panel_box};
    return calls;
}

PortHudSelectionCalls& hud_selection_calls() {
    static PortHudSelectionCalls calls{console_selection_count, selected_unit, select_status_unit,
                                       replay_plays, classic_panel};
    return calls;
}

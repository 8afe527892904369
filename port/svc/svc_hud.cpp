#include "port/svc/svc_hud.h"

#include "engine/svc/svc_missing.h"

bool hud_handle_input(DialogEvent*) {
    return false;  // no HUD is drawn before the HUD exists, so none can be hit
}
void press_hud_button(int) {
    svc_not_built("press_hud_button");
}

bool hud_replaces_panel(const DialogControl*) {
    return false;  // no HUD draws any panel before the HUD exists
}
int console_panel_shift(const DialogControl*) {
    return 0;
}
void hud_cursor_clip_rect(KovelRect*) {}

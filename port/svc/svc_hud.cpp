#include "port/svc/svc_hud.h"

bool hud_handle_input(DialogEvent*) {
    return false;  // no HUD is drawn before the HUD exists, so none can be hit
}

void hud_cursor_clip_rect(KovelRect*) {}

bool hud_point_in_console(int, int) {
    return false;
}
bool hud_offer_tooltip(const char*, const char*, const char*, int, int) {
    return false;
}
void hud_hide_tooltip() {}
void hud_adjust_tooltip_rect(KovelRect*) {}

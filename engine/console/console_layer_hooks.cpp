/*
 * Passes three questions from the console to routines registered in one shared table. Each call
 * tests its entry first, so an empty one yields false or leaves the point or rectangle untouched.
 */
#include "console/console_layer_hooks.h"

constinit ConsoleLayerHooks console_layer_hooks = {};

bool console_layer_point_over_hud(int x, int y) {
    return console_layer_hooks.point_over_hud != nullptr && console_layer_hooks.point_over_hud(x, y);
}

void console_layer_hud_mouse_point(int* x, int* y) {
    if (console_layer_hooks.hud_mouse_point != nullptr) {
        console_layer_hooks.hud_mouse_point(x, y);
    }
}

void console_layer_clip_rect_to_hud_minimap(KovelRect* rect) {
    if (console_layer_hooks.clip_rect_to_hud_minimap != nullptr) {
        console_layer_hooks.clip_rect_to_hud_minimap(rect);
    }
}

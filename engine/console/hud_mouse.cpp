/*
 * Keeps the shared mouse record and matches points against it exactly.
 */
#include "console/hud_mouse.h"

constinit HudMouseRecord hud_mouse_record = {};

bool hud_over_point(int x, int y) {
    return hud_mouse_record.over_hud && hud_mouse_record.x == x && hud_mouse_record.y == y;
}

/*
 * Matches points on the classic screen to a table of control rectangles and moves dialog
 * rectangles to where the HUD design shows those controls. The table is only read here, and every
 * lookup first requires hud_draws_game_console, so entries left in it have no effect otherwise.
 * place_beside_hud_panel builds on hud_place_at, while the minimap search scans the table itself.
 */
#include "dialogs/hud_places.h"

#include <algorithm>
#include <cmath>

#include "base/program_state.h"
#include "base/screen.h"
#include "dialogs/dlg.h"
#include "port/formats/port_kovelblit.h"

// Constant-initialized, so the count is already 0 before any dynamic initializer runs.
constinit HudPlacesRecord hud_places_record = {};

bool hud_draws_game_console() {
    return program_state == 3 && console_dialog_record.hud_design_active;
}

const HudControlPlace* hud_place_at(int x, int y) {
    if (!hud_draws_game_console()) {
        return nullptr;
    }
    const HudControlPlace* found = nullptr;
    // The clamp keeps the loop inside the array: a count of 70 reads 64 places, a negative one
    // none.
    const int              count = std::clamp(hud_places_record.count, 0, kHudPlaceCapacity);
    for (int i = 0; i < count; ++i) {
        const HudControlPlace& p = hud_places_record.places[i];
        // With sizes 40 and 10 over one point, 10 wins; on equal sizes the earlier entry stays.
        if (x >= p.left && x <= p.right && y >= p.top && y <= p.bottom &&
            (found == nullptr || p.size < found->size)) {
            found = &p;
        }
    }
    return found;
}

void confine_to_hud_minimap(KovelRect* rect) {
    if (rect == nullptr || !hud_draws_game_console()) {
        return;
    }
    const int count = std::clamp(hud_places_record.count, 0, kHudPlaceCapacity);
    for (int i = 0; i < count; ++i) {
        const HudControlPlace& p = hud_places_record.places[i];
        if (p.minimap) {
            rect->left   = p.shown_left;
            rect->top    = p.shown_top;
            rect->right  = p.shown_right;
            rect->bottom = p.shown_bottom;
            return;
        }
    }
}

void place_beside_hud_panel(int x, int y, KovelRect* rect) {
    const HudControlPlace* place = rect != nullptr ? hud_place_at(x, y) : nullptr;
    const int              sw = screen_bitmap.width, sh = screen_bitmap.height;
    if (place == nullptr || !place->has_panel || sw <= 0 || sh <= 0) {
        return;
    }
    // The point proportionally into the classic rectangle, then to where the design draws it.
    const double fx = (x - place->left + 0.5) / (place->right - place->left + 1);
    // The half aims at the pixel's centre: top 100, bottom 109 and y 104 give 4.5 / 10 = 0.45. A
    // place that holds the point has a divisor of at least 1.
    const double fy = (y - place->top + 0.5) / (place->bottom - place->top + 1);
    const double px = place->origin_x + fx * place->across_x + fy * place->down_x;
    const double py = place->origin_y + fx * place->across_y + fy * place->down_y;
    const int    W = rect->right - rect->left + 1, H = rect->bottom - rect->top + 1;
    // Panel top 300.5 and height 50 give 246, so the popup ends at row 295 with four rows free.
    const double ptop = std::floor(place->panel_top) - H - 4;
    double       nx = px, ny = ptop;
    if (ptop < 0) {
        ny = py;
        // On a 640 wide screen a panel from 400 to 600 has 400 to its left against 40, so the
        // popup goes left; a tie goes right.
        nx = place->panel_left > sw - place->panel_right ? std::trunc(place->panel_left) - W - 4
                                                         : std::trunc(place->panel_right) + 4;
    }
    const double most_x = std::max(0, sw - W), most_y = std::max(0, sh - H);
    // A NaN fails nx == nx and becomes 0, since clamp would pass it on to an undefined integer
    // conversion.
    const int    left = static_cast<int>(std::clamp(nx == nx ? nx : 0.0, 0.0, most_x));
    const int    top  = static_cast<int>(std::clamp(ny == ny ? ny : 0.0, 0.0, most_y));
    rect->left        = left;
    rect->top         = top;
    rect->right       = left + W - 1;
    rect->bottom      = top + H - 1;
}

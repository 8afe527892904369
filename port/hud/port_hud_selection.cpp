/*
 * Works out what lies where in the HUD's selection slot, for the mouse and for the unit readout.
 * press_selection_slot builds the grid through selection_slot_grid, finds the page tab or unit
 * cell under the point, then changes page, selects or shows a tip. The readout functions start
 * from hud_selection_slot and fit a fixed-size box into the slot, handing any large leftover to
 * extra content. Grid and hit sizes are in the slot's local units; only hud_readout_box converts
 * to screen pixels.
 */
#include "port/hud/port_hud_selection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_cp949.h"
#include "port/console/port_console.h"
#include "port/console/port_console_readout.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_dialogs.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_input_tip.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_words.h"

namespace {

// The readout's base size in units; scale and leftover room are both measured against it.
constexpr double kReadoutWidth  = 270;
constexpr double kReadoutHeight = 92;
constexpr int    kUnitTextId    = 809;

bool box_holds(const PortHudBox& b, double x, double y) {
    return x >= b.x && y >= b.y && x <= b.x + b.w && y <= b.y + b.h;
}

// The type's name is the title unless mod_unit_tip_texts supplies its own title and lines. The
// tip's box is the cell itself: with 6 columns, cell 7 is column 1, row 1. The id is built from
// the selection index, so neighbouring units have different ids.
void show_unit_tip(const PortHudHit& hit, const PortHudSelectionGrid& grid, int first, int cell,
                   CUnit* unit) {
    PortHudTipContent tip;
    tip.title       = cp949_to_utf8(unit_type_name(unit->unit_type));
    char title[64]  = {};
    char lines[256] = {};
    if (mod_unit_tip_texts(unit, title, sizeof title, lines, sizeof lines)) {
        tip.title = title;
        add_tip_lines(tip, lines, false);
    }
    const char* status = stat_txt_string(kUnitTextId);
    add_tip_lines(tip, status != nullptr ? status : "", true);
    const PortHudBox box = {grid.x + (cell % grid.columns) * grid.cell_width,
                            grid.y + double(cell / grid.columns) * grid.cell_height, grid.cell_width,
                            grid.cell_height};
    show_hud_tip_at(1000 + first + cell, tip, hit, box);
}

}  // namespace

// Fails for a selection of one or none, so a grid exists only for several units. The checks on
// per_page and columns also protect the later division and remainder by columns. With 12 units a
// page, page 1 gives a first index of 12.
bool selection_slot_grid(const PortHudHit& hit, PortHudSelectionGrid* grid, int* first) {
    const auto* layer = static_cast<const PortHudLayer*>(hit.layer);
    const int   count = console_selection_count();
    if (hit.slot != kHudSlotSelection || layer == nullptr || count <= 1) {
        return false;
    }
    if (!hud_selection_grid(layer->members.grid, hit.width, hit.height, count, *grid) ||
        grid->per_page <= 0 || grid->columns <= 0) {
        return false;
    }
    *first = grid->per_page * hud_selection_page(grid->per_page, count);
    return true;
}

bool press_selection_slot(const PortHudHit& hit, double x, double y, int type) {
    PortHudSelectionGrid grid;
    int                  first = 0;
    if (!selection_slot_grid(hit, &grid, &first)) {
        return false;
    }
    int    page = -1;
    int    cell = -1;
    CUnit* unit = nullptr;
    // Tabs are stacked from y 4 with gaps of 3: at a tab height of 20, tab 1 covers y 27 to 47.
    // The first match wins.
    if (grid.tabs_shown) {
        for (int i = 0; i < grid.pages && page < 0; ++i) {
            if (box_holds({grid.tab_x, 4 + i * (grid.tab_height + 3), grid.tab_width, grid.tab_height}, x,
                          y)) {
                page = i;
            }
        }
    }
    // Tabs take precedence over cells. Testing the lower bounds and cell sizes first keeps the
    // floors non-negative and the divisions defined.
    if (page < 0 && x >= grid.x && y >= grid.y && grid.cell_width > 0 && grid.cell_height > 0) {
        const double column = std::floor((x - grid.x) / grid.cell_width);
        const double row    = std::floor((y - grid.y) / grid.cell_height);
        if (column < grid.columns && row < grid.rows) {
            cell            = static_cast<int>(column) + grid.columns * static_cast<int>(row);
            // With 6 columns, column 2 in row 1 is cell 8; on a page starting at 12 that is unit
            // index 20. Indexes past the selection's maximum count as no unit.
            const int index = first + cell;
            unit            = index < selection_maximum() ? local_selection_unit(index) : nullptr;
        }
    }
    if (type == kEventLeftDown || type == kEventLeftDouble) {
        // Paging works in a replay too, while selecting a unit does not; the two keys are Shift
        // and Ctrl.
        if (page >= 0) {
            set_hud_selection_page(page);
        } else if (unit != nullptr && !replay_playing) {
            select_status_unit(unit, hud_key_held(0x10), hud_key_held(0x11));
        }
    } else if (type == kEventMouseMove) {
        // Tabs, gaps and empty cells all end here, so a tip does not linger after the mouse leaves
        // its unit.
        if (unit == nullptr) {
            hide_shown_hud_tip();
        } else {
            show_unit_tip(hit, grid, first, cell, unit);
        }
    }
    // Once the grid exists the event is reported as handled, even where it hit nothing.
    return true;
}

// Gives the first selection hit with a positive size. The pointer refers into the hit list, so use
// it before that list is rebuilt.
const PortHudHit* hud_selection_slot() {
    if (!hud_design_drawn() || hud_slot_hidden(kHudSlotSelection)) {
        return nullptr;
    }
    for (const PortHudHit& hit : hud_hits()) {
        if (hit.slot == kHudSlotSelection && hit.width > 0 && hit.height > 0) {
            return &hit;
        }
    }
    return nullptr;
}

PortHudReadoutSize hud_readout_size_of(double width, double height) {
    PortHudReadoutSize size;
    // Written as negated comparisons so that NaN sizes are turned away as well.
    if (!(width > 0) || !(height > 0)) {
        return size;
    }
    // Scaling by the tighter side leaves spare room in one direction at most. A 400 x 92 slot
    // gives s = 1 and W = 400, 130 over the base, so the width is reported; a 600 x 184 slot gives
    // s = 2 and W = 300, only 30 over, so neither is.
    const double s = std::min(width / kReadoutWidth, height / kReadoutHeight);
    const double W = width / s, H = height / s;
    if (W - kReadoutWidth >= 110) {
        size.width = static_cast<int>(std::min(W, 32767.0));
    } else if (H - kReadoutHeight >= 22) {
        size.height = static_cast<int>(std::min(H, 32767.0));
    }
    return size;
}

PortHudReadoutSize hud_readout_size() {
    const PortHudHit* hit = hud_selection_slot();
    return hit != nullptr ? hud_readout_size_of(hit->width, hit->height) : PortHudReadoutSize();
}

bool hud_readout_box(PortHudReadoutBox* out) {
    const PortHudHit* hit = hud_selection_slot();
    if (hit != nullptr) {
        int sw = 0, sh = 0;
        hud_screen_size(&sw, &sh);
        const double lw = hud_hits_width();
        if (lw <= 0 || sw <= 0 || sh <= 0) {
            return false;
        }
        const PortHudBox area =
            fit_rect_with_slack(kReadoutWidth, kReadoutHeight, 0, 0, hit->width, hit->height);
        // The hit's matrix may turn or mirror the slot, so all four corners are mapped and their
        // upright bounding box is kept. Design units become pixels by sw / lw across and sh / 1080
        // down.
        double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
        for (const double lx : {area.x, area.x + area.w}) {
            for (const double ly : {area.y, area.y + area.h}) {
                const double px = (hit->a * lx + hit->c * ly + hit->e) * sw / lw;
                const double py = (hit->b * lx + hit->d * ly + hit->f) * sh / 1080.0;
                left            = std::min(left, px);
                right           = std::max(right, px);
                top             = std::min(top, py);
                bottom          = std::max(bottom, py);
            }
        }
        PortHudReadoutBox r;
        r.box                         = {left, top, right - left, bottom - top};
        r.scale                       = r.box.w / kReadoutWidth;
        const PortHudReadoutSize size = hud_readout_size_of(hit->width, hit->height);
        // The leftover strip lies right of the box or below it. At scale 2 a readout width of 400
        // gives a strip of (400 - 270) x 2 = 260 pixels.
        if (size.width > kReadoutWidth) {
            r.extra = true;
            r.slack = {r.box.x + r.box.w, r.box.y, (size.width - kReadoutWidth) * r.scale, r.box.h};
        } else if (size.height > kReadoutHeight) {
            r.extra = true;
            r.slack = {r.box.x, r.box.y + r.box.h, r.box.w, (size.height - kReadoutHeight) * r.scale};
        }
        *out = r;
        return true;
    }
    int left = 0, top = 0, width = 0, height = 0;
    // The classic panel serves only when no design is drawn; a drawn design without a usable
    // selection slot yields false.
    if (!hud_design_drawn() && hud_classic_data_panel(&left, &top, &width, &height)) {
        PortHudReadoutBox r;
        r.box   = {double(left), double(top), double(width), double(height)};
        r.scale = 1;
        *out    = r;
        return true;
    }
    return false;
}

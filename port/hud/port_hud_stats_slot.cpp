// A HUD design's stats slot read from its layer: the view it names, its row heights and its backing. Kept
// apart from the views' drawing so that whatever reads a design (the checker, the loader) needs no window.
#include <algorithm>
#include <cmath>

#include "port/hud/port_hud_stats_view.h"

StatsRowLimits stats_view_limits(int view) {
    return view == 1 ? StatsRowLimits{22, 34} : StatsRowLimits{24, 52};
}

PortHudStatsSlot read_stats_slot(const PortJson& slot) {
    PortHudStatsSlot out;
    const PortJson&  v   = json_member(slot, "view");
    out.named            = v.kind == kJsonString;
    out.viewName         = out.named ? v.text : "";
    out.view             = out.named && v.text == "popup" ? 1 : 0;
    out.limits           = stats_view_limits(out.view);
    const PortJson& rows = json_member(slot, "rowH");
    if (rows.kind == kJsonArray && rows.elements.size() >= 2) {
        const PortJson& a = rows.elements[0];
        const PortJson& b = rows.elements[1];
        out.limits.min    = a.kind == kJsonNumber ? a.number : out.limits.min;
        out.limits.max    = std::max(b.kind == kJsonNumber ? b.number : out.limits.max, out.limits.min);
    }
    const PortJson& back = json_member(slot, "backing");
    out.backing =
        back.kind == kJsonNumber && std::isfinite(back.number) ? std::clamp(back.number, 0.0, 1.0) : 0.38;
    return out;
}

void read_stats_slot_params(const PortJson& slot, int* view, StatsRowLimits* limits, double* backing) {
    const PortHudStatsSlot read = read_stats_slot(slot);
    *view                       = read.view;
    *limits                     = read.limits;
    *backing                    = read.backing;
}

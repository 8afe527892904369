// The two stats views of a watched replay, the side view (a column of compact player cards) and the popup:
// their on/off state, page and scroll, the side view's layout, drawing and hit test, the actions and
// tooltips of the views' hit kinds, the placements the stats layer's input reads, and the entry points a
// HUD design's "stats" slot draws and works the views through. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_stats_popup.h"

struct StatsViewState {
    bool     sideOn      = false;
    bool     popupOn     = false;
    int32_t  statsPage   = 0;
    bool     touched     = false;
    double   scroll      = 0;
    double   scrollMax   = 0;
    int32_t  hover       = -1;
    bool     f1Down      = false;
    bool     f1Held      = false;
    uint64_t f1PressTime = 0;
};

StatsViewState& stats_view_state();

struct StatsViewPlacement {
    StatsViewBox   box;
    StatsRowLimits limits;
    uint64_t       drawnAt      = 0;  // ms of the view clock, 0 never
    bool           drawnByLayer = false;
};

StatsViewPlacement& stats_view_placement(int view);

// The views' clock in ms (SDL's ticks); tests put their own in its place.
extern uint64_t (*stats_view_clock)();
// Whether the active HUD design shows the view itself; none filled: no design does, the stats layer draws.
extern bool (*hud_has_stats_view)(int view);
bool design_shows_stats_view(int view);

StatsRowLimits stats_view_limits(int view);

// --- view state
bool    stats_views_allowed();
bool    stats_view_shown(int view);
void    set_stats_view(int view, bool on);
void    set_stats_page(int page);
int32_t stats_page();
bool    stats_views_touched();
// reset_stats_views: at each game set-up: the popup off, the side view off unless a replay plays, the page
// state cleared and the stores of the figures emptied.
void reset_stats_views();

// --- actions and tooltips
void    apply_stats_hit(const StatsHit& hit, const PortHudSnapshot& snapshot);
int32_t stats_hover_text(const StatsHit& hit, const PortHudSnapshot& snapshot, std::string* text,
                         std::string* key);

// --- side view
struct StatsSideCell {
    int32_t player = -1;  // snapshot player index, -1 the "+{0} more" cell
    double  y      = 0;
};
struct StatsSideLayout {
    double                     cellHeight = 0;
    bool                       big        = false;
    int32_t                    hidden     = 0;
    std::vector<StatsSideCell> cells;
};

StatsSideLayout layout_stats_side(double length, const StatsRowLimits& limits,
                                  const PortHudSnapshot& snapshot);
void            draw_stats_side(const StatsViewBox& view, const StatsColours& colours, double backing,
                                const StatsRowLimits& limits, const PortHudSnapshot& snapshot);
StatsHit        hit_test_stats_side_view(double length, const StatsRowLimits& limits, double x, double y,
                                         const PortHudSnapshot& snapshot, double width);

// --- a HUD design's stats slot
// A stats slot's members as read once from its layer: the view ("popup" 1, else 0) and the name "view" gives
// when it is a string, the view's row limits as "rowH" changes them, and "backing" (0.38 when no finite
// number, else kept within [0, 1]).
struct PortHudStatsSlot {
    int32_t        view = 0;
    StatsRowLimits limits;
    double         backing = 0.38;
    bool           named   = false;
    std::string    viewName;
};
PortHudStatsSlot read_stats_slot(const PortJson& slot);

void read_stats_slot_params(const PortJson& slot, int* view, StatsRowLimits* limits, double* backing);
void draw_stats_view_in_slot(int view, const StatsViewBox& box, const StatsColours& colours, double backing,
                             const StatsRowLimits& limits, const PortHudSnapshot& snapshot);
void click_stats_slot(int view, double width, double height, const StatsRowLimits& limits, double x, double y,
                      const PortHudSnapshot& snapshot);
bool stats_slot_wants_point(int view, double width, double height, const StatsRowLimits& limits, double x,
                            double y, const PortHudSnapshot& snapshot);
int32_t stats_slot_tooltip(int view, double width, double height, const StatsRowLimits& limits, double x,
                           double y, const PortHudSnapshot& snapshot, std::string* text, std::string* key,
                           StatsHit* box);

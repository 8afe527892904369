// The HUD painter: what turns a design's layout into what the renderer draws. It places every panel on the
// current screen, keeps a base and a current look for every panel and layer, plays the layout's timelines
// (port_hud_timeline_run.h), builds the list of paint items (port_hud_items.h) and lays out the tooltip
// (port_hud_tip.h).
//
// Units: one unit is one pixel of a screen 1080 units high. The design width W is the screen's width in
// units and the scale is pixels per unit; the painter works in units and the renderer multiplies by the
// scale. A wide screen keeps the panels inside a band of the layout's width, centred, so that a design made
// for 16:9 does not stretch across 21:9; panels "outside" the band fill the margins beside it.
//
// The painter reads the layout and never owns it: the design keeps both, the layout outliving the
// painter's use of it. Items and current looks are valid until the next build or set-up. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_look.h"
#include "port/hud/port_hud_measure.h"

// The height of the design space, in units.
inline constexpr double kHudDesignHeight = 1080;

struct PortHudRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

// A point (px, py) of a box maps to (a·px + c·py + tx, b·px + d·py + ty).
struct PortHudMatrix {
    double a  = 1;
    double b  = 0;
    double c  = 0;
    double d  = 1;
    double tx = 0;
    double ty = 0;
};

// What a tooltip shows: a title with its hotkey letter marked, a key text, costs and lines of help.
struct PortHudTipContent {
    std::string              title;
    std::string              key;
    int32_t                  mark = -1;  // byte index in the title once braces are stripped; -1 none
    std::string              costs[4];   // minerals, gas, supply, energy; empty: not shown
    bool                     lacking[4] = {false, false, false, false};  // drawn in the short colour
    int32_t                  races[4]   = {1, 1, 1, 1};  // 0, 1, 2 pick the race's icon of each cost
    std::vector<std::string> lines;
};

// Where one tooltip layer stands inside the tooltip panel, and what it shows.
struct PortHudTipLayer {
    double        x       = 0;
    double        y       = 0;
    double        w       = 0;
    double        h       = 0;
    bool          hasText = false;
    std::string   text;
    bool          hasColour = false;
    PortHudColour colour;
};

struct PortHudActiveTimeline {
    int32_t timeline = 0;
    double  time     = 0;  // ms since it started
    double  length   = 0;  // ms
    int32_t serial   = 0;
    bool    started  = false;
};

struct PortHudFiredCue {
    std::string sound;
    double      volume = 1;
};

// An animated value laid over a look at the next build.
struct PortHudOverride {
    int32_t    prop = -1;
    PortHudKey value;
};

// What one track drives: panel -1 when its target names nothing, layer -1 for the panel itself.
struct PortHudTrackTarget {
    int32_t panel = -1;
    int32_t layer = -1;
};

// Which place of the music player a layer of the music panel draws: kind 0 frame, 1 title, 2 button,
// 3 lit, 4 menu, 5 shade, -1 none.
struct PortHudMusicLayer {
    int32_t well   = 3;
    int32_t kind   = -1;
    int32_t number = 0;
};

struct PortHudMusicPlace {
    double x       = 0;
    double y       = 0;
    double w       = 0;
    double h       = 0;
    double opacity = 1;
};

inline constexpr int kHudMusicWells = 4;
inline constexpr int kHudMusicKinds = 6;

// A panel as the last build placed it.
struct PortHudPanelPlace {
    bool          drawn = false;
    PortHudMatrix matrix;  // panel box point to screen units
    double        alpha = 1;
};

// One drawable of a build: a layer, or one tiled copy of a layer, with its look and where it lands.
struct PortHudPaintItem {
    int32_t            panel   = 0;
    int32_t            layer   = 0;
    int32_t            kind    = 0;   // the layer's kind (PortHudLayerKind)
    int32_t            slot    = -1;  // the slot kind of a slot layer
    const PortHudLook* look    = nullptr;
    double             x       = 0;  // the box inside the panel, in units
    double             y       = 0;
    double             w       = 0;
    double             h       = 0;
    double             margin  = 0;  // room around a shape's box for its effects
    double             screenX = 0;  // the box's corner on screen, without rotation or scale
    double             screenY = 0;
    PortHudMatrix      matrix;     // layer box point to screen units
    double             alpha = 1;  // panel alpha times own alpha
    PortHudMatrix      own;        // layer box point to panel box point
    double             ownAlpha = 1;
    int32_t            copy     = -1;  // the panel's tiled copy whose look this is; -1: the layer's own
};

struct PortHudPainter {
    PortHudPainter() = default;
    // Current looks point at the painter's own plate path and items at its looks: a copy would draw
    // another painter's state.
    PortHudPainter(const PortHudPainter&)            = delete;
    PortHudPainter& operator=(const PortHudPainter&) = delete;

    std::vector<PortHudRect>           layerBoxes;  // the boxes of the panel being built, for riders
    int32_t                            musicPanel = -1;
    std::vector<PortHudMusicLayer>     musicLayers;
    std::vector<PortHudMusicPlace>     musicPlaces[kHudMusicWells][kHudMusicKinds];
    PortHudRect                        musicRect{0, 0, 1, 1};
    int32_t                            tooltipPanel   = -1;
    int32_t                            plateLayer     = -1;
    int32_t                            paneLayer      = -1;
    int32_t                            markLineLayer  = -1;
    double                             scale          = 1;
    bool                               tooltipWanted  = false;
    bool                               tooltipVisible = false;
    double                             hideDoneAt     = -1;
    PortHudTipContent                  tip;
    PortHudRect                        tipAnchor;
    int32_t                            tipAnchorPanel = -1;
    PortJsonText                       platePath;  // held as a layout's path is, so a look points at either
    PortHudRect                        plateBox;  // the plate's path box: (0, 0) and the tooltip panel's size
    std::vector<PortHudTipLayer>       tipLayers;
    std::vector<bool>                  tipLayerShown;
    const PortHudLayout*               layout      = nullptr;
    double                             designWidth = 1920;
    double                             clock       = 0;  // ms
    int32_t                            serial      = 0;
    std::vector<PortHudActiveTimeline> active;
    std::vector<PortHudFiredCue>       firedCues;
    std::vector<PortHudRect>           panelBoxes;
    std::vector<PortHudLook>           basePanelLooks;
    std::vector<PortHudLook>           panelLooks;
    std::vector<std::vector<PortHudLook>>                  baseLayerLooks;
    std::vector<std::vector<PortHudLook>>                  layerLooks;
    std::vector<std::vector<PortHudLook>>                  copies;  // the tiled copies of each panel's layers
    std::vector<std::vector<PortHudOverride>>              panelOverrides;
    std::vector<std::vector<std::vector<PortHudOverride>>> layerOverrides;
    std::vector<std::vector<PortHudTrackTarget>>           trackTargets;  // per timeline, one per track
    std::vector<PortHudPaintItem>                          items;
    std::vector<PortHudPanelPlace>                         panelPlaces;
    std::vector<PortHudValue> values;                // the value table the build evaluates over
    PortHudMeasure            measure = text_width;  // how tooltip texts are measured
};

// hud_painter_set_layout
// Takes a built layout (null: none): all animation and tooltip state is discarded, every look rebuilt
// from the layout's fixed values, every track's target resolved, and the panels laid out.
void hud_painter_set_layout(PortHudPainter& painter, const PortHudLayout* layout);

// hud_painter_set_screen
// The screen's size in pixels (a height that is not above 0 stands for 1920 × 1080): lays the panels out
// again, and the tooltip while it is shown. Animation state is kept.
void hud_painter_set_screen(PortHudPainter& painter, double width, double height);

// layout_hud_panels
// Places every panel in file order, so that a panel placed between others reads their boxes.
void layout_hud_panels(PortHudPainter& painter);

// hud_panel_box
// The panel's box in units; false for an index outside the panels.
bool hud_panel_box(const PortHudPainter& painter, int index, PortHudRect& box);

// find_hud_panel
// The index of the first panel of exactly that id; -1 without a layout or such a panel.
int find_hud_panel(const PortHudPainter& painter, std::string_view id);

// hud_view_insets
// How far full-height columns of panels at the screen's sides cover the game view, in units; both 0 when
// the columns meet across the screen or without a layout.
void hud_view_insets(const PortHudPainter& painter, double& left, double& right);

// hud_music_layer
// The music place a layer id names: "w" digit "-" picks the well (3 without), then "frame", "title",
// "button", "lit", "menu" or "shade" with "-" and a number.
PortHudMusicLayer hud_music_layer(std::string_view id);

// A HUD design in memory: the record that the renderer, the painter and the design's runtime read every
// frame, built once per load from the checked, fully joined layout document (options applied, parts
// expanded, style worn). Every text that binds live values is compiled into the record's own expression
// store, so nothing is parsed while the design plays.
//
// Building never reports: the layout check has refused every document that could not be built, so each
// value is taken as the check left it and a missing or mistyped key falls back to its default.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_grid.h"
#include "port/hud/port_hud_music.h"
#include "port/hud/port_hud_option.h"
#include "port/hud/port_hud_stats_view.h"

// One member of a panel or layer that names a HUD property: the property's number, the value as written,
// and the template its text compiled to (-1 for a value that binds nothing).
struct PortHudPropValue {
    int32_t  prop = -1;
    PortJson value;
    int32_t  expr = -1;
};

enum PortHudLayerKind : int32_t {
    kHudLayerImage = 0,
    kHudLayerRun   = 1,
    kHudLayerRect  = 2,
    kHudLayerText  = 3,
    kHudLayerShape = 4,
    kHudLayerSlot  = 5,
    kHudLayerEach  = 6,
    kHudLayerIcon  = 7,
    kHudLayerChart = 8,
};

// What the renderer, the native slots and the input read of a layer's own members, read once when the
// design is built so that no frame looks a member up by its name.
struct PortHudLayerMembers {
    int32_t                 align = 1;         // "align": 0 "left", 2 "right", 1 any other or none
    std::string             alignText;         // "align" as written when a string, else ""
    bool                    additive = false;  // "blend" is "add"
    bool                    hasImage = false;  // "image" is a string
    std::string             image;
    bool                    hasCrop = false;  // "crop" is an array of at least four (x, y, w, h)
    double                  crop[4] = {0, 0, 0, 0};
    PortHudGridParams       grid;
    PortHudRowsParams       rows;
    std::vector<PortHudBox> places;  // the "places" entries of at least four numbers, in order
    PortHudStatsSlot        stats;
};

struct PortHudLayer {
    std::string                   id;
    std::string                   name;  // "panel.layer", or "" for a layer without an id
    int32_t                       kind      = kHudLayerSlot;
    int32_t                       slot      = -1;
    float                         phase     = 0.0f;  // a fixed per-layer offset for animations
    int32_t                       text      = -1;    // a text layer's template
    int32_t                       action    = -1;
    int32_t                       actionArg = 0;
    int32_t                       ride      = -1;  // the earlier layer of the panel this one rides on
    std::vector<PortHudPropValue> values;
    PortJson                      json;
    PortHudLayerMembers           members;  // read from `json`
};

enum PortHudTipPlacement : int32_t {
    kHudTipAuto  = 0,
    kHudTipAbove = 1,
    kHudTipBelow = 2,
    kHudTipLeft  = 3,
    kHudTipRight = 4,
    kHudTipNone  = 5,
};

struct PortHudPanel {
    std::string                   id;
    std::vector<PortHudPropValue> values;
    std::vector<PortHudLayer>     layers;
    int32_t                       ax      = 0;  // 0 left, 1 center, 2 right
    int32_t                       ay      = 0;  // 0 top, 1 center, 2 bottom
    double                        x       = 0;
    double                        y       = 0;
    double                        w       = 0;
    double                        h       = 0;
    bool                          between = false;
    std::string                   betweenA;
    std::string                   betweenB;
    int32_t                       outside      = 0;  // 0 none, 1 left, 2 right
    double                        overlapA     = 0;
    double                        overlapB     = 0;
    bool                          clamp        = false;
    bool                          hover        = false;
    double                        z            = 0;
    bool                          hasZ         = false;
    int32_t                       tip          = kHudTipAuto;
    bool                          tooltipPanel = false;
    bool                          musicPanel   = false;
};

// What the images read of an asset's members, read once when the design is built.
struct PortHudAssetMembers {
    bool    sheet         = false;  // "frames" is an object: a sheet of cells
    int32_t cols          = 1;      // its "cols" and "rows", each a number within [1, 32768] (1 otherwise)
    int32_t rows          = 1;
    bool    hasCount      = false;  // its "count", a finite number
    double  count         = 0;
    bool    hasFps        = false;  // its "fps", a finite number
    double  fps           = 0;
    bool    loop          = true;   // false only for its "loop" false
    bool    hasCrop       = false;  // "crop" and "slice": arrays of at least four numbers
    double  crop[4]       = {0, 0, 0, 0};
    bool    hasSlice      = false;
    double  slice[4]      = {0, 0, 0, 0};
    double  scale         = 1;      // "scale", a finite number
    bool    pixelated     = false;  // "pixelated" true
    bool    noPlaceholder = false;  // "placeholder" "none"
};

struct PortHudAsset {
    std::string         name;
    std::string         art;
    std::string         file;
    std::string         audio;
    PortJson            json;
    PortHudAssetMembers members{};  // read from `json`
};

// A view on or off when the design starts: "stats.page" with the page's number, the others 1 or 0.
struct PortHudStartState {
    std::string name;
    int32_t     value = 0;
};

// The look of the built-in tooltip, in units of the layout.
struct PortHudTooltipLook {
    double        pad[4]      = {12, 9, 12, 10};
    double        frame       = 4;
    double        gap         = 6;
    double        minWidth    = 0;
    double        maxWidth    = 360;
    double        corner      = 6;
    int32_t       cornerStyle = 1;  // 0 round, 1 chamfer, 2 notch
    double        tab         = 6;
    double        tabWidth    = 18;
    int32_t       strip       = 0;  // 0 top, 1 left, 2 none
    double        stripSize   = 2;
    double        stripInset  = 10;
    bool          rule        = true;
    double        keyPad[2]   = {6, 2};
    double        keyGap      = 14;
    double        icon        = 15;
    double        iconGap     = 5;
    double        costGap     = 14;
    PortHudColour mark{0.498f, 0.863f, 1.0f, 1.0f};
    double        markLine = 1.5;
    PortHudColour shortColour{1.0f, 0.478f, 0.416f, 1.0f};  // the "short" colour: a cost not met
    double        offset = 6;
    double        margin = 8;
};

enum PortHudTimelineEnd : int32_t {
    kHudEndRelease = 0,
    kHudEndHold    = 1,
    kHudEndLoop    = 2,
};

struct PortHudKey {
    double        time     = 0;  // ms from the track's start
    bool          isColour = false;
    double        number   = 0;
    PortHudColour colour;
    std::string   text;
    int32_t       easing = 0;
};

struct PortHudTrack {
    std::string             target;  // a property that is none keeps its name here, after a "#"
    int32_t                 prop  = -1;
    double                  delay = 0;  // ms
    std::vector<PortHudKey> keys;
};

struct PortHudCue {
    double      time = 0;  // ms
    std::string sound;
    double      volume = 1;
};

struct PortHudTimeline {
    std::string               id;
    int32_t                   on = -1;
    std::string               panel;
    int32_t                   slot      = -1;
    int32_t                   group     = -1;
    int32_t                   view      = -1;  // 0 side, 1 popup
    int32_t                   action    = -1;
    int32_t                   actionArg = 0;
    int32_t                   end       = kHudEndRelease;
    std::vector<int32_t>      stops;  // positions in the layout's timelines
    std::vector<PortHudTrack> tracks;
    std::vector<PortHudCue>   cues;
    double                    duration = 0;  // ms
};

struct PortHudLayout {
    std::string                        name;
    std::string                        race       = "velkar";
    bool                               classic    = false;
    bool                               replayMode = false;
    std::string                        replayLayout;
    double                             band = 0;
    std::vector<PortHudPanel>          panels;
    std::vector<PortHudTimeline>       timelines;
    std::vector<PortHudAsset>          assets;
    std::string                        filesFolder;
    std::vector<PortHudOption>         options;
    std::vector<std::string>           lights;
    std::string                        lightColour;
    std::map<std::string, std::string> palette;
    PortHudExpr                        exprs;
    bool                               needsBackdrop  = false;
    int32_t                            backdropBlur   = 0;
    bool                               hasTooltipLook = false;
    PortHudTooltipLook                 tooltip;
    PortHudMusicStyle                  music;
    std::vector<PortHudStartState>     start;
};

// collect_prop_values
// One entry per member of the object that names a HUD property, in member order, skipping "id", "note",
// "layers" and, when told, "text". A text holding "{" is compiled into the store.
void collect_prop_values(const PortJson& object, PortHudExpr& store, bool skip_text,
                         std::vector<PortHudPropValue>& out);

// read_hud_layer_members / read_hud_asset_members
// The typed members of a layer or an asset, read from its `json`; build_hud_layout calls them for each.
void read_hud_layer_members(PortHudLayer& layer);
void read_hud_asset_members(PortHudAsset& asset);

// build_hud_layout
// Fills the record from the checked layout document. The record's options, lights, light colour, palette
// and music style, set by the loader before, are kept; everything else is built here.
void build_hud_layout(const PortJson& layout, PortHudLayout& out);

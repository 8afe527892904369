// Shape paths: the outline of a shape layer given as the text of an SVG path, turned into closed polylines
// (curves and arcs cut into straight pieces) and mapped into the layer's box as straight edges for the GPU
// renderer. The layout checker flattens the same way to refuse a path that draws nothing and to warn about
// one with too many edges (the number of edges is the total number of points of the polylines).
//
// Flattened paths are cached per text (at most 1024 texts, emptied whole when full) because a design draws
// the same few outlines every frame. A result is shared, never a reference into the cache, so a caller keeps
// a usable result even when a later call empties the cache. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PortHudPathPoint {
    double x = 0;
    double y = 0;  // grows downwards, as in SVG
};

// A closed outline: the last point joins the first. Only polylines of at least three points are kept.
using PortHudPolyline = std::vector<PortHudPathPoint>;
using PortHudFlatPath = std::vector<PortHudPolyline>;

enum PortHudPathFitMode : int {
    kHudPathSlice   = 0,
    kHudPathStretch = 1,
    kHudPathFit     = 2,
};

// How a layer's "pathSize", "pathFit", "pathScale" and "pathSlice" map the path's frame onto its box.
struct PortHudPathFit {
    int    mode        = kHudPathSlice;  // any other value is slice
    bool   has_size    = false;          // the frame size w, h was given
    double w           = 0;
    double h           = 0;
    double scale       = 0;  // 0: not given
    int    slice_count = 0;  // 0, 2 or 4 slice values
    double x0          = 0;
    double y0          = 0;
    double x1          = 0;
    double y1          = 0;
};

// The most texts the cache holds before it is emptied.
inline constexpr size_t kHudPathCacheSize = 1024;

// split_svg_path
// The tokens of a path text: one-letter commands of "MLHVQCAZmlhvqcaz" and decimal numbers (with an
// optional "-" and exponent); every other byte is skipped.
std::vector<std::string> split_svg_path(std::string_view text);

// flatten_svg_path
// The kept polylines of a path text, from the cache or made and cached. Never null.
std::shared_ptr<const PortHudFlatPath> flatten_svg_path(std::string_view text);

// hud_path_cache_size
// The texts the cache holds now.
size_t hud_path_cache_size();

// add_path_point
// Appends `point` to the open polyline (-1: none open; it is then opened with the current point first) and
// makes it the current point.
void add_path_point(PortHudFlatPath& lines, int& open, PortHudPathPoint& current, PortHudPathPoint point);

// flatten_svg_arc
// The points of an elliptical arc from `from` to `to` (rotation in degrees, flags compared with 0), the
// last exactly `to`; the single point `to` when a radius is 0.
std::vector<PortHudPathPoint> flatten_svg_arc(PortHudPathPoint from, double rx, double ry, double rotation,
                                              double large_arc, double sweep, PortHudPathPoint to);

// fit_path_edges
// Fills `edges` (cleared first) with four floats per edge, start x, y and end x, y, in box units from the
// box's centre. A frame or box that is not above 0 in either axis gives no edges.
void fit_path_edges(std::string_view text, const PortHudPathFit& fit, double box_w, double box_h,
                    std::vector<float>& edges);

// Flattens any text as a shape layer's SVG path and fits it into boxes in every mode: curves and arcs keep
// their bounded piece counts whatever the numbers (infinities and NaN included), and every edge is four
// floats between two points of the flattened outlines.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    split_svg_path(text);
    std::shared_ptr<const PortHudFlatPath> lines  = flatten_svg_path(text);
    size_t                                 points = 0;
    for (const PortHudPolyline& line : *lines) {
        if (line.size() < 3) {
            std::abort();
        }
        points += line.size();
    }
    // A number token takes at least one byte and draws at most 32 points (an arc of seven numbers).
    if (points > size * 33 + 1) {
        std::abort();
    }
    const PortHudPathFit fits[] = {
        {kHudPathSlice, false, 0, 0, 0, 0, 0, 0, 0, 0},    {kHudPathSlice, true, 24, 24, 2, 4, 6, 6, 18, 18},
        {kHudPathSlice, true, 24, 24, 0, 2, 30, -4, 0, 0}, {kHudPathStretch, true, 10, 30, 0, 0, 0, 0, 0, 0},
        {kHudPathFit, true, 100, 50, 0, 0, 0, 0, 0, 0},    {kHudPathFit, true, 0, 50, 0, 0, 0, 0, 0, 0},
    };
    std::vector<float> edges;
    for (const PortHudPathFit& fit : fits) {
        fit_path_edges(text, fit, 20, 40, edges);
        if (edges.size() % 4 != 0 || edges.size() > points * 4) {
            std::abort();
        }
    }
    return 0;
}

// The even-odd scan of a closed polygon, shared by the minimap's script shapes and the front end's preview
// shapes. The caller names the rows it wants scanned, so a shape far taller than what shows costs only the
// rows that show.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// scan_polygon_rows: for each row k from `first` to before `end`, the scan line at origin + k + 0.5 crosses
// every side whose ends lie on different sides of it at the interpolated x; the crossings, sorted, go to
// span(k, x1, x2) in pairs (an odd last crossing is dropped). The side from the last point back to the first
// closes the polygon. `crossings` is the caller's scratch room.
template <typename Span>
void scan_polygon_rows(const std::vector<std::pair<double, double>>& points, double origin, int64_t first,
                       int64_t end, std::vector<double>& crossings, Span&& span) {
    const size_t n = points.size();
    for (int64_t k = first; k < end; ++k) {
        const double yc = origin + static_cast<double>(k) + 0.5;
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % n];
            if ((a.second <= yc && b.second > yc) || (b.second <= yc && a.second > yc)) {
                crossings.push_back(a.first + (yc - a.second) * (b.first - a.first) / (b.second - a.second));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            span(k, crossings[i], crossings[i + 1]);
        }
    }
}

// The plain view of a 640 x 480 screen for tests that point at the map: a screen point is the map point
// at the view's origin (screen_position_x/y) plus the point, with no zoom.
#pragma once

#include <cstdint>

#include "engine/map/view_services.h"
#include "engine/video/cacheblit.h"

namespace plain_view {

inline bool screen_to_map(int sx, int sy, int32_t* x, int32_t* y) {
    *x = sx + static_cast<int32_t>(screen_position_x);
    *y = sy + static_cast<int32_t>(screen_position_y);
    return true;
}
inline void whole_view(int32_t* l, int32_t* t, int32_t* r, int32_t* b) {
    *l = static_cast<int32_t>(screen_position_x);
    *t = static_cast<int32_t>(screen_position_y);
    *r = *l + 640;
    *b = *t + 480;
}
inline int view_w() {
    return 640;
}
inline int view_h() {
    return 480;
}
inline const ViewServices kView{&screen_to_map, &whole_view, &view_w, &view_h, nullptr};

}  // namespace plain_view

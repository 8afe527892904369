#include "map/scroll.h"

#include "video/vidblit.h"

StarLayerOffset star_layer_offsets[kStarLayers] = {};

namespace {

struct ScrollAnimation {
    bool         active;
    int32_t      target_x;
    int32_t      target_y;
    ScrollDoneFn callback;
};
ScrollAnimation animation = {};

int32_t into_period(int32_t value, int32_t period, bool by_remainder) {
    if (by_remainder) {
        return value % period;
    }
    if (value < 0) {
        return value + period;
    }
    return value > period ? value - period : value;
}

}  // namespace

void move_star_field(int32_t dx, int32_t dy, bool wrap_by_remainder) {
    for (int layer = 0; layer < kStarLayers; ++layer) {
        StarLayerOffset& o = star_layer_offsets[layer];
        o.x                = into_period(o.x - dx * kStarLayerSpeed[layer], kStarPeriodX, wrap_by_remainder);
        o.y                = into_period(o.y - dy * kStarLayerSpeed[layer], kStarPeriodY, wrap_by_remainder);
    }
}

void start_scroll_animation(int32_t x, int32_t y, ScrollDoneFn callback) {
    if (animation.callback != nullptr) {
        // The earlier animation's caller learns that it has been superseded before it is forgotten.
        const ScrollDoneFn previous = animation.callback;
        animation.callback          = nullptr;
        previous();
    }
    animation.callback = callback;
    animation.target_x = x & ~7;
    animation.target_y = y & ~7;
    animation.active   = true;
}

void cancel_scroll_animation() {
    if (animation.active) {
        animation.active = false;
        set_mouse_position(screen_bitmap.width / 2, 200);
    }
}

void reset_scroll_animation() {
    animation.active   = false;
    animation.callback = nullptr;
}

bool scroll_animation_active() {
    return animation.active;
}

bool get_scroll_animation_target(int32_t* x, int32_t* y) {
    *x = animation.target_x;
    *y = animation.target_y;
    return animation.active;
}

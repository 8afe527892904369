#include "map/view_services.h"

namespace {
const ViewServices*    view    = nullptr;
const MinimapServices* minimap = nullptr;
}  // namespace

void set_view_services(const ViewServices* services) {
    view = services;
}

bool view_screen_to_map(int sx, int sy, int32_t* x, int32_t* y) {
    if (view == nullptr || view->screen_to_map == nullptr) {
        return false;
    }
    return view->screen_to_map(sx, sy, x, y);
}

void view_get_map_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    if (view == nullptr || view->get_view_map_rect == nullptr) {
        *left = *top = *right = *bottom = 0;
        return;
    }
    view->get_view_map_rect(left, top, right, bottom);
}

int view_width() {
    if (view == nullptr || view->game_view_width == nullptr) {
        return 0;
    }
    return view->game_view_width();
}

int view_height() {
    if (view == nullptr || view->game_view_height == nullptr) {
        return 0;
    }
    return view->game_view_height();
}

void view_set_screen_position(int32_t x, int32_t y) {
    if (view == nullptr || view->set_screen_position == nullptr) {
        return;
    }
    view->set_screen_position(x, y);
}

void set_minimap_services(const MinimapServices* services) {
    minimap = services;
}

bool minimap_point_to_map(int sx, int sy, int32_t* x, int32_t* y) {
    if (minimap == nullptr || minimap->point_to_map == nullptr) {
        return false;
    }
    return minimap->point_to_map(sx, sy, x, y);
}

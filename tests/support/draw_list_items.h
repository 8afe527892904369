// The glyph and picture items one call adds to the front end's draw list, for tests that check what a text
// or a layer drew against what the front end's own text gives.
#pragma once

#include <cstdint>
#include <vector>

#include "port/front/port_draw_list.h"

namespace test_support {

// draw_list_items: the items `draw` adds to an empty list of a 1920 x 1080 frame; the list is left empty.
template <typename Draw>
std::vector<PortDrawItem> draw_list_items(Draw draw) {
    ui_draw_begin(1920, 1080);
    draw();
    int32_t                   count = 0;
    const PortDrawItem*       list  = draw_items(&count);
    std::vector<PortDrawItem> items(list, list + count);
    ui_draw_begin(1920, 1080);
    return items;
}

}  // namespace test_support

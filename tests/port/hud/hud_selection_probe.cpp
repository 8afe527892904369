/*
 * Draws the selection grid from a layer's JSON text into a draw list begun for it, and sums up the
 * items that came out. The drawing also leaves its result in the shared selection picture, which
 * the pixel and frame size readers look at directly. They therefore need a draw_grid call before
 * them, and they show the latest grid only.
 */
#include "tests/port/hud/hud_selection_probe.h"

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_words.h"

namespace hud_test {

DrawnGrid draw_grid(const char* layer_json) {
    PortHudLayer layer;
    layer.slot = kHudSlotSelection;
    EXPECT_TRUE(json_parse(layer_json, layer.json));
    // The members are read out of layer.json, so the parse has to come first.
    read_hud_layer_members(layer);
    PortHudSlotFrame frame;
    frame.width  = 600;
    frame.height = 200;
    ui_draw_begin(1920, 1080);
    DrawnGrid grid;
    grid.drew                 = draw_selection_grid(PortHudLayout(), layer, frame, PortHudSnapshot());
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    grid.items                = n;
    for (int32_t i = 0; i < n; ++i) {
        if (items[i].shape[2] == kUiPicture) {
            ++grid.pictures;
            // rect[2] is the width and rect[0] the left edge; a picture exactly 30 wide is counted
            // but gives no left edge.
            if (items[i].rect[2] > 30) {
                grid.frame_lefts.push_back(items[i].rect[0]);
            }
        }
    }
    const PortSelectionPicture& picture = selection_picture();
    grid.frame_art                      = picture.frames[0].present;
    for (const PortConsoleRegionPlace& unit : picture.units) {
        grid.wires += unit.present ? 1 : 0;
    }
    return grid;
}

// Rows lie one after another at 4 bytes a pixel: (2, 1) starts at byte (kSelectionPictureWidth +
// 2) * 4. Nothing checks the range, so x and y must lie inside a picture already drawn.
std::array<uint8_t, 4> selection_picture_pixel(int x, int y) {
    const std::vector<uint8_t>& pixels = selection_picture().pixels;
    const size_t                at     = (size_t(y) * kSelectionPictureWidth + size_t(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// A frame that is not in the picture gives {0, 0}, whatever size its record holds.
std::array<int, 2> selection_frame_size(int k) {
    const PortConsoleRegionPlace& frame = selection_picture().frames[k];
    return {frame.present ? frame.width : 0, frame.present ? frame.height : 0};
}

}  // namespace hud_test

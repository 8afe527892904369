/*
 * Loads a design from disk with its style and parts, gives the layout to a painter, and compares
 * one panel's box and drawn items with exact numbers. The painter takes its layout first and its
 * screen second; boxes and items are asked for after both. A wrong number here can come from the
 * loading as well as from the painting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "port/hud/port_hud_items.h"
#include "tests/port/hud/hud_design_file.h"
#include "tests/port/hud/hud_painter_design.h"

namespace {

// A design whose panel is made of parts, with colours from its style's palette: the painter places what
// the loader expanded, on a 16:9 and a 21:9 screen alike.
TEST(HudPainterDesigns, PartsAndPaletteReachTheItems) {
    const hud_test::DesignTexts file   = hud_test::read_design("parts_and_style.design");
    auto                        design = load_test_design(file.layout, file.style, file.parts);
    ASSERT_TRUE(design->plays);
    for (double width : {1920.0, 2560.0}) {
        SCOPED_TRACE(width);
        PortHudPainter painter;
        hud_painter_set_layout(painter, &design->layout);
        hud_painter_set_screen(painter, width, 1080);
        const int deck = find_hud_panel(painter, "deck");
        ASSERT_GE(deck, 0);
        PortHudRect box;
        ASSERT_TRUE(hud_panel_box(painter, deck, box));
        EXPECT_EQ(box.x, 10);
        EXPECT_EQ(box.y, 60);
        EXPECT_EQ(box.w, 200);
        EXPECT_EQ(box.h, 40);
        std::vector<std::string> drawn;
        for (const PortHudPaintItem& item : build_panel_items(painter, PortHudSnapshot{})) {
            if (item.panel != deck) {
                continue;
            }
            // The item's layer is an index into the expanded list, so the ids show the part's use,
            // its layer and the copy.
            const PortHudLayer& layer = design->layout.panels[deck].layers[item.layer];
            ASSERT_NE(item.look, nullptr);
            std::ostringstream text;
            // Positions count from the panel's corner: the plate is at 0,0 though the box stands
            // at 10,60. The stream writes six significant digits, so 224 / 255 reads 0.878431.
            text << layer.id << " " << item.x << "," << item.y << " " << item.w << "x" << item.h << " fill "
                 << item.look->fillCount << ":" << item.look->fill[0].r;
            drawn.push_back(text.str());
        }
        // The palette's ink is #e0e8f0: 0xe0 / 255 of red.
        const std::vector<std::string> expected = {
            "plate 0,0 200x40 fill 1:0.878431",
            "pips-1-pip-0 4,2 6x6 fill 1:0.878431",
            "pips-1-pip-1 12,2 6x6 fill 1:0.878431",
            "pips-1-pip-2 20,2 6x6 fill 1:0.878431",
        };
        EXPECT_EQ(drawn, expected);
    }
}

}  // namespace

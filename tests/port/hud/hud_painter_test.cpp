/*
 * Builds small layouts as JSON text, places them on screens of chosen sizes and checks the boxes,
 * view insets and music layer entries the painter works out. The cases go through one helper that
 * loads the design, lets a case edit the loaded layout, then gives the painter the layout and
 * after it the screen. The last test plants state in a placed painter and sets the layout again to
 * see it cleared. Boxes are in design units, 1080 to the screen's height.
 */
#include "port/hud/port_hud_painter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/port/hud/hud_painter_design.h"

namespace {

// A playable layout: the three slots every design needs, then the case's panels.
std::string layout_with(const std::string& panels, double band = 0) {
    // "bar" comes first, so a case's own panels start at index 1. That is why the tests look for
    // the tooltip and music panels at 1 and edit panels[1].
    std::string text = R"({"version":3,"screen":1080,)";
    // A band of 0 leaves the member out, so the loader sees a layout that names no band.
    if (band > 0) {
        text += R"("band":)" + std::to_string(band) + ",";
    }
    text += R"("panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":90,"h":30,)"
            R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]})";
    if (!panels.empty()) {
        text += "," + panels;
    }
    return text + "]}";
}

// The painter is given a pointer to the design's layout, so the two travel together. Holding both
// by unique_ptr keeps their addresses when a Placed is returned, and the design, declared first,
// is destroyed after the painter.
struct Placed {
    std::unique_ptr<HudTestDesign>  design;
    std::unique_ptr<PortHudPainter> painter;

    PortHudRect box(const char* id) const {
        PortHudRect rect;
        // An unknown id is reported by name and the test goes on with the rectangle as it stands;
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(hud_panel_box(*painter, find_hud_panel(*painter, id), rect)) << id;
        return rect;
    }
};

Placed place(const std::string& panels, double band, double width, double height,
             const std::function<void(PortHudLayout&)>& edit = nullptr) {
    Placed placed;
    placed.design = load_test_design(layout_with(panels, band));
    // The edit comes after loading and before the painter sees the layout, so a case can set up a
    // state without passing it through the loader.
    if (edit) {
        edit(placed.design->layout);
    }
    placed.painter = std::make_unique<PortHudPainter>();
    hud_painter_set_layout(*placed.painter, &placed.design->layout);
    hud_painter_set_screen(*placed.painter, width, height);
    return placed;
}

void expect_box(const PortHudRect& box, double x, double y, double w, double h, const char* name) {
    EXPECT_DOUBLE_EQ(box.x, x) << name;
    EXPECT_DOUBLE_EQ(box.y, y) << name;
    EXPECT_DOUBLE_EQ(box.w, w) << name;
    EXPECT_DOUBLE_EQ(box.h, h) << name;
}

// One screen and the boxes expected on it. A band of 0 means none is written, and a null edit
// leaves the loaded layout alone.
struct LayoutCase {
    const char*                         name;
    std::string                         panels;
    double                              band;
    double                              width;
    double                              height;
    std::function<void(PortHudLayout&)> edit;
    std::function<void(const Placed&)>  check;
};

TEST(HudPainterLayout, PanelsStandWhereTheirScreenPutsThem) {
    const std::string right_panel =
        R"({"id":"r","ax":"right","ay":"bottom","x":0,"y":10,"w":100,"h":50,"layers":[]})";
    const LayoutCase cases[] = {
        {"no height stands for 1920 × 1080", "", 0, 3000, 0, nullptr,
         [](const Placed& p) {
             // The 3000 given as width is dropped together with the missing height.
             EXPECT_EQ(p.painter->designWidth, 1920);
             EXPECT_EQ(p.painter->scale, 1);
         }},
        {"a 4:3 screen lays out across its whole width", right_panel, 1920, 1440, 1080, nullptr,
         [](const Placed& p) { expect_box(p.box("r"), 1340, 1020, 100, 50, "r"); }},
        {"a wide screen keeps the band in the middle",
         right_panel +
             R"(,{"id":"wing","outside":"left","ay":"top","y":0,"h":1080,"overlap":[0,20],"layers":[]},)"
             R"({"id":"fill","between":["left","right"],"overlap":[5,5],"ay":"top","y":0,"h":40,"layers":[]},)"
             R"({"id":"gap","between":["wing","r"],"ay":"top","y":0,"h":40,"layers":[]},)"
             R"({"id":"c","ax":"center","ay":"center","x":10,"y":0,"w":200,"h":80,"layers":[]})",
         1920, 2560, 1080, nullptr,
         [](const Placed& p) {
             // The margins are (2560 - 1920) / 2 = 320, so the band runs from 320 to 2240.
             EXPECT_DOUBLE_EQ(p.painter->designWidth, 2560);
             // Right panels hang on the band's edge: 2240 - 100 = 2140, and 1080 - 10 - 50 = 1020
             // from the top.
             expect_box(p.box("r"), 2140, 1020, 100, 50, "r");
             // An outside panel fills the margin and reaches into the band by its overlap: 320 +
             // 20 = 340.
             expect_box(p.box("wing"), 0, 0, 340, 1080, "wing");
             // Between the band's edges, each overlap widens its own side: 320 - 5 = 315, and 2245
             // - 315 = 1930.
             expect_box(p.box("fill"), 315, 0, 1930, 40, "fill");
             // Between two panels, the gap runs from the end of "wing" at 340 to the start of "r"
             // at 2140.
             expect_box(p.box("gap"), 340, 0, 1800, 40, "gap");
             // The band's middle is 1280, so x is 1280 + 10 - 100 = 1190.
             expect_box(p.box("c"), 1190, 500, 200, 80, "c");
         }},
        {"the screen's scale is pixels per unit", right_panel, 1920, 5120, 2160, nullptr,
         [](const Placed& p) {
             // 2160 / 1080 = 2, which makes the screen 2560 units wide, so "r" stands where it did
             // at 2560 × 1080.
             EXPECT_DOUBLE_EQ(p.painter->scale, 2);
             expect_box(p.box("r"), 2140, 1020, 100, 50, "r");
         }},
        {"an outside panel without a margin has no width",
         R"({"id":"wing","outside":"right","ay":"top","y":0,"h":1080,"overlap":[30,30],"layers":[]})", 1920,
         1920, 1080, nullptr, [](const Placed& p) { expect_box(p.box("wing"), 1920, 0, 0, 1080, "wing"); }},
        {"naming a later panel is the band's edge",
         R"({"id":"gap","between":["left","right"],"ay":"top","y":0,"h":40,"layers":[]},)"
         R"({"id":"late","ax":"left","ay":"top","x":500,"y":0,"w":100,"h":40,"layers":[]})",
         1920, 2560, 1080,
         [](PortHudLayout& layout) {
             // Index 1 is "gap" and "late" follows it, so "late" has no box yet when "gap" is
             // placed. Both ends fall back to the band: 320 to 2240.
             layout.panels[1].betweenA = "late";
             layout.panels[1].betweenB = "late";
         },
         [](const Placed& p) { expect_box(p.box("gap"), 320, 0, 1920, 40, "gap"); }},
        {"a clamped centred panel wider than the band starts at its edge",
         R"({"id":"wide","ax":"center","ay":"top","x":0,"y":-20,"w":2400,"h":40,"clamp":true,"layers":[]})",
         1920, 2560, 1080, nullptr,
         [](const Placed& p) { expect_box(p.box("wide"), 320, 0, 2400, 40, "wide"); }},
        {"the tooltip panel uses the whole screen",
         R"({"id":"tip","kind":"tooltip","ax":"right","ay":"top","x":0,"y":0,"w":100,"h":40,"layers":[]})",
         1920, 2560, 1080, [](PortHudLayout& layout) { layout.hasTooltipLook = true; },
         [](const Placed& p) {
             EXPECT_EQ(p.painter->tooltipPanel, 1);
             // The right edge is the screen's, 2560 - 100 = 2460; the band would have given 2140.
             expect_box(p.box("tip"), 2460, 0, 100, 40, "tip");
         }},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed = place(c.panels, c.band, c.width, c.height, c.edit);
        c.check(placed);
    }
}

// A column must reach the screen's edge, directly or through columns that touch it, and stand
// nearly the full height: one unit short at top and bottom still counts, 80 units short does not.
// Here 300 + 120 gives 420, while 300 + 1620 covers all 1920 and leaves no view, so both insets
// are 0.
TEST(HudPainterLayout, FullHeightColumnsInsetTheView) {
    struct Insets {
        const char* name;
        std::string panels;
        double      left;
        double      right;
    };
    const std::string column_a =
        R"({"id":"a","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":1080,"layers":[]})";
    const std::string column_b =
        R"({"id":"b","ax":"left","ay":"top","x":300,"y":0,"w":120,"h":1080,"layers":[]})";
    const Insets cases[] = {
        {"touching columns add up", column_a + "," + column_b, 420, 0},
        {"a column on the right",
         R"({"id":"r","ax":"right","ay":"top","x":0,"y":1,"w":250,"h":1078,"layers":[]})", 0, 250},
        {"a short panel is no column",
         R"({"id":"s","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":1000,"layers":[]})", 0, 0},
        {"a column away from the edge",
         R"({"id":"m","ax":"left","ay":"top","x":50,"y":0,"w":300,"h":1080,"layers":[]})", 0, 0},
        {"columns that meet across give none",
         column_a + R"(,{"id":"r","ax":"right","ay":"top","x":0,"y":0,"w":1620,"h":1080,"layers":[]})", 0, 0},
    };
    for (const Insets& c : cases) {
        const Placed placed = place(c.panels, 0, 1920, 1080);
        // Starting at -1 shows that both values are written, also when the inset is 0.
        double       left   = -1;
        double       right  = -1;
        hud_view_insets(*placed.painter, left, right);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(right, c.right) << c.name;
    }
    // A painter that never had a layout answers with zero insets and finds no panel.
    PortHudPainter empty;
    double         left  = -1;
    double         right = -1;
    hud_view_insets(empty, left, right);
    EXPECT_EQ(left + right, 0);
    EXPECT_EQ(find_hud_panel(empty, "bar"), -1);
}

// An id without a usable "w<number>-" start gets well 3, as "w1-" does. A kind that is not known
// for that well gives -1, yet the number at the end is still read: "w2-lamp-1" gives 2, -1, 1.
TEST(HudPainterLayout, MusicLayerIdsNameTheirPlaces) {
    struct Music {
        const char* id;
        int32_t     well;
        int32_t     kind;
        int32_t     number;
    };
    const Music ids[] = {
        {"w1-button-2", 1, 2, 2}, {"w7-button-1", 7, -1, 1}, {"knob", 3, -1, 0}, {"w0-frame-0", 0, 0, 0},
        {"shade-3", 3, 5, 3},     {"w2-lamp-1", 2, -1, 1},   {"w1-", 3, -1, 0},
    };
    for (const Music& m : ids) {
        const PortHudMusicLayer entry = hud_music_layer(m.id);
        EXPECT_EQ(entry.well, m.well) << m.id;
        EXPECT_EQ(entry.kind, m.kind) << m.id;
        EXPECT_EQ(entry.number, m.number) << m.id;
    }
}

// A reload starts over: the old layout's animations, tooltip and targets go with it.
TEST(HudPainterLayout, SettingALayoutStartsOver) {
    Placed placed = place(R"({"id":"m","kind":"music","ax":"left","ay":"top","x":5,"y":5,"w":50,"h":50,)"
                          R"("layers":[{"id":"w1-button-2","rect":true},{"id":"knob","rect":true}]})",
                          0, 1920, 1080);
    PortHudPainter& painter = *placed.painter;
    EXPECT_EQ(painter.musicPanel, 1);
    ASSERT_EQ(painter.musicLayers.size(), 2u);
    EXPECT_EQ(painter.musicLayers[0].kind, 2);
    // The written 5,5 and 50x50 are not used for a music panel; its box here is the unit
    // rectangle.
    expect_box(placed.box("m"), 0, 0, 1, 1, "music keeps its rectangle");
    painter.active.push_back({0, 10, 100, 3, true});
    painter.serial         = 4;
    painter.tooltipVisible = true;
    // The same layout is set again, so the clearing does not depend on the layout being a
    // different one.
    hud_painter_set_layout(painter, &placed.design->layout);
    EXPECT_TRUE(painter.active.empty());
    EXPECT_EQ(painter.serial, 0);
    EXPECT_FALSE(painter.tooltipVisible);
    // Without a layout, index 0 is refused just like the invalid -1.
    hud_painter_set_layout(painter, nullptr);
    PortHudRect box;
    EXPECT_FALSE(hud_panel_box(painter, 0, box));
    EXPECT_FALSE(hud_panel_box(painter, -1, box));
}

}  // namespace

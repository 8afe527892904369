/*
 * Checks how HUD layouts become paint items: where boxes land, how layers tile, what is hidden,
 * and how margins, matrices, noise and animation come out. Most tests write layer JSON, wrap it
 * into a full layout with panel_layout, and pass it to build, which loads the design, sets up a
 * painter and keeps the items of panel "p". The expected numbers rest on that panel being 200 ×
 * 100 at (40, 20) on a 1920 × 1080 screen. Tests that need a second frame go on using the same
 * painter, since it carries the looks and the running animations from one build to the next.
 */
#include "port/hud/port_hud_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_timeline_run.h"
#include "port/hud/port_hud_vocab.h"
#include "tests/port/hud/hud_painter_design.h"

namespace {

// One playable layout whose panel "p" (200 × 100 at the top left) holds the given layers.
std::string panel_layout(const std::string& layers, const std::string& panel_extra = "",
                         const std::string& timelines = "") {
    // Panel "bar" comes first, so "p" has index 1; the filters on item.panel,
    // design->layout.panels[1] and copies[1] all depend on this order. panel_extra is pasted in
    // front of "layers", so a non-empty value must end with a comma, as in "visible":false, while
    // layers is a bare comma-separated list.
    std::string text = R"({"version":3,"screen":1080,"panels":[)"
                       R"({"id":"bar","ax":"left","ay":"top","x":0,"y":200,"w":90,"h":30,)"
                       R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]},)"
                       R"({"id":"p","ax":"left","ay":"top","x":40,"y":20,"w":200,"h":100,)" +
                       panel_extra + R"("layers":[)" + layers + "]}]";
    // An empty string leaves the member out altogether; anything else must be a complete JSON
    // array.
    if (!timelines.empty()) {
        text += R"(,"timelines":)" + timelines;
    }
    return text + "}";
}

// Keeps alive everything the items refer to. The painter is given the address of the design's
// layout, and an item's look points into the painter's copies, so both sit on the heap and keep
// their addresses when a Built is returned or moved. Members are destroyed in reverse order, so
// the painter goes before the layout it was given.
struct Built {
    std::unique_ptr<HudTestDesign>  design;
    std::unique_ptr<PortHudPainter> painter;
    std::vector<PortHudPaintItem>   items;  // of panel "p"
};

Built build(const std::string& layout, const PortHudSnapshot& snapshot = {}) {
    Built built;
    built.design  = load_test_design(layout);
    built.painter = std::make_unique<PortHudPainter>();
    hud_painter_set_layout(*built.painter, &built.design->layout);
    // The layout is designed for a screen height of 1080, so at this size one layout unit is one
    // pixel and screen positions are simply the panel's corner plus the box.
    hud_painter_set_screen(*built.painter, 1920, 1080);
    for (const PortHudPaintItem& item : build_panel_items(*built.painter, snapshot)) {
        if (item.panel == 1) {
            built.items.push_back(item);
        }
    }
    return built;
}

// The expected box is relative to the panel's top left corner, not to the screen.
struct BoxCase {
    const char* name;
    std::string layers;
    int         layer;  // the item's layer
    double      x, y, w, h;
};

// Where a layer's box lands inside its panel: insets, given edges and riders on a meter.
// A negative size never reaches the painter: reading the design refuses it, naming the layer and the member.
TEST(HudItems, ALayersNegativeSizeIsRefusedWhenTheDesignIsRead) {
    PortHudLayout layout;
    PortHudReport report;
    // Calls the loader directly because the failure itself is under test, along with the report it
    // leaves behind.
    EXPECT_FALSE(load_hud_documents(panel_layout(R"({"rect":true,"x":5,"w":-4})"), "", PortHudChoices{},
                                    layout, report, {}));
    // All errors are joined, so the search does not depend on which entry holds the message, and a
    // failure prints the whole report.
    std::string errors;
    for (const std::string& error : report.errors) {
        errors += error + "\n";
    }
    EXPECT_NE(errors.find("\"w\" is -4; a size is 0 or more"), std::string::npos) << errors;
}

TEST(HudItems, LayersArePlacedInsideTheirPanel) {
    // With a right inset of 8 and a width of 40, x is 200 - 8 - 40 = 152; with a bottom inset of 6
    // and a height of 20, y is 100 - 6 - 20 = 74. A rider is centred on the meter's end: 20 + 100
    // × 0.25 - 5 = 40 from the left, 20 + 100 × 0.75 - 5 = 90 from the right, and 80 × 0.75 - 5 =
    // 55 from the bottom. A meter of no opacity still carries its rider: 20 + 50 - 5 = 65.
    const BoxCase cases[] = {
        {"an inset on every side", R"({"rect":true,"inset":[10,10,10,10]})", 0, 10, 10, 180, 80},
        {"a width from the right inset", R"({"rect":true,"inset":[null,0,8,0],"w":40})", 0, 152, 0, 40, 100},
        {"a height from the bottom inset", R"({"rect":true,"inset":[0,null,0,6],"h":20})", 0, 0, 74, 200, 20},
        {"no inset fills the panel", R"({"rect":true})", 0, 0, 0, 200, 100},
        {"a rider on a meter from the left",
         R"({"id":"bar","rect":true,"x":20,"y":0,"w":100,"h":10,"meter":0.25},{"rect":true,"ride":"bar","w":10,"h":10})",
         1, 40, 0, 10, 10},
        {"a rider on a meter from the right",
         R"({"id":"bar","rect":true,"x":20,"y":0,"w":100,"h":10,"meter":0.25,"meterFrom":"right"},)"
         R"({"rect":true,"ride":"bar","w":10,"h":10})",
         1, 90, 0, 10, 10},
        {"a rider on a meter from the bottom",
         R"({"id":"bar","rect":true,"x":0,"y":0,"w":10,"h":80,"meter":0.25,"meterFrom":"bottom"},)"
         R"({"rect":true,"ride":"bar","w":10,"h":10})",
         1, 0, 55, 10, 10},
        {"a rider on an unseen meter",
         R"({"id":"bar","rect":true,"x":20,"y":0,"w":100,"h":10,"meter":0.5,"opacity":0},)"
         R"({"rect":true,"ride":"bar","w":10,"h":10})",
         1, 65, 0, 10, 10},
    };
    for (const BoxCase& c : cases) {
        const Built built = build(panel_layout(c.layers));
        // Without this flag a layer that produced no item would pass unnoticed, as the loop would
        // compare nothing.
        bool        found = false;
        for (const PortHudPaintItem& item : built.items) {
            if (item.layer != c.layer) {
                continue;
            }
            found = true;
            EXPECT_DOUBLE_EQ(item.x, c.x) << c.name;
            EXPECT_DOUBLE_EQ(item.y, c.y) << c.name;
            EXPECT_DOUBLE_EQ(item.w, c.w) << c.name;
            EXPECT_DOUBLE_EQ(item.h, c.h) << c.name;
            EXPECT_DOUBLE_EQ(item.screenX, 40 + c.x) << c.name;
            EXPECT_DOUBLE_EQ(item.screenY, 20 + c.y) << c.name;
        }
        EXPECT_TRUE(found) << c.name;
    }
}

// One start per expected copy, along the tiling axis; length is the size of each copy on that
// axis.
struct TileCase {
    const char*         name;
    std::string         layer;
    std::vector<double> starts;
    double              length;
};

TEST(HudItems, RepeatedLayersTileTheirRoom) {
    // The panel is 200 wide; tileEnd 100 ends the room half-way.
    const TileCase cases[] = {
        {"start",
         R"({"rect":true,"x":0,"w":10,"tileEvery":30,"tileFit":"start","tileEnd":100})",
         {0, 30, 60, 90},
         10},
        {"center", R"({"rect":true,"x":0,"w":10,"tileEvery":30,"tileEnd":100})", {0, 30, 60, 90}, 10},
        {"center with room to share",
         R"({"rect":true,"x":0,"w":10,"tileEvery":40})",
         {15, 55, 95, 135, 175},
         10},
        {"round",
         R"({"rect":true,"x":0,"w":10,"tileEvery":30,"tileFit":"round","tileEnd":100})",
         {0, 100.0 / 3, 200.0 / 3},
         10 + 100.0 / 3 - 30},
        {"along y",
         R"({"rect":true,"y":10,"h":20,"tileEvery":25,"tileFit":"start","axis":"y"})",
         {10, 35, 60},
         20},
        {"more than the most copies", R"({"rect":true,"x":0,"w":0.1,"tileEvery":0.2,"tileFit":"start"})",
         std::vector<double>(kHudMaxTileCopies, 0), 0.1},
        {"longer than its room", R"({"rect":true,"x":0,"w":300,"tileEvery":30,"tileFit":"start"})", {}, 0},
    };
    for (const TileCase& c : cases) {
        const Built built = build(panel_layout(c.layer));
        // Must stop the test on a mismatch, because the loop below indexes items by the expected
        // count.
        ASSERT_EQ(built.items.size(), c.starts.size()) << c.name;
        const bool y    = c.layer.find("axis") != std::string::npos;
        // The capped case is known by its count alone. Its zeros in starts are only placeholders,
        // and the real positions are worked out as 0.2 × j.
        const bool many = c.starts.size() == static_cast<size_t>(kHudMaxTileCopies);
        for (size_t j = 0; j < c.starts.size(); ++j) {
            const PortHudPaintItem& item = built.items[j];
            const double            at   = many ? 0.2 * static_cast<double>(j) : c.starts[j];
            EXPECT_NEAR(y ? item.y : item.x, at, 1e-9) << c.name << " copy " << j;
            EXPECT_NEAR(y ? item.h : item.w, c.length, 1e-9) << c.name << " copy " << j;
            ASSERT_NE(item.look, nullptr);
            // Compares addresses, not contents: copy j must use the painter's own entry j for
            // panel 1.
            EXPECT_EQ(item.look, &built.painter->copies[1][j]) << c.name;
        }
    }
}

// A tile pitch from a bound value makes as many copies as it says, and every item's look is one of them
// however many there are.
TEST(HudItems, BoundTilingKeepsEveryItemsLook) {
    PortHudSnapshot snapshot;
    snapshot.in_game  = 1;
    snapshot.minerals = 4;  // a pitch of 0.4: 498 copies would fit, 400 are made
    // Layout files give tileEvery as a number; the record binds any property, so the painter is held to a
    // bound one too. The base look then has no tiling and the current one has.
    auto design =
        load_test_design(panel_layout(R"({"rect":true,"x":0,"w":1,"tileEvery":0,"tileFit":"start"})"));
    PortHudLayer& layer = design->layout.panels[1].layers[0];
    // The layer's JSON gives tileEvery as 0 so that a value record exists here to be bound;
    // without it the loop would match nothing and the pitch would stay unbound.
    for (PortHudPropValue& value : layer.values) {
        if (value.prop == hud_property_index("tileEvery")) {
            std::string message;
            value.expr = compile_hud_expr(design->layout.exprs, "{minerals / 10}", message);
            // A negative index means the expression did not compile, and message then says why.
            ASSERT_GE(value.expr, 0) << message;
        }
    }
    Built built;
    built.design  = std::move(design);
    built.painter = std::make_unique<PortHudPainter>();
    hud_painter_set_layout(*built.painter, &built.design->layout);
    hud_painter_set_screen(*built.painter, 1920, 1080);
    for (const PortHudPaintItem& item : build_panel_items(*built.painter, snapshot)) {
        if (item.panel == 1) {
            built.items.push_back(item);
        }
    }
    // Room for 498 comes from (200 - 1) / 0.4 = 497.5, so 497 steps after the first copy; the cap
    // then cuts that down.
    ASSERT_EQ(built.items.size(), static_cast<size_t>(kHudMaxTileCopies));
    for (size_t j = 0; j < built.items.size(); ++j) {
        ASSERT_NE(built.items[j].look, nullptr);
        EXPECT_EQ(built.items[j].look->numbers[kLookTileEvery], 0.4);
        EXPECT_DOUBLE_EQ(built.items[j].x, 0.4 * static_cast<double>(j));
    }
    // Building again with the same painter checks that the number of copies can shrink. At a pitch
    // of 50 the fourth copy ends at 151 and a fifth would end at 201, so four remain. The items of
    // the first build are not read after this.
    snapshot.minerals = 500;  // a pitch of 50 on the next build
    std::vector<double> starts;
    for (const PortHudPaintItem& item : build_panel_items(*built.painter, snapshot)) {
        if (item.panel == 1) {
            ASSERT_NE(item.look, nullptr);
            starts.push_back(item.x);
        }
    }
    EXPECT_EQ(starts, (std::vector<double>{0, 50, 100, 150}));
}

TEST(HudItems, WhatIsHiddenDrawsNothing) {
    struct Hidden {
        const char* name;
        std::string layers;
        std::string panel_extra;
        size_t      items;
    };
    // Hidden panels and layers give no item at all, rather than one flagged as hidden. In the
    // layer cases a plain visible rect is added, so a count of 1 shows that only its neighbours
    // were dropped; an opacity below 0 counts as none.
    const Hidden cases[] = {
        {"an invisible panel", R"({"rect":true})", R"("visible":false,)", 0},
        {"a panel hidden by a bound value", R"({"rect":true})", R"("visible":"{minerals > 10}",)", 0},
        {"an invisible layer", R"({"rect":true,"visible":false},{"rect":true})", "", 1},
        {"a layer of no opacity", R"({"rect":true,"opacity":0},{"rect":true,"opacity":-1},{"rect":true})", "",
         1},
    };
    for (const Hidden& c : cases) {
        const Built built = build(panel_layout(c.layers, c.panel_extra));
        EXPECT_EQ(built.items.size(), c.items) << c.name;
    }
}

TEST(HudItems, ShapesGetRoomForTheirEffects) {
    struct Margin {
        const char* layer;
        double      margin;
    };
    // A glow size without a glow colour adds nothing, and a rect gets no margin even with both.
    // The glow's margin is not proportional to its size: 30 gives 72, while 4 gives 14.
    const Margin cases[] = {
        {R"({"shape":true,"outerGlow":"#ffffff","outerGlowSize":30})", 72},
        {R"({"shape":true,"outerGlowSize":30})", 0},
        {R"({"shape":true,"outerGlow":"#ffffff","outerGlowSize":4})", 14},
        {R"({"shape":true,"energy":1,"energyWidth":2})", 8},
        {R"({"shape":true,"castShadow":1,"shadowSoft":3,"elevation":4})", 12},
        {R"({"shape":true,"spines":2,"bow":0.5})", 5},
        {R"({"rect":true,"outerGlow":"#ffffff","outerGlowSize":30})", 0},
    };
    for (const Margin& c : cases) {
        const Built built = build(panel_layout(c.layer));
        ASSERT_EQ(built.items.size(), 1u) << c.layer;
        EXPECT_DOUBLE_EQ(built.items[0].margin, c.margin) << c.layer;
    }
}

TEST(HudItems, MatricesTurnAboutTheOrigin) {
    const Built built = build(panel_layout(R"({"rect":true,"x":10,"y":30,"w":100,"h":20,"rotate":90})"));
    ASSERT_EQ(built.items.size(), 1u);
    const PortHudPaintItem& item = built.items[0];
    // Applies the matrix to a point: a and b carry x, c and d carry y, and tx and ty are added
    // last.
    auto                    map  = [](const PortHudMatrix& m, double px, double py) {
        return std::vector<double>{m.a * px + m.c * py + m.tx, m.b * px + m.d * py + m.ty};
    };
    // own maps the box's coordinates into the panel. The centre (50, 10) is the turning point, so
    // it stays at 10 + 50 = 60 and 30 + 10 = 40.
    const std::vector<double> centre = map(item.own, 50, 10);
    EXPECT_NEAR(centre[0], 60, 1e-9);
    EXPECT_NEAR(centre[1], 40, 1e-9);
    // The corner lies at (-50, -10) from the centre; a quarter turn with y pointing down makes
    // that (10, -50), hence (70, -10).
    const std::vector<double> corner = map(item.own, 0, 0);  // turned a quarter about the centre
    EXPECT_NEAR(corner[0], 70, 1e-9);
    EXPECT_NEAR(corner[1], -10, 1e-9);
    // matrix goes on to the screen by adding the panel's corner (40, 20).
    const std::vector<double> on_screen = map(item.matrix, 50, 10);
    EXPECT_NEAR(on_screen[0], 100, 1e-9);
    EXPECT_NEAR(on_screen[1], 60, 1e-9);

    PortHudLook scaled         = default_hud_look();
    scaled.numbers[kLookScale] = 2;
    // With the origin at the top left, scaling leaves the translation at (3, 4). About the centre,
    // tx would be 3 + 50 - 2 × 50 = -47.
    scaled.originX             = 0;
    scaled.originY             = 0;
    const PortHudMatrix m      = hud_look_matrix(scaled, 100, 20, 3, 4);
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.d, 2);
    EXPECT_EQ(m.tx, 3);
    EXPECT_EQ(m.ty, 4);
}

TEST(HudItems, ShakeAndFlickerChangeOnTheirBeat) {
    PortHudLook look = default_hud_look();
    // Without shake or flicker the noise must be exactly neutral, so these compare for equality.
    EXPECT_EQ(hud_look_noise(look, 3, 1000).dx, 0);
    EXPECT_EQ(hud_look_noise(look, 3, 1000).fade, 1);
    look.numbers[kLookShake]   = 4;
    look.numbers[kLookFlicker] = 1;
    // Shake holds its value for 33 ms: 66 and 98 both fall in step 2, and 99 begins step 3. Equal
    // inputs must give equal noise, or the comparisons would not hold from run to run.
    const PortHudNoise a       = hud_look_noise(look, 3, 66);
    const PortHudNoise b       = hud_look_noise(look, 3, 98);  // the same 33 ms
    const PortHudNoise c       = hud_look_noise(look, 3, 99);
    EXPECT_EQ(a.dx, b.dx);
    EXPECT_NE(a.dx, c.dx);
    EXPECT_LE(std::abs(a.dx), 4);
    EXPECT_LE(std::abs(a.dy), 4);
    // A single sample may well be unfaded, so forty are taken 45 ms apart and at least one must
    // fall below 1.
    bool faded = false;
    for (int t = 0; t < 45 * 40; t += 45) {
        const PortHudNoise n = hud_look_noise(look, 3, t);
        EXPECT_GE(n.fade, 0);
        EXPECT_LE(n.fade, 1);
        faded = faded || n.fade < 1;
    }
    EXPECT_TRUE(faded);
}

// Bound texts, bound properties and animated offsets all reach the items.
TEST(HudItems, BoundValuesAndTracksReachTheItems) {
    PortHudSnapshot snapshot;
    snapshot.in_game  = 1;
    snapshot.minerals = 150;
    Built built = build(panel_layout(R"({"id":"count","text":"{minerals} ore","size":"{minerals / 10}"})", "",
                                     R"([{"id":"slide","on":"game.start","tracks":[{"target":"p.count",)"
                                     R"("prop":"x","keys":[[0,0],[100,50]]}]}])"),
                        snapshot);
    ASSERT_EQ(built.items.size(), 1u);
    EXPECT_EQ(built.items[0].look->text, "150 ore");
    EXPECT_EQ(built.items[0].look->numbers[kLookSize], 15);
    // The timeline has not been triggered yet, so the text sits at the panel's own x.
    EXPECT_EQ(built.items[0].screenX, 40);
    PortHudPainter& painter = *built.painter;
    // The result must be 1, for the one timeline that listens to game.start.
    EXPECT_EQ(trigger_hud_timelines(painter, kHudOnGameStart, "", -1, -1, -1, -1, 0), 1);
    // Half-way between the keys [0,0] and [100,50] the offset is 25, which puts the text at 40 +
    // 25 = 65. The step has to come before the build, since the items take the offset the
    // animation has at that moment.
    step_hud_animations(painter, 50);
    for (const PortHudPaintItem& item : build_panel_items(painter, snapshot)) {
        if (item.panel == 1) {
            EXPECT_DOUBLE_EQ(item.look->xOffset, 25);
            EXPECT_DOUBLE_EQ(item.screenX, 65);
            EXPECT_DOUBLE_EQ(item.x, 0);  // the box stays; the offset moves it
        }
    }
}

}  // namespace

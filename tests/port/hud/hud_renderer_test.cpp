// The HUD renderer's planning, without a GPU: how a layout's layers fall into groups and native elements,
// the panels' drawing order, the hit list of a frame and the keys and hashes that decide what is rendered
// again.
#include "port/hud/port_hud_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_vocab.h"
#include "tests/port/hud/hud_painter_design.h"

namespace {

// One panel "p" at (40, 20), 200 × 100, with the given layers and extra members.
std::string one_panel(const std::string& layers, const std::string& extra = "") {
    // The text in extra lands between "h" and "layers", so when it is not empty it must end with
    // its own comma, as "opacity":0.04, does. The text in layers goes inside the brackets, so it
    // is a bare list of objects with commas between them.
    return R"({"version":3,"screen":1080,"panels":[{"id":"p","ax":"left","ay":"top","x":40,"y":20,"w":200,)"
           R"("h":100,)" +
           extra + R"("layers":[)" + layers + "]}]}";
}

// The painter and the renderer are given the address of design->layout. Holding the design by
// pointer keeps that address the same when a Frame is moved. Members are destroyed in reverse
// order, so the layout outlives the painter.
struct Frame {
    std::unique_ptr<HudTestDesign>  design;
    std::unique_ptr<PortHudPainter> painter;
    std::vector<PortHudPaintItem>   items;
};

// The design loaded, bound to the renderer and built once for the snapshot.
Frame frame_of(const std::string& layout, const PortHudSnapshot& snapshot = {}) {
    // The renderer is reached through hud_renderer() and not held by the Frame, so it describes
    // the layout of the latest call. A test that makes several frames must read the renderer's
    // plan before it makes the next one.
    Frame f;
    f.design  = load_test_design(layout);
    f.painter = std::make_unique<PortHudPainter>();
    hud_painter_set_layout(*f.painter, &f.design->layout);
    hud_painter_set_screen(*f.painter, 1920, 1080);
    bind_hud_layout(&f.design->layout);
    f.items = build_panel_items(*f.painter, snapshot);
    return f;
}

class HudRendererPlan : public ::testing::Test {
protected:
    // A test body's frames are already destroyed when this runs. Unbinding keeps the next test
    // from starting with a renderer bound to a layout that is gone.
    void TearDown() override { bind_hud_layout(nullptr); }
};

// The expected plan for one panel, with its layers numbered from 0 in the order they are written.
struct GroupCase {
    const char*                 name;
    std::string                 layers;
    // Each entry is {group, layer}: a rendered group has layer -1, and a native slot has group -1
    // and the index of its layer.
    std::vector<PortHudElement> elements;
    std::vector<bool>           additive;  // per group
    // One entry per layer: the group it is rendered into, or -1 for a native slot.
    std::vector<int32_t>        slotGroups;
};

TEST_F(HudRendererPlan, LayersFallIntoGroupsByBlendAndAroundNativeSlots) {
    // A layer joins the group before it only if nothing else has to be drawn between them. In the
    // third case shape 0 opens group 0, the minimap at layer 1 becomes an element of its own, and
    // shape 2 opens group 1, since joining group 0 would put it below the minimap.
    const GroupCase cases[] = {
        {"two adding layers share one group",
         R"({"rect":true,"blend":"add"},{"rect":true,"blend":"add"})",
         {{0, -1}},
         {true},
         {0, 0}},
        {"an adding layer between normal ones makes three",
         R"({"rect":true},{"rect":true,"blend":"add"},{"rect":true})",
         {{0, -1}, {1, -1}, {2, -1}},
         {false, true, false},
         {0, 1, 2}},
        {"a native slot between shapes splits them",
         R"({"shape":true},{"slot":"minimap"},{"shape":true})",
         {{0, -1}, {-1, 1}, {1, -1}},
         {false, false},
         {0, -1, 1}},
        {"a slot first, then normal layers together",
         R"({"slot":"minimap"},{"rect":true},{"shape":true})",
         {{-1, 0}, {0, -1}},
         {false},
         {-1, 0, 0}},
    };
    for (const GroupCase& c : cases) {
        // The frame stays alive to the end of the iteration because the renderer is bound to its
        // layout while the plan is read.
        const Frame            f = frame_of(one_panel(c.layers));
        const PortHudRenderer& r = hud_renderer();
        // The sizes are asserted, not just expected, because the loops below index by the expected
        // counts and would read past the end of a shorter plan.
        ASSERT_EQ(r.panelElements.size(), 1u) << c.name;
        ASSERT_EQ(r.panelElements[0].size(), c.elements.size()) << c.name;
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(r.panelElements[0][i].group, c.elements[i].group) << c.name << " element " << i;
            EXPECT_EQ(r.panelElements[0][i].layer, c.elements[i].layer) << c.name << " element " << i;
        }
        ASSERT_EQ(r.groups.size(), c.additive.size()) << c.name;
        for (size_t g = 0; g < c.additive.size(); ++g) {
            EXPECT_EQ(r.groups[g].additive, c.additive[g]) << c.name << " group " << g;
            EXPECT_EQ(r.groups[g].panel, 0) << c.name;
        }
        EXPECT_EQ(r.slotGroups[0], c.slotGroups) << c.name;
    }
}

TEST_F(HudRendererPlan, PanelsAreDrawnInAStableOrderOfTheirZ) {
    const std::string layout =
        R"({"version":3,"screen":1080,"panels":[)"
        R"({"id":"a","ax":"left","ay":"top","x":0,"y":0,"w":10,"h":10,"layers":[{"rect":true}]},)"
        R"({"id":"b","ax":"left","ay":"top","x":0,"y":0,"w":10,"h":10,"z":2,"layers":[{"rect":true}]},)"
        R"({"id":"c","ax":"left","ay":"top","x":0,"y":0,"w":10,"h":10,"z":-1,"layers":[{"rect":true}]},)"
        R"({"id":"d","ax":"left","ay":"top","x":0,"y":0,"w":10,"h":10,"layers":[{"rect":true}]},)"
        R"({"id":"e","ax":"left","ay":"top","x":0,"y":0,"w":10,"h":10,"z":-1,"layers":[{"rect":true}]}]})";
    const Frame f = frame_of(layout);
    // The z values of a to e are 0, 2, -1, 0 and -1, a panel without "z" counting as 0. Sorted, c
    // and e come first, then a and d, then b. Equal values keep the order of the layout, which an
    // unstable sort would not promise.
    EXPECT_EQ(hud_renderer().panelOrder, (std::vector<int32_t>{2, 4, 0, 3, 1}));
}

// The hits of a frame by the layer index each came from.
std::vector<int32_t> hit_layers(const Frame& f, const PortHudSnapshot& snapshot) {
    std::vector<int32_t> out;
    for (const PortHudHit& hit : build_hud_hits(*f.painter, f.items, snapshot)) {
        const auto& layers = f.design->layout.panels[size_t(hit.panel)].layers;
        // The index is the distance from the start of the panel's layer array, so the hit's layer
        // must point into this very design and not into a copy.
        out.push_back(static_cast<int32_t>(static_cast<const PortHudLayer*>(hit.layer) - layers.data()));
    }
    return out;
}

TEST_F(HudRendererPlan, AHitMapsBackThroughItsInverse) {
    const Frame f = frame_of(one_panel(R"({"rect":true,"x":10,"y":5,"w":60,"h":30,"rotate":30,"scale":1.5,)"
                                       R"("action":"menu","label":"Opens the menu"})"));
    PortHudSnapshot snapshot;
    // Flag 0 offers the menu control; without it a layer with the menu action gives no hit.
    snapshot.button_shown[0]           = 1;
    const std::vector<PortHudHit> hits = build_hud_hits(*f.painter, f.items, snapshot);
    ASSERT_EQ(hits.size(), 1u);
    const PortHudHit& hit = hits[0];
    EXPECT_EQ(hit.action, kHudActionMenu);
    EXPECT_EQ(hit.slot, -1);
    EXPECT_EQ(hit.tooltip, "Opens the menu");
    // The size stays that of the untransformed box, 60 by 30; the scale of 1.5 and the turn are
    // carried by the matrix alone.
    EXPECT_DOUBLE_EQ(hit.width, 60);
    EXPECT_DOUBLE_EQ(hit.height, 30);
    // Without a turn, b and c would be zero and a mistake in the inverse's cross terms would go
    // unnoticed.
    EXPECT_GT(std::fabs(hit.b), 0.1) << "the box is turned";
    // Three corners and an inner point go from the box to the screen and back. Three points that
    // are not on one line already settle an affine map, and (0, 0) checks the offsets by
    // themselves.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {60.0, 0.0}, {13.0, 27.0}, {60.0, 30.0}}) {
        const double ux = hit.a * x + hit.c * y + hit.e;
        const double uy = hit.b * x + hit.d * y + hit.f;
        EXPECT_NEAR(hit.ia * ux + hit.ic * uy + hit.ie, x, 1e-9);
        EXPECT_NEAR(hit.ib * ux + hit.id * uy + hit.iff, y, 1e-9);
    }
}

TEST_F(HudRendererPlan, ASingularItemGetsNoHit) {
    Frame f = frame_of(one_panel(R"({"rect":true,"w":50,"h":50},{"rect":true,"w":50,"h":50})"));
    ASSERT_EQ(f.items.size(), 2u);
    // Squashed flat: its two axes lie on one line.
    f.items[0].matrix = {1, 2, 0.5, 1.0 + 1e-11, 0, 0};
    // The first item's determinant is 1 × (1 + 1e-11) − 2 × 0.5 = 1e-11, which is not exactly
    // zero, so the check has to allow a tolerance. The second item shows that one bad matrix does
    // not cost the others their hits.
    EXPECT_EQ(hit_layers(f, {}), (std::vector<int32_t>{1}));
}

TEST_F(HudRendererPlan, WhatCannotBePointedAtIsLeftOutOfTheHits) {
    const std::string layers = R"({"rect":true,"opacity":0.04},)"                       // 0: too faint
                               R"({"rect":true,"w":0},)"                                // 1: no width
                               R"({"slot":"time"},{"slot":"chat"},{"slot":"alerts"},)"  // 2, 3, 4
                               R"({"slot":"minimap"},)"                                 // 5
                               R"({"slot":"menu"},)"                                    // 6: control
                               R"({"rect":true,"action":"terrain"},)"                   // 7: control
                               R"({"rect":true,"action":"menu","enabled":false},)"      // 8: no action
                               R"({"rect":true,"action":"zzz"})";                       // 9: unknown
    PortHudSnapshot shown;
    shown.button_shown[0] = 1;
    shown.button_shown[1] = 1;
    const Frame with      = frame_of(one_panel(layers), shown);
    // Layers 8 and 9 are still hit although they trigger nothing: their hits carry action -1.
    EXPECT_EQ(hit_layers(with, shown), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    const std::vector<PortHudHit> hits = build_hud_hits(*with.painter, with.items, shown);
    // The positions here count hits, not layers: hits[0] is layer 5, hits[2] is layer 7, and
    // hits[3] and hits[4] are layers 8 and 9.
    EXPECT_EQ(hits[0].slot, kHudSlotMinimap);
    EXPECT_EQ(hits[0].action, -1) << "a slot's hit is its slot's";
    EXPECT_EQ(hits[2].action, kHudActionTerrain);
    EXPECT_EQ(hits[3].action, -1) << "a disabled button";
    EXPECT_EQ(hits[4].action, -1) << "an unknown action";

    // Layer 8 goes along with 6 and 7, because even a disabled button belongs to the menu control.
    // Layer 9 stays, as its unknown action belongs to no control that could be withheld.
    const Frame without = frame_of(one_panel(layers));
    EXPECT_EQ(hit_layers(without, {}), (std::vector<int32_t>{5, 9})) << "controls the game does not offer";

    const Frame faint = frame_of(one_panel(R"({"rect":true})", R"("opacity":0.04,)"));
    EXPECT_TRUE(hit_layers(faint, {}).empty()) << "a panel too faint";

    // The music player's panel, as its style makes it, takes no hits even where it is drawn.
    Frame music = frame_of(one_panel(R"({"rect":true})"));
    // This first check proves that the panel does take hits, so the empty list below can only come
    // from the flag.
    ASSERT_FALSE(hit_layers(music, {}).empty());
    // The items are not built again, so the flag has to be read from the layout when the hits are
    // built.
    music.design->layout.panels[0].musicPanel = true;
    Frame& m                                  = music;
    EXPECT_TRUE(hit_layers(m, {}).empty()) << "the music player";
}

TEST_F(HudRendererPlan, AReplayShowsItsOwnControlsAndHidesThePlayers) {
    const std::string layers = R"({"rect":true,"action":"idle"},{"rect":true,"action":"army"},)"
                               R"({"rect":true,"action":"group.3"},{"rect":true,"action":"replay.seek"},)"
                               R"({"rect":true,"action":"vision"},{"rect":true})";
    PortHudSnapshot   game;
    // The replay snapshot copies these flags, so the idle and army layers vanish there because of
    // the replay and not because their controls are not offered. The group layer needs neither
    // flag.
    game.button_shown[4] = game.button_shown[5] = 1;
    PortHudSnapshot replay                      = game;
    replay.replay                               = 1;

    const Frame in_game = frame_of(one_panel(layers), game);
    EXPECT_EQ(hit_layers(in_game, game), (std::vector<int32_t>{0, 1, 2, 5}));
    const Frame in_replay = frame_of(one_panel(layers), replay);
    EXPECT_EQ(hit_layers(in_replay, replay), (std::vector<int32_t>{3, 4, 5}));
    const std::vector<PortHudHit> hits = build_hud_hits(*in_replay.painter, in_replay.items, replay);
    EXPECT_EQ(hits[0].action, kHudActionReplaySeek);
    EXPECT_EQ(hits[1].action, -1) << "vision is pressed through its eyes, not the layer";

    const auto& panel             = in_replay.design->layout.panels[0];
    // These tables match the hit lists above, 3, 4, 5 and 0, 1, 2, 5: what is drawn and what can
    // be pointed at must agree. The last layer has no action and shows in both.
    const bool  drawn_in_replay[] = {false, false, false, true, true, true};
    const bool  drawn_in_game[]   = {true, true, true, false, false, true};
    for (size_t l = 0; l < panel.layers.size(); ++l) {
        EXPECT_EQ(hud_layer_shown(panel.layers[l], replay), drawn_in_replay[l]) << "layer " << l;
        EXPECT_EQ(hud_layer_shown(panel.layers[l], game), drawn_in_game[l]) << "layer " << l;
    }
}

TEST_F(HudRendererPlan, APreviewsHiddenSlotsHideItsButtons) {
    const Frame         f = frame_of(one_panel(R"({"rect":true,"action":"menu"})"));
    PortHudSnapshot     snapshot;
    const PortHudLayer& layer = f.design->layout.panels[0].layers[0];
    snapshot.button_shown[0]  = 1;
    EXPECT_TRUE(hud_layer_shown(layer, snapshot));
    std::bitset<kHudSlotKindCount> hidden;
    hidden.set(kHudSlotMenu);
    // The renderer keeps a plain pointer to this local set, so it must be cleared before the test
    // ends; TearDown does not do it. The check in between is an EXPECT, which carries on after a
    // failure, where an ASSERT would return and leave the pointer dangling.
    hud_renderer().hiddenOverride = &hidden;
    EXPECT_FALSE(hud_layer_shown(layer, snapshot));
    hud_renderer().hiddenOverride = nullptr;
    EXPECT_TRUE(hud_layer_shown(layer, snapshot));
    EXPECT_EQ(hud_control_index(kHudSlotFollow), 10);
    EXPECT_EQ(hud_control_index(kHudSlotMinimap), -1);
}

TEST_F(HudRendererPlan, KeysAndScalesOfTheCaches) {
    // The three numbers are packed 20 bits apart, so the second and third must stay below
    // 1,048,576 or they would run into the next field. A 1 in the second place gives 1 << 20, and
    // in the third just 1.
    EXPECT_EQ(hud_item_key(3, 5, 2), (uint64_t(3) << 40) | (uint64_t(5) << 20) | 2u);
    EXPECT_NE(hud_item_key(0, 1, 0), hud_item_key(0, 0, 1));
    EXPECT_NE(hud_design_frame_key(5, true), hud_design_frame_key(5, false));
    EXPECT_EQ(hud_design_frame_key(5, false), 5u);

    std::vector<PortHudPaintItem> items(5);
    items[1].layer = 0;
    items[2].layer = 1;
    items[3].layer = 1;
    items[4].panel = 1;
    items[4].layer = 1;
    // The count runs per pair of panel and layer. Items 0 and 1 share layer 0 and get 0 and 1,
    // items 2 and 3 do the same for layer 1, and item 4 starts again at 0 because its panel
    // differs.
    EXPECT_EQ(hud_item_occurrences(items), (std::vector<int32_t>{0, 1, 0, 1, 0}));

    double q = 0, v = 0;
    hud_render_scales(1080, q, v);
    EXPECT_DOUBLE_EQ(q, 1);
    EXPECT_DOUBLE_EQ(v, 1);
    // The first scale follows the height, 4320 / 1080 = 4, while the second comes out lower, at 3.
    hud_render_scales(4320, q, v);
    EXPECT_DOUBLE_EQ(q, 4);
    EXPECT_DOUBLE_EQ(v, 3);

    int32_t w = 0, h = 0;
    // The scaled box is 300 by 150, and each side gets the same 216 on top, giving 516 by 366.
    EXPECT_TRUE(hud_group_texture_size({0, 0, 200, 100}, 1.5, 16384, w, h));
    EXPECT_EQ(w, 516);
    EXPECT_EQ(h, 366);
    // A side of 3e300 does not fit an int32_t, and converting such a double is undefined, so the
    // limit has to be tested before the conversion.
    EXPECT_FALSE(hud_group_texture_size({0, 0, 1e300, 100}, 3, 16384, w, h)) << "too big for the device";
    EXPECT_FALSE(hud_group_texture_size({0, 0, 20000, 100}, 1, 16384, w, h));
}

TEST_F(HudRendererPlan, OnlyAnimatedLooksChangeTheirHashFromFrameToFrame) {
    std::string layout = one_panel(R"({"shape":true,"w":50,"h":20},{"shape":true,"glass":0.5},)"
                                   R"({"rect":true,"holo":1},{"image":"x","w":10,"h":10})");
    // Position 1 is just behind the opening brace, and the trailing comma joins the assets to the
    // "version" member that follows.
    layout.insert(1, R"("assets":{"x":{"file":"x.png"}},)");
    const Frame f = frame_of(layout);
    ASSERT_EQ(f.items.size(), 4u);
    const PortHudPaintItem& still = f.items[0];
    const PortHudPaintItem& glass = f.items[1];
    const PortHudPaintItem& rect  = f.items[2];
    // After the item come the scale, the screen width, the frame and the image's frame. Each check
    // changes a single input, so a failure names the one at fault.
    EXPECT_EQ(hud_item_hash(still, 1, 1920, 1, 0), hud_item_hash(still, 1, 1920, 2, 0));
    EXPECT_NE(hud_item_hash(glass, 1, 1920, 1, 0), hud_item_hash(glass, 1, 1920, 2, 0));
    EXPECT_EQ(hud_item_hash(rect, 1, 1920, 1, 0), hud_item_hash(rect, 1, 1920, 2, 0))
        << "only a shape renders by the frame";
    EXPECT_NE(hud_item_hash(still, 1, 1920, 1, 0), hud_item_hash(still, 1.5, 1920, 1, 0)) << "the scale";
    EXPECT_NE(hud_item_hash(still, 1, 1920, 1, 0), hud_item_hash(still, 1, 2560, 1, 0)) << "a shape's screen";
    // A rect's hash leaves the screen width out, so a change of that width alone does not cause it
    // to be rendered again.
    EXPECT_EQ(hud_item_hash(rect, 1, 1920, 1, 0), hud_item_hash(rect, 1, 2560, 1, 0));
    PortHudPaintItem moved = still;
    moved.screenX += 1;
    EXPECT_NE(hud_item_hash(still, 1, 1920, 1, 0), hud_item_hash(moved, 1, 1920, 1, 0));
    PortHudPaintItem wider = rect;
    wider.w += 1;
    EXPECT_NE(hud_item_hash(rect, 1, 1920, 1, 0), hud_item_hash(wider, 1, 1920, 1, 0));
    const PortHudPaintItem& image = f.items[3];
    EXPECT_NE(hud_item_hash(image, 1, 1920, 1, 0), hud_item_hash(image, 1, 1920, 1, 1)) << "an image's frame";
}

}  // namespace

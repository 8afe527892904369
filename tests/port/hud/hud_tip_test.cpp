/*
 * Shows tooltips on a 1920 by 1080 screen and checks their layout, outline, placement and timing.
 * A test makes a design and painter with make_tip, calls show_hud_tooltip with content, an anchor
 * rectangle and a panel index, and can then read the plate's box and outline from the painter.
 * Layers can be looked up with tip_item only after build_panel_items has filled the painter's
 * items. Text is measured by a fake font with widths proportional to the size, so the expected
 * numbers can be worked out by hand.
 */
#include "port/hud/port_hud_tip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_path.h"
#include "port/hud/port_hud_timeline_run.h"
#include "port/hud/port_hud_vocab.h"
#include "tests/port/hud/hud_painter_design.h"

namespace {

// A playable layout with three anchor panels (top, bottom and a centre-left column) and, from its style,
// the ready-made tooltip.
std::string tip_layout(const std::string& timelines = "[]") {
    // The three panels differ in where they are anchored, which is what automatic placement goes
    // by; "deck" and "side" need no layers for that. The asset "cell" is there for the style that
    // gives supply a single icon.
    return R"({"version":3,"screen":1080,"assets":{"cell":{"file":"cell.png"}},"panels":[)"
           R"({"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":90,"h":30,)"
           R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]},)"
           R"({"id":"deck","ax":"center","ay":"bottom","x":0,"y":0,"w":600,"h":200,"layers":[]},)"
           R"({"id":"side","ax":"left","ay":"center","x":0,"y":0,"w":100,"h":400,"layers":[]}],)"
           R"("timelines":)" +
           timelines + "}";
}

// Both arguments are pasted in as JSON, so each must be a complete object. The default "{}"
// overrides nothing and leaves the ready-made tooltip as it is.
std::string tip_style(const std::string& tooltip = "{}", const std::string& looks = "{}") {
    return R"({"kind":"hud-style","version":1,"tooltip":)" + tooltip + R"(,"looks":)" + looks + "}";
}

// Keeps the design alive as long as the painter that points into its layout. The painter is
// declared last and so is destroyed first.
struct Tip {
    std::unique_ptr<HudTestDesign>  design;
    std::unique_ptr<PortHudPainter> painter;
};

Tip make_tip(const std::string& layout = tip_layout(), const std::string& style = tip_style(),
             const std::function<void(PortHudLayout&)>& edit = nullptr) {
    Tip tip;
    tip.design = load_test_design(layout, style);
    if (edit) {
        edit(tip.design->layout);
    }
    tip.painter          = std::make_unique<PortHudPainter>();
    // Set before any tooltip is shown, since showing one measures its texts. A character comes out
    // half as wide as the font size, plus tracking: 8 units at size 16.
    tip.painter->measure = fake_text_width;
    hud_painter_set_layout(*tip.painter, &tip.design->layout);
    hud_painter_set_screen(*tip.painter, 1920, 1080);
    return tip;
}

// The mark is a byte offset into the title with its braces taken out: in "Forge {C}ell" the C is
// at 6, not 7. -1 marks nothing.
PortHudTipContent titled(const std::string& title, int mark = -1) {
    PortHudTipContent content;
    content.title = title;
    content.mark  = mark;
    return content;
}

// The tooltip panel's item of the layer with that id after a build, or null when it is not drawn.
const PortHudPaintItem* tip_item(PortHudPainter& painter, const std::string& id) {
    // A layer's index counts within its own panel, so the panel and the layer are both compared.
    // The result points into painter.items; look it up again after each build.
    const PortHudPanel& panel = painter.layout->panels[painter.tooltipPanel];
    const int           layer = hud_layer_index(panel, id);
    for (const PortHudPaintItem& item : painter.items) {
        if (item.panel == painter.tooltipPanel && item.layer == layer) {
            return &item;
        }
    }
    return nullptr;
}

// Measures are single floats, as the font layer gives them.
void expect_box(const PortHudPaintItem* item, double x, double y, double w, double h, const char* id) {
    // A failed ASSERT leaves this helper alone, not the calling test. It keeps the lines below
    // from reading through null, while the caller goes on to its next check.
    ASSERT_NE(item, nullptr) << id;
    EXPECT_NEAR(item->x, x, 1e-5) << id;
    EXPECT_NEAR(item->y, y, 1e-5) << id;
    EXPECT_NEAR(item->w, w, 1e-5) << id;
    EXPECT_NEAR(item->h, h, 1e-5) << id;
}

// Far from all the screen's edges, so a tooltip of ordinary size fits on any side of it and
// neither flips nor is pushed along. Its centre is at x = 920.
const PortHudRect kMiddle{900, 500, 40, 20};

// Title boxes: the title before the mark, the marked character in the mark colour, the rest after it. A
// character is 8 units wide in the title's face (size 16), and each box is 2 wider than its text.
TEST(HudTip, TheMarkSplitsTheTitleBetweenCharacters) {
    // The three parts expected for one title. When the mark falls on the second byte of a
    // character, as 7 does in the third case, it moves back to the character's start, so a letter
    // is never cut in two.
    struct Mark {
        const char* name;
        std::string title;
        int         mark;
        std::string before, letter, after;
    };
    const Mark cases[] = {
        {"a plain letter", "Forge {C}ell", 6, "Forge ", "C", "ell"},
        {"a letter of two bytes", "Forge {\xc3\x89}clat", 6, "Forge ", "\xc3\x89", "clat"},
        {"a mark inside a character",
         "Forge \xc3\x89"
         "clat",
         7, "Forge ", "\xc3\x89", "clat"},
        {"a letter of three bytes at the end", "Ward \xe2\x82\xac", 5, "Ward ", "\xe2\x82\xac", ""},
    };
    for (const Mark& c : cases) {
        SCOPED_TRACE(c.name);
        Tip                     tip     = make_tip();
        PortHudPainter&         painter = *tip.painter;
        const PortHudTipContent content = titled(c.title, c.mark);
        ASSERT_TRUE(show_hud_tooltip(painter, &content, &kMiddle, -1));
        build_panel_items(painter, PortHudSnapshot{});
        // The six characters of "Forge " take 48 units.
        const double            w1    = 8.0 * 6;
        // At size 2 the fake font is 1 unit a character, so it counts characters, not bytes. With
        // "clat" as the rest, the whole title is 8 * (7 + 4) = 88 wide.
        const double            total = 8.0 * (7 + fake_text_width(0, 2, 0, c.after.data(), c.after.size()));
        const PortHudPaintItem* title = tip_item(painter, "title");
        const PortHudPaintItem* mark  = tip_item(painter, "mark");
        const PortHudPaintItem* rest  = tip_item(painter, "title2");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(mark, nullptr);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(title->look->text, c.before);
        EXPECT_EQ(mark->look->text, c.letter);
        EXPECT_EQ(rest->look->text, c.after);
        // "Ward " is one character shorter than "Forge ", hence the 8 units less: 42 wide instead
        // of 50.
        expect_box(title, 16, 13, w1 - (c.before.size() == 5 ? 8 : 0) + 2, 19.2, "title");
        // w1 stands for six characters, so the positions behind the title are checked just for the
        // titles that begin with "Forge ".
        if (c.before.size() == 6) {
            expect_box(mark, 16 + w1, 13, 10, 19.2, "mark");
            expect_box(rest, 16 + w1 + 8, 13, std::max(2.0, total - w1 - 8 + 2), 19.2, "title2");
            // The line under the marked letter is as wide as the letter itself, without the 2
            // extra units of the text boxes. It lies 0.46 of the font size below the middle of the
            // title line.
            expect_box(tip_item(painter, "markLine"), 16 + w1, 13 + 9.6 + 0.46 * 16, 8, 1.5, "markLine");
        }
        const PortHudColour& colour = painter.layout->tooltip.mark;
        ASSERT_TRUE(mark->look->colours[kLookColourColor].set);
        EXPECT_EQ(mark->look->colours[kLookColourColor].colour.b, colour.b);
        EXPECT_EQ(mark->look->colours[kLookColourColor].colour.g, colour.g);
    }
    // No mark, the last character, and an offset past the end. The last one must act like no mark
    // at all: one title box with the whole text, and neither of the other two boxes drawn.
    for (int mark : {-1, 4, 40}) {
        Tip                     tip     = make_tip();
        const PortHudTipContent content = titled("Sc{o}ut", mark);  // "Scout" is 5 long
        ASSERT_TRUE(show_hud_tooltip(*tip.painter, &content, &kMiddle, -1));
        build_panel_items(*tip.painter, PortHudSnapshot{});
        if (mark == 4) {
            EXPECT_NE(tip_item(*tip.painter, "mark"), nullptr);
            continue;
        }
        EXPECT_EQ(tip_item(*tip.painter, "mark"), nullptr) << mark;
        EXPECT_EQ(tip_item(*tip.painter, "title2"), nullptr) << mark;
        ASSERT_NE(tip_item(*tip.painter, "title"), nullptr);
        EXPECT_EQ(tip_item(*tip.painter, "title")->look->text, "Scout");
    }
}

// The key box ends the title line: its text in the key face (size 12, tracking 0.4: 6.4 a character) with
// its padding, as high as the key text and its padding.
TEST(HudTip, TheKeyBoxEndsTheTitleLine) {
    // The braces around the key are dropped like those in a title. The box is the 6.4 of "G" plus
    // 12 of padding, 18.4 in all.
    Tip               tip     = make_tip();
    PortHudTipContent content = titled("Go");
    content.key               = "{G}";
    ASSERT_TRUE(show_hud_tooltip(*tip.painter, &content, &kMiddle, -1));
    build_panel_items(*tip.painter, PortHudSnapshot{});
    // The content is ceil(18.4 + 14 + 16) = 49 wide; the title line 19.2 high.
    expect_box(tip_item(*tip.painter, "key"), 16 + 49 - 18.4, 13 + 9.6 - 8, 18.4, 16, "key");
    // The box is held to the right end of the content: 16 + 49 - 18.4 = 46.6. It is centred on the
    // title line, whose middle is at 13 + 9.6 = 22.6, so with a height of 16 it starts at 14.6.
    expect_box(tip_item(*tip.painter, "keyText"), 16 + 49 - 18.4, 13 + 9.6 - 8, 18.4, 16, "keyText");
    EXPECT_EQ(tip_item(*tip.painter, "keyText")->look->text, "G");
    expect_box(tip_item(*tip.painter, "pane"), 4, 4, 49 + 24, 47 - 8, "pane");
    // The strip is drawn in from the pane by 10 at either end: the pane starts at 4 and is 73
    // wide, the strip starts at 14 and is 53 wide.
    expect_box(tip_item(*tip.painter, "strip"), 14, 5.5, 49 + 24 - 20, 2, "strip");
}

// Costs pick their race's icon unless the design draws one icon for every race; lines keep four.
TEST(HudTip, CostsAndLinesFillTheirLayers) {
    // The costs are minerals, gas, supply and energy in that order, and races picks the icon for
    // the same index: 0 the one ending in S, 1 the one ending in V. Energy is left empty, so
    // neither its icon nor its figure may appear.
    PortHudTipContent content = titled("Hall");
    content.costs[0]          = "150";
    content.costs[1]          = "{1}00";
    content.costs[2]          = "2";
    content.races[0]          = 0;
    content.races[1]          = 0;
    content.races[2]          = 1;
    content.lacking[1]        = true;
    // The empty line and the one that is empty once its braces are gone take no place. Five lines
    // remain, of which four are shown, so "five" is dropped.
    content.lines             = {"{B}uilds workers", "", "{}", "two", "three", "four", "five"};
    // A style with the layers that must and must not be drawn for the same content. Setting one
    // icon for supply swaps "iconSupplyV" for "iconSupply" and leaves gas with its race's icon.
    struct Design {
        const char*              name;
        std::string              style;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const Design designs[] = {
        {"icons of each race",
         tip_style(),
         {"iconMinerals", "iconGasS", "iconSupplyV", "costGas", "line4"},
         {"iconGasV", "iconSupplyS", "iconEnergyV", "costEnergy", "key", "keyText"}},
        {"one icon for every race",
         tip_style(R"({"icons":{"supply":"cell"}})"),
         {"iconSupply", "iconGasS"},
         {}},
    };
    for (const Design& d : designs) {
        SCOPED_TRACE(d.name);
        Tip tip = make_tip(tip_layout(), d.style);
        ASSERT_TRUE(show_hud_tooltip(*tip.painter, &content, &kMiddle, -1));
        build_panel_items(*tip.painter, PortHudSnapshot{});
        for (const std::string& id : d.shown) {
            EXPECT_NE(tip_item(*tip.painter, id), nullptr) << id;
        }
        for (const std::string& id : d.hidden) {
            EXPECT_EQ(tip_item(*tip.painter, id), nullptr) << id;
        }
    }
    Tip tip = make_tip();
    ASSERT_TRUE(show_hud_tooltip(*tip.painter, &content, &kMiddle, -1));
    build_panel_items(*tip.painter, PortHudSnapshot{});
    PortHudPainter& painter = *tip.painter;
    EXPECT_EQ(tip_item(painter, "costGas")->look->text, "100");
    // Gas is marked as lacking and takes the colour for a shortage, while minerals below keep the
    // colour of their own look.
    EXPECT_EQ(tip_item(painter, "costGas")->look->colours[kLookColourColor].colour.r,
              painter.layout->tooltip.shortColour.r);
    EXPECT_EQ(tip_item(painter, "costMinerals")->look->colours[kLookColourColor].colour.r,
              hud_tip_look(painter, "costMinerals").colours[kLookColourColor].colour.r);
    const char* lines[] = {"Builds workers", "two", "three", "four"};
    for (int n = 0; n < 4; ++n) {
        const PortHudPaintItem* line = tip_item(painter, "line" + std::to_string(n + 1));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->look->text, lines[n]);
    }
    // Minerals' icon, then its figure 2 units wider than its 3 characters of 7 units (size 14).
    const PortHudPaintItem* icon   = tip_item(painter, "iconMinerals");
    const PortHudPaintItem* figure = tip_item(painter, "costMinerals");
    // The icon is 15 wide with a gap of 5 before its figure.
    EXPECT_DOUBLE_EQ(figure->x, icon->x + 15 + 5);
    EXPECT_DOUBLE_EQ(figure->w, 23);
    // The next icon is placed from the width of the text, 3 * 7 = 21, and not from the box of 23,
    // with 14 units between the costs.
    EXPECT_DOUBLE_EQ(tip_item(painter, "iconGasS")->x, figure->x + 21 + 14);
}

// A small reader of the plate's outline: "M" first, straight lines and arcs, "Z" last; every point inside
// the path box, no point written twice in a row, and the last point back at the first.
void expect_closed_inside(const std::string& path, const PortHudRect& box, const std::string& name) {
    // Works on the text as written, split into commands and numbers. The first point must be
    // written again at the end, so the outline is closed by its points as well as by the "Z".
    const std::vector<std::string> tokens = split_svg_path(path);
    ASSERT_GE(tokens.size(), 4u) << name;
    EXPECT_EQ(tokens.front(), "M") << name << ": " << path;
    EXPECT_EQ(tokens.back(), "Z") << name << ": " << path;
    std::vector<std::pair<double, double>> points;
    for (size_t i = 0; i + 1 < tokens.size();) {
        const std::string& command = tokens[i];
        // An arc has five numbers before its end point: two radii, the rotation and two flags.
        // Just the end point is collected, so the checks below say nothing about how far an arc
        // bulges.
        const size_t       skip    = command == "A" ? 5 : 0;
        ASSERT_TRUE(command == "M" || command == "L" || command == "A") << name << ": " << command;
        // Checked before the numbers are read, so a command cut short fails the test and does not
        // read past the tokens.
        ASSERT_LT(i + skip + 2, tokens.size()) << name;
        points.emplace_back(std::stod(tokens[i + skip + 1]), std::stod(tokens[i + skip + 2]));
        // One command, its two coordinates and what was skipped. The loop ends before the final
        // "Z", which has no numbers.
        i += skip + 3;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_GE(points[i].first, -1e-9) << name << ": " << path;
        EXPECT_GE(points[i].second, -1e-9) << name << ": " << path;
        // The outline's numbers are rounded to two decimals, so a point on the edge may be written
        // up to 0.005 outside the box.
        EXPECT_LE(points[i].first, box.w + 0.01) << name << ": " << path;
        EXPECT_LE(points[i].second, box.h + 0.01) << name << ": " << path;
        if (i > 0) {
            EXPECT_NE(points[i], points[i - 1]) << name << ": " << path;
        }
    }
    EXPECT_EQ(points.front(), points.back()) << name << ": " << path;
    // What the shape layer's own reader makes of it: one closed outline.
    EXPECT_EQ(flatten_svg_path(path)->size(), 1u) << name;
}

// kHidden is not a side: it stands for a tooltip that must not be shown.
enum Side { kAbove, kBelow, kLeft, kRight, kHidden };

// With an empty panel name the placement is not applied, since there is no panel to carry it.
struct FlipCase {
    const char* name;
    const char* panel;  // the anchor panel, or "" for none
    int32_t     placement;
    PortHudRect anchor;
    Side        side;
};

// A wanted side is given up for the opposite one when the tooltip would leave the screen: above an
// anchor at y = 30 there is no room for 53 units, so it goes below. Automatic placement turns away
// from the edge the panel is anchored to, and goes above the control when there is no panel.
TEST(HudTip, TheTooltipStandsBesideItsControl) {
    const FlipCase cases[] = {
        {"no panel: above", "", kHudTipAuto, {900, 500, 40, 20}, kAbove},
        {"above fits", "bar", kHudTipAbove, {900, 500, 40, 20}, kAbove},
        {"above near the top flips", "bar", kHudTipAbove, {900, 30, 40, 20}, kBelow},
        {"below near the bottom flips", "bar", kHudTipBelow, {900, 1040, 40, 20}, kAbove},
        {"below fits", "bar", kHudTipBelow, {900, 500, 40, 20}, kBelow},
        {"right near the edge flips", "bar", kHudTipRight, {1900, 500, 10, 10}, kLeft},
        {"left near the edge flips", "bar", kHudTipLeft, {5, 500, 10, 10}, kRight},
        {"left fits", "bar", kHudTipLeft, {500, 500, 10, 10}, kLeft},
        {"auto on a top panel", "bar", kHudTipAuto, {900, 500, 40, 20}, kBelow},
        {"auto on a bottom panel", "deck", kHudTipAuto, {900, 500, 40, 20}, kAbove},
        {"auto on a centred left panel", "side", kHudTipAuto, {900, 500, 40, 20}, kRight},
        {"none", "bar", kHudTipNone, {900, 500, 40, 20}, kHidden},
    };
    for (const FlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tip tip = make_tip();
        int a   = -1;
        if (*c.panel != '\0') {
            a = find_hud_panel(*tip.painter, c.panel);
            // The painter sees its layout as const, but the object belongs to this case's own
            // design and is not const, so it may be written to. The placement must be set before
            // the tooltip is shown, and does not reach the next case.
            const_cast<PortHudLayout&>(*tip.painter->layout).panels[a].tip = c.placement;
        }
        PortHudPainter&         painter = *tip.painter;
        const PortHudTipContent content = titled("Go");
        const bool              shown   = show_hud_tooltip(painter, &content, &c.anchor, a);
        EXPECT_EQ(shown, c.side != kHidden);
        EXPECT_EQ(painter.tooltipVisible, c.side != kHidden);
        if (c.side == kHidden) {
            EXPECT_FALSE(painter.tooltipWanted);
            continue;
        }
        PortHudRect box;
        ASSERT_TRUE(hud_panel_box(painter, painter.tooltipPanel, box));
        // The side is worked out from the two rectangles alone. What is neither below, left nor
        // right must lie above, and the last branch checks that it does.
        Side side = kAbove;
        if (box.y >= c.anchor.y + c.anchor.h) {
            side = kBelow;
        } else if (box.x + box.w <= c.anchor.x) {
            side = kLeft;
        } else if (box.x >= c.anchor.x + c.anchor.w) {
            side = kRight;
        } else {
            EXPECT_LE(box.y + box.h, c.anchor.y);
        }
        EXPECT_EQ(side, c.side);
        // "Go" is 16 wide: the body is 48 × 47 and the tab 6 deep on the side towards the control.
        const bool across = side == kLeft || side == kRight;
        // The tab adds its 6 units to the width when the tooltip stands left or right of the
        // control, and to the height when it stands above or below.
        EXPECT_DOUBLE_EQ(box.w, across ? 54 : 48);
        EXPECT_DOUBLE_EQ(box.h, across ? 47 : 53);
        expect_closed_inside(painter.platePath, painter.plateBox, c.name);
        build_panel_items(painter, PortHudSnapshot{});
        const PortHudPaintItem* pane = tip_item(painter, "pane");
        // The tab points back at the control, so it is at the plate's left edge when the tooltip
        // stands to the right and at its top when it stands below. In those two cases the pane
        // moves by 6 to make room; otherwise the tab is at the far end and nothing moves.
        expect_box(pane, 4 + (side == kRight ? 6 : 0), 4 + (side == kBelow ? 6 : 0), 40, 39, "pane");
        const PortHudPaintItem* plate = tip_item(painter, "plate");
        expect_box(plate, 0, 0, box.w, box.h, "plate");
        // The look refers to the painter's own text and holds no copy, so the painter must outlive
        // the items.
        EXPECT_EQ(plate->look->path, &painter.platePath);
        EXPECT_EQ(plate->look->pathFit, 1);
        EXPECT_NEAR(plate->screenX, box.x, 1e-9);
    }
}

// One style and anchor with pieces of text to look for. A part may stand anywhere in the outline,
// so a case names just the stretch it is about.
struct OutlineCase {
    const char*              name;
    std::string              tooltip;  // the style's tooltip parameters
    std::string              title;
    PortHudRect              anchor;
    std::vector<const char*> parts;  // texts the outline holds
    std::vector<const char*> absent;
};

// For "Go" the body is 48 by 47 with corners of 6, so the top edge runs from 6 to 42. Round
// corners and notches differ in the arc's last flag. At the far left the tab's base spans 8 to 26,
// starting 2 units past the corner. A tab 3 deep slants in by 3 at either end and is flat between
// 18 and 30.
TEST(HudTip, ThePlateOutlineFollowsCornersAndTab) {
    const OutlineCase cases[] = {
        {"a chamfer cuts each corner straight",
         "{}",
         "Go",
         kMiddle,
         {"M 6 0 L 42 0 L 48 6 L 48 41 L 42 47"},
         {" A "}},
        {"round corners are arcs",
         R"({"cornerStyle":"round"})",
         "Go",
         kMiddle,
         {"L 42 0 A 6 6 0 0 1 48 6"},
         {}},
        {"notches sweep the other way",
         R"({"cornerStyle":"notch"})",
         "Go",
         kMiddle,
         {"L 42 0 A 6 6 0 0 0 48 6"},
         {}},
        {"no tab is a plain rectangle",
         R"({"tab":0})",
         "Go",
         kMiddle,
         {"M 6 0 L 42 0 L 48 6 L 48 41 L 42 47 L 6 47 L 0 41 L 0 6 L 6 0 Z"},
         {}},
        {"no tab and no corner writes each point once",
         R"({"tab":0,"corner":0})",
         "Go",
         kMiddle,
         {"M 0 0 L 48 0 L 48 47 L 0 47 L 0 0 Z"},
         {}},
        {"a tab at the far left is held off the corner",
         "{}",
         "Go",
         {0, 500, 10, 10},
         {"L 26 47 L 20 53 L 14 53 L 8 47"},
         {}},
        {"a shallow tab is flat-topped",
         R"({"tab":3,"tabWidth":18})",
         "Go",
         kMiddle,
         {"L 33 47 L 30 50 L 18 50 L 15 47"},
         {}},
        {"a wide tooltip is centred between the margins", "{}", std::string(300, 'w'), kMiddle, {}, {}},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tip                     tip     = make_tip(tip_layout(), tip_style(c.tooltip));
        const PortHudTipContent content = titled(c.title);
        ASSERT_TRUE(show_hud_tooltip(*tip.painter, &content, &c.anchor, -1));
        const std::string& path = tip.painter->platePath;
        for (const char* part : c.parts) {
            EXPECT_NE(path.find(part), std::string::npos) << part << " in " << path;
        }
        // " A " is searched for with its spaces, so it finds the arc command itself.
        for (const char* part : c.absent) {
            EXPECT_EQ(path.find(part), std::string::npos) << part << " in " << path;
        }
        expect_closed_inside(path, tip.painter->plateBox, c.name);
    }
    // 300 characters of 8 units: wider than the screen less its margins, so centred on them.
    Tip                     wide    = make_tip();
    const PortHudTipContent content = titled(std::string(300, 'w'));
    ASSERT_TRUE(show_hud_tooltip(*wide.painter, &content, &kMiddle, -1));
    PortHudRect box;
    ASSERT_TRUE(hud_panel_box(*wide.painter, wide.painter->tooltipPanel, box));
    // Twice the same overhang: a box 2,432 wide around 960 starts at -256 and ends at 2176,
    // instead of being held to one margin.
    EXPECT_DOUBLE_EQ(box.x + box.w / 2, 960);
}

// A tooltip 10 units high keeps its corners to 4 units.
TEST(HudTip, ALowTooltipKeepsSmallCorners) {
    // Without padding or frame the body is just the title line, 8 * 1.25 = 10 high, and its ten
    // characters of 4 units make it 40 wide. Two corners of 6 would need 12 units on a side of 10,
    // so they shrink to 4.
    Tip tip = make_tip(tip_layout(), tip_style(R"({"pad":0,"frame":0,"corner":6,"cornerStyle":"round"})",
                                               R"({"tip.title":{"size":8,"lineHeight":1.25}})"));
    const PortHudTipContent content = titled("Wide title");
    ASSERT_TRUE(show_hud_tooltip(*tip.painter, &content, &kMiddle, -1));
    // The body's 10 and the 6 of the tab.
    EXPECT_DOUBLE_EQ(tip.painter->plateBox.h, 16);
    EXPECT_NE(tip.painter->platePath.find("M 4 0 L 36 0 A 4 4 0 0 1 40 4"), std::string::npos)
        << tip.painter->platePath;
    expect_closed_inside(tip.painter->platePath, tip.painter->plateBox, "low");
}

// The show runs for 100 and the hide for 200. The tooltip stays visible until the hide is over, so
// what is wanted and what is seen differ for a while.
TEST(HudTip, ShowingAndHidingPlayTheirTimelines) {
    const std::string timelines =
        R"([{"id":"in","on":"tip.show","tracks":[{"target":"tooltip","prop":"opacity","keys":[[0,0],[100,1]]}]},)"
        R"({"id":"out","on":"tip.hide","tracks":[{"target":"tooltip","prop":"opacity","keys":[[0,1],[200,0]]}]}])";
    Tip               tip     = make_tip(tip_layout(timelines));
    PortHudPainter&   painter = *tip.painter;
    PortHudTipContent first   = titled("Go");
    ASSERT_TRUE(show_hud_tooltip(painter, &first, &kMiddle, -1));
    ASSERT_EQ(painter.active.size(), 1u);
    step_hud_animations(painter, 50);
    const PortHudTipContent second = titled("Go on");  // shown already: laid out again, not restarted
    ASSERT_TRUE(show_hud_tooltip(painter, &second, nullptr, -1));
    ASSERT_EQ(painter.active.size(), 1u);
    EXPECT_DOUBLE_EQ(painter.active[0].time, 50);
    EXPECT_DOUBLE_EQ(painter.tipAnchor.x, kMiddle.x);  // kept without a new anchor
    // Null content asks for the tooltip to be hidden.
    EXPECT_TRUE(show_hud_tooltip(painter, nullptr, nullptr, -1));
    // The clock stands at 50 and the hide lasts 200, so it is over at 250. The steps below reach
    // 200, where the tooltip is still visible, and then 260, where it is gone.
    EXPECT_DOUBLE_EQ(painter.hideDoneAt, 250);
    EXPECT_TRUE(painter.tooltipVisible);  // while the hide plays
    step_hud_animations(painter, 150);
    EXPECT_TRUE(painter.tooltipVisible);
    step_hud_animations(painter, 60);
    EXPECT_FALSE(painter.tooltipVisible);
    EXPECT_TRUE(painter.active.empty());
    // -1 says that no hide is under way.
    EXPECT_EQ(painter.hideDoneAt, -1);
    build_panel_items(painter, PortHudSnapshot{});
    for (const PortHudPaintItem& item : painter.items) {
        EXPECT_NE(item.panel, painter.tooltipPanel);
    }

    Tip             bare = make_tip();
    PortHudPainter& p    = *bare.painter;
    ASSERT_TRUE(show_hud_tooltip(p, &first, &kMiddle, -1));
    EXPECT_TRUE(show_hud_tooltip(p, nullptr, nullptr, -1));
    step_hud_animations(p, 1);  // no hide timeline: hidden on the next step
    EXPECT_FALSE(p.tooltipVisible);

    // This design is loaded without a style and so has no tooltip panel; showing one must be
    // refused with false.
    auto plain =
        load_test_design(R"({"version":3,"screen":1080,"panels":[)"
                         R"({"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":90,"h":30,)"
                         R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]}]})");
    PortHudPainter none;
    hud_painter_set_layout(none, &plain->layout);
    EXPECT_FALSE(show_hud_tooltip(none, &first, &kMiddle, -1));
}

// The plate keeps one outline text that changes in place; its drawing's key changes with it, even when
// the plate keeps its size and only its tab moves.
TEST(HudTip, AReLaidPlateChangesItsKey) {
    Tip                     tip     = make_tip();
    PortHudPainter&         painter = *tip.painter;
    const PortHudTipContent content = titled("Go");
    // Builds again on each call, so the key is taken from the plate as it is laid out now.
    auto                    key     = [&painter] {
        build_panel_items(painter, PortHudSnapshot{});
        return hash_hud_look(*tip_item(painter, "plate")->look, false);
    };
    ASSERT_TRUE(show_hud_tooltip(painter, &content, &kMiddle, -1));
    const uint64_t    middle      = key();
    // A copy, because the painter's own text is overwritten by the next layout.
    const std::string middle_path = painter.platePath;
    const PortHudRect far_left{0, 500, 10, 10};
    ASSERT_TRUE(show_hud_tooltip(painter, &content, &far_left, -1));
    EXPECT_NE(painter.platePath, middle_path);
    EXPECT_DOUBLE_EQ(painter.plateBox.w, 48);
    EXPECT_NE(key(), middle);
    ASSERT_TRUE(show_hud_tooltip(painter, &content, &kMiddle, -1));
    // The same anchor gives the same outline and with it the same key, so the key follows the text
    // and not the number of layouts.
    EXPECT_EQ(key(), middle);
}

// Numbers are rounded to two decimals and written without trailing zeros, so 0.004 becomes "0". A
// large one keeps six significant digits and gets an exponent. 2.675 is stored slightly below its
// written value, and printing it directly with two decimals would give 2.67; the rounding must
// bring it to 2.68.
TEST(HudTip, PathNumbersAreTheSameEverywhere) {
    struct Number {
        double      value;
        const char* text;
    };
    const Number numbers[] = {
        {0, "0"},     {6, "6"},       {12.345, "12.35"}, {-3.5, "-3.5"}, {1234567.891, "1.23457e+06"},
        {0.004, "0"}, {2.675, "2.68"}};
    for (const Number& n : numbers) {
        EXPECT_EQ(hud_tip_path_number(n.value), n.text) << n.value;
    }
}

// The tooltip follows the screen: a new size lays it out again while it is shown.
TEST(HudTip, AScreenChangeLaysTheTooltipOutAgain) {
    Tip                     tip     = make_tip();
    PortHudPainter&         painter = *tip.painter;
    const PortHudTipContent content = titled(std::string(300, 'w'));
    ASSERT_TRUE(show_hud_tooltip(painter, &content, &kMiddle, -1));
    PortHudRect box;
    ASSERT_TRUE(hud_panel_box(painter, painter.tooltipPanel, box));
    EXPECT_DOUBLE_EQ(box.x + box.w / 2, 960);  // 2,432 wide: centred between the margins
    // There is no second call to show: the painter lays the tooltip out anew from what it kept.
    // Between the margins there is now room for 2560 - 16 = 2544 units, so the 2,432 fit, but
    // centring them on the control at 920 would start at -296.
    hud_painter_set_screen(painter, 2560, 1080);
    ASSERT_TRUE(hud_panel_box(painter, painter.tooltipPanel, box));
    EXPECT_DOUBLE_EQ(box.x, 8);  // fits now, held to the left margin under its control
    EXPECT_DOUBLE_EQ(box.w, 2432);
}

}  // namespace

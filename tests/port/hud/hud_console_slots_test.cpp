// The native console slots as the draw list's items: which kinds draw, the groups' digits and counts, the
// lcd look, the supply's colour, the resource text's shrinking, the menu labels, and the geometry all slot
// drawing shares. No GPU: the items are compared as data.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/console/status.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "port/base/port_json.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_words.h"
#include "tests/support/script_table.h"
#include "tests/support/selection_stage.h"
#include "tests/support/unit_scene.h"

namespace {

// The matrix scales and then moves by (100, 50), so the slot point (x, y) lands on screen at (100
// + x * scale, 50 + y * scale). The expected positions in the tests below are built on that
// offset. The width and height are in slot units, before scaling.
PortHudSlotFrame slot_frame(double w, double h, double scale = 1) {
    PortHudSlotFrame f;
    f.matrix = {scale, 0, 0, scale, 100, 50};
    f.scale  = scale;
    f.width  = w;
    f.height = h;
    return f;
}

// The JSON has to be in the layer before read_hud_layer_members runs, since that call takes the
// layer's members from it. A text that does not parse is reported, and the layer is returned all
// the same.
PortHudLayer slot_layer(const char* kind, const char* json = "{}") {
    PortHudLayer layer;
    layer.slot = hud_slot_kind_by_name(kind);
    EXPECT_TRUE(json_parse(json, layer.json));
    read_hud_layer_members(layer);
    return layer;
}

// Draws one slot into a fresh list and returns the items by value, so that a test can draw
// something else afterwards and still compare the two results.
std::vector<PortDrawItem> drawn(const PortHudLayout& layout, const PortHudLayer& layer,
                                const PortHudSlotFrame& f, const PortHudSnapshot& s) {
    ui_draw_begin(1920, 1080);
    draw_classic_console_hud(layout, layer, f, s);
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    return {items, items + n};
}

// The kind of an item sits in shape[2]. The items keep their drawing order, which the tests rely
// on when they take a glyph by its index.
std::vector<PortDrawItem> of_kind(const std::vector<PortDrawItem>& items, float kind) {
    std::vector<PortDrawItem> out;
    for (const PortDrawItem& i : items) {
        if (i.shape[2] == kind) {
            out.push_back(i);
        }
    }
    return out;
}

// The glyphs of a text drawn alone by draw_slot_text, to compare a slot's with.
std::vector<PortDrawItem> text_alone(const PortHudSlotFrame& f, int font, double size, double spacing,
                                     const std::string& text, double x, double y, int align) {
    // This starts the draw list again, so a slot's items must have been copied out before. The
    // text is drawn in white; comparisons with it are therefore about glyph choice (uv) and
    // placement (rect), and colours are checked apart with expect_colour. Position, size and
    // spacing are in slot units, as the frame applies its own scale.
    ui_draw_begin(1920, 1080);
    draw_slot_text(f, font, size, spacing, {1, 1, 1, 1}, text, x, y, align);
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    return of_kind({items, items + n}, kUiGlyph);
}

void expect_colour(const PortDrawItem& item, const PortHudColour& c, const std::string& what) {
    EXPECT_NEAR(item.color[0], c.r, 1e-4) << what;
    EXPECT_NEAR(item.color[1], c.g, 1e-4) << what;
    EXPECT_NEAR(item.color[2], c.b, 1e-4) << what;
    EXPECT_NEAR(item.color[3], c.a, 1e-4) << what;
}

// For expected colours written in a test: a text that cannot be read fails the test at this point
// instead of passing as some default colour.
PortHudColour hex(const char* text) {
    PortHudColour c;
    EXPECT_TRUE(parse_hud_colour(text, c));
    return c;
}

// The buttons are marked as shown because a button slot draws nothing when its entry in
// button_shown is 0. Tests change single members of this snapshot to reach the case they want.
PortHudSnapshot full_snapshot() {
    PortHudSnapshot s;
    s.in_game  = 1;
    s.minerals = 1234;
    s.gas      = 56;
    s.apm      = 77;
    for (int i = 0; i < kHudButtonCount; ++i) {
        s.button_shown[i] = 1;
    }
    return s;
}

TEST(HudConsoleSlots, TimeChatAlertsAndHiddenKindsDrawNothing) {
    const PortHudLayout   layout;
    const PortHudSnapshot s = full_snapshot();
    for (const char* kind : {"time", "chat", "alerts"}) {
        EXPECT_TRUE(drawn(layout, slot_layer(kind), slot_frame(200, 40), s).empty()) << kind;
    }
    PortHudLayer outside = slot_layer("apm");
    // One past the last valid kind, with the rest of the layer as for "apm", which the assertion
    // below proves would otherwise draw.
    outside.slot         = kHudSlotKindCount;
    EXPECT_TRUE(drawn(layout, outside, slot_frame(200, 40), s).empty());
    ASSERT_FALSE(drawn(layout, slot_layer("apm"), slot_frame(200, 40), s).empty()) << "apm draws when shown";

    std::bitset<kHudSlotKindCount> hidden;
    hidden.set(size_t(hud_slot_kind_by_name("apm")));
    hud_renderer().hiddenOverride = &hidden;
    // The result is kept in a variable so that hiddenOverride can be cleared before anything is
    // asserted. The pointer refers to a local bitset and must not outlive this test, nor hide the
    // slot from the drawing that follows.
    const bool nothing            = drawn(layout, slot_layer("apm"), slot_frame(200, 40), s).empty();
    hud_renderer().hiddenOverride = nullptr;
    EXPECT_TRUE(nothing) << "a hidden kind draws nothing";

    PortHudSnapshot menu_off                                                = s;
    // button_shown is indexed by control, not by slot kind, so the kind goes through
    // hud_control_index first.
    menu_off.button_shown[hud_control_index(hud_slot_kind_by_name("menu"))] = 0;
    EXPECT_TRUE(drawn(layout, slot_layer("menu"), slot_frame(200, 40), menu_off).empty())
        << "a button the snapshot does not show";
}

TEST(HudConsoleSlots, GroupsRead1To9Then0WithCountsAndTheHighlightOnlyWhereUnitsAre) {
    const PortHudLayout layout;  // no "lcd" entry: digits 2 units larger
    PortHudSnapshot     s                 = full_snapshot();
    // The counts are indexed by group number while the cells follow the keys: cell j shows group
    // (j + 1) % 10, so group 1 is in cell 0 and group 0 in cell 9.
    s.group_counts[1]                     = 4;   // cell 0
    s.group_counts[0]                     = 12;  // cell 9
    s.group_counts[3]                     = 0;
    s.group_last                          = 3;  // selected but empty: no highlight
    // Ten cells share the width, 500 / 10 = 50 units each, and at scale 1 a unit is one pixel.
    const PortHudSlotFrame          f     = slot_frame(500, 50);
    const std::vector<PortDrawItem> items = drawn(layout, slot_layer("groups"), f, s);
    EXPECT_TRUE(of_kind(items, kUiFilled).empty()) << "the selected group has no units";
    const std::vector<PortDrawItem> glyphs = of_kind(items, kUiGlyph);
    // Cell j's glyphs lie between 100 + 50j and 150 + 50j on screen.
    const auto in_cell = [&](int j) {
        std::vector<PortDrawItem> out;
        // A glyph belongs to the cell that holds its left edge. The range is half open, so a glyph
        // starting exactly on a border is counted once, in the cell to its right.
        for (const PortDrawItem& g : glyphs) {
            if (g.rect[0] >= 100 + 50 * j && g.rect[0] < 150 + 50 * j) {
                out.push_back(g);
            }
        }
        return out;
    };
    const PortHudColour lcd = hex("#c4f4ff"), off = hex("#a6e6f8"), text = hex("#e4eef6");
    // Cell 0: group 1's digit in lcd, then its count "4" in text; cell 9: "0" then "12".
    const std::vector<PortDrawItem> first = in_cell(0), last = in_cell(9);
    // One glyph for the digit and one for the count "4". Cell 9 below has three, for "0" and the
    // two digits of "12".
    ASSERT_EQ(first.size(), 2u);
    expect_colour(first[0], lcd, "group 1's digit");
    expect_colour(first[1], text, "group 1's count");
    ASSERT_EQ(last.size(), 3u);
    expect_colour(last[0], lcd, "group 0's digit");
    // The glyphs match the digits drawn alone: "1" in cell 0 at size 15, "0" in cell 9.
    EXPECT_EQ(text_alone(f, 2, 15, 0, "1", 25, 0.34 * 50, 1)[0].uv[0], first[0].uv[0]);
    EXPECT_EQ(text_alone(f, 2, 15, 0, "0", 475, 0.34 * 50, 1)[0].uv[0], last[0].uv[0]);
    for (int j = 1; j < 9; ++j) {
        const std::vector<PortDrawItem> cell = in_cell(j);
        ASSERT_EQ(cell.size(), 1u) << "an empty group shows only its digit, cell " << j;
        expect_colour(cell[0], off, "an empty group's digit");
        const std::string               digit = std::to_string(j + 1);
        // An empty group has no count to make room for, so its digit is larger, size 19 instead of
        // 15, and stands in the middle of the cell: for j = 3 the centre is at 50 x 3 + 25 = 175,
        // half way down the height of 50.
        const std::vector<PortDrawItem> alone = text_alone(f, 2, 19, 0, digit, 50 * j + 25, 25, 1);
        ASSERT_EQ(alone.size(), 1u);
        // The left edge of the glyph's picture in the atlas, uv[0], stands for which digit was
        // drawn; the top of its rectangle stands for the size and height it was drawn at.
        EXPECT_EQ(cell[0].uv[0], alone[0].uv[0]) << "digit " << digit << " large and centred";
        EXPECT_FLOAT_EQ(cell[0].rect[1], alone[0].rect[1]) << "digit " << digit;
    }
    // Group 1 holds 4 units, so selecting it now lights cell 0: a filled box from x 100, one cell
    // wide.
    s.group_last                        = 1;
    const std::vector<PortDrawItem> lit = of_kind(drawn(layout, slot_layer("groups"), f, s), kUiFilled);
    ASSERT_EQ(lit.size(), 1u) << "the selected group with units";
    EXPECT_FLOAT_EQ(lit[0].rect[0], 100);
    EXPECT_FLOAT_EQ(lit[0].rect[2], 50);
    EXPECT_NEAR(lit[0].color[3], 0.16, 1e-5);
}

TEST(HudConsoleSlots, AnLcdEntryThatIsNoColourStillCountsAsDefined) {
    PortHudLayout layout;
    // The entry's presence and its value are judged apart. The unreadable value falls back to the
    // default colour, yet the entry being there is enough to switch to the smaller digits and the
    // fainter colour of empty groups.
    layout.palette["lcd"]                  = "not a colour";
    PortHudSnapshot s                      = full_snapshot();
    s.group_counts[1]                      = 2;
    const PortHudSlotFrame          f      = slot_frame(500, 50);
    const std::vector<PortDrawItem> glyphs = of_kind(drawn(layout, slot_layer("groups"), f, s), kUiGlyph);
    // The order is cell by cell: glyph 0 is the digit of group 1, glyph 1 its count "2", and glyph
    // 2 the digit of group 2, which is empty and so takes the fainter colour.
    ASSERT_GE(glyphs.size(), 3u);
    expect_colour(glyphs[0], hex("#c4f4ff"), "lcd falls back to its default");
    PortHudColour faint = hex("#a6e6f8");
    faint.a *= 0.55f;
    expect_colour(glyphs[2], faint, "lcdOff is fainter");
    // The digits are 2 units smaller than without the entry.
    const PortHudLayout             plain;
    const std::vector<PortDrawItem> big = of_kind(drawn(plain, slot_layer("groups"), f, s), kUiGlyph);
    // The glyph heights tell the sizes apart: 13 with the entry in the palette, 15 without it.
    EXPECT_EQ(text_alone(f, 2, 13, 0, "1", 25, 0.34 * 50, 1)[0].rect[3], glyphs[0].rect[3]);
    EXPECT_EQ(text_alone(f, 2, 15, 0, "1", 25, 0.34 * 50, 1)[0].rect[3], big[0].rect[3]);
}

TEST(HudConsoleSlots, SupplyAtItsMaximumIsAFigureAndOneAboveAnAlert) {
    PortHudLayout layout;
    layout.palette["figure"] = "#102030";
    layout.palette["alert"]  = "#ff0000";
    struct Case {
        int32_t     used, most;
        const char* colour;
    };
    // The alert colour needs used to be strictly greater than the maximum. 10 of 10 is still a
    // plain figure, 11 of 10 is an alert, and 0 of 0 is a plain figure too.
    for (const Case& c : {Case{10, 10, "#102030"}, Case{11, 10, "#ff0000"}, Case{0, 0, "#102030"}}) {
        PortHudSnapshot s = full_snapshot();
        s.supply_used     = c.used;
        s.supply_max      = c.most;
        const std::vector<PortDrawItem> glyphs =
            of_kind(drawn(layout, slot_layer("resources"), slot_frame(900, 60), s), kUiGlyph);
        ASSERT_FALSE(glyphs.empty());
        // The supply is the last text the slot draws, so the last glyph carries its colour.
        expect_colour(glyphs.back(), hex(c.colour), std::to_string(c.used) + "/" + std::to_string(c.most));
    }
}

TEST(HudConsoleSlots, ALongMineralsValueShrinksTo11AndThenOverflows) {
    const PortHudLayout layout;
    PortHudSnapshot     s = full_snapshot();
    s.minerals            = 1234567890;
    // Three cells of 40 units: the text starts at 1.05 x 40 = 42, already past the cell's right edge.
    const PortHudSlotFrame          f      = slot_frame(120, 40);
    const std::vector<PortDrawItem> glyphs = of_kind(drawn(layout, slot_layer("resources"), f, s), kUiGlyph);
    // No size could make this value fit, so the shrinking has to stop at 11 and let the text run
    // over. The reference starts at 42 and is centred on y = 20, half of the slot's height.
    const std::vector<PortDrawItem> at11   = text_alone(f, 0, 11, 0, "1234567890", 42, 20, 0);
    ASSERT_EQ(at11.size(), 10u);
    ASSERT_GE(glyphs.size(), 10u);
    // Minerals are drawn first, so the first ten glyphs are the ten digits of 1234567890. Equal
    // left edges and heights together show that both the size and the spacing match.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(glyphs[i].rect[0], at11[i].rect[0]) << i;
        EXPECT_EQ(glyphs[i].rect[3], at11[i].rect[3]) << i;
    }
    // A short value in a wide cell keeps size 22.
    s.minerals = 5;
    // Each third is 300 units wide here. The text starts at 1.05 x 60 = 63 and is centred at 30,
    // which is where the reference is drawn.
    const std::vector<PortDrawItem> small =
        of_kind(drawn(layout, slot_layer("resources"), slot_frame(900, 60), s), kUiGlyph);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(small[0].rect[3], text_alone(f, 0, 22, 0, "5", 63, 30, 0)[0].rect[3]);
}

TEST(HudConsoleSlots, MenuLabelsFallBackAndDiplomacyInAReplayReadsViewPlayers) {
    const PortHudLayout layout;
    struct Case {
        const char* kind;
        bool        replay;
        const char* align;
        std::string text;
        double      size, spacing;
    };
    // Text sizes are shares of the slot's height, and letter spacing is a share of the text size.
    // For "menu" that gives 0.52 x 40 = 20.8 and 0.1 x 20.8 = 2.08; the other labels get 16 and
    // 0.8.
    const double h       = 40;
    const Case   cases[] = {
          {"menu", false, "{}", "MENU", 0.52 * h, 0.1},
          {"menu", false, R"({"align":"right"})", "MENU", 0.52 * h, 0.1},
          {"diplomacy", true, "{}", "VIEW PLAYERS", 0.4 * h, 0.05},
          {"diplomacy", false, R"({"align":"left"})", "DIPLOMACY", 0.4 * h, 0.05},
          {"terrain", false, "{}", "TERRAIN", 0.4 * h, 0.05},
          {"messaging", false, "{}", "MESSAGING", 0.4 * h, 0.05},
    };
    const PortHudSlotFrame f = slot_frame(300, h);
    for (const Case& c : cases) {
        PortHudSnapshot s = full_snapshot();
        s.replay          = c.replay ? 1 : 0;
        const std::vector<PortDrawItem> glyphs =
            of_kind(drawn(layout, slot_layer(c.kind, c.align), f, s), kUiGlyph);
        const std::string a     = c.align;
        const bool        menu  = std::string(c.kind) == "menu";
        const int         align = a.find("right") != std::string::npos  ? 2
                                  : a.find("left") != std::string::npos ? 0
                                                                        : 1;
        // The margins are shares of the height too. Right-aligned, "menu" ends at 300 - 0.62 x 40
        // = 275.2 and another label would end at 300 - 0.22 x 40 = 291.2; left-aligned text starts
        // at 8.8, and centred text stands at 150.
        const double      x     = align == 2 ? 300 - (menu ? 0.62 : 0.22) * h : align == 0 ? 0.22 * h : 150;
        const std::vector<PortDrawItem> want =
            text_alone(f, 0, c.size, c.spacing * c.size, c.text, x, h / 2, align);
        // The counts must agree before the loop, which indexes both lists by the same i.
        ASSERT_EQ(glyphs.size(), want.size()) << c.kind << " " << c.text;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(glyphs[i].uv[0], want[i].uv[0]) << c.text << " glyph " << i;
            EXPECT_NEAR(glyphs[i].rect[0], want[i].rect[0], 1e-3) << c.text << " glyph " << i;
        }
        expect_colour(
            glyphs[0],
            [] {
                // A label that is neither lit nor dimmed takes the text colour at 0.78 of its
                // alpha.
                PortHudColour t = hex("#e4eef6");
                t.a *= 0.78f;
                return t;
            }(),
            c.text);
    }
}

TEST(HudConsoleSlots, TheFitsPlacesAndBoundsOfSlotDrawing) {
    struct Fit {
        double     cw, ch, x, y, w, h;
        PortHudBox plain, slack;
    };
    const Fit fits[] = {
        {100, 50, 0, 0, 200, 200, {0, 50, 200, 100}, {0, 0, 200, 100}},       // 50 rows spare: the top edge
        {100, 100, 10, 0, 440, 200, {130, 0, 200, 200}, {10, 0, 200, 200}},   // 120 spare columns: the left
        {100, 100, 10, 0, 400, 200, {110, 0, 200, 200}, {110, 0, 200, 200}},  // 100 are too few: centred
        {270, 100, 0, 0, 380, 100, {55, 0, 270, 100}, {0, 0, 270, 100}},      // exactly 110: the left edge
        {270, 100, 0, 0, 379, 100, {54.5, 0, 270, 100}, {54.5, 0, 270, 100}},
        {0, 100, 0, 0, 380, 100, {190, 50, 0, 0}, {190, 50, 0, 0}},  // no content: nothing anchored
    };
    // Both fits use the scale min(w / cw, h / ch) and differ in where the spare room goes. Spare
    // room is counted in content pixels: 100 wide content in 440 x 200 is scaled by 2, which
    // leaves (440 - 200) / 2 = 120 columns. That reaches the limit of 110, so the slack version
    // starts at the left edge, x = 10, while the plain one centres at 10 + 240 / 2 = 130.
    for (const Fit& c : fits) {
        const PortHudBox p = fit_rect(c.cw, c.ch, c.x, c.y, c.w, c.h);
        const PortHudBox s = fit_rect_with_slack(c.cw, c.ch, c.x, c.y, c.w, c.h);
        for (const auto& [got, want] : {std::pair{p, c.plain}, std::pair{s, c.slack}}) {
            EXPECT_DOUBLE_EQ(got.x, want.x) << c.cw << "x" << c.ch << " in " << c.w << "x" << c.h;
            EXPECT_DOUBLE_EQ(got.y, want.y);
            EXPECT_DOUBLE_EQ(got.w, want.w);
            EXPECT_DOUBLE_EQ(got.h, want.h);
        }
    }
    // One place of four numbers (and one too short), then equal thirds for the rest.
    const PortHudLayer layer =
        slot_layer("card", R"({"places":[[5,6,7,8],[1,2,3],{"x":9,"y":8,"w":7,"h":6}]})");
    // The place with three numbers is dropped without leaving a gap, so the object form becomes
    // the second box. Boxes without a place of their own keep the column of their index in an even
    // split: 300 / 4 = 75, so box 2 starts at 150 and box 3 at 225.
    const std::vector<PortHudBox> boxes = slot_places(layer, slot_frame(300, 60), 4);
    ASSERT_EQ(boxes.size(), 4u);
    const PortHudBox want[] = {{5, 6, 7, 8}, {9, 8, 7, 6}, {150, 0, 75, 60}, {225, 0, 75, 60}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(boxes[i].x, want[i].x) << i;
        EXPECT_DOUBLE_EQ(boxes[i].w, want[i].w) << i;
        EXPECT_DOUBLE_EQ(boxes[i].h, want[i].h) << i;
    }
    const std::vector<PortHudBox> one =
        slot_places(slot_layer("card", R"({"places":[[5,6,7,8]]})"), slot_frame(300, 60), 3);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_DOUBLE_EQ(one[1].x, 100);
    EXPECT_DOUBLE_EQ(one[2].x, 200);
    EXPECT_DOUBLE_EQ(one[2].w, 100);

    // A quarter turn: the box's corners land on a box of swapped sides.
    PortHudSlotFrame turned = slot_frame(10, 10);
    // This matrix sends (x, y) to (100 - 2y, 2x). The box spans x 1 to 4 and y 2 to 6, so on
    // screen it spans x 88 to 96 and y 2 to 8: the height of 4 becomes a width of 8, and the width
    // of 3 a height of 6.
    turned.matrix           = {0, 2, -2, 0, 100, 0};
    const PortHudBox b      = transform_rect_bounds({1, 2, 3, 4}, turned);
    EXPECT_DOUBLE_EQ(b.x, 100 - 12);
    EXPECT_DOUBLE_EQ(b.y, 2);
    EXPECT_DOUBLE_EQ(b.w, 8);
    EXPECT_DOUBLE_EQ(b.h, 6);

    PortHudLayout layout;
    layout.palette["text"]   = "#ff000080";
    layout.palette["odd"]    = "red";
    const PortHudColour t    = palette_colour(layout, "text", "#00ff00"),
                        o    = palette_colour(layout, "odd", "#00ff00");
    const PortHudColour none = palette_colour(layout, "missing", "nonsense");
    EXPECT_FLOAT_EQ(t.r, 1);
    EXPECT_NEAR(t.a, 128 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(o.g, 1) << "a value that is no colour gives the default";
    // The four channels of white add up to 4; with channels of at most 1, no other colour reaches
    // that sum.
    EXPECT_FLOAT_EQ(none.r + none.g + none.b + none.a, 4) << "a default that is no colour gives white";
}

TEST(HudConsoleSlots, AnUnchangedConsoleIsPlacedInItsAtlasSlotOnce) {
    // This first update brings the picture up to date, whatever state earlier tests left, so that
    // the count taken next can only grow if an unchanged picture is placed again.
    update_console_picture();
    const uint32_t before = console_picture().placements;
    update_console_picture();
    update_console_picture();
    EXPECT_EQ(console_picture().placements, before) << "nothing changed";
    // Without a game no region is present and the picture is see-through.
    for (const PortConsoleRegionPlace& r : console_picture().regions) {
        EXPECT_FALSE(r.present);
    }
    EXPECT_EQ(console_picture().pixels.size(), size_t(kConsolePictureSide) * kConsolePictureSide * 4);
}

TEST(HudConsoleSlots, ReplayGlyphsStandInTheirSquareAndPlayShowsPauseWhileTheReplayRuns) {
    const PortHudLayout layout;
    PortHudSnapshot     s    = full_snapshot();
    s.replay                 = 1;
    const PortHudSlotFrame f = slot_frame(100, 50);
    // The pause glyph: two bars of 4 x 15 24ths of a 23-unit square centred in the box.
    const std::vector<PortDrawItem> bars = of_kind(drawn(layout, slot_layer("play"), f, s), kUiFilled);
    ASSERT_EQ(bars.size(), 2u);
    // The square's side is 0.46 x 50 = 23, and centring it in 100 leaves (100 - 23) / 2 = 38.5 on
    // the left. The first bar then starts at 100 + 38.5 + 6.5 x 23 / 24 = 144.73 and is 15 x 23 /
    // 24 = 14.375 high.
    const double e = 0.46 * 50, left = (100 - e) / 2;
    EXPECT_NEAR(bars[0].rect[0], 100 + left + 6.5 * e / 24, 1e-3);
    EXPECT_NEAR(bars[1].rect[0], 100 + left + 13.5 * e / 24, 1e-3);
    EXPECT_NEAR(bars[0].rect[3], 15 * e / 24, 1e-3);
    // The glyph shows what pressing the button would do, so a paused replay gets the triangle.
    s.replay_paused                      = 1;
    const std::vector<PortDrawItem> play = of_kind(drawn(layout, slot_layer("play"), f, s), kUiFilled);
    ASSERT_GT(play.size(), 2u) << "a triangle, column by column";
    // Its columns shrink toward the tip on the right.
    EXPECT_GT(play.front().rect[3], play.back().rect[3]);
    // The button's flags are set on a copy, leaving s as it was. With both flags set the two
    // effects combine: being on chooses the lamp colour, and being grey reduces its alpha to 0.32.
    const std::vector<PortDrawItem> dim_on = [&] {
        PortHudSnapshot d = s;
        const int       c = hud_control_index(hud_slot_kind_by_name("faster"));
        d.button_grey[c]  = 1;
        d.button_on[c]    = 1;
        return of_kind(drawn(layout, slot_layer("faster"), f, d), kUiFilled);
    }();
    ASSERT_FALSE(dim_on.empty());
    PortHudColour lamp = hex("#8fe3ff");
    lamp.a *= 0.32f;
    expect_colour(dim_on[0], lamp, "a lit, dimmed button");
}

}  // namespace

namespace {

TEST(HudConsoleSlots, TheSelectionTintScalesTheColourByLuminanceOverTheBrightest) {
    // Three marked pixels: white (the brightest, luminance 255), mid grey (128) and black; one unmarked.
    std::vector<uint8_t> rgba = {255, 255, 255, 255, 128, 128, 128, 255, 0, 0, 0, 255, 200, 10, 10, 255};
    const std::vector<uint8_t> marked    = {1, 1, 1, 0};
    const float                colour[3] = {1.0f, 0.5f, 0.0f};
    // A marked pixel becomes colour x 255 x luminance / brightest, rounded. The brightest is 255
    // here, so the grey pixel gets red 128 and green 0.5 x 128 = 64, and white gets green 127.5,
    // rounded to 128. Alpha is untouched, and so is the unmarked fourth pixel.
    tint_by_luminance(rgba.data(), 4, 1, 4, marked.data(), colour);
    const std::vector<uint8_t> want = {255, 128, 0, 255, 128, 64, 0, 255, 0, 0, 0, 255, 200, 10, 10, 255};
    EXPECT_EQ(rgba, want);
    // With only dark pixels the brightest counts as at least 1, so a luminance below 1 stays dark.
    std::vector<uint8_t> dark = {1, 0, 0, 255};
    const uint8_t        one  = 1;
    tint_by_luminance(dark.data(), 1, 1, 1, &one, colour);
    // The luminance is 0.299 x 1. Divided by 1 it gives red 255 x 0.299 + 0.5 = 76.7, stored as
    // 76; divided by itself it would have blown the nearly black pixel up to 255.
    EXPECT_EQ(dark[0], uint8_t(std::min(255.0, 255 * 0.299 / 1 + 0.5)));
    // A block of 2 x 2 in rows of 3 pixels: the third pixel of each row is not the block's.
    std::vector<uint8_t> rows(size_t(3) * 2 * 4, 255);
    const uint8_t        all[4] = {1, 1, 1, 1};
    tint_by_luminance(rows.data(), 2, 2, 3, all, colour);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Index 2 is the blue channel, where the tint colour is 0: tinted pixels drop to 0,
            // and the third pixel of the row keeps its 255. Stepping by the block's width instead
            // of the row's would tint the wrong pixels in the second row.
            EXPECT_EQ(rows[(size_t(i) * 3 + size_t(j)) * 4 + 2], j < 2 ? 0 : 255) << j << ", " << i;
        }
    }
}

TEST(HudConsoleSlots, ASelectionOfLessThanTwoUnitsDrawsNoGrid) {
    const PortHudLayout layout;
    EXPECT_FALSE(draw_selection_grid(layout, slot_layer("selection", R"({"grid":{"cell":40}})"),
                                     slot_frame(400, 120), full_snapshot()));
}

}  // namespace

namespace {

// The text is measured in pixels at the scaled size and divided back into slot units, the unit of
// the width limit. Font 2, size 20 and spacing 0 must stay the same as in the
// fit_text_with_ellipsis calls below, or the limits would not match.
double units_wide(const PortHudSlotFrame& f, const std::string& text) {
    return text_width(2, float(20 * f.scale), 0, text.c_str(), -1) / f.scale;
}

TEST(HudConsoleSlots, ANameIsCutWithAnEllipsisOrShownNotAtAll) {
    const PortHudSlotFrame f        = slot_frame(100, 40, 1.5);
    const std::string      name     = "Ma\xC3\xABlle Ostrander";  // a two-byte character near the start
    const double           whole    = units_wide(f, name);
    const std::string      ellipsis = "\xE2\x80\xA6";
    EXPECT_EQ(fit_text_with_ellipsis(f, 2, 20, 0, name, whole), name) << "a text that fits stays whole";
    const std::string cut = fit_text_with_ellipsis(f, 2, 20, 0, name, whole * 0.6);
    ASSERT_GT(cut.size(), ellipsis.size());
    // The ellipsis is one character but three bytes in UTF-8, hence the 3 taken off the end here
    // and below.
    EXPECT_EQ(cut.substr(cut.size() - 3), ellipsis);
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << "a start of the name";
    EXPECT_LE(units_wide(f, cut), whole * 0.6);
    // Adding one byte adds one whole character, because the name is plain ASCII after its two-byte
    // letter and the cut falls beyond that letter.
    const std::string one_more = name.substr(0, kept.size() + 1) + ellipsis;
    EXPECT_GT(units_wide(f, one_more), whole * 0.6) << "the longest start that fits";
    // Cut at the two-byte character: never half of it.
    const std::string short_cut =
        fit_text_with_ellipsis(f, 2, 20, 0, name, units_wide(f, "Ma\xC3\xAB" + ellipsis));
    EXPECT_EQ(short_cut, "Ma\xC3\xAB" + ellipsis);
    // The limit is just under the width of the shortest possible cut, one letter with the
    // ellipsis, so the result is empty and not a lone ellipsis.
    EXPECT_EQ(fit_text_with_ellipsis(f, 2, 20, 0, name, units_wide(f, "M" + ellipsis) * 0.9), "")
        << "not even one character and the ellipsis fit";
}

TEST(HudConsoleSlots, EachPlayerRowShowsItsBarInThePlayersColourAndAnOverflowRowItsCount) {
    const PortHudLayout layout;
    PortHudSnapshot     s = full_snapshot();
    s.player_count        = 2;
    // The two colours differ in both red (0x30 and 0xe0) and blue (0xe0 and 0x50), so comparing
    // those two channels below is enough to tell the players apart.
    s.players[0].colour   = 0x3050e0;
    s.players[1].colour   = 0xe03050;
    std::snprintf(s.players[0].name, sizeof s.players[0].name, "Orla");
    std::snprintf(s.players[1].name, sizeof s.players[1].name, "Tamsin");
    const std::vector<PortDrawItem> filled =
        of_kind(drawn(layout, slot_layer("players"), slot_frame(400, 200), s), kUiFilled);
    int bars = 0;
    for (const PortDrawItem& item : filled) {
        for (const uint32_t colour : {0x3050e0u, 0xe03050u}) {
            const PortColour want = rgb_colour(colour, 1);
            // Alpha has to be 1 as well, which keeps a fainter fill in a player's colour from
            // being counted as a bar.
            if (std::fabs(item.color[0] - want.r) < 1e-4 && std::fabs(item.color[2] - want.b) < 1e-4 &&
                std::fabs(item.color[3] - 1) < 1e-4) {
                ++bars;
            }
        }
    }
    EXPECT_EQ(bars, 2) << "one bar in each player's colour";
    EXPECT_FALSE(of_kind(drawn(layout, slot_layer("players"), slot_frame(400, 200), s), kUiGlyph).empty());
}

}  // namespace

namespace {

// The box is in slot units and u is the number of slot units in one marks unit. The frame has
// scale 2, so with u = 2 a marks unit covers 4 pixels.
std::vector<PortDrawItem> marks_drawn(const PortHudBox& box, double u, const ReadoutMarks& marks) {
    ui_draw_begin(1920, 1080);
    draw_readout_marks(slot_frame(400, 400, 2), box, u, marks);
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    return {items, items + n};
}

TEST(HudConsoleSlots, ReadoutMarksInACellScaleByTheirUnit) {
    struct Case {
        int    rank;
        double side;  // the coloured square, in marks units
    };
    for (const Case c : {Case{2, 4}, Case{9, 7}}) {
        ReadoutMarks marks;
        marks.rank                            = c.rank;
        marks.rank_colour                     = 0x40C0FF;
        const std::vector<PortDrawItem> items = marks_drawn({10, 20, 60, 60}, 2, marks);
        ASSERT_EQ(items.size(), 2u) << "the plate and the rank's square";
        // Rank 2 has a square of side 4 on a plate one unit larger on each side: 6 x 4 = 24 pixels
        // against 16. Its left edge is at 30 - 4 - 2 = 24 marks units, which is slot x 10 + 48 =
        // 58 and screen x 100 + 116 = 216.
        EXPECT_FLOAT_EQ(items[0].rect[2], float((c.side + 2) * 2 * 2)) << "u 2 at 2 pixels a unit";
        EXPECT_FLOAT_EQ(items[1].rect[2], float(c.side * 2 * 2));
        // Against the box's right edge: A = 30 marks units, the square at A - p - 2.
        EXPECT_FLOAT_EQ(items[1].rect[0], float(100 + (10 + (30 - c.side - 2) * 2) * 2));
        EXPECT_NEAR(items[0].color[3], 0.85, 1e-6);
    }
    ReadoutMarks marks;
    marks.rank = 1;
    // The same marks that draw in a wider box are dropped altogether here: 23 units at u = 2 are
    // 11.5 marks units, too narrow for a rank.
    EXPECT_TRUE(marks_drawn({0, 0, 23, 60}, 2, marks).empty()) << "11.5 marks units wide";
    // Mode 2: the outline and one mark's plate, whatever the count.
    marks.mode                            = 2;
    // The rank is cleared so that its plate and square are not among the filled items counted
    // below; what remains is the single plate of the mark.
    marks.rank                            = 0;
    marks.mark_count                      = 3;
    marks.good[0]                         = true;
    marks.icons[0]                        = 99;  // no glyph: the plate alone
    const std::vector<PortDrawItem> items = marks_drawn({0, 0, 60, 60}, 2, marks);
    EXPECT_EQ(of_kind(items, kUiBorder).size(), 1u);
    EXPECT_EQ(of_kind(items, kUiFilled).size(), 1u);
    // A status kind's glyph draws its strokes over the plate.
    marks.icons[0]                        = 3;  // "heal": two strokes
    const std::vector<PortDrawItem> glyph = marks_drawn({0, 0, 60, 60}, 2, marks);
    EXPECT_GT(of_kind(glyph, kUiFilled).size(), 1u);
}

}  // namespace

namespace {

// The readout drawer set in the next test captures nothing, so it leaves the canvas it was given
// here, and its number of calls in drawer_calls, for the test to check afterwards.
ReadoutCanvas& seen_canvas() {
    static ReadoutCanvas canvas;
    return canvas;
}
int drawer_calls = 0;

TEST(HudConsoleSlots, AWideSelectionSlotPutsThePictureLeftAndHandsTheReadout270Units) {
    // The readout shows: a worker selected alone on a unit scene, with its own readout from the mod's
    // script and a readout in use; the selection and the readout are put back afterwards.
    unit_scene::Scene scene;
    scene.start();
    selection_stage::start_selections();
    CUnit* worker = unit_scene::seen_unit(unit_scene::kWorker, 100, 600);
    ASSERT_NE(worker, nullptr);
    test_support::ScriptTable table;
    table.file("r.lua", "function readout(u) return {name = \"Lookout\"} end\n");
    table.load();
    // The readout in use is shared by the program, so it is kept for putting back. After each
    // change of readout, reset_readout_state is called so that nothing worked out for the former
    // one stays.
    const PortReadout kept_readout = readout_in_use();
    PortReadout       in_use;
    in_use.defined = true;
    use_readout(std::move(in_use));
    reset_readout_state();
    select_units(1, &worker, false, false);
    console_update_selection();
    EXPECT_TRUE(readout_is_shown());
    // A selection panel picture of 270 x 92 pixels in the console picture.
    update_console_picture();
    std::vector<uint8_t>    panel(size_t(270) * 92, 5);
    const ConsolePixelView  view               = {panel.data(), 270, 270, 92};
    // One entry for each region, null where there is no picture, so only the selection region is
    // filled.
    const ConsolePixelView* views[kRegionIdle] = {};
    views[kRegionSelection]                    = &view;
    uint8_t rgb[768]                           = {};
    compose_console_regions(views, rgb);
    // The counter outlives a single run of the test, so it starts from 0 just before the drawer is
    // set.
    drawer_calls = 0;
    // The program's drawer is put back afterwards: other tests read it.
    const auto kept_drawer = hud_readout_hook();
    set_hud_readout_hook([](const ReadoutCanvas& canvas) {
        seen_canvas() = canvas;
        ++drawer_calls;
        readout_fill_rect(canvas.placement, 10, 20, 30, 40, 0x336699, 0.5, 0);
        readout_fill_rect(canvas.placement, 10, 20, 0, 40, 0x336699, 0.5, 0);  // nothing: no width
    });
    const PortHudLayout             layout;
    // The height of 184 fits the 92 rows at scale 2, which makes the picture 540 units wide. The
    // spare 660 units are 330 picture columns, far more than the 110 that move it from the centre
    // to the left edge.
    const PortHudSlotFrame          f     = slot_frame(1200, 184, 0.5);  // 2 x the picture's height
    const std::vector<PortDrawItem> items = drawn(layout, slot_layer("selection"), f, full_snapshot());
    // Everything shared is put back before the assertions, because a failing ASSERT leaves the
    // test at once and would skip any restoring placed after it.
    set_hud_readout_hook(kept_drawer);
    // use_readout is given a value to move from, and the kept one is const, so a copy is made for
    // it.
    PortReadout back = kept_readout;
    use_readout(std::move(back));
    reset_readout_state();
    selection_stage::end_selections();
    // Composing with null for each region takes the made-up panel out of the console picture
    // again.
    compose_console_regions(std::array<const ConsolePixelView*, kRegionIdle>{}.data(), rgb);

    ASSERT_EQ(drawer_calls, 1);
    EXPECT_EQ(seen_canvas().flags, 1);
    EXPECT_DOUBLE_EQ(seen_canvas().placement.x0, 0) << "against the slot's left edge";
    EXPECT_DOUBLE_EQ(seen_canvas().placement.y0, 0);
    EXPECT_DOUBLE_EQ(seen_canvas().placement.u, 2) << "the 540-unit picture is 270 readout units";
    // One readout unit is 2 slot units, and the frame draws a slot unit as 0.5 pixels, so a
    // readout unit is 2 x 0.5 = 1 pixel.
    EXPECT_DOUBLE_EQ(seen_canvas().pixel_scale, 1);
    // The drawer asked for two rectangles; the one of width 0 must not reach the draw list.
    ASSERT_EQ(items.size(), 2u) << "the picture and one rectangle";
    EXPECT_EQ(items[0].shape[2], kUiPicture);
    EXPECT_FLOAT_EQ(items[0].rect[0], 100);
    EXPECT_FLOAT_EQ(items[0].rect[2], 270);
    // The readout's (10, 20) is the slot point (20, 40), 30 x 40 readout units are 60 x 80 units.
    EXPECT_FLOAT_EQ(items[1].rect[0], 100 + 20 * 0.5);
    EXPECT_FLOAT_EQ(items[1].rect[1], 50 + 40 * 0.5);
    EXPECT_FLOAT_EQ(items[1].rect[2], 30);
    EXPECT_FLOAT_EQ(items[1].rect[3], 40);
    EXPECT_NEAR(items[1].color[3], 0.5, 1e-6);
}

}  // namespace

namespace {

TEST(HudConsoleSlots, AnOverflowRowTellsHowManyPlayersAreNotShown) {
    const PortHudLayout layout;
    PortHudSnapshot     s = full_snapshot();
    s.player_count        = 8;
    for (int i = 0; i < 8; ++i) {
        s.players[i].colour = 0x102030 + i;
        std::snprintf(s.players[i].name, sizeof s.players[i].name, "P%d", i);
    }
    const PortHudSlotFrame         f     = slot_frame(400, 70);
    const PortHudLayer             layer = slot_layer("players");
    std::vector<PortHudPlayersRow> rows;
    // The expected place and text size are taken from the row layout itself, so this test stays
    // valid if the row heights change, as long as eight players still do not fit in 70 units.
    hud_players_rows(layer.json, f.width, f.height, std::span(s.players, 8), rows);
    const PortHudPlayersRow* overflow = nullptr;
    for (const PortHudPlayersRow& row : rows) {
        // A row with a negative player number stands for the players left out, and its
        // hidden_count says how many there are.
        overflow = row.player < 0 ? &row : overflow;
    }
    ASSERT_NE(overflow, nullptr) << "70 units hold fewer than eight rows";
    ASSERT_GT(overflow->hidden_count, 0);
    const std::string               text = "+" + std::to_string(overflow->hidden_count) + " more \xC2\xB7 F1";
    const std::vector<PortDrawItem> want =
        text_alone(f, 0, overflow->text_size, 0.08 * overflow->text_size, text,
                   overflow->box.x + overflow->box.w / 2, overflow->box.y + overflow->box.h / 2, 1);
    const std::vector<PortDrawItem> glyphs = of_kind(drawn(layout, layer, f, s), kUiGlyph);
    // The overflow row's glyphs are among the slot's, in the lamp colour.
    size_t found = 0;
    // Looks for the text as an unbroken run of glyphs with the same places and pictures. found
    // holds the start plus one, so that 0 can mean "not found" even though a run may begin at
    // glyph 0; that is why 1 is taken off again below.
    for (size_t i = 0; i + want.size() <= glyphs.size() && found == 0; ++i) {
        bool same = true;
        for (size_t k = 0; k < want.size() && same; ++k) {
            same = std::fabs(glyphs[i + k].rect[0] - want[k].rect[0]) < 1e-3 &&
                   glyphs[i + k].uv[0] == want[k].uv[0];
        }
        found = same ? i + 1 : 0;
    }
    ASSERT_GT(found, 0u) << text;
    expect_colour(glyphs[found - 1], hex("#8fe3ff"), "the overflow text");
}

// A slot's boxes are held in place for the few a slot has and go to the heap beyond: both ways give the
// layer's places in order, then the equal columns, and a copy keeps them.
TEST(HudConsoleSlots, SlotPlacesKeepTheirOrderHeldInPlaceOrBeyond) {
    // With the three boxes added below, the lists have 3, 4, 14, 15, 16 and 23 boxes, from a few
    // to many, with neighbouring counts in the middle where an error of one would show.
    for (const int places : {0, 1, 11, 12, 13, 20}) {
        SCOPED_TRACE(places);
        std::string json = R"({"places":[)";
        for (int i = 0; i < places; ++i) {
            // Place i is [i, 1, 2, 3], so its x tells its index, and its width of 2 and height of
            // 3 cannot be taken for those of a column, 40 x 60.
            json += (i > 0 ? "," : "") + std::string("[") + std::to_string(i) + ",1,2,3]";
        }
        json += "]}";
        const int           count = places + 3;
        // The slot is 40 units wide for each box, so an even column is 40 wide whatever the count,
        // and box i without a place starts at 40 x i.
        const PortHudPlaces made =
            slot_places(slot_layer("groups", json.c_str()), slot_frame(40.0 * count, 60), count);
        const PortHudPlaces copy = made;
        // The original is checked after the copy was made, and the copy by the same rules, by
        // iteration and by index.
        for (const PortHudPlaces* boxes : {&made, &copy}) {
            ASSERT_EQ(boxes->size(), size_t(count));
            size_t i = 0;
            for (const PortHudBox& box : *boxes) {
                const bool placed = int(i) < places;
                EXPECT_DOUBLE_EQ(box.x, placed ? double(i) : 40.0 * double(i)) << i;
                EXPECT_DOUBLE_EQ(box.w, placed ? 2 : 40) << i;
                EXPECT_DOUBLE_EQ((*boxes)[i].h, placed ? 3 : 60) << i;
                ++i;
            }
            const std::vector<PortHudBox> held = *boxes;
            ASSERT_EQ(held.size(), size_t(count));
            // The last three boxes never have a place, so the last is a column: with 20 places
            // there are 23 boxes and it starts at 40 x 22 = 880.
            EXPECT_DOUBLE_EQ(held.back().x, 40.0 * (count - 1));
        }
    }
}

}  // namespace

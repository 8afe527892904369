// The readout's drawing piece by piece, its steps written down (diamonds, delta badges, status marks with
// their time rings and stack counts, the statuses' patterns), the readout area a HUD design gives, the
// slots' boxes and the stats' names, and the layer host mapping readout units onto the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "port/base/port_layer_record.h"
#include "port/data/port_readout.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/start/port_readout_layer.h"
#include "tests/support/draw_list_items.h"
#include "tests/support/readout_recorder.h"

namespace {

using test_support::ReadoutRecorder;
using Calls = std::vector<std::string>;

// The fixture for the tests below. The readout in use, its state and the readout area's size are
// globals, so each test starts from a "framed" look and TearDown puts back an empty readout and
// the 270 x 92 area. Without that, a size or look set by one test would leak into the next.
class ReadoutDraw : public ::testing::Test {
protected:
    void SetUp() override { use(R"({"status_look": {"icon": "framed"}})"); }
    void TearDown() override {
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
        // 270 x 92 is also the smallest size the setter holds, and it leaves no room for an area,
        // so a later test starts without one.
        set_readout_area_size(270, 92);
    }
    // Wraps the given object as the "readout" member of a whole JSON document, reads it and puts
    // it in use. The ASSERT returns from this helper alone: after a failed read the test goes on
    // with the readout that was in use before, though it is marked as failed.
    static void use(const char* readout_object) {
        PortReadout       r;
        const std::string text = std::string(R"({"readout": )") + readout_object + "}";
        ASSERT_TRUE(read_readout_json(text, r, nullptr, nullptr));
        use_readout(std::move(r));
        reset_readout_state();
    }
};

// Builds a line by hand, with no unit or running game behind it. The kind's colour is looked up at
// the time of the call, so call use() first when a test changes the look. With left and duration
// both 0 the mark has no time ring, and one stack gives no count.
PortReadoutLine status_line(int32_t kind, bool good, double left, double duration, int32_t stacks = 1) {
    PortReadoutLine l;
    l.status      = "test";
    l.kind        = kind;
    l.kind_colour = status_look_colour(kind);
    l.good        = good;
    l.left        = left;
    l.duration    = duration;
    l.stacks      = stacks;
    return l;
}

// Row i is one unit high and as wide as the diamond at the row's middle: 2 x (d/2 - |i + 0.5 -
// d/2|), centred on d/2. For d = 6.5, row 3 has its middle at 3.5, 0.25 from the centre at 3.25,
// so it is 6 wide and starts at 0.25. Row 6 has its middle at 6.5, which gives a width of 0. A
// size of 0 draws no rows.
TEST_F(ReadoutDraw, ADiamondIsDrawnAsRowsOfHalfWidthsAboutItsMiddle) {
    struct Case {
        double d;
        Calls  rows;
    };
    for (const Case& c : std::vector<Case>{
             {5,
              {"fill 2.00 0.00 1.00 1.00 #102030 0.50 r0.00", "fill 1.00 1.00 3.00 1.00 #102030 0.50 r0.00",
               "fill 0.00 2.00 5.00 1.00 #102030 0.50 r0.00", "fill 1.00 3.00 3.00 1.00 #102030 0.50 r0.00",
               "fill 2.00 4.00 1.00 1.00 #102030 0.50 r0.00"}},
             // The seventh row of a 6.5 diamond has no width and is left out.
             {6.5,
              {"fill 2.75 0.00 1.00 1.00 #102030 0.50 r0.00", "fill 1.75 1.00 3.00 1.00 #102030 0.50 r0.00",
               "fill 0.75 2.00 5.00 1.00 #102030 0.50 r0.00", "fill 0.25 3.00 6.00 1.00 #102030 0.50 r0.00",
               "fill 1.25 4.00 4.00 1.00 #102030 0.50 r0.00", "fill 2.25 5.00 2.00 1.00 #102030 0.50 r0.00"}},
             {0, {}},
         }) {
        SCOPED_TRACE(c.d);
        ReadoutRecorder rec;
        draw_diamond(rec.painter(), 0, 0, c.d, 0x102030, 0.5);
        EXPECT_EQ(rec.calls(), c.rows);
    }
}

// The badge's calls for entries shown from `left` on (slot 1's box, whose top is at 51): a plate around
// them, then each entry's arrow and bold figure, each figure as wide as the front end's bold face measures
// it.
struct BadgeEntry {
    const char* text;
    bool        up;
    const char* colour;
};
// The plate's width: 1.5 units of padding at the right end and, for each entry, a gap (2 before
// the first, 4 before the others), 4 for the arrow and the figure's measured width. Two figures of
// widths a and b make 1.5 + 6 + a + 8 + b = 15.5 + a + b. The steps must stay the same as those of
// e in badge_calls, or the plate no longer fits its entries.
double badge_width(const std::vector<BadgeEntry>& shown) {
    double B = 1.5;
    for (size_t i = 0; i < shown.size(); ++i) {
        B += (i == 0 ? 2 : 4) + 4 + readout_measure_text(shown[i].text, 7, true, 1);
    }
    return B;
}
// The heights are written out for a box whose top is at 51, so the expected calls hold just for
// such a box; only the left edge is a parameter. Calls come in drawing order, the plate first so
// that it lies under the arrows and figures.
Calls badge_calls(double left, const std::vector<BadgeEntry>& shown) {
    // The values go straight to snprintf, so numbers must be doubles to match %.2f. A figure such
    // as "15%" is passed as a value and not as part of the pattern, so its percent sign is kept as
    // it is.
    const auto at = [](const char* pattern, auto... values) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, pattern, values...);
        return std::string(buffer);
    };
    Calls  calls = {at("fill %.2f 52.00 %.2f 9.50 #060A0E 0.72 r1.00", left, badge_width(shown))};
    double e     = left;
    for (size_t i = 0; i < shown.size(); ++i) {
        const BadgeEntry& b = shown[i];
        e += i == 0 ? 2 : 4;
        // y grows downwards, so an arrow up starts at 57.5, has its tip at 54.5 and comes back to
        // 57.5. It is two strokes, 3 units wide together, and the fourth unit of the step below is
        // the space before the figure.
        const double from = b.up ? 57.5 : 54.5, to = b.up ? 54.5 : 57.5;
        calls.push_back(at("line %.2f %.2f %.2f %.2f %s t1.00 1.00", e, from, e + 1.5, to, b.colour));
        calls.push_back(at("line %.2f %.2f %.2f %.2f %s t1.00 1.00", e + 1.5, to, e + 3, from, b.colour));
        e += 4;
        calls.push_back(at("text \"%s\" %.2f 56.50 7.00 %s 1.00 a0 bold", b.text, e, b.colour));
        e += readout_measure_text(b.text, 7, true, 1);
    }
    return calls;
}

TEST_F(ReadoutDraw, ADeltaBadgeShowsEachNonZeroEntryWithItsArrowInTheBetterOrWorseColour) {
    // Guards the cases below: if the measuring gave the same width for every text, such as 0, a
    // badge laid out without regard to its figures could still match.
    ASSERT_GT(readout_measure_text("15%", 7, true, 1), readout_measure_text("2", 7, true, 1))
        << "the figures are measured in the bold face";
    struct Case {
        const char*                    name;
        std::vector<ReadoutBadgeEntry> entries;
        bool                           right;
        std::vector<BadgeEntry>        shown;
    };
    // An entry is a stat's index and its change. The arrow carries the sign, so -10 is shown as
    // "10%" with an arrow down. The colour tells better from worse, which for the cooldown is the
    // other way round: -10 is green and 5 is red.
    const std::vector<Case> cases = {
        {"damage up and a shorter cooldown are both better",
         {{2, 15}, {3, -10}},
         false,
         {{"15%", true, "#6FE08A"}, {"10%", false, "#6FE08A"}}},
        {"armour has no percent sign; a loss is worse, a longer cooldown too",
         {{0, -2}, {3, 5}},
         false,
         {{"2", false, "#FF7A6A"}, {"5%", true, "#FF7A6A"}}},
        {"right-aligned in the box, a zero entry left out",
         {{4, 0}, {4, 20}},
         true,
         {{"20%", true, "#6FE08A"}}},
        {"no entry but zeros draws nothing", {{2, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadoutRecorder      rec;
        const ReadoutPartBox b = readout_slot_box(1);
        draw_delta_badge(rec.painter(), b.x, b.y, b.width, b.height, c.entries.data(),
                         int32_t(c.entries.size()), c.right);
        // Left-aligned a unit inside the box's left edge; right-aligned a unit inside its right edge.
        const double left = c.right ? b.x + b.width - badge_width(c.shown) - 1 : b.x + 1;
        EXPECT_EQ(rec.calls(), c.shown.empty() ? Calls{} : badge_calls(left, c.shown));
    }
}

TEST_F(ReadoutDraw, AFramedMarkIsADiscAndRingForAGoodLineAndADiamondForABadOne) {
    {
        ReadoutRecorder rec;
        draw_status_mark(rec.painter(), status_line(3, true, 0, 0), 0, 0, 12);
        // One fill for the disc, twenty strokes for the ring and one icon. The disc is a 12 x 12
        // rectangle whose corner radius of 6 is half its side.
        ASSERT_EQ(rec.calls().size(), 22u);
        EXPECT_EQ(rec.calls()[0], "fill 0.00 0.00 12.00 12.00 #060A0E 0.92 r6.00");
        // The ring starts at the top and runs clockwise, on a radius half a unit inside the disc.
        EXPECT_EQ(rec.calls()[1], "line 6.00 0.50 7.70 0.77 #6FE08A t0.86 0.45");
        // Twenty strokes are 18 degrees apart. With radius 5.5 about (6, 6), the first ends at 6 +
        // 5.5 sin 18° = 7.70 and 6 - 5.5 cos 18° = 0.77, the point checked above.
        EXPECT_EQ(rec.of("line").size(), 20u);
        EXPECT_EQ(rec.calls()[21], "icon 3 2.64 2.64 6.72 #6FE08A 1.00");
    }
    {
        ReadoutRecorder rec;
        draw_status_mark(rec.painter(), status_line(2, false, 0, 0), 0, 0, 12);
        const Calls lines = rec.of("line");
        // The diamond's edges run clockwise from the top corner, 0.3 inside the box so that the
        // stroke stays on the dark ground. The glyph is 0.56 of the mark, 6.72 of 12, which leaves
        // 2.64 at either side.
        EXPECT_EQ(lines, (Calls{"line 6.00 0.30 11.70 6.00 #FF7A6A t0.86 0.45",
                                "line 11.70 6.00 6.00 11.70 #FF7A6A t0.86 0.45",
                                "line 6.00 11.70 0.30 6.00 #FF7A6A t0.86 0.45",
                                "line 0.30 6.00 6.00 0.30 #FF7A6A t0.86 0.45"}));
        EXPECT_EQ(rec.of("fill").size(), 12u) << "the diamond's twelve rows";
        EXPECT_EQ(rec.of("fill")[0], "fill 5.50 0.00 1.00 1.00 #060A0E 0.92 r0.00");
        // The glyph comes last, so that it lies over the ground and the frame.
        EXPECT_EQ(rec.calls().back(), "icon 2 2.64 2.64 6.72 #FF7A6A 1.00");
    }
}

TEST_F(ReadoutDraw, AStatusMarksTimeRingAndStackCountFollowWhatIsLeftAndTheScale) {
    struct Case {
        const char* name;
        const char* look;
        double      left, duration, size, scale;
        int32_t     stacks;
        size_t      ring;
        const char* count;  // the stack count's call, or empty for none
    };
    // The "glyph" look has no frame, so the strokes recorded here are the time ring's alone. Its
    // share is left / duration, held to 1, of twenty strokes: 15 of 30 seconds gives 10. The ring
    // goes by the size on the screen, where 8 x 1.5 = 12 has room and 8 x 1 has not, while the
    // stack count goes by the mark's own size: 10 units at scale 2 still have none.
    const std::vector<Case> cases = {
        {"35 of 30 seconds is a full ring", "glyph", 35, 30, 12, 1, 1, 20, ""},
        {"half the time is half the ring", "glyph", 15, 30, 12, 1, 1, 10, ""},
        {"no time left, no ring", "glyph", 0, 30, 12, 1, 1, 0, ""},
        {"no duration, no ring", "glyph", 5, 0, 12, 1, 1, 0, ""},
        {"too small on the screen for a ring", "glyph", 35, 30, 8, 1, 1, 0, ""},
        {"a larger scale makes room for the ring", "glyph", 35, 30, 8, 1.5, 1, 20, ""},
        {"three stacks counted", "glyph", 0, 0, 12, 1, 3, 0,
         "text \"3\" 12.00 11.00 6.60 #FFFFFF 1.00 a2 bold"},
        {"a small mark has no count", "glyph", 0, 0, 10, 2, 3, 0, ""},
        {"one stack has no count", "glyph", 0, 0, 12, 1, 1, 0, ""},
        {"\"none\" draws nothing at all", "none", 35, 30, 12, 1, 3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The look has to be in use before status_line and the drawing, since the drawing reads it
        // from the readout in use and not from the line.
        use((std::string(R"({"status_look": {"icon": ")") + c.look + R"("}})").c_str());
        ReadoutRecorder rec(c.scale);
        draw_status_mark(rec.painter(), status_line(8, true, c.left, c.duration, c.stacks), 0, 0, c.size);
        EXPECT_EQ(rec.of("line").size(), c.ring);
        const Calls texts = rec.of("text");
        EXPECT_EQ(texts.empty() ? std::string() : texts[0], c.count);
        EXPECT_EQ(rec.of("icon").size(), std::string(c.look) == "none" ? 0u : 1u);
        if (c.ring == 20) {
            // The stroke is a ninth of the mark but at least 0.9: a mark of 12 gets 1.33, and one
            // of 8 would get 0.89 and so gets 0.90.
            const double t = std::max(c.size / 9, 0.9);
            char         thick[16];
            std::snprintf(thick, sizeof thick, " t%.2f 0.90", t);
            EXPECT_NE(rec.of("line")[0].find(thick), std::string::npos) << rec.of("line")[0];
        }
    }
}

TEST_F(ReadoutDraw, EachStatusKindDrawsItsPatternOverTheBox) {
    struct Case {
        int32_t     kind;
        const char* pattern;
        size_t      lines, fills;
        const char* first;
    };
    // A box at 10, 20 of 40 x 30; every loop steps by 7 (cracks by 10 and 9).
    const std::vector<Case> cases = {
        {10, "stripes", 10, 0, "line -20.00 49.00 10.00 21.00 #FF9A3C t1.00 0.28"},
        {0, "bars", 6, 0, "line 13.00 21.00 13.00 49.00 #7FD4FF t1.00 0.28"},
        {1, "cross", 48, 0, "line 12.00 24.00 16.00 24.00 #C9A2FF t1.00 0.28"},
        {3, "pluses", 48, 0, "line 12.00 24.00 16.00 24.00 #5FE07A t1.00 0.28"},
        // Row 23 is odd and starts 3.5 further right.
        {2, "embers", 0, 22, "fill 16.50 23.00 1.50 1.50 #FF8A3A 0.28 r0.75"},
        {4, "cracks", 12, 0, "line 14.00 25.00 17.00 29.00 #B6E04A t1.00 0.28"},
        {5, "hex", 10, 0, "line -20.00 49.00 10.00 21.00 #F2C94C t1.00 0.28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The drawing picks its pattern by the line's kind, so a changed mapping fails here by
        // name and not as a puzzling number of strokes below.
        ASSERT_STREQ(status_look_pattern(c.kind), c.pattern);
        ReadoutRecorder rec;
        draw_status_pattern(rec.painter(), status_line(c.kind, true, 0, 0), 10, 20, 40, 30);
        // The counts follow from the steps. Bars start at x = 13 and go by 7 up to 48, inside the
        // right edge at 50, which makes 6. Embers have rows at 23, 30, 37 and 44; the odd ones
        // hold 5 dots and the even ones 6, so 5 + 6 + 5 + 6 = 22.
        EXPECT_EQ(rec.of("line").size(), c.lines);
        EXPECT_EQ(rec.of("fill").size(), c.fills);
        ASSERT_FALSE(rec.calls().empty());
        EXPECT_EQ(rec.calls()[0], c.first);
    }
    // A kind without a colour of its own takes the side's.
    ReadoutRecorder rec;
    PortReadoutLine plain = status_line(10, false, 0, 0);
    // White stands for "no colour of its own" here. The line is a bad one, so the pattern turns to
    // the worse side's red, where kind 10 would otherwise give its orange.
    plain.kind_colour     = 0xFFFFFF;
    draw_status_pattern(rec.painter(), plain, 10, 20, 40, 30);
    ASSERT_FALSE(rec.calls().empty());
    EXPECT_NE(rec.calls()[0].find("#FF7A6A"), std::string::npos);
}

TEST_F(ReadoutDraw, TheReadoutAreaLiesRightOfOrBelowThePanelWhenTheDesignGivesRoom) {
    struct Case {
        int32_t w, h;
        int32_t held_w, held_h;
        bool    area;
        double  x, y, aw, ah;
    };
    // Sizes are held between 270 x 92 and 8192 x 8192. Right of the panel the area starts at 274
    // and ends 4 before the edge, so 400 gives 400 - 278 = 122. A width of 379 would give 101,
    // which is too narrow, so the area goes below: from 96 down, 6 in from either side, 379 - 12 =
    // 367 wide. Below, a height of 14 is enough and 13 is not. Where both would fit, as at 20000 x
    // 20000, the right side wins.
    const std::vector<Case> cases = {
        {300, 92, 300, 92, false, 0, 0, 0, 0},
        {300, 114, 300, 114, true, 6, 96, 288, 14},
        {300, 113, 300, 113, false, 0, 0, 0, 0},
        {400, 100, 400, 100, true, 274, 4, 122, 92},
        {379, 200, 379, 200, true, 6, 96, 367, 100},
        {100, 50, 270, 92, false, 0, 0, 0, 0},
        {-5, 1 << 30, 270, 8192, true, 6, 96, 258, 8092},
        {20000, 20000, 8192, 8192, true, 274, 4, 7914, 8184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        set_readout_area_size(c.w, c.h);
        EXPECT_EQ(readout_area_size().width, c.held_w);
        EXPECT_EQ(readout_area_size().height, c.held_h);
        double x = -1, y = -1, w = -1, h = -1;
        // The four results are compared only where an area is expected; without one, nothing is
        // asked of what they hold.
        ASSERT_EQ(readout_area(&x, &y, &w, &h), c.area);
        if (c.area) {
            EXPECT_EQ(std::vector<double>({x, y, w, h}), std::vector<double>({c.x, c.y, c.aw, c.ah}));
        }
    }
}

TEST_F(ReadoutDraw, TheAreaIsUsableForALineEachReadoutWithAnArea) {
    struct Case {
        const char* readout;
        int32_t     w, h;
        bool        usable;
    };
    // Both conditions are needed: the readout must ask for "a line each" and the size must leave
    // room for an area. Each of the last two cases lacks one of them.
    const std::vector<Case> cases = {
        {R"({"add": {"lines": {"in_huds": "a line each"}}})", 400, 100, true},
        {R"({"add": {"lines": {"in_huds": "a line each"}}})", 270, 92, false},
        {R"({})", 400, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readout);
        use(c.readout);
        set_readout_area_size(c.w, c.h);
        EXPECT_EQ(readout_area_usable(), c.usable);
    }
    // This differs from the "{}" case above, which is a readout that was read and merely leaves
    // the setting out. Here there is no readout in use, and the roomy size alone must not make the
    // area usable.
    PortReadout none;
    use_readout(std::move(none));
    set_readout_area_size(400, 100);
    EXPECT_FALSE(readout_area_usable()) << "no readout";
}

TEST_F(ReadoutDraw, SlotsAndStatsHaveTheirBoxesKeysAndNames) {
    struct Case {
        int32_t        index;
        ReadoutPartBox box;
        const char *   key, *name;
        bool           armour, cooldown;
    };
    // Indices 0 to 3 are the slots, 39 units apart: boxes of 36 with gaps of 3. Life and speed are
    // stats with a key and a name but an empty box. The indices just outside, -1 and 6, give empty
    // values, so callers can pass them.
    const std::vector<Case> cases = {
        {-1, {}, "", "", false, false},
        {0, {104, 51, 36, 36}, "armor", "Armour", true, false},
        {1, {143, 51, 36, 36}, "shields", "Shields", false, false},
        {2, {182, 51, 36, 36}, "damage", "Damage", false, false},
        {3, {221, 51, 36, 36}, "cooldown", "Cooldown", false, true},
        {4, {}, "life", "Life", false, false},
        {5, {}, "speed", "Speed", false, false},
        {6, {}, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(readout_slot_box(c.index), c.box);
        EXPECT_EQ(stat_key(c.index), c.key);
        EXPECT_EQ(stat_display_name(c.index), c.name);
        EXPECT_EQ(stat_is_armour(c.index), c.armour);
        EXPECT_EQ(stat_is_cooldown(c.index), c.cooldown);
    }
    // The answer for "no stat" is -1, an index that the table above shows to have no box, key or
    // name.
    EXPECT_EQ(readout_slot_stat(nullptr, 0), -1);
}

TEST_F(ReadoutDraw, NoDrawingOrAScaleNotAboveZeroDrawsNothing) {
    // With no painter the call has nothing to record; it just has to return.
    draw_readout(nullptr);
    ReadoutRecorder rec(0);
    draw_readout(rec.painter_pointer());
    ReadoutRecorder none(1);
    draw_readout(none.painter_pointer());  // no unit is shown
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_TRUE(none.calls().empty());
}

// The items a call adds to the front end's draw list.
using test_support::draw_list_items;

TEST_F(ReadoutDraw, TheLayerHostMapsUnitsOntoTheWindowAndScalesSizes) {
    // A readout unit is scaled by 1.5, moved by (154, 390), scaled by 2 and moved by (10, 20), in
    // that order. So x = 4 lands at 10 + (1.5 x 4 + 154) x 2 = 330. Sizes take the scales without
    // the offsets, 1.5 x 2 = 3 pixels a unit.
    const ReadoutLayerHost host{10, 20, 2, 154, 390, 1.5};
    EXPECT_DOUBLE_EQ(readout_layer_unit_scale(host), 3);
    const std::vector<PortDrawItem> fill =
        draw_list_items([&] { layer_fill_rect(host, 4, 6, 10, 8, 0xFF8000, 0.5, 2); });
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_FLOAT_EQ(fill[0].rect[0], 10 + (1.5f * 4 + 154) * 2);
    EXPECT_FLOAT_EQ(fill[0].rect[1], 20 + (1.5f * 6 + 390) * 2);
    EXPECT_FLOAT_EQ(fill[0].rect[2], 30);
    EXPECT_FLOAT_EQ(fill[0].rect[3], 24);
    EXPECT_FLOAT_EQ(fill[0].shape[0], 6) << "the radius scales too";
    EXPECT_FLOAT_EQ(fill[0].color[0], 1);
    EXPECT_NEAR(fill[0].color[1], 128 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(fill[0].color[3], 0.5f);

    struct Line {
        double thickness;
        float  pixels;
    };
    // At 3 pixels a unit a thickness of 0.1 would be 0.3 pixels and one of 0.2 would be 0.6; both
    // are raised to 1 so that thin strokes don't fade away.
    for (const Line& l : std::vector<Line>{{0.1, 1}, {0.2, 1}, {1, 3}, {2, 6}}) {
        SCOPED_TRACE(l.thickness);
        const std::vector<PortDrawItem> line =
            draw_list_items([&] { layer_stroke_line(host, 0, 0, 10, 0, 0xFFFFFF, l.thickness, 1); });
        ASSERT_EQ(line.size(), 1u);
        EXPECT_FLOAT_EQ(line[0].rect[3], l.pixels) << "at least a pixel";
        EXPECT_FLOAT_EQ(line[0].rect[2], 30);
    }
}

TEST_F(ReadoutDraw, TheLayerHostPlacesTextByTheFontsMiddleAndMeasuresInUnits) {
    const ReadoutLayerHost host{10, 20, 2, 154, 390, 1.5};
    const double           scale  = readout_layer_unit_scale(host);
    // The font is asked for at its size in pixels, 8 units x 3 = 24, and the measured width is
    // divided by 3 again to come back to units.
    const float            pixels = 8 * 3;
    float                  ascent = 0, descent = 0, gap = 0;
    font_vmetrics(kFontText, pixels, &ascent, &descent, &gap);
    const float x     = 10 + (1.5f * 5 + 154) * 2;
    const float y     = 20 + (1.5f * 7 + 390) * 2;
    const float width = text_width(kFontText, pixels, 0, "Ford", -1);
    ASSERT_GT(width, 0);
    EXPECT_NEAR(readout_measure_text("Ford", 8, false, scale), width / 3, 1e-4);
    EXPECT_NEAR(readout_measure_text("Ford", 8, true, scale),
                text_width(kFontBold, pixels, 0, "Ford", -1) / 3, 1e-4);
    struct Case {
        int32_t align;
        float   left;
    };
    // The given x is the text's left end, middle or right end for alignment 0, 1 and 2. The given
    // y is the middle of the line, so the baseline that draw_text takes lies (ascent + descent) /
    // 2 further down.
    for (const Case& c : std::vector<Case>{{0, x}, {1, x - width / 2}, {2, x - width}}) {
        SCOPED_TRACE(c.align);
        const std::vector<PortDrawItem> got =
            draw_list_items([&] { layer_put_text(host, "Ford", 5, 7, 8, 0xE4EEF6, 1, c.align, false); });
        const std::vector<PortDrawItem> want = draw_list_items([&] {
            draw_text(c.left, y + (ascent + descent) / 2, kFontText, pixels, 0, rgb_colour(0xE4EEF6, 1),
                      "Ford", -1, -1);
        });
        // Equal counts keep the loop's index valid for both lists, and the check for an empty list
        // keeps the loop from passing without having compared a thing.
        ASSERT_EQ(got.size(), want.size());
        ASSERT_FALSE(got.empty());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].rect[0], want[i].rect[0]);
            EXPECT_FLOAT_EQ(got[i].rect[1], want[i].rect[1]);
        }
    }
    // A scale of 0 can't be divided by, so measuring falls back to the plain pixel size, while
    // drawing with the same host adds no items.
    const ReadoutLayerHost flat{0, 0, 0, 0, 0, 1};
    EXPECT_NEAR(readout_measure_text("Ford", 8, false, readout_layer_unit_scale(flat)),
                text_width(kFontText, 8, 0, "Ford", -1), 1e-4)
        << "without a scale the width is in pixels";
    EXPECT_TRUE(draw_list_items([&] { layer_put_text(flat, "Ford", 0, 0, 8, 0xFFFFFF, 1, 0, false); }).empty());
}

TEST_F(ReadoutDraw, TheLayerHostDrawsAGlyphsPolylinesAtATenthOfItsSize) {
    const ReadoutLayerHost     host{0, 0, 2, 0, 0, 1};
    const std::vector<uint8_t> glyph    = status_look_glyph(0);
    size_t                     segments = 0;
    // A glyph is a run of polylines, each a count of points followed by that many x, y pairs, and
    // a count of 0 ends it. A polyline of n points takes 1 + 2n bytes and draws n - 1 segments, so
    // a count of 3 moves on by 7 bytes and adds 2.
    for (size_t i = 0; i < glyph.size() && glyph[i] != 0; i += 1 + size_t(glyph[i]) * 2) {
        segments += glyph[i] - 1;
    }
    ASSERT_GT(segments, 0u);
    const std::vector<PortDrawItem> big = draw_list_items([&] { layer_draw_icon(host, 0, 0, 0, 16, 0x7FD4FF, 1); });
    EXPECT_EQ(big.size(), segments);
    for (const PortDrawItem& item : big) {
        EXPECT_FLOAT_EQ(std::min(item.rect[2], item.rect[3]), 3.2f) << "16 x 0.1 x 2 pixels";
    }
    // At size 2 the stroke would be 2 x 0.1 x 2 = 0.4 pixels and is raised to 1. A segment may now
    // be shorter than its stroke is thick, so the smaller side no longer tells the thickness and
    // either side may be the 1.
    const std::vector<PortDrawItem> small = draw_list_items([&] { layer_draw_icon(host, 0, 0, 0, 2, 0x7FD4FF, 1); });
    ASSERT_EQ(small.size(), segments);
    for (const PortDrawItem& item : small) {
        // A line's rectangle is its length by its thickness (across for an upright one).
        EXPECT_TRUE(item.rect[2] == 1.0f || item.rect[3] == 1.0f) << item.rect[2] << " x " << item.rect[3];
    }
    EXPECT_TRUE(draw_list_items([&] { layer_draw_icon(host, 0, 0, 0, 0, 0x7FD4FF, 1); }).empty());
}

TEST_F(ReadoutDraw, TheLayerIsTheReadoutAt270WithItsSwitchAndDrawingOnly) {
    const LayerDescriptor* layer = readout_layer_descriptor();
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->name, "readout");
    EXPECT_EQ(layer->order, 270);
    EXPECT_EQ(layer->flags, 0u);
    EXPECT_EQ(layer->active, &readout_layer_active);
    EXPECT_EQ(layer->draw, &readout_layer_draw);
    // The handlers from here on are null because the layer takes no part in input or messages; one
    // that gains a handler has to change here too.
    EXPECT_EQ(layer->view, nullptr);
    EXPECT_EQ(layer->input, nullptr);
    EXPECT_EQ(layer->message, nullptr);
    EXPECT_EQ(layer->key, nullptr);
    EXPECT_EQ(layer->pointer, nullptr);
    EXPECT_EQ(layer->wheel, nullptr);
    EXPECT_EQ(hud_readout_hook(), &draw_readout_on_canvas) << "the HUD draws the readout through its canvas";
}

TEST_F(ReadoutDraw, TheLayerIsOffAndDrawsNothingOutsideAGame) {
    EXPECT_FALSE(readout_layer_active());
    // The draw function is called although the layer is off, so it has to check for itself: it
    // returns false and leaves the draw list as it was.
    EXPECT_TRUE(
        draw_list_items([] { EXPECT_FALSE(readout_layer_draw(1920, 1080, 0, 0, 1920, 1080)); }).empty());
}

}  // namespace

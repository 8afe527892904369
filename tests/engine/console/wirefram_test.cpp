// The wireframe colours over a table of hit points, shields and seeds, and the wireframe control drawing
// the shown unit's frame through them with the remap given back.
#include <gtest/gtest.h>

#include <array>

#include "engine/console/wirefram.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/console_stage.h"

namespace {

using Wireframe = console_stage::ConsoleStage;

constexpr int kType = unit_scene::kSoldier;

// The soldier's type given a maximum of 90 hit points and, when asked, 70 shields; put back afterwards.
class TypeValues {
public:
    // The two tables use different units: hit points go in as 8.8 fixed point (90 * 256), shields
    // as whole points (70), while a unit's own shields are 8.8 as well. The initialisers run
    // before the body, so the old values are kept before they are overwritten. Passing 0 shields
    // also switches the type's shield flag off.
    TypeValues(int32_t hit_points, int32_t shields)
        : hp_(units_dat.hit_points[kType]),
          shields_(units_dat.shields[kType]),
          enabled_(units_dat.shields_enabled[kType]) {
        units_dat.hit_points[kType]      = hit_points;
        units_dat.shields[kType]         = static_cast<uint16_t>(shields);
        units_dat.shields_enabled[kType] = shields > 0 ? 1 : 0;
    }
    // units_dat is shared by all tests, so the values go back when the object leaves its scope,
    // which also happens when an ASSERT returns early.
    ~TypeValues() {
        units_dat.hit_points[kType]      = hp_;
        units_dat.shields[kType]         = shields_;
        units_dat.shields_enabled[kType] = enabled_;
    }

private:
    int32_t  hp_;
    uint16_t shields_;
    uint8_t  enabled_;
};

using Slots = std::array<int, 10>;  // twire colour numbers of 192, 193, 208..211, 216..219

// Works backwards from the remap to colour numbers: the first two entries are the shield pair, the
// next four the damage segments and the last four the fill.
Slots slots_now() {
    const int where[10] = {192, 193, 208, 209, 210, 211, 216, 217, 218, 219};
    Slots     out{};
    for (int i = 0; i < 10; ++i) {
        // -1 stays where the remap value matches no wire colour, so such an entry cannot pass for
        // colour 0.
        out[i] = -1;
        for (int n = 0; n < kWireColourCount; ++n) {
            if (draw_remap[where[i]] == fixture::wire_colour(n)) {
                out[i] = n;
                break;
            }
        }
    }
    return out;
}

// The row counts ninths of the maximum: 30 of 90 gives row 3, 40 of 90 gives row 4. The seed holds
// a start position for each segment in two bits, lowest first, so 6 reads as 2, 1, 0, 0. The row's
// 10 goes to segment 2, the zeros to 1 and 0, and the last zero finds 0 taken and moves on to 3.
// With 0xFF all start at 3: the first 10 lands there, the second wraps round to 0, and the ones
// fill 1 and 2.
TEST_F(Wireframe, ColoursFollowHitPointsShieldsAndTheSeed) {
    const TypeValues values(90 * 256, 70);
    CUnit*           u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    struct Case {
        int32_t     hit_points;  // 8.8
        int32_t     shields;     // 8.8
        uint8_t     seed;
        Slots       expected;
        const char* what;
    };
    const Case cases[] = {
        {90 * 256, 70 * 256, 0, {3, 4, 1, 1, 1, 1, 0, 1, 18, 10}, "full: row 9, shield pair 7, fill 5"},
        {9 * 256, 0, 0, {2, 2, 10, 10, 10, 10, 14, 6, 7, 8}, "under a ninth: row 0, fill 0, no shields"},
        {180 * 256, 140 * 256, 0, {3, 4, 1, 1, 1, 1, 0, 1, 18, 10}, "past the maximum counts as full"},
        // Row 3 of table B (10, 0, 0, 0); the seed 6 starts the segments at 2, 1, 0, 0.
        {30 * 256, 35 * 256, 6, {7, 8, 0, 0, 10, 0, 19, 11, 13, 6}, "table B, segments by the seed"},
        // Row 4 of table A (10, 10, 1, 1); the seed 0xFF starts every segment at 3.
        {40 * 256, 10 * 256, 0xFF, {9, 2, 10, 1, 1, 10, 19, 11, 10, 16}, "table A, the next free segment"},
        {1, 0, 0, {2, 2, 10, 10, 10, 10, 14, 6, 7, 8}, "one 256th of a point shows as one"},
    };
    for (const Case& c : cases) {
        u->hit_points       = c.hit_points;
        u->shields          = c.shields;
        u->wireframe_random = c.seed;
        set_wireframe_colours(u);
        EXPECT_EQ(slots_now(), c.expected) << c.what;
        // Each case starts from a neutral remap, so colours left from the case before cannot
        // satisfy the next one.
        reset_wireframe_colours();
        for (int slot : {192, 193, 208, 211, 216, 219}) {
            EXPECT_EQ(draw_remap[slot], slot) << "neutral again";
        }
    }
}

TEST_F(Wireframe, ATypeWithoutShieldsAndAMaximumOfZero) {
    const TypeValues values(0, 0);
    CUnit*           u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    u->hit_points       = 5 * 256;
    u->wireframe_random = 0;
    set_wireframe_colours(u);
    // A maximum of 0 is the unit's own hit points: full.
    EXPECT_EQ(slots_now(), (Slots{2, 2, 1, 1, 1, 1, 0, 1, 18, 10}));
    u->hit_points = 0;
    // Nothing is reset between the two calls, so the second has to overwrite the full colours
    // itself. With 0 of 0 hit points the result is the lowest row, not full.
    set_wireframe_colours(u);
    EXPECT_EQ(slots_now(), (Slots{2, 2, 10, 10, 10, 10, 14, 6, 7, 8}));
    reset_wireframe_colours();
}

// The handler is installed on the init event, and the event still goes on to dialog_proc like the
// others.
int wireframe_host_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        // Being static, the table outlives this call, so a pointer kept to it stays valid.
        static const ControlProc handlers[] = {wireframe_control_proc};
        dialog_set_control_handlers(dialog, handlers, 1);
    }
    return dialog_proc(dialog, event);
}

TEST_F(Wireframe, TheControlDrawsTheShownUnitsFrameCentredThroughItsColours) {
    const TypeValues values(90 * 256, 70);
    CUnit*           u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    u->hit_points       = 90 * 256;
    // The type has 70 shields but the unit has none left, so the shield pair takes colour 2.
    u->shields          = 0;
    u->wireframe_random = 0;
    // Rectangles include their last pixel: 4 to 23 makes a control 20 pixels wide and high.
    DialogControl* host = dialog_test::load_row(
        {dialog_test::root(200, 100, 40, 40), dialog_test::ctl(1, kCtrlImage, 4, 4, 23, 23, 0)});
    dialog_open(host, wireframe_host_proc);
    // Opening the host is what makes the control known to the wireframe code; once the host is
    // closed, wireframe_control() is null again.
    ASSERT_EQ(wireframe_control(), dialog_find_control(host, 1));

    set_console_shown_unit(nullptr);
    wireframe_refresh();
    EXPECT_EQ(wireframe_control()->flags & kCtrlVisible, 0u) << "hidden without a shown unit";
    set_console_shown_unit(u);
    wireframe_refresh();
    EXPECT_NE(wireframe_control()->flags & kCtrlVisible, 0u);
    EXPECT_EQ(wireframe_control()->user, u);
    refresh_screen();
    // A 12-pixel frame in a 20-pixel control sits 4 pixels in.
    const int x = 200 + 4 + 4;
    const int y = 100 + 4 + 4 + 3;
    // The four samples lie on one line of the frame and hit in turn a shield, a segment, a fill
    // and a plain pixel; the plain one keeps its own value, which tells the frame of this type.
    EXPECT_EQ(pixel(x + 0, y), fixture::wire_colour(2)) << "no shields";
    EXPECT_EQ(pixel(x + 2, y), fixture::wire_colour(1)) << "a whole damage segment";
    EXPECT_EQ(pixel(x + 6, y), fixture::wire_colour(0)) << "full fill";
    EXPECT_EQ(pixel(x + 10, y), 1 + kType % 100) << "the type's frame";
    // The remap is global, so colours left in it would tint whatever is drawn through it next.
    EXPECT_EQ(draw_remap[208], 208) << "the remap given back after drawing";
    set_console_shown_unit(nullptr);
    dialog_close(host);
    EXPECT_EQ(wireframe_control(), nullptr);
}

}  // namespace

// The UI kit over the layout engine: unbalanced code reported (stray closes once per code place, leaks with
// their count), clicks that need press and release on one element, double clicks by the clock, wheel notches
// carried over, labels fitted to their element, design sizes into pixels, and the render commands as draw
// items: borders as one outline or square bars, the text's baseline centred in its line, the halo's twelve
// copies, scissors as clips, custom painters, and zooms applied to the smallest box that holds a command.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/data_folder.h"

namespace {

// A listener is a bare function pointer with no context argument, so the running test's lines are
// reached through this pointer. It is set in SetUp and null between tests, when collect_line drops
// what it is given.
std::vector<std::string>* kit_lines = nullptr;
void                      collect_line(const char* line) {
                         if (kit_lines != nullptr) {
                             kit_lines->emplace_back(line);
    }
}

// The time behind ui_double_click. The fixture does not reset it, so a test that depends on time
// sets it before each call.
uint64_t fake_ms = 0;
uint64_t read_fake_ms() {
    return fake_ms;
}

const PortColour kWhite{1, 1, 1, 1};

// Each test starts from a fresh 1920 x 1080 frame (UI scale 1), no input, nothing open.
class UiKit : public ::testing::Test {
protected:
    void SetUp() override {
        kit_lines = &lines;
        set_ui_log_listener(&collect_line);
        set_ui_click_clock(&read_fake_ms);
        ui_frame_input() = {};
        ui_layout_reset();
        // The pointer is tested against the last frame's boxes: one empty frame forgets the ones another
        // test laid out.
        frame([] {});
        // Drops what the resets and the empty frame may have logged, so that tests can count lines
        // from zero.
        lines.clear();
    }
    // The listener goes before the fixture does: `lines` dies with it, and a later log line must
    // not reach a dangling pointer.
    void TearDown() override {
        set_ui_log_listener(nullptr);
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        kit_lines = nullptr;
    }
    // One frame: the stores emptied, the input given, the screens' elements declared, the items drawn.
    void frame(const std::function<void()>& build, float px = 0, float py = 0, bool pressed = false,
               bool released = false, int32_t width = 1920, int32_t height = 1080) {
        // Only the pointer and the two button flags are overwritten here. The wheel and the keys
        // stay as the test left them until TearDown clears the input.
        PortUiInput& in = ui_frame_input();
        in.pointerX     = px;
        in.pointerY     = py;
        in.leftPressed  = pressed;
        in.leftReleased = released;
        // The order matters: the stores are emptied before `build` fills them, the drawing size is
        // known before the layout begins, and the draw items are complete only after
        // ui_end_layout. Questions asked inside `build`, such as ui_clicked, are therefore
        // answered from the boxes of the frame before.
        ui_frame_stores_reset();
        ui_draw_begin(width, height);
        ui_begin_frame(px, py, pressed);
        build();
        ui_end_layout();
    }
    // Copies the draw list, so that a test keeps its values when a later frame fills the list
    // again.
    std::vector<PortDrawItem> items() const {
        int32_t             n     = 0;
        const PortDrawItem* first = draw_items(&n);
        return {first, first + n};
    }
    std::vector<std::string> lines;

private:
    test_support::TestDataFolder data_;  // the front log's lines land in the test's own folder
};

// A filled box attached to the root with its top left corner at (x, 0). Sizes go in as pixels,
// with no scaling. Only the top left radius is set; the border test shows it serving for the whole
// outline.
PortUiElement box(const char* name, float x, float w, float h, float r = 0) {
    PortUiElement d        = ui_decl(name, 0);
    d.layout.width         = ui_fixed(w);
    d.layout.height        = ui_fixed(h);
    d.floating             = {};
    d.floating.offsetX     = x;
    d.floating.attachTo    = kUiAttachRoot;
    d.backgroundColour     = ui_colour({0.2f, 0.4f, 0.6f, 1});
    d.cornerRadius.topLeft = r;
    return d;
}

void leaf(const PortUiElement& d) {
    ui_open(d);
    ui_close();
}

// Two places in the code that close with nothing open.
__attribute__((noinline)) void stray_close_twice_from_one_place() {
    // Both closes come from the same call in the source, which is what makes them one place in the
    // log. The function is kept out of line so that this place stays apart from its callers.
    for (int i = 0; i < 2; ++i) {
        ui_close();
    }
}
// A separate function, also out of line, so that its close has a different code address and counts
// as a second place.
__attribute__((noinline)) void stray_close_from_another_place() {
    ui_close();
}

TEST_F(UiKit, UnbalancedCodeIsLoggedOncePerPlaceAndLeaksWithTheirCount) {
    frame([&] { stray_close_twice_from_one_place(); });
    ASSERT_EQ(lines.size(), 1u) << "two closes from one place: one line";
    const std::string program = "layout: a Close with nothing open, from test_port+0x";
    // rfind with position 0 is a starts-with test: the offset after "0x" depends on the build and
    // cannot be spelled out.
    EXPECT_EQ(lines[0].rfind(program, 0), 0u) << lines[0];
    // `lines` is deliberately not cleared before this frame. The first place closes again and must
    // add nothing, so the count rises from 1 to 2 and not to 3, which shows that reported places
    // are remembered across frames.
    frame([&] {
        stray_close_twice_from_one_place();
        stray_close_from_another_place();
    });
    ASSERT_EQ(lines.size(), 2u) << "a second place: a second line, the first place not again";
    EXPECT_EQ(lines[1].rfind(program, 0), 0u) << lines[1];
    EXPECT_NE(lines[0], lines[1]) << "the places' offsets differ";

    struct Leak {
        int         opens, closes;
        // The whole line expected. Its number is opens minus closes: 3 - 1 gives "2 elements", 2 -
        // 1 gives the singular "1 element", and 2 - 2 gives no line.
        const char* said;  // null: nothing
    };
    const Leak leaks[] = {
        {3, 1, "layout: options left 2 elements open"},
        {2, 1, "layout: options left 1 element open"},
        {2, 2, nullptr},
    };
    for (const Leak& leak : leaks) {
        lines.clear();
        frame([&] {
            for (int i = 0; i < leak.opens; ++i) {
                // A null name makes an anonymous element, so opening several does not add a line
                // about a shared id to the count below.
                ui_open(ui_decl(nullptr, 0));
            }
            for (int i = 0; i < leak.closes; ++i) {
                ui_close();
            }
            // The check only reports: for 3 opens and 1 close the count is still 2 afterwards.
            // ui_layout_reset is what brings it to 0, before `frame` goes on to end the layout.
            ui_layout_leak_check("options");
            EXPECT_EQ(ui_open_count(), leak.opens - leak.closes);
            ui_layout_reset();
            EXPECT_EQ(ui_open_count(), 0);
        });
        if (leak.said == nullptr) {
            // lines.front() is evaluated only when the expectation fails, that is, when there is a
            // line to show.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], leak.said);
        }
    }
}

TEST_F(UiKit, TheLayoutsTroublesBecomeClayLinesOnceAFrame) {
    // The second pass expects the line again: unlike a stray close, this trouble is held back
    // within a frame but not across frames.
    for (int f = 0; f < 2; ++f) {
        lines.clear();
        frame([] {
            for (int i = 0; i < 3; ++i) {
                // The same name and index give all three elements one id, although they stand
                // apart at x = 0, 20 and 40. Two repeats still make a single line.
                leaf(box("twin", float(i) * 20, 10, 10));
            }
        });
        ASSERT_EQ(lines.size(), 1u) << "frame " << f;
        EXPECT_EQ(lines[0].rfind("clay: two elements share the id of \"twin\"", 0), 0u) << lines[0];
    }
}

TEST_F(UiKit, AClickNeedsThePressAndTheReleaseOnOneElement) {
    // btnA covers x from 0 to 100 and btnB from 200 to 300, both from y = 0 to 50. With the
    // pointer at y = 10, x = 50 is on A, 250 on B and 600 on neither.
    const auto buttons = [] {
        leaf(box("btnA", 0, 100, 50));
        leaf(box("btnB", 200, 100, 50));
    };
    const PortUiId a = ui_id("btnA", 0), b = ui_id("btnB", 0);
    struct Step {
        const char* what;
        float       x;
        bool        pressed, released;
        bool        a_clicked, b_clicked;
    };
    // The steps are one sequence, and their order carries meaning: a press in one frame is
    // remembered for the release in a later one. The first step clicks nothing although it presses
    // and releases over A, because the frame before it laid out no boxes.
    const Step steps[] = {
        {"laid out: nothing is known yet", 50, true, true, false, false},
        {"press on A", 50, true, false, false, false},
        {"release on B", 250, false, true, false, false},
        {"press and release on B in one frame", 250, true, true, false, true},
        {"press on A again", 50, true, false, false, false},
        {"release on A", 50, false, true, true, false},
        {"release outside after pressing on B", 250, true, false, false, false},
        {"... the release", 600, false, true, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        bool got_a = false, got_b = false;
        frame(
            [&] {
                // The buttons are declared in every step, also when nothing is pressed, because
                // the next step tests the pointer against this frame's boxes.
                buttons();
                got_a = ui_clicked(a);
                got_b = ui_clicked(b);
            },
            s.x, 10, s.pressed, s.released);
        EXPECT_EQ(got_a, s.a_clicked);
        EXPECT_EQ(got_b, s.b_clicked);
    }
    EXPECT_FALSE(ui_pointer_over(ui_id("nothing", 0))) << "an element never laid out is never hovered";
}

TEST_F(UiKit, DoubleClicksAreTwoClicksOnOneItemWithin450Ms) {
    // The same name with different indexes makes two separate items, as for the rows of a list.
    const PortUiId row = ui_id("maprow", 3), other = ui_id("maprow", 4);
    struct Click {
        const char* what;
        uint64_t    at;
        PortUiId    on;
        bool        doubled;
    };
    // Each click is measured from the one before. 10449 - 10000 = 449 makes a double click and
    // uses up the pair, so 10549 counts as a first click though only 100 ms have passed. 10999 -
    // 10549 = 450 is no longer within the time. A click on another item starts a new pair with
    // that item.
    const Click clicks[] = {
        {"a first click", 10000, row, false},
        {"449 ms later", 10449, row, true},
        {"a third click 100 ms later starts over", 10549, row, false},
        {"450 ms after that is too late", 10999, row, false},
        {"another item within the time", 11100, other, false},
        {"and the same item again", 11200, other, true},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.what);
        fake_ms = c.at;
        EXPECT_EQ(ui_double_click(c.on), c.doubled);
    }
}

TEST_F(UiKit, WheelNotchesCarryTheirRemainderAndScrollingIsInPixels) {
    PortUiInput& in = ui_frame_input();
    struct Turn {
        int32_t wheel;
        bool    hovered;
        int32_t steps;
    };
    // A notch is 120 units, and with sign 1 turning towards the user (negative) counts forward:
    // -60 gives 0 and keeps -60, the next -60 completes -120 and gives 1. Had the -60 without
    // hover been kept, the 240 would have shrunk to 180 and given -1 instead of -2.
    const Turn turns[] = {
        {-60, true, 0},  {-60, true, 1},  // half notches towards the user add up
        {-60, false, 0},                  // not hovered: nothing, nothing kept
        {240, true, -2}, {0, true, 0},
    };
    for (const Turn& t : turns) {
        in.wheel = t.wheel;
        EXPECT_EQ(ui_wheel_steps(t.hovered, 1), t.steps) << t.wheel << (t.hovered ? " hovered" : "");
    }
    in.wheel = 120;
    EXPECT_EQ(ui_wheel_steps(true, -1), 1) << "sign -1: away from the user is forward";
    in.wheel = -120;
    EXPECT_EQ(ui_wheel_steps(true, -1), -1);
    in.wheel = 180;
    // Scrolling does not wait for whole notches: 180 / 120 = 1.5 notches at 40 pixels each is 60,
    // with the sign turned.
    EXPECT_FLOAT_EQ(ui_wheel_scroll(true, 40), -60);
    EXPECT_FLOAT_EQ(ui_wheel_scroll(false, 40), 0);
    in.wheel = 0;
}

TEST_F(UiKit, LabelsShrinkInStepsOf5PercentToFitButNeverBelow60) {
    ui_draw_begin(1920, 1080);
    const char* label = "Skirmish Options";
    const float size = 30, natural = text_width(kFontText, 30, 0, label, -1);
    ASSERT_GT(natural, 100);
    struct Case {
        const char* what;
        // The room for the text is natural / share, so 1.3 leaves about 77 % of the width the
        // label needs and 10 leaves a tenth of it.
        float       share;  // of the element's width that the label needs at its design size
        bool        shrinks;
        bool        at_floor;
    };
    const Case cases[] = {
        {"needing 70 %", 0.7f, false, false},
        {"needing 130 %", 1.3f, true, false},
        {"needing ten times", 10.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortUiElement d  = ui_decl("label", 0);
        // The element is made wider by exactly what the call below takes off again: 8 on each side
        // and 4 more, 20 in all. What remains for the text is natural / share.
        d.layout.width   = ui_fixed(natural / c.share + 2 * 8 + 4);
        const float got  = ui_fit_text_size(d, label, kFontText, size, 0, 8, 4);
        const float room = natural / c.share;
        if (!c.shrinks) {
            EXPECT_EQ(got, size);
            continue;
        }
        if (c.at_floor) {
            // The floor wins over fitting: 30 x 0.6 = 18 is returned although the label is still
            // far too wide for a tenth of its width.
            EXPECT_FLOAT_EQ(got, size * 0.6f);
            continue;
        }
        EXPECT_LT(got, size);
        // Measured at the rounded size, since the returned one may be fractional while glyphs are
        // taken at whole pixel sizes.
        EXPECT_LE(text_width(kFontText, std::round(got), 0, label, -1), room) << got;
        // Dividing by 0.95 undoes the last step. That size must overflow, or the search went one
        // step too far.
        EXPECT_GT(text_width(kFontText, std::round(got / 0.95f), 0, label, -1), room)
            << "the largest step that fits";
        // Solves got = size x 0.95^steps for the steps: 27.075 from 30 gives 2. The tolerance
        // below covers float rounding.
        const float steps = std::log(got / size) / std::log(0.95f);
        EXPECT_NEAR(steps, std::round(steps), 1e-3) << "whole steps of 0.95";
    }
    // An element the last layout does not know keeps the size; one it knows is measured there.
    EXPECT_EQ(ui_fit_text_size(ui_decl("never laid out", 0), label, kFontText, size, 0, 0, 0), size);
    frame([&] { leaf(box("narrow", 0, natural / 2, 20)); });
    PortUiElement known = ui_decl("narrow", 0);
    // A growing width says nothing about pixels, so the room can only come from the box of the
    // same id in the frame above, which is half of what the label needs.
    known.layout.width  = ui_grow();
    EXPECT_LT(ui_fit_text_size(known, label, kFontText, size, 0, 0, 0), size);
}

TEST_F(UiKit, DesignSizesBecomePixelsByTheScale) {
    ui_draw_begin(960, 540);  // scale 0.5
    // 7 x 0.5 = 3.5, rounded up to a whole pixel.
    EXPECT_EQ(ui_px(7), 4);
    // Both results are 9, but by different sums: 10 x 0.9 here, with the half-size window not
    // showing in it, and 20 x 0.9 x 0.5 for the font size below.
    EXPECT_FLOAT_EQ(ui_scale(10), 9);
    EXPECT_FLOAT_EQ(ui_font_size(20), 9);
    // The arguments are left, right, top, bottom. 3 x 0.5 = 1.5 rounds to 2.
    const PortUiPadding p = ui_padding(3, 0, -2, std::nanf(""));
    EXPECT_EQ(p.left, 2);
    EXPECT_EQ(p.right, 0);
    EXPECT_EQ(p.top, 0) << "negative: nothing";
    EXPECT_EQ(p.bottom, 0) << "NaN: nothing";
    // 0.4 x 0.5 = 0.2 would round away to nothing, so a width above zero is raised to 1, while 0
    // and negative widths stay 0. The 6 becomes 3.
    const PortUiBorder b = ui_border({1, 0.5f, 0, 1}, 0.4f, 0, -1, 6);
    EXPECT_EQ(b.width.left, 1) << "a thin border keeps one pixel";
    EXPECT_EQ(b.width.right, 0);
    EXPECT_EQ(b.width.top, 0);
    EXPECT_EQ(b.width.bottom, 3);
    EXPECT_EQ(b.width.betweenChildren, 0);
    // Layout colours run from 0 to 255, not from 0 to 1: 0.5 x 255 = 127.5.
    EXPECT_FLOAT_EQ(b.colour.g, 127.5f);
    // The sizing helpers keep their number as given, even at scale 0.5, so callers pass pixels
    // that are already scaled.
    const PortUiSizing f = ui_fixed(12), g = ui_grow(), m = ui_fit_max(30);
    EXPECT_EQ(f.kind, kUiSizeFixed);
    EXPECT_EQ(f.min, 12);
    EXPECT_EQ(f.max, 12);
    EXPECT_EQ(g.kind, kUiSizeGrow);
    EXPECT_EQ(g.max, 0);
    EXPECT_EQ(m.kind, kUiSizeFit);
    EXPECT_EQ(m.max, 30);
    const PortUiElement fl = ui_floating_decl("tip", 2, 5, -6, 7, 3, 5);
    EXPECT_EQ(fl.id.id, ui_id("tip", 2).id);
    EXPECT_EQ(fl.floating.attachTo, kUiAttachParent);
    EXPECT_EQ(fl.floating.offsetY, -6);
    EXPECT_EQ(fl.floating.zIndex, 7);
    EXPECT_EQ(fl.floating.elementAttach, 3);
    EXPECT_EQ(fl.floating.parentAttach, 5);
    EXPECT_EQ(ui_decl(nullptr, 4).id.id, 0u) << "anonymous";
}

// A screen's text of design size 20 in a half-size window is drawn at 9 pixels (20 x 0.9 x 0.5), the size
// the window's scale gives once: taken through ui_font_size first it would be scaled again to 4.5.
TEST_F(UiKit, WordsAreScaledToTheWindowOnce) {
    // The pixel sizes are 20 x 0.9 x scale, with scales of 0.5, 1 and 4/3: 9, 18 and 24.
    for (const auto& [width, height, pixels] :
         {std::tuple{960, 540, 9}, std::tuple{1920, 1080, 18}, std::tuple{2560, 1440, 24}}) {
        SCOPED_TRACE(width);
        frame(
            [] {
                ui_open(ui_decl("words", 0));
                ui_words("H", kFontText, 20, {1, 1, 1, 1}, 0, kUiWrapNever);
                ui_close();
            },
            0, 0, false, false, width, height);
        const std::vector<PortDrawItem> got = items();
        ASSERT_EQ(got.size(), 1u);
        // The item's size is compared with the cached glyph of the expected pixel size, so a size
        // scaled twice shows up as a smaller glyph.
        const CachedGlyph* g = glyph_lookup(kFontText, pixels, 'H');
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(got[0].rect[3], float(g->height));
        EXPECT_FLOAT_EQ(got[0].rect[2], float(g->width));
    }
}

TEST_F(UiKit, BordersAreOneOutlineOrSquareBars) {
    struct Case {
        const char*               what;
        float                     l, r, t, b, radius;
        std::vector<PortDrawItem> want;  // rect and kind only
    };
    // Builds an expected item. The defaults describe a plain square bar; the outline case passes
    // its kind, thickness and radius.
    auto bar = [](float x, float y, float w, float h, float kind = kUiFilled, float param = 0,
                  float radius = 0) {
        PortDrawItem it{};
        it.rect[0]  = x;
        it.rect[1]  = y;
        it.rect[2]  = w;
        it.rect[3]  = h;
        it.shape[0] = radius;
        it.shape[1] = param;
        it.shape[2] = kind;
        return it;
    };
    // Equal sides with a radius become one outline item that carries the thickness. Anything else
    // is cut into bars in the order top, bottom, left, right, leaving out sides of width 0. The
    // corners belong to the top and bottom bars, so nothing is drawn twice: with 2 on each side of
    // a height of 40, the side bars start at y = 2 and are 36 high; without a top they start at 0
    // and are 38 high.
    const Case cases[] = {
        {"2, 2, 2, 2 with radius 8", 2, 2, 2, 2, 8, {bar(10, 0, 100, 40, kUiBorder, 2, 8)}},
        {"2, 2, 0, 2 with radius 8",
         2,
         2,
         0,
         2,
         8,
         {bar(10, 38, 100, 2), bar(10, 0, 2, 38), bar(108, 0, 2, 38)}},
        {"2, 2, 2, 2 square",
         2,
         2,
         2,
         2,
         0,
         {bar(10, 0, 100, 2), bar(10, 38, 100, 2), bar(10, 2, 2, 36), bar(108, 2, 2, 36)}},
        {"none", 0, 0, 0, 0, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame([&] {
            PortUiElement d    = box("framed", 10, 100, 40, c.radius);
            // Without a fill the items are the border's alone, and the counts and indexes below
            // hold.
            d.backgroundColour = {};
            d.border           = ui_border({1, 1, 0, 1}, c.l, c.r, c.t, c.b);
            leaf(d);
        });
        const std::vector<PortDrawItem> got = items();
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(got[i].rect[k], c.want[i].rect[k]) << "item " << i << " rect " << k;
            }
            EXPECT_EQ(got[i].shape[0], c.want[i].shape[0]) << "radius of item " << i;
            EXPECT_EQ(got[i].shape[1], c.want[i].shape[1]) << "thickness of item " << i;
            EXPECT_EQ(got[i].shape[2], c.want[i].shape[2]) << "kind of item " << i;
            // The border is yellow, with no blue, while the fill that `box` sets has 0.6 of it, so
            // this tells the two apart.
            EXPECT_EQ(got[i].color[2], 0) << "the border's colour";
        }
    }
}

TEST_F(UiKit, TextSitsOnABaselineCentredInItsLineAndHaloesGlowAroundIt) {
    const PortColour text_colour{1, 1, 1, 0.5f};
    const PortColour halo{0, 0.5f, 1, 0.8f};
    ui_set_halo_colour(halo);
    for (const bool with_halo : {false, true}) {
        SCOPED_TRACE(with_halo ? "with the halo" : "plain");
        frame([&] {
            PortUiElement d = ui_decl("caption", 0);
            ui_open(d);
            // A line three times the size, so that centring moves the baseline well below the top.
            (with_halo ? ui_text_halo : ui_text)("H", kFontText, 20, 0, text_colour, -1, 3, kUiWrapWords);
            ui_close();
        });
        const std::vector<PortDrawItem> got = items();
        // Twelve halo copies and the glyph itself. The text comes last so that it is drawn over
        // its halo, which is why got.back() below is the text in both cases.
        ASSERT_EQ(got.size(), with_halo ? 13u : 1u);
        float ascent = 0, descent = 0, gap = 0;
        font_vmetrics(kFontText, 20, &ascent, &descent, &gap);
        // The line is 20 x 3 = 60 high. Descent is negative below the baseline, so ascent -
        // descent is the height of the glyph box. With an ascent of 16 and a descent of -4, for
        // example, the baseline would be (60 - 20) / 2 + 16 = 36.
        const float        baseline = (60 - (ascent - descent)) / 2 + ascent;
        const CachedGlyph* g        = glyph_lookup(kFontText, 20, 'H');
        const PortDrawItem text     = got.back();
        EXPECT_FLOAT_EQ(text.rect[1], std::round(baseline) + float(g->yOffset));
        EXPECT_FLOAT_EQ(text.rect[0], float(g->xOffset));
        EXPECT_FLOAT_EQ(text.color[3], 0.5f);
        if (!with_halo) {
            continue;
        }
        // The outer ring's radius is 9 % of the text size but at least one pixel: here 1.8, and
        // 0.9 for the inner ring.
        const float m = std::max(1.0f, 0.09f * 20);
        for (int i = 0; i < 12; ++i) {
            const PortDrawItem& copy = got[size_t(i)];
            EXPECT_EQ(copy.shape[2], kUiGlyph);
            EXPECT_FLOAT_EQ(copy.color[2], 1.0f) << "the halo's colour";
            // The text's own alpha counts too, so a half-transparent caption has a half-strength
            // halo: 0.5 x 0.8 x 0.2 = 0.08 for the even copies on the inner ring and 0.044 for the
            // odd ones on the outer ring.
            EXPECT_FLOAT_EQ(copy.color[3], 0.5f * 0.8f * (i % 2 == 0 ? 0.2f : 0.11f)) << "copy " << i;
            const float distance = i % 2 == 0 ? m / 2 : m;
            // Twelve copies in steps of 30 degrees, the inner and outer ring taking turns.
            const float angle    = float(i) * float(M_PI) / 6;
            // The glyph's offset is added after rounding. For y, the baseline and the ring offset
            // are rounded as one sum; rounding each alone could land a pixel away.
            EXPECT_FLOAT_EQ(copy.rect[0], std::round(std::cos(angle) * distance) + float(g->xOffset)) << i;
            EXPECT_FLOAT_EQ(copy.rect[1],
                            std::round(baseline + std::sin(angle) * distance) + float(g->yOffset))
                << i;
        }
    }
    // Neither SetUp nor TearDown sets the halo colour, so the test replaces its own before it
    // ends.
    ui_set_halo_colour({0, 0x78 / 255.0f, 1, 1});
}

TEST_F(UiKit, ScissorsClipWhatTheyHoldAndPaintersDrawIntoTheirBox) {
    // Static, because the painter below captures nothing and could not reach a local vector. It
    // outlives the test body, hence the clear.
    static std::vector<std::pair<PortLayoutBox, PortUiPaint>> painted;
    painted.clear();
    PortUiStyle style;
    style.border = {1, 0, 0, 1};
    style.radius = 6;
    frame([&] {
        PortUiElement list     = box("list", 20, 100, 30);
        list.clip.vertical     = true;
        // Moves the row up by 10 inside a list that starts at y = 0: the row spans -10 to 15, and
        // its first 10 pixels lie above the clip.
        list.clip.childOffsetY = -10;
        list.layout.direction  = kUiTopToBottom;
        ui_open(list);
        PortUiElement row    = ui_decl("row", 0);
        row.layout.width     = ui_grow();
        row.layout.height    = ui_fixed(25);
        PortUiCustom* custom = ui_custom_paint(
            [](float x, float y, float w, float h, const PortUiPaint& p) {
                painted.push_back({{x, y, w, h}, p});
                draw_fill_rect(x, y, w, h, p.style.border, 0);
            },
            style, 0.25f, 3);
        // Frost adds an item of its own under the row's background. It takes its radius from the
        // row's corner, 5, and not from the style's 6.
        custom->frost            = 4;
        row.customData           = custom;
        row.backgroundColour     = ui_colour({0, 1, 0, 1});
        row.cornerRadius.topLeft = 5;
        leaf(row);
        ui_close();
        leaf(box("after", 300, 10, 10));
    });
    ASSERT_EQ(painted.size(), 1u);
    // The painter is given the whole laid-out box, with its negative y; the cutting is left to the
    // clip on the items.
    EXPECT_EQ(painted[0].first.x, 20);
    EXPECT_EQ(painted[0].first.y, -10);
    EXPECT_EQ(painted[0].first.w, 100);
    EXPECT_EQ(painted[0].second.value, 0.25f);
    EXPECT_EQ(painted[0].second.flags, 3u);
    EXPECT_EQ(painted[0].second.style.radius, 6);
    const std::vector<PortDrawItem> got = items();
    // The list's fill, then the row: frost, its background, the painter's own; then the later box.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].shape[2], kUiPlanetBlur);
    EXPECT_EQ(got[1].shape[1], 4);
    EXPECT_EQ(got[1].shape[0], 5);
    EXPECT_EQ(got[2].color[1], 1) << "the background";
    EXPECT_EQ(got[3].color[0], 1) << "the painter's";
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(got[i].clip[1], 0) << "cut at the list's top, item " << i;
        EXPECT_EQ(got[i].clip[3], 30);
    }
    EXPECT_EQ(got[4].clip[3], 1080) << "the clip ends with the list";
}

TEST_F(UiKit, AZoomMovesTheItemsOfTheSmallestBoxHoldingEachCommand) {
    // inner sits in outer's top left corner, so its centre (125, 25) lies in both boxes and the
    // choice between two zooms is put to the test.
    const auto tree = [] {
        ui_open(box("outer", 100, 200, 200));
        PortUiElement inner    = ui_decl("inner", 0);
        inner.layout.width     = ui_fixed(50);
        inner.layout.height    = ui_fixed(50);
        inner.backgroundColour = ui_colour({1, 0, 0, 1});
        leaf(inner);
        ui_close();
        leaf(box("apart", 500, 20, 20));
    };
    // The boxes come from the pass that draws: a zoom works in the frame that first lays its element out.
    PortDrawZoom half;
    half.scale = 0.5f;
    PortDrawZoom faded;
    faded.alpha = 0.5f;
    frame([&] {
        tree();
        // outer's zoom is asked for first, so it is the size of the box and not the order of the
        // calls that decides for inner. An id that was not laid out changes nothing.
        ui_zoom_element(ui_id("outer", 0), half);
        ui_zoom_element(ui_id("inner", 0), faded);
        ui_zoom_element(ui_id("not here", 0), half);
    });
    const std::vector<PortDrawItem> got = items();
    ASSERT_EQ(got.size(), 3u);
    // outer (100, 0, 200, 200) scaled by half about (200, 100).
    EXPECT_FLOAT_EQ(got[0].rect[0], 150);
    // Scaling about the centre: 100 + (0 - 100) x 0.5 = 50, and for x 200 + (100 - 200) x 0.5 =
    // 150.
    EXPECT_FLOAT_EQ(got[0].rect[1], 50);
    EXPECT_FLOAT_EQ(got[0].rect[2], 100);
    EXPECT_FLOAT_EQ(got[0].color[3], 1);
    // inner (100, 0, 50, 50): the smaller box holding its centre: faded, not scaled.
    EXPECT_FLOAT_EQ(got[1].rect[0], 100);
    EXPECT_FLOAT_EQ(got[1].rect[2], 50);
    // Zooms do not add up along the tree: inner takes its own fade but not its parent's scale.
    EXPECT_FLOAT_EQ(got[1].color[3], 0.5f);
    EXPECT_FLOAT_EQ(got[2].rect[0], 500) << "outside every zoom";
    frame(tree);
    EXPECT_FLOAT_EQ(items()[0].rect[0], 100) << "zooms last one pass";
}

TEST_F(UiKit, FrameStringsAndKeysLastTheFrame) {
    // A string this short can live inside its string object, so the pointer would dangle if the
    // store moved its strings while growing. The 200 that follow give it reason to grow.
    const char* kept = ui_frame_string("first");
    for (int i = 0; i < 200; ++i) {
        ui_frame_string("a text long enough to need a block of its own, " + std::to_string(i));
    }
    EXPECT_STREQ(kept, "first") << "more strings do not move it";
    // The keys are set by hand and asked for outside a frame: ui_key_pressed reads the input
    // directly and needs no layout.
    ui_frame_input().keys = {8, 0x41};
    EXPECT_TRUE(ui_key_pressed(8));
    EXPECT_TRUE(ui_key_pressed(0x41));
    EXPECT_FALSE(ui_key_pressed(0x42));
    frame([] { ui_dialog_title("Options"); });
    const std::vector<PortDrawItem> got = items();
    ASSERT_FALSE(got.empty());
    // The width is measured as the title is drawn, with size and letter spacing rounded to whole
    // pixels. At the scale of 1 left by the frame above, 21.6 becomes 22 and 0.864 becomes 1.
    const float title_width =
        text_width(kFontWide, std::round(ui_scaled(21.6f)), std::round(ui_scaled(0.864f)), "Options", -1);
    EXPECT_NEAR(got.front().rect[0], (1920 - title_width) / 2, 40) << "centred across the whole width";
}

}  // namespace

// The front end's layout engine over small trees, against boxes worked out by hand: fit with padding and
// gaps, growing children sharing free space within their limits, fractions, fixed sizes, alignment on both
// axes, columns, children too wide for their row, floats at the nine attach points (and by id, and over the
// whole area) with their z-order, scrolling clips with their scissor pairs, texts wrapped by words and at new
// lines, borders with bars between children. Then hover from the last finished layout (clips and floats
// that capture the pointer), the wheel on a scrolling element, and what bad trees get: the caps, duplicate
// ids, NaN and negative sizes, a float aimed at no element.
//
// Texts are measured by the test's own measurer, 10 pixels a character and 20 high, so that every box is a
// small sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "port/front/port_layout.h"

namespace {

// The characters themselves are ignored, so a text's width is its length times 10: "aaa bbb" is 70
// wide. A lineHeight above 0 takes the place of the 20 pixels.
PortLayoutMeasured ten_a_character(const char*, int32_t length, const PortUiTextSettings& settings, void*) {
    return {10.0f * float(length), settings.lineHeight > 0 ? float(settings.lineHeight) : 20.0f};
}

// The user pointer is the errors vector handed to layout_create. The line is copied by its length,
// so it needs no terminator and outlives the call.
void collect_error(const char* text, int32_t length, void* user) {
    static_cast<std::vector<std::string>*>(user)->emplace_back(text, size_t(length));
}

// One context in its own arena for the test.
class Layout {
public:
    // The context gets the address of the errors member, so a Layout has to stay where it was
    // built. It does: the unique_ptr rules out copying, and the declared destructor leaves no
    // implicit move.
    explicit Layout(float w = 800, float h = 600) {
        const size_t bytes = layout_memory_size();
        arena_             = std::make_unique<char[]>(bytes);
        context_           = layout_create(arena_.get(), bytes, w, h, &collect_error, &errors);
        layout_make_current(context_);
        layout_set_measurer(&ten_a_character, nullptr);
    }
    // The destructor's body runs before the members are destroyed, so no context is current by the
    // time arena_ frees the memory it lives in.
    ~Layout() { layout_make_current(nullptr); }

    // Runs one whole pass, begin to end, and copies the commands into a vector the test owns. The
    // caller's build must leave begin and end alone. A test that has to look at the layout in
    // mid-pass calls them by hand instead.
    std::vector<PortLayoutCommand> frame(const std::function<void()>& build) {
        layout_begin();
        build();
        const PortLayoutCommands c = layout_end();
        return {c.items, c.items + c.count};
    }
    PortLayoutContext*       context() { return context_; }
    std::vector<std::string> errors;

private:
    std::unique_ptr<char[]> arena_;
    PortLayoutContext*      context_ = nullptr;
};

// A declaration built up call by call.
struct E {
    PortUiElement d{};
    // A null name leaves the id as the zeroed declaration has it, for elements that no check looks
    // up. The length of -1 takes the name up to its terminator.
    explicit E(const char* name, uint32_t index = 0) {
        if (name != nullptr) {
            d.id = layout_hash_id(name, -1, index);
        }
    }
    E& w(PortUiSizing s) {
        d.layout.width = s;
        return *this;
    }
    E& h(PortUiSizing s) {
        d.layout.height = s;
        return *this;
    }
    // A sizing is a minimum, a maximum and a kind, so equal limits with the fixed kind pin the
    // size from both sides.
    E& size(float w_, float h_) { return w({w_, w_, kUiSizeFixed}).h({h_, h_, kUiSizeFixed}); }
    // The order is left, right, top, bottom: pad(5, 7, 3, 4) puts the first child at (5, 3).
    E& pad(uint16_t l, uint16_t r, uint16_t t, uint16_t b) {
        d.layout.padding = {l, r, t, b};
        return *this;
    }
    E& gap(uint16_t g) {
        d.layout.childGap = g;
        return *this;
    }
    E& column() {
        d.layout.direction = kUiTopToBottom;
        return *this;
    }
    E& align(uint8_t x, uint8_t y) {
        d.layout.alignX = x;
        d.layout.alignY = y;
        return *this;
    }
    E& fill(float a = 255) {
        d.backgroundColour = {10, 20, 30, a};
        return *this;
    }
    // The attach points count down the columns: 0 is left top, 2 left bottom, 4 the centre, 8
    // right bottom. The float's element_point is laid on the target's parent_point, then moved by
    // dx and dy.
    E& floats(uint8_t attach_to, uint8_t element_point, uint8_t parent_point, float dx = 0, float dy = 0,
              int16_t z = 0) {
        d.floating.attachTo      = attach_to;
        d.floating.elementAttach = element_point;
        d.floating.parentAttach  = parent_point;
        d.floating.offsetX       = dx;
        d.floating.offsetY       = dy;
        d.floating.zIndex        = z;
        return *this;
    }
    // The second flag is set whatever the offsets are, so scroll(0, 0) still makes a clipping
    // element that the wheel can move. The first flag goes on just when dx is not 0.
    E& scroll(float dx, float dy) {
        d.clip = {dx != 0, true, dx, dy};
        return *this;
    }
    // The four sides come in the same order as in pad; between is the thickness of the bars drawn
    // in the gaps between children.
    E& border(uint16_t l, uint16_t r, uint16_t t, uint16_t b, uint16_t between) {
        d.border.colour = {200, 0, 0, 255};
        d.border.width  = {l, r, t, b, between};
        return *this;
    }
};

PortUiSizing fixed(float v) {
    return {v, v, kUiSizeFixed};
}
// A maximum of 0 means no limit: g1 below grows to 250 with it, while g2 stops at its 100.
PortUiSizing grow(float max = 0) {
    return {0, max, kUiSizeGrow};
}
// The share travels in the slot that holds the minimum for the other kinds, so fraction(0.25f) is
// a quarter and not a least size.
PortUiSizing fraction(float f) {
    return {f, 0, kUiSizeFraction};
}

// The declaration is given before the children are opened, and the close matches the open here, so
// the nesting of the lambdas is the nesting of the tree. Without an inside the element is a leaf.
void el(const E& e, const std::function<void()>& inside = {}) {
    layout_open();
    layout_configure(e.d);
    if (inside) {
        inside();
    }
    layout_close();
}

void text(const char* t, uint8_t wrap = kUiWrapWords, uint8_t alignment = kUiTextLeft) {
    PortUiTextSettings s;
    s.colour        = {255, 255, 255, 255};
    s.fontSize      = 16;
    s.wrapMode      = wrap;
    s.textAlignment = alignment;
    layout_text(t, -1, s);
}

// Must hash with the same arguments as E's constructor, or the lookups by id would miss the
// element.
uint32_t id_of(const char* name, uint32_t index = 0) {
    return layout_hash_id(name, -1, index).id;
}

// Four %g numbers take at most 12 characters each for finite floats, so 96 characters are ample.
std::string describe(const PortLayoutBox& b) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", b.x, b.y, b.w, b.h);
    return text;
}

// The tolerance takes up float rounding in the layout's sums. A NaN on either side fails the
// comparison, so a box that came out as NaN counts as different.
bool same_box(const PortLayoutBox& a, const PortLayoutBox& b) {
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f && std::fabs(a.w - b.w) < 0.01f &&
           std::fabs(a.h - b.h) < 0.01f;
}

struct WantBox {
    const char*   name;
    uint32_t      index;
    PortLayoutBox box;
};
// A command the frame must give, in order among the listed ones: its kind, the element it belongs to (null:
// any) and, for texts, the line.
struct WantCommand {
    uint8_t       kind;
    const char*   name;
    PortLayoutBox box;
    // Null leaves the text unchecked, as for rectangles, borders and scissors.
    const char*   line = nullptr;
};
struct LayoutCase {
    std::string              what;
    std::function<void()>    build;
    // May be empty when a case is just about the commands, such as the float order by z.
    std::vector<WantBox>     boxes;
    std::vector<WantCommand> commands = {};  // empty: not checked; otherwise the frame's commands exactly
};

// The boxes are in an area of 800 by 600, the defaults of Layout. Its root places the outermost
// elements in a row from (0, 0), so a second one starts where the first ends.
std::vector<LayoutCase> layout_cases() {
    std::vector<LayoutCase> cases = {
        {"fit takes the content, the padding and the gaps",
         [] {
             // Width: 5 + 20 + 10 + 40 + 7 = 82. Height: 3 + 30 + 4 = 37, from the taller child.
             // The second child starts at 5 + 20 + 10 = 35.
             el(E("row").pad(5, 7, 3, 4).gap(10), [] {
                 el(E("a").size(20, 30));
                 el(E("b").size(40, 10));
             });
         },
         {{"row", 0, {0, 0, 82, 37}}, {"a", 0, {5, 3, 20, 30}}, {"b", 0, {35, 3, 40, 10}}}},
        {"fit stays within its max and min",
         [] {
             // The maximum of 50 holds the parent below its 80 wide content, and the minimum of 30
             // lifts it above the 10 high content. The child has a fixed size, so it keeps its 80
             // and sticks out.
             el(E("capped").w({0, 50, kUiSizeFit}).h({30, 0, kUiSizeFit}),
                [] { el(E("wide").size(80, 10)); });
         },
         {{"capped", 0, {0, 0, 50, 30}}, {"wide", 0, {0, 0, 80, 10}}}},
        {"two grows share the free space, one held at its max",
         [] {
             // 400 - 50 leaves 350 to share. Even halves would be 175, but g2 stops at 100, and
             // what it can't take goes to g1: 250.
             el(E("row").size(400, 50), [] {
                 el(E("g1").w(grow()).h(grow()));
                 el(E("g2").w(grow(100)).h(grow()));
                 el(E("f").size(50, 50));
             });
         },
         {{"g1", 0, {0, 0, 250, 50}}, {"g2", 0, {250, 0, 100, 50}}, {"f", 0, {350, 0, 50, 50}}}},
        {"grows start from their content and end equal",
         [] {
             // 300 less the gap is 290. The first starts at its content's 120 and the second at 0,
             // yet both end at 145: growing evens out the sizes and does not add equal parts.
             // Heights are not set to grow, so they stay at 10 and 0.
             el(E("row").size(300, 20).gap(10), [] {
                 el(E("big").w(grow()), [] { el(E("inner").size(120, 10)); });
                 el(E("small").w(grow()));
             });
         },
         {{"big", 0, {0, 0, 145, 10}}, {"small", 0, {155, 0, 145, 0}}}},
        {"a fraction of 0.25 of the parent's inside, less the gaps",
         [] {
             // Across: 420 - 20 of padding - 20 of gap = 380, and a quarter of that is 95. The
             // growing child takes the other 285, from 10 + 95 + 20 = 125. Down the row no gap
             // counts, so half of 100 is 50.
             el(E("row").size(420, 100).pad(10, 10, 0, 0).gap(20), [] {
                 el(E("q").w(fraction(0.25f)).h(fraction(0.5f)));
                 el(E("rest").w(grow()).h(fixed(10)));
             });
         },
         {{"q", 0, {10, 0, 95, 50}}, {"rest", 0, {125, 0, 285, 10}}}},
        {"centred on both axes",
         [] {
             // (200 - 50) / 2 = 75 across and (100 - 20) / 2 = 40 down.
             el(E("frame").size(200, 100).align(kUiAlignCentre, kUiAlignCentre),
                [] { el(E("c").size(50, 20)); });
         },
         {{"c", 0, {75, 40, 50, 20}}}},
        {"at the end of both axes",
         [] {
             // Along the row the children move as one block, 80 wide, ending at 200 - 5 = 195, so
             // they start at 115. Across it each is placed by its own height: 95 - 20 = 75 and 95
             // - 10 = 85.
             el(E("frame").size(200, 100).align(kUiAlignEnd, kUiAlignEnd).pad(0, 5, 0, 5), [] {
                 el(E("a").size(50, 20));
                 el(E("b").size(30, 10));
             });
         },
         {{"a", 0, {115, 75, 50, 20}}, {"b", 0, {165, 85, 30, 10}}}},
        {"top to bottom, aligned right",
         [] {
             // The column is as wide as its widest child, 50, so the 30 wide one starts at 20. The
             // second one starts at 10 + 5 = 15.
             el(E("col").column().gap(5).align(kUiAlignEnd, kUiAlignStart), [] {
                 el(E("a").size(30, 10));
                 el(E("b").size(50, 20));
             });
         },
         {{"col", 0, {0, 0, 50, 35}}, {"a", 0, {20, 0, 30, 10}}, {"b", 0, {0, 15, 50, 20}}}},
        {"children too wide for their row shrink, the widest first, not below their widest word",
         [] {
             // The texts want 90 and 50 in 100 pixels, 40 too many. The wider gives up all 40 and
             // reaches 50, still above its longest word's 40. It then wraps into two lines, so the
             // heights must be worked out after the widths: 40 for it and for the row.
             el(E("row").w(fixed(100)), [] {
                 el(E("t1"), [] { text("aaaa aaaa"); });
                 el(E("t2"), [] { text("bb bb"); });
             });
         },
         {{"t1", 0, {0, 0, 50, 40}}, {"t2", 0, {50, 0, 50, 20}}, {"row", 0, {0, 0, 100, 40}}}},
        {"wrapping by words in 100 pixels",
         [] { el(E("col").w(fixed(100)).column(), [] { text("aaa bbb ccc dd"); }); },
         {{"col", 0, {0, 0, 100, 40}}},
         {{kLayoutText, nullptr, {0, 0, 70, 20}, "aaa bbb"},
          {kLayoutText, nullptr, {0, 20, 60, 20}, "ccc dd"}}},
        {"a word wider than the line stands alone; a new line always breaks",
         [] { el(E("col").w(fixed(60)).column(), [] { text("a abcdefghij b\nc"); }); },
         {{"col", 0, {0, 0, 60, 80}}},
         {{kLayoutText, nullptr, {0, 0, 10, 20}, "a"},
          {kLayoutText, nullptr, {0, 20, 100, 20}, "abcdefghij"},
          {kLayoutText, nullptr, {0, 40, 10, 20}, "b"},
          {kLayoutText, nullptr, {0, 60, 10, 20}, "c"}}},
        {"wrapping at new lines only, past the width",
         [] { el(E("col").w(fixed(100)).column(), [] { text("aaa bbb ccc\ndd", kUiWrapNewLines); }); },
         {{"col", 0, {0, 0, 100, 40}}},
         {{kLayoutText, nullptr, {0, 0, 110, 20}, "aaa bbb ccc"},
          {kLayoutText, nullptr, {0, 20, 20, 20}, "dd"}}},
        {"lines centred and to the right within their text",
         [] {
             // 70 pixels of text in a width of 50 break into "ab" and "abcd". Centred they start
             // at (50 - 20) / 2 = 15 and (50 - 40) / 2 = 5, to the right at 30 and 10. The second
             // text begins under the first one's two lines, at 40.
             el(E("col").w(fixed(50)).column(), [] {
                 el(E("c"), [] { text("ab abcd", kUiWrapWords, kUiTextCentre); });
                 el(E("r"), [] { text("ab abcd", kUiWrapWords, kUiTextRight); });
             });
         },
         {{"c", 0, {0, 0, 50, 40}}, {"r", 0, {0, 40, 50, 40}}},
         {{kLayoutText, nullptr, {15, 0, 20, 20}, "ab"},
          {kLayoutText, nullptr, {5, 20, 40, 20}, "abcd"},
          {kLayoutText, nullptr, {30, 40, 20, 20}, "ab"},
          {kLayoutText, nullptr, {10, 60, 40, 20}, "abcd"}}},
        {"a scrolled element: its children shifted, between a scissor pair",
         [] {
             // Unscrolled, the rows would start at 0, 40 and 80; the offset of -30 moves them to
             // -30, 10 and 50. The last just touches the clip's lower edge at 50, and its
             // rectangle is still expected.
             el(E("list").size(100, 50).column().scroll(0, -30), [] {
                 for (uint32_t i = 0; i < 3; ++i) {
                     el(E("row", i).size(100, 40).fill());
                 }
             });
         },
         {{"row", 0, {0, -30, 100, 40}}, {"row", 1, {0, 10, 100, 40}}, {"row", 2, {0, 50, 100, 40}}},
         {{kLayoutScissorStart, "list", {0, 0, 100, 50}},
          {kLayoutRectangle, "row", {0, -30, 100, 40}},
          {kLayoutRectangle, nullptr, {0, 10, 100, 40}},
          {kLayoutRectangle, nullptr, {0, 50, 100, 40}},
          {kLayoutScissorEnd, "list", {0, 0, 100, 50}}}},
        {"a border with bars between the children, in the middle of each gap",
         [] {
             // The cells start at 0, 30 and 60. The first gap runs from 20 to 30, so a bar 4 wide
             // around its middle starts at 25 - 2 = 23, the next at 53. The border takes no room
             // in the layout: 3 * 20 + 2 * 10 is still 80.
             el(E("row").gap(10).border(1, 1, 1, 1, 4), [] {
                 for (uint32_t i = 0; i < 3; ++i) {
                     el(E("cell", i).size(20, 20));
                 }
             });
         },
         {{"row", 0, {0, 0, 80, 20}}},
         {{kLayoutBorder, "row", {0, 0, 80, 20}},
          {kLayoutRectangle, "row", {23, 0, 4, 20}},
          {kLayoutRectangle, "row", {53, 0, 4, 20}}}},
        {"a column's bars run across it",
         [] {
             // The gap runs from 10 to 16, its middle is 13, so a bar 2 high starts at 12 and
             // spans the column's 30.
             el(E("col").column().gap(6).border(0, 0, 0, 0, 2), [] {
                 el(E("a").size(30, 10));
                 el(E("b").size(30, 10));
             });
         },
         {},
         {{kLayoutRectangle, "col", {0, 12, 30, 2}}}},
        {"floats leave the flow: the parent fits the rest",
         [] {
             // The padded parent is 2 + 10 + 2 = 14 on both axes. The float hangs on the parent's
             // outer corner at (0, 0), not inside the padding.
             el(E("p").pad(2, 2, 2, 2), [] {
                 el(E("in").size(10, 10));
                 el(E("over").size(300, 300).floats(kUiAttachParent, 0, 0));
             });
         },
         {{"p", 0, {0, 0, 14, 14}}, {"over", 0, {0, 0, 300, 300}}}},
        {"a float by id at another element's right-bottom, and one over the whole area's centre",
         [] {
             // The padding puts the target at (50, 50), so its right bottom corner is (90, 90).
             // The float there is declared in another branch of the tree, which shows that
             // parentId decides and not the nesting.
             el(E("holder").pad(50, 0, 50, 0), [] { el(E("target").size(40, 40)); });
             el(E("side").size(10, 10), [] {
                 E by("tip");
                 by.size(20, 10).floats(kUiAttachById, 0, 8);
                 by.d.floating.parentId = id_of("target");
                 el(by);
                 // Attached to the root, it ignores the 10 pixel element it is declared in: (800 -
                 // 100) / 2 = 350 and (600 - 50) / 2 = 275.
                 el(E("centre").size(100, 50).floats(kUiAttachRoot, 4, 4));
             });
         },
         {{"tip", 0, {90, 90, 20, 10}}, {"centre", 0, {350, 275, 100, 50}}}},
        {"a float grows to its parent and expands past it",
         [] {
             el(E("p").size(120, 30), [] {
                 E f("wide");
                 // Growing gives the float its parent's 120, and the 4 is then added on both
                 // sides: from -4, 128 wide. Point 2 is the parent's left bottom, hence y 30.
                 f.w(grow()).h(fixed(10)).floats(kUiAttachParent, 0, 2);
                 f.d.floating.expandWidth = 4;
                 el(f);
             });
         },
         {{"wide", 0, {-4, 30, 128, 10}}}},
        {"two floats by z: drawn after the root tree, lower z first, equals in the order declared",
         [] {
             el(E("base").size(100, 100).fill(), [] {
                 // Declared first but with the highest z, so it must come last among the floats.
                 el(E("hi").size(10, 10).fill().floats(kUiAttachParent, 0, 0, 0, 0, 5));
                 el(E("lo").size(10, 10).fill().floats(kUiAttachParent, 0, 0, 20, 0, 1));
                 el(E("lo2").size(10, 10).fill().floats(kUiAttachParent, 0, 0, 40, 0, 1));
             });
             // Declared after the floats and still drawn before them, since it belongs to the root
             // tree. It starts at 100, right after the base, as floats take no room.
             el(E("after").size(10, 10).fill());
         },
         {},
         {{kLayoutRectangle, "base", {0, 0, 100, 100}},
          {kLayoutRectangle, "after", {100, 0, 10, 10}},
          {kLayoutRectangle, "lo", {20, 0, 10, 10}},
          {kLayoutRectangle, "lo2", {40, 0, 10, 10}},
          {kLayoutRectangle, "hi", {0, 0, 10, 10}}}},
        {"a float clipped to its parent's clip gets the clip's scissor pair",
         [] {
             el(E("list").size(100, 50).scroll(0, 0), [] {
                 el(E("row").size(100, 20), [] {
                     E f("pop");
                     f.size(30, 80).fill().floats(kUiAttachParent, 0, 2);
                     // The float is drawn after the list's own pair has closed, so it needs a pair
                     // of its own. That pair carries the float's id but the list's box; the float
                     // itself keeps its 80 pixels of height, past the clip's 50.
                     f.d.floating.clipTo = kUiClipToParent;
                     el(f);
                 });
             });
         },
         {{"pop", 0, {0, 20, 30, 80}}},
         {{kLayoutScissorStart, "list", {0, 0, 100, 50}},
          {kLayoutScissorEnd, "list", {0, 0, 100, 50}},
          {kLayoutScissorStart, "pop", {0, 0, 100, 50}},
          {kLayoutRectangle, "pop", {0, 20, 30, 80}},
          {kLayoutScissorEnd, "pop", {0, 0, 100, 50}}}},
    };
    // A float at each of the nine attach points of a 100-square parent at (50, 50), its own point the same,
    // moved by (3, -4): an offset may be negative.
    for (uint8_t point = 0; point < 9; ++point) {
        // Integer division gives the column and the remainder the row, each halved to 0, 0.5 or 1.
        // Point 5 is column 1, row 2, so sx = 0.5 and sy = 1.
        const float sx = float(point / 3) / 2, sy = float(point % 3) / 2;
        // With the same point on both boxes the float moves by a share of the room left: 100 - 20
        // = 80 across and 100 - 10 = 90 down. Point 5 gives 50 + 40 + 3 = 93 and 50 + 90 - 4 =
        // 136. The point is captured by value because the build runs after this loop has ended.
        cases.push_back({"a float at attach point " + std::to_string(point),
                         [point] {
                             el(E("wrap").pad(50, 0, 50, 0), [point] {
                                 el(E("p").size(100, 100), [point] {
                                     el(E("f").size(20, 10).floats(kUiAttachParent, point, point, 3, -4));
                                 });
                             });
                         },
                         {{"f", 0, {50 + sx * 80 + 3, 50 + sy * 90 - 4, 20, 10}}}});
    }
    return cases;
}

TEST(Layout, SmallTreesGiveTheBoxesWorkedOutByHand) {
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.what);
        // A new context for each case, so no id, scroll offset or error carries over from the one
        // before.
        Layout                               layout;
        const std::vector<PortLayoutCommand> commands = layout.frame(c.build);
        // The message is built just when the check fails, so front() is not reached on an empty
        // vector.
        EXPECT_TRUE(layout.errors.empty()) << layout.errors.front();
        for (const WantBox& want : c.boxes) {
            const PortLayoutElementData got = layout_element_data(id_of(want.name, want.index));
            // A missing element ends the whole test, later cases included, as there is no box to
            // compare.
            ASSERT_TRUE(got.found) << want.name;
            EXPECT_TRUE(same_box(got.box, want.box)) << want.name << " " << want.index << ": "
                                                     << describe(got.box) << ", not " << describe(want.box);
        }
        if (c.commands.empty()) {
            continue;
        }
        // The listed commands appear in this order; texts and scissors must be all there are of their kind.
        size_t at = 0;
        // One walk over the frame's commands, with at pointing to the next one wanted. It moves on
        // a match alone, so the order is checked too. Unlisted rectangles and borders are passed
        // over.
        for (const PortLayoutCommand& got : commands) {
            if (at < c.commands.size() && got.kind == c.commands[at].kind &&
                same_box(got.box, c.commands[at].box) &&
                (c.commands[at].name == nullptr || got.id == id_of(c.commands[at].name))) {
                if (c.commands[at].line != nullptr) {
                    EXPECT_EQ(std::string(got.text, size_t(got.textLength)), c.commands[at].line);
                }
                ++at;
            } else if (got.kind == kLayoutText || got.kind == kLayoutScissorStart) {
                ADD_FAILURE() << "a command not asked for: kind " << int(got.kind) << " "
                              << describe(got.box);
            }
        }
        // The message indexes at just when this fails, and at can't pass the list's size, so it
        // then points to a command that was not found.
        EXPECT_EQ(at, c.commands.size())
            << "the command after the last found: " << describe(c.commands[at].box);
    }
}

TEST(Layout, IdsAreStableAndTellNamesAndIndexesApart) {
    const PortUiId a = layout_hash_id("button", -1, 0);
    EXPECT_EQ(a.id, layout_hash_id("button", -1, 0).id);
    // The length of 6 cuts the name to "button", so a name can be part of a longer string without
    // a terminator.
    EXPECT_EQ(a.id, layout_hash_id("buttonXYZ", 6, 0).id) << "only the given length counts";
    EXPECT_NE(a.id, layout_hash_id("button", -1, 1).id);
    EXPECT_NE(a.id, layout_hash_id("buttons", -1, 0).id);
    // The base id comes from the name alone; the index changes id and shows up as the offset.
    EXPECT_EQ(a.baseId, layout_hash_id("button", -1, 7).baseId);
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(layout_hash_id("button", -1, 7).offset, 7u);
    EXPECT_EQ(std::string(a.name.chars, size_t(a.name.length)), "button");
    EXPECT_NE(layout_hash_id(nullptr, -1, 0).id, 0u) << "a missing name is the empty name, with an id";
    EXPECT_EQ(layout_hash_id(nullptr, -1, 0).id, layout_hash_id("", -1, 0).id);
}

TEST(Layout, HoverAndBoxesAnswerFromTheLastFinishedLayout) {
    Layout     layout;
    // The panel and the list both start at (0, 0). The two floats lie below the list, one at (100,
    // 100) and one at (0, 100), each 60 square, so that a probe can hit one without the other.
    const auto tree = [] {
        el(E("panel").size(200, 200), [] {
            el(E("list").size(200, 50).scroll(0, 0).column(), [] {
                el(E("row", 0).size(200, 40));
                el(E("row", 1).size(200, 40));  // 40..80, cut at 50 by the list
            });
            // Its fill has an alpha of 0: an element that shows nothing still captures the
            // pointer.
            el(E("glass").size(60, 60).floats(kUiAttachParent, 0, 0, 100, 100).fill(0));
            E through("ghost");
            through.size(60, 60).floats(kUiAttachParent, 0, 0, 0, 100);
            through.d.floating.pointerCapture = kUiPointerPassThrough;
            el(through);
        });
    };
    layout_set_pointer(10, 10, false);
    EXPECT_FALSE(layout_pointer_over(id_of("panel"))) << "nothing laid out yet";
    EXPECT_FALSE(layout_element_data(id_of("panel")).found);
    layout.frame(tree);

    struct Probe {
        const char*                                   what;
        float                                         x, y;
        std::vector<std::pair<const char*, uint32_t>> over;
        std::vector<std::pair<const char*, uint32_t>> not_over;
    };
    const Probe probes[] = {
        {"inside a row and its parents", 10, 10, {{"panel", 0}, {"list", 0}, {"row", 0}}, {{"row", 1}}},
        {"on the edge, which counts", 200, 200, {{"panel", 0}}, {}},
        {"a row's part cut off by the list", 10, 70, {{"panel", 0}}, {{"row", 1}, {"list", 0}}},
        {"a capturing float hides what is below", 120, 120, {{"glass", 0}}, {{"panel", 0}}},
        {"a pass-through float lets it through", 20, 120, {{"ghost", 0}, {"panel", 0}}, {}},
        {"outside everything", 500, 500, {}, {{"panel", 0}, {"glass", 0}}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        // No new pass runs between the probes: setting the pointer is enough to change the answers
        // for the finished layout.
        layout_set_pointer(p.x, p.y, false);
        for (const auto& [name, index] : p.over) {
            EXPECT_TRUE(layout_pointer_over(id_of(name, index))) << name << " " << index;
        }
        for (const auto& [name, index] : p.not_over) {
            EXPECT_FALSE(layout_pointer_over(id_of(name, index))) << name << " " << index;
        }
    }
    // During the next pass the answers are still the finished layout's, whatever is declared now.
    layout_set_pointer(10, 10, false);
    // Begin and end are called by hand, since the checks have to run between them.
    layout_begin();
    el(E("other").size(5, 5));
    EXPECT_TRUE(layout_pointer_over(id_of("row", 0)));
    EXPECT_TRUE(layout_element_data(id_of("panel")).found);
    EXPECT_FALSE(layout_element_data(id_of("other")).found);
    layout_end();
    EXPECT_FALSE(layout_element_data(id_of("panel")).found) << "gone from the new layout";
    EXPECT_TRUE(layout_element_data(id_of("other")).found);
}

TEST(Layout, TheWheelScrollsTheHoveredListWithinItsContent) {
    Layout     layout;
    const auto tree = [] {
        // The content is 4 * 40 = 160 high in a list of 50, so the offset can go down to 50 - 160
        // = -110.
        el(E("list").size(100, 50).column().scroll(0, 0), [] {
            for (uint32_t i = 0; i < 4; ++i) {
                el(E("row", i).size(100, 40));  // 160 high in 50: 110 to scroll
            }
        });
    };
    layout.frame(tree);
    // Started at 1, so that a 0 read back shows the call has written it.
    float x = 1, y = 1;
    ASSERT_TRUE(layout_scroll_offset(id_of("list"), &x, &y));
    EXPECT_EQ(y, 0);
    layout_set_pointer(10, 10, false);
    layout_update_scroll(0, -60);
    ASSERT_TRUE(layout_scroll_offset(id_of("list"), &x, &y));
    EXPECT_EQ(y, -60);
    // -60 - 100 would be -160; the offset stops at -110.
    layout_update_scroll(0, -100);
    layout_scroll_offset(id_of("list"), &x, &y);
    EXPECT_EQ(y, -110) << "held at the content's end";
    // Up from -110 by 500 would pass the start, so it stops at 0.
    layout_update_scroll(0, 500);
    layout_scroll_offset(id_of("list"), &x, &y);
    EXPECT_EQ(y, 0) << "and at its start";
    // The list is 100 by 50, so (300, 300) is outside it. From 0, a move of -20 would show if it
    // were applied.
    layout_set_pointer(300, 300, false);
    layout_update_scroll(0, -20);
    layout_scroll_offset(id_of("list"), &x, &y);
    EXPECT_EQ(y, 0) << "a list not hovered stays";
}

// Each case must give exactly one line per frame, however many elements are at fault, and the rest
// of the tree must still be laid out.
TEST(Layout, BadTreesAreCutAtTheCapsAndReportedOnceAFrame) {
    struct Case {
        const char*           what;
        std::function<void()> build;
        const char*           said;   // the start of the one line expected
        const char*           found;  // an element that must still be laid out
        const char*           lost;   // one that must not
    };
    const Case cases[] = {
        {"more elements than the cap",
         [] {
             el(E("first").size(1, 1));
             for (int i = 0; i < kLayoutMostElements + 100; ++i) {
                 // Without names, so that the flood can't set off the duplicate id report as well.
                 el(E(nullptr).size(1, 1));
             }
             el(E("late").size(1, 1));
         },
         "more than 16384 elements", "first", "late"},
        {"nesting deeper than the cap, its texts and children dropped with it",
         [] {
             // The function refers to itself by reference, so it must be a std::function declared
             // before the lambda runs. It goes four levels past the cap, with a text in all but
             // the last, and still one line is expected.
             std::function<void(int)> nest = [&](int depth) {
                 el(E(depth == kLayoutMostDepth       ? "deepest"
                      : depth == kLayoutMostDepth + 1 ? "too deep"
                                                      : nullptr),
                    [&] {
                        if (depth <= kLayoutMostDepth + 3) {
                            text("deep text");
                            nest(depth + 1);
                        }
                    });
             };
             nest(1);
             // Declared after the deep nest has closed: it is found just if the opens dropped at
             // the cap are matched by their closes.
             el(E("next").size(3, 3));
         },
         "elements nested deeper than 256", "next", "too deep"},
        {"two elements of one id",
         [] {
             el(E("twin").size(10, 10));
             el(E("twin").size(20, 20));
             el(E("twin").size(30, 30));
             // A second pair of equal ids in the same frame; the one line expected still names the
             // first.
             el(E("other", 1).size(5, 5));
             el(E("other", 1).size(5, 5));
         },
         "two elements share the id of \"twin\"", "twin", nullptr},
        {"a float aimed at no element",
         [] {
             // The float has nothing to attach to, but it must be laid out all the same.
             E f("lost float");
             f.size(10, 10).floats(kUiAttachById, 0, 0);
             f.d.floating.parentId = id_of("nobody");
             el(f);
         },
         "a floating element names a parent id", "lost float", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        // The second frame shows that the report is armed again for each pass, and not given once
        // per context.
        for (int frame = 0; frame < 2; ++frame) {
            layout.errors.clear();
            layout.frame(c.build);
            ASSERT_EQ(layout.errors.size(), 1u) << "frame " << frame;
            // rfind from position 0 finds the text just at the start, so the rest of the line is
            // free to change.
            EXPECT_EQ(layout.errors[0].rfind(c.said, 0), 0u) << layout.errors[0];
            EXPECT_TRUE(layout_element_data(id_of(c.found)).found);
            if (c.lost != nullptr) {
                EXPECT_FALSE(layout_element_data(id_of(c.lost)).found);
            }
        }
    }
}

TEST(Layout, NanAndNegativeSizesCountAsNothing) {
    Layout      layout;
    const float nan = std::nanf("");
    layout.frame([&] {
        E bad("bad");
        bad.w({nan, nan, kUiSizeFixed}).h({-40, -40, kUiSizeFixed});
        bad.d.cornerRadius = {nan, -3, nan, nan};
        bad.fill();
        el(bad);
        E odd("odd");
        // Points of 200 count as 0, left top, and the NaN offset as 0, while the 5 is kept: the
        // box starts at (0, 5). Taken as point 8 they would have put it at (40, 45).
        odd.size(10, 10).floats(kUiAttachParent, 200, 200, nan, 5);  // attach points past 8 too
        el(E("holder").size(50, 50), [&] { el(odd); });
        E ratio("share");
        // The 7 counts as 1, so the width is the parent's 60. The parent starts at 50, after the
        // holder and an element of no width.
        ratio.w({7, 0, kUiSizeFraction}).h(fixed(5));  // a share above 1 is the whole
        el(E("half").size(60, 60), [&] { el(ratio); });
    });
    EXPECT_TRUE(same_box(layout_element_data(id_of("bad")).box, {0, 0, 0, 0}));
    EXPECT_TRUE(same_box(layout_element_data(id_of("odd")).box, {0, 5, 10, 10}));
    EXPECT_TRUE(same_box(layout_element_data(id_of("share")).box, {50, 0, 60, 5}));
    // Bad numbers are put right without a report, unlike the trees in the test before.
    EXPECT_TRUE(layout.errors.empty());
}

TEST(Layout, ElementsLeftOpenAndStrayClosesDoNotBreakThePass) {
    Layout     layout;
    const auto commands = layout.frame([] {
        layout_close();  // nothing open: the root stays
        // Opened by hand, because el() would close it. Both this one and the one opened inside it
        // are left for layout_end to close.
        layout_open();
        layout_configure(E("open").size(30, 30).fill().d);
        layout_open();
        layout_configure(E("inner").size(10, 10).fill().d);
    });
    EXPECT_TRUE(same_box(layout_element_data(id_of("open")).box, {0, 0, 30, 30}));
    EXPECT_TRUE(same_box(layout_element_data(id_of("inner")).box, {0, 0, 10, 10}));
    // One rectangle for each of the two fills: closing them late neither drops nor repeats a
    // command.
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(layout_end().count, 0) << "a second end without a begin gives nothing";
}

TEST(Layout, AnElementWithoutADeclarationKeepsNothingOfTheFrameBefore) {
    Layout layout;
    // Gives the first element a fill, a border and a clip, each of which would leave a command of
    // its own if it stayed on in a later frame.
    layout.frame([] { el(E("loud").size(50, 50).fill().border(2, 2, 2, 2, 0).scroll(0, -5)); });
    struct Case {
        const char*           what;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"an open and a close",
         [] {
             // No layout_configure in between, so the element has no declaration that could
             // overwrite an older one in its place.
             layout_open();
             layout_close();
         }},
        {"a text in the same place", [] { text("ab"); }},
        {"an open the pass closes", [] { layout_open(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same context is used throughout, as a new one would have no frame before to leave
        // anything behind.
        for (const PortLayoutCommand& got : layout.frame(c.build)) {
            EXPECT_EQ(got.kind, kLayoutText) << "no fill, border or scissor of the element before";
        }
    }
}

TEST(Layout, WithoutAContextEveryCallIsHarmless) {
    // Made explicit, so that the test does not depend on what ran before it.
    layout_make_current(nullptr);
    layout_begin();
    layout_open();
    layout_close();
    text("x");
    EXPECT_EQ(layout_end().count, 0);
    EXPECT_FALSE(layout_pointer_over(1));
    EXPECT_FALSE(layout_element_data(1).found);
    // 64 bytes can't hold a context, and the answer is null instead of a write past the arena.
    char small[64];
    EXPECT_EQ(layout_create(small, sizeof small, 10, 10, nullptr, nullptr), nullptr) << "too small an arena";
}

}  // namespace

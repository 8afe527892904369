/*
 * Checks how layout values, expression results and track keys change a look, and how the look's
 * hash follows those changes. The table cases go through `with`, which parses the text, finds the
 * property number and applies the value to its own copy of a look, so no case sees another's
 * changes. The property sweep uses the hash as its change detector, so it relies on the hash
 * covering the fields the probes move. The last test sets fields directly to pin down what the
 * hash covers and what it leaves out.
 */
#include "port/hud/port_hud_look.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "port/hud/port_hud_vocab.h"

namespace {

// A text that does not parse is recorded as a failure and printed, but the test goes on with
// whatever `value` holds then. ASSERT is no choice here, as it can only be used in functions that
// return void.
PortJson parse(const std::string& text) {
    PortJson value;
    EXPECT_TRUE(json_parse(text, value)) << text;
    return value;
}

// The look comes in by value and goes back changed, so the caller's look stays as it was. The
// parsed value is a temporary that is gone once the property is set. `path`, which a look holds as
// a pointer to text, must therefore not be set through here; the tests that need it keep the
// parsed value alive themselves.
PortHudLook with(const std::string& property, const std::string& value,
                 PortHudLook look = default_hud_look()) {
    const int number = hud_property_index(property);
    // An unknown property name gives a negative number, so a misspelt name in a table row shows up
    // here by name.
    EXPECT_GE(number, 0) << property;
    set_hud_look_property(look, number, parse(value));
    return look;
}

// Compares exactly, without a tolerance. Expected parts must therefore come from the same float
// arithmetic as the look's own, such as 0x5f / 255.0f, and not from a rounded decimal.
bool same_colour(const PortHudColour& c, float r, float g, float b, float a) {
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

// One row of the table test: `value` is JSON text, so a text value needs its own quotes inside the
// raw string, and `holds` judges the look after the value is laid on it.
struct LookCase {
    const char*                             name;
    std::string                             property;
    std::string                             value;
    std::function<void(PortHudLook&)>       before;  // how the look stands before the value, or nothing
    std::function<bool(const PortHudLook&)> holds;
};

// The edges of how layout values change a look: each value laid on a look made as `before` says.
TEST(HudLook, LayoutValuesChangeLooksAsWritten) {
    // Starts from a given x, so that a null that clears it can be told from a text that leaves it
    // alone.
    const auto x_given   = [](PortHudLook& look) { look.x = {true, 12}; };
    // Sets all four corners to 3 first, so the empty list case shows that nothing is written, not
    // even a reset.
    const auto corners_3 = [](PortHudLook& look) {
        std::fill(std::begin(look.corners), std::end(look.corners), 3.0);
    };
    // Several rows pin number codes. `wrap` is 0 for no wrapping, -1 for wrapping at the box and
    // otherwise the width itself. For `origin`, [0, "top", 9] gives 0 and 0.5: the text is no
    // number and falls back to the middle, and the third entry is not read. Values of the wrong
    // kind differ by property: some leave the field alone, others reset it, so each rule has its
    // own row.
    const LookCase cases[] = {
        {"a style list spreads its last", "cornerStyle", R"(["round", "notch"])", nullptr,
         [](const PortHudLook& l) {
             // The codes are round 0, chamfer 1 and notch 2. Two entries for four corners give 0,
             // 2, 2, 2, as the last one fills the rest.
             return l.cornerStyles[0] == 0 && l.cornerStyles[1] == 2 && l.cornerStyles[2] == 2 &&
                    l.cornerStyles[3] == 2;
         }},
        {"a style text sets all four", "cornerStyle", R"("chamfer")", nullptr,
         [](const PortHudLook& l) { return l.cornerStyles[0] == 1 && l.cornerStyles[3] == 1; }},
        {"an empty corner list leaves them", "corners", "[]", corners_3,
         [](const PortHudLook& l) { return l.corners[0] == 3 && l.corners[3] == 3; }},
        {"a corner number sets all four", "corners", "6", nullptr,
         [](const PortHudLook& l) {
             return l.corners[0] == 6 && l.corners[1] == 6 && l.corners[2] == 6 && l.corners[3] == 6;
         }},
        {"three corners repeat the third", "corners", "[1, 2, 3]", nullptr,
         [](const PortHudLook& l) {
             // The same spreading as for styles: the missing fourth corner takes the third's 3.
             return l.corners[0] == 1 && l.corners[1] == 2 && l.corners[2] == 3 && l.corners[3] == 3;
         }},
        {"x null clears a given x", "x", "null", x_given, [](const PortHudLook& l) { return !l.x.given; }},
        {"x as a text leaves it", "x", R"("left")", x_given,
         [](const PortHudLook& l) { return l.x.given && l.x.value == 12; }},
        {"a tint that is no colour unsets the slot", "tint", R"("#12")", nullptr,
         [](const PortHudLook& l) { return !l.colours[kLookColourTint].set; }},
        {"a tint number leaves the slot", "tint", "5", nullptr,
         [](const PortHudLook& l) {
             // The default tint is set and white. A value of the wrong kind leaves it so, while
             // the text "#12" in the row above, which is the right kind but no colour, unsets the
             // slot.
             return l.colours[kLookColourTint].set &&
                    same_colour(l.colours[kLookColourTint].colour, 1, 1, 1, 1);
         }},
        {"a fill list keeps a transparent middle", "fill", R"(["#ff0000", 3, "#0000ff"])", nullptr,
         [](const PortHudLook& l) {
             // The 3 is no colour, yet it keeps its place as a fully transparent entry. Dropping
             // it would move the blue from index 2 to 1 and make the count 2.
             return l.fillCount == 3 && same_colour(l.fill[0], 1, 0, 0, 1) &&
                    same_colour(l.fill[1], 0, 0, 0, 0) && same_colour(l.fill[2], 0, 0, 1, 1);
         }},
        {"a fill text that is no colour fills nothing", "fill", R"("steel")", nullptr,
         [](const PortHudLook& l) { return l.fillCount == 0; }},
        {"an inset of four with a null", "inset", "[10, null, 10, 5]", nullptr,
         [](const PortHudLook& l) {
             // A null inside a list of four leaves just that side not given; the inset as a whole
             // still counts as given. A list of three, in the next row, is refused whole.
             return l.insetGiven && l.inset[0].given && l.inset[0].value == 10 && !l.inset[1].given &&
                    l.inset[2].value == 10 && l.inset[3].given && l.inset[3].value == 5;
         }},
        {"an inset of three is no inset", "inset", "[1, 2, 3]", nullptr,
         [](const PortHudLook& l) { return !l.insetGiven; }},
        {"wrap true wraps at the box", "wrap", "true", nullptr,
         [](const PortHudLook& l) { return l.wrap == -1; }},
        {"wrap 240 wraps there", "wrap", "240", nullptr, [](const PortHudLook& l) { return l.wrap == 240; }},
        {"wrap as a text does not wrap", "wrap", R"("yes")", nullptr,
         [](const PortHudLook& l) { return l.wrap == 0; }},
        {"chitin is not organic", "surface", R"("chitin")", nullptr,
         [](const PortHudLook& l) { return l.surface == 9 && !l.organic; }},
        {"flesh is organic", "surface", R"("flesh")", nullptr,
         [](const PortHudLook& l) { return l.surface == 11 && l.organic; }},
        {"an unknown surface is none", "surface", R"("velvet")", nullptr,
         [](const PortHudLook& l) { return l.surface == 0 && !l.organic; }},
        {"a number property takes a number", "glowRadius", "30", nullptr,
         [](const PortHudLook& l) { return l.numbers[kLookGlowRadius] == 30; }},
        {"a number property ignores a text", "opacity", R"("half")", nullptr,
         [](const PortHudLook& l) { return l.numbers[kLookOpacity] == 1; }},
        {"weight is a plain number", "weight", "650", nullptr,
         [](const PortHudLook& l) { return l.numbers[kLookWeight] == 650; }},
        {"origin takes its first two", "origin", R"([0, "top", 9])", nullptr,
         [](const PortHudLook& l) { return l.originX == 0 && l.originY == 0.5; }},
        {"align marks that it was given", "align", R"("right")", nullptr,
         [](const PortHudLook& l) { return l.align == 2 && l.alignGiven; }},
        {"align as a number is left, not given", "align", "2", nullptr,
         [](const PortHudLook& l) { return l.align == 0 && !l.alignGiven; }},
        {"valign keeps the middle for other texts", "valign", R"("centre")", nullptr,
         [](const PortHudLook& l) { return l.valign == 1; }},
        {"tileFit round", "tileFit", R"("round")", nullptr,
         [](const PortHudLook& l) { return l.tileFit == 2; }},
        {"a visible number 0 hides", "visible", "0", nullptr,
         [](const PortHudLook& l) { return !l.visible; }},
        {"an empty list is truthy", "visible", "[]", nullptr, [](const PortHudLook& l) { return l.visible; }},
        {"cutouts read at most four", "cutouts", "[[1,2,3,4,5],[1],[1],[1],[1]]", nullptr,
         [](const PortHudLook& l) {
             // Five cutouts are listed and the count stops at 4. The fifth number of a cutout is
             // its radius, and numbers left out are 0, so [1] gives x 1 and w 0.
             return l.cutoutCount == 4 && l.cutouts[0].radius == 5 && l.cutouts[1].x == 1 &&
                    l.cutouts[1].w == 0;
         }},
        {"a path slice of three is none", "pathSlice", "[1, 2, 3]", nullptr,
         [](const PortHudLook& l) { return l.pathSliceCount == 0; }},
        {"a label number empties it", "label", "7", [](PortHudLook& l) { l.label = "old"; },
         [](const PortHudLook& l) { return l.label.empty(); }},
        {"a font number leaves it", "font", "7", nullptr,
         [](const PortHudLook& l) { return l.font == "eurostile"; }},
        {"a layout-only property changes nothing", "z", "5", nullptr,
         [](const PortHudLook& l) {
             // Hashes with the transform included, so a change to position or opacity would show
             // here too.
             return hash_hud_look(l, true) == hash_hud_look(default_hud_look(), true);
         }},
    };
    for (const LookCase& c : cases) {
        PortHudLook look = default_hud_look();
        // An empty function, made from the nullptr in a row, must not be called: std::function
        // would throw.
        if (c.before) {
            c.before(look);
        }
        look = with(c.property, c.value, look);
        EXPECT_TRUE(c.holds(look)) << c.name;
    }
}

// Every property from x to label changes a look but those other code reads from the layout itself: some
// value of some kind shows in the look's key (enabled and label, kept out of the key, are read directly).
TEST(HudLook, EveryLookPropertyReachesTheLook) {
    // The sweep compares for equality, so this list is checked both ways: a property named here
    // that does change a look fails, just as one left out that changes nothing does. `text`
    // belongs here although a look has a text field, because the layout property does not fill it.
    const std::set<std::string> layout_only = {
        "clamp",    "hover",  "layers", "note",    "between",     "overlap", "z",
        "image",    "rect",   "text",   "slot",    "crop",        "shape",   "look",
        "material", "run",    "runFit", "inserts", "insertAlign", "places",  "regions",
        "grid",     "action", "tip",    "split",   "rowH",        "view",    "backing",
    };
    // Each look property needs at least one probe that it accepts and that differs from its
    // default. Opacity starts at 1, so 0 moves it; valign starts in the middle, so "top" does. A
    // new property with words of its own needs one of them added here.
    const char* probes[] = {
        "7.5",        "0",          "true",           "false",        R"("#123456")",      R"("y")",
        R"("x")",     "[1, 2]",     "[1, 2, 3, 4]",   R"("chamfer")", R"("over")",         R"("lines")",
        R"("add")",   R"("right")", R"("top")",       R"("warp")",    R"("round")",        R"("stretch")",
        R"("flesh")", R"("step")",  R"("honeycomb")", R"("hex")",     "[[1, 2, 3, 4, 5]]",
    };
    // Parsed once and kept for the whole sweep. A look's path may point into one of these values,
    // so they must outlive the looks made below.
    std::vector<PortJson> values;
    for (const char* probe : probes) {
        values.push_back(parse(probe));
    }
    const uint64_t plain = hash_hud_look(default_hud_look(), true);
    for (int property = 0; property < kHudPropertyCount; ++property) {
        const std::string name(hud_property_name(property));
        bool              changed = false;
        for (const PortJson& value : values) {
            // A new default look for each probe, so one probe's change cannot hide or undo
            // another's.
            PortHudLook look = default_hud_look();
            set_hud_look_property(look, property, value);
            // Once a probe has shown a change, the short circuit skips the remaining comparisons
            // for this property, but the values are still laid on.
            changed =
                changed || hash_hud_look(look, true) != plain || look.enabled != true || !look.label.empty();
        }
        // Both bounds are inclusive property numbers, so adding or moving properties in the
        // vocabulary means adjusting them. Properties outside the range are expected to leave the
        // look alone.
        const bool expected = property >= 4 && property <= 215 && layout_only.count(name) == 0;
        EXPECT_EQ(changed, expected) << name;
    }
}

// The default colours as the table gives them, and the slots that start unset.
TEST(HudLook, DefaultColoursAreTheTables) {
    struct Slot {
        int   slot;
        bool  set;
        float r, g, b, a;
    };
    // The parts are bytes divided by 255: 0x5f is 95, which gives about 0.373. The reveal colour
    // is set yet has alpha 0, which is not the same as an unset slot.
    const Slot slots[] = {
        {kLookColourTint, true, 1, 1, 1, 1},
        {kLookColourGlowColor, true, 0x5f / 255.0f, 0xd0 / 255.0f, 1, 1},
        {kLookColourColor, true, 0xc9 / 255.0f, 0xd4 / 255.0f, 0xdd / 255.0f, 1},
        {kLookColourOutline, false, 0, 0, 0, 0},
        {kLookColourGlassTint, true, 0x0a / 255.0f, 0x16 / 255.0f, 0x22 / 255.0f, 0xa0 / 255.0f},
        {kLookColourSurfaceA, false, 0, 0, 0, 0},
        {kLookColourRevealColor, true, 1, 1, 1, 0},
        {kLookColourSheenColor, true, 0xb8 / 255.0f, 0xc6 / 255.0f, 0xd4 / 255.0f, 1},
    };
    const PortHudLook& look = default_hud_look();
    for (const Slot& s : slots) {
        EXPECT_EQ(look.colours[s.slot].set, s.set) << s.slot;
        // The colour of an unset slot is not compared, so the zeros in those rows carry no
        // expectation.
        if (s.set) {
            EXPECT_TRUE(same_colour(look.colours[s.slot].colour, s.r, s.g, s.b, s.a)) << s.slot;
        }
    }
    EXPECT_EQ(look.numbers[kLookSize], 20);
    // An exact match with the double 1.2 needs the numbers to be stored as double; a float would
    // round it to another value.
    EXPECT_EQ(look.numbers[kLookLineHeight], 1.2);
    EXPECT_EQ(look.numbers[kLookWeight], 400);
    EXPECT_EQ(look.valign, 1);
    EXPECT_EQ(look.font, "eurostile");
    // `init_hud_look` gives a bare look without the default colours: tint is unset here but white
    // in `default_hud_look`, so one cannot replace the other.
    PortHudLook fresh;
    init_hud_look(fresh);
    EXPECT_FALSE(fresh.colours[kLookColourTint].set);
}

// Expressions and tracks reach looks through the same rules, and neither ever sets the path.
TEST(HudLook, ExpressionsAndTracksFollowTheRules) {
    const int path = hud_property_index("path");
    const int fill = hud_property_index("fill");
    const int tint = hud_property_index("tint");
    const int size = hud_property_index("size");
    // A path refers to the layout's own text, which outlives the look.
    const PortJson outline = parse(R"("M 0 0 L 1 1 Z")");
    PortHudLook    look    = default_hud_look();
    set_hud_look_property(look, path, outline);
    // Stops the test on null, since the path is dereferenced further down.
    ASSERT_NE(look.path, nullptr);
    PortHudValue text;
    text.kind = kHudText;
    text.text = "M 5 5 Z";
    set_look_from_expr(look, path, text);
    PortHudKey key;
    key.text = "M 6 6 Z";
    set_look_from_track(look, path, key);
    EXPECT_EQ(*look.path, "M 0 0 L 1 1 Z");

    PortHudKey colour;
    colour.isColour = true;
    colour.colour   = {0, 1, 0, 1};
    // A colour key on `fill` replaces the list with a single entry, while on a colour slot such as
    // tint it sets that slot.
    set_look_from_track(look, fill, colour);
    EXPECT_EQ(look.fillCount, 1);
    EXPECT_TRUE(same_colour(look.fill[0], 0, 1, 0, 1));
    set_look_from_track(look, tint, colour);
    EXPECT_TRUE(same_colour(look.colours[kLookColourTint].colour, 0, 1, 0, 1));
    set_look_from_track(look, size, colour);  // no colour slot: left as it was
    EXPECT_EQ(look.numbers[kLookSize], 20);

    // The kind is not set, so this also relies on a new PortHudValue being a number.
    PortHudValue number;
    number.number = 32;
    set_look_from_expr(look, size, number);
    EXPECT_EQ(look.numbers[kLookSize], 32);
    PortHudValue flag;
    flag.kind = kHudBoolean;
    flag.flag = false;
    set_look_from_expr(look, hud_property_index("visible"), flag);
    EXPECT_FALSE(look.visible);
}

// The key follows what is drawn: the path by its text, the transform only when asked for.
TEST(HudLook, KeyFollowsWhatIsDrawn) {
    const PortHudLook base      = default_hud_look();
    PortJsonText      outline_a = "M 0 0 L 4 0 L 4 4 Z";
    PortHudLook       plate     = base;
    plate.path                  = &outline_a;
    // `plate.path` holds the same address before and after the rewrite. A key made from the
    // pointer would miss the new text here, and would also tell apart the two equal texts at
    // different addresses below.
    const uint64_t before       = hash_hud_look(plate, false);
    outline_a                   = "M 0 0 L 8 0 L 8 4 Z";  // rewritten in place, as the tooltip does
    EXPECT_NE(hash_hud_look(plate, false), before);
    PortJsonText outline_b = outline_a;
    PortHudLook  other     = base;
    other.path             = &outline_b;
    EXPECT_EQ(hash_hud_look(plate, false), hash_hud_look(other, false));

    // Opacity counts with the transform, along with rotation and offset. The three are changed
    // together, so the second check shows that something of them reaches the key, not that each
    // one does.
    PortHudLook turned           = base;
    turned.numbers[kLookRotate]  = 45;
    turned.xOffset               = 10;
    turned.numbers[kLookOpacity] = 0.5;
    EXPECT_EQ(hash_hud_look(turned, false), hash_hud_look(base, false));
    EXPECT_NE(hash_hud_look(turned, true), hash_hud_look(base, true));

    PortHudLook hidden = base;
    hidden.visible     = false;
    EXPECT_NE(hash_hud_look(hidden, false), hash_hud_look(base, false));
    // A width given as 0 must not share a key with the default look's width.
    PortHudLook sized = base;
    sized.w           = {true, 0};
    EXPECT_NE(hash_hud_look(sized, false), hash_hud_look(base, false));
    // Label and enabled stay out of even the fuller key, so equal keys do not mean that these two
    // are equal.
    PortHudLook labelled = base;
    labelled.label       = "Open menu";
    labelled.enabled     = false;
    EXPECT_EQ(hash_hud_look(labelled, true), hash_hud_look(base, true));
    // Font and text join to "eurostileab" in both looks: "eurostile" with "ab", and "eurostilea"
    // with "b". The keys differ only if the hash marks where one text ends and the next begins.
    PortHudLook worded      = base;
    worded.text             = "ab";
    PortHudLook other_words = base;
    other_words.font        = "eurostilea";
    other_words.text        = "b";
    worded.font             = "eurostile";
    EXPECT_NE(hash_hud_look(worded, false), hash_hud_look(other_words, false));
}

}  // namespace

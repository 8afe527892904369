// The marks of types.json: the looks that map areas name. Each refusal's exact message with the line of the
// value at fault, the defaults a mark keeps for what it leaves out, the choices that ignore case and the one
// that does not, the sub-objects that turn their part on, the later mod's mark replacing the earlier one, and
// a failed read undone by the snapshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "port/data/port_marks.h"
#include "port/data/port_moddata.h"
#include "tests/support/temp_folder.h"

namespace {

// The mod tables belong to the process and outlive a test, so they are emptied on both sides:
// before, so that nothing read earlier counts, and after, so that no mark is left for the tests
// that follow.
class Marks : public ::testing::Test {
protected:
    void SetUp() override { reset_mod_tables(); }
    void TearDown() override { reset_mod_tables(); }
    // read: one reading of a types.json text; its message when it fails, else "".
    std::string read(const std::string& text, const std::string& id = "m") {
        // The text is handed in directly. The tables are not emptied first, so reads made one
        // after another within a test add up as several mods would, and id tells those mods apart.
        return read_mod_types(id, folder_ / "", &text, nullptr, nullptr) ? std::string() : mod_error_text();
    }
    // mark: the mark of that name after a read that must pass.
    PortMark mark(const std::string& text, const std::string& name = "a") {
        // EXPECT_ is used because ASSERT_ cannot stand in a function that returns a value; a
        // missing mark comes back as a default one, so the caller's checks fail instead of
        // following a null pointer.
        const std::string error = read(text);
        EXPECT_EQ(error, "");
        const PortMark* found = find_mark(name);
        EXPECT_NE(found, nullptr);
        // Returned as a copy, which stays valid when the tables are reset or the mark is replaced.
        return found != nullptr ? *found : PortMark{};
    }

    test_support::TempFolder folder_;
};

TEST_F(Marks, RefusalsNameTheFieldAndTheLineOfTheValue) {
    struct Case {
        const char* name;
        std::string text;
        // The whole message, compared exactly. The line is named once the fault lies inside marks;
        // when marks itself is no object, the message has none.
        std::string error;
    };
    const std::vector<Case> cases = {
        {"marks not an object", R"({"marks": [1]})",
         "types.json: types.json's marks is an object, a look to a name"},
        {"mark not an object", "{\"marks\": {\n\"a\": 3}}", "types.json line 2: marks.a is an object"},
        {"unknown key", "{\"marks\": {\"a\": {\n\"fil\": 1}}}",
         "types.json line 2: marks.a has no field fil"},
        {"fill above one", "{\"marks\": {\"a\": {\"fill\":\n 1.5}}}",
         "types.json line 2: marks.a.fill takes a number from 0 to 1"},
        {"fill a text", R"({"marks": {"a": {"fill": "half"}}})",
         "types.json line 1: marks.a.fill takes a number from 0 to 1"},
        {"band past its bound prints %g", "{\"marks\": {\"a\": {\"outside\": {\n\n\"band\": 2000000}}}}",
         "types.json line 3: marks.a.outside.band takes a number from 0 to 1.04858e+06"},
        {"ripple life's low bound", R"({"marks": {"a": {"ripple": {"life": 0}}}})",
         "types.json line 1: marks.a.ripple.life takes a number from 0.01 to 60"},
        {"curve not a choice", R"({"marks": {"a": {"curve": "round"}}})",
         "types.json line 1: marks.a.curve is \"smooth\", \"even\" or \"sharp\""},
        {"crossing not a choice", R"({"marks": {"a": {"crossing": 2}}})",
         "types.json line 1: marks.a.crossing is \"ripple\", \"flash\", \"stamp\", \"arc\" or \"none\""},
        {"outside style", R"({"marks": {"a": {"outside": {"style": "glow"}}}})",
         "types.json line 1: marks.a.outside.style is \"tint\", \"ring\", \"tether\" or \"none\""},
        {"outside layer", R"({"marks": {"a": {"outside": {"layer": "top"}}}})",
         "types.json line 1: marks.a.outside.layer is \"ground\" or \"over\""},
        {"warn not a colour", R"({"marks": {"a": {"warn": "#12345"}}})",
         "types.json line 1: marks.a.warn is a colour, \"#rrggbb\""},
        {"colour with a stray digit", R"({"marks": {"a": {"outside": {"colour": "12345g"}}}})",
         "types.json line 1: marks.a.outside.colour is a colour, \"#rrggbb\""},
        {"add not a boolean", R"({"marks": {"a": {"field": {"add": 1}}}})",
         "types.json line 1: marks.a.field.add is true or false"},
        {"cells shape compared exactly", R"({"marks": {"a": {"cells": {"shape": "Hex"}}}})",
         "types.json line 1: marks.a.cells.shape is \"hex\", the only cell this build draws"},
        {"cells on the ground", "{\"marks\": {\"a\": {\"cells\": {\n\"layer\": \"ground\"}}}}",
         "types.json line 2: marks.a.cells stands up from the edge, which the ground cannot be painted with, "
         "so "
         "its layer is \"over\""},
        {"tear on the ground", R"({"marks": {"a": {"tear": {"layer": "GROUND"}}}})",
         "types.json line 1: marks.a.tear stands up from the edge, which the ground cannot be painted with, "
         "so "
         "its layer is \"over\""},
        {"field layer not a layer", R"({"marks": {"a": {"field": {"layer": "up"}}}})",
         "types.json line 1: marks.a.field.layer is \"ground\" or \"over\""},
        {"sub-object not an object", R"({"marks": {"a": {"foot": true}}})",
         "types.json line 1: marks.a.foot is an object"},
        {"sub-object unknown key", R"({"marks": {"a": {"minimap": {"size": 2}}}})",
         "types.json line 1: marks.a.minimap has no field size"},
        {"rows empty", R"({"marks": {"a": {"cells": {"rows": []}}}})",
         "types.json line 1: marks.a.cells.rows is a list of 1 to 8 heights"},
        {"rows of nine", R"({"marks": {"a": {"cells": {"rows": [1,1,1,1,1,1,1,1,1]}}}})",
         "types.json line 1: marks.a.cells.rows is a list of 1 to 8 heights"},
        {"rows' second value at its own line", "{\"marks\": {\"a\": {\"cells\": {\"rows\": [0.5,\n\n 5]}}}}",
         "types.json line 3: marks.a.cells.rows takes a number from 0 to 4"},
        {"minimap player past 31", R"({"marks": {"a": {"minimap": {"player": 32}}}})",
         "types.json line 1: marks.a.minimap.player takes a number from 0 to 31"},
        {"a byte-order mark is no line", "\xEF\xBB\xBF{\"marks\": {\"a\": {\n\"soft\": 5}}}",
         "types.json line 2: marks.a.soft takes a number from 0 to 4"},
    };
    for (const Case& c : cases) {
        // A failed read can leave marks behind, so each case starts from empty tables.
        reset_mod_tables();
        EXPECT_EQ(read(c.text), c.error) << c.name;
    }
}

TEST_F(Marks, AMarkOfOnlyFillKeepsEveryOtherDefault) {
    const PortMark got = mark(R"({"marks": {"a": {"fill": 0.5}}})");
    // A mark built without any text, so it holds the defaults of the struct itself.
    PortMark       want;
    want.fill = 0.5;
    EXPECT_EQ(got.fill, 0.5);
    EXPECT_EQ(got.edge, want.edge);
    // From here on the values are mostly written out: a comparison with want would still pass if a
    // default were changed in the struct.
    EXPECT_EQ(got.edge_width, 2);
    EXPECT_EQ(got.pulse_depth, 0.3);
    EXPECT_EQ(got.warn, 0xFFB347u);
    EXPECT_FALSE(got.field.on);
    EXPECT_FALSE(got.cells.on);
    EXPECT_FALSE(got.foot.on);
    EXPECT_FALSE(got.tear.on);
    EXPECT_FALSE(got.minimap.on);
    // The extra parentheses keep the macro from taking the comma inside the braces as the start of
    // another argument.
    EXPECT_EQ(got.cells.rows, (std::vector<double>{0.3, 0.72}));
    EXPECT_EQ(got.cells.sides, 6);
    EXPECT_EQ(got.outside.far_colour, 0xE0453Au);
    EXPECT_EQ(got.ripple.speed, 384);
}

TEST_F(Marks, ChoicesColoursAndSubObjectsAreRead) {
    const PortMark got = mark(R"({"marks": {"a": {
        "curve": "SMOOTH", "crossing": "Ripple", "warn": "#a0b1C2",
        "field": {"layer": "Over", "bands": 3.9, "add": false},
        "cells": {"shape": "hex", "rows": [0.5, 4]},
        "foot": {"glow": 8}, "tear": {},
        "outside": {"layer": "over", "style": "TINT", "color": "#111111", "colour": "222222", "far_color": "#333333"},
        "minimap": {"player": 7.8, "colour": "#00ff00"}}}})");
    // Written "SMOOTH" in the text: this choice is matched without regard to case.
    EXPECT_EQ(got.curve, kMarkCurveSmooth);
    EXPECT_EQ(got.crossing, kMarkCrossingRipple);
    // The hex digits may mix upper and lower case, as in "#a0b1C2".
    EXPECT_EQ(got.warn, 0xA0B1C2u);
    EXPECT_TRUE(got.field.on);
    // A whole-number field drops the fraction and does not round: 3.9 becomes 3, and the minimap's
    // player 7.8 becomes 7.
    EXPECT_EQ(got.field.bands, 3);
    EXPECT_FALSE(got.field.add);
    EXPECT_TRUE(got.cells.on);
    EXPECT_EQ(got.cells.rows, (std::vector<double>{0.5, 4}));
    EXPECT_TRUE(got.foot.on);
    EXPECT_EQ(got.foot.glow, 8);
    // The text gives "tear" as an empty object, and its presence alone turns the part on.
    EXPECT_TRUE(got.tear.on);
    EXPECT_EQ(got.outside.layer, kMarkLayerOver);
    EXPECT_EQ(got.outside.style, kMarkOutsideTint);
    // This colour was given as "222222": the leading # may be left out.
    EXPECT_EQ(got.outside.colour, 0x222222u) << "\"colour\" is read after \"color\"";
    // The spelling "far_color" fills the same field as the one with a u.
    EXPECT_EQ(got.outside.far_colour, 0x333333u);
    EXPECT_TRUE(got.minimap.on);
    EXPECT_EQ(got.minimap.player, 7);
    EXPECT_EQ(got.minimap.colour, 0x00FF00u);
    // Kept apart from the colour's value, so a colour that was named can be told from the default
    // one.
    EXPECT_TRUE(got.minimap.colour_given);
}

TEST_F(Marks, TheMinimapObjectTurnsTheSquareOnUnlessItSaysOff) {
    struct Case {
        const char* minimap;
        bool        on;
        bool        colour_given;
    };
    // on and colour_given do not depend on each other: the third case switches the square off and
    // still counts its colour as given, while the fourth sets a width and leaves the colour
    // unnamed.
    for (const Case& c : std::vector<Case>{{"{}", true, false},
                                           {R"({"on": false})", false, false},
                                           {R"({"on": false, "color": "#010203"})", false, true},
                                           {R"({"on": true, "width": 3})", true, false}}) {
        reset_mod_tables();
        // The three closing braces end the mark, the marks object and the whole text.
        const PortMark got = mark(std::string(R"({"marks": {"a": {"minimap": )") + c.minimap + "}}}");
        EXPECT_EQ(got.minimap.on, c.on) << c.minimap;
        EXPECT_EQ(got.minimap.colour_given, c.colour_given) << c.minimap;
    }
}

TEST_F(Marks, LaterModsReplaceMarksOfTheirNamesAndKeepTheOthers) {
    // "comment" holds a text and is passed over without an error, whereas a number in the place of
    // a mark is refused, as the refusals above show.
    ASSERT_EQ(read(R"({"marks": {"zone": {"fill": 0.25}, "beacon": {}, "comment": "two looks"}})", "base"),
              "");
    // The names come sorted and not in the order they were read: zone stands first in the text.
    EXPECT_EQ(mark_names_text(), "beacon, zone");
    ASSERT_EQ(read(R"({"marks": {}})", "empty"), "");
    EXPECT_EQ(mark_names_text(), "beacon, zone") << "an empty marks object keeps the earlier marks";
    ASSERT_EQ(read(R"({"marks": {"zone": {"edge": 0.5}, "alarm": {}}})", "later"), "");
    EXPECT_EQ(mark_names_text(), "alarm, beacon, zone");
    ASSERT_NE(find_mark("zone"), nullptr);
    // The earlier fill of 0.25 is not carried over: the new mark leaves fill out, so it is back at
    // its default of 0.
    EXPECT_EQ(find_mark("zone")->fill, 0) << "the later mark replaces the earlier one whole";
    EXPECT_EQ(find_mark("zone")->edge, 0.5);
    EXPECT_EQ(find_mark("none"), nullptr);
}

TEST_F(Marks, AFailedReadIsUndoneByTheSnapshot) {
    ASSERT_EQ(read(R"({"marks": {"kept": {}}})", "base"), "");
    PortModTablesSnapshot snapshot;
    // Taken between the two reads, so it holds "kept" and nothing of the mod that fails.
    save_mod_tables(snapshot);
    // The marks are read in turn: "early" is stored before the fill of 9, which is above the limit
    // of 1, stops the read at "late".
    EXPECT_NE(read(R"({"marks": {"early": {}, "late": {"fill": 9}}})", "bad"), "");
    EXPECT_NE(find_mark("early"), nullptr)
        << "the marks before the fault stay until the snapshot is restored";
    restore_mod_tables(snapshot);
    EXPECT_EQ(find_mark("early"), nullptr);
    EXPECT_NE(find_mark("kept"), nullptr);
    // The full list of names shows that "late" left nothing behind either.
    EXPECT_EQ(mark_names_text(), "kept");
}

}  // namespace

/*
 * Loads HUD designs and checks the three things a load gives back: whether the design plays, the
 * built layout and the report of errors and warnings. The texts come either from design files,
 * which split_design() cuts into layout, style and parts, or from the small JSON builders below,
 * and load() hands them on with the player's choices. The first test compares whole files with
 * their expected messages, while the later ones look into the layout for parts, palette, lights
 * and options. The last one loads the same texts twice and compares the results.
 */
#include "port/hud/port_hud_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "port/hud/port_hud_json.h"
#include "tests/port/hud/hud_design_file.h"

namespace {

using Texts = std::vector<std::string>;

using hud_test::designs_folder;
using hud_test::DesignTexts;
using hud_test::read_text;
using hud_test::split_design;

// One load's answer with both of its outputs, so that a test can keep two loads side by side and
// compare them.
struct Loaded {
    bool          plays = false;
    PortHudLayout layout;
    PortHudReport report;
};

// Starts from a fresh layout and report on each call, so nothing of an earlier load can show in
// the result. The parts go last in the call, after the two outputs.
Loaded load(const DesignTexts& design, const PortHudChoices& choices = {}) {
    Loaded loaded;
    loaded.plays =
        load_hud_documents(design.layout, design.style, choices, loaded.layout, loaded.report, design.parts);
    return loaded;
}

// The golden table: each design of the folder loads to the result and exactly the messages its .expected
// file gives ("plays" or "refused" first, then "error: " and "warning: " lines in order).
TEST(HudDesignLoad, DesignsLoadToTheirResultAndMessages) {
    std::vector<std::filesystem::path> designs;
    for (const auto& entry : std::filesystem::directory_iterator(designs_folder())) {
        if (entry.path().extension() == ".design") {
            designs.push_back(entry.path());
        }
    }
    // A directory iterator gives its entries in no set order; sorting makes the failures come out
    // in the same order on every machine.
    std::sort(designs.begin(), designs.end());
    // Without a lower bound a wrong or empty folder would let the loop below run zero times and
    // the test pass.
    ASSERT_GE(designs.size(), 10u);
    for (const std::filesystem::path& path : designs) {
        SCOPED_TRACE(path.filename().string());
        std::filesystem::path expected_path = path;
        // replace_extension() changes expected_path itself, which is why it works on a copy: path
        // is still needed for the design.
        std::istringstream    expected(read_text(expected_path.replace_extension(".expected")));
        std::string           result;
        std::getline(expected, result);
        // An assertion that fails here ends the whole test, so the designs after this one are not
        // looked at.
        ASSERT_TRUE(result == "plays" || result == "refused") << result;
        Texts       errors;
        Texts       warnings;
        std::string line;
        while (std::getline(expected, line)) {
            // rfind() with position 0 matches only at the start of the line. The prefix "error: "
            // is 7 characters long and "warning: " is 9, hence the two substr() offsets.
            if (line.rfind("error: ", 0) == 0) {
                errors.push_back(line.substr(7));
            } else if (line.rfind("warning: ", 0) == 0) {
                warnings.push_back(line.substr(9));
            } else {
                // An empty line counts as a wrong line too, so an .expected file must not have
                // blank lines between or after its messages.
                ADD_FAILURE() << "a line is neither an error nor a warning: " << line;
            }
        }
        const Loaded loaded = load(split_design(read_text(path)));
        EXPECT_EQ(loaded.plays, result == "plays");
        EXPECT_EQ(loaded.report.errors, errors);
        EXPECT_EQ(loaded.report.warnings, warnings);
        // Errors alone decide the result: a design with warnings and no error plays, and a refused
        // one must name at least one error.
        EXPECT_EQ(loaded.plays, loaded.report.errors.empty());
        if (!loaded.plays) {
            // A refused design must not leave half-built panels behind in the layout.
            EXPECT_TRUE(loaded.layout.panels.empty());
        }
    }
}

// A clean layout of one bar of the three required slots, then the other panels and members given.
std::string bar_layout(const std::string& panels = "", const std::string& members = "") {
    // The bar is panel 0, so a panel passed in becomes panels[1]. Both arguments are given without
    // a leading comma; it is added here only when there is something to follow it, which keeps the
    // JSON valid for empty ones.
    return R"({"version":3,"screen":1080,"panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,)"
           R"("h":40,"layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]})" +
           (panels.empty() ? "" : "," + panels) + "]" + (members.empty() ? "" : "," + members) + "}";
}

// The members must not be empty, because the comma before them is written in any case.
std::string style_with(const std::string& members) {
    return R"({"kind":"hud-style","version":1,)" + members + "}";
}

TEST(HudDesignLoad, JoinedDesignIsBuiltWithItsPartsAndStyle) {
    const Loaded loaded = load(split_design(read_text(designs_folder() / "parts_and_style.design")));
    ASSERT_TRUE(loaded.plays);
    // The sizes are asserted before the elements are read, since an index past the end of a vector
    // is undefined.
    ASSERT_EQ(loaded.layout.panels.size(), 2u);
    const PortHudPanel& deck = loaded.layout.panels[1];
    EXPECT_EQ(deck.id, "deck");
    EXPECT_EQ(deck.x, 10);
    EXPECT_EQ(deck.y, 60);
    EXPECT_EQ(deck.h, 40);
    ASSERT_EQ(deck.layers.size(), 4u);
    // A layer that came from a part has the panel's id and a dot before its own name.
    EXPECT_EQ(deck.layers[0].name, "deck.plate");
    // The use's "$ink" became the part's tone, which the style's palette then resolved.
    EXPECT_EQ(json_write(json_member(deck.layers[0].json, "fill")), R"("#e0e8f0")");
    EXPECT_EQ(deck.layers[3].name, "deck.pips-1-pip-2");
    EXPECT_EQ(json_member(deck.layers[3].json, "x").number, 20);
    EXPECT_EQ(json_write(json_member(deck.layers[3].json, "fill")), R"("#e0e8f0")");
    EXPECT_EQ(loaded.layout.lights, Texts{"lamp"});
    EXPECT_EQ(loaded.layout.lightColour, "#ff8800");
    EXPECT_EQ(loaded.layout.palette.at("ink"), "#e0e8f0");
    EXPECT_EQ(loaded.layout.palette.size(), 2u);
}

// Each row gives a selection colour and the three palette entries expected from it. Short colours
// have their digits doubled, #abc to #aabbcc, and an eight-digit one loses its last two. The hot
// values lie 65 percent of the way to white: 0xaa is 170, and 170 + 0.65 * 85 is 225.25, so 0xe1.
// The glow is the accent with 70 appended. Five digits, a colour's name and an empty text set
// nothing.
TEST(HudDesignLoad, SelectionColourBecomesTheTooltipAccent) {
    struct Case {
        std::string selection;
        std::string accent;  // "" when nothing is set
        std::string hot;
        std::string glow;
    };
    const Case cases[] = {
        {"#abc", "#aabbcc", "#e1e7ed", "#aabbcc70"},
        {"#11223344", "#112233", "#acb2b8", "#11223370"},
        {"#12345", "", "", ""},
        {"blue", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        PortHudChoices choices;
        choices.selection   = c.selection;
        // The style brings its own tipAccent, so the rows that set nothing can show that this
        // value is kept.
        const Loaded loaded = load(
            {bar_layout(), style_with(R"("palette":{"ink":"#000000","tipAccent":"#010101"})"), {}}, choices);
        ASSERT_TRUE(loaded.plays);
        const std::map<std::string, std::string>& palette = loaded.layout.palette;
        if (c.accent.empty()) {
            EXPECT_EQ(palette.at("tipAccent"), "#010101");
            EXPECT_EQ(palette.count("tipAccentHot"), 0u);
            continue;
        }
        EXPECT_EQ(palette.at("tipAccent"), c.accent);
        EXPECT_EQ(palette.at("tipAccentHot"), c.hot);
        EXPECT_EQ(palette.at("tipAccentGlow"), c.glow);
    }
    // A style without a palette object takes no accent.
    PortHudChoices choices;
    choices.selection = "#abc";
    const Loaded bare = load({bar_layout(), style_with(R"("name":"plain")"), {}}, choices);
    EXPECT_TRUE(bare.plays);
    EXPECT_TRUE(bare.layout.palette.empty());
}

// The chosen light goes into the palette entry of the first light, while lightColour keeps what
// the style wrote for it. For the second light only the fact that it changed is checked, not its
// new value.
TEST(HudDesignLoad, LightsKeepTheStylesOwnFirstColour) {
    PortHudChoices choices;
    choices.light    = "#00ff00";
    const Loaded lit = load({bar_layout(),
                             style_with(R"("palette":{"lamp":"#ff0000","dim":"#800000"},)"
                                        R"("lights":["lamp","dim"])"),
                             {}},
                            choices);
    ASSERT_TRUE(lit.plays);
    // The extra parentheses keep the macro from taking the comma inside the braces as the start of
    // another argument.
    EXPECT_EQ(lit.layout.lights, (Texts{"lamp", "dim"}));
    EXPECT_EQ(lit.layout.lightColour, "#ff0000");
    EXPECT_EQ(lit.layout.palette.at("lamp"), "#00ff00");
    EXPECT_NE(lit.layout.palette.at("dim"), "#800000");

    // An empty "lights" is refused by the style's check: nothing of the style is taken.
    const Loaded empty = load({bar_layout(), style_with(R"("palette":{"lamp":"#ff0000"},"lights":[])"), {}});
    EXPECT_FALSE(empty.plays);
    EXPECT_EQ(empty.report.errors, Texts{R"(Style: "lights" is a list of palette names, the lamp first.)"});
    EXPECT_TRUE(empty.layout.lights.empty());
    EXPECT_TRUE(empty.layout.lightColour.empty());
    EXPECT_TRUE(empty.layout.palette.empty());

    // Without a style every styled field stays empty, and the layout still goes through every step.
    const Loaded bare = load({bar_layout(), "", {}});
    ASSERT_TRUE(bare.plays);
    EXPECT_TRUE(bare.layout.lights.empty());
    EXPECT_TRUE(bare.layout.palette.empty());
    EXPECT_FALSE(bare.layout.music.styled);
}

TEST(HudDesignLoad, ChoicesApplyToTheLayoutWhileTheOfferedOptionsAreAsWritten) {
    const std::string text = bar_layout(
        R"({"id":"side","ax":"left","ay":"top","x":0,"y":60,"w":40,"h":40,"layers":[{"id":"l","rect":true,"fill":"#000000"}]})",
        R"("options":[{"id":"size","label":"Size","default":"small","values":[{"id":"small","label":"Small"},)"
        R"({"id":"big","label":"Big","set":{"side":{"w":80},"side.l":{"fill":"#ffffff"}}}]}])");
    const Loaded first = load({text, "", {}});
    ASSERT_TRUE(first.plays) << (first.report.errors.empty() ? "" : first.report.errors[0]);
    // The choices are ids of an option and one of its values. "big" overrides the panel's width
    // through "side" and one layer's fill through "side.l"; "small" has no "set", so the first
    // load shows the width of 40 as written.
    ASSERT_EQ(first.layout.options.size(), 1u);
    EXPECT_EQ(first.layout.options[0].default_id, "small");
    EXPECT_EQ(first.layout.panels[1].w, 40);

    PortHudChoices choices;
    // The second pair names an option the layout does not have. It must pass without an error and,
    // by the last check below, without a further warning.
    choices.choices     = {{"size", "big"}, {"nothing", "at all"}};
    const Loaded second = load({text, "", {}}, choices);
    ASSERT_TRUE(second.plays);
    EXPECT_EQ(second.layout.panels[1].w, 80);
    EXPECT_EQ(json_write(json_member(second.layout.panels[1].layers[0].json, "fill")), R"("#ffffff")");
    EXPECT_TRUE(second.report.errors.empty());
    EXPECT_EQ(second.report.warnings, first.report.warnings);
}

// The layout as far as a later reader sees it, for comparing two loads.
std::string layout_text(const PortHudLayout& layout) {
    std::string out = layout.name + "|" + layout.race + "|" + std::to_string(layout.exprs.templates.size());
    for (const PortHudPanel& panel : layout.panels) {
        out += "|" + panel.id;
        for (const PortHudLayer& layer : panel.layers) {
            out += "," + layer.name + ":" + std::to_string(layer.kind) + ":" + std::to_string(layer.text) +
                   ":" + json_write(layer.json);
        }
    }
    for (const auto& [name, colour] : layout.palette) {
        out += "|" + name + "=" + colour;
    }
    return out;
}

// The second load runs in the same process, so anything the first one left behind and the second
// picked up would show as a difference. A selection colour is set so that the choices are applied
// as well.
TEST(HudDesignLoad, TwoLoadsOfTheSameTextsAreAlike) {
    for (const char* name : {"parts_and_style.design", "parts_numbered.design", "expansion_error.design"}) {
        SCOPED_TRACE(name);
        const DesignTexts design = split_design(read_text(designs_folder() / name));
        PortHudChoices    choices;
        choices.selection  = "#336699";
        const Loaded one   = load(design, choices);
        const Loaded other = load(design, choices);
        EXPECT_EQ(one.plays, other.plays);
        EXPECT_EQ(one.report.errors, other.report.errors);
        EXPECT_EQ(one.report.warnings, other.report.warnings);
        EXPECT_EQ(layout_text(one.layout), layout_text(other.layout));
    }
}

}  // namespace

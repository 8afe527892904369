/*
 * Pins down the JSON element that build_tooltip_element makes from a tooltip design, together with
 * the icon frame arithmetic and the table of built-in looks. The element tests hand over small
 * designs, then find layers by id or by position and compare their members or the text json_write
 * gives. Layer order and member order are thus part of what is checked, so adding, moving or
 * renaming a layer means changing the expected lists too. The last test joins the two sides by
 * looking up the look names the layers carry in the built-in table.
 */
#include "port/hud/port_hud_tooltip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hud/port_hud_json.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. A malformed
// literal is reported with the parser's message, and the test goes on with whatever value then
// holds.
PortJson parsed(const char* text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

// A layer whose id is missing still takes its place as "?", so it shows up as a mismatch at its
// position instead of shortening the list.
std::vector<std::string> layer_ids(const PortJson& element) {
    std::vector<std::string> ids;
    for (const PortJson& layer : json_member(element, "layers").elements) {
        ids.push_back(json_string_or(json_member(layer, "id"), "?"));
    }
    return ids;
}

// The result points into element, so callers keep the element in a named variable for as long as
// they use the layer. The first match wins, and an unknown id gives the absent value.
const PortJson& layer_with_id(const PortJson& element, std::string_view id) {
    for (const PortJson& layer : json_member(element, "layers").elements) {
        if (json_string_or(json_member(layer, "id"), "") == id) {
            return layer;
        }
    }
    return json_absent();
}

TEST(HudTooltip, WithoutIconTextsTheElementHoldsTwentyEightLayersInOrder) {
    const PortJson element = build_tooltip_element(parsed(R"({"pad":4})"));
    PortJson       panel   = json_copy(element);
    // The members before the layers are compared on their own, on a copy. pop_back drops the right
    // member only while "layers" comes last, hence the fatal check first.
    ASSERT_EQ(panel.members.back().name, "layers");
    panel.members.pop_back();
    EXPECT_EQ(
        json_write(panel),
        R"({"id":"tooltip","kind":"tooltip","ax":"left","ay":"top","x":0,"y":0,"w":1,"h":1,"z":100,"visible":false})");
    std::vector<std::string> expected = {"plate", "pane",   "strip",    "rule", "title",
                                         "mark",  "title2", "markLine", "key",  "keyText"};
    // Ten frame and title layers, then eighteen for costs and lines, make 28. Each cost text
    // follows its own icons, and without icon texts gas, supply and energy have three icons each
    // where minerals has one.
    for (const char* id : {"iconMinerals", "costMinerals", "iconGasS", "iconGasV", "iconGasA", "costGas",
                           "iconSupplyS", "iconSupplyV", "iconSupplyA", "costSupply", "iconEnergyS",
                           "iconEnergyV", "iconEnergyA", "costEnergy", "line1", "line2", "line3", "line4"}) {
        expected.push_back(id);
    }
    EXPECT_EQ(layer_ids(element), expected);
    EXPECT_EQ(json_write(layer_with_id(element, "iconSupplyV")),
              R"({"id":"iconSupplyV","image":"tip.art.supplyV","x":0,"y":0,"w":0,"h":0,"visible":false})");
    EXPECT_EQ(json_write(layer_with_id(element, "iconMinerals")),
              R"({"id":"iconMinerals","image":"tip.art.minerals","x":0,"y":0,"w":0,"h":0,"visible":false})");
    EXPECT_EQ(
        json_write(layer_with_id(element, "keyText")),
        R"({"id":"keyText","text":"","look":"tip.keyText","align":"center","x":0,"y":0,"w":0,"h":0,"visible":false})");
    EXPECT_EQ(
        json_write(layer_with_id(element, "line3")),
        R"({"id":"line3","text":"","look":"tip.line","valign":"top","wrap":true,"x":0,"y":0,"w":0,"h":0,"visible":false})");
    EXPECT_EQ(json_write(layer_with_id(element, "rule")),
              R"({"id":"rule","rect":true,"look":"tip.rule","x":0,"y":0,"w":0,"h":0,"visible":false})");
}

TEST(HudTooltip, IconTextsReplaceTheirCostsDefaultIcons) {
    struct Case {
        const char*              tooltip;
        std::vector<std::string> icon_ids;  // the icon layers, in order
        // Empty means the design replaces no gas icon, and the check of the "iconGas" layer is
        // skipped.
        std::string              gas_image;
    };
    // A text for gas, supply or energy merges that cost's S, V and A layers into one without the
    // suffix, while minerals keeps its single layer and changes only the image. In the last case
    // "Gas" has no effect, since names match by exact case.
    const Case cases[] = {
        {R"({"icons":{"gas":"myGas"}})",
         {"iconMinerals", "iconGas", "iconSupplyS", "iconSupplyV", "iconSupplyA", "iconEnergyS",
          "iconEnergyV", "iconEnergyA"},
         "myGas"},
        // Quotes and backslashes reach the layer byte for byte and add nothing else.
        {R"({"icons":{"gas":"a\"b\\c\",\"x\":\"}"}})",
         {"iconMinerals", "iconGas", "iconSupplyS", "iconSupplyV", "iconSupplyA", "iconEnergyS",
          "iconEnergyV", "iconEnergyA"},
         "a\"b\\c\",\"x\":\"}"},
        // Only texts count: a number or an object is as if the icon were not given.
        {R"({"icons":{"gas":3,"minerals":{"file":"m.png"}}})",
         {"iconMinerals", "iconGasS", "iconGasV", "iconGasA", "iconSupplyS", "iconSupplyV", "iconSupplyA",
          "iconEnergyS", "iconEnergyV", "iconEnergyA"},
         ""},
        {R"({"icons":{"minerals":"ore","energy":"bolt","Gas":"ignored"}})",
         {"iconMinerals", "iconGasS", "iconGasV", "iconGasA", "iconSupplyS", "iconSupplyV", "iconSupplyA",
          "iconEnergy"},
         ""},
    };
    for (const Case& c : cases) {
        const PortJson           element = build_tooltip_element(parsed(c.tooltip));
        std::vector<std::string> icons;
        for (const std::string& id : layer_ids(element)) {
            if (id.starts_with("icon")) {
                icons.push_back(id);
            }
        }
        EXPECT_EQ(icons, c.icon_ids) << c.tooltip;
        // Ten leading layers, the icons, four cost texts and four lines: one replaced gas icon
        // leaves 8 icon layers and 26 in all, against 28 with the defaults.
        EXPECT_EQ(layer_ids(element).size(), 10u + c.icon_ids.size() + 4u + 4u) << c.tooltip;
        if (!c.gas_image.empty()) {
            const PortJson& gas = layer_with_id(element, "iconGas");
            EXPECT_EQ(json_string_or(json_member(gas, "image"), ""), c.gas_image) << c.tooltip;
            // Seven members are id, image, x, y, w, h and visible. If the quoted text were pasted
            // in unescaped, its "x" part would become a further member and the count would differ.
            EXPECT_EQ(json_count(gas), 7u) << c.tooltip;
        }
    }
    const PortJson element = build_tooltip_element(parsed(R"({"icons":{"minerals":"ore","energy":"bolt"}})"));
    EXPECT_EQ(json_string_or(json_member(layer_with_id(element, "iconMinerals"), "image"), ""), "ore");
    EXPECT_EQ(json_string_or(json_member(layer_with_id(element, "iconEnergy"), "image"), ""), "bolt");
}

TEST(HudTooltip, EveryLayerEndsHiddenAndWithoutSize) {
    // The bare 3 is valid JSON but no object, and it must still give a full list of layers.
    for (const char* tooltip : {"{}", R"({"icons":{"gas":"g","supply":"s"}})", "3"}) {
        const PortJson element = build_tooltip_element(parsed(tooltip));
        ASSERT_EQ(json_member(element, "layers").kind, kJsonArray);
        for (const PortJson& layer : json_member(element, "layers").elements) {
            // Guards the subtraction below: size_t would wrap round for fewer than five members,
            // and the sixth is the id in front.
            ASSERT_GE(layer.members.size(), 6u);
            // The closing five are found from the end because the members between id and x vary by
            // layer; an icon with seven members has its x at index 2.
            const size_t first = layer.members.size() - 5;
            EXPECT_EQ(layer.members[0].name, "id");
            const char* const tail[] = {"x", "y", "w", "h"};
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(layer.members[first + i].name, tail[i]) << json_write(layer);
                EXPECT_EQ(json_write(layer.members[first + i].value), "0") << json_write(layer);
            }
            EXPECT_EQ(layer.members[first + 4].name, "visible");
            EXPECT_EQ(json_write(layer.members[first + 4].value), "false");
        }
    }
}

// Cost 0 has one frame shared by the three races, and each later cost has three in race order: 1 +
// (cost - 1) * 3 + race, so cost 2 with race 1 gives 1 + 3 + 1 = 5.
TEST(HudTooltip, IconFramesFollowTheIconStrip) {
    struct Case {
        int cost;
        int race;
        int frame;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 1}, {1, 1, 2}, {1, 2, 3},
        {2, 0, 4}, {2, 1, 5}, {2, 2, 6}, {3, 0, 7}, {3, 1, 8}, {3, 2, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tip_icon_frame(c.cost, c.race), c.frame) << c.cost << " " << c.race;
    }
}

TEST(HudTooltip, TheBuiltInLooksAreTheNineTheLayersWear) {
    const PortJson& looks = builtin_tooltip_looks();
    // Compares addresses, not contents: a second call must return the very same object.
    EXPECT_EQ(&builtin_tooltip_looks(), &looks) << "parsed once and kept";
    std::vector<std::string> names;
    for (const PortJsonMember& look : looks.members) {
        names.push_back(look.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"tip", "tip.pane", "tip.strip", "tip.rule", "tip.title",
                                               "tip.key", "tip.keyText", "tip.cost", "tip.line"}));
    EXPECT_EQ(
        json_write(json_member(looks, "tip.key")),
        json_write(parsed(
            R"({"fill":["#132430","#0b151c"],"fillAngle":90,"stroke":"#7fdcff90","line":0.7,"innerGlow":"#7fdcff26","innerGlowSize":3,"corners":2,"cornerStyle":"chamfer"})")));
    // Every look a layer of the element names is one of them.
    const PortJson element = build_tooltip_element(json_absent());
    for (const PortJson& layer : json_member(element, "layers").elements) {
        const PortJson& look = json_member(layer, "look");
        // Layers such as the icons carry an image and no look, so an absent member is passed over.
        if (look.kind != kJsonAbsent) {
            EXPECT_EQ(json_member(looks, look.text).kind, kJsonObject) << look.text;
        }
    }
}

}  // namespace

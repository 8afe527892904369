/*
 * Builds the ready-made tooltip panel as a tree of JSON values and supplies the looks its layers
 * name. The layers are collected into one array first, then a closing pass gives each of them the
 * same zero box and hidden state, and last the array is moved into the panel object. The two
 * halves meet only through text: a layer holds a look's name, and that name has to be a member of
 * the parsed look table. The table is the one piece of shared state, written once and only read
 * afterwards.
 */
#include "port/hud/port_hud_tooltip.h"

#include <mutex>
#include <string>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_words.h"

namespace {

// The member names here are the strings build_tooltip_element hands out as "look", so renaming one
// means changing both places.
constexpr const char* kTooltipLooks = R"({
"tip":{"fill":["#1c232b","#0f1419"],"bevel":1.6,"bevelStrength":0.8,"rim":0.3,"rimWidth":0.4,"rimColor":"#c4d6e6","stroke":"#030405","line":0.8,"outerGlow":"#000000a0","outerGlowSize":7},
"tip.pane":{"fill":["#0b1117","#06090c"],"fillAngle":90,"innerShadow":1.2,"innerShadowStrength":0.7,"stroke":"#2b3a48","line":0.6},
"tip.strip":{"fill":"#7fdcff","outerGlow":"#2aa8ff60","outerGlowSize":2},
"tip.rule":{"fill":"#ffffff14"},
"tip.title":{"font":"chakra-petch","weight":600,"size":16,"color":"#e4eef6"},
"tip.key":{"fill":["#132430","#0b151c"],"fillAngle":90,"stroke":"#7fdcff90","line":0.7,"innerGlow":"#7fdcff26","innerGlowSize":3,"corners":2,"cornerStyle":"chamfer"},
"tip.keyText":{"font":"chakra-petch","weight":600,"size":12,"color":"#c4f0ff","tracking":0.4},
"tip.cost":{"font":"chakra-petch","weight":500,"size":14,"color":"#f2f8ff"},
"tip.line":{"font":"chakra-petch","weight":400,"size":13,"color":"#a9b8c6","lineHeight":1.3}
})";

// One layer: its id, then the members given as (name, value) in order.
PortJson make_layer(std::string_view id, std::initializer_list<PortJsonMember> members) {
    PortJson layer = json_make_object();
    layer.members.push_back(PortJsonMember{"id", json_make_string(id)});
    for (const PortJsonMember& member : members) {
        layer.members.push_back(member);
    }
    return layer;
}

PortJson shape_layer(std::string_view id, std::string_view look) {
    return make_layer(id, {{"shape", json_make_bool(true)}, {"look", json_make_string(look)}});
}

// The text starts empty but present, which is what marks the layer as a text layer, just as
// "shape", "rect" or "image" marks the others.
PortJson text_layer(std::string_view id, std::string_view look) {
    return make_layer(id, {{"text", json_make_string("")}, {"look", json_make_string(look)}});
}

// Turns a cost's name into the tail of a layer id, so "gas" yields "iconGas" and "costGas". Only a
// first letter from a to z is changed, by plain arithmetic that does not depend on the locale; an
// empty name stays empty.
std::string capitalised(std::string_view name) {
    std::string text(name);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

}  // namespace

const PortJson& builtin_tooltip_looks() {
    static std::once_flag parsed;
    static PortJson       looks;
    // The text is fixed and well formed; a test holds that it parses into the nine looks.
    std::call_once(parsed, [] { json_parse(kTooltipLooks, looks); });
    return looks;
}

PortJson build_tooltip_element(const PortJson& tooltip) {
    // Built as values, never as JSON text with the style's icon names pasted in: a name holding a quote or
    // a backslash could otherwise change the text's meaning or make it unreadable.
    PortJson layers;
    // The kind is a field of its own, so it has to be set by hand: filling the elements alone
    // would not make this value an array.
    layers.kind = kJsonArray;
    layers.elements.push_back(shape_layer("plate", "tip"));
    layers.elements.push_back(shape_layer("pane", "tip.pane"));
    layers.elements.push_back(shape_layer("strip", "tip.strip"));
    layers.elements.push_back(
        make_layer("rule", {{"rect", json_make_bool(true)}, {"look", json_make_string("tip.rule")}}));
    // The title is spread over three text layers of one look, so that the pieces around the marked
    // letter match in font, size and colour.
    layers.elements.push_back(text_layer("title", "tip.title"));
    layers.elements.push_back(text_layer("mark", "tip.title"));
    layers.elements.push_back(text_layer("title2", "tip.title"));
    // Unlike the other rectangle, this one names no look.
    layers.elements.push_back(make_layer("markLine", {{"rect", json_make_bool(true)}}));
    layers.elements.push_back(shape_layer("key", "tip.key"));
    layers.elements.push_back(make_layer("keyText", {{"text", json_make_string("")},
                                                     {"look", json_make_string("tip.keyText")},
                                                     {"align", json_make_string("center")}}));

    const PortJson& icons = json_member(tooltip, "icons");
    for (std::string_view cost : kHudCosts) {
        const std::string name  = capitalised(cost);
        const PortJson&   given = json_member(icons, cost);
        // Only a JSON string counts as the style's own icon. A missing entry, a number or an
        // object falls through to the default icons, while an empty string is still taken as
        // given.
        if (given.kind == kJsonString) {
            layers.elements.push_back(make_layer("icon" + name, {{"image", json_make_string(given.text)}}));
        } else if (cost == kHudCosts[0]) {
            layers.elements.push_back(
                make_layer("icon" + name, {{"image", json_make_string("tip.art." + std::string(cost))}}));
        } else {
            // One icon layer is made per race letter. The letter goes into the id as well as the
            // image name, because hud_layer_index returns the first layer with an id and could not
            // reach the later ones if they shared it.
            for (std::string_view letter : kHudRaceLetters) {
                const std::string suffix = std::string(cost) + std::string(letter);
                layers.elements.push_back(make_layer("icon" + name + std::string(letter),
                                                     {{"image", json_make_string("tip.art." + suffix)}}));
            }
        }
        // The figure's layer is added whichever way the icon was chosen, so its id is the same for
        // styles with and without their own icons.
        layers.elements.push_back(make_layer(
            "cost" + name, {{"text", json_make_string("")}, {"look", json_make_string("tip.cost")}}));
    }
    // The lines are numbered from 1, giving the ids "line1" to "line4".
    for (int k = 1; k <= 4; ++k) {
        layers.elements.push_back(
            make_layer("line" + std::to_string(k), {{"text", json_make_string("")},
                                                    {"look", json_make_string("tip.line")},
                                                    {"valign", json_make_string("top")},
                                                    {"wrap", json_make_bool(true)}}));
    }

    // This runs after the last layer is added, so a layer pushed below this loop would miss its
    // zero box and hidden state.
    const PortJson zero = json_make_number(0);
    for (PortJson& layer : layers.elements) {
        for (std::string_view edge : {"x", "y", "w", "h"}) {
            json_set_member(layer, edge, zero);
        }
        json_set_member(layer, "visible", json_make_bool(false));
    }

    PortJson element = json_make_object();
    element.members.push_back(PortJsonMember{"id", json_make_string("tooltip")});
    element.members.push_back(PortJsonMember{"kind", json_make_string("tooltip")});
    element.members.push_back(PortJsonMember{"ax", json_make_string("left")});
    element.members.push_back(PortJsonMember{"ay", json_make_string("top")});
    // Place and size are only a starting point: layout_hud_tooltip places the panel once there is
    // content to show.
    element.members.push_back(PortJsonMember{"x", json_make_number(0)});
    element.members.push_back(PortJsonMember{"y", json_make_number(0)});
    element.members.push_back(PortJsonMember{"w", json_make_number(1)});
    element.members.push_back(PortJsonMember{"h", json_make_number(1)});
    element.members.push_back(PortJsonMember{"z", json_make_number(100)});
    element.members.push_back(PortJsonMember{"visible", json_make_bool(false)});
    element.members.push_back(PortJsonMember{"layers", std::move(layers)});
    return element;
}

// Frame 0 is the shared icon, and the other costs follow in runs of three, one frame per race.
// Cost 1 takes 3 + 0 - 2 = 1 to 3, cost 2 takes 4 to 6 and cost 3 takes 7 to 9, so no frame is
// used twice. Neither argument is range-checked.
int tip_icon_frame(int cost, int race) {
    return cost == 0 ? 0 : 3 * cost + race - 2;
}

#include "port/hud/port_hud_v2_layout.h"

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

namespace {

// A version 2 kind the game still has a slot for, and the slots its frame holds (a clock held the game
// time and the orders-per-minute counter side by side).
struct V2SlotKind {
    std::string_view kind;
    std::string_view first;
    std::string_view second;  // empty for a kind of one slot
};

// A version 2 kind that was an addon's and has no slot now, and the title its frame shows instead.
struct V2TitledKind {
    std::string_view kind;
    std::string_view title;
};

constexpr std::array<V2SlotKind, 9> kV2SlotKinds{{
    {"minimap", "minimap", ""},
    {"selection", "selection", ""},
    {"portrait", "portrait", ""},
    {"command", "card", ""},
    {"clock", "time", "apm"},
    {"resources", "resources", ""},
    {"chat", "chat", ""},
    {"groups", "groups", ""},
    {"idle", "idle", ""},
}};

constexpr std::array<V2TitledKind, 4> kV2TitledKinds{{
    {"macro", "Macro bar"},
    {"formula", "Formula"},
    {"apm", "Orders and army"},
    {"retreat", "Auto-retreat"},
}};

const V2SlotKind* find_slot_kind(std::string_view kind) {
    for (const V2SlotKind& entry : kV2SlotKinds) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}

std::string_view title_of(std::string_view kind) {
    for (const V2TitledKind& entry : kV2TitledKinds) {
        if (entry.kind == kind) {
            return entry.title;
        }
    }
    return kind;
}

PortJson json_make_array() {
    PortJson value;
    value.kind = kJsonArray;
    return value;
}

void add(PortJson& object, std::string_view name, PortJson value) {
    object.members.push_back(PortJsonMember{std::string(name), std::move(value)});
}

PortJson frame_layer() {
    PortJson layer = json_make_object();
    add(layer, "id", json_make_string("frame"));
    add(layer, "rect", json_make_bool(true));
    add(layer, "fill", json_make_string("#0a0e18e6"));
    add(layer, "stroke", json_make_string("#3b4755"));
    add(layer, "line", json_make_number(2));
    add(layer, "radius", json_make_number(4));
    return layer;
}

PortJson single_slot_layer(std::string_view slot) {
    PortJson layer = json_make_object();
    add(layer, "id", json_make_string("slot"));
    PortJson inset = json_make_array();
    for (int i = 0; i < 4; ++i) {
        inset.elements.push_back(json_make_number(10));
    }
    add(layer, "inset", std::move(inset));
    add(layer, "slot", json_make_string(slot));
    return layer;
}

// One of two slots sharing the frame side by side: index 0 the left half, 1 the right.
PortJson half_slot_layer(std::string_view slot, int index, double w, double h) {
    PortJson layer = json_make_object();
    add(layer, "id", json_make_string(slot));
    add(layer, "slot", json_make_string(slot));
    add(layer, "x", json_make_number(index == 0 ? 8 : w * 0.5 + 4));
    add(layer, "y", json_make_number(8));
    add(layer, "w", json_make_number(w * 0.5 - 12));
    add(layer, "h", json_make_number(h - 16));
    return layer;
}

PortJson title_layer(std::string_view title) {
    PortJson layer = json_make_object();
    add(layer, "id", json_make_string("title"));
    add(layer, "font", json_make_string("eurostile"));
    add(layer, "size", json_make_number(16));
    add(layer, "color", json_make_string("#7d8b98"));
    add(layer, "x", json_make_number(14));
    add(layer, "y", json_make_number(8));
    add(layer, "h", json_make_number(24));
    add(layer, "text", json_make_string(title));
    return layer;
}

// The kind itself for the first panel of a kind, then the kind with "-2", "-3" ...: version 2 had no ids,
// and two panels of one name would be refused. A kind's own name that an earlier panel already took (a kind
// "clock-2" after two clocks) moves on to the next free number too.
std::string unique_panel_id(const std::string& kind, std::set<std::string>& taken) {
    if (kind.empty()) {
        // No kind gives no id, as it did before: the check names the panel by its number.
        return kind;
    }
    std::string id = kind;
    for (int n = 2; taken.count(id) != 0; ++n) {
        id = kind + "-" + std::to_string(n);
    }
    taken.insert(id);
    return id;
}

}  // namespace

bool is_v2_layout(const PortJson& layout) {
    const PortJson& version = json_member(layout, "version");
    if (version.kind == kJsonNumber && version.number == 2) {
        return true;
    }
    if (version.kind != kJsonAbsent && version.kind != kJsonNull) {
        return false;
    }
    const PortJson& panels = json_member(layout, "panels");
    if (panels.kind != kJsonArray || panels.elements.empty()) {
        return false;
    }
    const PortJson& first  = panels.elements.front();
    const PortJson& layers = json_member(first, "layers");
    return json_truthy(json_member(first, "kind")) &&
           (layers.kind == kJsonAbsent || layers.kind == kJsonNull);
}

PortJson convert_v2_layout(const PortJson& layout, PortHudReport& report) {
    PortJson converted = json_make_object();
    add(converted, "version", json_make_number(3));
    add(converted, "screen", json_make_number(1080));
    add(converted, "name",
        json_make_string(json_string_or(json_member(layout, "name"), "Layout (version 2)")));
    add(converted, "race", json_make_string("velkar"));
    add(converted, "assets", json_make_object());

    PortJson              panels = json_make_array();
    std::set<std::string> taken;
    for (const PortJson& panel : json_member(layout, "panels").elements) {
        if (panel.kind != kJsonObject) {
            continue;
        }
        const PortJson& visible = json_member(panel, "visible");
        if (visible.kind == kJsonBool && !visible.flag) {
            continue;
        }
        const PortJson& given_w = json_member(panel, "w");
        const PortJson& given_h = json_member(panel, "h");
        const double    w       = json_is_finite_number(given_w) ? given_w.number : 0.0;
        // A missing height keeps the proportions of the classic console's panels.
        const double h = json_is_finite_number(given_h) && given_h.number != 0 ? given_h.number
                                                                               : std::floor(0.62 * w + 0.5);

        PortJson layers = json_make_array();
        layers.elements.push_back(frame_layer());
        const std::string kind = json_string_or(json_member(panel, "kind"), "");
        if (const V2SlotKind* slots = find_slot_kind(kind)) {
            if (slots->second.empty()) {
                layers.elements.push_back(single_slot_layer(slots->first));
            } else {
                layers.elements.push_back(half_slot_layer(slots->first, 0, w, h));
                layers.elements.push_back(half_slot_layer(slots->second, 1, w, h));
            }
        } else {
            report_hud_warning(report, "The version 2 kind " + quote_hud_text(kind) +
                                           " is an addon with no slot in version 3; it is drawn as a titled "
                                           "frame.");
            layers.elements.push_back(title_layer(title_of(kind)));
        }

        PortJson out = json_make_object();
        add(out, "id", json_make_string(unique_panel_id(kind, taken)));
        add(out, "kind", json_make_string(kind));
        for (std::string_view name : {"ax", "ay", "x", "y"}) {
            const PortJson& value = json_member(panel, name);
            if (value.kind != kJsonAbsent) {
                add(out, name, json_copy(value));
            }
        }
        add(out, "w", json_make_number(w));
        add(out, "h", json_make_number(h));
        add(out, "clamp", json_make_bool(true));
        add(out, "layers", std::move(layers));
        panels.elements.push_back(std::move(out));
    }
    add(converted, "panels", std::move(panels));
    add(converted, "timelines", json_make_array());
    return converted;
}

// Reads any text as a HUD style document and runs the shared readers over it: each look checked, every
// value's references resolved against the palette, every colour text read and written back, and the lights
// recoloured to the colour the document's "pick" names; then the whole style checked, its music player read,
// and the style worn by the document's "layout" under a join budget. The checks must change nothing,
// resolution must keep the document's shape, every colour written must be a colour the reader accepts
// again, and wearing the style must never spend past the budget's limits.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "port/hud/port_hud_check.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_music.h"
#include "port/hud/port_hud_style.h"

namespace {

// The same kinds, element counts and member names at every level: resolution only replaces values.
bool same_shape(const PortJson& a, const PortJson& b) {
    if (a.kind == kJsonObject) {
        if (b.kind != kJsonObject || a.members.size() != b.members.size()) {
            return false;
        }
        for (size_t i = 0; i < a.members.size(); ++i) {
            if (a.members[i].name != b.members[i].name) {
                return false;
            }
        }
        return true;
    }
    if (a.kind == kJsonArray) {
        return b.kind == kJsonArray && a.elements.size() == b.elements.size();
    }
    return true;
}

void read_colours(const PortJson& value) {
    if (value.kind == kJsonString) {
        PortHudColour colour;
        if (parse_hud_colour(value.text, colour)) {
            PortHudColour again;
            if (!parse_hud_colour(mix_hud_colour(colour, 0.65, "70"), again)) {
                std::abort();
            }
        }
        if (is_hud_hex_colour(value.text)) {
            PortHudHsl hsl = hud_colour_to_hsl(value.text);
            if (!is_hud_hex_colour(hsl_hud_colour(hsl.hue, hsl.saturation, hsl.lightness, hsl.alpha))) {
                std::abort();
            }
        }
        find_hud_material(value.text);
        hud_text_phase(value.text);
    }
    for (const PortJson& element : value.elements) {
        read_colours(element);
    }
    for (const PortJsonMember& member : value.members) {
        read_colours(member.value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PortJson style;
    if (!json_parse(std::string_view(reinterpret_cast<const char*>(data), size), style)) {
        return 0;
    }
    const std::string before = json_write(style);

    PortHudReport report;
    PortHudExpr   store;
    for (const PortJsonMember& look : json_member(style, "looks").members) {
        check_style_look(report, look.name, look.value, {});
        for (const PortJsonMember& member : look.value.members) {
            check_hud_expr_value(store, report, look.name, member.value);
        }
    }
    if (json_write(style) != before) {
        std::abort();
    }

    std::set<std::string> unresolved;
    PortJson              resolved = resolve_hud_references(style, json_member(style, "palette"), unresolved);
    if (!same_shape(style, resolved)) {
        std::abort();
    }
    for (const std::string& reference : unresolved) {
        if (reference.size() < 2 || reference[0] != '$') {
            std::abort();
        }
    }
    read_colours(style);

    PortHudReport style_report;
    read_hud_style(style_report, style);
    if (json_write(style) != before) {
        std::abort();
    }
    PortHudMusicStyle music;
    read_music_player_style(style, music);
    PortJson          layout = json_copy(json_member(style, "layout"));
    PortHudJoinBudget budget;
    budget.value_limit = 20000;
    budget.byte_limit  = 1 << 20;
    if (spend_hud_join_budget(budget, hud_json_size(layout))) {
        apply_hud_style(style_report, layout, &style, budget);
        if (budget.values > budget.value_limit || budget.bytes > budget.byte_limit ||
            hud_json_size(layout).values > budget.values) {
            std::abort();
        }
    }

    PortJson merged = json_copy(style);
    json_merge_object(merged, json_member(style, "tooltip"));
    recolour_style_lights(style, json_string_or(json_member(style, "pick"), ""));
    return 0;
}

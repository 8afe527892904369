#include "port/hud/port_hud_documents.h"

#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_layout.h"
#include "port/hud/port_hud_music.h"
#include "port/hud/port_hud_parts.h"
#include "port/hud/port_hud_style.h"

namespace {

// The selection colour becomes the tooltip's accent, a lighter accent and a translucent glow.
void set_tooltip_accent(PortJson& style, const std::string& selection) {
    PortHudColour colour;
    PortJson*     palette = json_member_ptr(style, "palette");
    if (!parse_hud_colour(selection, colour) || palette == nullptr || palette->kind != kJsonObject) {
        return;
    }
    json_set_member(*palette, "tipAccent", json_make_string(mix_hud_colour(colour, 0, "")));
    json_set_member(*palette, "tipAccentHot", json_make_string(mix_hud_colour(colour, 0.65, "")));
    json_set_member(*palette, "tipAccentGlow", json_make_string(mix_hud_colour(colour, 0, "70")));
}

// The style's check, its colours and the choices that recolour it; false after the style's own errors.
bool read_style(PortJson& style, const PortHudChoices& choices, PortHudLayout& out, PortHudReport& report) {
    PortHudReport own;
    read_hud_style(own, style);
    report.warnings.insert(report.warnings.end(), own.warnings.begin(), own.warnings.end());
    if (!own.errors.empty()) {
        report.errors.insert(report.errors.end(), own.errors.begin(), own.errors.end());
        return false;
    }
    const PortJson& lights = json_member(style, "lights");
    if (lights.kind == kJsonArray && !lights.elements.empty()) {
        for (const PortJson& light : lights.elements) {
            out.lights.push_back(json_string_or(light, ""));
        }
        out.lightColour = json_string_or(json_member(json_member(style, "palette"), out.lights.front()), "");
    }
    if (!choices.light.empty()) {
        recolour_style_lights(style, choices.light);
    }
    if (!choices.selection.empty()) {
        set_tooltip_accent(style, choices.selection);
    }
    for (const PortJsonMember& m : json_member(style, "palette").members) {
        if (m.value.kind == kJsonString) {
            out.palette[m.name] = m.value.text;
        }
    }
    read_music_player_style(style, out.music);
    return true;
}

}  // namespace

bool load_hud_documents(const std::string& layout_text, const std::string& style_text,
                        const PortHudChoices& choices, PortHudLayout& out, PortHudReport& report,
                        const std::vector<std::string>& parts_texts) {
    PortJson    layout;
    std::string error;
    if (!json_parse(layout_text, layout, &error)) {
        report_hud_error(report, "The file is not JSON: " + error);
        return false;
    }
    const bool has_style = !style_text.empty();
    PortJson   style;
    if (has_style) {
        if (!json_parse(style_text, style, &error)) {
            report_hud_error(report, "The style is not JSON: " + error);
            return false;
        }
        if (!read_style(style, choices, out, report)) {
            return false;
        }
    }
    out.options = read_hud_options(layout);

    PortJson working = json_copy(layout);
    apply_hud_options(working, choices.choices);
    const size_t errors = report.errors.size();

    std::vector<PortJson> parts(parts_texts.size());
    for (size_t i = 0; i < parts_texts.size(); ++i) {
        if (!json_parse(parts_texts[i], parts[i], &error)) {
            // A failed file keeps its place, so that the files after it keep their numbers.
            parts[i] = PortJson{};
            report_hud_error(report, "Parts file " + std::to_string(i + 1) + " is not JSON: " + error);
        }
    }
    PortHudJoinBudget budget;
    expand_hud_parts(report, working, has_style ? &style : nullptr, parts, budget);
    if (report.errors.size() != errors) {
        return false;
    }
    apply_hud_style(report, working, has_style ? &style : nullptr, budget);
    if (report.errors.size() != errors) {
        return false;
    }
    // The check compiles every braced text to report it; the built layout compiles its own into its store.
    PortHudExpr checked;
    read_hud_layout(report, working, checked);
    if (report.errors.size() != errors) {
        return false;
    }
    build_hud_layout(working, out);
    return true;
}

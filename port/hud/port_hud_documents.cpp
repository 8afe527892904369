/*
 * Turns a design's texts into a built layout, or into a report of why it is refused. The join runs
 * in stages, each rewriting the style or the working copy of the layout that the next stage reads,
 * and it stops after a stage that added errors. Messages are gathered without file names; the join
 * also hands back which of them came from the style, so that the names can be put in front
 * afterwards, whether the load succeeded or not.
 */
#include "port/hud/port_hud_documents.h"

#include <string>
#include <string_view>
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
    // A colour that cannot be read, or a style without a palette object, leaves the style's own
    // accents as they are and reports nothing.
    if (!parse_hud_colour(selection, colour) || palette == nullptr || palette->kind != kJsonObject) {
        return;
    }
    json_set_member(*palette, "tipAccent", json_make_string(mix_hud_colour(colour, 0, "")));
    json_set_member(*palette, "tipAccentHot", json_make_string(mix_hud_colour(colour, 0.65, "")));
    json_set_member(*palette, "tipAccentGlow", json_make_string(mix_hud_colour(colour, 0, "70")));
}

// The style's check, its colours and the choices that recolour it; false after the style's own errors.
bool read_style(PortJson& style, const PortHudChoices& choices, PortHudLayout& out, PortHudReport& report) {
    // A report of its own lets the style be judged by its errors alone, whatever the caller's
    // report already holds. Warnings are passed on in either case.
    PortHudReport own;
    read_hud_style(own, style);
    report.warnings.insert(report.warnings.end(), own.warnings.begin(), own.warnings.end());
    if (!own.errors.empty()) {
        report.errors.insert(report.errors.end(), own.errors.begin(), own.errors.end());
        return false;
    }
    // The lights and their colour are read before the player's choices are applied below. The
    // colour is the palette entry named by the first light, or empty when that entry is not a
    // string.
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
    // Copied after both recolourings, so the record's palette carries the player's colours.
    // Members that are not strings are left out.
    for (const PortJsonMember& m : json_member(style, "palette").members) {
        if (m.value.kind == kJsonString) {
            out.palette[m.name] = m.value.text;
        }
    }
    read_music_player_style(style, out.music);
    return true;
}

// Where the style's messages stand in the report: from the first to the end of each range.
struct StyleMessages {
    size_t errors_from   = 0;
    size_t errors_to     = 0;
    size_t warnings_from = 0;
    size_t warnings_to   = 0;
};

// The parts file a message is about, when it begins "Parts file N" with N counted from 1; else none.
const std::string* parts_file_of(const std::string& message, const std::vector<std::string>& parts) {
    constexpr std::string_view kLead = "Parts file ";
    if (message.compare(0, kLead.size(), kLead) != 0) {
        return nullptr;
    }
    size_t number = 0;
    size_t at     = kLead.size();
    // The digits stop counting once the number passes the list's size, so a long run cannot
    // overflow. With 3 parts, "Parts file 2 is not JSON" gives the second name, and "Parts file
    // 99" stops at 9 and gives none.
    for (; at < message.size() && message[at] >= '0' && message[at] <= '9' && number <= parts.size(); ++at) {
        number = number * 10 + static_cast<size_t>(message[at] - '0');
    }
    if (at == kLead.size() || number == 0 || number > parts.size()) {
        return nullptr;
    }
    return &parts[number - 1];
}

// Messages before `from` were in the report before this load and stay untouched. The style's range
// is tested before the wording, so a style message is never taken for a parts file's. An empty
// range, as when there is no style, matches nothing.
void name_messages(std::vector<std::string>& messages, size_t from, size_t style_from, size_t style_to,
                   const PortHudDocumentFiles& files) {
    for (size_t i = from; i < messages.size(); ++i) {
        const std::string* file = &files.layout;
        if (i >= style_from && i < style_to) {
            file = &files.style;
        } else if (const std::string* part = parts_file_of(messages[i], files.parts)) {
            file = part;
        }
        if (!file->empty()) {
            messages[i] = *file + ": " + messages[i];
        }
    }
}

bool join_documents(const std::string& layout_text, const std::string& style_text,
                    const PortHudChoices& choices, PortHudLayout& out, PortHudReport& report,
                    const std::vector<std::string>& parts_texts, StyleMessages& style_messages) {
    PortJson    layout;
    std::string error;
    if (!json_parse(layout_text, layout, &error)) {
        report_hud_error(report, "The file is not JSON: " + error);
        return false;
    }
    const bool has_style = !style_text.empty();
    PortJson   style;
    if (has_style) {
        // These positions index the report, so nothing may be inserted or removed ahead of them
        // before the messages are named.
        style_messages.errors_from   = report.errors.size();
        style_messages.warnings_from = report.warnings.size();
        const bool read              = json_parse(style_text, style, &error);
        if (!read) {
            report_hud_error(report, "The style is not JSON: " + error);
        }
        const bool checked         = read && read_style(style, choices, out, report);
        // The range is closed before the early return, so that a refused style's messages still
        // get the style's name.
        style_messages.errors_to   = report.errors.size();
        style_messages.warnings_to = report.warnings.size();
        if (!checked) {
            return false;
        }
    }
    // The options are read from the layout as parsed; the player's choices go into a copy, which
    // all later stages work on.
    out.options = read_hud_options(layout);

    PortJson working = json_copy(layout);
    apply_hud_options(working, choices.choices);
    // Later stages compare against this count. It is taken before the parts are parsed, so a parts
    // file that is not JSON refuses the design too, but only after expansion has added its own
    // messages.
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

}  // namespace

bool load_hud_documents(const std::string& layout_text, const std::string& style_text,
                        const PortHudChoices& choices, PortHudLayout& out, PortHudReport& report,
                        const std::vector<std::string>& parts_texts, const PortHudDocumentFiles* files) {
    const size_t  errors_from   = report.errors.size();
    const size_t  warnings_from = report.warnings.size();
    StyleMessages style;
    const bool    plays = join_documents(layout_text, style_text, choices, out, report, parts_texts, style);
    if (files != nullptr) {
        name_messages(report.errors, errors_from, style.errors_from, style.errors_to, *files);
        name_messages(report.warnings, warnings_from, style.warnings_from, style.warnings_to, *files);
    }
    return plays;
}

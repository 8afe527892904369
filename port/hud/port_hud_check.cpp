/*
 * Judges values read from a design's JSON and adds what is wrong with them to the load's report,
 * so that one load can show several mistakes at once. The narrow checks let a value that is not
 * theirs pass in silence: a text with a brace is left to the expression compiler, and a palette
 * name is no matter for the colour check. The check of a whole look builds on these and adds tests
 * of its own for names. The object merge reports nothing and is the one function here that changes
 * a JSON value.
 */
#include "port/hud/port_hud_check.h"

#include <cmath>
#include <string>

#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_vocab.h"

namespace {

std::string labelled(std::string_view label, std::string_view rest) {
    std::string message(label);
    message += rest;
    return message;
}

// The match regards case, and the suffix needs something before it: "glowColor" counts,
// "glowcolor" and a bare "Color" do not. The length test also keeps the subtraction from wrapping
// below zero on a short name.
bool names_colour(std::string_view name) {
    constexpr std::string_view kEnd = "Color";
    return name == "color" || name == "fill" || name == "stroke" || name == "tint" ||
           (name.size() > kEnd.size() && name.substr(name.size() - kEnd.size()) == kEnd);
}

}  // namespace

void check_hud_colour_value(PortHudReport& report, std::string_view label, std::string_view member,
                            const PortJson& value) {
    // The empty test must come before the look at the first character. A text such as "#{x}"
    // passes here, because its colour is known only once the expression is evaluated.
    if (value.kind != kJsonString || value.text.empty() || value.text[0] != '#' || has_hud_expr(value.text)) {
        return;
    }
    PortHudColour colour;
    if (!parse_hud_colour(value.text, colour)) {
        report_hud_error(report,
                         labelled(label, ": " + quote_hud_text(member) + " is " + quote_hud_text(value.text) +
                                             ", no colour (#rgb, #rrggbb or #rrggbbaa)."));
    }
}

// Looks one level into a list: in "fill": ["#fff", "red"] each element is checked alone, and "red"
// passes for want of a "#". A list inside the list is not entered.
void check_colour_members(PortHudReport& report, std::string_view label, const PortJson& object) {
    if (object.kind != kJsonObject) {
        return;
    }
    for (const PortJsonMember& member : object.members) {
        if (!names_colour(member.name)) {
            continue;
        }
        if (member.value.kind == kJsonArray) {
            for (const PortJson& element : member.value.elements) {
                check_hud_colour_value(report, label, member.name, element);
            }
        } else {
            check_hud_colour_value(report, label, member.name, member.value);
        }
    }
}

bool json_present(const PortJson& value) {
    return value.kind != kJsonAbsent && value.kind != kJsonNull;
}

// One opening brace is enough, even without a closing one, so a half-written expression reaches
// the compiler and is reported instead of passing as plain text.
bool has_hud_expr(std::string_view text) {
    return text.find('{') != std::string_view::npos;
}

// The kind and the count are settled before any element is read. Zero is allowed, and with n 0 an
// empty array passes.
bool is_number_array(const PortJson& value, size_t n) {
    if (value.kind != kJsonArray || value.elements.size() != n) {
        return false;
    }
    for (const PortJson& element : value.elements) {
        if (!json_is_finite_number(element) || !(element.number >= 0.0)) {
            return false;
        }
    }
    return true;
}

void check_hud_expr_value(PortHudExpr& store, PortHudReport& report, std::string_view label,
                          const PortJson& value) {
    if (value.kind != kJsonString || !has_hud_expr(value.text)) {
        return;
    }
    std::string message;
    // Only the sign of the result matters here: a negative one means failure, and `message` then
    // holds the reason.
    if (compile_hud_expr(store, value.text, message) < 0) {
        report_hud_error(report, labelled(label, ": " + message + " in " + value.text));
    }
}

void check_corner_style(PortHudReport& report, std::string_view label, const PortJson& value) {
    std::string style = json_string_or(value, "");
    if (style != "round" && style != "chamfer" && style != "notch") {
        report_hud_error(report, labelled(label, ": \"cornerStyle\" is round, chamfer or notch."));
    }
}

// Anything but an object ends the check at once, as there are no members to judge. Otherwise each
// test runs whatever the others found, so one look can add several messages.
void check_style_look(PortHudReport& report, std::string_view label, const PortJson& look,
                      PortHudWords extra_names) {
    if (look.kind != kJsonObject) {
        report_hud_error(report, labelled(label, " is not an object."));
        return;
    }
    const PortJson& material = json_member(look, "material");
    // The kind is tested before the lookup, so a number or a list is reported like an unknown
    // name. A null material counts as not given.
    if (json_present(material) &&
        (material.kind != kJsonString || find_hud_material(material.text) == nullptr)) {
        report_hud_error(report,
                         labelled(label, ": no material " + quote_hud_text(json_string_or(material, "")) +
                                             ". Materials: " + hud_material_names() + "."));
    }
    const PortJson& surface = json_member(look, "surface");
    if (surface.kind != kJsonAbsent && hud_surface_index(json_string_or(surface, "")) < 0) {
        report_hud_error(
            report, labelled(label, ": no surface " + quote_hud_text(json_string_or(surface, "")) + "."));
    }
    const PortJson& corner = json_member(look, "cornerStyle");
    if (corner.kind == kJsonArray) {
        for (const PortJson& element : corner.elements) {
            check_corner_style(report, label, element);
        }
    } else if (json_present(corner)) {
        check_corner_style(report, label, corner);
    }
    check_colour_members(report, label, look);
    // The two tests are independent, so a layout-only name that is neither a property nor among
    // `extra_names` draws both the warning and the error. Listing such a name in `extra_names`
    // silences only the warning.
    for (const PortJsonMember& member : look.members) {
        if (hud_property_index(member.name) < 0 && !is_hud_word(extra_names, member.name)) {
            report_hud_warning(report, labelled(label, ": " + quote_hud_text(member.name) +
                                                           " means nothing and is ignored."));
        }
        if (is_hud_word(kHudLayoutOnlyNames, member.name)) {
            report_hud_error(report,
                             labelled(label, ": a style does not place or name things; " +
                                                 quote_hud_text(member.name) + " belongs to the layout."));
        }
    }
}

void json_merge_object(PortJson& target, const PortJson& source) {
    if (source.kind != kJsonObject) {
        return;
    }
    // The source may lie inside the target: taken whole before the target changes.
    const PortJson copy = json_copy(source);
    // Done only after the copy is taken: replacing the target would destroy a source that lies
    // inside it.
    if (target.kind != kJsonObject) {
        target = json_make_object();
    }
    // Values are replaced whole, not merged in depth: {"a":1,"b":{"x":1}} with the source
    // {"b":{"y":2},"c":3} becomes {"a":1,"b":{"y":2},"c":3}. If the source repeats a name, its
    // last value stays.
    for (const PortJsonMember& member : copy.members) {
        json_set_member(target, member.name, member.value);
    }
}

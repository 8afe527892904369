// Small checks the readers of a HUD design share: a style's look, a corner style, a braced text that must
// compile, and three value tests, with the object merge they use.
//
// A check appends its messages to the load's report and changes nothing; the caller decides what a message
// means for the load. Each message begins with the caller's label, its description of where the value stands.
#pragma once

#include <string_view>

#include "port/base/port_json.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_words.h"

// json_present
// True when the value is neither absent nor null.
bool json_present(const PortJson& value);

// has_hud_expr
// True when the text holds a "{": it binds live values and is compiled at load.
bool has_hud_expr(std::string_view text);

// is_number_array
// True for an array of exactly n elements, each a finite number of at least 0.
bool is_number_array(const PortJson& value, size_t n);

// check_hud_expr_value
// Compiles a text value that holds a "{" into the store; reports "<label>: <message> in <text>" when it does
// not compile. Any other value passes.
void check_hud_expr_value(PortHudExpr& store, PortHudReport& report, std::string_view label,
                          const PortJson& value);

// check_corner_style
// The value must be the text "round", "chamfer" or "notch".
void check_corner_style(PortHudReport& report, std::string_view label, const PortJson& value);

// check_style_look
// One look of a style: an object whose "material" and "surface" name known ones, whose "cornerStyle" (or
// each of its elements) is a corner style, whose members are properties or among `extra_names` (else a
// warning), and which holds none of the names that only the layout may give.
void check_style_look(PortHudReport& report, std::string_view label, const PortJson& look,
                      PortHudWords extra_names);

// check_hud_colour_value
// A text that starts with "#" (and holds no "{") must be a colour parse_hud_colour reads; otherwise
// "<label>: <member> is <text>, no colour (#rgb, #rrggbb or #rrggbbaa)." Any other value passes.
void check_hud_colour_value(PortHudReport& report, std::string_view label, std::string_view member,
                            const PortJson& value);

// check_colour_members
// Every member of an object that names a colour ("color", "fill", "stroke", "tint" and the names ending in
// "Color"), given as a text that starts with "#" or as a list of them, must be a colour parse_hud_colour
// reads: "<label>: <member> is <text>, no colour (#rgb, #rrggbb or #rrggbbaa)." otherwise. Palette names
// and braced texts are other checks' to judge.
void check_colour_members(PortHudReport& report, std::string_view label, const PortJson& object);

// json_merge_object
// Sets each member of an object source on the target in order (the target's first member of that name is
// replaced, else the member is appended), making the target an empty object first when it is none. A source
// that is no object changes nothing.
void json_merge_object(PortJson& target, const PortJson& source);

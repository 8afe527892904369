// The choices a layout offers the player ("options"): each has values, and each value changes fields of
// panels and layers and the band. The loaded layout keeps the offered options for the HUD settings and
// their dialog; the player's choice of each picks the value applied to the layout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"

struct PortHudOptionValue {
    std::string id;
    std::string label;
    std::string help;
};

// One offered option. A text holds the member's text when the member is a string, else the empty text.
struct PortHudOption {
    std::string                     id;
    std::string                     label;
    std::string                     help;
    std::string                     default_id;  // the option's "default": the id of its default value
    std::vector<PortHudOptionValue> values;
};

// read_hud_options
// One option for each element of the layout's "options" array, in order, each with one value entry for
// each element of its "values" array. Elements that are no objects are kept, with empty texts, so that the
// entries stand where the document's elements do.
std::vector<PortHudOption> read_hud_options(const PortJson& layout);

// choose_option_value
// The value object of an option to apply for the player's choice (the empty text for none): the first
// object value whose "id" is the choice, else the first whose "id" is the option's "default" text, else the
// first object value; null when "values" holds no object. A choice that names no value is not an error.
const PortJson* choose_option_value(const PortJson& option, std::string_view choice);

// A choice the player made: the option's id and the id of the value chosen for it.
struct PortHudChoice {
    std::string option;
    std::string value;
};

// apply_hud_options
// Makes the chosen (or default) value of every offered option change the layout in place: its "band"
// (the last option whose value gives one wins) and the fields its "set" gives to panels ("id") and to the
// layers of a panel ("id.layer"). The fields that make a target what it is ("id", "layers" and the kind
// keys) are never changed. Passes over, without a word, whatever does not fit: the layout check reports it.
void apply_hud_options(PortJson& layout, const std::vector<PortHudChoice>& choices);

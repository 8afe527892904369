#include "port/hud/port_hud_option.h"

#include <optional>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_words.h"

namespace {

std::string text_of(const PortJson& object, std::string_view name) {
    return json_string_or(json_member(object, name), "");
}

}  // namespace

std::vector<PortHudOption> read_hud_options(const PortJson& layout) {
    std::vector<PortHudOption> options;
    const PortJson&            list = json_member(layout, "options");
    if (list.kind != kJsonArray) {
        return options;
    }
    for (const PortJson& element : list.elements) {
        PortHudOption option;
        option.id              = text_of(element, "id");
        option.label           = text_of(element, "label");
        option.help            = text_of(element, "help");
        option.default_id      = text_of(element, "default");
        const PortJson& values = json_member(element, "values");
        if (values.kind == kJsonArray) {
            for (const PortJson& value : values.elements) {
                option.values.push_back(
                    {text_of(value, "id"), text_of(value, "label"), text_of(value, "help")});
            }
        }
        options.push_back(std::move(option));
    }
    return options;
}

const PortJson* choose_option_value(const PortJson& option, std::string_view choice) {
    const PortJson& values = json_member(option, "values");
    if (values.kind != kJsonArray) {
        return nullptr;
    }
    const PortJson& fallback   = json_member(option, "default");
    const PortJson* first      = nullptr;
    const PortJson* by_default = nullptr;
    for (const PortJson& value : values.elements) {
        if (value.kind != kJsonObject) {
            continue;
        }
        const std::string id = text_of(value, "id");
        // An empty choice is no choice: it never picks a value that lacks an id.
        if (!choice.empty() && id == choice) {
            return &value;
        }
        if (first == nullptr) {
            first = &value;
        }
        if (by_default == nullptr && fallback.kind == kJsonString && id == fallback.text) {
            by_default = &value;
        }
    }
    return by_default != nullptr ? by_default : first;
}

namespace {

// The first object element of the list whose "id" text is the id.
PortJson* find_by_id(PortJson& list, std::string_view id) {
    for (PortJson& element : list.elements) {
        if (element.kind == kJsonObject && json_member(element, "id").kind == kJsonString &&
            json_member(element, "id").text == id) {
            return &element;
        }
    }
    return nullptr;
}

}  // namespace

void apply_hud_options(PortJson& layout, const std::vector<PortHudChoice>& choices) {
    const PortJson options = json_copy(json_member(layout, "options"));
    PortJson*      panels  = json_member_ptr(layout, "panels");
    if (options.kind != kJsonArray || options.elements.empty() || panels == nullptr ||
        panels->kind != kJsonArray) {
        return;
    }
    std::optional<double> band;
    for (const PortJson& option : options.elements) {
        if (option.kind != kJsonObject) {
            continue;
        }
        const std::string id = text_of(option, "id");
        std::string       choice;
        for (const PortHudChoice& pair : choices) {
            if (pair.option == id) {
                choice = pair.value;
            }
        }
        const PortJson* value = choose_option_value(option, choice);
        if (value == nullptr) {
            continue;
        }
        if (json_is_finite_number(json_member(*value, "band"))) {
            band = json_member(*value, "band").number;
        }
        const PortJson& set = json_member(*value, "set");
        if (set.kind != kJsonObject) {
            continue;
        }
        for (const PortJsonMember& member : set.members) {
            const size_t           dot    = member.name.find('.');
            const std::string_view key    = member.name;
            PortJson*              target = find_by_id(*panels, key.substr(0, dot));
            if (target != nullptr && dot != std::string::npos) {
                PortJson* layers = json_member_ptr(*target, "layers");
                target           = layers == nullptr ? nullptr : find_by_id(*layers, key.substr(dot + 1));
            }
            if (target == nullptr || member.value.kind != kJsonObject) {
                continue;
            }
            for (const PortJsonMember& field : member.value.members) {
                if (!is_hud_word(kHudFixedFields, field.name)) {
                    json_set_member(*target, field.name, field.value);
                }
            }
        }
    }
    if (band) {
        json_set_member(layout, "band", json_make_number(*band));
    }
}

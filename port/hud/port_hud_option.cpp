#include "port/hud/port_hud_option.h"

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

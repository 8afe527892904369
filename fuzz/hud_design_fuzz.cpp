// Loads any text as a HUD design: its documents are the sections of the input, each beginning with a line
// "== layout", "== style" or "== parts" (one per parts file). The load must never crash nor run long, how
// ever the parts nest and repeat (the layer cap and the join budget bound it); it plays exactly when it
// reports no error, and a second load of the same texts gives the same result and messages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_documents.h"

namespace {

struct Design {
    std::string              layout;
    std::string              style;
    std::vector<std::string> parts;
};

Design split(std::string_view input) {
    Design       design;
    std::string* into = &design.layout;
    while (!input.empty()) {
        const size_t           end  = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (line == "== layout") {
            into = &design.layout;
        } else if (line == "== style") {
            into = &design.style;
        } else if (line == "== parts") {
            design.parts.emplace_back();
            into = &design.parts.back();
        } else {
            into->append(line);
        }
    }
    return design;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Design design = split(std::string_view(reinterpret_cast<const char*>(data), size));
    // A choice for every option and a selection colour, so that the choices' paths run as well.
    PortHudChoices choices;
    choices.selection = "#3a6";
    choices.light     = "#d08030";

    PortHudLayout first;
    PortHudReport report;
    const bool    plays = load_hud_documents(design.layout, design.style, choices, first, report, design.parts);
    if (plays != report.errors.empty()) {
        std::abort();
    }
    for (const std::string& message : report.errors) {
        if (message.empty()) {
            std::abort();
        }
    }
    for (const PortHudOption& option : first.options) {
        if (!option.values.empty()) {
            choices.choices.push_back({option.id, option.values.back().id});
        }
    }

    PortHudLayout second;
    PortHudReport again;
    const bool    replays = load_hud_documents(design.layout, design.style, {choices.choices, "#3a6", "#d08030"},
                                               second, again, design.parts);
    PortHudLayout third;
    PortHudReport same;
    const bool    repeats = load_hud_documents(design.layout, design.style, {choices.choices, "#3a6", "#d08030"},
                                               third, same, design.parts);
    if (replays != repeats || again.errors != same.errors || again.warnings != same.warnings ||
        second.panels.size() != third.panels.size() || second.timelines.size() != third.timelines.size()) {
        std::abort();
    }
    return 0;
}

// Reads any text as a HUD layout and checks it. The check must never stop early or fail: it leaves a
// current layout exactly as it was, turns an earlier (version 2) one into a current one that is not taken
// for an earlier one again, gives the same messages when run twice over the same document, and gives a
// document that is no object its one message. The reader's depth limit bounds the walk.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/hud/port_hud_layout.h"
#include "port/hud/port_hud_v2_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PortJson layout;
    if (!json_parse(std::string_view(reinterpret_cast<const char*>(data), size), layout)) {
        return 0;
    }
    const std::string before = json_write(layout);
    const bool        v2     = layout.kind == kJsonObject && is_v2_layout(layout);

    PortHudReport report;
    PortHudExpr   store;
    read_hud_layout(report, layout, store);
    if (layout.kind != kJsonObject && (report.errors.size() != 1 || !report.warnings.empty())) {
        std::abort();
    }
    if (!v2 && json_write(layout) != before) {
        std::abort();
    }
    if (v2 && (is_v2_layout(layout) || json_member(layout, "version").number != 3)) {
        std::abort();
    }
    for (const std::string& message : report.errors) {
        if (message.empty()) {
            std::abort();
        }
    }

    // Checking the converted (or unchanged) document again gives the same messages, less the conversion's.
    PortJson      again = json_copy(layout);
    PortHudReport second;
    read_hud_layout(second, again, store);
    if (second.errors != report.errors || json_write(again) != json_write(layout)) {
        std::abort();
    }
    return 0;
}

// Compiles any text as a HUD design's bound text and evaluates it over a value table made from the rest of
// the input: the bytes before the first NUL are the text, the bytes after it fill the table's slots. A
// compile either gives a template that evaluates or fails with a message; nothing may recurse without bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_expr.h"

namespace {

// The table: per slot a kind byte, then an 8-byte number or a short text, while bytes last.
std::vector<PortHudValue> table_from(std::string_view bytes) {
    std::vector<PortHudValue> table(kHudFixedSlots + 4);
    size_t                    at = 0;
    for (PortHudValue& value : table) {
        if (at >= bytes.size()) {
            break;
        }
        uint8_t kind = static_cast<uint8_t>(bytes[at++]);
        value.kind   = kind % 3;
        if (value.kind == kHudNumber && at + 8 <= bytes.size()) {
            std::memcpy(&value.number, bytes.data() + at, 8);
            at += 8;
        } else if (value.kind == kHudBoolean) {
            value.flag = (kind & 0x80) != 0;
        } else {
            size_t length = std::min<size_t>(kind >> 4, bytes.size() - at);
            value.text    = std::string(bytes.substr(at, length));
            at += length;
        }
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view          input(reinterpret_cast<const char*>(data), size);
    size_t                    nul  = input.find('\0');
    std::string_view          text = input.substr(0, nul);
    std::vector<PortHudValue> table =
        table_from(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    // The registry is process-wide and only grows; each input starts from an empty one.
    reset_hud_mode_keys();
    PortHudExpr store;
    std::string message;
    int         index = compile_hud_expr(store, text, message);
    if (index < 0) {
        if (message.empty() || !store.templates.empty()) {
            std::abort();
        }
    } else {
        if (static_cast<size_t>(index) != store.templates.size() - 1) {
            std::abort();
        }
        PortHudValue value = eval_hud_template(store, index, table);
        hud_value_text(value);
        for (size_t node = 0; node < store.nodes.size(); ++node) {
            eval_hud_expr(store, static_cast<int>(node), table);
        }
    }
    std::vector<PortHudToken> tokens;
    std::string               why;
    if (!tokenise_hud_expr(text, tokens, why) && why.empty()) {
        std::abort();
    }
    return 0;
}

// Feeds arbitrary bytes to the JSON reader, and what it reads back through the writer: a text that parses
// must write out as a text that parses to the same compact form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/base/port_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PortJson         value;
    std::string      error;
    if (!json_parse(text, value, &error)) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    std::string written = json_write(value);
    PortJson    again;
    if (!json_parse(written, again) || json_write(again) != written) {
        std::abort();
    }
    count_lines(text, value.offset);
    text_to_utf8(text);
    return 0;
}

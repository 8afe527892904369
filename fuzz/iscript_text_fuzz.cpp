// Feeds arbitrary text to the animation-script text compiler, at a base taken from the input's first bytes:
// a text that compiles must give headers that stand inside the code at their positions, and a text that does
// not must say so with its line. The same bytes, read as a classic program, go through the search for a
// script's damage animation, which must not read past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sprites/iscript_text.h"

namespace {

int resolve_fuzz_name(void*, const char* kind, const std::string& name) {
    if (name == "known") {
        return 5;
    }
    return name == "wide" && kind[0] == 's' ? 70000 : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t base = 0;
    if (size >= 2) {
        base = static_cast<uint32_t>(data[0] | (data[1] << 8)) << 2;
    }
    std::string_view               text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t>           code;
    std::vector<IscriptTextHeader> headers;
    std::string                    error;
    const IscriptNameResolver      resolver{resolve_fuzz_name, nullptr};
    if (compile_iscript_txt(text, base, resolver, &code, &headers, &error)) {
        for (const IscriptTextHeader& header : headers) {
            const int64_t at = static_cast<int64_t>(header.position) - base;
            if (at < 0 ||
                at + 8 + 4 * static_cast<int64_t>(header.labels.size()) > static_cast<int64_t>(code.size()) ||
                code[static_cast<size_t>(at)] != 'S' ||
                static_cast<int32_t>(header.labels.size()) != iscript_animation_count(header.type)) {
                std::abort();
            }
        }
    } else if (error.rfind("iscript.txt, line ", 0) != 0) {
        std::abort();
    }
    for (uint32_t header = 0; header < 64 && header < size; header += 4) {
        find_damage_animation(data, static_cast<uint32_t>(size), header);
    }
    return 0;
}

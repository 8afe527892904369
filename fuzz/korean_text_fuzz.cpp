// Feeds arbitrary bytes to the map text detector as a string table (16- and 32-bit offsets), then to the
// mixed-text converter, the decoder and the cut point, checking that what comes out is well-formed UTF-8
// and that no step reads past the bytes it was given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/base/port_cp949.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the end is one the address checker sees.
    const std::vector<uint8_t> table(data, data + size);
    detect_korean_strings(table.data(), static_cast<uint32_t>(table.size()), false);
    detect_korean_strings(table.data(), static_cast<uint32_t>(table.size()), true);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = cp949_to_utf8(text);
    for (const char* p = utf8.data(); p < utf8.data() + utf8.size();) {
        const int length =
            static_cast<uint8_t>(*p) < 0x80 ? 1 : utf8_sequence_length(p, utf8.data() + utf8.size());
        if (length == 0) {
            std::abort();  // the converter let through a byte that is not UTF-8
        }
        p += length;
    }
    const char* begin = reinterpret_cast<const char*>(table.data());
    const char* end   = begin + table.size();
    for (const char* p = begin; p < end;) {
        const int length = decode_text_char(p, end, nullptr);
        if (length < 1 || p + length > end) {
            std::abort();
        }
        p += length;
    }
    // The cut point reads a NUL-ended text.
    if (text_cut_point(text.c_str(), text.c_str() + text.size()) > text.c_str() + text.size()) {
        std::abort();
    }
    return 0;
}

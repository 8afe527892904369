// The converter's context, its value readers, fields, sections, base64 and report lines (port_vqm_convert.h).
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "port/data/port_vqm_convert.h"

namespace {

// The largest double below 2^63: every double from -2^63 up to it converts to 64 bits exactly.
constexpr double kInt64Edge = 9223372036854775808.0;

// Converting a NaN or an out-of-range double to an integer is undefined, so those cases are
// answered first. What remains is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
int64_t saturate_int64(double number) {
    if (number != number) {
        return 0;
    }
    if (number >= kInt64Edge) {
        return std::numeric_limits<int64_t>::max();
    }
    // Strictly below, because -2^63 itself is representable and converts exactly.
    if (number < -kInt64Edge) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(number);
}

void report_line(std::vector<std::string>& list, const char* format, va_list arguments) {
    char      line[400];
    const int n = std::vsnprintf(line, sizeof line, format, arguments);
    if (n < 0) {
        return;
    }
    // vsnprintf returns the full length the text needed, not what it stored, so a long line is
    // limited to the 399 bytes before the terminator.
    size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    if (static_cast<size_t>(n) >= sizeof line && length > 0) {
        // A cut line ends before the character the cut fell into rather than inside its bytes.
        size_t lead = length - 1;
        // Steps back over continuation bytes to the lead of the last character. A 3-byte character
        // starting at 398 would end at 401, past 399, so the line is cut to 398; one starting at
        // 396 ends exactly at 399 and stays.
        while (lead > 0 && (static_cast<unsigned char>(line[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        const auto   byte  = static_cast<unsigned char>(line[lead]);
        const size_t bytes = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (lead + bytes > length) {
            length = lead;
        }
    }
    list.emplace_back(line, length);
}

}  // namespace

// Keeps the first error only. Callers carry on after setting one, and later errors do not hide the
// one that came first.
void vqm_set_error(PortVqmConverter& context, const std::string& text) {
    if (context.error.empty()) {
        context.error = text;
    }
}

// The fallback covers every kind other than number and boolean, text and null included; a string
// of digits is not parsed here.
int64_t vqm_read_int(const PortJson& value, int64_t fallback) {
    if (value.kind == kJsonNumber) {
        return saturate_int64(value.number);
    }
    if (value.kind == kJsonBool) {
        return value.flag ? 1 : 0;
    }
    return fallback;
}

uint32_t vqm_read_size(PortVqmConverter& context, const PortJson& value, uint32_t fallback,
                       std::string_view key) {
    const int64_t read = vqm_read_int(value, fallback);
    // The unsigned cast lets one comparison refuse negative sizes too, since -1 becomes 2^64 - 1.
    // A refused size gives 0, not the fallback.
    if (static_cast<uint64_t>(read) > kVqmMaxSize) {
        vqm_set_error(context, "compat's " + std::string(key) + " is past what a map holds");
        return 0;
    }
    return static_cast<uint32_t>(read);
}

void vqm_append_le(std::vector<uint8_t>& body, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        body.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::vector<uint8_t> vqm_u16_section(uint64_t value) {
    std::vector<uint8_t> body;
    vqm_append_le(body, value, 2);
    return body;
}

void vqm_add_section(std::vector<PortVqmSection>& list, std::string_view tag,
                     const std::vector<uint8_t>& body) {
    list.push_back({std::string(tag), body});
}

// Collects 6 bits per character and emits a byte whenever 8 are there. For "TWE=", T and W give 12
// bits, so 4D goes out and 4 bits wait; E makes 10, so 61 goes out and the last 2 are dropped.
std::vector<uint8_t> vqm_decode_base64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits  = 0;
    int      count = 0;
    for (char c : text) {
        int six = -1;
        if (c >= 'A' && c <= 'Z') {
            six = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            six = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            six = c - '0' + 52;
        } else if (c == '+') {
            six = 62;
        } else if (c == '/') {
            six = 63;
        }
        // Padding, line breaks and other characters outside the alphabet are skipped, not treated
        // as an error or an end.
        if (six < 0) {
            continue;
        }
        bits = (bits << 6) | static_cast<uint32_t>(six);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
            // Clears the bits already emitted, so at most 6 wait and the next character brings
            // them to 12 at most.
            bits &= (1u << count) - 1;
        }
    }
    return out;
}

// The first layer of that name wins. The pointer is borrowed from the layer and must not outlive
// its bytes; null means no layer matched.
const std::vector<uint8_t>* vqm_find_layer(const PortVqmMap& map, std::string_view name) {
    for (const PortVqmLayer& layer : map.layers) {
        if (layer.name == name) {
            return layer.bytes.get();
        }
    }
    return nullptr;
}

// Takes printf arguments, so their types must match the format, and a std::string has to be passed
// as a C string.
void vqm_report_error(PortVqmCheckReport& report, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_line(report.errors, format, arguments);
    va_end(arguments);
}

void vqm_report_warning(PortVqmCheckReport& report, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_line(report.warnings, format, arguments);
    va_end(arguments);
}

// Adds to one running total for the whole conversion, so callers claim room before they allocate.
// A total exactly at the limit passes. Once it is past, every later call fails at the first test,
// with the error already set.
bool vqm_take_room(PortVqmConverter& context, uint64_t count, uint64_t record_size) {
    if (context.scenario_bytes > kVqmMaxScenarioBytes) {
        return false;
    }
    // A count past the limit alone is refused before it is multiplied, so the product cannot wrap.
    if (record_size != 0 && count > kVqmMaxScenarioBytes / record_size + 1) {
        // One past the limit is enough to make the refusal last.
        context.scenario_bytes = kVqmMaxScenarioBytes + 1;
    } else {
        context.scenario_bytes += count * record_size;
    }
    if (context.scenario_bytes > kVqmMaxScenarioBytes) {
        vqm_set_error(context, "the map's sections hold more than 256 MiB");
        return false;
    }
    return true;
}

// Skips leading white space, takes one sign and stops at the first character that is no digit: "
// -12x" gives -12, and text without digits gives 0.
int64_t vqm_read_decimal(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                text[at] == '\v' || text[at] == '\f')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Summed as a magnitude up to 2^63, so both ends of the range are reached and nothing overflows.
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t       sum   = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // The test runs before the multiplication. For a positive number, 922337203685477580
        // followed by 7 is still exact, while 8 saturates. A sum at the limit stays there through
        // further digits.
        sum                  = sum > (limit - digit) / 10 ? limit : sum * 10 + digit;
    }
    if (negative) {
        // The magnitude 2^63 does not fit a signed 64-bit number, so the minimum is returned
        // directly instead of by negation.
        return sum == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(sum);
    }
    return static_cast<int64_t>(sum);
}

// Anything but an array counts as empty, so loops over optional lists need no separate test for a
// missing one.
size_t vqm_list_size(const PortJson& list) {
    return list.kind == kJsonArray ? list.elements.size() : 0;
}

// Overwrites bytes in place and never grows the body, so offset + width must not exceed its size.
void vqm_put_le(std::vector<uint8_t>& body, size_t offset, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        body[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Packs up to 3 bytes into 24 bits, with missing ones as 0. The single byte 4D gives the indices
// 19 and 16, then two pads: "TQ==". A length of 0 gives an empty string without reading the
// pointer.
std::string base64_encode(const uint8_t* bytes, size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string           out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t   left  = length - i;
        const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 |
                               (left > 1 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                               (left > 2 ? static_cast<uint32_t>(bytes[i + 2]) : 0);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

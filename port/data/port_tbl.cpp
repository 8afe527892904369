/*
 * Converts between string-table bytes and vectors of strings, and resolves the escapes of JSON and
 * XML text. A table is a count, one offset per string and then the texts. Reading relies on the
 * offsets alone, while writing lays the texts out in number order, each with a closing 0. Both
 * unescapers walk their input once with an index that each branch must move forward, and they
 * share read_utf8 and put_code_point for text beyond ASCII.
 */
#include "port/data/port_tbl.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "port/base/port_json.h"

namespace {

uint32_t read16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at]     = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// One code point of a UTF-8 sequence whose lead byte is at text[i] (>= 0xC0), read as far as the text goes.
uint32_t read_utf8(std::string_view text, size_t& i) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // A lead below 0xE0 has one byte after it, below 0xF0 two, otherwise three; the mask keeps the
    // lead's payload bits. C3 A9 gives (3 << 6) | 0x29 = 0xE9, and i ends behind the sequence.
    int        more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    uint32_t   code = lead & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
    ++i;
    while (more-- > 0 && i < text.size()) {
        code = (code << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
        ++i;
    }
    return code;
}

void put_code_point(uint32_t code, bool single_byte, std::string& out) {
    if (single_byte) {
        out.push_back(code < 256 ? static_cast<char>(code) : '?');
    } else {
        append_utf8(code, out);
    }
}

// The value of an XML entity name ("amp", "#x263A", "#60"); 0 when it is not one we know.
uint32_t entity_value(std::string_view name) {
    if (name == "lt") {
        return 60;
    }
    if (name == "gt") {
        return 62;
    }
    if (name == "amp") {
        return 38;
    }
    if (name == "quot") {
        return 34;
    }
    if (name == "apos") {
        return 39;
    }
    if (name.size() >= 2 && name[0] == '#') {
        // #x263A is read in base 16 as 9786 and #60 in base 10 as 60; one wrong digit makes the
        // whole name unknown.
        const bool       hex    = name[1] == 'x';
        std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return 0;
        }
        uint32_t value = 0;
        for (char c : digits) {
            const int d = hex ? plat::hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (d < 0) {
                return 0;
            }
            value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            if (value > 0x10FFFF) {
                value = 0x110000;  // stays "too large" without overflowing
            }
        }
        return value;
    }
    return 0;
}

}  // namespace

std::vector<std::string> read_tbl_strings(const uint8_t* bytes, size_t size) {
    std::vector<std::string> strings;
    if (bytes == nullptr || size < 2) {
        return strings;
    }
    const uint32_t n = read16(bytes);
    if (size < 2 + 2 * size_t(n)) {
        return strings;
    }
    std::vector<size_t> offsets(n);
    for (uint32_t i = 0; i < n; ++i) {
        offsets[i] = read16(bytes + 2 + 2 * i);
    }
    // Offsets may be out of order or shared, so a string ends at the next higher offset, not at
    // that of the next number. Offsets 10, 20, 10 in 30 bytes give bytes 10 to 19, 20 to 29 and 10
    // to 19 again.
    std::vector<size_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    strings.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t start = std::min(offsets[i], size);
        auto         next  = std::upper_bound(sorted.begin(), sorted.end(), start);
        size_t       end   = next == sorted.end() ? size : std::min(*next, size);
        if (end > start && bytes[end - 1] == 0) {
            --end;
        }
        strings.emplace_back(reinterpret_cast<const char*>(bytes) + start, end - start);
    }
    return strings;
}

std::vector<uint8_t> write_tbl_strings(const std::vector<std::string>& strings) {
    const size_t n     = strings.size();
    size_t       texts = 0;
    for (const std::string& s : strings) {
        texts += s.size() + 1;
    }
    // When the whole table fits in 65,535 bytes, each offset fits in 16 bits. The strings ab and c
    // take a 6-byte header and 3 + 2 bytes of text, with offsets 6 and 9.
    const bool           narrow = n <= 0xFFFF && 2 * n + 2 + texts <= 65535;
    const size_t         header = narrow ? 2 + 2 * n : 6 + 4 * n;
    std::vector<uint8_t> b(header, 0);
    b.reserve(header + texts);
    if (narrow) {
        put16(b, 0, static_cast<uint32_t>(n));
    } else {
        // The narrow form cannot begin with FF FF, since 65,535 strings would need more bytes than
        // it may have, so the marker is unambiguous.
        b[0] = 0xFF;
        b[1] = 0xFF;
        put32(b, 2, static_cast<uint32_t>(n));
    }
    for (size_t i = 0; i < n; ++i) {
        const auto at = static_cast<uint32_t>(b.size());
        if (narrow) {
            put16(b, 2 + 2 * i, at);
        } else {
            put32(b, 6 + 4 * i, at);
        }
        b.insert(b.end(), strings[i].begin(), strings[i].end());
        b.push_back(0);
    }
    return b;
}

std::string unescape_json_text(std::string_view text, bool single_byte) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char  e      = text[i + 1];
            const char* simple = std::strchr("nrt\\\"/", e);
            // strchr also matches the closing 0 of its list, so a 0 byte in the text has to be
            // ruled out here.
            if (e != 0 && simple != nullptr) {
                static const char kResolved[] = "\n\r\t\\\"/";
                out.push_back(kResolved[simple - "nrt\\\"/"]);
                i += 2;
                continue;
            }
            if (e == 'u' && i + 6 <= text.size()) {
                uint32_t code = 0;
                for (size_t k = i + 2; k < i + 6 && plat::hex_digit_value(text[k]) >= 0; ++k) {
                    code = code * 16 + static_cast<uint32_t>(plat::hex_digit_value(text[k]));
                }
                put_code_point(code, single_byte, out);
                i += 6;
                continue;
            }
        }
        // An unknown escape, or a backslash at the very end, is kept as written, and the character
        // after it is handled on the next turn.
        if (c == '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (static_cast<uint8_t>(c) >= 0xC0) {
            put_code_point(read_utf8(text, i), single_byte, out);
            continue;
        }
        put_code_point(static_cast<uint8_t>(c), single_byte, out);
        ++i;
    }
    return out;
}

std::string unescape_xml_text(const char* bytes, size_t length) {
    std::string out;
    if (bytes == nullptr) {
        return out;
    }
    const std::string_view text(bytes, length);
    out.reserve(length);
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '&') {
            // If the text up to the semicolon is no known entity, the ampersand stays and only it
            // is passed: in R&D; the D and the semicolon follow as plain text.
            const size_t semi = text.find(';', i + 1);
            if (semi != std::string_view::npos) {
                const uint32_t value = entity_value(text.substr(i + 1, semi - i - 1));
                if (value != 0) {
                    out.push_back(value < 256 ? static_cast<char>(value) : '?');
                    i = semi + 1;
                    continue;
                }
            }
            out.push_back('&');
            ++i;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;  // the line feed that follows is kept
            continue;
        }
        if (c >= 0xC0) {
            put_code_point(read_utf8(text, i), true, out);
            continue;
        }
        out.push_back(static_cast<char>(c));
        ++i;
    }
    return out;
}

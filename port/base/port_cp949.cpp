#include "port/base/port_cp949.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "port/base/port_json.h"

namespace {

// The length of the well-formed UTF-8 character at p (at most n bytes there), 0 when none starts there.
size_t utf8_char_length(const unsigned char* p, size_t n) {
    const unsigned c = p[0];
    if (c < 0x80) {
        return 1;
    }
    size_t   length = 0;
    uint32_t least  = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, least = 0x10000;
    } else {
        return 0;
    }
    if (length > n) {
        return 0;
    }
    uint32_t code = c & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool is_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t l = utf8_char_length(p + i, text.size() - i);
        if (l == 0) {
            return false;
        }
        i += l;
    }
    return true;
}

}  // namespace

std::string utf8_valid_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t l = utf8_char_length(p + i, text.size() - i);
        if (l == 0) {
            append_utf8(0xFFFD, out);
            ++i;
        } else {
            out.append(text.substr(i, l));
            i += l;
        }
    }
    return out;
}

std::string cp949_to_utf8(std::string_view text) {
    if (is_utf8(text)) {
        return std::string(text);
    }
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return utf8_valid_text(text);
    }
    std::string out;
    std::string input(text);
    char*       in   = input.data();
    size_t      left = input.size();
    char        buffer[256];
    while (left > 0) {
        char*        to   = buffer;
        size_t       room = sizeof buffer;
        const size_t r    = iconv(cd, &in, &left, &to, &room);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte that starts no character of the code page (or a cut-off pair at the end).
            append_utf8(0xFFFD, out);
            ++in;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

size_t utf8_cut_size(std::string_view text, size_t most) {
    const auto* p   = reinterpret_cast<const unsigned char*>(text.data());
    size_t      end = 0;
    while (end < text.size()) {
        size_t l = utf8_char_length(p + end, text.size() - end);
        if (l == 0) {
            l = 1;  // a stray byte is one character of its own
        }
        if (end + l > most) {
            break;
        }
        end += l;
    }
    return end;
}

void copy_utf8_cut(char* field, size_t size, std::string_view text) {
    if (size == 0) {
        return;
    }
    const size_t end = utf8_cut_size(text, size - 1);
    std::memcpy(field, text.data(), end);
    field[end] = '\0';
}

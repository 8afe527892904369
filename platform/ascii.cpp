#include "platform/ascii.h"

#include <cstddef>

namespace plat {

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequal(text.substr(0, prefix.size()), prefix);
}

bool ascii_iends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && ascii_iequal(text.substr(text.size() - suffix.size()), suffix);
}

int hex_digit_value(unsigned char b) {
    if (b >= '0' && b <= '9') {
        return b - '0';
    }
    if (b >= 'a' && b <= 'f') {
        return b - 'a' + 10;
    }
    if (b >= 'A' && b <= 'F') {
        return b - 'A' + 10;
    }
    return -1;
}

bool read_six_hex_digits(std::string_view text, uint32_t* value) {
    if (text.size() != 6) {
        return false;
    }
    uint32_t read = 0;
    for (const char c : text) {
        const int digit = hex_digit_value(static_cast<unsigned char>(c));
        if (digit < 0) {
            return false;
        }
        read = read * 16 + static_cast<uint32_t>(digit);
    }
    *value = read;
    return true;
}

}  // namespace plat

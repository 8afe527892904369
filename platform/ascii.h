// Character rules of ASCII alone, the same in every locale.
//
// Classic file names, settings keys and hexadecimal texts compare and convert by ASCII: a byte from 0x80 up
// is never a letter or a digit here, whatever locale a library of the process may have set.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// ascii_lower
// The lower-case form of A to Z; every other byte as it is.
inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ascii_iequal
// True when both texts have the same length and differ at most in the case of A to Z.
bool ascii_iequal(std::string_view a, std::string_view b);

// ascii_istarts_with
// True when text begins with prefix, by the rule of ascii_iequal; every text begins with an empty prefix.
bool ascii_istarts_with(std::string_view text, std::string_view prefix);

// ascii_iends_with
// True when text ends with suffix, by the rule of ascii_iequal; every text ends with an empty suffix.
bool ascii_iends_with(std::string_view text, std::string_view suffix);

// hex_digit_value
// 0 to 15 for 0-9, a-f and A-F; -1 for every other byte.
int hex_digit_value(unsigned char b);

// read_six_hex_digits
// Exactly six hexadecimal digits read whole, as 0xRRGGBB; false for any other text (a scan that stopped at
// the first bad digit would take "12zzzz" for 0x12).
bool read_six_hex_digits(std::string_view text, uint32_t* value);

}  // namespace plat

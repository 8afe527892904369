#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Ascii, CaseFoldsOnlyTheAsciiLetters) {
    struct Case {
        std::string a;
        std::string b;
        bool        equal;
    };
    const Case cases[] = {
        {"Maps\\Ashfall.KXM", "maps\\ashfall.kxm", true},
        {"", "", true},
        {"abc", "abcd", false},
        // '@' and '[' sit beside 'A' and 'Z'; '`' and '{' beside 'a' and 'z'.
        {"@[", "`{", false},
        {"\xC4", "\xE4", false},
        {std::string("a\0b", 3), std::string("A\0B", 3), true},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ascii_iequal(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(plat::ascii_iequal(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(Ascii, StartsAndEndsWithIgnoringTheCase) {
    struct Case {
        std::string text;
        std::string part;
        bool        starts;
        bool        ends;
    };
    const Case cases[] = {
        {"Templates\\Melee(1).got", "TEMPLATES\\", true, false},
        {"maps\\Skirmish.VQM", ".vqm", false, true},
        {"nosound", "NOSOUND", true, true},
        {"abc", "", true, true},
        {"", "", true, true},
        {"", "a", false, false},
        // A part longer than the text never fits, even when the text is its beginning or its end.
        {"nos", "nosound", false, false},
        {"und", "nosound", false, false},
        {"abcab", "ab", true, true},
        {"xaby", "ab", false, false},
        // Only A to Z fold: the neighbours of the letters and the bytes from 0x80 up stay themselves.
        {"@bc", "`bc", false, false},
        {"\xC4x\xC4", "\xE4", false, false},
        {"\xC4x\xC4", "\xC4", true, true},
        // A NUL is a byte like any other, not the end of the text.
        {std::string("a\0b", 3), std::string("A\0", 2), true, false},
        {std::string("a\0b", 3), std::string("\0B", 2), false, true},
        {std::string("a\0b", 3), "a", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ascii_istarts_with(c.text, c.part), c.starts) << c.text << " / " << c.part;
        EXPECT_EQ(plat::ascii_iends_with(c.text, c.part), c.ends) << c.text << " / " << c.part;
    }
}

TEST(Ascii, LowersOnlyTheAsciiCapitals) {
    const std::string from = "AZaz@[`{09\xC4\xFF";
    const std::string to   = "azaz@[`{09\xC4\xFF";
    for (size_t i = 0; i < from.size(); ++i) {
        EXPECT_EQ(plat::ascii_lower(from[i]), to[i]) << i;
    }
}

TEST(Ascii, HexDigitsAndTheirNeighbours) {
    struct Case {
        unsigned char b;
        int           value;
    };
    // Each range's ends and the bytes just outside them, and bytes whose low seven bits are digits.
    const Case cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},  {':', -1},
        {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1}, {0, -1},   {0xB0, -1}, {0xE1, -1}, {0xFF, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::hex_digit_value(c.b), c.value) << static_cast<int>(c.b);
    }
}

}  // namespace

// The HUD's texts: slot names in the Korean code page made UTF-8 as glibc's converter reads them, any
// other text left alone, stray bytes as Windows-1252, and cuts that never split a character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/base/port_cp949.h"
#include "tests/support/outside_tool.h"

namespace {

TEST(HudText, Cp949NamesBecomeUtf8AndUtf8StaysAsItIs) {
    // Written by the system's converter, as the game's own files would hold it.
    const std::vector<uint8_t> cp949 =
        test_support::command_output("printf '\\352\\260\\200\\353\\202\\230A' | iconv -f UTF-8 -t CP949");
    const std::string bytes(cp949.begin(), cp949.end());
    ASSERT_EQ(bytes.size(), 5u);
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {bytes,
         "\xEA\xB0\x80\xEB\x82\x98"
         "A"},
        {"Plain name", "Plain name"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 already: not read as the code page
        {"A\xFF", "A\xC3\xBF"},                      // a stray byte is Windows-1252
        {"\xB0", "\xC2\xB0"},  // a pair cut off at the end: the byte alone, as Windows-1252
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp949_to_utf8(c.in), c.out) << c.in;
    }
    EXPECT_EQ(utf8_valid_text("ok\xC3"), "ok\xEF\xBF\xBD");
    EXPECT_EQ(utf8_valid_text("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "no surrogates";
}

TEST(HudText, CutsFallBetweenCharacters) {
    struct Case {
        std::string in;
        size_t      size;
        std::string out;
    };
    const std::string two     = "\xC3\xA9";      // 2 bytes
    const std::string three   = "\xEA\xB0\x80";  // 3 bytes
    const Case        cases[] = {
               {"abcdef", 4, "abc"},
               {"ab" + two, 4, "ab"},  // the 2-byte character would need bytes 2 and 3
               {"a" + two, 4, "a" + two},
               {std::string(62, 'x') + three, 64, std::string(62, 'x')},
               {std::string(60, 'x') + three, 64, std::string(60, 'x') + three},
               {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> field(c.size, '#');
        copy_utf8_cut(field.data(), field.size(), c.in);
        EXPECT_EQ(std::string(field.data()), c.out) << c.in << " in " << c.size;
    }
}

}  // namespace

// The locale fonts: their search order for the game texts' and the user's languages, the Debian files that
// stand for the program's resources (each Noto face its own, not the collection's first), and the search
// for the first font that has a character.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "port/front/port_locale_text.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace {

TEST(LocaleFonts, OrderFollowsTheTextAndUserLanguages) {
    struct Case {
        const char*      text;
        const char*      user;
        std::vector<int> order;
    };
    const Case cases[] = {
        // The Japanese storage font first, the other three after, then Noto Sans, the Korean face, the rest.
        {"jaJP", "koKR", {2, 0, 1, 3, 4, 6, 5, 7, 8, 9, 10, 11, 12}},
        {"zhTW", "enUS", {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"zhCN", "zhTW", {3, 0, 1, 2, 4, 8, 5, 6, 7, 9, 10, 11, 12}},
        {"enUS", "zhCN", {0, 1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12}},
        {"enUS", "jaJP", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"koKR", "deDE", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locale_font_order(c.text, c.user), c.order) << c.text << " " << c.user;
    }
    EXPECT_EQ(locale_font_table().size(), 13u);
    EXPECT_STREQ(locale_font_table()[2].name, "font\\UDTypos58B_P_H.ttf");
}

TEST(LocaleFonts, ResourcesAreTheirOwnFacesOfTheDebianFiles) {
    std::set<std::string> faces;
    for (int i = 0; i < int(locale_font_table().size()); ++i) {
        std::string path, family;
        const bool  has = locale_font_path(i, &path, &family);
        EXPECT_EQ(has, locale_font_table()[size_t(i)].kind != LocaleFontKind::storage) << i;
        if (!has) {
            continue;
        }
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path << " (tools/install-deps installs it)";
        std::vector<unsigned char> bytes;
        unsigned char              chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        std::fclose(f);
        if (!family.empty()) {
            const int offset = stbtt_FindMatchingFont(bytes.data(), family.c_str(), STBTT_MACSTYLE_NONE);
            ASSERT_GE(offset, 0) << family << " in " << path;
            EXPECT_TRUE(faces.insert(std::to_string(offset)).second) << family << " is another's face";
        }
    }
    EXPECT_EQ(faces.size(), 4u) << "the JP, KR, SC and TC faces";
}

TEST(LocaleFonts, TheFirstFontWithTheCharacterAnswers) {
    struct Case {
        uint32_t code_point;
        bool     found;
    };
    const Case cases[] = {
        {0x3042, true},     // あ
        {0xAC00, true},     // 가
        {0x4E2D, true},     // 中
        {0x10FFFD, false},  // private use: no font has it
    };
    for (const Case& c : cases) {
        for (int again = 0; again < 2; ++again) {
            int                   glyph = -1, candidate = -1;
            const stbtt_fontinfo* font = locale_font_for_char(c.code_point, &glyph, &candidate);
            EXPECT_EQ(font != nullptr, c.found) << c.code_point;
            if (!c.found) {
                EXPECT_EQ(glyph, 0);
                continue;
            }
            ASSERT_GE(candidate, 0);
            EXPECT_NE(glyph, 0);
            EXPECT_EQ(stbtt_FindGlyphIndex(font, int(c.code_point)), glyph);
            // No storage in the tests: a Noto resource answers before any Windows stand-in.
            EXPECT_EQ(locale_font_table()[size_t(candidate)].kind, LocaleFontKind::resource) << c.code_point;
        }
    }
}

}  // namespace

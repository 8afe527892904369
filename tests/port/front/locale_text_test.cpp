// The locale fonts: their search order for the game texts' and the user's languages, the Debian files that
// stand for the program's resources (each Noto face its own, not the collection's first), and the search
// for the first font that has a character.
#include <gtest/gtest.h>

#include <algorithm>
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

// The classic drawing's reading of a glyph's runs: a byte's high five bits pass that many pixels (rows run
// on), its low three are the colour of the pixel that follows, none for 0 after a pass.
std::vector<int> draw_runs(const ClassicLocaleGlyph& g) {
    std::vector<int> grid(size_t(g.width) * g.height, 0);
    size_t           at = 0;
    for (uint32_t i = 0; i < g.run_bytes; ++i) {
        const int b = g.runs[i];
        at += size_t(b >> 3);
        if (b >= 8 && (b & 7) == 0) {
            continue;
        }
        if (at < grid.size()) {
            grid[at] = b & 7;
        }
        ++at;
    }
    EXPECT_LE(at, grid.size()) << "runs past the glyph";
    return grid;
}

TEST(ClassicLocaleGlyphs, RunsMatchTheCoverageThresholdsOfTheBitmap) {
    for (const int height : {10, 14}) {
        set_cjk_squeeze(100);
        const int          baseline = height - 2;
        ClassicLocaleGlyph g;
        ASSERT_TRUE(classic_cjk_glyph(height, baseline, 0xAC00, &g)) << height;
        int                   index = 0;
        const stbtt_fontinfo* font  = locale_font_for_char(0xAC00, &index);
        ASSERT_NE(font, nullptr);
        int a = 0, d = 0, gap = 0;
        stbtt_GetFontVMetrics(font, &a, &d, &gap);
        const float scale = float(height - 1) / float(a - d);
        int         x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(font, index, scale, scale, &x0, &y0, &x1, &y1);
        const int e = x1 - x0, f = y1 - y0;
        ASSERT_GT(e, 0);
        std::vector<unsigned char> bitmap(size_t(e) * size_t(f));
        stbtt_MakeGlyphBitmap(font, bitmap.data(), e, f, e, scale, scale, index);
        EXPECT_EQ(g.height, f + 1);
        EXPECT_EQ(g.x_offset, std::max(x0, 0));
        EXPECT_EQ(g.y_offset, std::max(y0 + baseline, 0));
        EXPECT_LE(g.height, height + 1) << "a glyph the classic line's size";
        const std::vector<int> grid  = draw_runs(g);
        auto                   cover = [&](int r, int c) {
            return r >= 0 && c >= 0 && r < f && c < e ? bitmap[size_t(r * e + c)] : 0;
        };
        int inked = 0;
        for (int r = 0; r < g.height; ++r) {
            for (int c = 0; c < g.width; ++c) {
                const int v    = cover(r, c);
                int       want = v >= 150 ? 1 : v >= 90 ? 2 : v >= 50 ? 3 : 0;
                if (want == 0 && cover(r - 1, c - 1) >= 50) {
                    want = 7;
                }
                inked += want >= 1 && want <= 3 ? 1 : 0;
                ASSERT_EQ(grid[size_t(r * g.width + c)], want) << height << " at " << r << "," << c;
            }
        }
        EXPECT_GT(inked, height) << "a drawn syllable, not a blank";
    }
}

TEST(ClassicLocaleGlyphs, SqueezeNarrowsAndIsClamped) {
    struct Case {
        int asked, held;
    };
    for (const Case c :
         {Case{100, 100}, Case{90, 90}, Case{49, 50}, Case{0, 50}, Case{101, 100}, Case{-5, 50}}) {
        set_cjk_squeeze(c.asked);
        EXPECT_EQ(cjk_squeeze(), c.held) << c.asked;
    }
    ClassicLocaleGlyph narrow, wide;
    set_cjk_squeeze(50);
    ASSERT_TRUE(classic_cjk_glyph(16, 14, 0x4E2D, &narrow));
    set_cjk_squeeze(100);
    ASSERT_TRUE(classic_cjk_glyph(16, 14, 0x4E2D, &wide));
    EXPECT_LT(narrow.width, wide.width);
    EXPECT_EQ(narrow.height, wide.height);
}

TEST(ClassicLocaleGlyphs, AMissingCharacterIsSearchedForOnce) {
    set_cjk_squeeze(100);
    // The process remembers a missing character for its life: each run of the test asks for one it has not
    // asked for before (code points of the last private-use plane, which no locale font has).
    static uint32_t    runs       = 0;
    const uint32_t     code_point = 0x10FFFD - (runs++ % 0x1000);
    const int          before     = classic_cjk_glyph_searches();
    ClassicLocaleGlyph g;
    EXPECT_FALSE(classic_cjk_glyph(12, 10, code_point, &g));
    EXPECT_FALSE(classic_cjk_glyph(12, 10, code_point, &g));
    EXPECT_EQ(classic_cjk_glyph_searches(), before + 1);
    EXPECT_FALSE(classic_cjk_glyph(0, 0, 0xAC00, &g)) << "no height, no glyph";
    // A huge height keeps its header bytes within a byte.
    ASSERT_TRUE(classic_cjk_glyph(600, 598, 0xAC00, &g));
    EXPECT_EQ(g.height, 255);
    EXPECT_GT(g.run_bytes, 0u);
}

}  // namespace

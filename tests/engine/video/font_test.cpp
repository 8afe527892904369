#include "engine/video/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/video/vidblit.h"
#include "tools/fixture/fixture_font.h"

namespace {

// Glyphs of different widths so that measuring mistakes show: "A" 3 wide, "i" 1 wide, "W" 5 wide, and
// "é" (index 233) 3 wide with one pixel of x offset.
std::vector<uint8_t> test_font_bytes() {
    return fixture::write_font(32, 255, 4, 6,
                               {
                                   {'A', 0, 1, {".1.", "1.1", "111", "1.1", "1.1"}},
                                   {'i', 0, 1, {"1", ".", "1", "1", "1"}},
                                   {'W', 0, 1, {"1...1", "1...1", "1.1.1", "1.1.1", ".1.1."}},
                                   {'?', 0, 1, {"11", ".1", "1.", "..", "1."}},
                                   {233, 1, 0, {"..2", "111", "1.1", "11.", "111"}},
                               });
}

class ClassicText : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = test_font_bytes();
        ASSERT_TRUE(parse_font(bytes.data(), static_cast<uint32_t>(bytes.size()), &font));
        uint8_t tables[kFontColourTableSize];
        for (int i = 0; i < kFontColourTableSize; ++i) {
            tables[i] = static_cast<uint8_t>(i);  // table t, entry k is palette index 8t + k
        }
        set_font_colour_tables(tables);
        set_classic_font(&font);
    }
    void TearDown() override {
        set_classic_font(nullptr);
        current_surface = nullptr;
    }

    // Draws into a fresh surface and gives it back as rows ('.' for 0, else a digit or letter).
    std::vector<std::string> render(int width, int height, int x, int y, const char* text,
                                    const char** rest = nullptr) {
        pixels.assign(static_cast<size_t>(width) * height, 0);
        surface          = {static_cast<uint16_t>(width), static_cast<uint16_t>(height), pixels.data()};
        current_surface  = &surface;
        const char* left = draw_classic_text(x, y, text);
        if (rest != nullptr) {
            *rest = left;
        }
        std::vector<std::string> rows;
        for (int r = 0; r < height; ++r) {
            std::string row;
            for (int c = 0; c < width; ++c) {
                const uint8_t v = pixels[r * width + c];
                row += v == 0 ? '.' : "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v < 36 ? v : 0];
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::vector<uint8_t> bytes;
    ClassicFont          font{};
    std::vector<uint8_t> pixels;
    CBitmap              surface{};
};

TEST_F(ClassicText, DrawsGlyphsWithColourCodes) {
    // "A", then code 3 (table 1: index 9) for "i", then code 1 back to table 0 for "A".
    const auto                     rows     = render(14, 7, 1, 0,
                                                     "A\x03i\x01"
                                                                             "A");
    const std::vector<std::string> expected = {
        "..............", "..1..9..1.....", ".1.1...1.1....", ".111.9.111....",
        ".1.1.9.1.1....", ".1.1.9.1.1....", "..............",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ClassicText, TwoByteCharactersAndMissingGlyphs) {
    // "é" draws its own glyph (entry 2 at the accent); "Z" has none: width 0, nothing drawn.
    const auto                     rows     = render(8, 6, 0, 0, "Z\xC3\xA9");
    const std::vector<std::string> expected = {
        "...2....", ".111....", ".1.1....", ".11.....", ".111....", "........",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ClassicText, EachSqueezeOfLocaleGlyphsIsToldInTurn) {
    // The locale text draws its glyphs at the width of the last squeeze told, so every one must reach it in
    // the order the dialogs set them, the return to full width too.
    std::vector<int> told;
    const auto       place       = LocaleGlyphSqueezeSetPlace::locale_text;
    void* const      old_context = locale_glyph_squeeze_set.context_at(place);
    const auto       old         = locale_glyph_squeeze_set.listen(
                      place,
                      [](const LocaleGlyphSqueezeSet& set, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(set.percent);
        },
                      &told);
    for (const int percent : {60, 100, 50, 100}) {
        set_locale_glyph_squeeze(percent);
    }
    locale_glyph_squeeze_set.listen(place, old, old_context);
    EXPECT_EQ(told, (std::vector<int>{60, 100, 50, 100}));
}

TEST_F(ClassicText, WrapsWordsAtTheClipEdge) {
    text_clip.right = 11;
    const auto rows = render(12, 25, 0, 0, "AA AA W");
    // "AA" is 8 wide; a space (2) and "AA" would pass 11, so each word takes its own line of 6 + 3 pixels.
    EXPECT_EQ(rows[1], ".1...1......");
    EXPECT_EQ(rows[10], ".1...1......");
    EXPECT_EQ(rows[19], "1...1.......");
    EXPECT_EQ(rows[23], ".1.1........");
    EXPECT_EQ(rows[24], "............");
}

TEST_F(ClassicText, MeasuringRules) {
    EXPECT_EQ(classic_text_width("A"), 4);
    EXPECT_EQ(classic_text_width("Ai\nAAAA"), 16);
    EXPECT_EQ(classic_text_width("AAAA\nAi"), 16);
    EXPECT_EQ(classic_text_width(" \t"), 2 + 8);
    EXPECT_EQ(classic_text_width("\x03\x12Z"), 0);
    // "é" is 1 + 3 + 1 = 5 wide: a width that ends inside it gives back the bytes before it.
    const struct {
        const char* text;
        int         width;
        int         bytes;
    } fits[] = {{"A\xC3\xA9", 8, 1}, {"A\xC3\xA9", 9, 3}, {"AAA", 11, 2}, {"", 5, 0}, {"A\nAA", 8, 4}};
    for (const auto& f : fits) {
        EXPECT_EQ(classic_text_fit(f.text, f.width), f.bytes) << f.text << " in " << f.width;
    }
}

TEST_F(ClassicText, TabStopsCountFromTheClipEdge) {
    text_clip.left = 10;
    render(64, 8, 15, 0, "\tA");
    EXPECT_EQ(text_pen_x, 10 + 8 + 4);  // tab width 8: from left + 5 to left + 8, then "A"
}

TEST_F(ClassicText, ColourCodeFiveHoldsForTheRestOfTheRun) {
    const auto rows = render(10, 7, 0, 0, "\x05i\x03i");
    EXPECT_EQ(rows[1], "P.P.......");  // table 3, entry 1 is index 25 for both
}

TEST_F(ClassicText, CentreOneLineOrWrapSeveral) {
    text_flags      = kTextCentreOneLine | kTextNoVertical;
    text_clip.right = 20;
    auto rows       = render(20, 8, 0, 0, "A");
    EXPECT_EQ(rows[3], "........111.........");  // (20 - 4) / 2 = 8

    text_clip        = {0, 0, 10, 32767};
    const char* rest = nullptr;
    rows             = render(10, 30, 0, 0, "AA AA AA", &rest);
    EXPECT_EQ(rest, nullptr);
    EXPECT_EQ(rows[3], "111.111...");  // wrapped, not centred
    EXPECT_EQ(rows[12], "111.111...");
    EXPECT_EQ(rows[21], "111.111...");
}

TEST_F(ClassicText, ReturnsWhatDidNotFitOrTheWholeTextOutsideTheClip) {
    const char* text = "AA AA AA";
    text_clip.right  = 10;
    const char* rest = nullptr;
    render(10, 14, 0, 0, text, &rest);  // room for one line of 6 plus 3 of spacing, not a second
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "AA AA");
    render(10, 14, 0, 9, text, &rest);
    EXPECT_EQ(rest, text);
    // A word wider than the whole line is cut rather than retried for ever.
    text_clip = {0, 0, 6, 32767};
    render(6, 40, 0, 0, "WWWW", &rest);
    EXPECT_EQ(rest, nullptr);
}

TEST_F(ClassicText, MalformedFontFilesAreRefused) {
    std::vector<uint8_t> good = test_font_bytes();
    ClassicFont          f{};
    const struct {
        const char* name;
        size_t      size;
        int         last;
    } cases[] = {{"header cut", 6, -1}, {"glyph table cut", 100, -1}, {"last before first", 0, 10}};
    for (const auto& c : cases) {
        std::vector<uint8_t> b = good;
        if (c.size != 0) {
            b.resize(c.size);
        }
        if (c.last >= 0) {
            b[5] = static_cast<uint8_t>(c.last);
        }
        EXPECT_FALSE(parse_font(b.data(), static_cast<uint32_t>(b.size()), &f)) << c.name;
    }
    // A glyph offset past the end reads as no glyph.
    std::vector<uint8_t> b = good;
    const size_t         a = 8 + 4 * ('A' - 32);
    b[a] = 0xFF, b[a + 1] = 0xFF, b[a + 2] = 0, b[a + 3] = 0;
    ASSERT_TRUE(parse_font(b.data(), static_cast<uint32_t>(b.size()), &f));
    FontGlyph g;
    EXPECT_FALSE(font_glyph_by_index(&f, 'A', &g));
    EXPECT_TRUE(font_glyph_by_index(&f, 'i', &g));
    EXPECT_FALSE(font_glyph_by_index(&f, 20, &g));
}

}  // namespace

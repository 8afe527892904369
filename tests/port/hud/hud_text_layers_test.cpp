// Text layers without a GPU: the three text calls are fakes with exact widths (each character half the pixel
// size wide, the letter spacing after each) and fixed metrics, so that every line break, baseline and copy
// the drawer asks for can be checked to the pixel.
#include "port/hud/port_hud_text_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_vocab.h"

namespace {

struct Worn {
    PortJson    values;
    PortHudLook look = default_hud_look();
};

std::unique_ptr<Worn> wear(const std::string& json) {
    auto worn = std::make_unique<Worn>();
    EXPECT_TRUE(json_parse(json, worn->values)) << json;
    for (const PortJsonMember& m : worn->values.members) {
        const int property = hud_property_index(m.name);
        EXPECT_GE(property, 0) << m.name;
        set_hud_look_property(worn->look, property, m.value);
    }
    return worn;
}

int32_t code_points(const char* text, int32_t length) {
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    }
    return n;
}

float fake_width(int32_t, float size, float spacing, const char* text, int32_t length) {
    return float(code_points(text, length)) * (size / 2 + spacing);
}

void fake_vmetrics(int32_t, float size, float* ascent, float* descent, float* gap) {
    *ascent  = 0.75f * size;
    *descent = -0.25f * size;
    *gap     = 0;
}

struct Drawn {
    float       x = 0, baseline = 0;
    int32_t     font = 0;
    float       size = 0, spacing = 0;
    PortColour  colour{};
    std::string text;
    int32_t     underline = 0;
};

// The fake's record; each test empties it first.
std::vector<Drawn>& drawn() {
    static std::vector<Drawn> list;
    return list;
}

float fake_draw(float x, float baseline, int32_t font, float size, float spacing, const PortColour& colour,
                const char* text, int32_t length, int32_t underline) {
    drawn().push_back(
        {x, baseline, font, size, spacing, colour, std::string(text, size_t(length)), underline});
    return fake_width(font, size, spacing, text, length);
}

PortHudTextCalls fakes() {
    PortHudTextCalls calls;
    calls.width    = fake_width;
    calls.vmetrics = fake_vmetrics;
    calls.draw     = fake_draw;
    return calls;
}

TEST(HudTextLayerLines, BreakAtTheWrapWidthAndKeepParagraphs) {
    struct Case {
        const char*              name;
        std::string              text;
        std::string              look;  // besides the text; "size" 20 makes each character 10 pixels at 1
        double                   box  = 200;
        double                   c    = 1;
        std::vector<std::string> want = {};
    };
    const Case cases[] = {
        {"without a wrap width a line feed is not a break", "ab\ncd", R"({"size":20})", 200, 1, {"ab\ncd"}},
        {"wrap false is no wrap", "aa bb cc", R"({"size":20,"wrap":false})", 20, 1, {"aa bb cc"}},
        {"two line feeds leave an empty line",
         "ab\n\ncd",
         R"({"size":20,"wrap":100})",
         200,
         1,
         {"ab", "", "cd"}},
        {"a final line feed ends with an empty line",
         "ab\n",
         R"({"size":20,"wrap":100})",
         200,
         1,
         {"ab", ""}},
        {"spaces collapse and leading ones go",
         "   aa    bb  \tcc ",
         R"({"size":20,"wrap":100})",
         200,
         1,
         {"aa bb cc"}},
        {"a line of exactly the width stays",
         "aaaa bbbbb",
         R"({"size":20,"wrap":100})",
         200,
         1,
         {"aaaa bbbbb"}},
        {"one pixel more breaks it", "aaaa bbbbb", R"({"size":20,"wrap":99})", 200, 1, {"aaaa", "bbbbb"}},
        {"tracking counts in the width",
         "aaaa bbbbb",
         R"({"size":20,"wrap":100,"tracking":0.1})",
         200,
         1,
         {"aaaa", "bbbbb"}},
        {"a word wider than the box stands alone",
         "a verylongword b",
         R"({"size":20,"wrap":50})",
         50,
         1,
         {"a", "verylongword", "b"}},
        {"wrap true is the box's width",
         "aaa bbb ccc",
         R"({"size":20,"wrap":true})",
         60,
         1,
         {"aaa", "bbb", "ccc"}},
        {"a negative wrap is the box's width",
         "aaa bbb ccc",
         R"({"size":20,"wrap":-1})",
         80,
         1,
         {"aaa bbb", "ccc"}},
        {"the width is in units: at 2 pixels per unit the same words fit",
         "aaaa bbbbb",
         R"({"size":20,"wrap":100})",
         200,
         2,
         {"aaaa bbbbb"}},
        {"and at 2 one unit more still breaks",
         "aaaa bbbbb",
         R"({"size":20,"wrap":99.5})",
         200,
         2,
         {"aaaa", "bbbbb"}},
        {"wide characters count once each",
         "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
         R"({"size":20,"wrap":60})",
         200,
         1,
         {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9"}},
        {"a paragraph of blanks is an empty line",
         "ab\n   \ncd",
         R"({"size":20,"wrap":100})",
         200,
         1,
         {"ab", "", "cd"}},
        {"an empty text has no lines", "", R"({"size":20,"wrap":100})", 200, 1, {}},
        {"nor without wrapping", "", R"({"size":20})", 200, 1, {}},
    };
    for (const Case& c : cases) {
        auto worn       = wear(c.look);
        worn->look.text = c.text;
        EXPECT_EQ(hud_text_layer_lines(worn->look, c.box, c.c, fakes()), c.want) << c.name;
    }
}

TEST(HudTextLayerLines, OnlyTheFirst4096BytesAreDrawnAndNoCharacterIsSplit) {
    const std::string two   = "\xC3\xA9";
    const std::string three = "\xEA\xB0\x80";
    struct Case {
        const char* name;
        std::string text;
        size_t      kept;
    };
    const Case cases[] = {
        {"a short text whole", "label", 5},
        {"exactly the most", std::string(4096, 'x'), 4096},
        {"one byte more", std::string(4097, 'x'), 4096},
        {"a character that ends at the cut stays", std::string(4094, 'x') + two + "y", 4096},
        {"a character across the cut goes", std::string(4095, 'x') + two, 4095},
        {"a three-byte one across the cut goes", std::string(4094, 'x') + three, 4094},
        {"a stray byte is a character of its own", std::string(4095, 'x') + "\x80" + "zz", 4096},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hud_text_layer_source(c.text).size(), c.kept) << c.name;
        auto worn                            = wear(R"({"size":20})");
        worn->look.text                      = c.text;
        const std::vector<std::string> lines = hud_text_layer_lines(worn->look, 200, 1, fakes());
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0], c.text.substr(0, c.kept)) << c.name;
    }
    // A paragraph of several MB wraps only its first words.
    std::string long_text;
    while (long_text.size() < 3'000'000) {
        long_text += "word ";
    }
    auto worn       = wear(R"({"size":20,"wrap":100})");
    worn->look.text = long_text;
    size_t bytes    = 0;
    for (const std::string& line : hud_text_layer_lines(worn->look, 200, 1, fakes())) {
        EXPECT_LE(fake_width(0, 20, 0, line.data(), int32_t(line.size())), 100.0f);
        bytes += line.size() + 1;
    }
    EXPECT_LE(bytes, 4096u + 1) << "the lines hold the first 4,096 bytes' words and no more";
    EXPECT_GE(bytes, 4090u);
}

TEST(HudTextLayerPlacement, LinesSitByTheirAlignmentInTheBox) {
    // The default "size" 20 and "lineHeight" 1.2: a line is 24 units; the fake's ascent and descent add 5
    // pixels per pixel size of 20 from a line's middle to its baseline.
    struct Case {
        const char*         name;
        std::string         look;
        std::string         text;
        double              w = 100, h = 100, c = 1;
        std::vector<double> x, baseline;
    };
    const Case cases[] = {
        {"top", R"({"valign":"top"})", "abc", 100, 100, 1, {0}, {17}},
        {"middle, the default", "{}", "abc", 100, 100, 1, {0}, {55}},
        {"bottom, two lines", R"({"valign":"bottom","wrap":40})", "abc def", 100, 100, 1, {0, 0}, {69, 93}},
        {"bottom with more lines than fit starts above the box",
         R"({"valign":"bottom","wrap":10})",
         "a b c d e f",
         100,
         100,
         1,
         {0, 0, 0, 0, 0, 0},
         {-27, -3, 21, 45, 69, 93}},
        {"middle with too many lines overflows both sides",
         R"({"wrap":10})",
         "a b c d e f",
         100,
         100,
         1,
         {0, 0, 0, 0, 0, 0},
         {-5, 19, 43, 67, 91, 115}},
        {"centre", R"({"align":"center","valign":"top"})", "abc", 100, 100, 1, {35}, {17}},
        {"right", R"({"align":"right","valign":"top"})", "abc", 100, 100, 1, {70}, {17}},
        {"each line is centred on its own width",
         R"({"align":"center","valign":"top","wrap":40})",
         "abc d",
         100,
         100,
         1,
         {35, 45},
         {17, 41}},
        {"at 2 pixels per unit", R"({"align":"right","valign":"top"})", "abc", 100, 100, 2, {140}, {34}},
        {"a taller line height spreads the lines",
         R"({"valign":"top","wrap":40,"lineHeight":2})",
         "abc def",
         100,
         100,
         1,
         {0, 0},
         {25, 65}},
    };
    for (const Case& c : cases) {
        auto worn                                = wear(c.look);
        worn->look.text                          = c.text;
        const std::vector<PortHudTextLine> lines = place_hud_text_layer(worn->look, c.w, c.h, c.c, fakes());
        ASSERT_EQ(lines.size(), c.x.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].x, c.x[i], 1e-9) << c.name << " line " << i;
            EXPECT_NEAR(lines[i].baseline, c.baseline[i], 1e-9) << c.name << " line " << i;
        }
    }
}

void expect_colour(const PortColour& got, float r, float g, float b, float a, const std::string& what) {
    EXPECT_NEAR(got.r, r, 1e-6) << what;
    EXPECT_NEAR(got.g, g, 1e-6) << what;
    EXPECT_NEAR(got.b, b, 1e-6) << what;
    EXPECT_NEAR(got.a, a, 1e-6) << what;
}

TEST(HudTextLayerDrawing, ShadowThenEightOutlineCopiesThenTheLine) {
    // One line "ab" at the top left, at 1.5 pixels per unit: its baseline lies at 1.5 x 12 + 7.5.
    const double c = 1.5, x = 0, baseline = 25.5;
    struct Case {
        const char* name;
        std::string look;
        bool        shadow, outline;
    };
    const Case cases[] = {
        {"neither", R"({})", false, false},
        {"a shadow", R"({"shadow":"#000000","shadowOffset":[2,3]})", true, false},
        {"an outline", R"({"outline":"#00ff00","outlineWidth":2})", false, true},
        {"an outline of width 0 draws no copies", R"({"outline":"#00ff00","outlineWidth":0})", false, false},
        {"an outline width without its colour draws none", R"({"outlineWidth":3})", false, false},
        {"both", R"({"shadow":"#000000","shadowOffset":[2,3],"outline":"#00ff00","outlineWidth":2})", true,
         true},
    };
    for (const Case& k : cases) {
        drawn().clear();
        auto     worn = wear(k.look);
        PortJson red;
        ASSERT_TRUE(json_parse(R"("#ff0000")", red));
        set_hud_look_property(worn->look, hud_property_index("color"), red);
        worn->look.numbers[kLookTracking] = 0.5;
        worn->look.valign                 = 0;
        worn->look.text                   = "ab";
        draw_text_layer(worn->look, 100, 100, c, fakes());
        const size_t want = 1 + (k.shadow ? 1 : 0) + (k.outline ? 8 : 0);
        ASSERT_EQ(drawn().size(), want) << k.name;
        for (const Drawn& d : drawn()) {
            EXPECT_EQ(d.text, "ab") << k.name;
            EXPECT_FLOAT_EQ(d.size, 30) << k.name;
            EXPECT_FLOAT_EQ(d.spacing, 0.75f) << k.name;
            EXPECT_EQ(d.underline, -1) << k.name;
        }
        size_t at = 0;
        if (k.shadow) {
            EXPECT_FLOAT_EQ(drawn()[at].x, float(x + c * 2)) << k.name;
            EXPECT_FLOAT_EQ(drawn()[at].baseline, float(baseline + c * 3)) << k.name;
            expect_colour(drawn()[at].colour, 0, 0, 0, 1, k.name);
            ++at;
        }
        if (k.outline) {
            for (int i = 0; i < 8; ++i, ++at) {
                const double theta = i * 0.785398;
                EXPECT_NEAR(drawn()[at].x, x + 3 * std::cos(theta), 1e-4) << k.name << " copy " << i;
                EXPECT_NEAR(drawn()[at].baseline, baseline + 3 * std::sin(theta), 1e-4)
                    << k.name << " copy " << i;
                expect_colour(drawn()[at].colour, 0, 1, 0, 1, k.name);
            }
        }
        EXPECT_FLOAT_EQ(drawn()[at].x, float(x)) << k.name;
        EXPECT_FLOAT_EQ(drawn()[at].baseline, float(baseline)) << k.name;
        expect_colour(drawn()[at].colour, 1, 0, 0, 1, k.name);
    }
    drawn().clear();
}

TEST(HudTextLayerDrawing, EachLineHasItsOwnCopiesInTheLooksFace) {
    drawn().clear();
    auto worn       = wear(R"({"font":"chakra-petch","weight":700,"wrap":40,"valign":"top",)"
                                 R"("shadow":"#00000080","outline":"#ffffff","outlineWidth":1})");
    worn->look.text = "abc def";
    draw_text_layer(worn->look, 100, 100, 1, fakes());
    ASSERT_EQ(drawn().size(), 20u);
    for (size_t i = 0; i < drawn().size(); ++i) {
        EXPECT_EQ(drawn()[i].text, i < 10 ? "abc" : "def") << i;
        EXPECT_EQ(drawn()[i].font, kFontPetchBold) << i;
    }
    EXPECT_NEAR(drawn()[0].colour.a, 128.0f / 255, 1e-6) << "the shadow keeps its alpha";
    EXPECT_FLOAT_EQ(drawn()[19].baseline, 41);

    drawn().clear();
    worn->look.text = "";
    draw_text_layer(worn->look, 100, 100, 1, fakes());
    EXPECT_TRUE(drawn().empty()) << "an empty text draws nothing";
    worn->look.text = "abc";
    for (const double c : {0.0, -1.0, std::nan("")}) {
        draw_text_layer(worn->look, 100, 100, c, fakes());
        EXPECT_TRUE(drawn().empty()) << "a texture of no pixels per unit gets nothing: " << c;
        EXPECT_TRUE(place_hud_text_layer(worn->look, 100, 100, c, fakes()).empty()) << c;
    }
    drawn().clear();
}

}  // namespace

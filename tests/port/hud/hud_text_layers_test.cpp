// Text layers without a GPU, measured and drawn with the front end's own fonts: every line break and
// placement is checked against the widths and metrics the fonts give, and every copy the drawer adds against
// the glyphs the front end's draw_text adds for the same text at the place and colour it should have.
#include "port/hud/port_hud_text_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_measure.h"
#include "port/hud/port_hud_vocab.h"
#include "tests/support/draw_list_items.h"

namespace {

// Keeps the parsed JSON beside the look filled from it, so the values live as long as the look
// that may still be read.
struct Worn {
    PortJson    values;
    PortHudLook look = default_hud_look();
};

// Starts from the default look and applies the JSON object's members in the order they stand, so a
// case names just the properties it changes. The checks here are EXPECT because gtest's ASSERT
// macros return without a value and can't be used in a function that returns one.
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

// The text's width in units as the layer measures it: the look's face, size and tracking at c pixels a unit.
double units(const PortHudLook& look, const std::string& text, double c) {
    // The result is in units, not pixels: multiply by c before comparing it with a placed line.
    // The scale still goes in, since the text is measured at its pixel size.
    return hud_text_width(look, text, c);
}

// The items a call adds to the front end's draw list.
using test_support::draw_list_items;

// Compares place, colour and glyph coordinates item by item and in order, so two lists with the
// same items in another order differ. EXPECT_FLOAT_EQ allows four float steps, enough for rounding
// but not for a visible shift.
void expect_same_items(const std::vector<PortDrawItem>& got, const std::vector<PortDrawItem>& want,
                       const std::string& what) {
    // A fatal check, because the loop indexes both lists by the length of the first. It leaves
    // this helper alone; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(got[i].rect[k], want[i].rect[k]) << what << " item " << i << " rect " << k;
            EXPECT_FLOAT_EQ(got[i].color[k], want[i].color[k]) << what << " item " << i << " colour " << k;
            EXPECT_FLOAT_EQ(got[i].uv[k], want[i].uv[k]) << what << " item " << i << " glyph " << k;
        }
        EXPECT_EQ(got[i].shape[2], kUiGlyph) << what << " item " << i;
    }
}

// Each case wears a look, optionally replaces its wrap width or box with a measured width, and
// compares the whole list of lines, empty ones included.
TEST(HudTextLayerLines, BreakAtTheWrapWidthAndKeepParagraphs) {
    // A case with a measured text has its wrap width (or, for a wrap at the box's width, its box) set to
    // that text's width in units plus `extra`: the text as the fonts measure it just fits, or just does not.
    struct Case {
        const char*              name;
        std::string              text;
        std::string              look;  // besides the text
        // In units. It matters to the breaks just when the look's wrap is negative, which stands
        // for the box's width.
        double                   box      = 200;
        double                   c        = 1;
        // Empty means that the wrap and the box are used as the case gives them.
        std::string              measured = "";
        // In units too: at c = 2 an extra of -0.5 is one pixel less.
        double                   extra    = 0;
        std::vector<std::string> want     = {};
    };
    // A "wrap" of 1 beside a measured text is a placeholder: being positive, it is overwritten
    // below with the measured width. So no case has to spell out a glyph width, and the table
    // survives a change of font.
    const Case cases[] = {
        {"without a wrap width a line feed is not a break",
         "ab\ncd",
         R"({"size":20})",
         200,
         1,
         "",
         0,
         {"ab\ncd"}},
        {"wrap false is no wrap", "aa bb cc", R"({"size":20,"wrap":false})", 20, 1, "", 0, {"aa bb cc"}},
        {"two line feeds leave an empty line",
         "ab\n\ncd",
         R"({"size":20,"wrap":200})",
         200,
         1,
         "",
         0,
         {"ab", "", "cd"}},
        {"a final line feed ends with an empty line",
         "ab\n",
         R"({"size":20,"wrap":200})",
         200,
         1,
         "",
         0,
         {"ab", ""}},
        {"spaces collapse and leading ones go",
         "   aa    bb  \tcc ",
         R"({"size":20,"wrap":200})",
         200,
         1,
         "",
         0,
         {"aa bb cc"}},
        {"a line of exactly the width stays",
         "aaaa bbbbb",
         R"({"size":20,"wrap":1})",
         200,
         1,
         "aaaa bbbbb",
         0,
         {"aaaa bbbbb"}},
        {"a unit less breaks it",
         "aaaa bbbbb",
         R"({"size":20,"wrap":1})",
         200,
         1,
         "aaaa bbbbb",
         -1,
         {"aaaa", "bbbbb"}},
        {"tracking counts in the width",
         "aaaa bbbbb",
         R"({"size":20,"wrap":1,"tracking":0.1})",
         200,
         1,
         "aaaa bbbbb",
         -1,
         {"aaaa", "bbbbb"}},
        {"a word wider than the box stands alone",
         "a verylongword b",
         R"({"size":20,"wrap":1})",
         50,
         1,
         "a",
         0,
         {"a", "verylongword", "b"}},
        {"wrap true is the box's width",
         "aaa bbb ccc",
         R"({"size":20,"wrap":true})",
         60,
         1,
         "aaa",
         0,
         {"aaa", "bbb", "ccc"}},
        {"a negative wrap is the box's width",
         "aaa bbb ccc",
         R"({"size":20,"wrap":-1})",
         80,
         1,
         "aaa bbb",
         0,
         {"aaa bbb", "ccc"}},
        {"at 2 pixels per unit the width is still in units",
         "aaaa bbbbb",
         R"({"size":20,"wrap":1})",
         200,
         2,
         "aaaa bbbbb",
         0,
         {"aaaa bbbbb"}},
        {"and at 2 half a unit less breaks it",
         "aaaa bbbbb",
         R"({"size":20,"wrap":1})",
         200,
         2,
         "aaaa bbbbb",
         -0.5,
         {"aaaa", "bbbbb"}},
        {"wide characters are measured as the characters they are",
         "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
         R"({"size":20,"wrap":1})",
         200,
         1,
         "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
         0,
         {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9"}},
        {"a paragraph of blanks is an empty line",
         "ab\n   \ncd",
         R"({"size":20,"wrap":200})",
         200,
         1,
         "",
         0,
         {"ab", "", "cd"}},
        {"an empty text has no lines", "", R"({"size":20,"wrap":200})", 200, 1, "", 0, {}},
        {"nor without wrapping", "", R"({"size":20})", 200, 1, "", 0, {}},
    };
    for (const Case& c : cases) {
        auto worn       = wear(c.look);
        worn->look.text = c.text;
        double box      = c.box;
        if (!c.measured.empty()) {
            // Measured with the case's look already worn, so size and tracking count. In the
            // tracking case the width includes the spacing, and one unit less must break the line;
            // a wrap that ignored tracking would still fit it.
            const double width = units(worn->look, c.measured, c.c) + c.extra;
            // A width of zero or less would change the meaning of the case, since a negative wrap
            // is read as the box's width.
            ASSERT_GT(width, 0) << c.name;
            // A wrap at the box's width is tested by moving the box; setting the wrap itself would
            // lose the negative value under test.
            if (worn->look.wrap < 0) {
                box = width;
            } else {
                worn->look.wrap = width;
            }
        }
        EXPECT_EQ(hud_text_layer_lines(worn->look, box, c.c), c.want) << c.name;
    }
}

// Checks the cut twice, on the source text alone and through the unwrapped line, then on a long
// text that wraps.
TEST(HudTextLayerLines, OnlyTheFirst4096BytesAreDrawnAndNoCharacterIsSplit) {
    // One character of two bytes and one of three in UTF-8, to put a character's end before, at
    // and beyond the cut.
    const std::string two   = "\xC3\xA9";
    const std::string three = "\xEA\xB0\x80";
    struct Case {
        const char* name;
        std::string text;
        // Bytes left after the cut, not characters.
        size_t      kept;
    };
    // 4094 x's and the two-byte character end at 4096, so it stays and the y goes. With 4095 x's
    // the character would end at 4097, so it goes whole and 4095 bytes are left. 4094 x's and the
    // three-byte one also reach 4097, which leaves 4094.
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
        // This look has no wrap, so the kept text must come back as one line, byte for byte.
        auto worn                            = wear(R"({"size":20})");
        worn->look.text                      = c.text;
        const std::vector<std::string> lines = hud_text_layer_lines(worn->look, 200, 1);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0], c.text.substr(0, c.kept)) << c.name;
    }
    // A paragraph of several MB wraps only its first words.
    std::string long_text;
    // 600,000 words of five bytes, space included.
    while (long_text.size() < 3'000'000) {
        long_text += "word ";
    }
    auto worn       = wear(R"({"size":20,"wrap":100})");
    worn->look.text = long_text;
    size_t bytes    = 0;
    for (const std::string& line : hud_text_layer_lines(worn->look, 200, 1)) {
        EXPECT_LE(units(worn->look, line, 1), 100.0);
        // The extra byte stands for the space lost at the break. The first 4,096 bytes are 819
        // words of five bytes and one "w"; the lines joined by spaces give those 4,096 back, and
        // the last line's extra byte makes 4,097, the upper bound below.
        bytes += line.size() + 1;
    }
    EXPECT_LE(bytes, 4096u + 1) << "the lines hold the first 4,096 bytes' words and no more";
    // The lower bound leaves room for a partial word at the cut, but fails if whole lines go
    // missing.
    EXPECT_GE(bytes, 4090u);
}

// Each expected position is worked out from the line's own width and the font's metrics, so no
// pixel value is written down that depends on the font.
TEST(HudTextLayerPlacement, LinesSitByTheirAlignmentInTheBox) {
    // The default "size" 20 and "lineHeight" 1.2: a line is 24 units. `middle` is each line's middle in
    // units from the box's top; its baseline lies the font's (ascent + descent) / 2 pixels below it, and
    // its left end at `align` (0 left, 0.5 centre, 1 right) of the room the line's own width leaves.
    struct Case {
        const char*              name;
        std::string              look;
        std::string              text;
        double                   w = 100, h = 100, c = 1;
        double                   align;
        std::vector<std::string> lines;
        std::vector<double>      middle;
    };
    // The block of n lines is 24n units high and starts at 0, (100 - 24n) / 2 or 100 - 24n for
    // top, middle and bottom. Six lines are 144 units: at the bottom they start at -44, so the
    // first middle is -32; in the middle they start at -22, which gives -10. A wrap of 1 is
    // narrower than any word here and puts each on a line of its own.
    const Case cases[] = {
        {"top", R"({"valign":"top"})", "abc", 100, 100, 1, 0, {"abc"}, {12}},
        {"middle, the default", "{}", "abc", 100, 100, 1, 0, {"abc"}, {50}},
        {"bottom, two lines",
         R"({"valign":"bottom","wrap":10})",
         "abc def",
         100,
         100,
         1,
         0,
         {"abc", "def"},
         {64, 88}},
        {"bottom with more lines than fit starts above the box",
         R"({"valign":"bottom","wrap":1})",
         "a b c d e f",
         100,
         100,
         1,
         0,
         {"a", "b", "c", "d", "e", "f"},
         {-32, -8, 16, 40, 64, 88}},
        {"middle with too many lines overflows both sides",
         R"({"wrap":1})",
         "a b c d e f",
         100,
         100,
         1,
         0,
         {"a", "b", "c", "d", "e", "f"},
         {-10, 14, 38, 62, 86, 110}},
        {"centre", R"({"align":"center","valign":"top"})", "abc", 100, 100, 1, 0.5, {"abc"}, {12}},
        {"right", R"({"align":"right","valign":"top"})", "abc", 100, 100, 1, 1, {"abc"}, {12}},
        {"each line is centred on its own width",
         R"({"align":"center","valign":"top","wrap":1})",
         "abc d",
         100,
         100,
         1,
         0.5,
         {"abc", "d"},
         {12, 36}},
        {"at 2 pixels per unit", R"({"align":"right","valign":"top"})", "abc", 100, 100, 2, 1, {"abc"}, {12}},
        {"a taller line height spreads the lines",
         R"({"valign":"top","wrap":1,"lineHeight":2})",
         "abc def",
         100,
         100,
         1,
         0,
         {"abc", "def"},
         {20, 60}},
    };
    for (const Case& c : cases) {
        auto worn                                = wear(c.look);
        worn->look.text                          = c.text;
        const std::vector<PortHudTextLine> lines = place_hud_text_layer(worn->look, c.w, c.h, c.c);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        // The face is found from the look's font and weight, so the metrics belong to the font the
        // layer draws with.
        const int32_t font   = hud_face_for(worn->look.font, worn->look.numbers[kLookWeight]);
        float         ascent = 0, descent = 0, gap = 0;
        font_vmetrics(font, float(20 * c.c), &ascent, &descent, &gap);
        // An ascent still at its initial 0 would mean the font gave no metrics, and the baselines
        // below would be compared without them.
        ASSERT_GT(ascent, 0) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i]) << c.name << " line " << i;
            // Back to pixels, the measure in which lines are placed.
            const double width = units(worn->look, c.lines[i], c.c) * c.c;
            // For "right" at 2 pixels per unit the box is 200 pixels wide, so the line starts at
            // 200 less its width in pixels.
            EXPECT_NEAR(lines[i].x, c.align * (c.w * c.c - width), 1e-4) << c.name << " line " << i;
            // With a descent given as a negative number, an ascent of 16 and a descent of -4 put
            // the baseline 6 pixels below the middle, and the letters reach 10 pixels either way.
            EXPECT_NEAR(lines[i].baseline, c.c * c.middle[i] + (double(ascent) + double(descent)) / 2, 1e-4)
                << c.name << " line " << i;
        }
    }
}

// What the layer should add for one line: draw_text's glyphs for each copy, in the order given.
struct Copy {
    // Offsets in pixels from the line's own place, already multiplied by the scale; positive dy is
    // down.
    double     dx = 0, dy = 0;
    PortColour colour;
};

// Builds the reference list with draw_text itself. The lines are the outer loop, so all the copies
// of one line come before the next line's; the comparison depends on that order.
std::vector<PortDrawItem> copies_of(const std::vector<PortHudTextLine>& lines, int32_t font, float size,
                                    float spacing, const std::vector<Copy>& copies) {
    return draw_list_items([&] {
        for (const PortHudTextLine& line : lines) {
            for (const Copy& copy : copies) {
                draw_text(float(line.x + copy.dx), float(line.baseline + copy.dy), font, size, spacing,
                          copy.colour, line.text.data(), int32_t(line.text.size()), -1);
            }
        }
    });
}

// Eight places on a circle of r pixels, 45 degrees apart, starting at the right and going on
// downwards.
std::vector<Copy> outline_copies(double r, const PortColour& colour) {
    std::vector<Copy> copies;
    for (int k = 0; k < 8; ++k) {
        // Pi / 4 to six decimals, so k = 2 gives a cosine of about 3e-7, not 0. The items are
        // compared to within a few float steps, so a change in the precision of this angle can
        // show up as a mismatch.
        const double theta = k * 0.785398;
        copies.push_back({r * std::cos(theta), r * std::sin(theta), colour});
    }
    return copies;
}

// The expected line is written by hand, not taken from the placement function, so this also checks
// where the layer puts it.
TEST(HudTextLayerDrawing, ShadowThenEightOutlineCopiesThenTheLine) {
    // One line "ab" at the top left, at 1.5 pixels per unit: size 30 and spacing 0.75 pixels; its middle
    // lies 1.5 x 12 pixels down.
    const double     c      = 1.5;
    const PortColour red    = {1, 0, 0, 1};
    const PortColour black  = {0, 0, 0, 1};
    const PortColour green  = {0, 1, 0, 1};
    float            ascent = 0, descent = 0, gap = 0;
    font_vmetrics(kFontText, 30, &ascent, &descent, &gap);
    const double baseline = c * 12 + (double(ascent) + double(descent)) / 2;
    struct Case {
        const char* name;
        std::string look;
        bool        shadow, outline;
    };
    // An outline needs both a colour and a width above 0; the two cases that lack one of them
    // expect the plain line alone.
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
        auto     worn = wear(k.look);
        PortJson colour;
        // The raw string keeps the inner quotes, which make it a JSON string.
        ASSERT_TRUE(json_parse(R"("#ff0000")", colour));
        set_hud_look_property(worn->look, hud_property_index("color"), colour);
        // In units: 0.5 at 1.5 pixels per unit is the spacing of 0.75 passed to the reference
        // below.
        worn->look.numbers[kLookTracking] = 0.5;
        // 0 is the top, which the hand-worked baseline of 12 units relies on.
        worn->look.valign                 = 0;
        worn->look.text                   = "ab";
        // The metrics above and the reference glyphs below are those of kFontText, so the default
        // look has to resolve to it.
        ASSERT_EQ(hud_face_for(worn->look.font, worn->look.numbers[kLookWeight]), kFontText) << k.name;
        // Filled in drawing order, from back to front.
        std::vector<Copy> copies;
        if (k.shadow) {
            copies.push_back({c * 2, c * 3, black});
        }
        if (k.outline) {
            for (const Copy& copy : outline_copies(c * 2, green)) {
                copies.push_back(copy);
            }
        }
        // Last, so that the text lies over its shadow and outline.
        copies.push_back({0, 0, red});
        const std::vector<PortDrawItem> want = copies_of({{"ab", 0, baseline}}, kFontText, 30, 0.75f, copies);
        // Guards the reference: if draw_text added nothing, two empty lists would match. With both
        // effects there are 1 + 8 + 1 copies of two letters, 20 items.
        ASSERT_EQ(want.size(), 2 * copies.size()) << k.name << ": a glyph item for each letter of each copy";
        expect_same_items(draw_list_items([&] { draw_text_layer(worn->look, 100, 100, c); }), want, k.name);
    }
}

// The expected copies use the lines as placed, so what is tested here is the face, the colours and
// the order of copies across two lines.
TEST(HudTextLayerDrawing, EachLineHasItsOwnCopiesInTheLooksFace) {
    auto worn = wear(
        R"({"font":"chakra-petch","weight":700,"wrap":1,"valign":"top",)"
        R"("color":"#ffffff","shadow":"#00000080","shadowOffset":[1,1.5],"outline":"#ffffff","outlineWidth":1})");
    worn->look.text                          = "abc def";
    const std::vector<PortHudTextLine> lines = place_hud_text_layer(worn->look, 100, 100, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "abc");
    EXPECT_EQ(lines[1].text, "def");
    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(kFontPetchBold, 20, &ascent, &descent, &gap);
    // The second line's middle is 24 + 12 = 36 units down, and at this scale a unit is a pixel.
    EXPECT_NEAR(lines[1].baseline, 36 + (double(ascent) + double(descent)) / 2, 1e-4);
    // The alpha byte 80 in hex is 128 of 255.
    std::vector<Copy> copies = {{1, 1.5, {0, 0, 0, 128.0f / 255}}};
    for (const Copy& copy : outline_copies(1, {1, 1, 1, 1})) {
        copies.push_back(copy);
    }
    copies.push_back({0, 0, {1, 1, 1, 1}});
    const std::vector<PortDrawItem> got = draw_list_items([&] { draw_text_layer(worn->look, 100, 100, 1); });
    expect_same_items(got, copies_of(lines, kFontPetchBold, 20, 0, copies),
                      "two lines in the Petch bold face");
    // The next check reads the first item, which is the shadow's first letter since the shadow is
    // drawn first.
    ASSERT_FALSE(got.empty());
    EXPECT_NEAR(got[0].color[3], 128.0f / 255, 1e-6) << "the shadow keeps its alpha";

    // The shadow and the outline are still set, so this shows that they add nothing of their own
    // without text.
    worn->look.text = "";
    EXPECT_TRUE(draw_list_items([&] { draw_text_layer(worn->look, 100, 100, 1); }).empty())
        << "an empty text draws nothing";
    // A text again, so that the empty results below can come from the scale alone.
    worn->look.text = "abc";
    // NaN needs its own case: any ordered comparison with it is false, so a test for c <= 0 would
    // let it through.
    for (const double c : {0.0, -1.0, std::nan("")}) {
        EXPECT_TRUE(draw_list_items([&] { draw_text_layer(worn->look, 100, 100, c); }).empty())
            << "a texture of no pixels per unit gets nothing: " << c;
        EXPECT_TRUE(place_hud_text_layer(worn->look, 100, 100, c).empty()) << c;
    }
}

}  // namespace

/*
 * Checks how HUD colours are read from text, turned into hue, saturation and lightness, written
 * back as hex, and used to recolour a style's lights. The first three tests call the conversions
 * directly. The last two go through JSON: a style is parsed, recolour_style_lights changes it in
 * place, and the written text is compared, so member order and letter case count as well.
 */
#include "port/hud/port_hud_colour.h"

#include <gtest/gtest.h>

#include <string>

#include "port/hud/port_hud_json.h"

namespace {

// A text that does not parse is reported here with its error, but the helper still returns, so the
// calling test goes on with whatever value holds.
PortJson parsed(const char* text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

TEST(HudColours, ColourTextsAreRead) {
    struct Case {
        const char* text;
        bool        read;
        int         r, g, b, a;  // channels in 255ths
    };
    const Case cases[] = {
        {"#fff", true, 255, 255, 255, 255},
        {"#1a2", true, 0x11, 0xaa, 0x22, 255},
        {"#102030", true, 0x10, 0x20, 0x30, 255},
        {"#A0b0C080", true, 0xa0, 0xb0, 0xc0, 128},
        {"#00000000", true, 0, 0, 0, 0},
        {"102030", false, 0, 0, 0, 0},
        {"#1020", false, 0, 0, 0, 0},
        {"#10203g", false, 0, 0, 0, 0},
        {"#g", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"#", false, 0, 0, 0, 0},
        {"#1020304", false, 0, 0, 0, 0},
        {"#1020304050", false, 0, 0, 0, 0},
        {" #102030", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // None of the starting channels is a whole number of 255ths (0.25 is 63.75 / 255), so a
        // refused text that still wrote a channel would show.
        PortHudColour colour{0.25f, 0.5f, 0.75f, 0.125f};
        EXPECT_EQ(parse_hud_colour(c.text, colour), c.read) << c.text;
        if (c.read) {
            EXPECT_FLOAT_EQ(colour.r, c.r / 255.0f) << c.text;
            EXPECT_FLOAT_EQ(colour.g, c.g / 255.0f) << c.text;
            EXPECT_FLOAT_EQ(colour.b, c.b / 255.0f) << c.text;
            EXPECT_FLOAT_EQ(colour.a, c.a / 255.0f) << c.text;
        } else {
            EXPECT_EQ(colour.r, 0.25f) << c.text << " left as it was";
            EXPECT_EQ(colour.a, 0.125f) << c.text << " left as it was";
        }
    }
    struct Hex {
        const char* text;
        bool        hex;
    };
    // Narrower than parse_hud_colour: "#fff" reads as a colour but is no hex colour here, where a
    // hash and exactly six or eight digits are needed.
    const Hex hexes[] = {{"#fff", false},    {"#aBcDeF", true}, {"#aBcDeF80", true}, {"#abcdefg", false},
                         {"abcdef0", false}, {"#abcd", false},  {"", false}};
    for (const Hex& h : hexes) {
        EXPECT_EQ(is_hud_hex_colour(h.text), h.hex) << h.text;
    }
}

TEST(HudColours, HueSaturationAndLightness) {
    struct Case {
        const char* text;
        double      hue, saturation, lightness;
        const char* alpha;
    };
    // For #3366CC the channels are 0.2, 0.4 and 0.8: lightness (0.8 + 0.2) / 2 = 0.5, saturation
    // 0.6, hue 60 x (4 + (0.2 - 0.4) / 0.6) = 220. For #ff0080 the red formula gives about -30.12,
    // brought round to 329.88. Alpha stays text, in the case it was written.
    const Case cases[] = {
        {"#ff0000", 0, 1, 0.5, ""},
        {"#ffff00", 60, 1, 0.5, ""},  // red and green both the largest: the red formula
        {"#00ffff", 180, 1, 0.5, ""},
        {"#ff0080", 329.88235294117646, 1, 0.5, ""},
        {"#3366CC", 220, 0.6, 0.5, ""},
        {"#808080c0", 0, 0, 128 / 255.0, "c0"},
        {"#000000", 0, 0, 0, ""},
        {"#ffffffAB", 0, 0, 1, "AB"},
    };
    for (const Case& c : cases) {
        PortHudHsl hsl = hud_colour_to_hsl(c.text);
        EXPECT_NEAR(hsl.hue, c.hue, 1e-9) << c.text;
        EXPECT_NEAR(hsl.saturation, c.saturation, 1e-9) << c.text;
        EXPECT_NEAR(hsl.lightness, c.lightness, 1e-9) << c.text;
        EXPECT_EQ(hsl.alpha, c.alpha) << c.text;
    }
}

TEST(HudColours, ColoursAreWrittenBack) {
    const PortHudColour red{1, 0, 0, 1};
    EXPECT_EQ(mix_hud_colour(red, 0.5, "70"), "#ff808070");
    EXPECT_EQ(mix_hud_colour(red, 0, ""), "#ff0000");
    EXPECT_EQ(mix_hud_colour(red, 1, ""), "#ffffff");
    // Each channel moves 0.65 of the way to white: 0.2 becomes 0.2 + 0.8 x 0.65 = 0.72, which is
    // 183.6 of 255 and rounds to 184, b8. The colour's own alpha of 0.1 does not appear in the
    // text; only the suffix argument could add one.
    EXPECT_EQ(mix_hud_colour(PortHudColour{0.2f, 0.4f, 0.6f, 0.1f}, 0.65, ""), "#b8c9db");
    // The suffix is cut so that the whole text has at most 15 characters: seven for the colour and
    // eight of the suffix. hsl_hud_colour below keeps its suffix uncut.
    EXPECT_EQ(mix_hud_colour(red, 0.5, "0123456789"), "#ff808001234567");
    EXPECT_EQ(mix_hud_colour(red, 0.5, "0123456789").size(), 15u);

    EXPECT_EQ(hsl_hud_colour(120, 1, 0.5, ""), "#00ff00");
    EXPECT_EQ(hsl_hud_colour(0, 1, 0.5, ""), "#ff0000");
    EXPECT_EQ(hsl_hud_colour(300, 1, 0.5, "80"), "#ff00ff80");
    EXPECT_EQ(hsl_hud_colour(220, 0.6, 0.5, "0123456789"), "#3366cc0123456789") << "the whole suffix";
    EXPECT_EQ(hsl_hud_colour(30, 1, 1.5, ""), "#ffffff") << "held within the channel's range";
    EXPECT_EQ(hsl_hud_colour(30, 0, 0.25, ""), "#404040");
}

std::string palette_after(const char* style_text, const char* light) {
    PortJson style = parsed(style_text);
    recolour_style_lights(style, light);
    return json_write(json_member(style, "palette"));
}

TEST(HudColours, LightsTakeThePlayersHue) {
    struct Case {
        const char* style;
        const char* light;
        const char* palette;
    };
    // In the second style "grey" has lightness 0.541 and the choice 0.539. Measured from black, it
    // goes 0.541 of the way from the choice to white: 0.539 + 0.541 x 0.461 = 0.789, the lightness
    // of #eeaea5.
    const Case cases[] = {
        // The first light becomes the choice in lower case with its own alpha; lighter and darker lights keep
        // their place; a missing light, one that is no hex colour and one that is no text are left alone.
        {R"({"lights":["glow","hot","missing","deep","bad",5,"sharp"],"palette":{"glow":"#2e6bd180",)"
         R"("hot":"#a3c4ee","deep":"#15305ac0","bad":"red","keep":"#123456","sharp":"#ff2222"}})",
         "#D94F3A",
         R"({"glow":"#d94f3a80","hot":"#f1b2a8","deep":"#631f14c0","bad":"red","keep":"#123456",)"
         R"("sharp":"#ff4e33"})"},
        // A black first light maps every light as dark as it to the chosen lightness.
        {R"({"lights":["base","dark","grey","white"],"palette":{"base":"#000000","dark":"#000000",)"
         R"("grey":"#7a7a9a","white":"#ffffff"}})",
         "#D94F3A", R"({"base":"#d94f3a","dark":"#d94f3a","grey":"#eeaea5","white":"#ffffff"})"},
        // A grey first light gives every light the chosen saturation.
        {R"({"lights":["base","pale","violet"],"palette":{"base":"#808080","pale":"#c0c0c0ff",)"
         R"("violet":"#4a2a6a"}})",
         "#33CC66", R"({"base":"#33cc66","pale":"#9ae6b3ff","violet":"#1d763b"})"},
        // Lights are read as they stood before the loop: a repeated name takes its first reading again.
        {R"({"lights":["glow","glow"],"palette":{"glow":"#2e6bd1"}})", "#D94F3A", R"({"glow":"#d94f3a"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(palette_after(c.style, c.light), c.palette) << c.style;
    }
}

TEST(HudColours, StylesThatCannotBeRecolouredStayAsTheyWere) {
    const char* style = R"({"lights":["glow"],"palette":{"glow":"#2e6bd1"}})";
    struct Case {
        const char* style;
        const char* light;
    };
    // The choice must be a hash with exactly six hex digits, and the first light must name a
    // palette entry that is a hex colour. When the first light is unusable, the valid "hot" after
    // it is not recoloured either, unlike a bad light later in the list, which is merely skipped.
    const Case cases[] = {
        {style, "#fff"},
        {style, "#D94F3A80"},
        {style, "red"},
        {style, "#D94F3G"},
        {style, ""},
        {R"({"lights":[],"palette":{"glow":"#2e6bd1"}})", "#D94F3A"},
        {R"({"lights":"glow","palette":{"glow":"#2e6bd1"}})", "#D94F3A"},
        {R"({"lights":["glow"]})", "#D94F3A"},
        {R"({"lights":["glow"],"palette":["#2e6bd1"]})", "#D94F3A"},
        {R"({"lights":["glow","hot"],"palette":{"glow":"#fff","hot":"#2e6bd1"}})", "#D94F3A"},
        {R"({"lights":["nothing","hot"],"palette":{"hot":"#2e6bd1"}})", "#D94F3A"},
        {R"({"lights":[3,"hot"],"palette":{"hot":"#2e6bd1"}})", "#D94F3A"},
    };
    for (const Case& c : cases) {
        PortJson before = parsed(c.style);
        PortJson style  = json_copy(before);
        recolour_style_lights(style, c.light);
        EXPECT_EQ(json_write(style), json_write(before)) << c.style << " with " << c.light;
    }
}

}  // namespace

// Theme colours: recolouring always starts from the designed palette (no compounding, theme 0 exact, the
// same theme twice a no-op), greys and lightness kept without the light flag, the custom colours read only
// from well-formed settings texts, and the colour arithmetic against outside references (Python's colorsys
// for HSV, the published OKLab value of sRGB red, WCAG's 21:1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "port/base/port_settings.h"
#include "port/front/port_theme.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"

namespace {

// Expected colours go through the same conversion as the code under test, so an unchanged colour
// can be compared with EXPECT_EQ without a tolerance.
PortColour hex(uint32_t rgb, float alpha = 1) {
    return rgb_colour(rgb, alpha);
}

// Reads the palette as one run of PortColour. This holds only as long as the struct has nothing
// but such colours in it; a member of another type would shift or garble every colour after it.
std::vector<PortColour> colours_of(const PortThemePalette& p) {
    const auto* first = reinterpret_cast<const PortColour*>(&p);
    return {first, first + theme_palette_colour_count()};
}

// Bytes and not floats are compared, which is stricter than ==: 0 and -0 count as different. It
// also needs a palette without padding, whose bytes could differ between equal colours.
bool same_bytes(const PortThemePalette& a, const PortThemePalette& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each test starts and ends on the designed palette with theme 0 applied.
class Theme : public ::testing::Test {
protected:
    void        SetUp() override { restore(); }
    void        TearDown() override { restore(); }
    // Both steps are needed. theme_apply does nothing when its theme is already the applied one,
    // so a colour a test wrote into the palette by hand would survive the first line; the second
    // overwrites it.
    static void restore() {
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
    }
    // Returned by value: the palette is global, and a reference would change with the next theme
    // applied.
    static PortThemePalette applied_palette(int32_t theme, const PortThemeColours& custom = {}) {
        theme_apply(theme, custom);
        return theme_palette();
    }
};

TEST_F(Theme, RecolouringStartsFromTheDesignedPaletteEveryTime) {
    // Used only by theme 5; the presets take no notice of the custom colours handed in with them.
    const PortThemeColours custom{0x3FBFA0, 0xFF7AB8, 0x04100E, 1};
    struct Case {
        const char*          what;
        std::vector<int32_t> first;  // applied before the last one
        int32_t              last;
    };
    const Case cases[] = {
        {"3 then 1 equals 1 alone", {3}, 1},
        {"the custom theme after two presets", {2, 4}, 5},
        {"a preset after the custom theme", {5}, 2},
        {"0 after every preset gives the designed values back", {1, 2, 3, 4, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        // The reference result, made with nothing applied before it. If recolouring started from
        // the current palette instead, 3 followed by 1 would come out as theme 1 laid over theme 3
        // and the bytes would differ.
        const PortThemePalette direct = applied_palette(c.last, custom);
        restore();
        theme_apply(0, {});
        for (int32_t t : c.first) {
            theme_apply(t, custom);
        }
        const PortThemePalette after = applied_palette(c.last, custom);
        EXPECT_TRUE(same_bytes(direct, after));
        EXPECT_EQ(theme_applied(), c.last);
    }
    EXPECT_TRUE(same_bytes(applied_palette(0), theme_designed_palette())) << "theme 0 is exact, not close";
}

TEST_F(Theme, TheSameThemeAgainChangesNothingButChangedCustomColoursRecolour) {
    theme_apply(2, {});
    theme_palette().glow = hex(0x123456);  // a mark the palette keeps only when nothing is applied
    theme_apply(2, {});
    EXPECT_EQ(theme_palette().glow.r, hex(0x123456).r) << "the same preset twice: the second does nothing";

    PortThemeColours custom{0x3FBFA0, 0xFF7AB8, 0x04100E, 1};
    theme_apply(5, custom);
    theme_palette().glow = hex(0x123456);
    theme_apply(5, custom);
    EXPECT_EQ(theme_palette().glow.r, hex(0x123456).r) << "theme 5 with the same colours";
    // The theme's index stays 5, so the check for "already applied" has to compare the custom
    // colours too, not the number alone.
    custom.panel = 0x200010;
    theme_apply(5, custom);
    EXPECT_NE(theme_palette().glow.r, hex(0x123456).r) << "a changed panel colour recolours";

    struct Index {
        int32_t given, applied;
    };
    for (const Index& i : {Index{6, 0}, Index{-3, 0}, Index{1000, 0}, Index{4, 4}}) {
        // Theme 1 is applied first so that a result of 0 must come from the call below and cannot
        // be left over. 6, -3 and 1000 fall outside 0 to 5 and mean 0, while 4 is kept.
        theme_apply(1, {});
        theme_apply(i.given, {});
        EXPECT_EQ(theme_applied(), i.applied) << "theme " << i.given;
    }
}

TEST_F(Theme, GreysAndLightnessStayWithoutTheLightFlag) {
    for (int32_t preset = 0; preset < theme_preset_count(); ++preset) {
        SCOPED_TRACE(theme_preset_name(preset));
        const PortThemeMapping mapping = theme_mapping(theme_preset(preset));
        // The last one is not quite grey, its blue being one step higher, and must be left alone
        // like the true greys.
        for (uint32_t grey : {0x808080u, 0x000000u, 0xFFFFFFu, 0x39393Au}) {
            // Starts as true so that the later EXPECT_FALSE proves the call wrote to it.
            bool             adjusted = true;
            const PortColour out      = theme_recolour(mapping, hex(grey), false, &adjusted);
            EXPECT_EQ(out.r, hex(grey).r);
            EXPECT_EQ(out.g, hex(grey).g);
            EXPECT_EQ(out.b, hex(grey).b);
            EXPECT_FALSE(adjusted);
        }
        restore();
        const std::vector<PortColour> before = colours_of(theme_designed_palette());
        const std::vector<PortColour> after  = colours_of(applied_palette(preset));
        int32_t                       moved  = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            // Lightness is kept; a colour brought into the gamut may move by its clamp only.
            EXPECT_NEAR(srgb_to_oklch(after[i]).l, srgb_to_oklch(before[i]).l, 0.01f) << "colour " << i;
            EXPECT_EQ(after[i].a, before[i].a) << "colour " << i;
            // Counts colours whose red and blue moved by more than 0.02 together. This is what
            // keeps the lightness check honest, since a theme that changed nothing would pass that
            // one easily.
            moved +=
                std::fabs(after[i].r - before[i].r) + std::fabs(after[i].b - before[i].b) > 0.02f ? 1 : 0;
        }
        // Preset 0 maps the designed palette onto itself, so there is nothing to count for it.
        if (preset != 0) {
            EXPECT_GT(moved, 10) << "the preset recolours the blues and golds";
        }
        EXPECT_EQ(theme_preview(theme_preset(preset)).adjusted, 0) << "no contrast step without the flag";
    }
    // With the flag the custom theme's readable colours keep 4.5 against its panel.
    const PortThemeColours custom{0x3FBFA0, 0xFF7AB8, 0x7A9088, 1};
    const PortThemePreview preview = theme_preview(custom);
    EXPECT_GT(preview.adjusted, 0) << "a light panel forces text lighter";
    // The contrast is allowed to fall 0.02 short of 4.5.
    EXPECT_GE(preview.lowest, 4.5f - 0.02f);
    const PortThemeMapping mapping = theme_mapping(custom);
    // Null is passed when the caller does not want to know whether the colour was adjusted.
    EXPECT_NE(theme_recolour(mapping, hex(0x498FDA), false, nullptr).g, hex(0x498FDA).g);
}

TEST_F(Theme, CustomColoursAreReadOnlyFromHashAndSixHexDigits) {
    PortThemeColours defaults;
    {
        // In a block of its own, so that this empty store is gone before the test makes its second
        // one; the defaults are what is read when no key exists.
        test_support::TestSettingsStore empty;
        defaults = theme_read_custom();
    }
    EXPECT_EQ(defaults.accent, 0x3FBFA0u);
    EXPECT_EQ(defaults.accent2, 0xFF7AB8u);
    EXPECT_EQ(defaults.panel, 0x04100Eu);
    EXPECT_EQ(defaults.light, 1);
    test_support::TestSettingsStore store;
    struct Case {
        const char* text;
        uint32_t    panel;
    };
    // Only the first text is well formed. "04100f" lacks the hash and differs from the default by
    // one, so accepting it would be noticed. As the first case leaves 0xA0B1C2 in force, the later
    // ones also show that a bad text gives the default and not the last good colour.
    const Case cases[] = {
        {"#A0b1C2", 0xA0B1C2},  {"04100f", 0x04100E}, {"1234567", 0x04100E}, {"#12zzzz", 0x04100E},
        {"#1234567", 0x04100E}, {"#12345", 0x04100E}, {"", 0x04100E},        {"#00000g", 0x04100E},
    };
    for (const Case& c : cases) {
        settings_set_text("vantrell", "themeCustomPanel", c.text);
        EXPECT_EQ(theme_read_custom().panel, c.panel) << '"' << c.text << '"';
    }

    // The accent starts with a zero digit to check that saving pads to six digits, in lower case.
    // The light flag is 0 because the default is 1, so a flag that was not saved would show.
    const PortThemeColours saved{0x0A0B0C, 0xFFEEDD, 0x010203, 0};
    theme_save_custom(saved);
    std::string text;
    ASSERT_TRUE(settings_get_text("vantrell", "themeCustomAccent", text));
    EXPECT_EQ(text, "#0a0b0c");
    const PortThemeColours back = theme_read_custom();
    EXPECT_EQ(back.accent, saved.accent);
    EXPECT_EQ(back.accent2, saved.accent2);
    EXPECT_EQ(back.panel, saved.panel);
    EXPECT_EQ(back.light, 0);

    settings_set_number("vantrell", "colourTheme", 2);
    ui_load_theme();
    EXPECT_EQ(theme_applied(), 2);
    // Theme 2 is still applied from the step before, so reading 0 afterwards shows a real change.
    settings_set_number("vantrell", "colourTheme", 17);
    ui_load_theme();
    EXPECT_EQ(theme_applied(), 0) << "a value above 5 means 0";
}

TEST_F(Theme, HsvMatchesPythonsColorsysOverAGrid) {
    struct Triple {
        float h, s, v;
    };
    std::vector<Triple> grid;
    std::ostringstream  script;
    script << "import colorsys\nfor h,s,v in [";
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            for (int k = 0; k < 10; ++k) {
                // The offset of 7.5 keeps the hues off the multiples of 60, where the conversion
                // passes from one sector to the next. The grid runs from 7.5 to 331.5 degrees,
                // with saturation and value each from 0 to 1 in ninths.
                const Triple t{i * 36.0f + 7.5f, j / 9.0f, k / 9.0f};
                grid.push_back(t);
                script << "(" << t.h << "," << t.s << "," << t.v << "),";
            }
        }
    }
    script << "]:\n r,g,b=colorsys.hsv_to_rgb(h/360.0,s,v)\n print('%d %d %d'%(round(r*255),round(g*255),"
              "round(b*255)))\n";
    // The script goes in on standard input, so nothing is written.
    const std::vector<uint8_t> out =
        test_support::command_output("python3 - <<'VANTRELL_END'\n" + script.str() + "VANTRELL_END\n");
    std::istringstream lines(std::string(out.begin(), out.end()));
    for (const Triple& t : grid) {
        int r = -1, g = -1, b = -1;
        // Stops at the first line that is missing, for instance when python3 is not there, instead
        // of failing for each remaining colour.
        ASSERT_TRUE(lines >> r >> g >> b);
        const uint32_t ours = theme_shade(t.h, t.s, t.v);
        // Each channel is cast to int before the subtraction; left unsigned, a channel one below
        // Python's would wrap to a huge number. One step of difference is allowed because the
        // script carries the inputs with only six digits and rounding can fall either way.
        EXPECT_LE(std::abs(int(ours >> 16) - r), 1) << t.h << " " << t.s << " " << t.v;
        EXPECT_LE(std::abs(int((ours >> 8) & 0xFF) - g), 1) << t.h << " " << t.s << " " << t.v;
        EXPECT_LE(std::abs(int(ours & 0xFF) - b), 1) << t.h << " " << t.s << " " << t.v;
    }

    struct Shade {
        float    h, s, v;
        uint32_t rgb;
    };
    // The edges of the input: hue wraps, so -120 is blue like 240 and 360 is red like 0.
    // Saturation 2 and value 9 are held to 1, and NaN counts as 0 for hue and saturation. A value
    // of 0.5 is 127.5 of 255 and rounds up to 0x80.
    const Shade shades[] = {
        {0, 1, 1, 0xFF0000},   {120, 1, 1, 0x00FF00},  {0, 0, 0.5f, 0x808080}, {240, 1, 1, 0x0000FF},
        {360, 1, 1, 0xFF0000}, {-120, 1, 1, 0x0000FF}, {0, 2, 1, 0xFF0000},    {0, 0, 9, 0xFFFFFF},
        {NAN, 1, 1, 0xFF0000}, {0, NAN, 1, 0xFFFFFF},
    };
    for (const Shade& s : shades) {
        EXPECT_EQ(theme_shade(s.h, s.s, s.v), s.rgb) << s.h << " " << s.s << " " << s.v;
    }
    struct Back {
        uint32_t rgb;
        float    h, s, v;
    };
    // Greys and black have no hue of their own; 0 is the agreed answer, and black also gets
    // saturation 0, where a plain division by the value would be 0 / 0.
    for (const Back& b :
         {Back{0xFF0000, 0, 1, 1}, Back{0x00FF00, 120, 1, 1}, Back{0x808080, 0, 0, 128 / 255.0f},
          Back{0x000000, 0, 0, 0}, Back{0x0000FF, 240, 1, 1}}) {
        float h = -1, s = -1, v = -1;
        rgb_to_hsv(b.rgb, &h, &s, &v);
        EXPECT_NEAR(h, b.h, 1e-3) << std::hex << b.rgb;
        EXPECT_NEAR(s, b.s, 1e-6) << std::hex << b.rgb;
        EXPECT_NEAR(v, b.v, 1e-6) << std::hex << b.rgb;
        EXPECT_EQ(theme_shade(h, s, v), b.rgb) << "there and back";
    }
}

TEST_F(Theme, ColourSpacesAgreeWithPublishedValues) {
    const PortOklch red = srgb_to_oklch(hex(0xFF0000));
    EXPECT_NEAR(red.l, 0.627955, 1e-6);
    // Chroma and hue are turned back into OKLab's two axes, c * cos(h) and c * sin(h), which shows
    // that the hue is kept in radians.
    EXPECT_NEAR(red.c * std::cos(red.h), 0.224863, 1e-6);
    EXPECT_NEAR(red.c * std::sin(red.h), 0.125846, 1e-6);
    EXPECT_NEAR(colour_lightness(0xFF0000), 0.627955, 1e-6);
    EXPECT_NEAR(colour_lightness(0xFFFFFF), 1.0, 1e-4);
    EXPECT_NEAR(colour_lightness(0x000000), 0.0, 1e-6);

    // WCAG adds 0.05 to both luminances, so white on black is 1.05 / 0.05 = 21. The second line
    // swaps the colours: the ratio does not depend on which one is the text.
    EXPECT_NEAR(contrast_ratio(hex(0x000000), hex(0xFFFFFF)), 21.0, 1e-4);
    EXPECT_NEAR(contrast_ratio(hex(0xFFFFFF), hex(0x000000)), 21.0, 1e-4);
    EXPECT_NEAR(contrast_ratio(hex(0x808080), hex(0x808080)), 1.0, 1e-6);

    // Round trips of gamut colours, and an impossible chroma brought back inside at the same L and hue.
    for (uint32_t rgb : {0x498FDAu, 0xDAA308u, 0x010918u, 0x4FD08Au, 0x7F00FFu}) {
        // The alpha is an argument of its own and differs from the 1 that hex gives, so a value
        // taken from the source colour would be seen.
        const PortColour back = oklch_to_srgb(srgb_to_oklch(hex(rgb)), 0.25f);
        EXPECT_NEAR(back.r, hex(rgb).r, 1e-3) << std::hex << rgb;
        EXPECT_NEAR(back.g, hex(rgb).g, 1e-3) << std::hex << rgb;
        EXPECT_NEAR(back.b, hex(rgb).b, 1e-3) << std::hex << rgb;
        EXPECT_EQ(back.a, 0.25f) << "alpha is carried over";
    }
    // Lightness, chroma and hue in that order. No sRGB colour has a chroma of 5, so the conversion
    // must reduce it; cutting off each channel instead would shift the lightness and hue checked
    // below.
    const PortColour wild = oklch_to_srgb({0.6f, 5.0f, 2.0f}, 1);
    for (float c : {wild.r, wild.g, wild.b}) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 1.0f);
    }
    EXPECT_NEAR(srgb_to_oklch(wild).l, 0.6f, 0.01f);
    EXPECT_NEAR(srgb_to_oklch(wild).h, 2.0f, 0.05f);

    struct Remap {
        float l, from, to, out;
    };
    // Two straight pieces with 0 and 1 fixed and from sent to to: 0.25 lies halfway to 0.5 and so
    // becomes half of 0.3, which is 0.15. The target is held between 0.02 and 0.98, as the last
    // two cases show, so neither piece collapses to a single value.
    for (const Remap& r :
         {Remap{0, 0.5f, 0.3f, 0}, Remap{0.5f, 0.5f, 0.3f, 0.3f}, Remap{1, 0.5f, 0.3f, 1},
          Remap{0.25f, 0.5f, 0.3f, 0.15f}, Remap{0.5f, 0.5f, 0, 0.02f}, Remap{0.5f, 0.5f, 1, 0.98f}}) {
        EXPECT_NEAR(remap_lightness(r.l, r.from, r.to), r.out, 1e-6) << r.l << " " << r.from << " " << r.to;
    }
}

TEST_F(Theme, PresetsAndTheirNames) {
    EXPECT_EQ(theme_preset_count(), 5);
    EXPECT_STREQ(theme_preset_name(2), "Purple and green");
    EXPECT_EQ(theme_preset(2).accent, 0x9B6BFFu);
    // 5 is the custom theme for theme_apply but no preset, so here it falls back to preset 0, as
    // -1 does below.
    EXPECT_STREQ(theme_preset_name(5), "Blue and gold") << "an index past the presets is preset 0";
    EXPECT_EQ(theme_preset(-1).accent, 0x498FDAu);
    // Preset 0 is the designed palette's own mapping: its preview gives the designed accents back.
    const PortThemePreview designed = theme_preview(theme_preset(0));
    EXPECT_EQ(designed.adjusted, 0);
    EXPECT_EQ(theme_preview(theme_preset(2)).accent2 == designed.accent2, false) << "golds become greens";
}

}  // namespace

/*
 * Checks how HUD text picks a face, is measured, wraps and loses its braces. No font is needed:
 * fake_text_width makes each character half the size wide plus the spacing, so expected widths can
 * be worked out by hand. counting_width passes its calls on to it and counts them in g_measures,
 * which has to be set to 0 before the calls whose number is checked.
 */
#include "port/hud/port_hud_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/port/hud/hud_painter_design.h"

namespace {

int g_measures = 0;

float counting_width(int32_t font, float size, float spacing, const char* text, int32_t length) {
    ++g_measures;
    return fake_text_width(font, size, spacing, text, length);
}

// Weights on both sides of a step, such as 449 and 450, make a threshold that moves by one fail.
TEST(HudMeasure, FacesFollowFontAndWeight) {
    struct Face {
        const char* font;
        double      weight;
        int32_t     face;
    };
    const Face faces[] = {
        {"chakra-petch", 449, kFontPetch},
        {"chakra-petch", 450, kFontPetchMedium},
        {"chakra-petch", 549, kFontPetchMedium},
        {"chakra-petch", 550, kFontPetchSemi},
        {"chakra-petch", 650, kFontPetchBold},
        {"michroma", 900, kFontWide},
        {"eurostile-ext", 100, kFontWide},
        {"saira", 550, kFontBold},
        {"saira", 549, kFontText},
        {"eurostile", 400, kFontText},
        {"orlenvik", 700, kFontBold},
    };
    for (const Face& f : faces) {
        EXPECT_EQ(hud_face_for(f.font, f.weight), f.face) << f.font << " " << f.weight;
    }
}

TEST(HudMeasure, WidthsAreInUnitsOfTheScreen) {
    PortHudLook look            = default_hud_look();
    look.numbers[kLookSize]     = 20;
    look.numbers[kLookTracking] = 1;
    g_measures                  = 0;
    EXPECT_EQ(hud_text_width(look, "", 2, counting_width), 0);
    EXPECT_EQ(g_measures, 0);  // an empty text asks no font
    // At scale 2 each character is 40 × 0.5 + 2 pixels, 11 units.
    EXPECT_DOUBLE_EQ(hud_text_width(look, "abc", 2, counting_width), 33);
    // Five bytes but three characters: at scale 1 each is 20 × 0.5 + 1 = 11 units, so 33. Counting
    // bytes would give 55.
    EXPECT_DOUBLE_EQ(hud_text_width(look, "\xc3\xa9t\xc3\xa9", 1, counting_width), 33);
    for (double scale : {0.0, -1.0}) {
        g_measures = 0;
        EXPECT_EQ(hud_text_width(look, "abc", scale, counting_width), 0) << scale;
        EXPECT_EQ(g_measures, 0);
    }
}

TEST(HudMeasure, WrapsAtWordsWithinTheWidth) {
    PortHudLook look        = default_hud_look();
    look.numbers[kLookSize] = 20;  // each character 10 units at scale 1
    using Lines             = std::vector<std::string>;
    struct Wrap {
        const char* text;
        double      width;
        double      scale;
        Lines       lines;
    };
    // Runs of blanks shrink to one space, and a word too wide for a line stands alone uncut:
    // "extraordinary" takes 130 units where 50 are allowed. Blank text still gives one empty line,
    // not an empty list.
    const Wrap wraps[] = {
        {"a b\n\nc", 100, 1, {"a b", "", "c"}},
        {"  one   two  ", 100, 1, {"one two"}},
        {"go extraordinary now", 50, 1, {"go", "extraordinary", "now"}},
        {"abcd efgh", 90, 1, {"abcd efgh"}},  // exactly as wide as the width stays
        {"abcd efgh", 89, 1, {"abcd", "efgh"}},
        {"ends\n", 100, 1, {"ends", ""}},
        {"\t \r", 100, 1, {""}},
        {"", 100, 1, {""}},
        {"abcd efgh ijkl", 10, 0, {"abcd efgh ijkl"}},  // no scale: nothing is measured, nothing wraps
    };
    for (const Wrap& w : wraps) {
        EXPECT_EQ(wrap_hud_text(look, w.text, w.width, w.scale, fake_text_width), w.lines) << w.text;
    }
}

// Each brace goes by itself, so the unpaired one after "Depot" vanishes too.
TEST(HudMeasure, BracesAreStripped) {
    EXPECT_EQ(strip_hud_braces("{B}uild {}Depot}"), "Build Depot");
    EXPECT_EQ(strip_hud_braces("{}"), "");
}

}  // namespace

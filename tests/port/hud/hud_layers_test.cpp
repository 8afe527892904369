// The blocks an item's layers are shaded from, filled from looks without a GPU: what each property becomes,
// the defaults that stand in for 0, the path's edges, the scan lines' phase and the textures' sizes.
#include "port/hud/port_hud_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_vocab.h"
#include "tests/port/hud/hud_worn_look.h"

namespace {

using hud_test::wear;

// One row of the table: the look's JSON text, and the checks to run on both blocks filled from it.
// The look is a std::string and not a literal because the path row builds its text at run time;
// the name only labels a failure.
struct BlockCase {
    const char*                                                    name;
    std::string                                                    look;
    std::function<void(const HudShapeParams&, const HudFxParams&)> holds;
};

// A star of many points: more edges than the block holds.
std::string many_edges() {
    std::string path = "M 0 0";
    // Places points 1 to 129 on a circle of radius 50 around (50, 50), so they span 0 to 100 on
    // both axes. With the closing Z that makes 130 edges, well past the 96 the block keeps.
    for (int i = 1; i < 130; ++i) {
        const double a = 2 * M_PI * i / 130;
        path += " L " + std::to_string(50 + 50 * std::cos(a)) + " " + std::to_string(50 + 50 * std::sin(a));
    }
    return path + " Z";
}

TEST(HudLayerBlocks, LooksFillTheShapeAndEffectsBlocks) {
    const BlockCase cases[] = {
        {"the box, the scale and the place", "{}",
         [](const HudShapeParams& s, const HudFxParams& f) {
             EXPECT_FLOAT_EQ(s.uHalf[0], 50);
             EXPECT_FLOAT_EQ(s.uHalf[1], 20);
             // One screen pixel measured in layout units: at a scale of 1.5 pixels per unit it is
             // about 0.667. The effects block carries the same number in gFxBox[3].
             EXPECT_FLOAT_EQ(s.uPx, 1 / 1.5f);
             EXPECT_FLOAT_EQ(s.uMargin, 8);
             EXPECT_FLOAT_EQ(s.uOrigin[0], 300);
             EXPECT_FLOAT_EQ(s.uOrigin[1], 700);
             EXPECT_FLOAT_EQ(s.uScreen[0], 1920);
             EXPECT_FLOAT_EQ(s.uScreen[1], 1080);
             EXPECT_FLOAT_EQ(s.uTime, 2.5f);
             EXPECT_FLOAT_EQ(f.gFxBox[3], 1 / 1.5f);
             // The layer uses 174 by 84 pixels of a 200 by 100 texture, so sampling has to stop at
             // 0.87 and 0.84. A limit of 1 would read pixels outside the layer.
             EXPECT_FLOAT_EQ(f.gFxUv[2], 174.0f / 200);
             EXPECT_FLOAT_EQ(f.gFxUv[3], 84.0f / 100);
             // The slot that otherwise carries the scan's position holds -2 when the look has no
             // scan, a value well outside the 0 to 1 positions used in the rows below.
             EXPECT_FLOAT_EQ(f.gAddScan[1], -2) << "no scan";
             EXPECT_FLOAT_EQ(f.gScanShape[3], 0);
             EXPECT_FLOAT_EQ(f.gTint[0], 1);
             EXPECT_FLOAT_EQ(f.gTint[3], 1);
         }},
        {"wobbleScale 0 is sent as 40", R"({"wobble":2,"wobbleScale":0})",
         [](const HudShapeParams& s, const HudFxParams&) { EXPECT_FLOAT_EQ(s.uWobble[1], 40); }},
        {"a negative wobbleScale is sent unchanged", R"({"wobble":2,"wobbleScale":-2})",
         [](const HudShapeParams& s, const HudFxParams&) { EXPECT_FLOAT_EQ(s.uWobble[1], -2); }},
        {"spacings and scales of 0 get their defaults",
         R"({"spineSpacing":0,"boltSpacing":0,"patternScale":0,"scratchScale":0})",
         [](const HudShapeParams& s, const HudFxParams&) {
             // The four defaults all differ, so a default written for the wrong effect would fail
             // here too.
             EXPECT_FLOAT_EQ(s.uSpines[1], 40);
             EXPECT_FLOAT_EQ(s.uBolts[2], 100);
             EXPECT_FLOAT_EQ(s.uPattern[1], 8);
             EXPECT_FLOAT_EQ(s.uScratch[1], 30);
         }},
        {"no stops with a surface is white", R"({"surface":"brushed"})",
         [](const HudShapeParams& s, const HudFxParams&) {
             // A surface needs a base colour to be drawn on, so a single opaque white stop stands
             // in for the missing fill. The next row gives no surface and gets a transparent stop
             // instead.
             EXPECT_FLOAT_EQ(s.uFillN, 1);
             EXPECT_FLOAT_EQ(s.uSurf, float(hud_surface_index("brushed")));
             for (int c = 0; c < 4; ++c) {
                 EXPECT_FLOAT_EQ(s.uFill[0][c], 1);
             }
         }},
        {"no stops without a surface is nothing", "{}",
         [](const HudShapeParams& s, const HudFxParams&) {
             // The count is still 1 although the look has no stops: the one stop is present with
             // all four channels 0, so the count alone does not tell whether there is a fill.
             EXPECT_FLOAT_EQ(s.uFillN, 1);
             EXPECT_FLOAT_EQ(s.uSurf, 0);
             for (int c = 0; c < 4; ++c) {
                 EXPECT_FLOAT_EQ(s.uFill[0][c], 0);
             }
         }},
        {"stops, the fill's direction and a plain stroke",
         R"({"fill":["#ff0000","#00ff0080","#0000ff"],"fillAngle":0,"stroke":"#ffffff","line":2})",
         [](const HudShapeParams& s, const HudFxParams&) {
             EXPECT_FLOAT_EQ(s.uFillN, 3);
             EXPECT_FLOAT_EQ(s.uFill[1][1], 1);
             // A fourth pair of hex digits is the alpha: 0x80 is 128, and 128 / 255 is about
             // 0.502, not exactly one half.
             EXPECT_NEAR(s.uFill[1][3], 128.0 / 255, 1e-6);
             EXPECT_FLOAT_EQ(s.uFill[2][2], 1);
             // The angle becomes a unit vector (cos, sin), so 0 degrees is (1, 0). The second part
             // is compared with a tolerance because it comes out of trigonometry; the light's
             // direction below follows the same rule.
             EXPECT_FLOAT_EQ(s.uFillDir[0], 1);
             EXPECT_NEAR(s.uFillDir[1], 0, 1e-7);
             EXPECT_FLOAT_EQ(s.uStroke[3], 1);
             EXPECT_FLOAT_EQ(s.uLine, 2);
         }},
        {"a stroke of several colours is no plain stroke", R"({"stroke":["#ffffff","#000000"],"line":2})",
         [](const HudShapeParams& s, const HudFxParams&) {
             // Both the colour's alpha and the width are cleared, even though the look asks for a
             // line of 2. A width left at 2 would suggest a plain stroke next to the many-coloured
             // one.
             EXPECT_FLOAT_EQ(s.uStroke[3], 0);
             EXPECT_FLOAT_EQ(s.uLine, 0);
         }},
        {"colours the look leaves at their defaults", "{}",
         [](const HudShapeParams& s, const HudFxParams& f) {
             // Each default is checked in one channel, as its hex byte over 255: 0x5f is 95, so
             // about 0.373. The reveal colour is the exception, with an alpha of 0 as long as the
             // look gives none.
             EXPECT_NEAR(s.uEnergyColor[0], 0x5f / 255.0, 1e-6);
             EXPECT_NEAR(s.uBoltColor[2], 0xad / 255.0, 1e-6);
             EXPECT_NEAR(s.uInlayColor[1], 0xd2 / 255.0, 1e-6);
             EXPECT_FLOAT_EQ(s.uRevealColor[3], 0);
             EXPECT_NEAR(s.uSurfA[0], 0x80 / 255.0, 1e-6);
             EXPECT_NEAR(s.uSheenColor[2], 0xd4 / 255.0, 1e-6);
             EXPECT_NEAR(f.gScanColor[0], 0x9f / 255.0, 1e-6);
         }},
        {"corners, their styles and cutouts",
         R"({"corners":[1,2,3,4],"cornerStyle":["round","chamfer","notch","round"],)"
         R"("cutouts":[[10,4,20,8,2],[0,0,4,4]]})",
         [](const HudShapeParams& s, const HudFxParams&) {
             EXPECT_FLOAT_EQ(s.uCorner[2], 3);
             EXPECT_FLOAT_EQ(s.uKind[1], 1);
             EXPECT_FLOAT_EQ(s.uKind[2], 2);
             EXPECT_FLOAT_EQ(s.uCutN, 2);
             // A cutout is given as left, top, width, height and radius, but stored as a centre
             // relative to the box's middle plus half sizes. For [10,4,20,8,2] in a 100 by 40 box
             // the centre is (20, 8), which becomes (-30, -12), with half sizes 10 and 4.
             EXPECT_FLOAT_EQ(s.uCut[0][0], 10 + 10 - 50);
             EXPECT_FLOAT_EQ(s.uCut[0][1], 4 + 4 - 20);
             EXPECT_FLOAT_EQ(s.uCut[0][2], 10);
             EXPECT_FLOAT_EQ(s.uCut[0][3], 4);
             EXPECT_FLOAT_EQ(s.uCutR[0], 2);
         }},
        {"the light, the reveal's style and the shadow",
         R"({"light":90,"revealStyle":"warp","castShadow":1,"elevation":3,"shadowSoft":2,"mirror":true})",
         [](const HudShapeParams& s, const HudFxParams&) {
             EXPECT_NEAR(s.uLightFrom[0], 0, 1e-7);
             EXPECT_FLOAT_EQ(s.uLightFrom[1], 1);
             EXPECT_FLOAT_EQ(s.uRevealKind, 1);
             EXPECT_FLOAT_EQ(s.uShadow[0], 1);
             EXPECT_FLOAT_EQ(s.uShadow[1], 3);
             EXPECT_FLOAT_EQ(s.uShadow[2], 2);
             EXPECT_FLOAT_EQ(s.uMirror, 1);
         }},
        {"a path's first 96 edges", R"({"path":")" + many_edges() + R"(","pathFit":"stretch"})",
         [](const HudShapeParams& s, const HudFxParams&) {
             EXPECT_FLOAT_EQ(s.uPathN, 96);
             // An edge is stored as start x, start y, end x, end y, so the end x of edge 0 has to
             // equal the start x of edge 1.
             EXPECT_FLOAT_EQ(s.uPath[0][2], s.uPath[1][0]) << "edges join";
         }},
        {"a sweep scan and the wipe",
         R"({"scan":0.5,"scanAngle":90,"scanStrength":0.8,"wipe":0.3,"wipeAngle":180,"meter":0.25,)"
         R"("meterFrom":"bottom","add":0.5})",
         [](const HudShapeParams&, const HudFxParams& f) {
             EXPECT_FLOAT_EQ(f.gAddScan[0], 0.5f);
             EXPECT_FLOAT_EQ(f.gAddScan[1], 0.5f);
             EXPECT_FLOAT_EQ(f.gAddScan[2], 0.8f);
             EXPECT_FLOAT_EQ(f.gAddScan[3], 0);
             // Angles in the effects block are sent in radians, not as a direction vector like the
             // fill's: 90 degrees is pi / 2 here, and the wipe's 180 is pi.
             EXPECT_FLOAT_EQ(f.gScanShape[0], float(M_PI / 2));
             EXPECT_FLOAT_EQ(f.gScanShape[3], 0) << "a sweep has no phase";
             EXPECT_FLOAT_EQ(f.gWipe[1], float(M_PI));
             EXPECT_FLOAT_EQ(f.gMeter[0], 0.25f);
             // The side the meter grows from is sent as a number; "bottom" is 3.
             EXPECT_FLOAT_EQ(f.gMeter[1], 3);
         }},
        {"the lines' phase: the span along the scan times its position, modulo the spacing",
         R"({"scan":0.3,"scanMode":"lines","scanAngle":0,"scanSpacing":7})",
         [](const HudShapeParams&, const HudFxParams& f) {
             EXPECT_FLOAT_EQ(f.gAddScan[3], 1);
             // Worked through: the span along angle 0 is the full width of 100, 100 * 0.3 is 30,
             // and 30 modulo 7 is 2.
             EXPECT_NEAR(f.gScanShape[3], std::fmod(100 * 0.3, 7.0), 1e-5);
         }},
        {"the lines' phase at a slant, the spacing at least 2",
         R"({"scan":0.7,"scanMode":"lines","scanAngle":135,"scanSpacing":1})",
         [](const HudShapeParams&, const HudFxParams& f) {
             // The span is found by projecting the box's four corners on the scan's direction. At
             // 135 degrees the width gives -70.71 and the height 28.28, so the corners reach from
             // -70.71 to 28.28, a span of about 98.99. Times 0.7 that is 69.30, and modulo 2 about
             // 1.30; the spacing of 1 has been raised to 2 first.
             const double a  = 135 * M_PI / 180;
             const double xs = 100 * std::cos(a), ys = 40 * std::sin(a);
             const double span = std::max({0.0, xs, ys, xs + ys}) - std::min({0.0, xs, ys, xs + ys});
             EXPECT_NEAR(f.gScanShape[3], std::fmod(span * 0.7, 2.0), 1e-5);
         }},
    };
    const double screen[2] = {300, 700};
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The look is read through worn, so worn has to live until both blocks are filled. The
        // blocks are declared anew for each row, which keeps one look's values out of the next
        // row's checks.
        auto           worn = wear(c.look);
        HudShapeParams shape;
        HudFxParams    fx;
        // Scale comes before margin here, while hud_layer_texture_size takes margin before scale;
        // both are plain numbers, so swapping them compiles.
        fill_shape_params(worn->look, 100, 40, 1.5, 8, screen, 1920, 2.5, shape);
        fill_fx_params(worn->look, 100, 40, 1.5, 8, 174, 84, 200, 100, fx);
        c.holds(shape, fx);
    }
}

TEST(HudLayerBlocks, TexturesFollowTheSizeRuleAndGlowsStayBounded) {
    int32_t tw = 0, th = 0;
    EXPECT_TRUE(hud_layer_texture_size(100, 40, 8, 1.5, 16384, tw, th));
    // The margin is added on both sides before scaling: (100 + 2 * 8) * 1.5 is 174 and (40 + 2 *
    // 8) * 1.5 is 84. The table above passes the same two sizes to fill_fx_params.
    EXPECT_EQ(tw, 174);
    EXPECT_EQ(th, 84);
    EXPECT_FALSE(hud_layer_texture_size(1e12, 40, 8, 3, 16384, tw, th)) << "too wide for the device";
    // The height still comes to (40 + 16) * 3 = 168, inside the limit of 1000, so only the width
    // is in question. A NaN width is brought up to 1 and accepted, not refused.
    EXPECT_TRUE(hud_layer_texture_size(NAN, 40, 8, 3, 1000, tw, th));
    EXPECT_EQ(tw, 1) << "a width that is no number";
    EXPECT_TRUE(hud_layer_texture_size(0, 0, 0, 1, 100, tw, th));
    EXPECT_EQ(tw, 1) << "at least one pixel";

    struct GlowCase {
        double  radius, v;
        bool    fits;
        int32_t pad;
        float   sigma;
        int32_t taps;
    };
    // In these rows the padding is twice the scaled radius, sigma a quarter of the padding, and
    // the taps three sigma rounded up, at most 128. For 0.2 at 1.5 the radius counts as 1: padding
    // 3, sigma 0.75, taps 2.25 rounded up to 3. The last row shows the padding itself stopping at
    // 2048.
    const GlowCase glows[] = {
        {0.2, 1.5, true, 3, 0.75f, 3},   // counts as 1
        {12, 1, true, 24, 6, 18},        // the default
        {100, 3, false, 600, 150, 128},  // the taps stay at most 128; the texture passes 1000
        {1e300, 1, false, 2048, 512, 128},
    };
    for (const GlowCase& g : glows) {
        int32_t pad = 0, taps = 0;
        float   sigma = 0;
        EXPECT_EQ(hud_glow_size(g.radius, g.v, 100, 40, 1000, pad, sigma, taps), g.fits) << g.radius;
        // The three results are checked for glows that do not fit as well: they are filled in even
        // when the function returns false.
        EXPECT_EQ(pad, g.pad) << g.radius;
        EXPECT_FLOAT_EQ(sigma, g.sigma) << g.radius;
        EXPECT_EQ(taps, g.taps) << g.radius;
    }
}

TEST(HudLayerBlocks, AColourNotGivenIsItsDefaultOrNothing) {
    // A look whose colour slots are all unset: the optional colours show nothing, the others their defaults.
    const PortHudLook bare;
    const double      screen[2] = {0, 0};
    HudShapeParams    shape;
    fill_shape_params(bare, 10, 10, 1, 0, screen, 1920, 0, shape);
    EXPECT_FLOAT_EQ(shape.uGlassTint[3], 0);
    EXPECT_FLOAT_EQ(shape.uOuterGlow[3], 0);
    EXPECT_FLOAT_EQ(shape.uInnerGlow[3], 0);
    EXPECT_FLOAT_EQ(shape.uHighlight[3], 1);
    EXPECT_NEAR(shape.uWearColor[0], 0x8f / 255.0, 1e-6);
    EXPECT_NEAR(shape.uSurfB[0], 0x40 / 255.0, 1e-6);

    PortHudColourSlot unset;
    PortHudColour     out;
    colour_or_default(unset, "#ff000080", out);
    EXPECT_FLOAT_EQ(out.r, 1);
    EXPECT_NEAR(out.a, 128.0 / 255, 1e-6);
    // The same out still holds the red of the call before, so a red of 0 afterwards shows that a
    // failed parse clears the colour and does not leave the old one.
    colour_or_default(unset, "not a colour", out);
    EXPECT_FLOAT_EQ(out.a, 0) << "a default that does not parse is transparent";
    EXPECT_FLOAT_EQ(out.r, 0);
    PortHudColourSlot given;
    // The set flag is what makes the slot's own colour count. The default is white, whose green is
    // 1, so a green of 0.2 can only come from the slot.
    given.set    = true;
    given.colour = {0.1f, 0.2f, 0.3f, 0.4f};
    colour_or_default(given, "#ffffff", out);
    EXPECT_FLOAT_EQ(out.g, 0.2f);
}

}  // namespace

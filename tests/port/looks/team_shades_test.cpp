// The shades of a team's colour: one per member, spread over a band of lightness and fitted into the
// sRGB gamut, lightest first.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/looks/port_player_colours.h"
#include "port/looks/port_team_shades.h"

namespace {

struct Lab {
    float l, a, b;
};

Lab lab_of(uint32_t c) {
    Lab out{};
    rgb_to_oklab(static_cast<float>(c >> 16 & 0xFF) / 255.0f, static_cast<float>(c >> 8 & 0xFF) / 255.0f,
                 static_cast<float>(c & 0xFF) / 255.0f, out.l, out.a, out.b);
    return out;
}

TEST(TeamShades, EachMemberGetsAShadeLightestFirst) {
    EXPECT_TRUE(team_shades(0x3060C0, 0).empty());
    EXPECT_TRUE(team_shades(0x3060C0, -2).empty());
    const struct Case {
        uint32_t base;
        int      n;
    } cases[] = {{0x3060C0, 2}, {0x3060C0, 3}, {0xC03020, 4}, {0x20A040, 6}, {0xE0E020, 9},
                 {0x808080, 4}, {0x101010, 5}, {0xFFFFFF, 3}, {0x000000, 2}, {0x00FFFF, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        SCOPED_TRACE(c.n);
        const std::vector<uint32_t> shades = team_shades(c.base, c.n);
        ASSERT_EQ(shades.size(), static_cast<size_t>(c.n));
        const float spread = std::min((c.n - 1) * 0.075f, 0.34f);
        float       low = 2, high = -1;
        for (size_t i = 0; i < shades.size(); ++i) {
            EXPECT_LE(shades[i], 0xFFFFFFu);
            const Lab lab = lab_of(shades[i]);
            low           = std::min(low, lab.l);
            high          = std::max(high, lab.l);
            // No shade is darker than the band's floor or lighter than its ceiling (within a byte's
            // rounding).
            EXPECT_GE(lab.l, 0.42f - 0.01f);
            EXPECT_LE(lab.l, 0.9f + 0.01f);
            if (i > 0) {
                EXPECT_GE(lab_of(shades[i - 1]).l, lab.l) << "lightest first";
            }
        }
        // The members cover the band from their lowest place to the top: an odd count reaches its floor, an
        // even one stops a half step above it (two members: the middle and the top).
        const float lowest = c.n % 2 == 1 ? 0.0f : 0.5f - static_cast<float>(c.n - 2) / (2.0f * (c.n - 1));
        EXPECT_NEAR(high - low, (1.0f - lowest) * spread, 0.01f);
    }
}

TEST(TeamShades, OneMemberKeepsTheBaseAndTheBandsPlacesFollowTheSteps) {
    EXPECT_EQ(team_shades(0x3060C0, 1), std::vector<uint32_t>{0x3060C0});
    EXPECT_EQ(team_shades(0x123456, 1), std::vector<uint32_t>{0x123456});
    // A base whose band fits (L about 0.6): the places are t = 0.5 and 1 for two, 1, 0.5 and 0 for three,
    // 1, 0.833, 0.5 and 0.167 for four, lightest first.
    const uint32_t base = 0x6080A0;
    const float    l    = lab_of(base).l;
    const struct Case {
        int                n;
        std::vector<float> places;
    } cases[] = {{2, {1.0f, 0.5f}}, {3, {1.0f, 0.5f, 0.0f}}, {4, {1.0f, 0.8333f, 0.5f, 0.1667f}}};
    for (const Case& c : cases) {
        const float spread = (c.n - 1) * 0.075f;
        const float top    = std::min(std::max(std::min(0.86f, l) - spread * 0.5f, 0.42f) + spread, 0.9f);
        const std::vector<uint32_t> shades = team_shades(base, c.n);
        ASSERT_EQ(shades.size(), c.places.size());
        for (size_t i = 0; i < shades.size(); ++i) {
            EXPECT_NEAR(lab_of(shades[i]).l, top - spread + c.places[i] * spread, 0.006f) << c.n << " " << i;
        }
    }
}

TEST(TeamShades, GreysStayGreyAndDarkBasesRiseToTheFloor) {
    // A grey base has no hue to turn: every shade is a grey.
    for (const uint32_t shade : team_shades(0x808080, 5)) {
        const Lab lab = lab_of(shade);
        EXPECT_NEAR(lab.a, 0, 0.002f) << std::hex << shade;
        EXPECT_NEAR(lab.b, 0, 0.002f) << std::hex << shade;
    }
    // A faintly tinted base (chroma at most 0.03) keeps its hue in every shade.
    const uint32_t tinted   = 0x8A8080;
    const Lab      base_lab = lab_of(tinted);
    ASSERT_LE(std::hypot(base_lab.a, base_lab.b), 0.03f);
    for (const uint32_t shade : team_shades(tinted, 4)) {
        const Lab lab = lab_of(shade);
        EXPECT_NEAR(std::atan2(lab.b, lab.a), std::atan2(base_lab.b, base_lab.a), 0.35f) << std::hex << shade;
    }
    // A very dark base: the band is 0.42 to 0.42 + spread.
    const std::vector<uint32_t> dark = team_shades(0x100804, 3);
    EXPECT_NEAR(lab_of(dark.front()).l, 0.42f + 0.15f, 0.006f);
    EXPECT_NEAR(lab_of(dark.back()).l, 0.42f, 0.006f);
}

TEST(TeamShades, EveryShadeIsInTheGamut) {
    for (const uint32_t base : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFF00FFu, 0xFFFF00u, 0x00FFFFu}) {
        for (const uint32_t shade : team_shades(base, 7)) {
            const Lab lab = lab_of(shade);
            float     r = 0, g = 0, b = 0;
            oklab_to_srgb(lab.l, lab.a, lab.b, r, g, b);
            EXPECT_NEAR(r * 255.0f, static_cast<float>(shade >> 16 & 0xFF), 1.0f) << std::hex << shade;
            EXPECT_NEAR(g * 255.0f, static_cast<float>(shade >> 8 & 0xFF), 1.0f) << std::hex << shade;
            EXPECT_NEAR(b * 255.0f, static_cast<float>(shade & 0xFF), 1.0f) << std::hex << shade;
        }
    }
}

}  // namespace

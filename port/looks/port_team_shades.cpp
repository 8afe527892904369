/*
 * Makes a team's shades by walking outward from the base colour in OKLab, alternately lighter and
 * darker. Each shade is fitted into sRGB by giving up chroma, never lightness, then packed. A
 * final sort puts the lightest first.
 */
#include "port/looks/port_team_shades.h"

#include <algorithm>
#include <cmath>

#include "port/looks/port_player_colours.h"

namespace {

constexpr int   kGamutTries   = 24;
constexpr float kSpreadStep   = 0.075f;
constexpr float kMostSpread   = 0.34f;
constexpr float kTopStart     = 0.86f;
constexpr float kDarkest      = 0.42f;
constexpr float kLightest     = 0.9f;
constexpr float kHueStep      = 0.06f;
constexpr float kGreyChroma   = 0.03f;
constexpr float kChromaShrink = 0.9f;

uint32_t channel_byte(float c) {
    const float v = std::round(c * 255.0f);
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f));
}

float lightness_of(uint32_t colour) {
    float l = 0, a = 0, b = 0;
    rgb_to_oklab(static_cast<float>(colour >> 16 & 0xFF) / 255.0f,
                 static_cast<float>(colour >> 8 & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
                 l, a, b);
    return l;
}

}  // namespace

std::vector<uint32_t> team_shades(uint32_t base, int n) {
    if (n <= 0) {
        return {};
    }
    float l = 0, a = 0, b = 0;
    rgb_to_oklab(static_cast<float>(base >> 16 & 0xFF) / 255.0f,
                 static_cast<float>(base >> 8 & 0xFF) / 255.0f, static_cast<float>(base & 0xFF) / 255.0f, l,
                 a, b);
    const float chroma           = std::sqrt(a * a + b * b);
    const float hue              = std::atan2(b, a);
    const float spread           = std::min(static_cast<float>(n - 1) * kSpreadStep, kMostSpread);
    // Centres the band on the base, then slides it whole to stay within 0.42 to 0.9. With n = 9
    // and l = 0.9, the spread is 0.34, top goes from 1.03 to 0.9 and bottom is 0.56.
    float       top              = std::max(std::min(kTopStart, l) - spread * 0.5f, kDarkest) + spread;
    top                          = std::min(top, kLightest);
    const float           bottom = top - spread;
    const float           width  = top - bottom;
    std::vector<uint32_t> shades;
    shades.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Leaves before the division by n - 1, which would be zero.
        if (n == 1) {
            shades.push_back(base & 0xFFFFFF);
            break;
        }
        // Steps run 0, 1, -1, 2, -2. For an even n the last one overshoots: n = 4 gives t = 0.5,
        // 0.83, 0.17 and 1.17, clamped to 1.
        const int   step = i == 0 ? 0 : ((i + 1) / 2) * (i % 2 == 1 ? 1 : -1);
        const float t = std::clamp(static_cast<float>(step) / static_cast<float>(n - 1) + 0.5f, 0.0f, 1.0f);
        const float lightness = bottom + t * width;
        // A near-grey base has no dependable hue, so it is not turned.
        const float turned    = chroma > kGreyChroma ? hue + static_cast<float>(step) * kHueStep : hue;
        float       d         = chroma * (0.85f + 0.15f * (1.0f - 2.0f * std::fabs(t - 0.5f)));
        float       red = 0, green = 0, blue = 0;
        bool        inside = false;
        for (int tries = 0; tries < kGamutTries && !inside; ++tries) {
            inside = oklab_to_srgb(lightness, d * std::cos(turned), d * std::sin(turned), red, green, blue);
            d *= kChromaShrink;
        }
        // Zero chroma keeps the lightness when no try fitted.
        if (!inside) {
            oklab_to_srgb(lightness, 0.0f, 0.0f, red, green, blue);
        }
        shades.push_back(channel_byte(red) << 16 | channel_byte(green) << 8 | channel_byte(blue));
    }
    std::stable_sort(shades.begin(), shades.end(),
                     [](uint32_t x, uint32_t y) { return lightness_of(x) > lightness_of(y); });
    return shades;
}

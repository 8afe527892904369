// The countdown's pictures against a direct per-texel working of their formulas, its animation table at the
// corners of its beats, and what one of its frames queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_intro.h"

namespace {

struct Colour {
    double r, g, b, a;
};

// The "over" rule as written: A = A1(1 − A2) + A2, C = (A1 C1 (1 − A2) + C2 A2) / A.
Colour lay_over(Colour under, Colour top) {
    const double a = under.a * (1 - top.a) + top.a;
    if (a <= 0) {
        return {top.r, top.g, top.b, 0};
    }
    const auto c = [&](double c1, double c2) { return (under.a * c1 * (1 - top.a) + c2 * top.a) / a; };
    return {c(under.r, top.r), c(under.g, top.g), c(under.b, top.b), a};
}

// A ramp of (position, colour) stops, written out as a search from the top.
Colour ramp_at(const std::vector<std::pair<double, Colour>>& stops, double u) {
    if (u <= stops.front().first) {
        return stops.front().second;
    }
    if (u > stops.back().first) {
        return stops.back().second;
    }
    size_t k = 1;
    while (u > stops[k].first) {
        ++k;
    }
    const double t = (u - stops[k - 1].first) / (stops[k].first - stops[k - 1].first);
    const Colour p = stops[k - 1].second, q = stops[k].second;
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

std::vector<int> bytes_of(Colour c) {
    const auto b = [](double v) { return int(std::floor(std::clamp(v, 0.0, 255.0) + 0.5)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a * 255)};
}

std::vector<int> texel(const IntroPicture& p, int i, int j) {
    const uint8_t* t = &p.pixels[(size_t(j) * size_t(p.width) + size_t(i)) * 4];
    return {t[0], t[1], t[2], t[3]};
}

// Each byte within one of the reference (the two work in different orders of rounding).
void expect_near_texel(const std::vector<int>& got, const std::vector<int>& want, const char* what, int i,
                       int j) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(got[k], want[k], 1) << what << " texel (" << i << ", " << j << ") byte " << k;
    }
}

double mask_reference(double px, double py) {
    const double d = std::hypot(px - 593.5, (py - 382) * 1187 / 764) / 593.5;
    if (d <= 0 || d > 1) {
        return 0;
    }
    return ramp_at({{0, {0, 0, 0, 0}},
                    {0.3, {0, 0, 0, 0}},
                    {0.48, {0, 0, 0, 1}},
                    {0.72, {0, 0, 0, 0.55}},
                    {1, {0, 0, 0, 0}}},
                   d)
        .a;
}

Colour band_reference(double bx, double by) {
    const double x = bx - 835, y = by - 212;
    Colour       c = ramp_at({{0, {72, 148, 224, 0.22}},
                              {0.25, {56, 116, 204, 0.14}},
                              {0.6, {36, 72, 164, 0.06}},
                              {1, {20, 40, 120, 0}}},
                             std::hypot(x, y / 0.254) / 835);
    if (std::fabs(y) <= 64 && std::hypot(x, y / 0.1) / 640 <= 1) {
        c = lay_over(c, {130, 196, 255, 0.2 * (1 - std::hypot(x, y / 0.1) / 640)});
    }
    return c;
}

Colour emblem_reference(double x, double y) {
    Colour       c = ramp_at({{0, {44, 112, 232, 0.7}}, {0.42, {32, 84, 206, 0.36}}, {1, {20, 40, 160, 0}}},
                             std::hypot(x - 320, (y - 253.5) * 320 / 253.5) / 320);
    const double w = std::hypot(x - 320, y - 253.5);
    const double coverage = std::clamp((112 - w) / 1.6666666 + 0.5, 0.0, 1.0);
    if (coverage > 0) {
        Colour d = ramp_at({{0, {23, 79, 156, 0.92}}, {0.7, {15, 54, 112, 0.92}}, {1, {10, 37, 82, 0.92}}},
                           std::hypot(x - 330, y - 268) / 125);
        d.a      = 0.92 * coverage;
        c        = lay_over(c, d);
    }
    const double rim = std::clamp(1 - (std::fabs(w - 112) - 1) / 1.6666666, 0.0, 1.0);
    if (rim > 0) {
        c = lay_over(c, {70, 150, 255, 0.35 * rim});
    }
    return c;
}

// The box point of texel (i, j) of a picture of the size over the box.
double box_x(int i, int width, double box) {
    return (i + 0.5) / width * box;
}

TEST(IntroPictures, BandEmblemAndHexGlowMatchTheirFormulasTexelByTexelAtSamplePoints) {
    struct Case {
        const char* what;
        int         width, height;
        double      box_w, box_h;
        IntroPicture (*make)(int32_t, int32_t);
        Colour (*reference)(double, double);
        std::vector<std::pair<int, int>> texels;
    };
    const Case cases[] = {
        // The core's middle, its edge at |y| = 64, outside it, and the base's far corner.
        {"band",
         384,
         97,
         1670,
         424,
         &intro_make_band_picture,
         &band_reference,
         {{192, 48}, {191, 48}, {192, 34}, {192, 33}, {100, 48}, {300, 60}, {0, 0}, {383, 96}, {192, 10}}},
        // The disc's middle, its edge and rim (w about 112 from the centre), the base outside, the corner.
        {"emblem",
         384,
         304,
         640,
         507,
         &intro_make_emblem_picture,
         &emblem_reference,
         {{192, 152}, {200, 160}, {259, 152}, {260, 152}, {125, 152}, {192, 219}, {330, 152}, {0, 0}}},
        {"hex glow",
         384,
         247,
         1187,
         764,
         &intro_make_hex_glow_picture,
         [](double x, double y) {
             return Colour{92, 108, 196, std::min(1.0, 0.1 * mask_reference(x, y))};
         },
         {{192, 123}, {250, 123}, {300, 123}, {340, 123}, {20, 123}, {0, 0}, {192, 60}}},
    };
    for (const Case& c : cases) {
        const IntroPicture p = c.make(c.width, c.height);
        ASSERT_EQ(p.width, c.width) << c.what;
        ASSERT_EQ(p.height, c.height) << c.what;
        ASSERT_EQ(p.pixels.size(), size_t(c.width) * size_t(c.height) * 4) << c.what;
        for (const auto& [i, j] : c.texels) {
            const Colour want = c.reference(box_x(i, c.width, c.box_w), box_x(j, c.height, c.box_h));
            expect_near_texel(texel(p, i, j), bytes_of(want), c.what, i, j);
        }
        // Pure functions of their sizes: made twice, byte for byte the same.
        EXPECT_EQ(c.make(c.width, c.height).pixels, p.pixels) << c.what;
    }
    // The band's core is the brightest part and the emblem's rim is bluer than the disc beside it.
    const IntroPicture band = intro_make_band_picture(384, 97);
    EXPECT_GT(texel(band, 192, 48)[3], texel(band, 192, 20)[3]);
    EXPECT_TRUE(intro_make_band_picture(0, 10).pixels.empty());
}

TEST(IntroPictures, TheHoneycombMaskRisesAndFallsThroughItsStops) {
    // Points along the box's middle row at the mask's stops, d = (px − 593.5) / 593.5.
    struct Case {
        double d;
        float  want;
    };
    const Case cases[] = {{0, 0},        {0.15, 0},     {0.3, 0},       {0.39, 0.5f}, {0.48, 1},
                          {0.6, 0.775f}, {0.72, 0.55f}, {0.86, 0.275f}, {1, 0},       {1.05, 0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(intro_hex_mask(float(593.5 + c.d * 593.5), 382), c.want, 1e-4) << "d " << c.d;
        EXPECT_NEAR(intro_hex_mask(float(593.5 + c.d * 593.5), 382), mask_reference(593.5 + c.d * 593.5, 382),
                    1e-5);
    }
    // The vertical axis is stretched to the box's width: the same d above the centre gives the same value.
    EXPECT_NEAR(intro_hex_mask(593.5f, float(382 - 0.48 * 593.5 * 764 / 1187)), 1.0f, 1e-3);
}

// The digit's halo written out: three horizontal-then-vertical passes of a clamped 19-tap box.
std::vector<double> halo_reference(const std::vector<double>& cover, int w, int h) {
    std::vector<double> v = cover;
    for (int pass = 0; pass < 3; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            std::vector<double> out(v.size());
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    double sum = 0;
                    for (int k = -9; k <= 9; ++k) {
                        const int sx = dir == 0 ? std::clamp(x + k, 0, w - 1) : x;
                        const int sy = dir == 1 ? std::clamp(y + k, 0, h - 1) : y;
                        sum += v[size_t(sy) * size_t(w) + size_t(sx)];
                    }
                    out[size_t(y) * size_t(w) + size_t(x)] = sum / 19;
                }
            }
            v = out;
        }
    }
    return v;
}

TEST(IntroPictures, ADigitIsItsGlyphWithAHaloCentredInAPicture96Larger) {
    // A small glyph: a bar of 12 by 30 texels, half covered at its left edge.
    const int            gw = 12, gh = 30;
    std::vector<uint8_t> glyph(size_t(gw) * gh, 255);
    for (int y = 0; y < gh; ++y) {
        glyph[size_t(y) * gw] = 128;
    }
    const IntroPicture p = intro_make_digit_picture(glyph, gw, gh);
    ASSERT_EQ(p.width, gw + 96);
    ASSERT_EQ(p.height, gh + 96);
    std::vector<double> cover(size_t(p.width) * size_t(p.height), 0);
    for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < gw; ++x) {
            cover[size_t(y + 48) * size_t(p.width) + size_t(x + 48)] =
                glyph[size_t(y) * gw + size_t(x)] / 255.0;
        }
    }
    const std::vector<double> halo = halo_reference(cover, p.width, p.height);
    // Inside the glyph, on its soft edge, in the halo close by and far out, and at the picture's corner.
    const std::pair<int, int> points[] = {{54, 60}, {48, 60}, {47, 60}, {40, 60}, {30, 48},
                                          {54, 30}, {54, 90}, {10, 60}, {0, 0},   {107, 125}};
    for (const auto& [i, j] : points) {
        const size_t t    = size_t(j) * size_t(p.width) + size_t(i);
        const double want = std::clamp(std::max(cover[t], std::min(1.0, 1.3 * halo[t])), 0.0, 1.0);
        expect_near_texel(texel(p, i, j), {255, 255, 255, int(std::floor(want * 255 + 0.5))}, "digit", i, j);
    }
    EXPECT_GT(texel(p, 40, 60)[3], 0) << "the halo reaches past the glyph";
    EXPECT_EQ(texel(p, 0, 0)[3], 0) << "and fades out before the picture's edge";
    EXPECT_TRUE(intro_make_digit_picture({}, 0, 0).pixels.empty());
    EXPECT_TRUE(intro_make_digit_picture(glyph, gw, gh + 1).pixels.empty())
        << "coverage shorter than its size";
}

TEST(IntroPictures, AGlyphLargerThanThePictureIsCutAtItsEdgesNotCopiedPastThem) {
    // A glyph of 400 by 320 (a wide font named by the environment): the picture is capped at 384 each way and
    // shows the glyph's middle; the sanitizer would catch a copy past the picture's texels.
    const int            gw = 400, gh = 320;
    std::vector<uint8_t> glyph(size_t(gw) * gh, 0);
    for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < gw; ++x) {
            glyph[size_t(y) * gw + size_t(x)] = x == gw / 2 ? 255 : 0;
        }
    }
    const IntroPicture p = intro_make_digit_picture(glyph, gw, gh);
    ASSERT_EQ(p.width, 384);
    ASSERT_EQ(p.height, 384);
    ASSERT_EQ(p.pixels.size(), size_t(384) * 384 * 4);
    // The glyph's column 200 lands at 200 + (384 − 400) / 2 = 192.
    EXPECT_EQ(texel(p, 192, 192)[3], 255);
    EXPECT_LT(texel(p, 150, 192)[3], 255);
}

TEST(IntroTracks, TheTableHasTenRowsOfKindsAndFramesWithTheTenthChannelEmpty) {
    const IntroTrack* t = intro_tracks();
    struct Row {
        int32_t kind;
        int16_t first, last;
    };
    const Row rows[kIntroTracks] = {{kIntroVeil, 0, 130},     {kIntroBand, 11, 130},   {kIntroRing, 11, 130},
                                    {kIntroHexGrid, 11, 130}, {kIntroEmblem, 11, 130}, {kIntroRing, 11, 130},
                                    {kIntroRing, 11, 130},    {kIntroDigit3, 11, 94},  {kIntroDigit2, 41, 94},
                                    {kIntroDigit1, 70, 130}};
    int32_t   count              = 0;
    intro_keys(&count);
    for (int r = 0; r < kIntroTracks; ++r) {
        EXPECT_EQ(t[r].kind, rows[r].kind) << r;
        EXPECT_EQ(t[r].first_frame, rows[r].first) << r;
        EXPECT_EQ(t[r].last_frame, rows[r].last) << r;
        EXPECT_EQ(t[r].channel[9].count, 0) << r;
        for (int c = 0; c < kIntroChannels; ++c) {
            EXPECT_LE(int(t[r].channel[c].first) + int(t[r].channel[c].count), count) << r << " " << c;
        }
    }
    // Keys of one channel run forward in frames.
    const IntroKey* keys = intro_keys(nullptr);
    for (int r = 0; r < kIntroTracks; ++r) {
        for (int c = 0; c < kIntroChannels; ++c) {
            for (int k = 1; k < t[r].channel[c].count; ++k) {
                EXPECT_LT(keys[t[r].channel[c].first + k - 1].frame, keys[t[r].channel[c].first + k].frame)
                    << r << " " << c;
            }
        }
    }
}

TEST(IntroTracks, ChannelsGiveTheBeatsCornerValues) {
    struct Case {
        int   row;
        int   channel;
        float frame;
        float want;
    };
    const Case cases[] = {
        // The veil at its corners, before its first key and past its last.
        {0, kIntroOpacity, -5, 0},
        {0, kIntroOpacity, 1, 0},
        {0, kIntroOpacity, 11, 1},
        {0, kIntroOpacity, 15, 0.66f},
        {0, kIntroOpacity, 40, 0.82f},
        {0, kIntroOpacity, 45, 0.328f},
        {0, kIntroOpacity, 70, 0.66f},
        {0, kIntroOpacity, 75, 0.102f},
        {0, kIntroOpacity, 100, 0},
        {0, kIntroOpacity, 6, 0.5f},
        {0, kIntroOpacity, 130, 0},
        // The band opens each beat and its vertical scale stays 1.
        {1, kIntroScaleX, 11, 0.043f},
        {1, kIntroScaleX, 14, 1},
        {1, kIntroScaleX, 41, 0.043f},
        {1, kIntroScaleX, 74, 1},
        {1, kIntroScaleY, 50, 1},
        {1, kIntroOpacity, 27, 0.5f},
        {1, kIntroOpacity, 100, 0},
        // The inner ring: eased in scale, a whole turn per beat.
        {2, kIntroScaleX, 11, 2.144f},
        {2, kIntroScaleX, 13, 2.144f + (0.6f - 2.144f) * 0.25f},
        {2, kIntroScaleX, 15, 0.6f},
        {2, kIntroScaleY, 45, 0.824f},
        {2, kIntroScaleX, 110, 1.0f},
        {2, kIntroAngle, 15, 0},
        {2, kIntroAngle, 40, 360},
        {2, kIntroAngle, 70, 720},
        {2, kIntroAngle, 100, 1080},
        {2, kIntroOpacity, 15, 1},
        {2, kIntroOpacity, 40, 0},
        // The honeycomb and the emblem.
        {3, kIntroScaleX, 15, 0.53f},
        {3, kIntroScaleX, 50, 0.778f},
        {3, kIntroOpacity, 45, 1},
        {3, kIntroX, 60, 970},
        {4, kIntroX, 15, 966},
        {4, kIntroY, 45, 458},
        {4, kIntroY, 71, 454},
        {4, kIntroScaleX, 75, 1.0f},
        {4, kIntroOpacity, 20, 1},
        {4, kIntroOpacity, 30, 0.5f},
        // Row 5's angle settling after its burst, its stepped fade and its scale's burst.
        {5, kIntroAngle, 13, 0},
        {5, kIntroAngle, 95, 374.3f},
        {5, kIntroAngle, 97, 372},
        {5, kIntroAngle, 99, 365},
        {5, kIntroAngle, 100, 360},
        {5, kIntroOpacity, 85, 0.91f},
        {5, kIntroOpacity, 99, 0.231f},
        {5, kIntroScaleX, 100, 2.292f},
        {5, kIntroScaleX, 80, 0.874f},
        {6, kIntroAngle, 15, 360},
        {6, kIntroAngle, 40, 0},
        {6, kIntroAngle, 100, -180},
        {6, kIntroAngle, 97, -192},
        {6, kIntroScaleX, 41, 1.857f},
        {6, kIntroScaleX, 100, 1.548f},
        {6, kIntroOpacity, 90, 0.797f},
        // The digits: drop, flash, bounce, swell and spread.
        {7, kIntroScaleX, 11, 1.747f},
        {7, kIntroScaleX, 15, 0.333f},
        {7, kIntroScaleX, 17, 0.422f},
        {7, kIntroScaleX, 45, 1.0f},
        {7, kIntroFlash, 17, 255},
        {7, kIntroTint, 17, 0},
        {7, kIntroTint, 19, 1},
        {7, kIntroSpread, 30, 0},
        {7, kIntroSpread, 45, 100},
        {7, kIntroOpacity, 30, 1},
        {7, kIntroOpacity, 45, 0},
        {8, kIntroScaleX, 47, 0.708f},
        {8, kIntroScaleX, 74, 1.336f},
        {8, kIntroFlash, 47, 255},
        {8, kIntroOpacity, 74, 0},
        {8, kIntroX, 50, 960},
        {8, kIntroY, 50, 475},
        {9, kIntroScaleX, 70, 2.259f},
        {9, kIntroScaleX, 76, 1.103f},
        {9, kIntroScaleX, 100, 2.977f},
        {9, kIntroFlash, 76, 255},
        {9, kIntroOpacity, 95, 1},
        {9, kIntroOpacity, 100, 0},
        {9, kIntroSpread, 100, 100},
        // A channel without keys.
        {0, kIntroAngle, 50, 0},
        {3, 9, 50, 0},
    };
    const IntroTrack* t = intro_tracks();
    for (const Case& c : cases) {
        EXPECT_NEAR(intro_channel_value(t[c.row], c.channel, c.frame), c.want, 1e-3)
            << "row " << c.row << " channel " << c.channel << " frame " << c.frame;
    }
    // Between two keys a channel is linear; an eased segment follows u² within its sampled keys.
    EXPECT_NEAR(intro_channel_value(t[2], kIntroAngle, 27.5f), 360 * 0.25f, 1.0f);
    EXPECT_NEAR(intro_channel_value(t[7], kIntroOpacity, 37.5f), 0.75f, 0.01f);
    EXPECT_EQ(intro_channel_value(t[0], -1, 10), 0);
    EXPECT_EQ(intro_channel_value(t[0], kIntroChannels, 10), 0);
}

}  // namespace

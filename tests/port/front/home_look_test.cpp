// The home screen's emblem pictures: the sharp one opaque on its rim, at 28 % inside and empty outside at
// points of each of its four outlines, and the two glows against a direct two-dimensional Gaussian of the
// same grid; and the bar's light streaks over their 8-second cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_home_look.h"

namespace {

// The alpha of a slot's pixel in the atlas.
int alpha_at(int32_t slot, int32_t x, int32_t y) {
    int32_t        w = 0, h = 0;
    const uint8_t* atlas = picture_atlas_pixels(&w, &h);
    const int32_t  ox    = (slot % kPictureSlotsAcross) * kPictureSlotSide;
    const int32_t  oy    = (slot / kPictureSlotsAcross) * kPictureSlotSide;
    return atlas[(static_cast<size_t>(oy + y) * static_cast<size_t>(w) + static_cast<size_t>(ox + x)) * 4 +
                 3];
}
// The sharp picture's alpha at a point of the emblem's plane: the pixel whose centre is nearest.
int sharp_alpha(float x, float y) {
    const int32_t px = static_cast<int32_t>(std::floor((x + 1.005f) * 160));
    const int32_t py = static_cast<int32_t>(std::floor((0.54f - y) * 160));
    return alpha_at(kEmblemSharpSlot, px, py);
}

// A direct two-dimensional Gaussian of the grid, the kernel normalised over its whole square and the
// samples outside the grid left out: what the two passes must come to.
std::vector<double> direct_blur(const std::vector<float>& grid, int32_t w, int32_t h, double sigma) {
    const int32_t       reach = static_cast<int32_t>(std::ceil(3 * sigma));
    double              total = 0;
    std::vector<double> out(grid.size(), 0);
    for (int32_t j = -reach; j <= reach; ++j) {
        for (int32_t i = -reach; i <= reach; ++i) {
            total += std::exp(-(i * i + j * j) / (2 * sigma * sigma));
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double sum = 0;
            for (int32_t j = -reach; j <= reach; ++j) {
                for (int32_t i = -reach; i <= reach; ++i) {
                    if (x + i >= 0 && x + i < w && y + j >= 0 && y + j < h) {
                        sum += std::exp(-(i * i + j * j) / (2 * sigma * sigma)) * grid[(y + j) * w + x + i];
                    }
                }
            }
            out[y * w + x] = sum / total;
        }
    }
    return out;
}

TEST(HomeEmblem, OutlinesHaveTheirCountsAndThePictureItsRimInsideAndOutside) {
    const auto& shape = emblem_polygons();
    ASSERT_EQ(shape.size(), 4u);
    const size_t counts[] = {7, 39, 5, 99};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shape[i].size(), counts[i]) << i;
    }
    emblem_pictures_make();
    ASSERT_TRUE(emblem_pictures_made());
    int32_t w = 0, h = 0;
    picture_slot_size(kEmblemSharpSlot, &w, &h);
    EXPECT_EQ(w, 322);
    EXPECT_EQ(h, 173);
    picture_slot_size(kEmblemGlowSlot, &w, &h);
    EXPECT_EQ(w, 144);
    EXPECT_EQ(h, 200);

    // A point well inside each outline (more than the rim's depth from every edge).
    const EmblemPoint deep[] = {{0, -0.38f}, {0, -0.14f}, {0, 0.12f}, {0, 0.40f}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(emblem_distance(deep[i].x, deep[i].y), -0.075f);
        EXPECT_EQ(sharp_alpha(deep[i].x, deep[i].y), 71) << "28 % inside";
        // Across the middle of each edge: 0.03 inside is the rim, 0.03 outside is empty.
        const auto& outline = shape[i];
        int32_t     sampled = 0;
        for (size_t e = 0; e<outline.size(); e += outline.size()> 10 ? 7 : 1) {
            const EmblemPoint a = outline[e], b = outline[(e + 1) % outline.size()];
            const float       len = std::hypot(b.x - a.x, b.y - a.y);
            if (len < 0.04f) {
                continue;  // the arch's short ends and the crescent's tips meet other edges too closely
            }
            const float mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            float       nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
            if (emblem_distance(mx + nx * 0.03f, my + ny * 0.03f) > 0) {
                nx = -nx;
                ny = -ny;
            }
            if (emblem_distance(mx + nx * 0.03f, my + ny * 0.03f) > -0.025f ||
                emblem_distance(mx - nx * 0.03f, my - ny * 0.03f) < 0.025f) {
                continue;  // another edge lies close by: not a clean sample of this one
            }
            EXPECT_EQ(sharp_alpha(mx + nx * 0.03f, my + ny * 0.03f), 255) << "rim of edge " << e;
            EXPECT_EQ(sharp_alpha(mx - nx * 0.03f, my - ny * 0.03f), 0) << "outside edge " << e;
            ++sampled;
        }
        EXPECT_GE(sampled, 3) << "edges of this outline sampled";
    }
    // The corners of the picture are empty.
    EXPECT_EQ(alpha_at(kEmblemSharpSlot, 0, 0), 0);
    EXPECT_EQ(alpha_at(kEmblemSharpSlot, 321, 172), 0);
    EXPECT_FALSE(emblem_pictures_make()) << "made once";
}

TEST(HomeEmblem, GlowsMatchADirectGaussianOfTheSameGrid) {
    emblem_pictures_make();
    const std::vector<float>  g = emblem_glow_grid();
    const int32_t             w = kEmblemGlowWidth, h = kEmblemGlowHeight;
    const std::vector<double> soft = direct_blur(g, w, h, kEmblemSoftSigma);
    std::vector<float>        lifted(g.size());
    for (size_t i = 0; i < g.size(); ++i) {
        lifted[i] = static_cast<float>(g[i] + (1 - g[i]) * soft[i]);
    }
    const std::vector<double> wide      = direct_blur(lifted, w, h, kEmblemWideSigma);
    double                    want_soft = 0, want_wide = 0, got_soft = 0, got_wide = 0, grid = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            want_soft += soft[y * w + x];
            want_wide += wide[y * w + x];
            grid += g[y * w + x];
            got_soft += alpha_at(kEmblemGlowSlot, x, y) / 255.0;
            got_wide += alpha_at(kEmblemGlowSlot, x, h + y) / 255.0;
        }
    }
    ASSERT_GT(grid, 100) << "the grid holds the emblem";
    EXPECT_NEAR(got_soft, want_soft, want_soft * 0.01);
    EXPECT_NEAR(got_wide, want_wide, want_wide * 0.01);
    EXPECT_GT(want_wide, want_soft) << "the wide glow is the brighter, spread further";
    // The passes keep the shape's light where the grid has room around it: within 1 % of the grid's own.
    EXPECT_NEAR(want_soft, grid, grid * 0.01);
}

TEST(HomeBar, StreaksFadeOverTheirCycle) {
    struct Case {
        double seconds;
        float  top;
        float  bottom;
    };
    // The top one fades in over the first eighth and out over the last; the bottom one, 6 s later in
    // phase, is absent for the first quarter of its cycle, rises until 0.56, is full until 0.75 and then
    // fades.
    const Case cases[] = {
        {0.0, 0.0f, 1.0f},  {0.5, 0.5f, 0.75f}, {1.0, 1.0f, 0.5f}, {2.0, 1.0f, 0.0f},   {3.9, 1.0f, 0.0f},
        {5.24, 1.0f, 0.5f}, {6.48, 1.0f, 1.0f}, {7.5, 0.5f, 1.0f}, {16.5, 0.5f, 0.75f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(home_top_streak(c.seconds).opacity, c.top, 1e-4f) << c.seconds;
        EXPECT_NEAR(home_bottom_streak(c.seconds).opacity, c.bottom, 1e-3f) << c.seconds;
    }
    EXPECT_NEAR(home_top_streak(2.0).travel, 0.25f, 1e-5f);
    EXPECT_NEAR(home_bottom_streak(2.0).travel, 0.0f, 1e-5f);
}

}  // namespace

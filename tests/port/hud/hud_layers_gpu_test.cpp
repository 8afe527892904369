// An item's layers rendered on lavapipe and held against the same steps worked out on the CPU: the shapes'
// outlines and cast shadows, their shading, the effects pass, the glow's two blurs, the surfaces' symmetry,
// refraction and stripes, and rects through the front end's draw list.
#include "port/hud/port_hud_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_vocab.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/port/hud/hud_shape_reference.h"
#include "tests/port/hud/hud_worn_look.h"
#include "tests/support/data_folder.h"
#include "tests/support/presenter_texture.h"

namespace gpu = plat::gpu;

namespace {

constexpr gpu::TextureFormat kRgba = gpu::TextureFormat::kR8G8B8A8Unorm;

using hud_test::wear;

// One item rendered into its entry, and what the entry's textures hold.
struct Rendered {
    bool                 ok = false;
    PortHudLayerEntry    entry;
    std::vector<uint8_t> main, glow, shadow;
    int32_t              width = 0, height = 0;
    HudShapeParams       shape{};
    HudFxParams          fx{};
    const uint8_t*       at(int32_t x, int32_t y) const { return &main[(size_t(y) * width + x) * 4]; }
};

class GpuHudLayers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_support::start_presenter_for_test());
        ASSERT_TRUE(create_hud_pipelines());
        const float         white[4] = {1, 1, 1, 1};
        gpu::CommandBuffer* cb       = gpu::acquire_command_buffer(presenter_device());
        clear_hud_texture(cb, hud_renderer().white.texture, white);
        test_support::finish_on_presenter(cb);
    }
    void TearDown() override {
        release_hud_texture(backdrop_);
        stop_gpu_presenter();
    }

    Rendered render(const PortHudLook& look, int32_t kind, double w, double h, double m, double v,
                    gpu::Texture* backdrop = nullptr) {
        Rendered         out;
        PortHudPaintItem item;
        item.kind    = kind;
        item.look    = &look;
        item.w       = w;
        item.h       = h;
        item.margin  = m;
        item.screenX = 300;
        item.screenY = 200;
        PortHudLayer layer;
        layer.kind = kind;
        PortHudLayout   layout;
        PortHudLayerJob job;
        job.commands = gpu::acquire_command_buffer(presenter_device());
        job.item     = &item;
        job.layer    = &layer;
        job.entry    = &out.entry;
        job.scale    = v;
        job.seconds  = 1.25;
        job.backdrop = backdrop != nullptr ? backdrop : hud_renderer().white.texture;
        job.layout   = &layout;
        out.ok       = render_item_layers(job);
        test_support::finish_on_presenter(job.commands);
        const double screen[2] = {item.screenX, item.screenY};
        fill_shape_params(look, w, h, v, m, screen, 1920, 1.25, out.shape);
        out.width  = out.entry.main.width;
        out.height = out.entry.main.height;
        fill_fx_params(look, w, h, v, m, out.width, out.height, hud_renderer().scratch.width,
                       hud_renderer().scratch.height, out.fx);
        if (out.entry.main.texture != nullptr) {
            out.main = test_support::read_presenter_texture(out.entry.main.texture);
        }
        if (out.entry.glow.texture != nullptr) {
            out.glow = test_support::read_presenter_texture(out.entry.glow.texture);
        }
        if (out.entry.shadow.texture != nullptr) {
            out.shadow = test_support::read_presenter_texture(out.entry.shadow.texture);
        }
        release_hud_texture(out.entry.main);
        release_hud_texture(out.entry.glow);
        release_hud_texture(out.entry.shadow);
        return out;
    }

    test_support::TestDataFolder data_;
    PortHudTexture               backdrop_;
};

uint8_t level(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Every pixel of `bytes` (w x h) against the reference at its centre, within `tolerance` levels; at most
// `allowed` pixels may miss (noise whose hash the GPU rounds apart).
template <typename Reference>
void expect_like(const std::vector<uint8_t>& bytes, int32_t w, int32_t h, Reference reference, int tolerance,
                 const std::string& what, int allowed = 0) {
    ASSERT_EQ(bytes.size(), size_t(w) * h * 4) << what;
    int misses = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const hud_ref::Rgba want = reference((x + 0.5f) / float(w), (y + 0.5f) / float(h));
            const uint8_t*      got  = &bytes[(size_t(y) * w + x) * 4];
            for (int c = 0; c < 4; ++c) {
                if (std::abs(int(got[c]) - int(level(want[size_t(c)]))) > tolerance) {
                    if (misses++ < allowed + 4 && misses > allowed) {
                        ADD_FAILURE() << what << ": pixel " << x << ", " << y << " channel " << c << " is "
                                      << int(got[c]) << ", worked out " << int(level(want[size_t(c)]));
                    }
                    break;
                }
            }
        }
    }
    EXPECT_LE(misses, allowed) << what;
}

struct OutlineCase {
    const char* name;
    std::string look;
    double      w, h, v;
    // The spines' lengths come from a hash that the GPU's rounding may move by a unit or so: their pixels
    // may miss, the rest of the outline may not.
    int allowed = 0;
};

TEST_F(GpuHudLayers, OutlinesAreTheDistanceTheCpuWorksOut) {
    const char* const solid   = R"("fill":"#ffffff","line":0,)";
    const OutlineCase cases[] = {
        {"a stadium: a round corner held to the shorter half", R"("corners":50})", 40, 20, 2},
        {"chamfered corners", R"("corners":8,"cornerStyle":"chamfer"})", 60, 30, 2},
        {"notched corners", R"("corners":8,"cornerStyle":"notch"})", 60, 30, 2},
        {"mixed corners", R"("corners":[4,8,12,0],"cornerStyle":["round","chamfer","notch","round"]})", 60,
         40, 1.5},
        {"a bow with hard joins", R"("bow":10,"smooth":0})", 80, 30, 2},
        {"a bow with rounded joins", R"("bow":10,"smooth":4})", 80, 30, 2},
        {"spines with hard joins", R"("spines":10,"spineSpacing":20,"spineLean":0.3,"smooth":0})", 100, 30, 2,
         160},
        {"spines with rounded joins", R"("spines":10,"spineSpacing":20,"smooth":4})", 100, 30, 2, 160},
        {"cutouts with hard joins", R"("cutouts":[[10,5,20,10,3],[50,10,10,10]],"smooth":0})", 80, 30, 2},
        {"cutouts with rounded joins", R"("cutouts":[[10,5,20,10,3]],"smooth":4})", 80, 30, 2},
        {"three segments", R"("segments":3,"segmentGap":6,"smooth":0})", 90, 20, 2},
        {"three segments, rounded", R"("segments":3,"segmentGap":6,"smooth":4})", 90, 20, 2},
        {"a path", R"("path":"M 0 0 L 100 0 L 50 80 Z","pathFit":"stretch"})", 60, 40, 2},
    };
    for (const OutlineCase& c : cases) {
        auto           worn = wear(std::string("{") + solid + c.look);
        const double   m    = std::ceil(hud_shape_margin(worn->look)) + 2;
        const Rendered r    = render(worn->look, kHudLayerShape, c.w, c.h, m, c.v);
        ASSERT_TRUE(r.ok) << c.name;
        expect_like(
            r.main, r.width, r.height, [&](float u, float v) { return hud_ref::plain_shape(r.shape, u, v); },
            3, c.name, c.allowed);
        EXPECT_FALSE(r.entry.hasShadow) << c.name;
        EXPECT_FALSE(r.entry.hasGlow) << c.name;
    }
}

TEST_F(GpuHudLayers, CornersAndGapsShowWhereTheyShould) {
    // The stadium is the box of the straight middle with half circles at its ends.
    auto     stadium = wear(R"({"fill":"#ffffff","line":0,"corners":50})");
    Rendered s       = render(stadium->look, kHudLayerShape, 40, 20, 0, 4);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {-18.0f, 3.0f}, {15.0f, -9.0f}, {-20.0f, 0.0f}}) {
        const float capsule = std::hypot(std::max(std::fabs(x) - 10.0f, 0.0f), y) - 10;
        EXPECT_NEAR(hud_ref::distance(s.shape, x, y), capsule, 1e-4) << x << ", " << y;
    }
    EXPECT_EQ(s.at(0, 0)[3], 0) << "the corner of the box is cut";
    EXPECT_EQ(s.at(80, 40)[3], 255);

    // Along the middle row: segments 1 is whole, 3 has two gaps and none at the ends.
    for (const auto& [segments, gaps] : {std::pair{1, 0}, {3, 2}}) {
        auto look =
            wear(R"({"fill":"#ffffff","line":0,"segmentGap":6,"segments":)" + std::to_string(segments) + "}");
        Rendered r    = render(look->look, kHudLayerShape, 90, 20, 0, 2);
        int      runs = 0;
        bool     open = true;
        for (int32_t x = 0; x < r.width; ++x) {
            const bool shown = r.at(x, r.height / 2)[3] > 127;
            runs += open && !shown ? 1 : 0;
            open = shown;
        }
        EXPECT_EQ(runs, gaps) << segments << " segments";
        EXPECT_GT(r.at(0, r.height / 2)[3], 127);
        EXPECT_GT(r.at(r.width - 1, r.height / 2)[3], 127);
    }

    // Smoothing rounds the joins: the bow's meeting with the top edge fills in.
    auto     hard = wear(R"({"fill":"#ffffff","line":0,"bow":10,"smooth":0})");
    auto     soft = wear(R"({"fill":"#ffffff","line":0,"bow":10,"smooth":4})");
    Rendered a    = render(hard->look, kHudLayerShape, 80, 30, 12, 2);
    Rendered b    = render(soft->look, kHudLayerShape, 80, 30, 12, 2);
    int      more = 0;
    for (size_t i = 3; i < a.main.size(); i += 4) {
        more += b.main[i] > a.main[i] + 8 ? 1 : 0;
    }
    EXPECT_GT(more, 4) << "the rounded joins cover more";

    // Four spines rise above the top edge of a box 100 wide at a spacing of 20, none at the ends.
    auto     spiny = wear(R"({"fill":"#ffffff","line":0,"spines":10,"spineSpacing":20})");
    Rendered sp    = render(spiny->look, kHudLayerShape, 100, 30, 15, 2);
    int      tips  = 0;
    bool     open  = false;
    for (int32_t x = 0; x < sp.width; ++x) {
        const bool shown = sp.at(x, 2 * 15 - 4)[3] > 127;  // two units above the box
        tips += shown && !open ? 1 : 0;
        open = shown;
    }
    EXPECT_EQ(tips, 4);
}

TEST_F(GpuHudLayers, TheCastShadowIsTheOutlineSoftenedAndAwayFromTheLight) {
    auto none = wear(R"({"fill":"#ffffff","castShadow":0})");
    EXPECT_FALSE(render(none->look, kHudLayerShape, 40, 20, 8, 1).entry.hasShadow);
    auto text = wear(R"({"castShadow":1})");
    EXPECT_FALSE(render(text->look, kHudLayerText, 40, 20, 8, 1).entry.hasShadow) << "a text never casts one";

    // At one pixel per unit the box's edge falls between two pixels: their centres are half a pixel either
    // side, the softness one pixel.
    auto     sharp = wear(R"({"fill":"#ffffff","castShadow":1,"elevation":0,"shadowSoft":0})");
    Rendered r     = render(sharp->look, kHudLayerShape, 40, 20, 8, 1);
    ASSERT_TRUE(r.entry.hasShadow);
    EXPECT_FLOAT_EQ(hud_ref::shadow(r.shape, 0.5f, 0.5f)[3], 1);
    HudShapeParams edge = r.shape;
    EXPECT_NEAR(hud_ref::shadow(edge, 8.0f / 56, 0.5f)[3], 0.5f, 1e-5) << "on the outline";
    const int32_t y      = r.height / 2;
    const uint8_t fade[] = {0, level(0.15625f), level(0.84375f), 255, 255};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(r.shadow[(size_t(y) * r.width + 6 + i) * 4 + 3], fade[i], 1) << "pixel " << 6 + i;
        EXPECT_EQ(r.shadow[(size_t(y) * r.width + 6 + i) * 4], 0) << "black";
    }
    expect_like(
        r.shadow, r.width, r.height, [&](float u, float v) { return hud_ref::shadow(r.shape, u, v); }, 2,
        "the sharp shadow");

    auto     lifted = wear(R"({"fill":"#ffffff","castShadow":0.7,"elevation":6,"shadowSoft":3,"light":45})");
    Rendered l      = render(lifted->look, kHudLayerShape, 40, 20, 12, 1.5);
    expect_like(
        l.shadow, l.width, l.height, [&](float u, float v) { return hud_ref::shadow(l.shape, u, v); }, 2,
        "the lifted shadow");
}

struct ShadingCase {
    const char* name;
    std::string look;
};

TEST_F(GpuHudLayers, PlainShapesShadeAsTheCpuWorksOut) {
    const ShadingCase cases[] = {
        {"a gradient of three stops", R"({"fill":["#ff0000","#00ff00","#0000ff"],"fillAngle":30,"line":0})"},
        {"a bevel's slope lit by the plain relief", R"({"fill":"#406080","bevel":6,"line":0})"},
        {"an opaque stroke over a transparent fill", R"({"fill":"#00000000","stroke":"#ffffff","line":2})"},
        {"an energy edge", R"({"fill":"#203040","line":0,"energy":0.8,"energyWidth":3})"},
        {"an outer glow", R"({"fill":"#203040","line":0,"outerGlow":"#ff8000c0","outerGlowSize":4})"},
        {"a reveal half way", R"({"fill":"#406080","line":0,"reveal":0.5,"revealColor":"#ffffffff"})"},
    };
    for (const ShadingCase& c : cases) {
        auto     worn = wear(c.look);
        Rendered r    = render(worn->look, kHudLayerShape, 60, 30, 10, 2);
        // The reveal's edge runs on fractal noise, whose hash the GPU may round apart at a few pixels, and
        // the energy's place along the outline jumps on the corners' diagonals, where the two may choose
        // apart.
        expect_like(
            r.main, r.width, r.height, [&](float u, float v) { return hud_ref::plain_shape(r.shape, u, v); },
            3, c.name, 24);
    }

    // The stroke is the band from the outline 2 units inwards, opaque over the transparent fill.
    auto     stroke = wear(R"({"fill":"#00000000","stroke":"#ffffff","line":2})");
    Rendered s      = render(stroke->look, kHudLayerShape, 60, 30, 0, 2);
    EXPECT_EQ(s.at(60, 1)[3], 255) << "half a unit in";
    EXPECT_EQ(s.at(60, 2)[3], 255) << "1.25 units in";
    EXPECT_EQ(s.at(60, 5)[3], 0) << "2.75 units in";
    EXPECT_EQ(s.at(60, 30)[3], 0) << "the middle";

    // From half a pixel outside the outline nothing shows but an energy edge or an outer glow.
    auto     busy = wear(R"({"fill":"#ffffff","bevel":8,"stroke":"#ff0000","line":3,"innerGlow":"#00ff00",)"
                             R"("rim":1,"inlay":2,"bolts":3,"seams":10,"innerShadow":3,"surface":"armor"})");
    Rendered o    = render(busy->look, kHudLayerShape, 60, 30, 10, 2);
    for (int32_t y = 0; y < o.height; ++y) {
        for (int32_t x = 0; x < o.width; ++x) {
            float px = 0, py = 0;
            hud_ref::point(o.shape, (x + 0.5f) / o.width, (y + 0.5f) / o.height, px, py);
            if (hud_ref::distance(o.shape, px, py) >= 0.5f / 2 + 0.01f) {
                ASSERT_EQ(o.at(x, y)[3], 0) << x << ", " << y;
                ASSERT_EQ(o.at(x, y)[0], 0) << x << ", " << y;
            }
        }
    }

    // A reveal of 0.999 or more skips its step: the same pixels as a whole one.
    auto     whole  = wear(R"({"fill":"#406080","line":0,"reveal":1,"revealColor":"#ffffffff"})");
    auto     almost = wear(R"({"fill":"#406080","line":0,"reveal":0.999,"revealColor":"#ffffffff"})");
    Rendered w1     = render(whole->look, kHudLayerShape, 60, 30, 10, 2);
    Rendered w2     = render(almost->look, kHudLayerShape, 60, 30, 10, 2);
    EXPECT_EQ(w1.main, w2.main);
}

TEST_F(GpuHudLayers, TheEnergyEdgeHasWholeWavesAndNoSeam) {
    for (const auto& [w, h] : {std::pair{60.0, 30.0}, {137.0, 41.0}, {23.0, 71.0}}) {
        auto     worn = wear(R"({"fill":"#00000000","line":0,"energy":1,"energyWidth":2})");
        Rendered r    = render(worn->look, kHudLayerShape, w, h, 6, 2);
        // Where the outline closes, at the top-left corner, the two sides meet on the same value.
        const float hw = float(w / 2), hh = float(h / 2);
        auto        at = [&](float x, float y) {
            const float u = (x + hw + 6) / float(w + 12), v = (y + hh + 6) / float(h + 12);
            return hud_ref::plain_shape(r.shape, u, v)[3];
        };
        EXPECT_NEAR(at(-hw + 0.01f, -hh - 1), at(-hw - 1, -hh + 0.01f), 0.02f) << w << " x " << h;
        expect_like(
            r.main, r.width, r.height, [&](float u, float v) { return hud_ref::plain_shape(r.shape, u, v); },
            3, "energy", 12);
    }
}

TEST_F(GpuHudLayers, ASurfacedFillKeepsOnlyItsAlpha) {
    auto     red  = wear(R"({"fill":"#ff000080","line":0,"surface":"polymer"})");
    auto     blue = wear(R"({"fill":"#0000ff80","line":0,"surface":"polymer"})");
    Rendered a    = render(red->look, kHudLayerShape, 60, 30, 0, 2);
    Rendered b    = render(blue->look, kHudLayerShape, 60, 30, 0, 2);
    EXPECT_EQ(a.main, b.main);
    EXPECT_NEAR(a.at(60, 30)[3], 128, 1);
}

TEST_F(GpuHudLayers, AMirroredSurfaceIsSymmetricAboutTheCentreLine) {
    // Without relief the light plays no part: what shows is the surface itself.
    for (const char* surface : {"chitin", "gunmetal", "forged", "armor"}) {
        for (const bool mirror : {true, false}) {
            auto worn  = wear(std::string(R"({"fill":"#ffffff","line":0,"relief":0,"surfaceA":"#e0a040",)") +
                              R"("surfaceB":"#203050","surfaceC":"#ffffff","surface":")" + surface +
                              R"(","mirror":)" + (mirror ? "true" : "false") + "}");
            Rendered r = render(worn->look, kHudLayerShape, 200, 100, 0, 1);
            int      odd = 0;
            for (int32_t y = 0; y < r.height; y += 3) {
                for (int32_t x = 0; x < r.width / 2; ++x) {
                    const uint8_t* left  = r.at(x, y);
                    const uint8_t* right = r.at(r.width - 1 - x, y);
                    odd += std::abs(int(left[0]) - int(right[0])) > 2 ? 1 : 0;
                }
            }
            if (mirror) {
                EXPECT_LE(odd, 2) << surface;
            } else {
                EXPECT_GT(odd, 50) << surface << " is not symmetric of itself";
            }
        }
    }
}

TEST_F(GpuHudLayers, OnlyMembraneAndCrystalShiftTheBackdropSeenThroughGlass) {
    // A backdrop of 48 x 27 cells of their own colours, spread over the screen.
    ASSERT_TRUE(ensure_hud_texture(backdrop_, 48, 27, kRgba));
    std::vector<uint8_t> cells(48 * 27 * 4);
    for (size_t i = 0; i < cells.size(); ++i) {
        cells[i] = i % 4 == 3 ? 255 : uint8_t((i * 97 + (i / 4) * 31) % 251);
    }
    gpu::TransferBuffer* up = create_transfer_buffer(gpu::TransferUsage::kUpload, uint32_t(cells.size()));
    std::memcpy(gpu::map_transfer_buffer(presenter_device(), up, false), cells.data(), cells.size());
    gpu::unmap_transfer_buffer(presenter_device(), up);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(presenter_device());
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_texture(copy, {up, 0, 0, 0}, {backdrop_.texture, 0, 0, 48, 27}, false);
    gpu::end_copy_pass(copy);
    test_support::finish_on_presenter(cb);
    release_on_presenter(up, gpu::release_transfer_buffer);

    const std::string glass = R"({"fill":"#ffffff00","line":0,"glass":1,"glassNoise":0,"glassStreak":0)";
    auto              plain = wear(glass + "}");
    const Rendered    seen  = render(plain->look, kHudLayerShape, 160, 120, 0, 1, backdrop_.texture);
    ASSERT_GT(seen.at(80, 60)[3], 250);
    for (int32_t index = 1; index <= 20; ++index) {
        const std::string name = "\"" + std::string(kHudSurfacesList[index]) + "\"";
        auto              worn = wear(glass + R"(,"surface":)" + name + "}");
        ASSERT_EQ(worn->look.surface, index);
        const Rendered r       = render(worn->look, kHudLayerShape, 160, 120, 0, 1, backdrop_.texture);
        int            shifted = 0;
        for (size_t i = 0; i < r.main.size(); ++i) {
            shifted += std::abs(int(r.main[i]) - int(seen.main[i])) > 2 ? 1 : 0;
        }
        const bool refracts = index == hud_surface_index("membrane") || index == hud_surface_index("crystal");
        if (refracts) {
            EXPECT_GT(shifted, 200) << index;
            // With no detail its tilt is gone, and so is the shift.
            auto flat = wear(glass + R"(,"detail":0,"surface":)" + name + "}");
            EXPECT_EQ(render(flat->look, kHudLayerShape, 160, 120, 0, 1, backdrop_.texture).main, seen.main)
                << index;
        } else {
            EXPECT_EQ(shifted, 0) << index;
        }
    }
}

TEST_F(GpuHudLayers, WithNoDetailOnlyTheSacsAndTheRivetsTiltTheLight) {
    // Without gloss, bevel or emission the relief scales each pixel's colour by its light alone, which the
    // tilt of its normal sets: lit over unlit is one ratio across the shape exactly when nothing tilts.
    const std::string look = R"({"fill":"#ffffff","line":0,"detail":0,"gloss":0,"surfaceA":"#f0f0f0",)"
                             R"("surfaceB":"#c0c0c0","surfaceC":"#e0e0e000","surface":)";
    for (int32_t index = 1; index <= 20; ++index) {
        const std::string name  = "\"" + std::string(kHudSurfacesList[index]) + "\"";
        auto              lit   = wear(look + name + R"(,"relief":1})");
        auto              unlit = wear(look + name + R"(,"relief":0})");
        const Rendered    a     = render(lit->look, kHudLayerShape, 200, 120, 0, 1);
        const Rendered    b     = render(unlit->look, kHudLayerShape, 200, 120, 0, 1);
        float             least = 10, most = 0;
        for (int32_t y = 3; y < a.height - 3; ++y) {
            for (int32_t x = 3; x < a.width - 3; ++x) {
                const int c1 = a.at(x, y)[0], c0 = b.at(x, y)[0];
                if (c0 > 120 && c0 < 250 && c1 < 250) {
                    least = std::min(least, float(c1) / float(c0));
                    most  = std::max(most, float(c1) / float(c0));
                }
            }
        }
        ASSERT_GE(most, least) << name;
        const bool tilts = index == hud_surface_index("sacs") || index == hud_surface_index("armor");
        if (tilts) {
            EXPECT_GT(most - least, 0.06f) << name;
        } else {
            EXPECT_LT(most - least, 0.025f) << name;
        }
    }
}

TEST_F(GpuHudLayers, HazardStripesRepeatEvery28AlongXPlusY) {
    auto worn = wear(R"({"fill":"#ffffff","line":0,"relief":0,"detail":0,"wear":0,"surfaceA":"#e0c020",)"
                     R"("surfaceB":"#303030","surfaceC":"#101010","surface":"hazard"})");
    const Rendered r = render(worn->look, kHudLayerShape, 200, 120, 0, 1);
    int            a = 0, c = 0;
    // Away from the edges the paint is unworn; away from a stripe's border the colour is one paint.
    for (int32_t y = 20; y < r.height - 20; ++y) {
        for (int32_t x = 20; x < r.width - 20 - 28; ++x) {
            const float sx = x + 0.5f - 100, sy = y + 0.5f - 60;
            const float f = (sx + sy) / 28 - std::floor((sx + sy) / 28);
            if (std::fabs(f - 0.5f) < 0.05f || f < 0.05f || f > 0.95f) {
                continue;
            }
            const uint8_t* px = r.at(x, y);
            const bool     ka = f < 0.5f;
            EXPECT_NEAR(px[0], level((ka ? 0xe0 : 0x10) / 255.0f * 0.9f * 0.88f), 2) << x << ", " << y;
            EXPECT_NEAR(px[0], r.at(x + 28, y)[0], 1) << x << ", " << y;
            (ka ? a : c) += 1;
        }
    }
    EXPECT_GT(a, 1000);
    EXPECT_GT(c, 1000);

    // Painted is surfaceA throughout.
    auto painted = wear(R"({"fill":"#ffffff","line":0,"relief":0,"detail":0,"wear":0,"surfaceA":"#e0c020",)"
                        R"("surfaceC":"#101010","surface":"painted"})");
    const Rendered p = render(painted->look, kHudLayerShape, 200, 120, 0, 1);
    for (int32_t x = 20; x < 180; x += 7) {
        EXPECT_NEAR(p.at(x, 60)[0], level(0xe0 / 255.0f * 0.9f * 0.88f), 2) << x;
    }
}

struct FxCase {
    const char* name;
    std::string look;
};

TEST_F(GpuHudLayers, TheEffectsPassAsTheCpuWorksItOut) {
    const FxCase cases[] = {
        {"meter 0.25 from the right", R"("meter":0.25,"meterFrom":"right"})"},
        {"meter 0.6 from the top", R"("meter":0.6,"meterFrom":"top"})"},
        {"a meter below 0", R"("meter":-1})"},
        {"a tint", R"("tint":"#ff800080"})"},
        {"an added colour", R"("add":0.5,"addColor":"#2040ff"})"},
        {"a sweep", R"("scan":0.4,"scanAngle":30,"scanWidth":20,"scanStrength":0.8,"scanColor":"#ffffff"})"},
        {"lines", R"("scan":0.3,"scanMode":"lines","scanAngle":0,"scanSpacing":6,"scanStrength":1})"},
        {"a wipe", R"("wipe":0.5,"wipeAngle":45,"wipeSoft":10})"},
    };
    for (const FxCase& c : cases) {
        auto           worn = wear(std::string(R"({"fill":"#336699","line":0,)") + c.look);
        const Rendered r    = render(worn->look, kHudLayerRect, 100, 40, 0, 1);
        ASSERT_TRUE(r.ok) << c.name;
        const hud_ref::Rgba source = {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1};
        expect_like(
            r.main, r.width, r.height, [&](float u, float v) { return hud_ref::fx(r.fx, source, u, v); }, 2,
            c.name);
    }

    // The meter cuts the margin, whatever shows there.
    auto glowing  = wear(R"({"fill":"#ffffff","line":0,"outerGlow":"#ffffff","outerGlowSize":6})");
    auto metered  = wear(R"({"fill":"#ffffff","line":0,"outerGlow":"#ffffff","outerGlowSize":6,"meter":0.25,)"
                          R"("meterFrom":"right"})");
    Rendered full = render(glowing->look, kHudLayerShape, 100, 40, 8, 1);
    Rendered cut  = render(metered->look, kHudLayerShape, 100, 40, 8, 1);
    EXPECT_GT(full.at(114, 30)[3], 0) << "the glow in the right margin";
    EXPECT_EQ(cut.at(114, 30)[3], 0);
    EXPECT_EQ(cut.at(80, 3)[3], 0) << "the top margin";
    EXPECT_EQ(cut.at(100, 30)[3], 255) << "the right quarter";
    EXPECT_EQ(cut.at(30, 30)[3], 0) << "the rest";
}

// The two blurs of the glow worked out from the main texture's alpha.
std::vector<float> blur_reference(const Rendered& r, int32_t pad, float sigma, int32_t taps,
                                  const float colour[4]) {
    const int32_t      tw = r.width, th = r.height, gw = tw + 2 * pad, gh = th + 2 * pad;
    std::vector<float> weights;
    float              total = 0;
    sigma                    = std::max(sigma, 0.5f);
    for (int32_t k = -taps; k <= taps; ++k) {
        weights.push_back(std::exp(-0.5f * float(k * k) / (sigma * sigma)));
        total += weights.back();
    }
    std::vector<float> across(size_t(gw) * gh, 0);
    for (int32_t y = 0; y < gh; ++y) {
        for (int32_t x = 0; x < gw; ++x) {
            float sum = 0;
            for (int32_t k = -taps; k <= taps; ++k) {
                const int32_t sx = x - pad + k, sy = y - pad;
                if (sx >= 0 && sx < tw && sy >= 0 && sy < th) {
                    sum += weights[size_t(k + taps)] * r.main[(size_t(sy) * tw + sx) * 4 + 3] / 255.0f;
                }
            }
            across[size_t(y) * gw + x] = std::round(sum / total * 255) / 255;
        }
    }
    std::vector<float> out(size_t(gw) * gh * 4, 0);
    for (int32_t y = 0; y < gh; ++y) {
        for (int32_t x = 0; x < gw; ++x) {
            float sum = 0;
            for (int32_t k = -taps; k <= taps; ++k) {
                if (y + k >= 0 && y + k < gh) {
                    sum += weights[size_t(k + taps)] * across[size_t(y + k) * gw + x];
                }
            }
            const float a = sum / total;
            for (int c = 0; c < 3; ++c) {
                out[(size_t(y) * gw + x) * 4 + c] = colour[c] * colour[3] * a;
            }
            out[(size_t(y) * gw + x) * 4 + 3] = colour[3] * a;
        }
    }
    return out;
}

TEST_F(GpuHudLayers, TheGlowIsTheAlphaBlurredTwiceAndColoured) {
    auto none = wear(R"({"fill":"#ffffff","line":0,"glow":0})");
    EXPECT_FALSE(render(none->look, kHudLayerShape, 40, 20, 4, 1).entry.hasGlow);

    struct GlowCase {
        const char* look;
        double      v;
        int32_t     pad;
    };
    const GlowCase cases[] = {
        {R"({"fill":"#ffffff","line":0,"glow":1,"glowRadius":0.2})", 1.5, 3},  // counts as 1
        {R"({"fill":"#ffffff","line":0,"glow":1.5,"glowRadius":4,"glowColor":"#ff8000c0"})", 1.5, 12},
        {R"({"fill":"#ffffff80","line":0,"glow":1,"glowRadius":6,"corners":8})", 1, 12},
    };
    for (const GlowCase& c : cases) {
        auto           worn = wear(c.look);
        const Rendered r    = render(worn->look, kHudLayerShape, 40, 20, 4, c.v);
        ASSERT_TRUE(r.entry.hasGlow) << c.look;
        EXPECT_EQ(r.entry.glowPad, c.pad) << c.look;
        int32_t pad = 0, taps = 0;
        float   sigma = 0;
        ASSERT_TRUE(hud_glow_size(worn->look.numbers[kLookGlowRadius], c.v, r.width, r.height, 4096, pad,
                                  sigma, taps));
        PortHudColour colour;
        colour_or_default(worn->look.colours[kLookColourGlowColor], "#5fd0ff", colour);
        const float              rgba[4] = {colour.r, colour.g, colour.b, colour.a};
        const std::vector<float> want    = blur_reference(r, pad, sigma, taps, rgba);
        const int32_t            gw = r.width + 2 * pad, gh = r.height + 2 * pad;
        ASSERT_EQ(r.glow.size(), size_t(gw) * gh * 4);
        int misses = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            misses += std::abs(int(r.glow[i]) - int(level(want[i]))) > 2 ? 1 : 0;
        }
        EXPECT_EQ(misses, 0) << c.look;
    }
}

TEST_F(GpuHudLayers, RectsDrawThroughTheDrawList) {
    // Three stops: a gradient from the first to the third, top to bottom at the default angle.
    auto           stops = wear(R"({"fill":["#ff0000","#00ff00","#0000ff"],"line":0})");
    const Rendered r     = render(stops->look, kHudLayerRect, 40, 100, 0, 1);
    EXPECT_GT(r.at(20, 0)[0], 240);
    EXPECT_GT(r.at(20, 99)[2], 240);
    EXPECT_NEAR(r.at(20, 50)[0], 128, 6);
    EXPECT_NEAR(r.at(20, 50)[2], 128, 6);
    EXPECT_LT(r.at(20, 50)[1], 4) << "the middle stop is not drawn";

    // Sideways when the fill runs across, with a stroke round it.
    auto across      = wear(R"({"fill":["#ff0000","#0000ff"],"fillAngle":0,"stroke":"#ffffff","line":2})");
    const Rendered a = render(across->look, kHudLayerRect, 100, 40, 0, 1);
    EXPECT_GT(a.at(3, 20)[0], 240);
    EXPECT_GT(a.at(96, 20)[2], 240);
    EXPECT_EQ(a.at(50, 0)[1], 255) << "the stroke";
    EXPECT_LT(a.at(50, 20)[1], 4);

    // An image without its picture shows the placeholder inside the margin.
    auto           image = wear("{}");
    const Rendered i     = render(image->look, kHudLayerImage, 40, 20, 4, 2);
    EXPECT_EQ(i.at(2, 2)[3], 0) << "the margin";
    EXPECT_NEAR(i.at(10, 9)[0], 59, 2) << "the frame";
    EXPECT_EQ(i.at(48, 24)[3], 255);
    EXPECT_LT(i.at(48, 24)[0], 40);
}

}  // namespace

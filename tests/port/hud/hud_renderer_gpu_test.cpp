// The HUD renderer on lavapipe: its pipelines, the backdrop's blur chain, the blur pass, the layer cache
// that renders an unchanged item once, and whole frames of a design whose cached item layers the test fills
// with colours of its own, read back and compared with the same composition worked out on the CPU.
#include "port/hud/port_hud_renderer.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_items.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/port/hud/hud_painter_design.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"

namespace gpu = plat::gpu;

namespace {

using Rgba = std::array<float, 4>;  // premultiplied

// Each test gets a presenter of its own, while the renderer, its hooks, the bound layout and the
// hit list belong to the process. TearDown therefore puts all of them back, and it runs even when
// SetUp failed.
class HudRendererGpu : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test_support::start_presenter_for_test()); }
    void TearDown() override {
        hud_renderer_calls() = {};
        stop_gpu_presenter();
        // The test's design was a local of the test body and is gone by now, so no layout may stay
        // bound past this point.
        bind_hud_layout(nullptr);
        clear_hud_hits();
    }
    // The presenter's stop writes its render log there.
    test_support::TestDataFolder data_;
};

// Points at a vector local to the test below, so capture_line may only run while that vector
// lives.
std::vector<std::string>* captured = nullptr;
void                      capture_line(void*, int, SDL_LogPriority, const char* message) {
                         captured->push_back(message);
}

TEST_F(HudRendererGpu, PipelinesAreMadeOnceAndAFailureIsNotTriedAgain) {
    PortHudRenderer& r = hud_renderer();
    ASSERT_TRUE(create_hud_pipelines());
    for (int32_t p = 0; p < kHudPipelineCount; ++p) {
        EXPECT_NE(r.pipelines[p], nullptr) << "pipeline " << p;
    }
    ASSERT_NE(r.white.texture, nullptr);
    EXPECT_EQ(r.white.width, 1);
    // Kept to compare addresses: the second call has to succeed by finding the same pipeline, not
    // by building another.
    gpu::GraphicsPipeline* const over = r.pipelines[kHudPipeOver];
    EXPECT_TRUE(create_hud_pipelines());
    EXPECT_EQ(r.pipelines[kHudPipeOver], over) << "made once";

    SDL_LogOutputFunction kept_fn   = nullptr;
    void*                 kept_data = nullptr;
    // SDL has one log function for the whole process, so the present one is kept and put back at
    // the end.
    SDL_LogGetOutputFunction(&kept_fn, &kept_data);
    std::vector<std::string> lines;
    // Set before the function is installed, because capture_line writes through the pointer
    // without looking at it.
    captured = &lines;
    SDL_LogSetOutputFunction(&capture_line, nullptr);
    stop_gpu_presenter();
    EXPECT_EQ(r.pipelines[kHudPipeOver], nullptr) << "released with the presenter";
    // This failure is what sets the mark. The later call has a device again and still fails, since
    // the mark is cleared by releasing the renderer and not by starting a presenter.
    EXPECT_FALSE(create_hud_pipelines()) << "no device to make them on";
    ASSERT_TRUE(test_support::start_presenter_for_test());
    EXPECT_FALSE(create_hud_pipelines()) << "the failure stands until the renderer is released";
    EXPECT_EQ(r.pipelines[kHudPipeOver], nullptr) << "not tried again";
    release_hud_renderer();
    EXPECT_TRUE(create_hud_pipelines());
    SDL_LogSetOutputFunction(kept_fn, kept_data);
    // Two calls failed, yet one line is expected: the second returns on the mark without trying or
    // logging.
    const auto told = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Vantrell: the HUD's shaders did not build: ");
    });
    EXPECT_EQ(told, 1);
}

void finish(gpu::CommandBuffer* cb) {
    test_support::finish_commands(presenter_device(), cb);
}

std::vector<uint8_t> read(gpu::Texture* t) {
    return test_support::read_texture(presenter_device(), t);
}

// The number of widths is the number of levels expected, which may differ from the levels asked
// for. The first entry is half the picture's size.
struct ChainCase {
    int32_t              levels, width, height;
    std::vector<int32_t> widths, heights;  // of the levels made
};

TEST_F(HudRendererGpu, TheBackdropIsHalvedAndBlurredThroughAtMostSixLevels) {
    // Each level is half the one before, rounded down and at least 1: a height of 200 gives 100,
    // 50, 25, 12, 6, 3, and a width of 3 gives 1, 1, 1. The count is held to 1 to 6, so asking for
    // 0 still makes one level and asking for 9 makes six.
    const ChainCase cases[] = {
        {0, 64, 48, {32}, {24}},
        {1, 64, 48, {32}, {24}},
        {9, 256, 200, {128, 64, 32, 16, 8, 4}, {100, 50, 25, 12, 6, 3}},
        {3, 3, 40, {1, 1, 1}, {20, 10, 5}},
    };
    const float grey[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const ChainCase& c : cases) {
        // Drops the levels of the previous case; otherwise a short chain after a long one would
        // still find the deeper textures, and the check for null below would fail.
        release_hud_renderer();
        ASSERT_TRUE(create_hud_pipelines());
        PortHudRenderer&    r     = hud_renderer();
        gpu::CommandBuffer* cb    = gpu::acquire_command_buffer(presenter_device());
        int                 draws = 0;
        gpu::Texture*       out =
            blur_game_backdrop(cb, c.width, c.height, c.levels, [&](gpu::Texture* t, uint32_t w, uint32_t h) {
                // The callback stands in for drawing the game. It is called once, for the first
                // level at half size; all further levels come from that one.
                ++draws;
                EXPECT_EQ(w, uint32_t(c.widths[0]));
                EXPECT_EQ(h, uint32_t(c.heights[0]));
                clear_hud_texture(cb, t, grey);
                return true;
            });
        finish(cb);
        EXPECT_EQ(draws, 1) << c.levels;
        const size_t n = c.widths.size();
        for (size_t j = 0; j < size_t(kHudBlurLevels); ++j) {
            EXPECT_EQ(r.blurLevels[j].texture != nullptr, j < n) << c.levels << " level " << j;
            if (j < n) {
                EXPECT_EQ(r.blurLevels[j].width, c.widths[j]) << c.levels << " level " << j;
                EXPECT_EQ(r.blurLevels[j].height, c.heights[j]) << c.levels << " level " << j;
            }
        }
        ASSERT_NE(out, nullptr);
        // With one level there is nothing to blur back up, so the result is that level itself.
        // With more levels it is another texture, of the first level's size.
        EXPECT_EQ(out == r.blurLevels[0].texture, n == 1) << c.levels;
        EXPECT_EQ(int32_t(gpu::texture_width(out)), c.widths[0]);
        // An even picture stays even: each filter's weights add up to one.
        const std::vector<uint8_t> px = read(out);
        for (size_t i = 0; i < px.size(); i += 4) {
            // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25. The tolerance of 1 allows for
            // either rounding of the middle one and for the small losses of several passes.
            ASSERT_NEAR(px[i], 64, 1) << c.levels << " at " << i / 4;
            ASSERT_NEAR(px[i + 1], 128, 1) << c.levels << " at " << i / 4;
            ASSERT_NEAR(px[i + 2], 191, 1) << c.levels << " at " << i / 4;
        }
    }
}

// Fills a whole texture of four bytes a pixel, so the bytes have to cover width times height times
// 4: 16 for the blur test's row of four pixels.
void upload(gpu::Texture* t, const std::vector<uint8_t>& bytes) {
    gpu::TransferBuffer* up = create_transfer_buffer(gpu::TransferUsage::kUpload, uint32_t(bytes.size()));
    ASSERT_NE(up, nullptr);
    std::memcpy(gpu::map_transfer_buffer(presenter_device(), up, false), bytes.data(), bytes.size());
    gpu::unmap_transfer_buffer(presenter_device(), up);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(presenter_device());
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_texture(copy, {up, 0, 0, 0}, {t, 0, 0, gpu::texture_width(t), gpu::texture_height(t)},
                           false);
    gpu::end_copy_pass(copy);
    finish(cb);
    // Released after the commands are finished, because the copy reads from this buffer.
    release_on_presenter(up, gpu::release_transfer_buffer);
}

// A colour of all zeros stands for no tint: the blurred alpha is given back with black channels.
// Empty expected bytes mean that only the two middle pixels are checked, against 200.
struct BlurCase {
    const char*          name;
    float                radius;
    float                valid[4];
    float                colour[4];
    std::vector<uint8_t> source_alpha;  // a row
    std::vector<uint8_t> expected;      // RGBA of each result pixel
};

TEST_F(HudRendererGpu, TheBlurPassSumsTheAlphaOfItsValidTaps) {
    // A tint is scaled by its own alpha and then by the source's: {1, 0.5, 0, 0.5} on an alpha of
    // 128 gives 64, 32, 0, 64. In the last row the valid box starts at 2, beyond the source's 0 to
    // 1, so every tap is dropped and the result is 0 and not the edge's 255.
    const BlurCase cases[] = {
        {"radius 0 is the source's alpha",
         0,
         {0, 0, 1, 1},
         {0, 0, 0, 0},
         {0, 64, 128, 255},
         {0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 128, 0, 0, 0, 255}},
        {"coloured",
         0,
         {0, 0, 1, 1},
         {1, 0.5f, 0, 0.5f},
         {0, 64, 128, 255},
         {0, 0, 0, 0, 32, 16, 0, 32, 64, 32, 0, 64, 128, 64, 0, 128}},
        {"an even alpha stays even", 3, {-10, -10, 10, 10}, {0, 0, 0, 0}, {200, 200, 200, 200}, {}},
        {"no tap valid",
         2,
         {2, 2, 3, 3},
         {0, 0, 0, 0},
         {255, 255, 255, 255},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    ASSERT_TRUE(create_hud_pipelines());
    for (const BlurCase& c : cases) {
        PortHudTexture source, target;
        ASSERT_TRUE(ensure_hud_texture(source, 4, 1, gpu::TextureFormat::kR8G8B8A8Unorm));
        ASSERT_TRUE(ensure_hud_texture(target, 4, 1, gpu::TextureFormat::kR8G8B8A8Unorm));
        std::vector<uint8_t> bytes;
        for (const uint8_t a : c.source_alpha) {
            // The alpha goes into all four channels, which is premultiplied white of that opacity.
            bytes.insert(bytes.end(), {a, a, a, a});
        }
        upload(source.texture, bytes);
        HudBlurParams params{};
        // One pixel of a row of four is a quarter of its width. The vertical step stays 0 from the
        // braces above, so this pass blurs along the row only.
        params.gBlurStep[0] = 0.25f;
        params.gBlurStep[2] = 1.5f;
        params.gBlurStep[3] = c.radius;
        params.gBlurUv[2] = params.gBlurUv[3] = 1;
        std::copy(c.valid, c.valid + 4, params.gBlurValid);
        std::copy(c.colour, c.colour + 4, params.gBlurColor);
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
        run_hud_fullscreen_pass(cb, target.texture, 4, 1, hud_renderer().pipelines[kHudPipeBlur],
                                source.texture, gpu_presenter().nearestSampler, &params, sizeof params);
        finish(cb);
        const std::vector<uint8_t> px = read(target.texture);
        if (c.expected.empty()) {
            // The taps beyond the row are valid here and sample its edge: still 200.
            EXPECT_NEAR(px[7], 200, 1) << c.name;
            EXPECT_NEAR(px[11], 200, 1) << c.name;
        } else {
            for (size_t i = 0; i < px.size(); ++i) {
                EXPECT_NEAR(px[i], c.expected[i], 1) << c.name << " byte " << i;
            }
        }
        release_hud_texture(source);
        release_hud_texture(target);
    }
}

// --- whole frames -----------------------------------------------------------------------------------------

// The layers' colours by panel and layer, premultiplied; and the layers that cast a shadow of their own.
struct Fill {
    // Both maps are keyed by panel and layer index in the layout's order. Every layer the renderer
    // caches needs a colour here, since paint_cache and cpu_frame look it up with at(), which
    // throws on a missing one.
    std::map<std::pair<int32_t, int32_t>, Rgba> colours;
    std::map<std::pair<int32_t, int32_t>, Rgba> shadows;  // grows 80 units right and down
};

void clear_to(gpu::CommandBuffer* cb, PortHudTexture& t, int32_t w, int32_t h, const Rgba& c) {
    ensure_hud_texture(t, w, h, gpu::TextureFormat::kR8G8B8A8Unorm);
    clear_hud_texture(cb, t.texture, c.data());
}

// The renderer's cache after a frame rendered the layers, given the test's colours: each cached layer's
// texture the size of its item and margin at scale V, in its colour, with no glow and the test's shadow
// where it gives one; and every group to be composed again. The layers' content hashes stand, so that the
// next frame of the same design renders none of them again and composes the groups from these colours.
void paint_cache(const Fill& f, double v) {
    PortHudRenderer&    r  = hud_renderer();
    gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
    for (auto& [key, entry] : r.layers) {
        ASSERT_NE(entry.hash, 0u) << "a layer the frame did not render: the next frame would render it again";
        // The key holds the panel from bit 40 up and the layer in the 20 bits from bit 20; the
        // lowest 20 bits are dropped. Thus (1 << 40) + (1 << 20) gives panel 1, layer 1.
        const auto    at = std::pair{int32_t(key >> 40), int32_t((key >> 20) & 0xFFFFF)};
        // Read before the texture is cleared, and used again below, where the shadow has to be the
        // main texture's size plus its growth.
        const int32_t w = entry.main.width, h = entry.main.height;
        clear_to(cb, entry.main, w, h, f.colours.at(at));
        release_hud_texture(entry.glow);
        entry.hasGlow = false;
        entry.glowPad = 0;
        if (const auto s = f.shadows.find(at); s != f.shadows.end()) {
            // 80 units at a scale of 1/4 are 20 pixels, the same reach that cpu_frame adds to the
            // shadow's box in units.
            const int32_t grow = int32_t(80 * v);
            clear_to(cb, entry.shadow, w + grow, h + grow, s->second);
            entry.hasShadow = true;
        } else {
            release_hud_texture(entry.shadow);
            entry.hasShadow = false;
        }
    }
    for (PortHudGroup& group : r.groups) {
        group.hash = 0;
    }
    finish(cb);
}

// Two panels; "q" comes first by its z. Every edge is a multiple of 4 units, a whole pixel at V = 1/4. The
// glass shape changes from frame to frame on its own.
const char* const kLayout =
    R"({"version":3,"screen":1080,"panels":[)"
    R"({"id":"p","ax":"left","ay":"top","x":40,"y":20,"w":200,"h":100,"opacity":0.75,"layers":[)"
    R"({"rect":true,"x":0,"y":0,"w":120,"h":60},)"
    R"({"rect":true,"x":60,"y":32,"w":100,"h":48,"blend":"add"},)"
    R"({"rect":true,"x":80,"y":8,"w":60,"h":80,"opacity":0.6},)"
    R"({"rect":true,"x":8,"y":40,"w":40,"h":40,"wipe":1,"reveal":1},)"
    R"({"slot":"minimap","x":150,"y":0,"w":40,"h":40}]},)"
    R"({"id":"q","ax":"left","ay":"top","x":100,"y":60,"w":100,"h":100,"z":-1,"layers":[)"
    R"({"rect":true,"blend":"add"},{"shape":true,"x":20,"y":20,"w":40,"h":40,"glass":0.5}]}]})";

// The same layout with a shape that stays the same from frame to frame, which the cache renders once.
std::string still_layout() {
    std::string       layout = kLayout;
    const std::string glass  = R"(,"glass":0.5)";
    // With this part gone no layer changes by itself, so the colours from paint_cache last into
    // the next frame. If kLayout lost that exact text, erase would throw std::out_of_range.
    layout.erase(layout.find(glass), glass.size());
    return layout;
}

// Panel 0 is "p" and 1 is "q", by their place in the layout and not by the order they are drawn
// in. Being premultiplied, no channel is larger than its alpha. The minimap slot, layer 4 of "p",
// has no entry because it is not cached.
Fill colours_of_the_layout() {
    Fill f;
    f.colours[{0, 0}] = {0.8f, 0.1f, 0.1f, 0.8f};
    f.colours[{0, 1}] = {0.0f, 0.3f, 0.1f, 0.4f};
    f.colours[{0, 2}] = {0.1f, 0.1f, 0.6f, 1.0f};
    f.colours[{0, 3}] = {0.5f, 0.5f, 0.0f, 0.5f};
    f.shadows[{0, 3}] = {0.0f, 0.0f, 0.0f, 0.6f};
    f.colours[{1, 0}] = {0.2f, 0.0f, 0.2f, 0.3f};
    f.colours[{1, 1}] = {0.1f, 0.5f, 0.5f, 0.6f};
    return f;
}

// Rounds to what an 8-bit channel can hold: 0.33 is 84.15 of 255 and becomes 84 / 255. The clamp
// also gives additive drawing its ceiling at 1.
float q8(float v) {
    return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

// The frame worked out on the CPU: each group composed into a transparent texture of 8-bit channels,
// then laid on the target at its panel's opacity.
std::vector<uint8_t> cpu_frame(const PortHudPainter& painter, const std::vector<PortHudPaintItem>& items,
                               const Fill& f, int32_t width, int32_t height, double q, const Rgba& under) {
    // Panel order, elements and groups are taken from the renderer's last frame, so the same
    // design has to be drawn before this is called. What gets compared is therefore the blending,
    // not how the layers were sorted into groups.
    const PortHudRenderer& r = hud_renderer();
    std::vector<Rgba>      target(size_t(width) * height,
                                  {q8(under[0]), q8(under[1]), q8(under[2]), q8(under[3])});
    // Tests a pixel's centre in design units. Pixel 10 has its centre at 10.5 / 0.25 = 42 and lies
    // in a panel starting at 40; pixel 9, at 38, does not. The far edges are left out, so boxes
    // that touch do not share a pixel.
    auto                   inside = [&](double px, double py, double x, double y, double w, double h) {
        const double ux = px / q, uy = py / q;
        return ux >= x && ux < x + w && uy >= y && uy < y + h;
    };
    for (const int32_t p : r.panelOrder) {
        const double alpha = painter.panelPlaces[size_t(p)].alpha;
        for (const PortHudElement& e : r.panelElements[size_t(p)]) {
            // An element without a group has no composed texture to lay down. The compared frames
            // set no drawer for native slots, so nothing is missing from the result.
            if (e.group < 0) {
                continue;
            }
            const bool additive = r.groups[size_t(e.group)].additive;
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    Rgba         g = {0, 0, 0, 0};
                    for (const PortHudPaintItem& item : items) {
                        if (item.panel != p || r.slotGroups[size_t(p)][size_t(item.layer)] != e.group) {
                            continue;
                        }
                        const auto   key = std::pair{item.panel, item.layer};
                        const double o   = item.ownAlpha;
                        // The cached texture begins a margin before the item. Only the matrix's
                        // shift is used, so this holds for layouts like the one above, whose items
                        // are not turned.
                        const double ix = item.matrix.tx - item.margin, iy = item.matrix.ty - item.margin;
                        if (const auto s = f.shadows.find(key);
                            s != f.shadows.end() && inside(px, py, ix, iy, item.w + 2 * item.margin + 80,
                                                           item.h + 2 * item.margin + 80)) {
                            const float a = float(o);
                            // The shadow falls only on what the group already shows: it is
                            // weighted by the group's alpha, and that alpha is left as it is. Over
                            // an empty pixel it gives nothing; a black shadow of 0.6 turns a
                            // channel of 0.8 into 0.32.
                            for (int c = 0; c < 3; ++c) {
                                g[c] = q8(q8(s->second[c]) * a * g[3] + g[c] * (1 - q8(s->second[3]) * a));
                            }
                        }
                        if (!inside(px, py, ix, iy, item.w + 2 * item.margin, item.h + 2 * item.margin)) {
                            continue;
                        }
                        const Rgba& c = f.colours.at(key);
                        const bool  add =
                            json_member(painter.layout->panels[size_t(p)].layers[size_t(item.layer)].json,
                                        "blend")
                                .text == "add";
                        // Each draw lands in 8-bit channels, as the group texture keeps them.
                        const float ca = q8(c[3]) * float(o);
                        for (int k = 0; k < 4; ++k) {
                            // Where the first two layers of "p" overlap, adding gives an alpha of
                            // 0.4 + 0.8, cut to 1, while laying over would give 0.4 + 0.8 * 0.6 =
                            // 0.88.
                            const float s = q8(c[k]) * float(o);
                            g[k]          = q8(add ? s + g[k] : s + g[k] * (1 - ca));
                        }
                    }
                    Rgba& t = target[size_t(y) * width + x];
                    for (int k = 0; k < 4; ++k) {
                        g[k] = q8(g[k]);
                    }
                    // The panel's opacity is applied once, to the finished group, so layers that
                    // overlap do not show through each other as the panel fades. Scaling all four
                    // channels is right because they are premultiplied.
                    const float ga = g[3] * float(alpha);
                    for (int k = 0; k < 4; ++k) {
                        const float s = g[k] * float(alpha);
                        t[k]          = q8(additive ? t[k] + s : s + t[k] * (1 - ga));
                    }
                }
            }
        }
    }
    std::vector<uint8_t> out;
    for (const Rgba& t : target) {
        for (int k = 0; k < 4; ++k) {
            out.push_back(uint8_t(std::lround(q8(t[k]) * 255)));
        }
    }
    return out;
}

// The painter keeps a pointer to the design's layout, so the design is declared first and
// destroyed last. The target is released in the destructor, which has to run while the presenter
// is still up, before TearDown.
struct Scene {
    ~Scene() { release_hud_texture(target); }
    std::unique_ptr<HudTestDesign>  design;
    std::unique_ptr<PortHudPainter> painter;
    PortHudTexture                  target;
    Fill                            colours;
};

constexpr int32_t kWidth = 480, kHeight = 270;  // V = Q = 1/4

void clear_target(Scene& s, const Rgba& under) {
    EXPECT_TRUE(ensure_hud_texture(s.target, kWidth, kHeight, gpu::TextureFormat::kR8G8B8A8Unorm));
    gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
    clear_hud_texture(cb, s.target.texture, under.data());
    finish(cb);
}

std::unique_ptr<Scene> scene_with(const Rgba& under, const std::string& layout = kLayout) {
    auto s     = std::make_unique<Scene>();
    s->design  = load_test_design(layout.c_str());
    s->painter = std::make_unique<PortHudPainter>();
    hud_painter_set_layout(*s->painter, &s->design->layout);
    // 270 pixels for the layout's 1080 units make the scale 1/4: panel "p" at 40, 20 of 200 by 100
    // units covers 50 by 25 pixels from 10, 5.
    hud_painter_set_screen(*s->painter, kWidth, kHeight);
    s->colours = colours_of_the_layout();
    clear_target(*s, under);
    return s;
}

// The key names the design for the layer cache: frames with the same key reuse its layers, another
// key empties it first.
void draw_frame(Scene& s, uint64_t key = 1) {
    const float         picture[4] = {0, 0, float(kWidth), float(kHeight)};
    gpu::CommandBuffer* cb         = gpu::acquire_command_buffer(presenter_device());
    draw_hud(cb, s.target.texture, false, kWidth, kHeight, picture, *s.painter, s.painter->values, {}, key,
             false, {});
    finish(cb);
}

void expect_same_frame(const std::vector<uint8_t>& gpu_px, const std::vector<uint8_t>& cpu_px) {
    ASSERT_EQ(gpu_px.size(), cpu_px.size());
    int32_t off = 0;
    for (size_t i = 0; i < gpu_px.size(); ++i) {
        // Differences of one level pass as rounding. Every larger one is counted, but only the
        // first eight are written out, so a wholly wrong frame does not flood the log.
        if (std::abs(int(gpu_px[i]) - int(cpu_px[i])) > 1 && off++ < 8) {
            ADD_FAILURE() << "pixel " << (i / 4) % kWidth << ", " << (i / 4) / kWidth << " channel " << i % 4
                          << ": " << int(gpu_px[i]) << " on the GPU, " << int(cpu_px[i]) << " worked out";
        }
    }
    EXPECT_EQ(off, 0);
}

TEST_F(HudRendererGpu, GroupsComposeOverAddAndInsideAsTheCpuDoes) {
    // No channel lands half-way between two 8-bit levels, where the GPU and the CPU may round apart.
    const Rgba under = {0.1f, 0.2f, 0.33f, 1.0f};
    auto       s     = scene_with(under, still_layout());
    // This frame is there to fill the cache with layers and their hashes. Its picture is thrown
    // away by the clear below, since the second frame would otherwise be laid over it.
    draw_frame(*s);
    paint_cache(s->colours, 0.25);
    clear_target(*s, under);
    const uint64_t renders = hud_renderer().layerRenders;
    draw_frame(*s);
    // If a layer had been rendered again, its real content would have replaced the test's colour
    // and the comparison below would mean nothing.
    EXPECT_EQ(hud_renderer().layerRenders, renders) << "the test's colours stood";
    const std::vector<uint8_t> shown = read(s->target.texture);
    const std::vector<uint8_t> expected =
        cpu_frame(*s->painter, build_panel_items(*s->painter, {}), s->colours, kWidth, kHeight, 0.25, under);
    expect_same_frame(shown, expected);
    // Something of each panel shows: not a frame that left the target as it was.
    EXPECT_NE(shown[(size_t(10) * kWidth + 20) * 4], uint8_t(std::lround(under[0] * 255)));
}

// A native slot drawn as one opaque rectangle over its box, through the front end's draw list.
void draw_slot_box(const PortHudLayout&, const PortHudLayer&, const PortHudSlotFrame& frame,
                   const PortHudSnapshot&) {
    // The matrix already holds target pixels while width and height are in units, so only the size
    // is scaled: 40 units become 10 pixels.
    draw_fill_rect(float(frame.matrix.tx), float(frame.matrix.ty), float(frame.width * frame.scale),
                   float(frame.height * frame.scale), rgb_colour(0x20e040, 1), 0);
}

TEST_F(HudRendererGpu, ANativeSlotDrawsOverItsPanelsEarlierLayers) {
    auto s                                = scene_with({0, 0, 0, 1});
    hud_renderer_calls().draw_native_slot = &draw_slot_box;
    draw_frame(*s);
    const std::vector<uint8_t> shown = read(s->target.texture);
    // The slot's box: (150, 0) in the panel at (40, 20), 40 units square: pixels 47.5 to 57.5 and 5 to 15.
    const auto at = [&](int x, int y) { return &shown[(size_t(y) * kWidth + x) * 4]; };
    // All three pixels lie wholly inside the box. Columns 47 and 57 are cut by its edges at 47.5
    // and 57.5 and are left out.
    for (const auto& [x, y] : {std::pair{48, 5}, {52, 9}, {56, 14}}) {
        EXPECT_NEAR(at(x, y)[0], 0x20, 1) << x << ", " << y;
        EXPECT_NEAR(at(x, y)[1], 0xe0, 1) << x << ", " << y;
        EXPECT_NEAR(at(x, y)[2], 0x40, 1) << x << ", " << y;
    }
    // Panel "p" reaches to pixel 60, so this point also catches a slot that spills over its own
    // box within the panel.
    EXPECT_NE(at(59, 14)[1], 0xe0) << "beside the box";
}

TEST_F(HudRendererGpu, AnUnchangedItemRendersOnceAndAnAnimatedOneEveryFrame) {
    auto           s       = scene_with({0, 0, 0, 1});
    // The counter belongs to the renderer and runs on, so the test counts from where it stands.
    const uint64_t before  = hud_renderer().layerRenders;
    const auto     renders = [&] { return hud_renderer().layerRenders - before; };
    draw_frame(*s);
    // Four layers of "p" and two of "q". The next frame adds one for the glass shape, and the new
    // key adds all six again: 6, 7, 13.
    EXPECT_EQ(renders(), 6u) << "every layer but the native slot";
    draw_frame(*s);
    EXPECT_EQ(renders(), 7u) << "only the glass shape again";
    draw_frame(*s, 2);
    EXPECT_EQ(renders(), 13u) << "a new design key starts afresh";
    // Six and not twelve: the layers under the old key were dropped when the key changed.
    EXPECT_EQ(hud_renderer().layers.size(), 6u);
    EXPECT_EQ(hud_renderer().layers.count(hud_item_key(1, 1, 0)), 1u);
}

// A frame that builds its hit list keeps each panel's box as it placed it, for the popups placed by a panel.
TEST_F(HudRendererGpu, AFrameWithItsHitsKeepsEachPanelsBox) {
    auto                s          = scene_with({0, 0, 0, 1});
    const float         picture[4] = {0, 0, float(kWidth), float(kHeight)};
    gpu::CommandBuffer* cb         = gpu::acquire_command_buffer(presenter_device());
    draw_hud(cb, s->target.texture, false, kWidth, kHeight, picture, *s->painter, s->painter->values, {}, 1,
             true, {});
    finish(cb);
    ASSERT_FALSE(hud_hits().empty());
    for (int panel = 0; panel < 2; ++panel) {
        SCOPED_TRACE(panel);
        PortHudRect placed, kept;
        ASSERT_TRUE(hud_panel_box(*s->painter, panel, placed));
        // The frame's kept box is compared exactly with the one the painter works out now, as
        // nothing has moved in between.
        ASSERT_TRUE(hud_hit_panel_box(panel, kept));
        EXPECT_EQ(kept.x, placed.x);
        EXPECT_EQ(kept.y, placed.y);
        EXPECT_EQ(kept.w, placed.w);
        EXPECT_EQ(kept.h, placed.h);
    }
    PortHudRect none;
    EXPECT_FALSE(hud_hit_panel_box(2, none)) << "the layout has two panels";
    EXPECT_FALSE(hud_hit_panel_box(-1, none));
    clear_hud_hits();
    EXPECT_FALSE(hud_hit_panel_box(0, none)) << "no frame's hits, no boxes";
}

TEST_F(HudRendererGpu, APreviewDrawsItsDesignOverItsPicture) {
    auto                 s = scene_with({0, 0, 0, 1}, still_layout());
    // One even colour, so stretching 8 by 8 pixels over the whole target gives the same green
    // everywhere, however it is sampled, and the CPU can start from {0, 1, 0, 1}.
    std::vector<uint8_t> picture(8 * 8 * 4);
    for (size_t i = 0; i < picture.size(); i += 4) {
        picture[i + 1] = 255;  // green
        picture[i + 3] = 255;
    }
    PortHudSnapshot       snapshot;
    PortHudPreviewRequest request;
    request.width         = kWidth;
    request.height        = kHeight;
    // The request holds plain pointers to the painter, its values, the snapshot and the pixels;
    // all of them have to outlive both previews.
    request.painter       = s->painter.get();
    request.values        = &s->painter->values;
    request.snapshot      = &snapshot;
    request.loadCount     = 1;
    request.pixels        = picture.data();
    request.pictureWidth  = 8;
    request.pictureHeight = 8;
    request.pictureId     = 7;
    const auto preview    = [&] {
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
        draw_hud_preview(cb, s->target.texture, kWidth, kHeight, request);
        finish(cb);
    };
    preview();
    paint_cache(s->colours, 0.25);
    // No clear is needed between the two previews, since the picture covers the target before the
    // design is laid on it.
    preview();
    const std::vector<uint8_t> shown    = read(s->target.texture);
    const std::vector<uint8_t> expected = cpu_frame(*s->painter, build_panel_items(*s->painter, snapshot),
                                                    s->colours, kWidth, kHeight, 0.25, {0, 1, 0, 1});
    expect_same_frame(shown, expected);
    EXPECT_EQ(hud_renderer().hiddenOverride, nullptr);
    EXPECT_EQ(hud_renderer().lastKey, hud_design_frame_key(1, true));
}

TEST_F(HudRendererGpu, ThePresentersStopLeavesNoHudObject) {
    auto s = scene_with({0, 0, 0, 1});
    draw_frame(*s);
    // Released by hand while the device that made it still exists; the scene's own destructor runs
    // only after the presenter was stopped and started again.
    release_hud_texture(s->target);
    PortHudRenderer& r = hud_renderer();
    // Without a filled cache the checks for emptiness below would pass without showing anything.
    ASSERT_FALSE(r.layers.empty());
    stop_gpu_presenter();
    for (gpu::GraphicsPipeline* p : r.pipelines) {
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_TRUE(r.layers.empty());
    EXPECT_TRUE(r.groups.empty());
    EXPECT_EQ(r.white.texture, nullptr);
    for (const PortHudTexture& level : r.blurLevels) {
        EXPECT_EQ(level.texture, nullptr);
    }
    EXPECT_EQ(r.frameCounter, 0u);
    EXPECT_EQ(r.layerRenders, 0u);
    // With the mark cleared, the next presenter gets its pipelines made afresh.
    EXPECT_FALSE(r.tried);
    // Leaves a running presenter for TearDown to stop, as in the other tests.
    ASSERT_TRUE(test_support::start_presenter_for_test());
}

}  // namespace

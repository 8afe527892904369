// The GPU presenter on lavapipe without a window: the resolve and compose passes against the palette lookup
// on the CPU, the palette sent only when it changed, the scale pass at 1:1 and x2, the HUD refill, the fence
// ring's settings, the GPU check and the render log.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/gpu/gpu.h"
#include "port/hd/port_hd_pass.h"
#include "port/start/port_layers.h"
#include "port/window/port_gpu_check.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace gpu = plat::gpu;

using test_support::presenter_storage_with;
using test_support::read_presenter_texture;

std::string file_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    plat::read_file(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A palette of 256 distinct colours (4 bytes each), different per seed.
std::vector<uint8_t> test_palette(uint32_t seed) {
    std::vector<uint8_t> p = test_support::pattern_bytes(1024, seed);
    for (int i = 0; i < 256; ++i) {
        p[i * 4]     = static_cast<uint8_t>(i);
        p[i * 4 + 3] = 0x5A;  // never read: the presenter writes its own alpha
    }
    return p;
}

std::vector<uint8_t> cpu_lookup(const std::vector<uint8_t>& indexes, const std::vector<uint8_t>& palette) {
    std::vector<uint8_t> out(indexes.size() * 4);
    for (size_t i = 0; i < indexes.size(); ++i) {
        std::memcpy(&out[i * 4], &palette[indexes[i] * 4], 3);
        out[i * 4 + 3] = 255;
    }
    return out;
}

// The scale pass into a texture of its own at w x h with a given view.
std::vector<uint8_t> scaled(const PortGpuPresentView& view, uint32_t w, uint32_t h) {
    return test_support::draw_into_new_texture(w, h, [&](gpu::CommandBuffer* cb, gpu::Texture* target) {
        EXPECT_TRUE(draw_game_picture(cb, target, w, h, view, false));
    });
}

// A layer that only insets the window's view.
LayerDescriptor inset_layer(void (*view)(float w, float h, float* x, float* y, float* aw, float* ah)) {
    return {"test inset", 10,      0,      [] { return true; }, view, nullptr, nullptr, nullptr,
            nullptr,      nullptr, nullptr};
}

// The layer registry emptied for a test and given back as it was, with whatever layers the program
// registered.
struct LayersKept {
    std::vector<const LayerDescriptor*> before;
    LayersKept() {
        for (int i = 0; i < layer_count(); ++i) {
            before.push_back(layer_at(i));
        }
        clear_layers();
    }
    ~LayersKept() {
        clear_layers();
        for (const LayerDescriptor* l : before) {
            register_layer(l);
        }
    }
};

class GpuPresenter : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gpu_check();
        // Under the validation run the presenter's device is a debug one, and every message fails the test.
        ASSERT_TRUE(test_support::start_presenter_for_test());
        set_art_softness(0);
    }
    void TearDown() override {
        for (gpu::Buffer* b : buffers_) {
            gpu::release_buffer(presenter_device(), b);
        }
        set_gpu_scene_outputs({});
        stop_gpu_presenter();
        reset_gpu_check();
        set_front_frame_open(false);
        set_frames_in_flight(2);
        set_art_softness(0);
    }
    gpu::Buffer* keep(gpu::Buffer* b) {
        buffers_.push_back(b);
        return b;
    }
    // Presents the frame without a window and waits for it (the check makes the present wait).
    void present(const std::vector<uint8_t>& indexes, const uint8_t* cover, int w, int h,
                 const std::vector<uint8_t>& palette, bool changed, bool check = false) {
        ASSERT_TRUE(gpu_present(indexes.data(), cover, w, h, palette.data(), changed, false, check));
        gpu::wait_for_idle(presenter_device());
    }
    PortGpuPresentView plain_view(int w, int h, bool cover) {
        PortGpuPresentView view;
        view.hasCover = cover;
        build_present_view(nullptr, w, h, &view);
        view.source = gpu_presenter().frameTexture;
        view.width  = w;
        view.height = h;
        return view;
    }

    test_support::TestDataFolder data_;
    std::vector<gpu::Buffer*>    buffers_;
};

TEST_F(GpuPresenter, ResolveEqualsThePaletteLookupAndComposeTakesTheScenesCoveredIndexes) {
    const int                  w = 96, h = 40;
    const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 11);
    const std::vector<uint8_t> palette = test_palette(3);
    present(indexes, nullptr, w, h, palette, true);
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(indexes, palette));

    // A cover mask without the scene's shown buffer counts for nothing: the frame resolves alone.
    std::vector<uint8_t> cover(size_t(w) * h, 0);
    for (size_t i = 0; i < cover.size(); i += 3) {
        cover[i] = 1;
    }
    present(indexes, cover.data(), w, h, palette, false);
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(indexes, palette));

    // A shown buffer smaller than the frame does not either.
    const std::vector<uint8_t> shown = test_support::pattern_bytes(size_t(w) * h, 12);
    PortGpuSceneOutputs        scene;
    scene.shown     = keep(presenter_storage_with(shown));
    scene.shownSize = static_cast<uint32_t>(shown.size()) - 1;
    set_gpu_scene_outputs(scene);
    present(indexes, cover.data(), w, h, palette, false);
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(indexes, palette));

    scene.shownSize = static_cast<uint32_t>(shown.size());
    set_gpu_scene_outputs(scene);
    present(indexes, cover.data(), w, h, palette, false);
    std::vector<uint8_t> expected = indexes;
    for (size_t i = 0; i < cover.size(); ++i) {
        if (cover[i] != 0) {
            expected[i] = shown[i];
        }
    }
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(expected, palette));
}

// In full colour the covered pixels are the scene's RGB words (red in the low byte), whatever its 8-bit
// picture holds there; the others go through the palette.
TEST_F(GpuPresenter, TheFullColourComposeTakesTheScenesRgbWhereCoveredAndThePaletteElsewhere) {
    const int                  w = 83, h = 21;  // rows of an odd width
    const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 41);
    const std::vector<uint8_t> palette = test_palette(5);
    const std::vector<uint8_t> shown   = test_support::pattern_bytes(size_t(w) * h, 42);
    const std::vector<uint8_t> rgb     = test_support::pattern_bytes(size_t(w) * h * 4, 43);
    std::vector<uint8_t>       cover   = test_support::pattern_bytes(size_t(w) * h, 44);
    for (uint8_t& c : cover) {
        c = c < 100 ? 0 : c;  // some uncovered, the covered ones with any non-zero byte
    }
    PortGpuSceneOutputs scene;
    scene.shown        = keep(presenter_storage_with(shown));
    scene.shownSize    = static_cast<uint32_t>(shown.size());
    scene.shownRgb     = keep(presenter_storage_with(rgb));
    scene.shownRgbSize = static_cast<uint32_t>(rgb.size());
    scene.fullColour   = true;
    set_gpu_scene_outputs(scene);
    present(indexes, cover.data(), w, h, palette, true);
    std::vector<uint8_t> expected = cpu_lookup(indexes, palette);
    for (size_t i = 0; i < cover.size(); ++i) {
        if (cover[i] != 0) {
            std::memcpy(&expected[i * 4], &rgb[i * 4], 3);
        }
    }
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), expected);

    // Without full colour the same buffers give the scene's indexes through the palette.
    scene.fullColour = false;
    set_gpu_scene_outputs(scene);
    present(indexes, cover.data(), w, h, palette, false);
    std::vector<uint8_t> composed = indexes;
    for (size_t i = 0; i < cover.size(); ++i) {
        if (cover[i] != 0) {
            composed[i] = shown[i];
        }
    }
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(composed, palette));
}

// A present of the frame the last present composed, under the same scene outputs, cover and palette, finds
// its picture in the frame texture (a still game presents one frame pass after pass). The scene's RGB is
// rewritten behind the presenter's back to show what was composed: the same frame keeps the old picture,
// and each change that makes another picture brings the new RGB in.
TEST_F(GpuPresenter, AFrameComposedBeforeIsKeptUntilTheFrameCoverPaletteOrSceneChanges) {
    const int            w = 64, h = 24;
    std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 61);
    std::vector<uint8_t> palette = test_palette(7);
    std::vector<uint8_t> cover   = test_support::pattern_bytes(size_t(w) * h, 62);
    for (uint8_t& c : cover) {
        c = c < 128 ? 0 : 1;
    }
    std::vector<uint8_t> rgb = test_support::pattern_bytes(size_t(w) * h * 4, 63);
    PortGpuSceneOutputs  scene;
    scene.shown        = keep(presenter_storage_with(std::vector<uint8_t>(size_t(w) * h, 0)));
    scene.shownSize    = uint32_t(w * h);
    scene.shownRgb     = keep(presenter_storage_with(rgb));
    scene.shownRgbSize = uint32_t(w * h * 4);
    scene.fullColour   = true;
    set_gpu_scene_outputs(scene);
    const auto expected = [&] {
        std::vector<uint8_t> out = cpu_lookup(indexes, palette);
        for (size_t i = 0; i < cover.size(); ++i) {
            if (cover[i] != 0) {
                std::memcpy(&out[i * 4], &rgb[i * 4], 3);
            }
        }
        return out;
    };
    // The scene's RGB rewritten in place: the outputs stay the ones the presenter was given.
    uint32_t   seed    = 70;
    const auto rewrite = [&] {
        rgb                      = test_support::pattern_bytes(rgb.size(), ++seed);
        gpu::Device*         dev = presenter_device();
        gpu::TransferBuffer* t =
            gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, uint32_t(rgb.size()));
        ASSERT_NE(t, nullptr);
        std::memcpy(gpu::map_transfer_buffer(dev, t, false), rgb.data(), rgb.size());
        gpu::unmap_transfer_buffer(dev, t);
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        gpu::upload_to_buffer(copy, {t, 0}, {scene.shownRgb, 0, uint32_t(rgb.size())}, false);
        gpu::end_copy_pass(copy);
        test_support::finish_on_presenter(cb);
        gpu::release_transfer_buffer(dev, t);
    };
    present(indexes, cover.data(), w, h, palette, true);
    ASSERT_EQ(read_presenter_texture(gpu_presenter().frameTexture), expected());

    struct Change {
        const char*           what;
        std::function<bool()> apply;  // true: the palette changed
    };
    const Change changes[] = {
        {"the scene's outputs given again",
         [&] {
             set_gpu_scene_outputs(scene);
             return false;
         }},
        {"one index",
         [&] {
             indexes[w * 5 + 7] ^= 0x11;
             return false;
         }},
        {"the palette",
         [&] {
             palette = test_palette(8);
             return true;
         }},
        {"the cover",
         [&] {
             cover[3] ^= 1;
             mark_cover_dirty();
             return false;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::vector<uint8_t> before = read_presenter_texture(gpu_presenter().frameTexture);
        rewrite();
        present(indexes, cover.data(), w, h, palette, false);
        EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), before)
            << "the same frame was composed again";
        const bool palette_changed = change.apply();
        present(indexes, cover.data(), w, h, palette, palette_changed);
        EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), expected());
    }
}

TEST_F(GpuPresenter, ThePaletteIsSentOnlyWhenItChangedAndAgainAfterARestart) {
    const int                  w = 64, h = 16;
    const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 5);
    std::vector<uint8_t>       palette = test_palette(1);
    const uint64_t             before  = palette_upload_count();
    // The first present sends it even when the caller says nothing changed.
    present(indexes, nullptr, w, h, palette, false);
    EXPECT_EQ(palette_upload_count(), before + 1);
    present(indexes, nullptr, w, h, palette, false);
    present(indexes, nullptr, w, h, palette, false);
    EXPECT_EQ(palette_upload_count(), before + 1);
    // A palette changed without telling the presenter keeps showing the old colours: proof it was not sent.
    std::vector<uint8_t> changed = test_palette(2);
    present(indexes, nullptr, w, h, changed, false);
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(indexes, palette));
    present(indexes, nullptr, w, h, changed, true);
    EXPECT_EQ(palette_upload_count(), before + 2);
    EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(indexes, changed));

    stop_gpu_presenter();
    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    present(indexes, nullptr, w, h, changed, false);
    EXPECT_EQ(palette_upload_count(), before + 3);
}

TEST_F(GpuPresenter, ASizeChangeRemakesTheFrameObjectsAndSendsTheCoverAgain) {
    const std::vector<uint8_t> palette = test_palette(4);
    const std::vector<uint8_t> shown(848 * 8, 7);
    PortGpuSceneOutputs        scene;
    scene.shown     = keep(presenter_storage_with(shown));
    scene.shownSize = static_cast<uint32_t>(shown.size());
    set_gpu_scene_outputs(scene);
    for (int w : {640, 848, 640}) {
        const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * 8, uint32_t(w));
        std::vector<uint8_t>       cover(size_t(w) * 8, 0);
        cover[1] = 1;
        // The mask was not marked dirty since the last present: only the size change sends it again.
        present(indexes, cover.data(), w, 8, palette, false);
        EXPECT_EQ(gpu_presenter().frameWidth, w);
        std::vector<uint8_t> expected = indexes;
        expected[1]                   = 7;
        EXPECT_EQ(read_presenter_texture(gpu_presenter().frameTexture), cpu_lookup(expected, palette)) << w;
    }
}

TEST_F(GpuPresenter, TheScalePassAtOneToOneIsTheResolvedFrameAndAtTwiceItsBlocksAreFlat) {
    const int                  w = 80, h = 48;
    const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 21);
    const std::vector<uint8_t> palette = test_palette(8);
    present(indexes, nullptr, w, h, palette, true);
    const std::vector<uint8_t> resolved = read_presenter_texture(gpu_presenter().frameTexture);
    const PortGpuPresentView   view     = plain_view(w, h, false);
    EXPECT_FALSE(view.moved);
    EXPECT_FALSE(view.hasGround);
    EXPECT_EQ(scaled(view, w, h), resolved);

    const std::vector<uint8_t> twice = scaled(view, 2 * w, 2 * h);
    int                        wrong = 0;
    for (int y = 0; y < 2 * h; ++y) {
        for (int x = 0; x < 2 * w; ++x) {
            const uint8_t* got  = &twice[(size_t(y) * 2 * w + x) * 4];
            const uint8_t* want = &resolved[(size_t(y / 2) * w + x / 2) * 4];
            wrong += std::memcmp(got, want, 4) != 0;
        }
    }
    EXPECT_EQ(wrong, 0);

    // The art filter at its softest blends neighbouring texels instead.
    set_art_softness(3);
    const std::vector<uint8_t> soft = scaled(view, 2 * w, 2 * h);
    EXPECT_NE(soft, twice);
}

// A still view at its frame's size lands in the window texel for texel, at the letterbox's place inside a
// layer's inset view, with black around it: as the moving views' pass draws the same view unmoved.
TEST_F(GpuPresenter, AStillViewAtItsSizeIsItsFrameInTheWindowWithBlackAround) {
    const int                  w = 80, h = 48;
    const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 33);
    present(indexes, nullptr, w, h, test_palette(14), true);
    const std::vector<uint8_t>   resolved = read_presenter_texture(gpu_presenter().frameTexture);
    static const LayerDescriptor inset =
        inset_layer([](float, float, float* x, float* y, float* aw, float* ah) {
            *x  = 7.5f;
            *y  = 3;
            *aw = 80;
            *ah = 48;
        });
    LayersKept kept;
    ASSERT_TRUE(register_layer(&inset));
    const uint32_t           ww = w + 20, wh = h + 9;
    const PortGpuPresentView still = plain_view(w, h, false);
    PortGpuPresentView       moved = still;
    moved.moved                    = true;
    const auto window              = [&](const PortGpuPresentView& view) {
        return test_support::draw_into_new_texture(ww, wh, [&](gpu::CommandBuffer* cb, gpu::Texture* target) {
            const GpuRect r = draw_window_picture(cb, target, ww, wh, w, h, view, false);
            EXPECT_EQ(r.x, 7.0f);
            EXPECT_EQ(r.y, 3.0f);
            EXPECT_EQ(r.w, float(w));
        });
    };
    for (int softness : {0, 3}) {
        set_art_softness(softness);
        const std::vector<uint8_t> shown = window(still);
        EXPECT_EQ(shown, window(moved)) << "softness " << softness;
        int wrong = 0;
        for (uint32_t y = 0; y < wh; ++y) {
            for (uint32_t x = 0; x < ww; ++x) {
                const bool     inside   = x >= 7 && x < 7 + w && y >= 3 && y < 3 + h;
                const uint8_t  black[4] = {0, 0, 0, 255};
                const uint8_t* want     = inside ? &resolved[(size_t(y - 3) * w + (x - 7)) * 4] : black;
                wrong += std::memcmp(&shown[(size_t(y) * ww + x) * 4], want, 4) != 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "softness " << softness;
    }
}

// A still view has a scale pass of its own: it draws what the moving views' pass draws for the same view
// moved nowhere, at the frame's size, magnified, shrunk and stretched, with the art filter off and on.
TEST_F(GpuPresenter, AStillViewIsScaledAsTheMovingViewsPassScalesItUnmoved) {
    const int                  w = 80, h = 48;
    const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 31);
    present(indexes, nullptr, w, h, test_palette(12), true);
    const PortGpuPresentView still = plain_view(w, h, false);
    ASSERT_TRUE(is_still_view(still));
    PortGpuPresentView moved = still;
    moved.moved              = true;
    ASSERT_FALSE(is_still_view(moved));
    const uint32_t sizes[][2] = {
        {w, h}, {2 * w, 2 * h}, {3 * w / 2, 3 * h / 2}, {w / 2 + 7, h / 2 + 3}, {3 * w, h}};
    for (int softness : {0, 1, 3}) {
        set_art_softness(softness);
        for (const auto& size : sizes) {
            const std::vector<uint8_t> flat = scaled(still, size[0], size[1]);
            EXPECT_EQ(flat, scaled(moved, size[0], size[1]))
                << size[0] << " x " << size[1] << ", softness " << softness;
            // The picture is the frame's, not the target's black.
            size_t lit = 0;
            for (size_t i = 0; i < flat.size(); i += 4) {
                lit += (flat[i] | flat[i + 1] | flat[i + 2]) != 0;
            }
            EXPECT_GT(lit, flat.size() / 8) << size[0] << " x " << size[1];
        }
    }
    // A transition of the HUD is no still view either.
    PortGpuPresentView fading = still;
    fading.hudAlpha           = 0.5f;
    EXPECT_FALSE(is_still_view(fading));
    PortGpuPresentView sliding = still;
    sliding.hudShift           = 0.25f;
    EXPECT_FALSE(is_still_view(sliding));
}

TEST_F(GpuPresenter, PixelsUnderTheHudAreFilledFromTheMapAboveOrBlack) {
    const int w = 32, h = 40;
    // Every pixel its row's colour, so that a sample says which row it came from.
    std::vector<uint8_t> indexes(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        std::memset(&indexes[size_t(y) * w], 10 + y, size_t(w));
    }
    const std::vector<uint8_t> palette = test_palette(9);
    std::vector<uint8_t>       cover(size_t(w) * h, 1);
    std::vector<uint8_t>       hud(size_t(w) * h, 0);
    // A panel over rows 0 to 5 (nothing above it) and a band over rows 24 to 29.
    for (int y = 0; y < h; ++y) {
        if (y <= 5 || (y >= 24 && y <= 29)) {
            std::memset(&hud[size_t(y) * w], 1, size_t(w));
        }
    }
    PortGpuSceneOutputs scene;
    scene.shown     = keep(presenter_storage_with(indexes));
    scene.shownSize = static_cast<uint32_t>(indexes.size());
    set_gpu_scene_outputs(scene);
    mark_cover_dirty();
    present(indexes, cover.data(), w, h, palette, true);

    PortGpuPresentView view        = plain_view(w, h, true);
    view.moved                     = true;
    view.hasHud                    = true;
    view.hudMask                   = keep(presenter_storage_with(hud));
    view.hudAlpha                  = 0;  // the panels faded out: what shows is the refill under them
    const std::vector<uint8_t> out = scaled(view, w, h);
    for (int y = 0; y < h; ++y) {
        int source = y;
        if (y <= 5) {
            source = -1;
        } else if (y >= 24 && y <= 29) {
            const int k = y - 23;  // the first map row above is 23, k rows up; the sample is k further
            source      = std::max(y - 2 * k, 0);
        }
        const uint8_t* got = &out[size_t(y) * w * 4];
        if (source < 0) {
            EXPECT_EQ(got[0] | got[1] | got[2], 0) << "row " << y;
        } else {
            EXPECT_EQ(std::memcmp(got, &palette[size_t(10 + source) * 4], 3), 0) << "row " << y;
        }
    }
    // At full opacity the panels show over the refill as the frame has them.
    view.hudAlpha                    = 1;
    const std::vector<uint8_t> shown = scaled(view, w, h);
    EXPECT_EQ(shown, cpu_lookup(indexes, palette));
}

// The HD pass of a zoomed frame shows the ground layer where the render view leaves the map: the HD step
// draws it first and hands it over, the palette lookup of the scene's ground map; a frame not zoomed, the
// layer off or a ground map short of its size give none.
TEST_F(GpuPresenter, AZoomedHdFrameGetsTheGroundLayerDrawnFirst) {
    const uint32_t             gw = 24, gh = 16;
    const std::vector<uint8_t> ground  = test_support::pattern_bytes(size_t(gw) * gh, 21);
    const std::vector<uint8_t> palette = test_palette(4);
    present(test_support::pattern_bytes(32 * 20, 22), nullptr, 32, 20, palette, true);  // the palette goes up
    PortGpuPresenter& p = gpu_presenter();
    p.groundWidth       = gw;
    p.groundRows        = gh;
    const struct {
        const char* name;
        bool        zoomed;
        bool        on;
        uint32_t    map_size;
        bool        given;
    } cases[] = {{"zoomed", true, true, gw * gh, true},
                 {"not zoomed", false, true, gw * gh, false},
                 {"layer off", true, false, gw * gh, false},
                 {"short ground map", true, true, gw * gh - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortGpuSceneOutputs scene;
        scene.groundMap     = keep(presenter_storage_with(ground));
        scene.groundMapSize = c.map_size;
        set_gpu_scene_outputs(scene);
        p.groundOn = c.on;
        PortHdPassInputs in;
        in.zoomed              = c.zoomed;
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
        add_ground_hd_input(cb, &in);
        gpu::Fence* f = gpu::submit_and_acquire_fence(cb);
        EXPECT_TRUE(gpu::wait_for_fences(presenter_device(), true, &f, 1));
        gpu::release_fence(presenter_device(), f);
        if (!c.given) {
            EXPECT_EQ(in.ground, nullptr);
            EXPECT_EQ(in.ground_width, 0u);
            continue;
        }
        ASSERT_NE(in.ground, nullptr);
        EXPECT_EQ(in.ground, p.groundTexture);
        EXPECT_EQ(in.ground_width, gw);
        EXPECT_EQ(read_presenter_texture(in.ground), cpu_lookup(ground, palette));
    }
    p.groundOn    = false;
    p.groundWidth = p.groundRows = 0;
}

TEST_F(GpuPresenter, TheCheckCountsAWrongPaletteEntryAndTheRenderLogSaysSo) {
    const int            w = 40, h = 20;
    std::vector<uint8_t> indexes(size_t(w) * h, 1);
    indexes[size_t(3) * w + 7]         = 200;
    indexes[size_t(5) * w + 2]         = 200;
    const std::vector<uint8_t> palette = test_palette(6);
    for (int i = 0; i < 3; ++i) {
        present(indexes, nullptr, w, h, palette, i == 0, true);
    }
    GpuCheckTotals t = gpu_check_totals();
    EXPECT_EQ(t.frames, 3u);
    EXPECT_EQ(t.mismatched, 0u);
    std::string log = file_text(data_ / "vantrell_render.log");
    EXPECT_EQ(log.rfind("renderer=vulkan\ndevice=", 0), 0u) << log;
    EXPECT_NE(log.find("check frames=3 mismatched=0 pixels=0\n"), std::string::npos) << log;

    set_gpu_check_palette_fault(200);
    present(indexes, nullptr, w, h, palette, false, true);
    present(indexes, nullptr, w, h, palette, false, true);
    t = gpu_check_totals();
    EXPECT_EQ(t.frames, 5u);
    EXPECT_EQ(t.mismatched, 2u);
    EXPECT_EQ(t.pixels, 4u);
    char first[160];
    std::snprintf(first, sizeof first, "frame 3 at 7,3: index 200 is %02X%02X%02X, the GPU gave %02X%02X%02X",
                  palette[800], palette[801], palette[802], palette[800] ^ 0xFF, palette[801], palette[802]);
    EXPECT_STREQ(t.first, first);
    log = file_text(data_ / "vantrell_render.log");
    EXPECT_NE(log.find(std::string("check frames=5 mismatched=2 pixels=4 first=") + first + "\n"),
              std::string::npos)
        << log;
    uint32_t frames = 0, mismatched = 0;
    gpu_check_counts(&frames, &mismatched);
    EXPECT_EQ(frames, 5u);
    EXPECT_EQ(mismatched, 2u);

    // A part run without the program's start (a benchmark's) has no data folder: the log goes nowhere then,
    // never into the folder the run started from.
    const test_support::TempFolder started_in;
    const std::filesystem::path    was = std::filesystem::current_path();
    std::filesystem::current_path(started_in.path());
    set_data_folder("");
    present(indexes, nullptr, w, h, palette, false, true);
    set_data_folder(data_.path());
    std::filesystem::current_path(was);
    EXPECT_EQ(gpu_check_totals().frames, 6u);
    EXPECT_FALSE(plat::path_exists(started_in / "vantrell_render.log"));
    EXPECT_EQ(file_text(data_ / "vantrell_render.log"), log)
        << "the folder's log is as the last frame left it";
}

TEST_F(GpuPresenter, TheRenderLogIsWrittenForTheFirstSixteenFramesThenEvery256th) {
    const int                  w = 16, h = 8;
    const std::vector<uint8_t> indexes(size_t(w) * h, 3);
    const std::vector<uint8_t> palette = test_palette(2);
    const uint32_t             start   = gpu_check_totals().log_writes;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(gpu_present(indexes.data(), nullptr, w, h, palette.data(), i == 0, false, true));
    }
    // 16 first frames, then frame 256.
    EXPECT_EQ(gpu_check_totals().log_writes - start, 17u);
    // The first 16 differing frames write it too, whatever their number.
    set_gpu_check_palette_fault(3);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(gpu_present(indexes.data(), nullptr, w, h, palette.data(), false, false, true));
    }
    EXPECT_EQ(gpu_check_totals().log_writes - start, 17u + 16u);
}

TEST_F(GpuPresenter, CoveredPixelsAreComparedUnlessTheGpuDrawsTheScene) {
    const int                  w = 24, h = 8;
    const std::vector<uint8_t> indexes(size_t(w) * h, 4);
    const std::vector<uint8_t> shown(size_t(w) * h, 9);
    std::vector<uint8_t>       cover(size_t(w) * h, 0);
    cover[0] = cover[5]                = 1;
    const std::vector<uint8_t> palette = test_palette(12);
    PortGpuSceneOutputs        scene;
    scene.shown     = keep(presenter_storage_with(shown));
    scene.shownSize = static_cast<uint32_t>(shown.size());
    set_gpu_scene_outputs(scene);
    present(indexes, cover.data(), w, h, palette, true, true);
    GpuCheckTotals t = gpu_check_totals();
    EXPECT_EQ(t.composed, 1u);
    EXPECT_EQ(t.covered, 2u);
    EXPECT_EQ(t.pixels, 2u);  // the scene's index shows there, not the frame's

    scene.sceneOnGpu = true;
    set_gpu_scene_outputs(scene);
    present(indexes, cover.data(), w, h, palette, false, true);
    t = gpu_check_totals();
    EXPECT_EQ(t.mismatched, 1u);
    EXPECT_EQ(t.covered, 4u);
}

// While the GPU draws the scene the check compares only the pixels it does not cover, so a checked present
// reads back only the rows from the first to the last holding such a pixel (none when the cover is whole),
// and still finds a wrong colour there; otherwise it reads back the whole frame.
TEST_F(GpuPresenter, ACheckedPresentReadsBackOnlyTheRowsTheSceneLeavesUncovered) {
    const int                  w = 24, h = 8;
    const std::vector<uint8_t> shown(size_t(w) * h, 9);
    const std::vector<uint8_t> palette = test_palette(14);
    std::vector<uint8_t>       indexes(size_t(w) * h, 4);
    std::vector<uint8_t>       cover(size_t(w) * h, 1);
    for (int y = 2; y <= 4; ++y) {
        cover[size_t(y) * w + 3 + y] = 0;
    }
    indexes[size_t(3) * w + 6] = 200;  // uncovered
    indexes[size_t(6) * w + 1] = 200;  // covered
    PortGpuSceneOutputs scene;
    scene.shown     = keep(presenter_storage_with(shown));
    scene.shownSize = static_cast<uint32_t>(shown.size());
    struct Case {
        const char* what;
        bool        on_gpu;
        bool        all_covered;
        uint64_t    rows_read;
        uint64_t    wrong_pixels;
    };
    const Case cases[] = {
        {"the scene on the GPU", true, false, 3, 1},
        {"the whole frame covered", true, true, 0, 0},
        // Covered pixels compared too: the scene's index shows there, not the frame's.
        {"the scene on the processor", false, false, 8, uint64_t{w} * h - 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_gpu_check();
        set_gpu_check_palette_fault(200);
        scene.sceneOnGpu = c.on_gpu;
        set_gpu_scene_outputs(scene);
        std::vector<uint8_t> covered = cover;
        if (c.all_covered) {
            std::fill(covered.begin(), covered.end(), uint8_t{1});
        }
        present(indexes, covered.data(), w, h, palette, true, true);
        const GpuCheckTotals t = gpu_check_totals();
        EXPECT_EQ(t.frames, 1u);
        EXPECT_EQ(t.read_back, c.rows_read * w * 4);
        EXPECT_EQ(t.pixels, c.wrong_pixels);
    }
    set_gpu_check_palette_fault(-1);
}

TEST_F(GpuPresenter, FrameScreenshotsAreThePictureInPngOrBmp) {
    const int                  w = 20, h = 10;
    const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 31);
    const std::vector<uint8_t> palette = test_palette(13);
    for (const char* name : {"shot.PNG", "shot.bmp", "shot.png.txt"}) {
        const std::string path = data_ / name;
        request_frame_screenshot(path.c_str());
        EXPECT_TRUE(frame_screenshot_pending());
        present(indexes, nullptr, w, h, palette, true);
        bool     ok = false;
        uint32_t sw = 0, sh = 0;
        ASSERT_TRUE(poll_frame_screenshot(&ok, &sw, &sh)) << name;
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(sw, uint32_t(w));
        EXPECT_EQ(sh, uint32_t(h));
        EXPECT_FALSE(poll_frame_screenshot(&ok, &sw, &sh));
        const std::string bytes = file_text(path);
        const bool        png   = std::string(name) == "shot.PNG";
        EXPECT_EQ(bytes.substr(0, png ? 4 : 2), png ? std::string("\x89PNG") : std::string("BM")) << name;
        plat::remove_file(path);
    }
    // Without a window a window screenshot cannot be taken, and says so.
    request_window_screenshot((data_ / "window.png").c_str());
    present(indexes, nullptr, w, h, palette, false);
    bool     ok = true;
    uint32_t sw = 0, sh = 0;
    EXPECT_TRUE(poll_window_screenshot(&ok, &sw, &sh));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(plat::file_exists(data_ / "window.png"));
}

TEST(GpuPresenterImage, SavedImagesKeepRedAndBlueInTheirPlaces) {
    test_support::TempFolder folder;
    const uint8_t            rgba[8] = {200, 100, 50, 255, 1, 2, 3, 255};
    const uint8_t            bgra[8] = {50, 100, 200, 255, 3, 2, 1, 255};
    for (bool in_bgra : {false, true}) {
        const std::string path = folder.path() + (in_bgra ? "b.bmp" : "a.bmp");
        ASSERT_TRUE(save_rgba_image(in_bgra ? bgra : rgba, 2, 1, path, in_bgra));
        SDL_Surface* s = SDL_LoadBMP(path.c_str());
        ASSERT_NE(s, nullptr) << SDL_GetError();
        uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(*static_cast<uint32_t*>(s->pixels) & 0xFFFFFF, s->format, &r, &g, &b);
        EXPECT_EQ(r, 200);
        EXPECT_EQ(g, 100);
        EXPECT_EQ(b, 50);
        SDL_FreeSurface(s);
    }
    EXPECT_FALSE(save_rgba_image(rgba, 0, 1, folder.path() + "c.png", false));
    EXPECT_FALSE(save_rgba_image(rgba, 2, 1, folder.path() + "missing/c.png", false));
    EXPECT_FALSE(plat::file_exists(folder.path() + "missing/c.png"));
}

TEST_F(GpuPresenter, FramesAheadAreClampedAndWaitWhileTheFrontEndsFrameIsOpen) {
    struct Case {
        int asked, got;
    };
    for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{9, 3}}) {
        set_frames_in_flight(c.asked);
        EXPECT_EQ(frames_in_flight(), c.got) << c.asked;
    }
    set_frames_in_flight(2);
    set_front_frame_open(true);
    set_frames_in_flight(3);
    EXPECT_EQ(frames_in_flight(), 2);
    apply_pending_present_settings();
    EXPECT_EQ(frames_in_flight(), 3);
    // Submitting more frames than are allowed in flight keeps working through the ring.
    set_front_frame_open(false);
    set_frames_in_flight(1);
    const std::vector<uint8_t> indexes(64, 1), palette = test_palette(1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(gpu_present(indexes.data(), nullptr, 8, 8, palette.data(), true, false, false));
    }
    EXPECT_GE(take_gpu_wait_ms(), 0.0);
    EXPECT_EQ(take_gpu_wait_ms(), 0.0);
    // Without a window there is no swapchain: no vsync to speak of.
    EXPECT_FALSE(presenter_has_vsync());
}

TEST(GpuPresenterStart, AnUnknownDriverFailsWithTheReasonAndLeavesNothingRunning) {
    test_support::pin_lavapipe();
    test_support::TestDataFolder data;
    EXPECT_FALSE(start_gpu_presenter(nullptr, "direct3d12", false));
    EXPECT_EQ(std::string(presenter_error_text()).rfind("no device: ", 0), 0u) << presenter_error_text();
    EXPECT_FALSE(gpu_presenter_running());
    EXPECT_STREQ(gpu_driver_name(), "none");
    EXPECT_EQ(presenter_command_buffer(), nullptr);
    const std::vector<uint8_t> indexes(64, 1), palette(1024, 0);
    EXPECT_FALSE(gpu_present(indexes.data(), nullptr, 8, 8, palette.data(), true, false, false));
}

TEST(GpuPresenterGeometry, TheLetterboxFillsMatchingShapesAndFloorsItsOffsets) {
    struct Case {
        float   ww, wh, fw, fh;
        GpuRect want;
        float   fit_x, fit_y;  // fit_rect keeps the offsets unrounded
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}, 0, 0},
        {1280, 960, 640, 480, {0, 0, 1280, 960}, 0, 0},
        {1280, 1024, 640, 480, {0, 32, 1280, 960}, 0, 32},     // bars above and below
        {1920, 1080, 640, 480, {240, 0, 1440, 1080}, 240, 0},  // bars left and right
        {1001, 750, 640, 480, {0, 0, 1000, 750}, 0.5f, 0},     // 0.0013 off the frame's shape: a bar
        {1000, 751, 640, 480, {0, 0, 1000, 750}, 0, 0.5f},
        {1921, 1080, 1712, 480, {0, 271, 1921, 538}, 0, 271},  // a wide view: floor(1921 / 1712 * 480)
        {800, 600, 0, 480, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const GpuRect r = letterbox_rect(c.ww, c.wh, c.fw, c.fh);
        const GpuRect f = fit_rect(c.ww, c.wh, c.fw, c.fh);
        SCOPED_TRACE(std::to_string(int(c.ww)) + "x" + std::to_string(int(c.wh)));
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
        EXPECT_EQ(f.x, c.fit_x);
        EXPECT_EQ(f.y, c.fit_y);
        EXPECT_EQ(f.w, r.w);
        EXPECT_EQ(f.h, r.h);
    }
    // A width-to-height ratio within 1e-4 of the frame's fills the window completely, without rounding.
    const GpuRect near = letterbox_rect(1280.05f, 960, 640, 480);
    EXPECT_EQ(near.w, 1280.05f);
    EXPECT_EQ(near.h, 960.0f);
}

TEST(GpuPresenterGeometry, ALayersViewInsetsTheLetterbox) {
    static const LayerDescriptor inset =
        inset_layer([](float w, float h, float* x, float* y, float* aw, float* ah) {
            *x  = 100.5f;
            *y  = 10;
            *aw = w - 200;
            *ah = h - 20;
        });
    LayersKept restore;
    ASSERT_TRUE(register_layer(&inset));
    const GpuRect r = letterbox_rect(840, 500, 640, 480);
    EXPECT_EQ(r.x, 100.0f);  // floor(0 + 100.5)
    EXPECT_EQ(r.y, 10.0f);
    EXPECT_EQ(r.w, 640.0f);
    EXPECT_EQ(r.h, 480.0f);
}

}  // namespace

namespace {

TEST(GpuPresenterGeometry, TheSceneStepFollowsTheZoomAndKeepsBuffersWithinTheirSide) {
    // VANTRELL_SCENE_STEP is not set in the tests: the step comes from the zoom over the window's scale.
    ASSERT_EQ(std::getenv("VANTRELL_SCENE_STEP"), nullptr);
    struct Case {
        int   w, h;
        float zoom_out;
        int   step;
    };
    for (const Case c : {Case{640, 480, 1, 1}, Case{640, 480, 3.9f, 1}, Case{640, 480, 4, 2},
                         Case{640, 480, 8, 4}, Case{640, 480, 16, 8}, Case{640, 480, 1000, 8},
                         Case{20000, 480, 1, 4}, Case{640, 70000, 1, 16}, Case{200000, 480, 1, 16}}) {
        EXPECT_EQ(scene_step(c.w, c.h, c.zoom_out), c.step) << c.w << "x" << c.h << " at " << c.zoom_out;
    }
}

}  // namespace

// A frame through the presenter in HD on lavapipe: the scene's primitive with HD art taken out of the
// classic scene, its art loaded from the Vividset install and uploaded, and the presenter's HD step showing
// the classic frame scaled up with the HD sprite over it; with hd off again the classic frame is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_renderer.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_hd_tunables.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/port/hd/hd_demo_edition.h"
#include "tests/port/hd/hd_scene_builder.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"

namespace {

namespace gpu = plat::gpu;

std::vector<uint8_t> read_back(gpu::Texture* texture) {
    gpu::Device*         dev  = presenter_device();
    const uint32_t       w    = gpu::texture_width(texture);
    const uint32_t       h    = gpu::texture_height(texture);
    gpu::TransferBuffer* t    = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kDownload, w * h * 4);
    gpu::CommandBuffer*  cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*       copy = gpu::begin_copy_pass(cb);
    gpu::download_from_texture(copy, {texture, 0, 0, w, h}, {t, 0, 0, 0});
    gpu::end_copy_pass(copy);
    gpu::Fence* f = gpu::submit_and_acquire_fence(cb);
    EXPECT_TRUE(gpu::wait_for_fences(dev, true, &f, 1));
    gpu::release_fence(dev, f);
    const auto*          p = static_cast<const uint8_t*>(gpu::map_transfer_buffer(dev, t, false));
    std::vector<uint8_t> out(p, p + w * h * 4);
    gpu::unmap_transfer_buffer(dev, t);
    gpu::release_transfer_buffer(dev, t);
    return out;
}

gpu::Buffer* storage_of(const std::vector<uint8_t>& bytes) {
    return test_support::storage_buffer(presenter_device(), bytes);
}

TEST(GpuHdFrame, ThePresentersHdStepShowsTheClassicFrameScaledWithTheHdSpriteOverIt) {
    test_support::pin_lavapipe();
    test_support::TempFolder tmp;
    ASSERT_TRUE(test_support::write_demo_hd_edition(tmp / "edition"));
    test_support::TestSettingsStore settings;
    test_support::TestDataFolder    data;
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
        set_scene_mode(kSceneModeScreen, true);
        ASSERT_TRUE(hd_can_draw());
        hd_tunables().fade = 0;
        set_hd_art(true);
        ASSERT_EQ(hd_tunables().hd, 1.0f);

        constexpr int              w = 160, h = 100;
        test_support::SceneBuilder scene;
        scene.add(kScenePrimFrame, 0, 0, 0);  // remapped through the table at 0
        // The art arrives from the loader thread: the primitive stays classic until it is there.
        std::vector<PortScenePrim> prims;
        for (int i = 0; i < 400 && hd_item_count() == 0; ++i) {
            gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
            prims                  = prepare_hd_frame_after(scene.list(), cb, 1.0 / 60);
            gpu::Fence* f          = gpu::submit_and_acquire_fence(cb);
            gpu::wait_for_fences(presenter_device(), true, &f, 1);
            gpu::release_fence(presenter_device(), f);
            if (hd_item_count() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ASSERT_EQ(hd_item_count(), 1u);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].kind, 0u) << "taken out of the classic scene";
        EXPECT_TRUE(hd_art_usable());

        const std::vector<uint8_t> indexes = test_support::pattern_bytes(size_t(w) * h, 5);
        std::vector<uint8_t>       palette = test_support::pattern_bytes(1024, 6);
        const std::vector<uint8_t> cover(size_t(w) * h, 1);
        PortGpuSceneOutputs        outputs;
        outputs.shown     = storage_of(indexes);
        outputs.shownSize = uint32_t(indexes.size());
        set_gpu_scene_outputs(outputs);
        ASSERT_TRUE(gpu_present(indexes.data(), cover.data(), w, h, palette.data(), true, false, false));
        gpu::Texture* hd = hd_frame_texture();
        ASSERT_NE(hd, nullptr);
        const int s = hd_frame_scale();
        EXPECT_EQ(gpu::texture_width(hd), uint32_t(w * s));
        EXPECT_EQ(gpu::texture_height(hd), uint32_t(h * s));
        const std::vector<uint8_t> got = read_back(hd);

        // Where the sprite lies the HD art shows; everywhere else the classic colours, exactly.
        int outside_wrong = 0, inside_changed = 0;
        for (int y = 0; y < h * s; ++y) {
            for (int x = 0; x < w * s; ++x) {
                const uint8_t* c       = &palette[size_t(indexes[size_t(y / s) * w + x / s]) * 4];
                const uint8_t* g       = &got[(size_t(y) * w * s + x) * 4];
                const bool     classic = g[0] == c[0] && g[1] == c[1] && g[2] == c[2] && g[3] == 255;
                // The demo's sprite lies around the primitive's place (100, 50) in game pixels.
                const bool near = x / s >= 60 && x / s < 140 && y / s >= 10 && y / s < 90;
                if (near) {
                    inside_changed += !classic;
                } else {
                    outside_wrong += !classic;
                }
            }
        }
        EXPECT_EQ(outside_wrong, 0);
        EXPECT_GT(inside_changed, 0);

        // The next frame of the same scene and palette fits nothing again.
        const PortHdFitCounts first = hd_colour_fit_counts();
        EXPECT_EQ(first.remap, 1u) << "the sprite's remap table";
        EXPECT_GE(first.fog, 1u);
        gpu::CommandBuffer* next = gpu::acquire_command_buffer(presenter_device());
        prims                    = prepare_hd_frame_after(scene.list(), next, 1.0 / 60);
        gpu::submit(next);
        ASSERT_TRUE(gpu_present(indexes.data(), cover.data(), w, h, palette.data(), true, false, false));
        EXPECT_EQ(hd_colour_fit_counts().remap, first.remap);
        EXPECT_EQ(hd_colour_fit_counts().fog, first.fog);
        palette[40] ^= 0xFF;  // a new palette fits the table again
        next  = gpu::acquire_command_buffer(presenter_device());
        prims = prepare_hd_frame_after(scene.list(), next, 1.0 / 60);
        gpu::submit(next);
        ASSERT_TRUE(gpu_present(indexes.data(), cover.data(), w, h, palette.data(), true, false, false));
        EXPECT_EQ(hd_colour_fit_counts().remap, first.remap + 1);
        EXPECT_EQ(hd_colour_fit_counts().fog, first.fog + 1);

        // A zoomed scene places its items by its camera from the scene's origin and its zoom.
        PortSceneList zoomed = scene.list();
        zoomed.renderView    = 1;
        zoomed.originX       = 64;
        zoomed.originY       = 32;
        zoomed.viewX         = 100.5;
        zoomed.viewY         = 40;
        zoomed.viewScale     = 2;
        next                 = gpu::acquire_command_buffer(presenter_device());
        prims                = prepare_hd_frame_after(zoomed, next, 1.0 / 60);
        gpu::submit(next);
        EXPECT_TRUE(hd_frame_view().zoomed);
        EXPECT_EQ(hd_frame_view().view_x, 36.5);
        EXPECT_EQ(hd_frame_view().view_y, 8.0);
        EXPECT_EQ(hd_frame_view().zoom, 2.0);
        next  = gpu::acquire_command_buffer(presenter_device());
        prims = prepare_hd_frame_after(scene.list(), next, 1.0 / 60);
        gpu::submit(next);
        EXPECT_FALSE(hd_frame_view().zoomed);
        EXPECT_EQ(hd_frame_view().view_x, 0.0);
        EXPECT_EQ(hd_frame_view().zoom, 1.0);

        // A zoomed view's ground layer is the HD frame's to draw (the HD step hands it to the HD pass): the
        // present view draws no ground of its own under an HD frame.
        PortGpuPresenter&          p      = gpu_presenter();
        const std::vector<uint8_t> ground = test_support::pattern_bytes(size_t(w) * h, 7);
        PortGpuSceneOutputs        under  = outputs;
        under.renderView                  = true;
        under.viewRect[2]                 = float(w);
        under.viewRect[3]                 = float(h);
        under.sceneOnGpu                  = true;
        under.groundMap                   = storage_of(ground);
        under.groundMapSize               = uint32_t(ground.size());
        set_gpu_scene_outputs(under);
        p.groundOn    = true;
        p.groundWidth = w;
        p.groundRows  = h;
        ASSERT_TRUE(gpu_present(indexes.data(), cover.data(), w, h, palette.data(), false, false, false));
        EXPECT_NE(hd_frame_texture(), nullptr);
        EXPECT_EQ(p.groundTexture, nullptr) << "a ground drawn under the HD frame";
        p.groundOn    = false;
        p.groundWidth = p.groundRows = 0;
        set_gpu_scene_outputs(outputs);
        gpu::release_buffer(presenter_device(), under.groundMap);

        // hd off, without a fade: the classic frame is shown again.
        hd_tunables().hd       = 0;
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
        prims                  = prepare_hd_frame_after(scene.list(), cb, 1.0 / 60);
        gpu::submit(cb);
        EXPECT_EQ(prims[0].kind, scene.prims[0].kind);
        EXPECT_FALSE(hd_art_usable());
        ASSERT_TRUE(gpu_present(indexes.data(), cover.data(), w, h, palette.data(), false, false, false));
        EXPECT_EQ(hd_frame_texture(), nullptr);
        set_gpu_scene_outputs({});
        gpu::release_buffer(presenter_device(), outputs.shown);
        stop_gpu_presenter();
    });
}

}  // namespace

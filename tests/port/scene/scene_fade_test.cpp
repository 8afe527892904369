// While HD art fades the GPU scene runs twice in one recording: over the list's own primitives, whose shown
// screen it keeps in the fade copy (the classic frame the fade lays over the HD one, the sprites the HD
// renderer took still in it), then over the primitives as the HD renderer rewrote them. Both pictures are
// the C++ reference's, in 8 bits and in full colour, at two screen sizes (the second grows the copy) and
// for a zoomed view (whose shown screen is the screen the HUD pass drew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/sprites/grpblit.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_passes.h"
#include "port/scene/port_terrain_rings.h"
#include "port/window/port_present.h"
#include "tests/port/scene/full_scene_support.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = plat::gpu;
using scene_test::Picture;
using scene_test::Stage;

using test_support::read_buffer;

bool record_and_wait(gpu::Device* device, PortGpuScene& scene, const PortSceneList& list,
                     const uint8_t* palette, const PortScenePrim* fade_prims) {
    gpu::CommandBuffer* cb = gpu::acquire_command_buffer(device);
    if (cb == nullptr || !scene.record(list, cb, palette, fade_prims)) {
        if (cb != nullptr) {
            gpu::cancel(cb);
        }
        return false;
    }
    gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
    const bool  done  = fence != nullptr && gpu::wait_for_fences(device, true, &fence, 1);
    gpu::release_fence(device, fence);
    return done;
}

size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        n += a[i] != b[i];
    }
    return n + std::max(a.size(), b.size()) - std::min(a.size(), b.size());
}

class SceneFade : public ::testing::Test {
protected:
    void TearDown() override {
        set_render_view_tiles(0, 0, 0, 0);
        set_render_view_camera(0, 0, 1);
        set_frame_width(kept_width_);
    }

    // The engine's view of terrain with pictures (plain, mirrored, recoloured and one drawn over another)
    // on a screen `width` wide, recorded with GPU drawing off; `zoomed`, the pictures are drawn into the
    // render view's buffer, which the screen samples at a scale of 1.5.
    const PortSceneList* record_view(Stage&, int width, bool zoomed) {
        set_frame_width(width);
        reset_scene_tileset();
        set_render_view_tiles(zoomed ? 64 : 0, zoomed ? 32 : 0, zoomed ? 20 : 0, zoomed ? 14 : 0);
        set_render_view_camera(zoomed ? 70.5 : 0, zoomed ? 41.25 : 0, zoomed ? 1.5 : 1);
        Picture              picture(64, 64,
                                     {scene_test::pattern_frame(23, 17, 6, 1), scene_test::pattern_frame(9, 30, 3, 2)});
        std::vector<uint8_t> recolour(256);
        for (size_t i = 0; i < recolour.size(); ++i) {
            recolour[i] = static_cast<uint8_t>(255 - i);
        }
        EXPECT_TRUE(begin_scene());
        scene_test::TerrainWorld::draw_terrain(96, 64);
        if (zoomed) {
            begin_render_view_scene();
        }
        const FrameRect whole{0, 0, 23, 17};
        const FrameRect tall{1, 4, 8, 20};
        for (int x = 10; x + 60 < width; x += 400) {
            draw_grp_frame(x, 20, picture.frame(0), &whole);
            draw_grp_frame_flipped(x + 40, 60, picture.frame(0), &whole);
            draw_grp_frame_recolour(x + 80, 100, picture.frame(1), &tall, recolour.data());
            draw_grp_frame(x + 85, 105, picture.frame(0), &whole);  // over the recoloured one
        }
        if (zoomed) {
            end_render_view_scene();
        }
        std::vector<uint8_t> mask(static_cast<size_t>(width) * scene_test::kHeight, 0);
        std::memset(mask.data(), 1, static_cast<size_t>(width) * scene_test::kViewRows);
        finish_scene_frame(mask.data(), width, scene_test::kHeight);
        return take_scene_list();
    }

    // The HD renderer's rewrite: every second picture taken out (kind word 0), the others marked with the
    // count of taken ones before them in the high half; `over_from` receives the primitive after the last
    // one taken, from which on classic drawing counts as drawn over the HD art.
    static std::vector<PortScenePrim> rewritten(const PortSceneList& list, uint32_t* over_from) {
        std::vector<PortScenePrim> prims(list.prims, list.prims + list.primCount);
        uint32_t                   taken = 0;
        uint32_t                   seen  = 0;
        for (uint32_t i = 0; i < prims.size(); ++i) {
            PortScenePrim& p = prims[i];
            if ((p.kind & 0xFF) == kScenePrimFrame && seen++ % 2 == 0) {
                p.kind = 0;
                ++taken;
                *over_from = i + 1;
            } else {
                p.kind = (p.kind & 0xFFFF) | taken << 16;
            }
        }
        EXPECT_GT(taken, 1u);
        return prims;
    }

    scene_test::TerrainWorld world_;
    int                      kept_width_ = [] {
        int w = 0, h = 0;
        frame_size(&w, &h);
        return w;
    }();
};

TEST_F(SceneFade, TheCopyKeepsTheClassicShownScreenAndTheRunEndsWithTheRewrittenPrimitives) {
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    PortGpuScene scene(kit.get());
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.full_ready());
    scene.set_fixed_time(1000);
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 37 + i / 4);
    }
    const struct {
        int  width;
        bool full;
        bool zoomed;
    } cases[]       = {{640, false, false}, {640, true, false}, {1712, false, false}, {1712, true, false},
                       {640, false, false}, {640, false, true}, {640, true, true}};
    uint32_t copies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << (c.full ? " full colour" : " 8-bit") << (c.zoomed ? " zoomed" : ""));
        Stage                stage(kSceneModeScreen, false, c.width);
        const PortSceneList* list = record_view(stage, c.width, c.zoomed);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->renderView, c.zoomed ? 1 : 0);
        // The marks the HD pass reads (the ranks, what lies over the HD art) are the rewritten list's.
        SceneMarks                       marks{0, true};
        const std::vector<PortScenePrim> prims = rewritten(*list, &marks.over_from);
        PortSceneList                    drawn = *list;
        drawn.prims                            = prims.data();
        SceneBuffers classic, hd;
        SceneLayout  layout;
        ASSERT_TRUE(run_reference_scene(*list, &classic, &layout, marks));
        ASSERT_TRUE(run_reference_scene(drawn, &hd, &layout, marks));
        EXPECT_EQ(layout.hud_run, c.zoomed) << "a zoomed view's shown screen is the screen the HUD pass drew";
        ASSERT_GT(differing(classic.shown, hd.shown), size_t{200}) << "the taken pictures showed";

        const uint8_t* full = c.full ? palette.data() : nullptr;
        scene.set_marks(marks);
        ASSERT_TRUE(record_and_wait(kit.get(), scene, *list, full, prims.data()));
        EXPECT_EQ(scene.ran_full(), c.full);
        EXPECT_EQ(scene.fade_copies(), ++copies);
        ASSERT_NE(scene.fade_copy_buffer(), nullptr);
        ASSERT_EQ(scene.fade_copy_size(), layout.shown_size);
        EXPECT_EQ(layout.shown_size, uint32_t(c.width) * scene_test::kHeight);
        // The copy holds the shown screen's palette indexes, in full colour too (the fade composes them).
        const std::vector<uint8_t> copy = read_buffer(kit.get(), scene.fade_copy_buffer(), layout.shown_size);
        EXPECT_EQ(differing(copy, classic.shown), size_t{0}) << "the copy is the classic shown screen";
        const std::vector<uint8_t> shown = read_buffer(kit.get(), scene.shown_buffer(), layout.shown_size);
        EXPECT_EQ(differing(shown, hd.shown), size_t{0}) << "the run ends with the rewritten primitives";
        const std::vector<uint8_t> touched =
            read_buffer(kit.get(), scene.touched_buffer(), layout.map_size * 5);
        EXPECT_EQ(differing(touched, hd.touched), size_t{0})
            << "the marks and planes are the rewritten list's";
        if (c.full) {
            FullColourPrep prep;
            SceneBuffers   hd_full;
            ASSERT_TRUE(run_reference_full_scene(drawn, palette.data(), 1000, &prep, &hd_full, &layout));
            const std::vector<uint8_t> rgb =
                read_buffer(kit.get(), scene.shown_rgb_buffer(), layout.shown_size * 4);
            ASSERT_EQ(rgb.size(), hd_full.shown_rgb.size());
            int off = 0;
            for (size_t i = 0; i < layout.shown_size; ++i) {
                const uint32_t g = full_test::rgb_word(rgb, i);
                const uint32_t r = full_test::rgb_word(hd_full.shown_rgb, i);
                for (int k = 0; k < 4; ++k) {
                    const int d = int((g >> (8 * k)) & 0xFF) - int((r >> (8 * k)) & 0xFF);
                    off += std::abs(d) > (k == 3 ? 0 : 1);
                }
            }
            EXPECT_EQ(off, 0) << "the RGB shown screen is the rewritten list's";
        }

        // Without a fade the scene runs once and copies nothing; the primitives on the device are known to
        // be the rewritten ones, so the list's own go up again where they differ.
        ASSERT_TRUE(record_and_wait(kit.get(), scene, *list, full, nullptr));
        EXPECT_EQ(scene.fade_copies(), copies);
        EXPECT_EQ(scene.fade_copy_buffer(), nullptr);
        EXPECT_EQ(scene.fade_copy_size(), 0u);
        const std::vector<uint8_t> again = read_buffer(kit.get(), scene.shown_buffer(), layout.shown_size);
        EXPECT_EQ(differing(again, classic.shown), size_t{0}) << "the list's own primitives drawn";
    }
}

}  // namespace

// The classic share of an SD/HD fade through the program's scene and presenter on lavapipe: the engine's
// view with one picture that has HD art (the demo's image 0 from the Vividset install) is run by the GPU
// scene, which, while the art fades, keeps its shown screen from before the HD renderer took the picture
// out; the presenter composes that copy into the classic frame the fade lays over the HD frame. So the
// picture fades out in its classic form while its HD form fades in, instead of vanishing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/sprites/grpblit.h"
#include "platform/folders.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_renderer.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_hd_tunables.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_hd_calls.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/port/hd/hd_demo_edition.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"

namespace {

namespace gpu = plat::gpu;
using scene_test::Picture;
using scene_test::Stage;

constexpr int kRows = scene_test::kHeight;

// One presented frame of the engine's view `width` wide: terrain and two pictures, the first named as the
// demo's image 0 (which has HD art), recorded with GPU drawing off so that the engine's own pixels are the
// whole classic frame; the GPU scene runs the list and the presenter presents. The engine's frame is kept
// in `engine`.
struct FadeStage {
    explicit FadeStage(int w) : width(w), stage(kSceneModeScreen, false, w) { set_frame_width(w); }
    ~FadeStage() { set_frame_width(kept_width); }

    bool frame(const std::vector<uint8_t>& palette) {
        reset_scene_tileset();
        Picture         picture(64, 64,
                                {scene_test::pattern_frame(23, 17, 6, 1), scene_test::pattern_frame(9, 30, 3, 2)});
        const FrameRect whole{0, 0, 23, 17};
        const FrameRect tall{1, 4, 8, 20};
        if (!begin_scene()) {
            return false;
        }
        scene_test::TerrainWorld::draw_terrain(96, 64);
        set_scene_source(0, 0, 64, 64);
        draw_grp_frame(100, 80, picture.frame(0), &whole);
        set_scene_source(-1, 0, 0, 0);
        draw_grp_frame(300, 150, picture.frame(1), &tall);
        std::vector<uint8_t> mask(size_t(width) * kRows, 0);
        std::memset(mask.data(), 1, size_t(width) * scene_test::kViewRows);
        finish_scene_frame(mask.data(), width, kRows);
        const PortSceneList* list = take_scene_list();
        if (list == nullptr || !run_gpu_scene(list, palette.data(), false)) {
            return false;
        }
        engine = stage.pixels();
        return gpu_present(engine.data(), mask.data(), width, kRows, palette.data(), true, false, false);
    }

    int width;
    int kept_width = [] {
        int w = 0, h = 0;
        frame_size(&w, &h);
        return w;
    }();
    scene_test::TerrainWorld world;
    Stage                    stage;
    std::vector<uint8_t>     engine;
};

// The classic frame in RGBA: the palette's colour of every engine pixel.
std::vector<uint8_t> classic_rgba(const std::vector<uint8_t>& engine, const std::vector<uint8_t>& palette) {
    std::vector<uint8_t> out(engine.size() * 4);
    for (size_t i = 0; i < engine.size(); ++i) {
        std::memcpy(&out[i * 4], &palette[size_t(engine[i]) * 4], 3);
        out[i * 4 + 3] = 255;
    }
    return out;
}

TEST(GpuHdFade, TheFadesClassicShareKeepsThePictureTheHdRendererTook) {
    test_support::TempFolder tmp;
    ASSERT_TRUE(test_support::write_demo_hd_edition(tmp / "edition"));
    test_support::TestSettingsStore settings;
    test_support::TestDataFolder    data;
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        ASSERT_TRUE(test_support::start_presenter_for_test());
        // The base is the classic frame scaled up (no HD terrain, whose water moves with the clock), so
        // that two frames of the same view draw the same HD frame.
        hd_tunables().terrain = 0;
        std::vector<uint8_t> palette(1024);
        for (size_t i = 0; i < palette.size(); ++i) {
            palette[i] = uint8_t(i * 37 + i / 4);
        }
        uint32_t copies = gpu_scene_fade_copies();
        for (const int w : {640, 848}) {
            SCOPED_TRACE(w);
            FadeStage stage(w);
            ASSERT_TRUE(hd_can_draw());
            hd_tunables().fade = 0;
            set_hd_art(true);
            ASSERT_EQ(hd_tunables().hd, 1.0f);
            // The art arrives from the loader thread: the picture stays classic until it is there.
            for (int i = 0; i < 400 && hd_item_count() == 0; ++i) {
                ASSERT_TRUE(stage.frame(palette));
                if (hd_item_count() == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            ASSERT_EQ(hd_item_count(), 1u);

            // No fade (the mix at 1): the scene runs once and keeps no copy; the fade has nothing to lay.
            ASSERT_TRUE(stage.frame(palette));
            EXPECT_EQ(hd_art_mix(), 1.0f);
            EXPECT_FALSE(hd_wants_classic_frame());
            EXPECT_FALSE(scene_hd_frame().wants_classic_frame);
            EXPECT_TRUE(scene_hd_frame().marks.under_planes) << "the frame made an HD item";
            EXPECT_EQ(gpu_scene_outputs().fadeCopy, nullptr);
            EXPECT_EQ(gpu_scene_fade_copies(), copies);
            ASSERT_NE(hd_frame_texture(), nullptr);
            const std::vector<uint8_t> hd = test_support::read_presenter_texture(hd_frame_texture());
            const std::vector<uint8_t> resolved =
                test_support::read_presenter_texture(gpu_presenter().frameTexture);
            const std::vector<uint8_t> classic = classic_rgba(stage.engine, palette);
            // The resolved frame lacks the picture the HD renderer took: there the classic frame differs.
            size_t taken = 0;
            for (size_t i = 0; i < classic.size(); i += 4) {
                taken += std::memcmp(&classic[i], &resolved[i], 3) != 0;
            }
            EXPECT_GT(taken, size_t{100}) << "the HD-taken picture's classic pixels";

            // Half way through a slow fade the scene keeps the classic shown screen and the presenter
            // composes it, the taken picture in it, into the classic frame the fade lays at its weight.
            hd_tunables().fade = 1000;
            hd_art_mix()       = 0.5f;
            ASSERT_TRUE(stage.frame(palette));
            ASSERT_TRUE(hd_art_fading());
            EXPECT_TRUE(hd_wants_classic_frame());
            EXPECT_TRUE(scene_hd_frame().wants_classic_frame) << "the scene draws by the hand-over's record";
            ASSERT_NE(gpu_scene_outputs().fadeCopy, nullptr);
            EXPECT_EQ(gpu_scene_outputs().fadeCopySize, uint32_t(w) * kRows);
            EXPECT_EQ(gpu_scene_fade_copies(), ++copies);
            gpu::Texture* faded = hd_fade_texture();
            ASSERT_NE(faded, nullptr);
            EXPECT_EQ(gpu::texture_width(faded), uint32_t(w)) << "remade at the frame's size";
            EXPECT_EQ(gpu::texture_height(faded), uint32_t(kRows));
            const std::vector<uint8_t> composed = test_support::read_presenter_texture(faded);
            EXPECT_TRUE(composed == classic) << "the composed classic frame holds the taken picture";
            ASSERT_NE(hd_frame_texture(), nullptr);
            const std::vector<uint8_t> got    = test_support::read_presenter_texture(hd_frame_texture());
            const float                weight = hd_blend_weight(hd_art_mix());
            EXPECT_NEAR(weight, 0.5f, 0.001f);
            const int s             = hd_frame_scale();
            int       off           = 0;
            int       mixed_picture = 0;
            for (int y = 0; y < kRows * s; ++y) {
                for (int x = 0; x < w * s; ++x) {
                    const size_t   at = (size_t(y) * w * s + x) * 4;
                    const uint8_t* c  = &classic[(size_t(y / s) * w + x / s) * 4];
                    const uint8_t* r  = &resolved[(size_t(y / s) * w + x / s) * 4];
                    bool           ok = got[at + 3] == 255;
                    for (int k = 0; k < 3; ++k) {
                        const float want = float(hd[at + k]) * (1 - weight) + float(c[k]) * weight;
                        ok               = ok && std::abs(float(got[at + k]) - want) <= 2.0f;
                    }
                    off += !ok;
                    mixed_picture += std::memcmp(c, r, 3) != 0 && std::memcmp(c, &hd[at], 3) != 0;
                }
            }
            EXPECT_EQ(off, 0) << "the HD frame at its weight, the classic frame with the picture at its";
            EXPECT_GT(mixed_picture, 100 * s * s) << "the taken picture's classic pixels share the frame";

            // Nothing to keep: the scene runs once and the fade, if any, lays the resolved frame.
            const struct {
                float       hd, mix, kinds;
                bool        fading;
                const char* what;
            } still[] = {
                {0, 0, 63, false, "the mix at 0: no HD art"},
                {1, 0.5f, 0, true, "fading with nothing taken out (hd.kinds 0)"},
                {1, 1, 63, false, "the mix at 1 again"},
            };
            for (const auto& c : still) {
                SCOPED_TRACE(c.what);
                hd_tunables().hd    = c.hd;
                hd_tunables().kinds = c.kinds;
                hd_art_mix()        = c.mix;
                ASSERT_TRUE(stage.frame(palette));
                EXPECT_EQ(hd_art_fading(), c.fading);
                EXPECT_FALSE(hd_wants_classic_frame());
                EXPECT_EQ(gpu_scene_outputs().fadeCopy, nullptr);
                EXPECT_EQ(gpu_scene_fade_copies(), copies);
            }
            EXPECT_EQ(hd_item_count(), 1u);
            hd_tunables().fade = 0;
        }
        hd_tunables().hd = 0;
        // The presenter's stop releases the copy and the composed frame with the scene and the renderer.
        stop_gpu_presenter();
        EXPECT_EQ(gpu_scene_outputs().fadeCopy, nullptr);
        EXPECT_EQ(gpu_scene_fade_copies(), 0u);
        EXPECT_EQ(hd_fade_texture(), nullptr);
    });
}

}  // namespace

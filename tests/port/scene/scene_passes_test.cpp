#include "port/scene/port_scene_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/map/Gamemap.h"
#include "engine/map/fog_shade.h"
#include "engine/map/light.h"
#include "engine/map/los.h"
#include "engine/map/terrain_view.h"
#include "engine/sprites/grpblit.h"
#include "engine/video/cacheblit.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_settings.h"
#include "port/formats/port_kovelblit.h"
#include "port/hd/port_hd_pass.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_check.h"
#include "port/view/port_camera.h"
#include "port/view/port_game_view.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"
#include "tests/port/scene/full_scene_support.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/data_folder.h"
#include "tests/support/fight_game.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/screen_fade.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_map.h"

namespace {

using scene_test::Picture;
using scene_test::Stage;

// A recording fake of the pass runner: what the plan asks, in order.
class PlanLog : public ScenePassSink {
public:
    void copy_prev(uint32_t offset, uint32_t size) override {
        calls.push_back("copy " + std::to_string(offset) + "+" + std::to_string(size));
    }
    void dispatch(SceneEntry entry, const SceneParams& params, const HudParams&, uint32_t,
                  uint32_t) override {
        static const char* const kNames[] = {"CSScene", "CSDistort", "CSShow", "CSHud", "CSFogLight"};
        std::string              call     = kNames[static_cast<int>(entry)];
        if (entry == SceneEntry::kScene) {
            call += " " + std::to_string(params.gFirst) + ".." + std::to_string(params.gLast) +
                    (params.gFromTerrain != 0 ? " terrain" : "");
        }
        if (entry == SceneEntry::kDistort) {
            call += " " + std::to_string(params.gPrim);
        }
        calls.push_back(call);
    }
    std::vector<std::string> calls;
};

// A list of the given primitives over a 640 x 400 view with a mask, binned as the recorder bins.
struct HandList {
    std::vector<PortScenePrim> prims;
    std::vector<uint32_t>      starts;
    std::vector<uint32_t>      bins;
    std::vector<uint8_t>       mask = std::vector<uint8_t>(640 * 480, 1);
    PortSceneList              list{};

    explicit HandList(std::vector<PortScenePrim> p) : prims(std::move(p)) {
        list.mode         = kSceneModeScreen;
        list.width        = 640;
        list.rows         = 400;
        list.height       = 480;
        list.step         = 1;
        list.outWidth     = 640;
        list.outRows      = 400;
        list.screenWidth  = 640;
        list.screenHeight = 480;
        list.screenRows   = 400;
        list.prims        = prims.data();
        list.primCount    = static_cast<uint32_t>(prims.size());
        list.mapPrimCount = static_cast<int32_t>(prims.size());
        list.viewMask     = mask.data();
        bin_scene_prims(prims.data(), 0, list.primCount, 640, 400, 1, 640, 400, &list.binsX, &list.binsY,
                        &starts, &bins);
        list.binStarts     = starts.data();
        list.binList       = bins.data();
        list.binListLength = static_cast<int32_t>(starts.back());
    }
    std::vector<std::string> plan() {
        SceneLayout layout;
        EXPECT_TRUE(scene_buffer_layout(list, &layout));
        PlanLog log;
        plan_scene_passes(list, layout, scene_base_params(list, layout), &log);
        return log.calls;
    }
};

PortScenePrim frame_at(uint32_t kind, int x, int y, int w, int h) {
    return PortScenePrim{kind, x, y, 0, 0, static_cast<uint32_t>(w) | static_cast<uint32_t>(h) << 16, 0, 0};
}

TEST(ScenePlan, PassesFollowTheDistortionsAndShareCopies) {
    using V = std::vector<std::string>;
    {
        HandList none(
            {frame_at(kScenePrimFrame, 10, 10, 20, 20), frame_at(kScenePrimFrame, 300, 200, 20, 20)});
        EXPECT_EQ(none.plan(), (V{"CSScene 0..2 terrain", "CSShow"}));
    }
    {
        // Two distortions far apart with nothing drawn between them: one copy of the map for both.
        HandList apart(
            {frame_at(kScenePrimFrame, 10, 10, 20, 20), frame_at(kScenePrimDistort, 300, 100, 16, 16),
             frame_at(kScenePrimDistort, 300, 300, 16, 16), frame_at(kScenePrimFrame, 20, 20, 8, 8)});
        const V plan = apart.plan();
        ASSERT_EQ(plan.size(), 6u);
        EXPECT_EQ(plan[0], "CSScene 0..1 terrain");
        EXPECT_EQ(plan[1].substr(0, 5), "copy ");
        EXPECT_EQ(plan[2], "CSDistort 1");
        EXPECT_EQ(plan[3], "CSDistort 2");
        EXPECT_EQ(plan[4], "CSScene 2..4");
        EXPECT_EQ(plan[5], "CSShow");
        // The copy takes whole 16-byte blocks of the rows the two reach.
        EXPECT_EQ(plan[1], "copy " + std::to_string(100 * 640) + "+" + std::to_string((316 - 100) * 640));
    }
    {
        // A picture drawn between them under the second's reach: the second needs a copy of its own.
        HandList between({frame_at(kScenePrimDistort, 300, 100, 16, 16),
                          frame_at(kScenePrimFrame, 290, 300, 8, 8),
                          frame_at(kScenePrimDistort, 300, 300, 16, 16)});
        const V  plan = between.plan();
        EXPECT_EQ(std::count_if(plan.begin(), plan.end(),
                                [](const std::string& c) { return c.rfind("copy", 0) == 0; }),
                  2);
        // Overlapping distortions cannot share one either; one at the first row reads the row above.
        HandList overlapping(
            {frame_at(kScenePrimDistort, 300, 100, 16, 16), frame_at(kScenePrimDistort, 310, 110, 16, 16)});
        const V o = overlapping.plan();
        EXPECT_EQ(
            std::count_if(o.begin(), o.end(), [](const std::string& c) { return c.rfind("copy", 0) == 0; }),
            2);
    }
}

// The map pass reads one bin for each group of 8 x 8 invocations (32 x 8 samples): a pass after a distortion
// starts on a group's corner of the bins' grid and still covers every sample its primitives reach.
TEST(ScenePlan, APassAfterADistortionStartsItsGroupsOnTheBinsGridAndCoversItsPictures) {
    struct Pass {
        uint32_t origin_x, origin_y, groups_x, groups_y;
    };
    class Passes : public ScenePassSink {
    public:
        void copy_prev(uint32_t, uint32_t) override {}
        void dispatch(SceneEntry entry, const SceneParams& params, const HudParams&, uint32_t groups_x,
                      uint32_t groups_y) override {
            if (entry == SceneEntry::kScene && params.gFromTerrain == 0) {
                later.push_back({params.gOrigin & 0xFFFF, params.gOrigin >> 16, groups_x, groups_y});
            }
        }
        std::vector<Pass> later;
    };
    const struct {
        int x, y, w, h;
    } cases[] = {
        {13, 9, 20, 20},    // inside the first bin, off its corner
        {45, 77, 70, 5},    // across three bins' columns, rows off the groups' grid
        {601, 391, 39, 9},  // against the map's right and bottom ends
        {0, 0, 640, 400},   // the whole map
        {250, 130, 1, 1},   // a single sample
    };
    for (const auto& c : cases) {
        HandList list(
            {frame_at(kScenePrimDistort, 300, 100, 16, 16), frame_at(kScenePrimFrame, c.x, c.y, c.w, c.h)});
        SceneLayout layout;
        ASSERT_TRUE(scene_buffer_layout(list.list, &layout));
        Passes passes;
        plan_scene_passes(list.list, layout, scene_base_params(list.list, layout), &passes);
        ASSERT_EQ(passes.later.size(), 1u) << c.x << "," << c.y;
        const Pass& p = passes.later[0];
        EXPECT_EQ(p.origin_x % 32, 0u) << c.x << "," << c.y;
        EXPECT_EQ(p.origin_y % 8, 0u) << c.x << "," << c.y;
        EXPECT_LE(p.origin_x, static_cast<uint32_t>(c.x)) << c.x << "," << c.y;
        EXPECT_LE(p.origin_y, static_cast<uint32_t>(c.y)) << c.x << "," << c.y;
        EXPECT_GE(p.origin_x + 32 * p.groups_x, static_cast<uint32_t>(c.x + c.w)) << c.x << "," << c.y;
        EXPECT_GE(p.origin_y + 8 * p.groups_y, static_cast<uint32_t>(c.y + c.h)) << c.x << "," << c.y;
        // No group starts past the map: each reads a bin that exists.
        EXPECT_LT(p.origin_x + 32 * (p.groups_x - 1), 640u) << c.x << "," << c.y;
        EXPECT_LT(p.origin_y + 8 * (p.groups_y - 1), 400u) << c.x << "," << c.y;
    }
}

TEST(ScenePlan, DistortionReachWrapsAtTheRowsEnds) {
    const struct {
        int  x;
        int  y;
        int  reach_left;
        int  reach_top;
        int  reach_right;
        int  reach_bottom;
        bool unbounded;
    } cases[] = {
        {300, 100, 300 - 257, 100, 315 + 257, 115, false},
        {10, 100, 0, 99, 639, 115, false},    // left end below 0: the row above
        {620, 100, 0, 100, 639, 116, false},  // right end past the last column: the row below
        {10, 0, 0, -1, 639, 15, true},        // the row above is none
        {620, 384, 0, 384, 639, 400, true},   // the row below is past the map
    };
    for (const auto& c : cases) {
        const DistortionItem d = distortion_item(frame_at(kScenePrimDistort, c.x, c.y, 16, 16), 1, 640, 400);
        EXPECT_EQ(d.reach_left, c.reach_left) << c.x << "," << c.y;
        EXPECT_EQ(d.reach_top, c.reach_top) << c.x << "," << c.y;
        EXPECT_EQ(d.reach_right, c.reach_right) << c.x << "," << c.y;
        EXPECT_EQ(d.reach_bottom, c.reach_bottom) << c.x << "," << c.y;
        EXPECT_EQ(d.unbounded, c.unbounded) << c.x << "," << c.y;
    }
}

// The engine draws a view of terrain and pictures of every kind; the reference, given only the recorded
// list, composes the same picture byte for byte.
class SceneReference : public ::testing::Test {
protected:
    scene_test::TerrainWorld world_;

    static void draw_terrain(int x, int y) { scene_test::TerrainWorld::draw_terrain(x, y); }

    // The engine's frame of a view of terrain, pictures of every kind plain and mirrored (cloak levels -1, 8
    // and one between), distortions (one at the screen's corner, so that its reads wrap), lines and blits,
    // recorded with GPU drawing off. Published and left for the present to take when `take` is false.
    static const PortSceneList* record_engine_frame(Stage& stage, bool take = true) {
        reset_scene_tileset();
        EXPECT_GT(scene_megatile_count(), 0);
        Picture                    picture(64, 64,
                                           {scene_test::pattern_frame(23, 17, 6, 1), scene_test::pattern_frame(9, 30, 3, 2)});
        const std::vector<uint8_t> blend = [] {
            std::vector<uint8_t> t(65536);
            for (size_t i = 0; i < t.size(); ++i) {
                t[i] = static_cast<uint8_t>((i >> 8) ^ (i * 3));
            }
            return t;
        }();
        std::vector<uint8_t> recolour(256);
        std::vector<uint8_t> texture(20 * 15);
        for (size_t i = 0; i < recolour.size(); ++i) {
            recolour[i] = static_cast<uint8_t>(255 - i);
        }
        for (size_t i = 0; i < texture.size(); ++i) {
            texture[i] = static_cast<uint8_t>(i * 5);
        }
        std::vector<uint8_t> rows(40 * 12);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 100 + i % 50);
        }
        uint8_t kept_intensity[256];
        std::memcpy(kept_intensity, intensity_table, 256);
        for (int i = 0; i < 256; ++i) {
            intensity_table[i] = static_cast<uint8_t>(i % 9);
        }

        // Below the view the screen is black here: the map's own rows are all that the GPU keeps, so a
        // distortion that wraps around the screen reads black there.
        std::memset(stage.pixels().data() + scene_test::kViewRows * scene_test::kWidth, 0,
                    static_cast<size_t>(scene_test::kHeight - scene_test::kViewRows) * scene_test::kWidth);
        EXPECT_TRUE(begin_scene());
        draw_terrain(96, 64);
        const FrameRect whole{0, 0, 23, 17};
        const FrameRect cut{3, 2, 15, 12};
        const FrameRect tall{1, 4, 8, 20};
        int             x = 4;
        for (bool mirrored : {false, true}) {
            const auto pick = [mirrored](auto plain, auto flipped) { return mirrored ? flipped : plain; };
            pick(draw_grp_frame, draw_grp_frame_flipped)(x, 10, picture.frame(0), &whole);
            pick(draw_grp_frame, draw_grp_frame_flipped)(x + 30, 12, picture.frame(0), &cut);
            pick(draw_grp_frame_blend, draw_grp_frame_blend_flipped)(x + 60, 14, picture.frame(0), &cut,
                                                                     blend.data());
            pick(draw_grp_frame_recolour, draw_grp_frame_recolour_flipped)(x + 90, 16, picture.frame(1),
                                                                           &tall, recolour.data());
            for (int level : {-1, 8, 3}) {
                pick(draw_grp_frame_cloak, draw_grp_frame_cloak_flipped)(x + 120 + 10 * (level + 1), 60,
                                                                         picture.frame(0), &cut, level);
            }
            pick(draw_grp_frame_texture, draw_grp_frame_texture_flipped)(x + 200, 20, picture.frame(0), &cut,
                                                                         texture.data());
            // Distortions, one at the view's corner so that its reads wrap around the screen.
            pick(draw_grp_frame_warp, draw_grp_frame_warp_flipped)(x + 230, 100, picture.frame(0), &whole);
            pick(draw_grp_frame_shift, draw_grp_frame_shift_flipped)(mirrored ? 0 : 600, mirrored ? 0 : 380,
                                                                     picture.frame(1), &tall);
            // Drawn over the distortions.
            pick(draw_grp_frame, draw_grp_frame_flipped)(x + 240, 105, picture.frame(1), &tall);
            x += 300;
        }
        drawing_colour = 0x77;
        draw_rect_outline(20, 200, 300, 90);
        kovel_blit(screen_bitmap.data + 300 * 640 + 50, rows.data(), 40, 12, 640, 40, nullptr,
                   KOVEL_ROP_SOURCE_COPY);
        for (bool source_first : {true, false}) {
            kovel_blit_table(screen_bitmap.data + 320 * 640 + (source_first ? 110 : 170), rows.data(), 40, 12,
                             640, 40, blend.data(), source_first);
        }
        std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
        std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
        finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
        std::memcpy(intensity_table, kept_intensity, 256);
        return take ? take_scene_list() : nullptr;
    }
};

TEST_F(SceneReference, TheEnginesFrameIsComposedAgainFromItsList) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record_engine_frame(stage);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->gameFrame, nullptr);

    SceneBuffers buffers;
    SceneLayout  layout;
    ASSERT_TRUE(run_reference_scene(*list, &buffers, &layout));
    EXPECT_EQ(buffers.stats[0], 0) << "every terrain cell held its tile";
    int differ = 0;
    for (int y = 0; y < scene_test::kViewRows; ++y) {
        for (int px = 0; px < scene_test::kWidth; ++px) {
            const uint8_t game = list->gameFrame[y * scene_test::kWidth + px];
            const uint8_t ref  = buffers.shown[y * scene_test::kWidth + px];
            if (game != ref && differ++ < 8) {
                ADD_FAILURE() << "pixel " << px << "," << y << ": the game has " << int(game)
                              << ", the reference " << int(ref);
            }
        }
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

// A full-colour palette (256 x 4 bytes) whose entries all differ.
std::vector<uint8_t> ramp_palette() {
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < 256; ++i) {
        palette[i * 4]     = static_cast<uint8_t>(i);
        palette[i * 4 + 1] = static_cast<uint8_t>(255 - i);
        palette[i * 4 + 2] = static_cast<uint8_t>(i * 3);
    }
    return palette;
}

// The GPU's map and shown screen for a list, beside the reference's.
void expect_gpu_equals_reference(const PortSceneList& list) {
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    PortGpuScene scene(kit.get());
    ASSERT_TRUE(scene.ready());
    std::vector<uint8_t> map;
    std::vector<uint8_t> shown;
    uint32_t             misses = 1234;
    ASSERT_TRUE(scene.compose(list, &map, &shown, &misses));
    SceneBuffers reference;
    SceneLayout  layout;
    ASSERT_TRUE(run_reference_scene(list, &reference, &layout));
    ASSERT_EQ(map.size(), layout.map_size);
    ASSERT_EQ(shown.size(), layout.shown_size);
    uint32_t ref_misses = 0;
    std::memcpy(&ref_misses, reference.stats.data(), 4);
    EXPECT_EQ(misses, ref_misses);
    // The map picture (output width per row) and the shown screen (the screen's width per row for a render
    // view, the map's otherwise).
    const int shown_width = list.renderView != 0 ? list.screenWidth : list.outWidth;
    for (const bool on_map : {true, false}) {
        const std::vector<uint8_t>& gpu    = on_map ? map : shown;
        const std::vector<uint8_t>& ref    = on_map ? reference.map : reference.shown;
        const int                   width  = on_map ? list.outWidth : shown_width;
        int                         differ = 0;
        for (size_t i = 0; i < gpu.size(); ++i) {
            if (gpu[i] != ref[i] && differ++ < 8) {
                ADD_FAILURE() << (on_map ? "map" : "shown") << " pixel " << i % width << "," << i / width
                              << ": the reference has " << int(ref[i]) << ", the GPU " << int(gpu[i]);
            }
        }
        EXPECT_EQ(differ, 0) << (on_map ? "map" : "shown");
    }
}

// The recorded view's ring of tile cells (21 x 14) with tile (5, 4) empty and tile (6, 4) holding another
// tile: the view starts at map (96, 64), so they show whole at screen (64, 64) and (96, 64), under no
// primitive.
struct StaleRing {
    std::vector<PortSceneSlot> cells;

    explicit StaleRing(const PortSceneList& list)
        : cells(list.ringCells, list.ringCells + static_cast<size_t>(list.ringWidth) * list.ringHeight) {
        cells[at(5, 4)]      = kEmptySceneSlot;
        cells[at(6, 4)].tile = (4u + 14u) << 16 | 6u;
    }
    static size_t at(int tx, int ty) { return static_cast<size_t>(tx % 21 + 21 * (ty % 14)); }
    // The list draws every cell of the ring again from these.
    void put_into(PortSceneList* list) {
        list->ringCells  = cells.data();
        list->dirtyFirst = 0;
        list->dirtyEnd   = static_cast<int32_t>(cells.size());
    }
};

// The bins a kept run drew again: every one, none, or some but under a quarter of the view's.
void expect_redrawn_bins(const PortGpuScene& scene, bool all_bins, bool no_bin) {
    const uint32_t bins = scene.last_bins();
    ASSERT_GT(bins, 100u);
    if (all_bins) {
        EXPECT_EQ(scene.last_redrawn_bins(), bins);
    } else if (no_bin) {
        EXPECT_EQ(scene.last_redrawn_bins(), 0u);
    } else {
        EXPECT_GT(scene.last_redrawn_bins(), 0u);
        EXPECT_LT(scene.last_redrawn_bins(), bins / 4);
    }
}

// A run of a scene that kept its last run's map against a new scene's of the same list, which draws every
// bin: the map, the shown screen and their RGB pictures must be the same, and in 8 bits the map (and, where
// asked, the shown screen) the reference's. Whether the new scene ran the fog light goes to *fresh_light.
void expect_as_a_fresh_scene(plat::gpu::Device* device, const PortSceneList& list, const uint8_t* colours,
                             const std::vector<uint8_t>& map, const std::vector<uint8_t>& shown,
                             const std::vector<uint8_t>& map_rgb, const std::vector<uint8_t>& shown_rgb,
                             bool with_reference_shown = false, bool* fresh_light = nullptr) {
    PortGpuScene         fresh(device);
    std::vector<uint8_t> map_w, shown_w, map_rgb_w, shown_rgb_w;
    uint32_t             misses = 0;
    ASSERT_TRUE(fresh.compose(list, &map_w, &shown_w, &misses, colours, &map_rgb_w, &shown_rgb_w));
    EXPECT_EQ(fresh.last_redrawn_bins(), fresh.last_bins());
    if (fresh_light != nullptr) {
        *fresh_light = fresh.last_ran_light();
    }
    EXPECT_TRUE(map == map_w) << "the map";
    EXPECT_TRUE(shown == shown_w) << "the shown screen";
    EXPECT_TRUE(map_rgb == map_rgb_w) << "the RGB map";
    EXPECT_TRUE(shown_rgb == shown_rgb_w) << "the RGB shown screen";
    if (colours == nullptr) {
        SceneBuffers reference;
        SceneLayout  layout;
        ASSERT_TRUE(run_reference_scene(list, &reference, &layout));
        EXPECT_TRUE(map == reference.map) << "the reference's map";
        if (with_reference_shown) {
            EXPECT_TRUE(shown == reference.shown) << "the reference's shown screen";
        }
    }
}

}  // namespace

TEST_F(SceneReference, TheGpuComposesTheEnginesFrameByteForByte) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record_engine_frame(stage);
    ASSERT_NE(list, nullptr);
    expect_gpu_equals_reference(*list);
}

// A check reads back only the picture it compares: asked for the map alone or the shown screen alone, the
// compose gives that picture as a run asked for both does, and the ring misses with it.
TEST_F(SceneReference, AComposeReadsBackOnlyThePicturesAskedFor) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record_engine_frame(stage);
    ASSERT_NE(list, nullptr);
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    PortGpuScene scene(kit.get());
    ASSERT_TRUE(scene.ready());
    std::vector<uint8_t> map, shown, map_only, shown_only;
    uint32_t             misses = 0, misses_map = 7, misses_shown = 7;
    ASSERT_TRUE(scene.compose(*list, &map, &shown, &misses));
    ASSERT_TRUE(scene.compose(*list, &map_only, nullptr, &misses_map));
    ASSERT_TRUE(scene.compose(*list, nullptr, &shown_only, &misses_shown));
    EXPECT_EQ(map_only.size(), scene.layout().map_size);
    EXPECT_TRUE(map_only == map);
    EXPECT_EQ(shown_only.size(), scene.layout().shown_size);
    EXPECT_TRUE(shown_only == shown);
    EXPECT_EQ(misses_map, misses);
    EXPECT_EQ(misses_shown, misses);
}

// The inputs the passes only read stay on the device between runs: the same list again uploads only gFrame
// and the buffers the passes write but the previous map (the distortions copy what they read into it first);
// a list with one primitive moved adds the 16 bytes around the changed word; the picture is the reference's
// each time.
TEST_F(SceneReference, AnUnchangedInputIsNotUploadedAgainAndAChangedOneOnlyWhereItChanged) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* recorded = record_engine_frame(stage);
    ASSERT_NE(recorded, nullptr);
    ASSERT_GT(recorded->primCount, 4u);
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    PortGpuScene scene(kit.get());
    ASSERT_TRUE(scene.ready());
    SceneLayout  layout;
    SceneBuffers staged;
    ASSERT_TRUE(scene_buffer_layout(*recorded, &layout));
    fill_scene_buffers(*recorded, layout, &staged);
    const std::vector<uint8_t>* written[] = {&staged.frame,     &staged.map,     &staged.stats,
                                             &staged.shown,     &staged.touched, &staged.map_rgb,
                                             &staged.shown_rgb, &staged.hud};
    uint32_t                    always    = 0;
    for (const std::vector<uint8_t>* b : written) {
        always += (static_cast<uint32_t>(b->size()) + 15) & ~15u;
    }
    std::vector<uint8_t> map;
    std::vector<uint8_t> shown;
    uint32_t             misses = 0;
    ASSERT_TRUE(scene.compose(*recorded, &map, &shown, &misses));
    const uint32_t first = scene.last_upload_bytes();
    EXPECT_GT(first, always + 4096) << "the first run uploads every input";
    ASSERT_TRUE(scene.compose(*recorded, &map, &shown, &misses));
    EXPECT_EQ(scene.last_upload_bytes(), always) << "nothing the passes only read went up again";

    PortSceneList              moved = *recorded;
    std::vector<PortScenePrim> prims(recorded->prims, recorded->prims + recorded->primCount);
    prims[3].x += 1;
    moved.prims = prims.data();
    ASSERT_TRUE(scene.compose(moved, &map, &shown, &misses));
    EXPECT_EQ(scene.last_upload_bytes(), always + 16) << "the changed primitive's word and its 16 bytes";
    SceneBuffers reference;
    ASSERT_TRUE(run_reference_scene(moved, &reference, &layout));
    EXPECT_TRUE(map == reference.map) << "the map after a partial upload";
    EXPECT_TRUE(shown == reference.shown);
    ASSERT_TRUE(scene.compose(*recorded, &map, &shown, &misses));
    ASSERT_TRUE(run_reference_scene(*recorded, &reference, &layout));
    EXPECT_TRUE(map == reference.map) << "and after it went back";
}

// A list that differs from the last run's only in some primitives draws only the bins that list them again,
// keeping the rest of the map: the same list again draws no bin, a moved picture only its own bins; each
// run's map and shown screen (and in full colour the RGB pictures) are what the reference and a new scene,
// which draws every bin, make of that list. A scrolled view draws every bin again.
TEST_F(SceneReference, AListWithSomePicturesMovedDrawsOnlyTheirBinsAgainToTheSamePicture) {
    Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    Picture         picture(64, 64,
                            {scene_test::pattern_frame(23, 17, 6, 1), scene_test::pattern_frame(9, 30, 3, 2)});
    const FrameRect whole{0, 0, 23, 17};
    const FrameRect tall{1, 4, 8, 20};
    ASSERT_TRUE(begin_scene());
    draw_terrain(96, 64);
    for (int i = 0; i < 6; ++i) {
        draw_grp_frame(20 + 97 * i, 30 + 53 * i, picture.frame(i % 2), i % 2 == 0 ? &whole : &tall);
    }
    drawing_colour = 0x55;
    draw_rect_outline(300, 40, 200, 150);
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
    const PortSceneList* recorded = take_scene_list();
    ASSERT_NE(recorded, nullptr);
    ASSERT_GE(recorded->primCount, 7u);
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 37 + i / 4);
    }

    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    const std::vector<PortScenePrim> original(recorded->prims, recorded->prims + recorded->primCount);
    struct Step {
        const char* what;
        int         prim;      // the primitive moved, -1 for none
        int         dx, dy;    // by how much
        int         scroll;    // the view scrolled this far right
        bool        all_bins;  // every bin drawn again
        bool        no_bin;    // no bin drawn again
    };
    const Step steps[] = {
        {"the first run", -1, 0, 0, 0, true, false},
        {"the same list again", -1, 0, 0, 0, false, true},
        {"a picture moved", 2, 40, 6, 0, false, false},
        {"another moved, the first back", 4, -12, 20, 0, false, false},
        {"the list as it was", -1, 0, 0, 0, false, false},
        {"the view scrolled", -1, 0, 0, 32, true, false},
        {"the list as it was after the scroll", -1, 0, 0, 0, true, false},
    };
    for (const bool full : {false, true}) {
        PortGpuScene scene(kit.get());
        ASSERT_TRUE(scene.ready());
        ASSERT_TRUE(!full || scene.full_ready());
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.what) + (full ? " in full colour" : " in 8 bits"));
            std::vector<PortScenePrim> prims = original;
            if (step.prim >= 0) {
                prims[static_cast<size_t>(step.prim)].x += step.dx;
                prims[static_cast<size_t>(step.prim)].y += step.dy;
            }
            PortSceneList list = *recorded;
            list.prims         = prims.data();
            list.originX += step.scroll;
            std::vector<uint8_t> map, shown, map_rgb, shown_rgb;
            uint32_t             misses = 0;
            ASSERT_TRUE(scene.compose(list, &map, &shown, &misses, full ? palette.data() : nullptr, &map_rgb,
                                      &shown_rgb));
            ASSERT_NO_FATAL_FAILURE(expect_redrawn_bins(scene, step.all_bins, step.no_bin));
            ASSERT_NO_FATAL_FAILURE(expect_as_a_fresh_scene(kit.get(), list, full ? palette.data() : nullptr,
                                                            map, shown, map_rgb, shown_rgb, true));
        }
    }
}

// A picture the recorder takes in after the last run adds its entry and pixels after what the device holds:
// the kept bins read none of them, so only the bins the new picture is drawn in are drawn again, and the
// pictures are what a new scene (and in 8 bits the reference) makes.
TEST_F(SceneReference, APictureTakenInSinceTheLastRunDrawsAgainOnlyItsBins) {
    Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    Picture              picture(64, 64,
                                 {scene_test::pattern_frame(23, 17, 6, 1), scene_test::pattern_frame(9, 30, 3, 2)});
    Picture              later(64, 64, {scene_test::pattern_frame(31, 21, 5, 3)});
    const FrameRect      whole{0, 0, 23, 17};
    const FrameRect      later_whole{0, 0, 31, 21};
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 41 + i / 4);
    }
    // The view with its pictures, and with `with_later` the new one drawn last (its frame `frame`).
    const auto record = [&](bool with_later, int frame_x) {
        EXPECT_TRUE(begin_scene());
        draw_terrain(96, 64);
        for (int i = 0; i < 4; ++i) {
            draw_grp_frame(20 + 130 * i, 30 + 70 * i, picture.frame(i % 2), &whole);
        }
        if (with_later) {
            draw_grp_frame(frame_x, 250, later.frame(0), &later_whole);
        }
        finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
        return take_scene_list();
    };
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "in full colour" : "in 8 bits");
        forget_scene_picture(later.grp());
        PortGpuScene scene(kit.get());
        ASSERT_TRUE(scene.ready() && (!full || scene.full_ready()));
        const uint8_t*       colours = full ? palette.data() : nullptr;
        std::vector<uint8_t> map, shown, map_rgb, shown_rgb;
        uint32_t             misses = 0;
        const PortSceneList* first  = record(false, 0);
        ASSERT_NE(first, nullptr);
        const int32_t images = first->imageCount, pixels = first->atlasCount;
        ASSERT_TRUE(scene.compose(*first, &map, &shown, &misses, colours, &map_rgb, &shown_rgb));
        for (const int x : {300, 420}) {
            SCOPED_TRACE("the new picture at " + std::to_string(x));
            const PortSceneList* list = record(true, x);
            ASSERT_NE(list, nullptr);
            if (x == 300) {
                EXPECT_GT(list->imageCount, images) << "the new picture's entry follows the others";
                EXPECT_GT(list->atlasCount, pixels) << "and its pixels";
            }
            ASSERT_TRUE(scene.compose(*list, &map, &shown, &misses, colours, &map_rgb, &shown_rgb));
            EXPECT_GT(scene.last_redrawn_bins(), 0u);
            EXPECT_LT(scene.last_redrawn_bins(), scene.last_bins() / 8);
            ASSERT_NO_FATAL_FAILURE(
                expect_as_a_fresh_scene(kit.get(), *list, colours, map, shown, map_rgb, shown_rgb));
        }
    }
}

// The shown frame a run leaves when the last run made one: the show pass runs again only on the rows of the
// bins drawn again and of the frame's changed pixels (none for the same list and screen), and each run's
// frame, shown screen and RGB shown screen are what a new scene makes: the map's colour where the cover and
// the view mask are set, black under the cover alone, the frame's own colour elsewhere.
TEST_F(SceneReference, AShownFrameKeptFromTheLastRunShowsAgainOnlyTheRowsThatChanged) {
    Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    Picture         picture(64, 64,
                            {scene_test::pattern_frame(23, 17, 6, 1), scene_test::pattern_frame(9, 30, 3, 2)});
    const FrameRect whole{0, 0, 23, 17};
    ASSERT_TRUE(begin_scene());
    draw_terrain(96, 64);
    for (int i = 0; i < 5; ++i) {
        draw_grp_frame(30 + 110 * i, 40 + 60 * i, picture.frame(i % 2), &whole);
    }
    const int            w = scene_test::kWidth, h = scene_test::kHeight;
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (int y = 0; y < scene_test::kViewRows; ++y) {
        for (int x = 0; x < w; ++x) {
            mask[size_t(y) * w + x] = (x / 50) % 4 != 3 ? 1 : 0;  // the console's see-through gaps
        }
    }
    finish_scene_frame(mask.data(), w, h);
    const PortSceneList* recorded = take_scene_list();
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->outWidth, w);
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 29 + i / 4 + 3);
    }
    std::vector<uint8_t> own(size_t(w) * h), cover(size_t(w) * h);
    for (size_t i = 0; i < own.size(); ++i) {
        own[i]   = static_cast<uint8_t>(i * 7 + i / 640);
        cover[i] = (i / w < size_t(scene_test::kViewRows) + 30) && (i % w) % 90 < 80 ? 1 : 0;
    }
    const std::vector<PortScenePrim> original(recorded->prims, recorded->prims + recorded->primCount);
    struct Step {
        const char* what;
        int         prim;       // the picture moved, -1 for none
        int         own_row;    // a band of 6 rows of the frame's own pixels changed from here, -1 for none
        int         cover_row;  // a band of 4 rows uncovered from here, -1 for none
        bool        every_row;  // the show pass runs on every row of the view
        bool        no_row;     // on none
        bool        narrow;     // on its rows only around the moved picture's columns
    };
    const Step steps[] = {
        {"the first run", -1, -1, -1, true, false, false},
        {"the same list and frame again", -1, -1, -1, false, true, false},
        {"a picture moved", 2, -1, -1, false, false, true},
        {"the frame's own pixels changed", 2, 150, -1, false, false, false},
        {"the cover changed in the view", 2, 150, 60, false, false, false},
        {"the cover changed below the view", 2, 150, scene_test::kViewRows + 10, false, false, false},
        {"everything as it was", -1, -1, -1, false, false, true},
    };
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    PortGpuScene scene(kit.get());
    ASSERT_TRUE(scene.ready() && scene.full_ready());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<PortScenePrim> prims = original;
        if (step.prim >= 0) {
            prims[size_t(step.prim)].x += 70;
            prims[size_t(step.prim)].y += 9;
        }
        PortSceneList list           = *recorded;
        list.prims                   = prims.data();
        std::vector<uint8_t> indexes = own, covered = cover;
        for (int y = step.own_row; step.own_row >= 0 && y < step.own_row + 6; ++y) {
            for (int x = 0; x < w; ++x) {
                indexes[size_t(y) * w + x] ^= 0x3C;
            }
        }
        for (int y = step.cover_row; step.cover_row >= 0 && y < step.cover_row + 4; ++y) {
            std::fill_n(covered.begin() + long(y) * w, w, uint8_t{0});
        }
        const SceneScreen         screen{indexes.data(), covered.data(), w, h};
        plat::gpu::CommandBuffer* cb = plat::gpu::acquire_command_buffer(kit.get());
        ASSERT_NE(cb, nullptr);
        ASSERT_TRUE(scene.record(list, cb, palette.data(), nullptr, &screen));
        test_support::finish_commands(kit.get(), cb);
        ASSERT_NE(scene.framed_buffer(), nullptr);
        const uint32_t rows = uint32_t(list.outRows);
        if (step.every_row) {
            EXPECT_EQ(scene.last_shown_rows(), rows);
        } else if (step.no_row) {
            EXPECT_EQ(scene.last_shown_rows(), 0u);
        } else {
            EXPECT_GT(scene.last_shown_rows(), 0u);
            EXPECT_LT(scene.last_shown_rows(), rows / 2);
        }
        if (step.narrow) {
            EXPECT_LT(scene.last_shown_samples(), scene.last_shown_rows() * uint32_t(w) / 4);
        }
        const std::vector<uint8_t> framed =
            test_support::read_buffer(kit.get(), scene.framed_buffer(), uint32_t(w * h * 4));
        const std::vector<uint8_t> shown =
            test_support::read_buffer(kit.get(), scene.shown_buffer(), scene.layout().shown_size);
        const std::vector<uint8_t> shown_rgb =
            test_support::read_buffer(kit.get(), scene.shown_rgb_buffer(), scene.layout().shown_size * 4);

        PortGpuScene         fresh(kit.get());
        std::vector<uint8_t> map_w, shown_w, map_rgb_w, shown_rgb_w;
        uint32_t             misses = 0;
        ASSERT_TRUE(fresh.compose(list, &map_w, &shown_w, &misses, palette.data(), &map_rgb_w, &shown_rgb_w));
        EXPECT_TRUE(shown == shown_w) << "the shown screen";
        EXPECT_TRUE(shown_rgb == shown_rgb_w) << "the RGB shown screen";
        ASSERT_EQ(framed.size(), size_t(w) * h * 4);
        int differ = 0;
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            uint32_t want = 0xFF000000u;
            if (covered[i] == 0) {
                const uint8_t* c = &palette[size_t(indexes[i]) * 4];
                want |= uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16;
            } else if (i < size_t(w) * rows && mask[i] != 0) {
                uint32_t sample = 0;
                std::memcpy(&sample, map_rgb_w.data() + i * 4, 4);
                want |= sample & 0xFFFFFFu;
            }
            uint32_t got = 0;
            std::memcpy(&got, framed.data() + i * 4, 4);
            if (got != want && differ++ < 8) {
                ADD_FAILURE() << "frame pixel " << i % w << "," << i / w << ": " << std::hex << got
                              << ", a new scene's " << want;
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

// A ring cell that holds another tile is stale: colour 0 and a miss per sample. An empty cell is one the
// engine drew no tile into either (its cache is blank there, as under a never explored map): colour 0 and
// no miss, on the GPU as in the reference.
TEST_F(SceneReference, OnlyACellHoldingAnotherTileCountsAsStale) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* recorded = record_engine_frame(stage);
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->ringWidth, 21);
    ASSERT_EQ(recorded->ringHeight, 14);
    PortSceneList list = *recorded;
    StaleRing     ring(list);
    ring.put_into(&list);

    SceneBuffers reference;
    SceneLayout  layout;
    ASSERT_TRUE(run_reference_scene(list, &reference, &layout));
    uint32_t misses = 0;
    std::memcpy(&misses, reference.stats.data(), 4);
    EXPECT_EQ(misses, 32u * 32u) << "the samples of the cell holding another tile, none of the empty one";
    const struct {
        int  x, y;
        bool blank;
    } points[] = {{64, 64, true},  {95, 95, true},  {96, 64, true},
                  {127, 95, true}, {63, 80, false}, {128, 80, false}};
    for (const auto& p : points) {
        const size_t  i      = static_cast<size_t>(p.y) * scene_test::kWidth + p.x;
        const uint8_t engine = list.gameFrame[i];
        EXPECT_EQ(reference.shown[i], p.blank ? 0 : engine) << p.x << "," << p.y;
    }
    expect_gpu_equals_reference(list);
}

// At step 1 the map pass reads the terrain of an invocation's four pixels once for the four: views scrolled
// by offsets inside a word, a cell and a tile put the four across two words of a cell's row, two cells
// (mirrored ones among them) and two tiles, beside a cell holding another tile, an empty one and one under a
// creep edge; the GPU's picture and misses are the reference's each time.
TEST_F(SceneReference, TheTerrainAtEveryScrollOffsetOnTheGpuEqualsTheReference) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* recorded = record_engine_frame(stage);
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->step, 1);
    ASSERT_EQ(recorded->ringWidth, 21);
    ASSERT_EQ(recorded->ringHeight, 14);
    PortSceneList        list = *recorded;
    StaleRing            ring(list);
    const PortScenePrim* picture =
        std::find_if(list.prims, list.prims + list.primCount,
                     [](const PortScenePrim& p) { return (p.kind & 0xFF) == kScenePrimFrame; });
    ASSERT_NE(picture, list.prims + list.primCount);
    ring.cells[StaleRing::at(8, 5)].edge = static_cast<int32_t>(picture->entry);
    ring.put_into(&list);
    // In full colour too: its pass at step 1 has its own reading of the four pixels' terrain.
    const std::vector<uint8_t> palette = ramp_palette();
    for (const int dx : {1, 2, 3, 4, 5, 6, 7, 13, 30, 31}) {
        SCOPED_TRACE(dx);
        list.originX = recorded->originX + dx;
        expect_gpu_equals_reference(list);
        full_test::expect_full_gpu_equals_reference(list, palette.data(), 0);
    }
}

// Kinds the engine's view above does not draw: fog with uniform corners of 31, of 0 and between, and
// gradients; stars over colour 0; glyphs; blended blits both ways.
TEST_F(SceneReference, FogStarsGlyphsAndBlendsOnTheGpuEqualTheReference) {
    Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    ASSERT_TRUE(begin_scene());
    draw_terrain(32, 32);
    const int            pitch = cache_columns * 4 + 4;
    std::vector<uint8_t> grid(static_cast<size_t>(pitch) * (cache_rows * 4 + 8));
    for (size_t i = 0; i < grid.size(); ++i) {
        const size_t row = i / pitch;
        const size_t col = i % pitch;
        // Bands of full light, black and one shade, then gradients of every kind.
        grid[i] = static_cast<uint8_t>(row < 8    ? 31
                                       : row < 14 ? 0
                                       : row < 20 ? 12
                                                  : (col * 7 + row * 5) % 32);
    }
    std::vector<uint8_t> fog_tables(8192);
    for (size_t i = 0; i < fog_tables.size(); ++i) {
        fog_tables[i] = static_cast<uint8_t>((i % 256) * (i / 256) / 31);
    }
    std::vector<uint8_t> star(6 * 5);
    for (size_t i = 0; i < star.size(); ++i) {
        star[i] = static_cast<uint8_t>(200 + i);
    }
    std::vector<uint8_t> blend(65536);
    for (size_t i = 0; i < blend.size(); ++i) {
        blend[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    std::vector<uint8_t> rows(24 * 9);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<uint8_t>(i * 3);
    }
    // Seventeen stars along a band of rows: some land on the terrain's zeros.
    EXPECT_FALSE(scene_recording_on_gpu()) << "the engine draws the stars onto the screen itself";
    for (int x = 0; x < 600; x += 37) {
        record_scene_star_picture(star.data(), x, 300 + x % 40, 6, 5);
    }
    record_scene_fog(grid.data(), pitch, static_cast<uint32_t>(grid.size()), 1 * pitch + 2, fog_tables.data(),
                     nullptr, 0, cache_columns, cache_rows, nullptr);
    const uint8_t        glyph[]   = {0x11, 0x0A, 0x03, 0x2C, 0x05, 0x07, 0x3E, 0x01};
    const uint8_t        colours[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const FontGlyphState kept      = font_glyph_state;
    font_glyph_state.run_bytes     = sizeof glyph;
    EXPECT_FALSE(record_scene_glyph(screen_bitmap.data + 50 * 640 + 70, glyph, 7, 4, 633, colours));
    font_glyph_state = kept;
    for (bool source_first : {true, false}) {
        kovel_blit_table(screen_bitmap.data + 120 * 640 + (source_first ? 400 : 450), rows.data(), 24, 9, 640,
                         24, blend.data(), source_first);
    }
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->primCount, 17u + 1 + 1 + 2);
    expect_gpu_equals_reference(*list);
}

namespace {

// The GPU's map picture and gTouched (all five planes) for a list and the marks the HD renderer asks,
// beside the reference's, in 8 bits or with a full-colour palette; the reference's gTouched is handed back
// for the caller's own checks.
void expect_gpu_marks_equal_reference(const PortSceneList& list, const SceneMarks& marks,
                                      std::vector<uint8_t>* touched, const uint8_t* full_palette = nullptr) {
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    PortGpuScene scene(kit.get());
    ASSERT_TRUE(scene.ready());
    scene.set_marks(marks);
    scene.set_fixed_time(0);
    std::vector<uint8_t> map;
    std::vector<uint8_t> shown;
    uint32_t             misses = 0;
    ASSERT_TRUE(scene.compose(list, &map, &shown, &misses, full_palette));
    ASSERT_EQ(scene.ran_full(), full_palette != nullptr);
    const std::vector<uint8_t> gpu_touched =
        test_support::read_buffer(kit.get(), scene.touched_buffer(), scene.layout().map_size * 5);
    SceneLayout    layout;
    SceneBuffers   reference;
    FullColourPrep prep;
    ASSERT_TRUE(full_palette != nullptr
                    ? run_reference_full_scene(list, full_palette, 0, &prep, &reference, &layout, marks)
                    : run_reference_scene(list, &reference, &layout, marks));
    ASSERT_EQ(gpu_touched.size(), size_t{layout.map_size} * 5);
    ASSERT_EQ(reference.touched.size(), gpu_touched.size());
    EXPECT_EQ(map, reference.map);
    static const char* const kPlanes[] = {"marks", "colour under", "source byte", "rank", "rank"};
    int                      differ    = 0;
    for (size_t i = 0; i < gpu_touched.size(); ++i) {
        if (gpu_touched[i] != reference.touched[i] && differ++ < 8) {
            const size_t plane = i / layout.map_size;
            const size_t at    = plane < 3 ? i % layout.map_size : (i - 3 * layout.map_size) / 2;
            ADD_FAILURE() << kPlanes[plane] << " of pixel " << at % list.outWidth << "," << at / list.outWidth
                          << ": the reference has " << int(reference.touched[i]) << ", the GPU "
                          << int(gpu_touched[i]);
        }
    }
    EXPECT_EQ(differ, 0);
    *touched = std::move(reference.touched);
}

}  // namespace

// The marks the HD pass reads, on a hand-made list as the HD renderer leaves it: counts of HD items in the
// kind words' high halves, one primitive taken out (kind word 0), the first primitive after the last HD item
// as gOverFrom and overlay numbers in the blend blits' params. Copy blits below it mark 1, from it on 3;
// translucent blends from it on keep the colour under them and their source byte, a blend stacked on another
// keeps the first one's colour under, one over opaque drawing from gOverFrom on changes nothing, one without
// an overlay number marks 3; the copies write their ranks, the blends leave them.
TEST_F(SceneReference, TheMarksPlanesTellTheHdPassWhatWasDrawnOverItsItems) {
    Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    ASSERT_TRUE(begin_scene());
    draw_terrain(32, 32);
    std::vector<uint8_t> blend(65536);
    for (size_t i = 0; i < blend.size(); ++i) {
        blend[i] = static_cast<uint8_t>(i + 1);  // every blend changes the colour under it
    }
    const auto                 bytes = [](uint8_t value) { return std::vector<uint8_t>(24 * 8, value); };
    const std::vector<uint8_t> copy = bytes(0x40), x = bytes(0x33), a = bytes(0x11), b = bytes(0x22),
                               d = bytes(0x44);
    uint8_t* const screen        = screen_bitmap.data;
    ASSERT_EQ(
        kovel_blit(screen + 100 * 640 + 100, copy.data(), 24, 8, 640, 24, nullptr, KOVEL_ROP_SOURCE_COPY), 1);
    kovel_blit(screen + 100 * 640 + 200, copy.data(), 24, 8, 640, 24, nullptr, KOVEL_ROP_SOURCE_COPY);
    kovel_blit(screen + 150 * 640 + 300, copy.data(), 24, 8, 640, 24, nullptr, KOVEL_ROP_SOURCE_COPY);
    kovel_blit_table(screen + 150 * 640 + 304, x.data(), 8, 4, 640, 24, blend.data(), true);
    kovel_blit_table(screen + 100 * 640 + 104, a.data(), 16, 4, 640, 24, blend.data(), true);
    kovel_blit_table(screen + 100 * 640 + 108, b.data(), 8, 2, 640, 24, blend.data(), true);
    kovel_blit_table(screen + 104 * 640 + 100, d.data(), 4, 2, 640, 24, blend.data(), true);
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
    const PortSceneList* recorded = take_scene_list();
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->primCount, 7u);
    std::vector<PortScenePrim> prims(recorded->prims, recorded->prims + recorded->primCount);
    for (size_t i = 0; i < prims.size(); ++i) {
        ASSERT_EQ(prims[i].kind, kScenePrimBlit) << i;
        ASSERT_EQ((prims[i].param & 0xFF) >= 2, i >= 3) << i;
    }
    // Ranks: 3 HD items before the first copy, the second taken out (the fourth item), 5 before the rest.
    const uint32_t ranks[]    = {3, 0, 5, 5, 5, 5, 5};
    const uint32_t overlays[] = {0, 0, 0, 1, 1, 2, 0};
    for (size_t i = 0; i < prims.size(); ++i) {
        prims[i].kind  = i == 1 ? 0 : ranks[i] << 16 | prims[i].kind;
        prims[i].param = overlays[i] << 8 | (prims[i].param & 0xFF);
    }
    PortSceneList list = *recorded;
    list.prims         = prims.data();

    std::vector<uint8_t> touched;
    expect_gpu_marks_equal_reference(list, SceneMarks{2, true}, &touched);
    ASSERT_FALSE(HasFailure());
    const size_t plane = touched.size() / 5;
    struct Case {
        int         x, y;
        uint32_t    marks, under, source, rank;
        const char* what;
    };
    const Case cases[] = {
        {101, 101, 1, 0, 0, 3, "a copy below gOverFrom"},
        {201, 101, 0, 0, 0, 0, "the terrain where the HD renderer took the copy"},
        {301, 151, 3, 0, 0, 5, "a copy from gOverFrom on"},
        {305, 151, 3, 0, 0, 5, "a blend over that copy"},
        {105, 101, 5, 0x40, 0x11, 3, "a blend over the first copy"},
        {109, 101, 5 | 1 << 3, 0x40, 0x22, 3, "a blend over that blend"},
        {101, 105, 3, 0, 0, 3, "a blend without an overlay number"},
    };
    for (const Case& c : cases) {
        const size_t at = static_cast<size_t>(c.y) * list.outWidth + c.x;
        EXPECT_EQ(touched[at], c.marks) << c.what;
        EXPECT_EQ(touched[plane + at], c.under) << c.what;
        EXPECT_EQ(touched[2 * plane + at], c.source) << c.what;
        EXPECT_EQ(touched[3 * plane + 2 * at] | touched[3 * plane + 2 * at + 1] << 8, c.rank) << c.what;
    }

    // In full colour the blends over the HD items mark 3 like any drawing there: no colour under is kept,
    // the ranks are.
    const std::vector<uint8_t> palette = ramp_palette();
    expect_gpu_marks_equal_reference(list, SceneMarks{2, true}, &touched, palette.data());
    for (const Case& c : cases) {
        const size_t at = static_cast<size_t>(c.y) * list.outWidth + c.x;
        EXPECT_EQ(touched[at], c.marks <= 1 ? c.marks : 3u) << c.what;
        EXPECT_EQ(touched[3 * plane + 2 * at] | touched[3 * plane + 2 * at + 1] << 8, c.rank) << c.what;
    }
    EXPECT_TRUE(
        std::all_of(touched.begin() + plane, touched.begin() + 3 * plane, [](uint8_t v) { return v == 0; }));

    // Without the under planes the marks are 1 and 3 alone and the planes stay empty.
    expect_gpu_marks_equal_reference(list, SceneMarks{2, false}, &touched);
    EXPECT_EQ(touched[105 * 640 + 101], 3) << "a blend from gOverFrom on";
    EXPECT_EQ(touched[100 * 640 + 101], 1);
    EXPECT_TRUE(std::all_of(touched.begin() + plane, touched.end(), [](uint8_t v) { return v == 0; }));
}

// The engine's frame of every kind, with ranks in its kind words, half of it over gOverFrom and overlay
// numbers on its blend blits: the GPU's marks and planes are the reference's, in full colour too.
TEST_F(SceneReference, TheMarksOfEveryKindOnTheGpuEqualTheReference) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* recorded = record_engine_frame(stage);
    ASSERT_NE(recorded, nullptr);
    std::vector<PortScenePrim> prims(recorded->prims, recorded->prims + recorded->primCount);
    uint32_t                   blends = 0;
    for (size_t i = 0; i < prims.size(); ++i) {
        prims[i].kind = static_cast<uint32_t>(i / 3 + 1) << 16 | (prims[i].kind & 0xFFFF);
        if ((prims[i].kind & 0xFF) == kScenePrimBlit && (prims[i].param & 0xFF) >= 2) {
            prims[i].param = (blends++ % 3) << 8 | (prims[i].param & 0xFF);
        }
    }
    ASSERT_GE(blends, 2u);
    PortSceneList list = *recorded;
    list.prims         = prims.data();
    std::vector<uint8_t>       touched;
    const std::vector<uint8_t> palette = ramp_palette();
    for (const uint32_t over_from : {0u, static_cast<uint32_t>(prims.size() / 2)}) {
        SCOPED_TRACE(over_from);
        expect_gpu_marks_equal_reference(list, SceneMarks{over_from, true}, &touched, palette.data());
        expect_gpu_marks_equal_reference(list, SceneMarks{over_from, true}, &touched);
        const size_t plane = touched.size() / 5;
        EXPECT_TRUE(std::any_of(touched.begin() + 3 * plane, touched.end(), [](uint8_t v) { return v != 0; }))
            << "ranks written";
        EXPECT_TRUE(std::any_of(touched.begin(), touched.begin() + plane, [](uint8_t v) { return v == 3; }));
    }
}

// The program's run on the presenter's device: with GPU drawing off the check finds the engine's frame
// again; with it on the engine leaves the view alone and the GPU's shown screen is the engine's picture.
TEST_F(SceneReference, ThePresentersRunChecksAndThenDrawsTheFrame) {
    test_support::TestDataFolder folder;  // the check rewrites the render log
    test_support::pin_lavapipe();
    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    ASSERT_TRUE(create_scene_pipelines());
    reset_scene_check();
    std::vector<uint8_t> engine;
    {
        Stage                stage(kSceneModeScreen, false);
        const PortSceneList* list = record_engine_frame(stage);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->gameFrame, nullptr);
        EXPECT_TRUE(run_gpu_scene(list, nullptr, true));
        engine.assign(list->gameFrame, list->gameFrame + 640 * scene_test::kViewRows);
    }
    std::string stats;
    write_scene_stats(&stats);
    EXPECT_EQ(stats.substr(0, stats.find('\n')),
              "scene frames=1 mismatched=0 pixels=0 stale=0 below=0 zoomed=0");
    EXPECT_EQ(
        stats.substr(stats.find('\n') + 1),
        "scene kinds normal=3+3 effect=1+1 fade=1+1 uncloaked=3+3 warp=1+1 span=4+0 distort=2+2 blit=3+0 "
        "(plain+mirrored)\n");
    {
        Stage                      stage(kSceneModeScreen, true);
        const std::vector<uint8_t> before = stage.pixels();
        const PortSceneList*       list   = record_engine_frame(stage);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->gameFrame, nullptr);
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 640 * 300, stage.pixels().begin()))
            << "the engine drew nothing of the view";
        EXPECT_TRUE(run_gpu_scene(list, nullptr, false));
        EXPECT_TRUE(gpu_scene_outputs().sceneOnGpu);
        std::vector<uint8_t> shown(640 * 480);
        ASSERT_TRUE(download_scene_shown(shown.data(), static_cast<uint32_t>(shown.size())));
        EXPECT_TRUE(std::equal(engine.begin(), engine.end(), shown.begin()));
    }
    set_gpu_scene_outputs({});
    release_scene_gpu();
    stop_gpu_presenter();
    reset_scene_check();
}

namespace {

// The paletted frame as the compositor leaves it (the stage's screen copied in), given back when it ends.
class FrameCopy {
public:
    explicit FrameCopy(const std::vector<uint8_t>& screen) {
        PalettedFrame& f = paletted_frame();
        kept_width_      = f.width;
        kept_.assign(f.pixels, f.pixels + sizeof f.pixels);
        set_frame_width(scene_test::kWidth);
        std::memcpy(f.pixels, screen.data(), screen.size());
    }
    ~FrameCopy() {
        PalettedFrame& f = paletted_frame();
        std::memcpy(f.pixels, kept_.data(), kept_.size());
        set_frame_width(kept_width_);
        clear_cover_mask();
    }
    FrameCopy(const FrameCopy&)            = delete;
    FrameCopy& operator=(const FrameCopy&) = delete;

private:
    int                  kept_width_ = 640;
    std::vector<uint8_t> kept_;
};

// The present takes the frame's published list and runs it: with GPU drawing on the engine left the view
// alone, and the composed frame is the GPU's picture under the cover mask and the frame's own below it, the
// engine's drawing everywhere. Without the scene's pipelines the run fails: the cover mask is cleared and the
// frame's own pixels are what shows.
TEST_F(SceneReference, ThePresentShowsTheScenesPixelsWhereCoveredAndTheFramesOwnElsewhere) {
    test_support::TestDataFolder folder;
    test_support::pin_lavapipe();
    std::vector<uint8_t> engine;
    {
        Stage stage(kSceneModeScreen, false);
        ASSERT_NE(record_engine_frame(stage), nullptr);
        engine = stage.pixels();
    }
    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    for (const bool pipelines : {true, false}) {
        Stage stage(kSceneModeScreen, true);
        if (!pipelines) {
            release_scene_gpu();
        }
        EXPECT_EQ(record_engine_frame(stage, false), nullptr);
        const std::vector<uint8_t> own = stage.pixels();
        ASSERT_FALSE(std::equal(own.begin(), own.begin() + 640 * scene_test::kViewRows, engine.begin()))
            << "the engine drew the view itself";
        FrameCopy frame(own);
        EXPECT_EQ(cover_mask_bytes()[0], 1) << "the published view is covered";
        request_present();
        present_frame();
        EXPECT_EQ(take_scene_list(), nullptr) << "the present took the list";
        const uint8_t* composed = composed_frame();
        const size_t   pixels   = own.size();
        if (pipelines) {
            EXPECT_EQ(std::count(cover_mask_bytes(), cover_mask_bytes() + pixels, 1),
                      640 * scene_test::kViewRows);
            EXPECT_TRUE(std::equal(composed, composed + pixels, engine.begin()))
                << "the composed frame is the engine's drawing";
        } else {
            EXPECT_EQ(std::count(cover_mask_bytes(), cover_mask_bytes() + pixels, 0), std::ptrdiff_t(pixels))
                << "a failed run uncovers the whole frame";
            EXPECT_TRUE(std::equal(composed, composed + pixels, own.begin()))
                << "the frame's own pixels show";
        }
    }
    stop_gpu_presenter();
}

// In full colour the scene finishes the frame itself (its shown frame) and the present copies it: the same
// picture the compose pass makes of the frame, the cover and the RGB shown screen, whether a pixel is under
// the cover and the view mask (the map's colour), under the cover alone (below the view: black) or under
// the view mask alone (the frame's own colour). A present takes the shown frame once: the next composes.
TEST_F(SceneReference, TheScenesShownFrameIsThePictureTheComposeMakesAndIsShownOnce) {
    test_support::TestDataFolder folder;
    ASSERT_TRUE(test_support::start_presenter_for_test());
    ASSERT_TRUE(create_scene_pipelines());
    const bool was_full = full_colour_on();
    set_full_colour(true);
    const int            w = scene_test::kWidth, h = scene_test::kHeight;
    std::vector<uint8_t> palette(1024);
    for (int i = 0; i < 256; ++i) {
        palette[i * 4]     = static_cast<uint8_t>(i);
        palette[i * 4 + 1] = static_cast<uint8_t>(i * 3 + 1);
        palette[i * 4 + 2] = static_cast<uint8_t>(255 - i);
        palette[i * 4 + 3] = 0x5A;  // never shown: the picture is opaque
    }
    std::vector<uint8_t> cover(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool view_band = y < scene_test::kViewRows && (x / 37) % 3 != 1;
            const bool below     = y >= scene_test::kViewRows && y < scene_test::kViewRows + 20 && x < 200;
            cover[size_t(y) * w + x] = view_band || below ? 1 : 0;
        }
    }
    const auto present_and_read = [&](const std::vector<uint8_t>& indexes) {
        EXPECT_TRUE(gpu_present(indexes.data(), cover.data(), w, h, palette.data(), true, false, false));
        plat::gpu::wait_for_idle(presenter_device());
        return test_support::read_presenter_texture(gpu_presenter().frameTexture);
    };
    const auto lookup = [&](uint8_t index) {
        return std::vector<uint8_t>{palette[index * 4], palette[index * 4 + 1], palette[index * 4 + 2], 255};
    };
    const auto texel = [&](const std::vector<uint8_t>& picture, size_t i) {
        return std::vector<uint8_t>(picture.begin() + long(i * 4), picture.begin() + long(i * 4 + 4));
    };
    {
        Stage                stage(kSceneModeScreen, true);
        const PortSceneList* list = record_engine_frame(stage);
        ASSERT_NE(list, nullptr);
        const std::vector<uint8_t> own = stage.pixels();
        const SceneScreen          screen{own.data(), cover.data(), w, h};
        std::vector<uint8_t>       framed, composed;
        for (const bool finished : {true, false}) {
            SCOPED_TRACE(finished ? "the shown frame" : "the compose");
            ASSERT_TRUE(run_gpu_scene(list, palette.data(), false, finished ? &screen : nullptr));
            EXPECT_EQ(gpu_scene_outputs().framed != nullptr, finished);
            (finished ? framed : composed) = present_and_read(own);
            EXPECT_EQ(gpu_scene_outputs().framed, nullptr) << "a present takes the shown frame once";
        }
        ASSERT_EQ(framed.size(), size_t(w) * h * 4);
        EXPECT_TRUE(framed == composed) << "the shown frame differs from the compose";
        size_t from_map = 0;
        for (size_t i = 0; i < cover.size(); ++i) {
            const bool in_view = i < size_t(w) * scene_test::kViewRows;
            if (cover[i] == 0) {
                ASSERT_EQ(texel(framed, i), lookup(own[i])) << "the frame's own pixel " << i;
            } else if (!in_view) {
                ASSERT_EQ(texel(framed, i), (std::vector<uint8_t>{0, 0, 0, 255}))
                    << "covered below the view " << i;
            } else {
                ASSERT_EQ(framed[i * 4 + 3], 255) << "the map's pixel " << i << " is opaque";
                from_map += texel(framed, i) != lookup(own[i]) ? 1 : 0;
            }
        }
        EXPECT_GT(from_map, size_t(w) * 100) << "the covered view shows the scene's map, not the frame";

        // No run before the next present: the frame's new pixels show, not the last run's shown frame.
        std::vector<uint8_t> changed = own;
        for (uint8_t& index : changed) {
            index = static_cast<uint8_t>(index ^ 0x55);
        }
        const std::vector<uint8_t> again = present_and_read(changed);
        for (size_t i = 0; i < cover.size(); ++i) {
            if (cover[i] == 0) {
                ASSERT_EQ(texel(again, i), lookup(changed[i])) << "pixel " << i;
            }
        }
    }
    set_full_colour(was_full);
    set_gpu_scene_outputs({});
    release_scene_gpu();
    stop_gpu_presenter();
}

// The fog of a seen, an explored and an unexplored band of the map, with a shading table that darkens by
// level; given back when it ends.
class FogBands {
public:
    FogBands() {
        std::memcpy(kept_, shading_table, sizeof shading_table);
        for (int level = 0; level < 32; ++level) {
            for (int p = 0; p < 256; ++p) {
                shading_table[level * 256 + p] = static_cast<uint8_t>(level == 31 ? p : p * level / 32);
            }
        }
        init_fog_data();
        set_local_viewer(0);
        for (int row = 0; row < map_size.height_tiles; ++row) {
            for (int column = 0; column < map_size.width_tiles; ++column) {
                map_tile_flags[row * map_size.width_tiles + column] = column < 6 ? 0
                                                                      : column < 13
                                                                          ? 0x0001
                                                                          : (row % 5 == 2 ? 0x0101 : 0x0001);
            }
        }
    }
    ~FogBands() {
        std::memcpy(shading_table, kept_, sizeof shading_table);
        free_fog_data();
        set_gpu_fog_light(false);
    }

private:
    uint8_t kept_[sizeof shading_table];
};

const PortSceneList* record_fogged_view(bool gpu_light) {
    set_gpu_fog_light(gpu_light);
    EXPECT_TRUE(begin_scene());
    scene_test::TerrainWorld::draw_terrain(0, 0);
    EXPECT_EQ(gpu_fog_light_on(), gpu_light);
    update_view_fog_grid();
    prepare_fine_fog_grid();
    draw_view_fog(true);
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
    return take_scene_list();
}

}  // namespace

// The engine shades the view's fog itself; recorded with the light grid left to the GPU instead, the fog
// light pass (reference and GPU) makes the same grid, and the view comes out as the engine shaded it.
TEST_F(SceneReference, TheFogLightPassShadesTheViewAsTheEngineDoes) {
    FogBands             fog;
    std::vector<uint8_t> engine;
    {
        Stage                stage(kSceneModeScreen, false);
        const PortSceneList* list = record_fogged_view(false);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->gameFrame, nullptr);
        EXPECT_EQ(list->lightAt, 0);
        SceneBuffers buffers;
        SceneLayout  layout;
        ASSERT_TRUE(run_reference_scene(*list, &buffers, &layout));
        engine.assign(list->gameFrame, list->gameFrame + 640 * scene_test::kViewRows);
        EXPECT_TRUE(std::equal(engine.begin(), engine.end(), buffers.shown.begin()))
            << "the reference shades the engine's light grid as the engine does";
        // The fog changed the view: the terrain alone differs from it in the shaded bands.
        PortSceneList bare = *list;
        bare.mapPrimCount  = 0;
        SceneBuffers terrain;
        ASSERT_TRUE(run_reference_scene(bare, &terrain, &layout));
        size_t shaded = 0;
        for (size_t i = 0; i < engine.size(); ++i) {
            shaded += engine[i] != terrain.shown[i] ? 1 : 0;
        }
        EXPECT_GT(shaded, engine.size() / 4);
    }
    {
        Stage                stage(kSceneModeScreen, true);
        const PortSceneList* list = record_fogged_view(true);
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->lightAt, 0);
        SceneBuffers buffers;
        SceneLayout  layout;
        ASSERT_TRUE(run_reference_scene(*list, &buffers, &layout));
        int differ = 0;
        for (size_t i = 0; i < engine.size(); ++i) {
            if (engine[i] != buffers.shown[i] && differ++ < 8) {
                ADD_FAILURE() << "pixel " << i % 640 << "," << i / 640 << ": the engine has "
                              << int(engine[i]) << ", the reference with the light pass "
                              << int(buffers.shown[i]);
            }
        }
        EXPECT_EQ(differ, 0);
        expect_gpu_equals_reference(*list);
    }
}

// The fog light a run wrote stays on the device while the next run's fog grid, ramp and light are where and
// what they were: a redraw of some bins does not run it again and those bins read the kept light; a changed
// grid runs it again. Each run's pictures are what a new scene (and in 8 bits the reference) makes.
TEST_F(SceneReference, TheFogLightIsKeptWhileItsInputsAreTheSame) {
    FogBands             fog;
    Stage                stage(kSceneModeScreen, true);
    const PortSceneList* recorded = record_fogged_view(true);
    ASSERT_NE(recorded, nullptr);
    ASSERT_GT(recorded->lightAt, 0);
    ASSERT_GE(recorded->mapPrimCount, 1);
    const std::vector<PortScenePrim> original(recorded->prims, recorded->prims + recorded->primCount);
    const std::vector<uint8_t>       raw(recorded->raw, recorded->raw + recorded->rawSize);
    std::vector<uint8_t>             palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 11 + 5);
    }
    struct Step {
        const char* what;
        bool        moved;      // a fog primitive moved
        bool        grid;       // a cell of the fog grid changed
        bool        light_ran;  // the run dispatched the fog light
    };
    const Step steps[] = {
        {"the first run", false, false, true},     {"the same list again", false, false, false},
        {"a primitive moved", true, false, false}, {"the grid changed", true, true, true},
        {"the grid as it was", true, false, true}, {"the primitive back", false, false, false},
    };
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    for (const bool full : {false, true}) {
        PortGpuScene scene(kit.get());
        ASSERT_TRUE(scene.ready() && (!full || scene.full_ready()));
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.what) + (full ? " in full colour" : " in 8 bits"));
            std::vector<PortScenePrim> prims = original;
            std::vector<uint8_t>       bytes = raw;
            if (step.moved) {
                prims[0].x += 12;
            }
            if (step.grid) {
                bytes[size_t(recorded->lightParams[0]) + size_t(recorded->lightParams[1]) * 3 + 4] ^= 0x0F;
            }
            PortSceneList list = *recorded;
            list.prims         = prims.data();
            list.raw           = bytes.data();
            std::vector<uint8_t> map, shown, map_rgb, shown_rgb;
            uint32_t             misses  = 0;
            const uint8_t*       colours = full ? palette.data() : nullptr;
            ASSERT_TRUE(scene.compose(list, &map, &shown, &misses, colours, &map_rgb, &shown_rgb));
            EXPECT_EQ(scene.last_ran_light(), step.light_ran);
            bool fresh_light = false;
            ASSERT_NO_FATAL_FAILURE(expect_as_a_fresh_scene(kit.get(), list, colours, map, shown, map_rgb,
                                                            shown_rgb, false, &fresh_light));
            EXPECT_TRUE(fresh_light);
        }
    }
}

// A change in the fog's grid draws again only the bins whose fog it reaches: with the GPU's light a coarse
// cell reaches the light words made from it and the samples that read those; with the engine's light grid
// a light byte reaches the samples that read it. A changed ramp or view mask draws the whole map again. Each
// run's pictures are what a new scene (and in 8 bits the reference) makes.
TEST_F(SceneReference, AChangedFogGridDrawsAgainOnlyTheBinsItsFogReaches) {
    FogBands fog;
    enum class Change { kNone, kGrid, kRamp, kMask };
    struct Step {
        const char* what;
        Change      change;
        int         row, column;    // the cell of the coarse grid (GPU light) or light grid (engine's light)
        int         row2, column2;  // a second cell, -1 for none
        bool        all_bins;
        bool        no_bin;
    };
    const Step steps[] = {
        {"the first run", Change::kNone, 0, 0, -1, -1, true, false},
        {"the same list again", Change::kNone, 0, 0, -1, -1, false, true},
        {"a cell in the middle", Change::kGrid, 6, 9, -1, -1, false, false},
        {"the grid as it was", Change::kNone, 0, 0, -1, -1, false, false},
        {"the first cell the light reads", Change::kGrid, 1, 1, -1, -1, false, false},
        {"the last row and column it reads", Change::kGrid, -1, -1, -1, -1, false, false},
        {"two cells far apart", Change::kGrid, 2, 2, 9, 15, false, false},
        {"the ramp", Change::kRamp, 0, 0, -1, -1, true, false},
        {"the view mask", Change::kMask, 0, 0, -1, -1, true, false},
    };
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 13 + 7);
    }
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    for (const bool gpu_light : {true, false}) {
        Stage                stage(kSceneModeScreen, gpu_light);
        const PortSceneList* recorded = record_fogged_view(gpu_light);
        ASSERT_NE(recorded, nullptr);
        ASSERT_EQ(recorded->lightAt > 0, gpu_light);
        const std::vector<PortScenePrim> prims(recorded->prims, recorded->prims + recorded->primCount);
        const std::vector<uint8_t>       raw(recorded->raw, recorded->raw + recorded->rawSize);
        const std::vector<uint8_t>       mask(
                  recorded->viewMask, recorded->viewMask + size_t(recorded->screenWidth) * recorded->screenHeight);
        // The grid a change is made in: the coarse grid the GPU's light reads (from its second row and
        // column on), or the light grid the fog primitive reads; `rows` and `columns` the ends of the part
        // read.
        size_t grid_at = 0, pitch = 0, rows = 0, columns = 0;
        if (gpu_light) {
            grid_at = size_t(recorded->lightParams[0]);
            pitch   = size_t(recorded->lightParams[1]);
            rows    = size_t(recorded->lightParams[4]) + 2;
            columns = size_t(recorded->lightParams[3]) + 2;
        } else {
            const auto fog_prim = std::find_if(prims.begin(), prims.end(), [](const PortScenePrim& p) {
                return (p.kind & 0xFF) == kScenePrimFog;
            });
            ASSERT_NE(fog_prim, prims.end());
            grid_at = size_t(fog_prim->x);
            pitch   = size_t(fog_prim->y);
            rows    = size_t(scene_test::kViewRows) / 8 + 1;
            columns = size_t(scene_test::kWidth) / 8 + 1;
        }
        ASSERT_LE(grid_at + pitch * rows, raw.size());
        for (const bool full : {false, true}) {
            PortGpuScene scene(kit.get());
            ASSERT_TRUE(scene.ready() && (!full || scene.full_ready()));
            for (const Step& step : steps) {
                if (step.change == Change::kRamp && !gpu_light) {
                    continue;  // the engine's light grid is made without the ramp
                }
                SCOPED_TRACE(std::string(step.what) +
                             (gpu_light ? ", the GPU's light" : ", the engine's light") +
                             (full ? " in full colour" : " in 8 bits"));
                std::vector<uint8_t> bytes = raw, view = mask;
                const auto           change = [&](int row, int column) {
                    const size_t r = row < 0 ? rows - 1 : size_t(row),
                                 c = column < 0 ? columns - 1 : size_t(column);
                    uint8_t& cell  = bytes[grid_at + r * pitch + c];
                    cell           = static_cast<uint8_t>(cell > 15 ? cell - 9 : cell + 9);
                };
                if (step.change == Change::kGrid) {
                    change(step.row, step.column);
                    if (step.row2 >= 0) {
                        change(step.row2, step.column2);
                    }
                } else if (step.change == Change::kRamp) {
                    bytes[size_t(recorded->lightParams[2]) + 5 * 32 * 4 + 12] ^= 0x21;
                }
                if (step.change == Change::kMask) {
                    std::fill_n(view.begin() + 100 * scene_test::kWidth, scene_test::kWidth, uint8_t{0});
                }
                PortSceneList list = *recorded;
                list.raw           = bytes.data();
                list.viewMask      = view.data();
                std::vector<uint8_t> map, shown, map_rgb, shown_rgb;
                uint32_t             misses  = 0;
                const uint8_t*       colours = full ? palette.data() : nullptr;
                ASSERT_TRUE(scene.compose(list, &map, &shown, &misses, colours, &map_rgb, &shown_rgb));
                ASSERT_NO_FATAL_FAILURE(expect_redrawn_bins(scene, step.all_bins, step.no_bin));
                ASSERT_NO_FATAL_FAILURE(
                    expect_as_a_fresh_scene(kit.get(), list, colours, map, shown, map_rgb, shown_rgb));
            }
        }
    }
}

namespace {

// A console picture over the view's last 80 rows and the 80 below them, given back when it ends. Its
// panels are drawn over its left end and its lower half; a hole in it shows the view; the rest, its
// see-through part, is the view as the processor drew it.
class ConsoleOverView {
public:
    static constexpr int kTop = 320;
    ConsoleOverView() : picture_(static_cast<size_t>(scene_test::kWidth) * (scene_test::kHeight - kTop), 1) {
        for (int y = 0; y < scene_test::kViewRows - kTop; ++y) {
            std::memset(picture_.data() + static_cast<size_t>(y) * scene_test::kWidth + kHoleLeft, 0,
                        kHoleRight - kHoleLeft);
        }
        shape_ = add_cover_shape(picture_.data(), scene_test::kWidth, scene_test::kHeight - kTop, 0, kTop);
    }
    ~ConsoleOverView() { remove_cover_shape(shape_); }
    ConsoleOverView(const ConsoleOverView&)            = delete;
    ConsoleOverView& operator=(const ConsoleOverView&) = delete;

    // The panels, drawn over the view as the console's parts are (straight onto the screen).
    static void draw_panels(std::vector<uint8_t>& screen) {
        for (int y = kTop; y < scene_test::kHeight; ++y) {
            uint8_t*  row   = screen.data() + static_cast<size_t>(y) * scene_test::kWidth;
            const int right = y < scene_test::kViewRows ? kPanelRight : scene_test::kWidth;
            std::memset(row, 0x33, right);
        }
    }
    static bool see_through(int x, int y) {
        return y >= kTop && y < scene_test::kViewRows && x >= kPanelRight &&
               (x < kHoleLeft || x >= kHoleRight);
    }

private:
    static constexpr int kPanelRight = 64;
    static constexpr int kHoleLeft   = 96;
    static constexpr int kHoleRight  = 160;
    std::vector<uint8_t> picture_;
    int                  shape_ = 0;
};

}  // namespace

// Where the console's picture hides the view, the presenter shows the screen's own pixels even while the
// GPU draws the scene; under its see-through parts those are the view the processor drew. The ground and
// the units there are fogged as the engine fogs them (seen, explored and unexplored), whether the light grid
// is the engine's or the GPU's: the frame shown is the engine's own drawing, pixel for pixel.
TEST_F(SceneReference, UnderTheConsolesSeeThroughPartsTheFogIsTheEnginesOwn) {
    test_support::TestDataFolder folder;
    test_support::pin_lavapipe();
    FogBands        fog;
    Picture         picture(64, 64, {scene_test::pattern_frame(23, 17, 6, 1)});
    const FrameRect whole{0, 0, 23, 17};
    // Units under the see-through part in each band of the fog, and one across the console's top edge.
    const std::pair<int, int> units[] = {{170, 340}, {300, 306}, {420, 372}, {560, 350}};
    const auto                draw    = [&](Stage& stage, bool gpu_light) {
        set_gpu_fog_light(gpu_light);
        EXPECT_TRUE(begin_scene());
        draw_terrain(0, 0);
        for (const auto& [x, y] : units) {
            draw_grp_frame(x, y, picture.frame(0), &whole);
        }
        update_view_fog_grid();
        prepare_fine_fog_grid();
        draw_view_fog(true);
        ConsoleOverView::draw_panels(stage.pixels());
        const PixelMask* mask = game_view_mask();
        ASSERT_NE(mask, nullptr);
        finish_scene_frame(mask->bytes, mask->width, mask->height);
    };
    std::vector<uint8_t> engine;
    {
        Stage           stage(kSceneModeScreen, false);
        ConsoleOverView console;
        draw(stage, false);
        take_scene_list();
        engine = stage.pixels();
    }
    // The fog shows under the see-through part: the three bands give it several shades there.
    std::vector<uint8_t> shades;
    for (int y = ConsoleOverView::kTop; y < scene_test::kViewRows; ++y) {
        for (int x = 0; x < scene_test::kWidth; ++x) {
            if (ConsoleOverView::see_through(x, y)) {
                shades.push_back(engine[static_cast<size_t>(y) * scene_test::kWidth + x]);
            }
        }
    }
    std::sort(shades.begin(), shades.end());
    ASSERT_GT(std::count(shades.begin(), shades.end(), 0), 1000) << "the unexplored band";
    ASSERT_GT(std::unique(shades.begin(), shades.end()) - shades.begin(), 50);

    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    for (const bool gpu_light : {false, true}) {
        SCOPED_TRACE(gpu_light ? "the GPU's light grid" : "the engine's light grid");
        Stage           stage(kSceneModeScreen, true);
        ConsoleOverView console;
        // The engine's run filled the tile cache; this one draws it again while the GPU takes the terrain.
        std::fill(terrain_picture_cache.begin(), terrain_picture_cache.end(), uint8_t{0xEE});
        draw(stage, gpu_light);
        FrameCopy frame(stage.pixels());
        request_present();
        present_frame();
        ASSERT_TRUE(gpu_scene_outputs().sceneOnGpu) << "the GPU drew the scene";
        const uint8_t* composed = composed_frame();
        const uint8_t* cover    = cover_mask_bytes();
        int            differ   = 0;
        int            through  = 0;
        for (int y = 0; y < scene_test::kHeight; ++y) {
            for (int x = 0; x < scene_test::kWidth; ++x) {
                const size_t at = static_cast<size_t>(y) * scene_test::kWidth + x;
                through += ConsoleOverView::see_through(x, y) && cover[at] == 0 ? 1 : 0;
                if (composed[at] != engine[at] && differ++ < 8) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": the engine drew " << int(engine[at])
                                  << ", the frame shows " << int(composed[at])
                                  << (ConsoleOverView::see_through(x, y) ? " (under the console)" : "");
                }
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(through, 20000) << "the see-through part shows the screen's own pixels";
    }
    stop_gpu_presenter();
}

// A context help box (a tooltip) standing on the console and reaching past it over the view, above the
// console and over its see-through part, shows whole while the GPU draws the scene: the frame shown is the
// engine's own drawing, box and all, though the scene's picture covers the view where the box lies.
TEST_F(SceneReference, AContextHelpBoxOverTheConsoleAndTheViewShowsWholeUnderTheScene) {
    test_support::TestDataFolder folder;
    test_support::pin_lavapipe();
    const ScreenLayer kept_layer = screen_layers[kContextHelpLayer];
    context_help_init();
    CBitmap* box = context_help_bitmap();
    for (size_t i = 0; i < static_cast<size_t>(box->width) * box->height; ++i) {
        box->data[i] = static_cast<uint8_t>(0x80 + (i * 5 + i / box->width) % 37);
    }
    // From the console's left panel (rows from 320, columns below 64) up over the view and right over the
    // see-through part beside the panel.
    constexpr int kLeft = 10, kTop = 290, kRight = 129, kBottom = 349;
    context_help_set_rect(kLeft, kTop, kRight, kBottom);
    const auto draw = [](Stage& stage) {
        EXPECT_TRUE(begin_scene());
        draw_terrain(96, 64);
        ConsoleOverView::draw_panels(stage.pixels());
        const ScreenLayer& layer = screen_layers[kContextHelpLayer];
        const LayerArea    area  = screen_layer_area(layer);
        layer.draw(layer.user, &area);
        const PixelMask* mask = game_view_mask();
        ASSERT_NE(mask, nullptr);
        finish_scene_frame(mask->bytes, mask->width, mask->height);
    };
    std::vector<uint8_t> engine;
    {
        Stage           stage(kSceneModeScreen, false);
        ConsoleOverView console;
        draw(stage);
        take_scene_list();
        engine = stage.pixels();
    }
    for (const auto& [x, y] : {std::pair{kLeft, kTop}, std::pair{kRight, kBottom}, std::pair{40, 330}}) {
        ASSERT_EQ(engine[static_cast<size_t>(y) * scene_test::kWidth + x],
                  box->data[static_cast<size_t>(y - kTop) * box->width + (x - kLeft)])
            << "the engine drew the box at " << x << "," << y;
    }

    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    {
        Stage           stage(kSceneModeScreen, true);
        ConsoleOverView console;
        draw(stage);
        FrameCopy frame(stage.pixels());
        request_present();
        present_frame();
        ASSERT_TRUE(gpu_scene_outputs().sceneOnGpu) << "the GPU drew the scene";
        const uint8_t* composed  = composed_frame();
        const uint8_t* cover     = cover_mask_bytes();
        int            differ    = 0;
        int            box_under = 0;  // the box's pixels the scene's picture covers
        for (int y = 0; y < scene_test::kHeight; ++y) {
            for (int x = 0; x < scene_test::kWidth; ++x) {
                const size_t at     = static_cast<size_t>(y) * scene_test::kWidth + x;
                const bool   in_box = x >= kLeft && x <= kRight && y >= kTop && y <= kBottom;
                box_under += in_box && cover[at] != 0 ? 1 : 0;
                if (composed[at] != engine[at] && differ++ < 8) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": the engine drew " << int(engine[at])
                                  << ", the frame shows " << int(composed[at])
                                  << (in_box ? " (in the box)" : "");
                }
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(box_under, 3000) << "the box reaches over the covered view";
    }
    stop_gpu_presenter();
    context_help_free();
    screen_layers[kContextHelpLayer] = kept_layer;
}

namespace {

// `bytes` of a buffer on the presenter's device, read back after the frame's shared work (which holds the
// scene's passes).
std::vector<uint8_t> read_scene_buffer(plat::gpu::Buffer* buffer, uint32_t bytes) {
    flush_presenter_command_buffer();
    return test_support::read_buffer(presenter_device(), buffer, bytes);
}

}  // namespace

// The HD pass reads the scene's own buffers of the frame the GPU drew: the marks planes of the map picture,
// the tile ring and the raw bytes with the fog grid (written by the fog light pass when it runs), as the
// reference composes them from the same list. A frame not laid out on the frame's columns gives it none.
TEST_F(SceneReference, TheHdPassGetsTheScenesBuffersOfTheFrameItDrew) {
    test_support::TestDataFolder folder;  // the presenter's stop writes the render log
    FogBands                     fog;
    test_support::pin_lavapipe();
    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    ASSERT_TRUE(create_scene_pipelines());
    enum class Frame { kPictures, kFogOnTheProcessor, kFogOnTheGpu };
    for (const Frame frame : {Frame::kPictures, Frame::kFogOnTheProcessor, Frame::kFogOnTheGpu}) {
        SCOPED_TRACE(static_cast<int>(frame));
        Stage                stage(kSceneModeScreen, true);
        const PortSceneList* list = frame == Frame::kPictures
                                        ? record_engine_frame(stage)
                                        : record_fogged_view(frame == Frame::kFogOnTheGpu);
        ASSERT_NE(list, nullptr);
        SceneBuffers reference;
        SceneLayout  layout;
        ASSERT_TRUE(run_reference_scene(*list, &reference, &layout));
        ASSERT_TRUE(run_gpu_scene(list, nullptr, false));

        PortHdPassInputs in;
        add_scene_hd_inputs(gpu_scene_outputs(), scene_test::kWidth, scene_test::kHeight, &in);
        ASSERT_NE(in.touched, nullptr);
        ASSERT_NE(in.ring, nullptr);
        ASSERT_NE(in.frame_bytes, nullptr);
        EXPECT_EQ(in.plane_size, layout.map_size);
        EXPECT_EQ(in.plane_size, uint32_t(scene_test::kWidth) * layout.map_height);
        EXPECT_EQ(in.ring_columns, uint32_t(list->ringWidth));
        EXPECT_EQ(in.ring_rows, uint32_t(list->ringHeight));
        EXPECT_EQ(in.scroll_x, uint32_t(list->originX));
        EXPECT_EQ(in.scroll_y, uint32_t(list->originY));
        EXPECT_EQ(in.scene_width, uint32_t(scene_test::kWidth));
        EXPECT_EQ(in.scene_rows, uint32_t(scene_test::kViewRows));
        EXPECT_EQ(in.screen_rows, uint32_t(scene_test::kViewRows));
        EXPECT_EQ(in.map_stride, uint32_t(scene_test::kWidth));
        EXPECT_FALSE(in.zoomed);

        // The device's buffers hold this frame: the marks planes as the reference made them.
        const std::vector<uint8_t> touched = read_scene_buffer(in.touched, in.plane_size * 5);
        ASSERT_EQ(touched.size(), size_t{in.plane_size} * 5);
        EXPECT_TRUE(std::equal(touched.begin(), touched.end(), reference.touched.begin()));
        const size_t marked = size_t(std::count_if(touched.begin(), touched.begin() + in.plane_size,
                                                   [](uint8_t m) { return m != 0; }));
        const size_t cells  = size_t{in.ring_columns} * in.ring_rows * sizeof(PortSceneSlot);
        const std::vector<uint8_t> ring = read_scene_buffer(in.ring, uint32_t(cells));
        ASSERT_EQ(ring.size(), cells);
        EXPECT_EQ(std::memcmp(ring.data(), list->ringCells, cells), 0);
        const std::vector<uint8_t> bytes = read_scene_buffer(in.frame_bytes, layout.frame_size);
        ASSERT_EQ(bytes.size(), size_t{layout.frame_size});
        // The colour tables too (the warp flash's picture lies in them), as the list has them.
        ASSERT_NE(in.tables, nullptr);
        ASSERT_GT(list->tablesSize, 0);
        const std::vector<uint8_t> tables = read_scene_buffer(in.tables, uint32_t(list->tablesSize));
        ASSERT_EQ(tables.size(), size_t(list->tablesSize));
        EXPECT_EQ(std::memcmp(tables.data(), list->tables, tables.size()), 0);

        if (frame == Frame::kPictures) {
            EXPECT_GT(marked, size_t{1000}) << "the pictures mark the pixels they drew";
            EXPECT_FALSE(in.fog_on) << "a view without fog";
            continue;
        }
        EXPECT_EQ(marked, size_t{0}) << "the fog over terrain marks nothing";
        ASSERT_TRUE(in.fog_on);
        const PortScenePrim* fogged = nullptr;
        for (uint32_t i = 0; i < list->primCount; ++i) {
            if ((list->prims[i].kind & 0xFF) == kScenePrimFog) {
                fogged = &list->prims[i];
            }
        }
        ASSERT_NE(fogged, nullptr);
        EXPECT_EQ(in.fog_base, layout.bytes_at + uint32_t(fogged->x));
        EXPECT_EQ(in.fog_stride, uint32_t(fogged->y));
        ASSERT_NE(in.fog_tables, nullptr);
        EXPECT_EQ(std::memcmp(in.fog_tables, list->tables + fogged->table, 8192), 0);
        // The grid under the view, where the HD pass reads it, is the one the scene shaded with: the
        // engine's, or the one the fog light pass made on the device.
        const uint32_t columns = scene_test::kWidth / 8 + 1;
        const uint32_t rows    = scene_test::kViewRows / 8 + 1;
        int            differ  = 0;
        uint32_t       levels  = 0;
        for (uint32_t y = 0; y < rows; ++y) {
            for (uint32_t x = 0; x < columns; ++x) {
                const size_t at = size_t{in.fog_base} + size_t{y} * in.fog_stride + x;
                differ += bytes[at] != reference.frame[at] ? 1 : 0;
                levels |= 1u << (bytes[at] & 31);
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_NE(levels & 0xFFFFu, 0u) << "the dark bands";
        EXPECT_NE(levels & (1u << 31), 0u) << "the seen band";
    }

    // The scene's picture must lie on the frame's columns: a frame of another width gets none of it, and
    // without a run there is nothing to give.
    for (const PortGpuSceneOutputs& scene : {gpu_scene_outputs(), PortGpuSceneOutputs{}}) {
        PortHdPassInputs in;
        add_scene_hd_inputs(scene, scene.touched != nullptr ? 848 : scene_test::kWidth, scene_test::kHeight,
                            &in);
        EXPECT_EQ(in.touched, nullptr);
        EXPECT_EQ(in.ring, nullptr);
        EXPECT_EQ(in.frame_bytes, nullptr);
        EXPECT_EQ(in.tables, nullptr);
        EXPECT_FALSE(in.fog_on);
    }
    set_gpu_scene_outputs({});
    release_scene_gpu();
    stop_gpu_presenter();
}

namespace {

// A game of the fight fixture drawn zoomed: the engine draws the map off screen (the render view) and
// resamples it into the screen. Its scene is recorded for the whole screen with GPU drawing off.
class SceneHud : public fight_game::FightGame {
protected:
    void SetUp() override {
        fight_game::FightGame::SetUp();
        std::copy(std::begin(screen_layers), std::end(screen_layers), layers_);
        test_support::start_faded_in();
        screen_.assign(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight, 0);
        set_screen_buffer(screen_.data());
        forget_zoom();
        reset_camera();
        forget_render_view();
        set_scene_mode(kSceneModeScreen, false);
        set_scene_presenter_active(true);
    }
    void TearDown() override {
        if (started_) {
            stop_game_loop(4);
            set_game_clock(nullptr);
            end_game(1);
        }
        finish_scene_frame(nullptr, 0, 0);
        take_scene_list();
        set_scene_presenter_active(false);
        set_scene_mode(-1, false);
        clear_scene_images();
        clear_cover_mask();
        forget_render_view();
        forget_zoom();
        reset_camera();
        forget_view_width();
        set_initial_view_width(640);
        set_screen_buffer(nullptr);
        clear_screen_dirty();
        std::copy(std::begin(layers_), std::end(layers_), screen_layers);
        fight_game::FightGame::TearDown();
    }

    // The game (of the fight map, or the map at `path`) started on a screen `width` wide with the whole map
    // seen and the view at (x, y).
    void start(int width, int32_t x, int32_t y, const std::string& path = {}) {
        set_initial_view_width(width);
        started_ = start_stepped_game(path);
        ASSERT_TRUE(started_);
        for (uint32_t& flags : map_tile_flags) {
            flags &= ~0xFFFFu;
        }
        forget_view_fog_grid();
        set_screen_position(x, y);
        refill_tile_cache();
        invalidate_game_view();
    }

    // The reference's shown screen equals the engine's under the view mask; the covered pixels' count.
    static int expect_hud_pass_shows_engines_screen(const PortSceneList& list, const SceneBuffers& buffers) {
        int covered = 0, differ = 0;
        for (int y = 0; y < list.screenRows; ++y) {
            for (int x = 0; x < list.screenWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * list.screenWidth + x;
                if (list.viewMask[i] == 0) {
                    continue;
                }
                ++covered;
                if (buffers.shown[i] != list.gameFrame[i] && differ++ < 8) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": the engine has "
                                  << int(list.gameFrame[i]) << ", the HUD pass " << int(buffers.shown[i]);
                }
            }
        }
        EXPECT_EQ(differ, 0);
        return covered;
    }

    // The game's palette as the present hands it to the scene (256 x 4 bytes).
    static std::vector<uint8_t> game_palette() {
        std::vector<uint8_t> palette(1024);
        for (int i = 0; i < 256; ++i) {
            palette[4 * i]     = target_palette[i].red;
            palette[4 * i + 1] = target_palette[i].green;
            palette[4 * i + 2] = target_palette[i].blue;
        }
        return palette;
    }

    std::vector<uint8_t> screen_;
    bool                 started_ = false;
    ScreenLayer          layers_[kScreenLayerCount]{};  // the screen's layers before the test
};

// Zoomed out by 2, 1.5 and 1.25: the recorded list is a render view, and the HUD pass, which samples the
// drawn picture at the pixels the engine's resample takes (in double precision, held inside the drawn area)
// and draws what lies over the screen, composes exactly the engine's screen under the view mask, on the GPU
// as in the reference. At 1,712 wide the zoomed view is wider than the map: the screen beyond it repeats the
// drawn area's last column, as the engine's resample holds its samples inside it. The dialogs draw over
// the screen as in the program (the game's resource line and console parts over the view), and the cover
// leaves what they drew to the frame.
TEST_F(SceneHud, AZoomedFrameComposedByTheHudPassIsTheEnginesScreen) {
    dialog_layer_setup();
    const struct {
        int    width;
        double zoom;
    } cases[]         = {{640, 2.0}, {640, 1.5}, {640, 1.25}, {1712, 2.0}};
    int started_width = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide at zoom " << c.zoom);
        if (c.width != started_width) {
            if (started_) {
                stop_game_loop(4);
                end_game(1);
                started_ = false;
            }
            forget_render_view();
            forget_zoom();
            reset_camera();
            start(c.width, 320, 256);
            started_width = c.width;
        }
        const double zoom = c.zoom;
        update_view_pass();
        set_zoom_now(zoom);
        update_view_pass();
        compose_screen_layers();
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->renderView, 1);
        ASSERT_NE(list->gameFrame, nullptr);
        ASSERT_NE(list->viewMask, nullptr);
        EXPECT_EQ(list->viewScale, zoom);
        SceneBuffers buffers;
        SceneLayout  layout;
        ASSERT_TRUE(run_reference_scene(*list, &buffers, &layout));
        ASSERT_TRUE(layout.hud_run);
        EXPECT_GT(expect_hud_pass_shows_engines_screen(*list, buffers), list->screenWidth * 200);
        int beyond = 0;
        for (int x = 0; x < list->screenWidth; ++x) {
            beyond +=
                std::floor((x + 0.5) * list->viewScale + list->viewX) - list->originX >= list->width ? 1 : 0;
        }
        EXPECT_EQ(beyond > 0, c.width == 1712) << beyond << " columns past the drawn area";
        // The cover keeps the scene's pixels only where the screen still shows the resampled view (the HUD
        // pass without the primitives over the screen); elsewhere the frame's own pixels would show.
        PortSceneList under = *list;
        under.primCount     = static_cast<uint32_t>(list->mapPrimCount);
        SceneBuffers resampled;
        ASSERT_TRUE(run_reference_scene(under, &resampled, &layout));
        int wrong_cover = 0;
        for (int y = 0; y < list->screenRows; ++y) {
            for (int x = 0; x < list->screenWidth; ++x) {
                const size_t i    = static_cast<size_t>(y) * list->screenWidth + x;
                const bool   kept = list->viewMask[i] != 0 && list->gameFrame[i] == resampled.shown[i];
                wrong_cover += (cover_mask_bytes()[i] != 0) != kept ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong_cover, 0);
        expect_gpu_equals_reference(*list);
    }
}

// Zoomed out by 2 on the presenter: the scene's run hands the present its map picture as the ground layer
// (in RGB too after a full-colour run) with the rectangle it covers on the map, and the present view draws
// that ground under the zoomed screen; after a check run, whose map is the engine's own, it draws none.
TEST_F(SceneHud, AZoomedRunGivesThePresentItsGroundAndACheckRunDoesNot) {
    test_support::TestDataFolder folder;  // the check rewrites the render log
    test_support::pin_lavapipe();
    start(640, 320, 256);
    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    ASSERT_TRUE(create_scene_pipelines());
    update_view_pass();
    set_zoom_now(2.0);
    update_view_pass();
    compose_screen_layers();
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->renderView, 1);
    SceneLayout layout;
    ASSERT_TRUE(scene_buffer_layout(*list, &layout));
    const std::vector<uint8_t> palette  = game_palette();
    const bool                 was_full = full_colour_on();
    reset_scene_check();
    // The present's view of the frame, with the scene's pixels covering the view.
    const auto present_view = [] {
        PortGpuPresentView view;
        view.hasCover = true;
        build_present_view(presenter_command_buffer(), scene_test::kWidth, scene_test::kHeight, &view);
        flush_presenter_command_buffer();
        return view;
    };
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full colour" : "8 bits");
        set_full_colour(full);
        ASSERT_TRUE(run_gpu_scene(list, palette.data(), false));
        const PortGpuPresenter&    p   = gpu_presenter();
        const PortGpuSceneOutputs& out = gpu_scene_outputs();
        EXPECT_TRUE(p.groundOn);
        EXPECT_EQ(p.groundFullColour, full);
        EXPECT_EQ(p.groundWidth, uint32_t(list->outWidth));
        EXPECT_EQ(p.groundRows, uint32_t(list->outRows));
        EXPECT_NE(out.groundMap, nullptr);
        EXPECT_EQ(out.groundMapSize, layout.map_size);
        EXPECT_EQ(out.groundRgb != nullptr, full);
        EXPECT_EQ(out.groundRgbSize, full ? layout.map_size * 4 : 0u);
        EXPECT_TRUE(out.renderView);
        EXPECT_EQ(out.viewRect[0], float(list->originX));
        EXPECT_EQ(out.viewRect[1], float(list->originY));
        EXPECT_EQ(out.viewRect[2], float(list->outWidth * list->step));
        EXPECT_EQ(out.viewRect[3], float(list->outRows * list->step));
        EXPECT_NE(out.hudMask, nullptr);
        const PortGpuPresentView view = present_view();
        EXPECT_TRUE(view.zoomed);
        EXPECT_TRUE(view.hasGround);
        EXPECT_EQ(view.groundImage, p.groundTexture);
        EXPECT_NE(p.groundTexture, nullptr);
        EXPECT_EQ(p.groundTextureWidth, list->outWidth);
        EXPECT_EQ(p.groundTextureHeight, list->outRows);
        EXPECT_TRUE(view.hasHud);
    }
    set_full_colour(was_full);

    ASSERT_TRUE(run_gpu_scene(list, palette.data(), true));
    EXPECT_FALSE(gpu_presenter().groundOn);
    EXPECT_FALSE(gpu_presenter().groundFullColour);
    EXPECT_FALSE(present_view().hasGround);
    reset_scene_check();
    stop_gpu_presenter();
}

// Zoomed out by 1.5 in full colour: the HUD pass gives the screen's indexes as in 8 bits and beside them the
// map's RGB at the pixel the resample takes (or the palette's colour, as a sprite's, where the screen's own
// drawing changed the pixel); on the GPU as in the reference.
TEST_F(SceneHud, AZoomedFrameInFullColourShowsTheMapsColoursUnderTheScreensDrawing) {
    start(640, 320, 256);
    update_view_pass();
    set_zoom_now(1.5);
    update_view_pass();
    compose_screen_layers();
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->renderView, 1);
    const std::vector<uint8_t> palette = game_palette();
    SceneBuffers               eight;
    SceneLayout                layout;
    ASSERT_TRUE(run_reference_scene(*list, &eight, &layout));
    ASSERT_TRUE(layout.hud_run);
    FullColourPrep prep;
    SceneBuffers   full;
    ASSERT_TRUE(run_reference_full_scene(*list, palette.data(), 0, &prep, &full, &layout));
    EXPECT_TRUE(full.shown == eight.shown) << "the screen's indexes are the 8-bit run's";
    const auto word = [](const std::vector<uint8_t>& v, size_t i) {
        uint32_t w = 0;
        std::memcpy(&w, v.data() + i * 4, 4);
        return w;
    };
    int from_map = 0, drawn_over = 0, differ = 0;
    for (int y = 0; y < list->screenRows; ++y) {
        for (int x = 0; x < list->screenWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * list->screenWidth + x;
            if (list->viewMask[i] == 0) {
                continue;
            }
            // The drawn pixel the resample takes (the layout's tables, which the 8-bit test checks).
            const uint32_t mx = word(full.frame, layout.source_at + static_cast<uint32_t>(x));
            const uint32_t my =
                word(full.frame, layout.source_at + static_cast<uint32_t>(list->screenWidth + y));
            uint32_t want = 0;
            if (full.hud[i] != 0) {
                const uint8_t* p = palette.data() + 4 * full.shown[i];
                want             = p[0] | p[1] << 8 | p[2] << 16 | 1u << 24;
                ++drawn_over;
            } else if (mx < static_cast<uint32_t>(list->outWidth * list->step) &&
                       my < static_cast<uint32_t>(list->outRows * list->step)) {
                want = word(full.map_rgb,
                            static_cast<size_t>(my / list->step) * list->outWidth + mx / list->step);
                ++from_map;
            } else {
                continue;
            }
            if (word(full.shown_rgb, i) != want && differ++ < 8) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << word(full.shown_rgb, i)
                              << ", wanted " << want;
            }
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(from_map, list->screenWidth * 200);
    // This game's screen draws nothing over the view (every primitive is the map's): the palette's colours of
    // pixels drawn over are checked where a frame has some.
    if (list->primCount == static_cast<uint32_t>(list->mapPrimCount)) {
        EXPECT_EQ(drawn_over, 0) << "nothing over the view, nothing drawn over";
    }
    full_test::expect_full_gpu_equals_reference(*list, palette.data(), 0);
}

// A map of 1,024 x 1,024 tiles with soldiers of players 0 and 1 spread over the part the test views.
std::vector<uint8_t> great_fen_map() {
    fixture::ScenarioPlan plan;
    plan.width      = 1024;
    plan.height     = 1024;
    plan.owners     = {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    uint32_t serial = 1;
    for (int i = 0; i < 24; ++i) {
        plan.units.push_back({serial++, static_cast<uint16_t>(14400 + 1500 * (i % 3)),
                              static_cast<uint16_t>(14700 + 400 * (i / 3)),
                              static_cast<uint16_t>(fight_game::kSoldier), 0, 0,
                              static_cast<uint8_t>(i % 2)});
    }
    return fixture::write_scenario(plan);
}

// Zoom 8 on a 1,024 x 1,024 map: the software path holds the zoom at 4; with the GPU presenter and the
// scene's HUD pass the full GPU path takes the 32,752-pixel buffer and zoom 8, and the HUD pass composes the
// engine's screen of the zoomed view, on the GPU as in the reference.
TEST_F(SceneHud, AtZoom8AHugeMapIsComposedByTheHudPassOnTheFullGpuPath) {
    test_support::TestSettingsStore settings;
    settings_set_number("vantrell", "zoomMax", 8);
    test_support::pin_lavapipe();
    const std::string path = tmp_ / "great_fen.kxm";
    std::string       error;
    ASSERT_TRUE(fixture::write_map_archive(path, great_fen_map(), {}, &error)) << error;
    start(640, 16000, 16000, path);
    EXPECT_EQ(map_size.width_tiles, 1024);
    EXPECT_FALSE(full_gpu_path());
    set_zoom_now(8);
    EXPECT_EQ(current_zoom(), 4.0) << "the software path's most";

    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    EXPECT_TRUE(full_gpu_path());
    EXPECT_EQ(zoom_buffer_limit(), 32752);
    update_view_pass();
    set_zoom_now(8);
    ASSERT_EQ(current_zoom(), 8.0);
    update_view_pass();
    compose_screen_layers();
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->renderView, 1);
    ASSERT_NE(list->gameFrame, nullptr);
    ASSERT_NE(list->viewMask, nullptr);
    EXPECT_EQ(list->viewScale, 8.0);
    EXPECT_GE(list->width, 640 * 8) << "the render view is the zoomed view's";
    SceneBuffers buffers;
    SceneLayout  layout;
    ASSERT_TRUE(run_reference_scene(*list, &buffers, &layout));
    ASSERT_TRUE(layout.hud_run);
    EXPECT_GT(expect_hud_pass_shows_engines_screen(*list, buffers), list->screenWidth * 200);
    // The render view holds every soldier in its area (at zoom 8 a soldier is a screen pixel or two).
    int frames = 0;
    for (int32_t i = 0; i < list->mapPrimCount; ++i) {
        frames += (list->prims[i].kind & 0xFF) == kScenePrimFrame ? 1 : 0;
    }
    EXPECT_GE(frames, 12);
    expect_gpu_equals_reference(*list);
    stop_gpu_presenter();
}

}  // namespace

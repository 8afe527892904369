#include "port/scene/port_scene_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/light.h"
#include "engine/map/los.h"
#include "engine/map/terrain_view.h"
#include "engine/svc/svc_map.h"
#include "engine/video/cacheblit.h"
#include "engine/video/grpblit.h"
#include "engine/video/vidblit.h"
#include "port/formats/port_kovelblit.h"
#include "tests/port/scene/scene_stage.h"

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
        // The copy takes whole 16-byte pieces of the rows the two reach.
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
    static constexpr int kMegatiles = 7;

    void SetUp() override {
        tileset.minitile_pictures.assign(5 * 64, 0);
        for (int p = 0; p < 5; ++p) {
            for (int i = 0; i < 64; ++i) {
                tileset.minitile_pictures[p * 64 + i] = static_cast<uint8_t>(50 * p + i);
            }
        }
        tileset.picture_refs = kovel_alloc(kMegatiles * 64, "scene test", __LINE__, 0);
        auto* refs           = static_cast<uint32_t*>(tileset.picture_refs);
        for (int m = 0; m < kMegatiles; ++m) {
            for (int i = 0; i < 16; ++i) {
                refs[m * 16 + i] =
                    static_cast<uint32_t>(((m + i / 4 + 2 * (i % 4)) % 5) << 1 | ((m + i) & 1));
            }
        }
        tileset.megatile_count = kMegatiles;
        tileset.groups.assign(52, 0);
        for (int t = 0; t < 16; ++t) {
            tileset.groups[20 + 2 * t] = static_cast<uint8_t>(t % kMegatiles);
        }
        tileset.group_count = 1;
        terrain_picture_cache.assign(901120, 0);
        set_map_size(40, 30);
        map_megatile_grid.assign(40 * 30, 0);
        map_tile_flags.assign(40 * 30, 0);
        for (int i = 0; i < 40 * 30; ++i) {
            map_megatile_grid[i] = static_cast<uint16_t>(1 + (i * 7 + i / 40) % (kMegatiles - 1));
        }
    }
    void TearDown() override {
        kovel_free(tileset.picture_refs, "scene test", __LINE__, 0);
        tileset.picture_refs = nullptr;
        tileset.minitile_pictures.clear();
        tileset.groups.clear();
        tileset.group_count    = 0;
        tileset.megatile_count = 0;
        map_megatile_grid.clear();
        map_tile_flags.clear();
        terrain_picture_cache.clear();
        reset_terrain_view();
        tile_cache  = {};
        view_tile_x = view_tile_y = 0;
        cache_tile_x = cache_tile_y = 0;
        previous_view_x = previous_view_y = 0;
        set_map_size(0, 0);
    }

    // The terrain view at (x, y) drawn by the engine into the stage's screen.
    static void draw_terrain(int x, int y) {
        ASSERT_TRUE(set_terrain_view_size(screen_bitmap.width, scene_test::kViewRows));
        screen_position_x = screen_position_y = 0;
        view_tile_x = view_tile_y = 0;
        init_view_limits();
        cache_tile_x = cache_tile_y = 0;
        refill_tile_cache();
        set_screen_position(x, y);
        copy_tile_cache_view();
    }
};

TEST_F(SceneReference, TheEnginesFrameIsComposedAgainFromItsList) {
    Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    ASSERT_GT(scene_megatile_count(), 0);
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

    // Below the view the screen is black here: the map's own rows are all that the GPU keeps, so a distortion
    // that wraps around the screen reads black there.
    std::memset(stage.pixels().data() + scene_test::kViewRows * scene_test::kWidth, 0,
                static_cast<size_t>(scene_test::kHeight - scene_test::kViewRows) * scene_test::kWidth);
    ASSERT_TRUE(begin_scene());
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
        pick(draw_grp_frame_recolour, draw_grp_frame_recolour_flipped)(x + 90, 16, picture.frame(1), &tall,
                                                                       recolour.data());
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
    const PortSceneList* list = take_scene_list();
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

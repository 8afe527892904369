#include "port/scene/port_scene_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/map/light.h"
#include "engine/sprites/grpblit.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/formats/port_kovelblit.h"
#include "port/scene/port_terrain_rings.h"
#include "tests/port/scene/scene_stage.h"

namespace {

using scene_test::Picture;
using scene_test::Stage;

std::vector<uint8_t> table_of(size_t size, int seed) {
    std::vector<uint8_t> t(size);
    for (size_t i = 0; i < size; ++i) {
        t[i] = static_cast<uint8_t>((i * 13 + seed * 7 + i / 256) & 0xFF);
    }
    return t;
}

// The bytes a primitive's table refers to in the published blob.
std::vector<uint8_t> blob_bytes(const PortSceneList& list, int32_t offset, size_t size) {
    EXPECT_GE(offset, 0);
    EXPECT_LE(static_cast<size_t>(offset) + size, static_cast<size_t>(list.tablesSize));
    return std::vector<uint8_t>(list.tables + offset, list.tables + offset + size);
}

const PortSceneList* publish(Stage& stage) {
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    (void)stage;
    finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
    return take_scene_list();
}

TEST(SceneRecorder, ModeNamesAreMatchedWithoutCase) {
    const struct {
        const char* text;
        int         mode;
        bool        gpu;
    } cases[] = {
        {"terrain", 1, false}, {"SPRITES", 2, false}, {"Map", 3, false},
        {"screen", 4, false},  {"GPU", 4, true},      {"gpux", 0, false},
        {"", 0, false},        {"none", 0, false},    {"screenscreenscreenscreenscreen01", 0, false}};
    for (const auto& c : cases) {
        bool gpu = true;
        EXPECT_EQ(scene_mode_from_text(c.text, &gpu), c.mode) << c.text;
        EXPECT_EQ(gpu, c.gpu) << c.text;
    }
}

TEST(SceneRecorder, NothingIsRecordedOutsideARecordingOrOffTheScreen) {
    Stage     stage(kSceneModeScreen, true);
    Picture   picture(8, 8, {scene_test::pattern_frame(6, 4, 9)});
    FrameRect rect{0, 0, 6, 4};
    // No recording yet: the engine draws.
    EXPECT_FALSE(record_scene_draw(1, 10, 10, picture.frame(0), &rect, draw_remap, 256, 0));
    ASSERT_TRUE(begin_scene());
    EXPECT_TRUE(scene_recording_on_gpu());
    // Another bitmap than the screen does not belong to the frame.
    std::vector<uint8_t> other(64 * 64);
    CBitmap              bitmap{64, 64, other.data()};
    current_surface = &bitmap;
    EXPECT_FALSE(record_scene_draw(1, 10, 10, picture.frame(0), &rect, draw_remap, 256, 0));
    current_surface = &screen_bitmap;
    // A mode that names nothing records nothing at all.
    set_scene_mode(kSceneModeNone, true);
    EXPECT_FALSE(begin_scene());
}

// Every blitter offers its draw with its own kind and table; with GPU drawing off the engine still draws,
// with it on the screen stays as it was.
TEST(SceneRecorder, EachBlitterRecordsItsPrimitiveAndTable) {
    for (bool gpu : {false, true}) {
        SCOPED_TRACE(gpu ? "GPU drawing" : "engine drawing");
        Stage                      stage(kSceneModeScreen, gpu);
        Picture                    picture(16, 16, {scene_test::pattern_frame(8, 6, 5)});
        const std::vector<uint8_t> blend    = table_of(65536, 1);
        const std::vector<uint8_t> recolour = table_of(256, 2);
        const std::vector<uint8_t> texture  = table_of(5 * 4, 3);
        const FrameRect            rect{1, 1, 5, 4};
        ASSERT_TRUE(begin_scene());
        const std::vector<uint8_t> before = stage.pixels();
        draw_grp_frame(10, 20, picture.frame(0), &rect);
        draw_grp_frame_flipped(30, 20, picture.frame(0), &rect);
        draw_grp_frame_shadow(50, 20, picture.frame(0), &rect);
        draw_grp_frame_blend(70, 20, picture.frame(0), &rect, blend.data());
        draw_grp_frame_recolour(90, 20, picture.frame(0), &rect, recolour.data());
        draw_grp_frame_cloak_flipped(110, 20, picture.frame(0), &rect, 3);
        draw_grp_frame_texture(130, 20, picture.frame(0), &rect, texture.data());
        draw_grp_frame_warp(150, 20, picture.frame(0), &rect);
        draw_grp_frame_shift_flipped(170, 20, picture.frame(0), &rect);
        EXPECT_EQ(stage.pixels() == before, gpu);
        const PortSceneList* list = publish(stage);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->primCount, 9u);
        const uint32_t kinds[] = {1, 257, 2, 3, 4, 261, 6, 8, 264};
        for (uint32_t i = 0; i < 9; ++i) {
            const PortScenePrim& p = list->prims[i];
            EXPECT_EQ(p.kind, kinds[i]) << i;
            EXPECT_EQ(p.x, static_cast<int32_t>(10 + 20 * i));
            EXPECT_EQ(p.y, 20);
            EXPECT_EQ(p.entry, list->prims[0].entry) << "one frame, one image";
            EXPECT_EQ(p.clip0, 1u | 1u << 16);
            EXPECT_EQ(p.clip1, 5u | 4u << 16);
        }
        const uint8_t* dark = dark_table();
        EXPECT_EQ(blob_bytes(*list, list->prims[0].table, 256),
                  std::vector<uint8_t>(draw_remap, draw_remap + 256));
        if (dark == nullptr) {
            EXPECT_EQ(list->prims[2].table, -1);
        }
        // Kind 3 of a frame whose top colour is 5 keeps rows 0 to 5 of the blend table: 1,536 bytes.
        EXPECT_EQ(list->images[list->prims[3].entry].pad, 5u);
        EXPECT_EQ(blob_bytes(*list, list->prims[3].table, 1536),
                  std::vector<uint8_t>(blend.begin(), blend.begin() + 1536));
        EXPECT_EQ(blob_bytes(*list, list->prims[4].table, 256), recolour);
        EXPECT_EQ(list->prims[5].table, list->prims[0].table);
        EXPECT_EQ(list->prims[5].param & 0xFF, 3u);
        EXPECT_EQ(blob_bytes(*list, static_cast<int32_t>(list->prims[5].param >> 8), 256),
                  std::vector<uint8_t>(brightness_levels(), brightness_levels() + 256));
        EXPECT_EQ(blob_bytes(*list, list->prims[6].table, 20), texture);
        EXPECT_EQ(blob_bytes(*list, list->prims[7].table, 256),
                  std::vector<uint8_t>(brightness_levels(), brightness_levels() + 256));
        EXPECT_EQ(list->prims[8].table, -1);
        // The 1,536 bytes are all that the blend table added: no other table has those bytes.
        EXPECT_LE(list->tablesSize, 1536 + 4 * 256 + 32 + 16 * 4);
    }
}

TEST(SceneRecorder, TheAtlasHoldsEachFrameDecodedOnce) {
    Stage                  stage(kSceneModeScreen, false);
    fixture::GrpFrameImage image = scene_test::pattern_frame(7, 3, 9);
    Picture                picture(16, 16, {image});
    const FrameRect        rect{0, 0, 7, 3};
    ASSERT_TRUE(begin_scene());
    draw_grp_frame(0, 0, picture.frame(0), &rect);
    draw_grp_frame(20, 0, picture.frame(0), &rect);
    const PortSceneList* list = publish(stage);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->imageCount, 1);
    const PortSceneImage& e = list->images[0];
    EXPECT_EQ(e.size, 7u | 3u << 16);
    EXPECT_EQ(e.origin, 2u | 1u << 16);
    EXPECT_EQ(e.pad, 9u);
    EXPECT_EQ(e.offset % 2, 0u);
    EXPECT_EQ(list->atlasCount, 22) << "21 pixels rounded up to an even count";
    for (int i = 0; i < 21; ++i) {
        const int16_t  want = image.pixels[i];
        const uint16_t got  = list->atlas[e.offset + i];
        EXPECT_EQ(got, want < 0 ? 0 : 0x100 | want) << i;
    }
}

TEST(SceneRecorder, OneTableHasOneOffsetWhoeverHandsItAndWhereverItLies) {
    Stage                      stage(kSceneModeScreen, false);
    Picture                    picture(16, 16, {scene_test::pattern_frame(4, 4, 7)});
    const FrameRect            rect{0, 0, 4, 4};
    std::vector<uint8_t>       recolour = table_of(256, 9);
    const std::vector<uint8_t> copy     = recolour;
    ASSERT_TRUE(begin_scene());
    draw_grp_frame_recolour(0, 0, picture.frame(0), &rect, recolour.data());
    draw_grp_frame_recolour(10, 0, picture.frame(0), &rect, recolour.data());
    draw_grp_frame_recolour(20, 0, picture.frame(0), &rect, copy.data());
    // The same address with other bytes is another table.
    recolour[5] ^= 0xFF;
    draw_grp_frame_recolour(30, 0, picture.frame(0), &rect, recolour.data());
    const PortSceneList* list = publish(stage);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->primCount, 4u);
    EXPECT_EQ(list->prims[0].table, list->prims[1].table);
    EXPECT_EQ(list->prims[0].table, list->prims[2].table);
    EXPECT_NE(list->prims[3].table, list->prims[0].table);
    EXPECT_EQ(blob_bytes(*list, list->prims[3].table, 256), recolour);
    EXPECT_EQ(list->prims[0].table % 16, 0);
    EXPECT_EQ(list->prims[3].table % 16, 0);

    // The next recording finds the same bytes at the same offset.
    ASSERT_TRUE(begin_scene());
    draw_grp_frame_recolour(0, 0, picture.frame(0), &rect, copy.data());
    list = publish(stage);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->prims[0].table, 0);
}

TEST(SceneRecorder, ANewFirstRowOrAReusedBlockIsDecodedAgain) {
    Stage           stage(kSceneModeScreen, false);
    const FrameRect rect{0, 0, 6, 2};
    ASSERT_TRUE(begin_scene());
    {
        Picture picture(16, 16, {scene_test::pattern_frame(6, 2, 4)});
        EXPECT_EQ(scene_frame_image(picture.frame(0)), 0);
        EXPECT_EQ(scene_frame_image(picture.frame(0)), 0);
        // Other pixels in the first row at the same address: a new image.
        GrpFrame*      record = const_cast<GrpFrame*>(picture.frame(0));
        uint8_t*       data   = const_cast<uint8_t*>(record->data);
        const uint16_t first  = static_cast<uint16_t>(data[0] | data[1] << 8);
        uint8_t*       code   = data + first;
        ASSERT_EQ(code[0] & 0x80, 0) << "the pattern starts with an opaque pixel";
        code[1] ^= 1;
        EXPECT_EQ(scene_frame_image(picture.frame(0)), 1);
        draw_grp_frame(0, 0, picture.frame(0), &rect);
    }
    // A freed picture drops its frames: a block made at the same place with the same first row is decoded
    // anew, whatever lies in its other rows.
    for (int round = 0; round < 3; ++round) {
        Picture       picture(16, 16, {scene_test::pattern_frame(6, 2, 4, 0)});
        const int32_t id = scene_frame_image(picture.frame(0));
        EXPECT_EQ(id, 2 + round);
    }
}

TEST(SceneRecorder, BinsListWhatTouchesThem) {
    PortScenePrim prims[5] = {};
    prims[0]               = {kScenePrimDistort, 0, 0, 0, 0, 10u | 10u << 16, -1, 0};
    prims[1]               = {kScenePrimFog, 0, 20, 0xFFFFFFFFu, 0, 0, 0, 0};
    // A vertical line at column 70, rows 5 to 100 of a 128-wide area.
    prims[2] = {kScenePrimLine, 5 * 128 + 70, 96, 0xFFFFFFFFu, 128, 0, 7, 0};
    prims[3] = {kScenePrimFrame, 60, 30, 0, 0, 10u | 10u << 16, 0, 0};
    // Entirely left of the area.
    prims[4]                 = {kScenePrimFrame, -40, 30, 0, 0, 10u | 10u << 16, 0, 0};
    int                   bx = 0;
    int                   by = 0;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> list;
    bin_scene_prims(prims, 0, 5, 128, 96, 1, 128, 96, &bx, &by, &starts, &list);
    ASSERT_EQ(bx, 4);
    ASSERT_EQ(by, 3);
    ASSERT_EQ(starts.size(), 13u);
    for (int y = 0; y < by; ++y) {
        for (int x = 0; x < bx; ++x) {
            const int                   bin = y * bx + x;
            const std::vector<uint32_t> in(list.begin() + starts[bin], list.begin() + starts[bin + 1]);
            std::vector<uint32_t>       want = {1};
            if (x == 2) {
                want.push_back(2);
            }
            if (y <= 1 && (x == 1 || x == 2)) {
                want.push_back(3);
            }
            EXPECT_EQ(in, want) << "bin " << x << "," << y;
        }
    }
}

TEST(SceneRecorder, TakingTwiceGivesTheListThenNull) {
    Stage stage(kSceneModeScreen, false);
    ASSERT_TRUE(begin_scene());
    draw_rect_outline(4, 6, 10, 3);
    const PortSceneList* list = publish(stage);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(take_scene_list(), nullptr);
    // Rows are lines across, columns lines down; the engine still drew them.
    const struct {
        int32_t  first;
        int32_t  count;
        uint32_t step;
    } lines[] = {{6 * 640 + 4, 10, 1}, {8 * 640 + 4, 10, 1}, {6 * 640 + 4, 3, 640}, {6 * 640 + 13, 3, 640}};
    ASSERT_EQ(list->primCount, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list->prims[i].kind, kScenePrimLine);
        EXPECT_EQ(list->prims[i].x, lines[i].first);
        EXPECT_EQ(list->prims[i].y, lines[i].count);
        EXPECT_EQ(list->prims[i].clip0, lines[i].step);
        EXPECT_EQ(list->prims[i].table, drawing_colour);
    }
    // A column lies in the one bin of its column.
    const uint32_t bin = 0;
    EXPECT_EQ(list->binStarts[bin + 1] - list->binStarts[bin], 4u);
    EXPECT_EQ(list->binStarts[1 + 1] - list->binStarts[1], 0u);
    ASSERT_NE(list->gameFrame, nullptr);
    EXPECT_EQ(std::memcmp(list->gameFrame, stage.pixels().data(), stage.pixels().size()), 0);
    ASSERT_NE(list->viewMask, nullptr);
    EXPECT_EQ(list->width, scene_test::kWidth);
    EXPECT_EQ(list->rows, scene_test::kViewRows);
    EXPECT_EQ(list->originX, 96);
    EXPECT_EQ(list->outWidth, 640);
}

// A frame drawn through the render view carries the render buffer's origin, where its terrain starts, its
// ring's own size, and the camera's exact origin and scale, from which the screen samples it; a plain frame
// carries the view's own origin and ring at scale 1. The engine's view origin stays the same in both.
TEST(SceneRecorder, ARenderViewFrameCarriesItsBufferOriginAndTheCamera) {
    const struct {
        bool   render;
        int    origin_x, origin_y;
        double view_x, view_y, scale;
        int    ring_w, ring_h;
    } cases[] = {{true, 64, 32, 70.5, 41.25, 1.5, 10, 8}, {false, 96, 64, 96, 64, 1, 21, 14}};
    for (const auto& c : cases) {
        Stage stage(kSceneModeScreen, false);
        set_render_view_tiles(64, 32, 10, 8);
        set_render_view_camera(70.5, 41.25, 1.5);
        ASSERT_TRUE(begin_scene());
        if (c.render) {
            begin_render_view_scene();
            end_render_view_scene();
        }
        const PortSceneList* list = publish(stage);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->renderView, c.render ? 1 : 0);
        EXPECT_EQ(list->ringIndex, c.render ? 1 : 0);
        EXPECT_EQ(list->originX, c.origin_x) << c.render;
        EXPECT_EQ(list->originY, c.origin_y) << c.render;
        EXPECT_EQ(list->viewX, c.view_x) << c.render;
        EXPECT_EQ(list->viewY, c.view_y) << c.render;
        EXPECT_EQ(list->viewScale, c.scale) << c.render;
        // The render view's ring is read with its own size, the view's with the view's.
        EXPECT_EQ(list->ringWidth, c.ring_w) << c.render;
        EXPECT_EQ(list->ringHeight, c.ring_h) << c.render;
        EXPECT_EQ(list->screenOriginX, 96);
        EXPECT_EQ(list->screenOriginY, 64);
        set_render_view_tiles(0, 0, 0, 0);
        set_render_view_camera(0, 0, 1);
    }
}

// The first pass after the screen widened publishes its scene under the wider mask: the frame takes the
// screen's width for it (the copy into the frame would a moment later), where before the pass was passed
// over as a mask of another size, and a view that does not move then published nothing at all.
TEST(SceneRecorder, TheFirstPassAfterAWidthChangeIsPublished) {
    int kept_width  = 0;
    int kept_height = 0;
    frame_size(&kept_width, &kept_height);
    const struct {
        int screen;  // the screen's width
        int frame;   // the frame's width before the pass
    } cases[] = {{848, 640}, {640, 848}, {1712, 1712}};
    for (const auto& c : cases) {
        Stage stage(kSceneModeScreen, false, c.screen);
        set_frame_width(c.frame);
        ASSERT_TRUE(begin_scene());
        std::vector<uint8_t> mask(static_cast<size_t>(c.screen) * scene_test::kHeight, 0);
        std::memset(mask.data(), 1, static_cast<size_t>(c.screen) * scene_test::kViewRows);
        finish_scene_frame(mask.data(), c.screen, scene_test::kHeight);
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr) << c.screen << " after " << c.frame;
        EXPECT_EQ(list->screenWidth, c.screen);
        ASSERT_NE(list->viewMask, nullptr);
        EXPECT_EQ(list->viewMask[static_cast<size_t>(c.screen) * scene_test::kViewRows - 1], 1);
        EXPECT_EQ(list->viewMask[static_cast<size_t>(c.screen) * scene_test::kViewRows], 0);
        int width  = 0;
        int height = 0;
        frame_size(&width, &height);
        EXPECT_EQ(width, c.screen);
    }
    // A mask that is not the screen's says nothing about the frame: nothing is published.
    {
        Stage stage(kSceneModeScreen, false, 848);
        set_frame_width(640);
        ASSERT_TRUE(begin_scene());
        std::vector<uint8_t> mask(static_cast<size_t>(640) * scene_test::kHeight, 1);
        finish_scene_frame(mask.data(), 640, scene_test::kHeight);
        EXPECT_EQ(take_scene_list(), nullptr);
    }
    set_frame_width(kept_width);
}

TEST(SceneRecorder, TerrainModePublishesTheRingAndNoPrimitives) {
    Stage     stage(kSceneModeTerrain, false);
    Picture   picture(16, 16, {scene_test::pattern_frame(4, 4, 7)});
    FrameRect rect{0, 0, 4, 4};
    ASSERT_TRUE(begin_scene());
    EXPECT_FALSE(record_scene_tile(0x12, 3, 2));
    scene_after_terrain();
    draw_grp_frame(0, 0, picture.frame(0), &rect);
    end_scene_view();
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mode, kSceneModeTerrain);
    EXPECT_EQ(list->primCount, 0u);
    EXPECT_EQ(list->ringWidth, 21);
    EXPECT_EQ(list->ringHeight, 14);
    const PortSceneSlot& cell = list->ringCells[2 * 21 + 3];
    EXPECT_EQ(cell.mtx, 0x12u);
    EXPECT_EQ(cell.tile, 3u | 2u << 16);
    EXPECT_EQ(cell.edge, -1);
}

// A list published before the view's end (terrain and sprites modes) is read by the presenter after the
// frame: the view's later draws, new pictures and new tables among them, must not grow the images, atlas and
// tables under it. Read under the address sanitizer, a list whose tables moved away fails here.
TEST(SceneRecorder, AListPublishedBeforeTheViewsEndKeepsItsTablesAndAtlas) {
    const struct {
        int mode;
        void (*publish_point)();
    } cases[] = {{kSceneModeTerrain, &scene_after_terrain}, {kSceneModeSprites, &scene_after_sprites}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Stage                      stage(c.mode, false);
        Picture                    first(16, 16, {scene_test::pattern_frame(4, 4, 7)});
        Picture                    later(64, 64, {scene_test::pattern_frame(48, 40, 9)});
        const FrameRect            small{0, 0, 4, 4};
        const FrameRect            large{0, 0, 48, 40};
        const std::vector<uint8_t> kept = table_of(256, 4);
        // A first frame gives the recorder its table and picture; the second records them again (found,
        // nothing grows) and publishes, after which the view draws tables and a picture it never saw.
        std::vector<uint16_t> atlas;
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(begin_scene());
            draw_grp_frame_recolour(0, 0, first.frame(0), &small, kept.data());
            c.publish_point();
            if (frame == 1) {
                for (int seed = 10; seed < 74; ++seed) {
                    const std::vector<uint8_t> other = table_of(256, seed);
                    draw_grp_frame_recolour(8 + seed, 8, later.frame(0), &large, other.data());
                }
            }
            end_scene_view();
            const PortSceneList* list = take_scene_list();
            ASSERT_NE(list, nullptr) << frame;
            ASSERT_EQ(list->tablesSize, 256) << frame;
            EXPECT_EQ(std::vector<uint8_t>(list->tables, list->tables + list->tablesSize), kept) << frame;
            ASSERT_EQ(list->atlasCount, 16) << frame;
            const std::vector<uint16_t> shown(list->atlas, list->atlas + list->atlasCount);
            if (frame == 0) {
                atlas = shown;
            }
            EXPECT_EQ(shown, atlas) << frame;
        }
    }
}

// Raw rows and glyphs that do not fit the screen are the engine's to draw.
TEST(SceneRecorder, BitmapsAndGlyphsOffTheScreenAreRefused) {
    Stage                stage(kSceneModeScreen, true);
    std::vector<uint8_t> rows(32 * 8, 9);
    std::vector<uint8_t> table(65536, 1);
    uint8_t*             screen = stage.pixels().data();
    ASSERT_TRUE(begin_scene());
    const struct {
        uint8_t*       to;
        int            width;
        int            height;
        int            pitch;
        const uint8_t* table;
        int            mode;
        bool           taken;
    } cases[] = {
        {screen + 10 * 640 + 5, 32, 8, 640, nullptr, 0, true},
        {screen + 10 * 640 + 5, 32, 8, 640, table.data(), 2, true},
        {screen + 10 * 640 + 5, 32, 8, 600, nullptr, 0, false},    // another pitch
        {screen + 10 * 640 + 620, 32, 8, 640, nullptr, 1, false},  // the row runs past the pitch
        {screen + 475 * 640, 32, 8, 640, nullptr, 1, false},       // beyond the last row
        {screen - 640, 32, 1, 640, nullptr, 1, false},             // before the buffer
        {screen + 10 * 640 + 5, 0, 8, 640, nullptr, 1, false},     // empty
        {screen + 10 * 640 + 5, 32, 8, 640, nullptr, 2, false},    // a blend without its table
    };
    uint32_t taken = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(record_scene_bitmap(c.to, rows.data(), c.width, c.height, c.pitch, 32, c.table, c.mode),
                  c.taken);
        taken += c.taken ? 1 : 0;
    }
    const uint8_t        glyph[]   = {0x11, 0x0A, 0x03};
    const uint8_t        colours[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const FontGlyphState kept      = font_glyph_state;
    font_glyph_state.run_bytes     = sizeof glyph;
    EXPECT_FALSE(record_scene_glyph(screen + 100, glyph, 4, 3, 10, colours)) << "another pitch";
    EXPECT_TRUE(record_scene_glyph(screen + 100, glyph, 4, 3, 636, colours));
    font_glyph_state = kept;
    EXPECT_FALSE(record_scene_line(screen + 10, 0, 1, 5)) << "a line of no pixels";
    const PortSceneList* list = publish(stage);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->primCount, taken + 1);
    EXPECT_EQ(list->prims[0].kind, kScenePrimBlit);
    EXPECT_EQ(list->prims[0].x, 5);
    EXPECT_EQ(list->prims[0].y, 10);
    EXPECT_EQ(std::vector<uint8_t>(list->raw + list->prims[0].table, list->raw + list->prims[0].table + 256),
              rows);
    EXPECT_EQ(list->prims[1].param, 2u);
    const PortSceneImage& g = list->images[list->prims[2].entry];
    EXPECT_EQ(g.pad, 7u);
    // 0x11: skip 2, then colour 1; 0x0A: skip 1, colour 2; 0x03: colour 3.
    const uint16_t want[12] = {0, 0, 0x101, 0, 0x102, 0x103, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(list->atlas[g.offset + i], want[i]) << i;
    }
}

}  // namespace

namespace {

// A cover shape over the screen's bottom rows with a ragged top (opaque at columns 0-99 of rows 380-399, all
// of rows 400-479), taken away again when it ends.
class ConsoleShape {
public:
    ConsoleShape() {
        std::vector<uint8_t> shape(640 * 100, 1);
        for (int row = 0; row < 20; ++row) {
            std::memset(shape.data() + row * 640 + 100, 0, 540);
        }
        id_ = add_cover_shape(shape.data(), 640, 100, 0, 380);
    }
    ~ConsoleShape() { remove_cover_shape(id_); }
    ConsoleShape(const ConsoleShape&)            = delete;
    ConsoleShape& operator=(const ConsoleShape&) = delete;

private:
    int id_ = 0;
};

}  // namespace

// With GPU drawing on, the presenter shows the GPU's pixels under the view mask only: whatever reaches past
// the game view (into the console's rows, under its ragged edge, across the view's bottom) is drawn by the
// processor as well, and recorded all the same. Without a mask the view's rows are the game view; draws
// into the render view's buffer are the view's.
TEST(SceneRecorder, DrawsReachingPastTheGameViewAreDrawnByTheProcessorToo) {
    Stage                      stage(kSceneModeScreen, true);
    Picture                    picture(16, 16, {scene_test::pattern_frame(8, 6, 5)});
    const FrameRect            rect{0, 0, 8, 6};
    const std::vector<uint8_t> rows(32 * 8, 9);
    enum class Draw { kFrame, kBlit, kLine };
    const struct {
        Draw        draw;
        int         x, y;
        bool        shape;        // under the console shape (else no cover shape at all)
        bool        render_view;  // drawn while the render view's buffer is the screen
        bool        drawn;
        const char* what;
    } cases[] = {
        {Draw::kFrame, 300, 100, true, false, false, "inside the view"},
        {Draw::kFrame, 200, 385, true, false, false, "beside the ragged edge, still in the view"},
        {Draw::kFrame, 50, 385, true, false, true, "under the console's ragged top"},
        {Draw::kFrame, 300, 396, true, false, true, "across the view's bottom"},
        {Draw::kFrame, 300, 420, true, false, true, "in the console"},
        {Draw::kBlit, 10, 10, true, false, false, "a copy inside the view"},
        {Draw::kBlit, 90, 376, true, false, true, "a copy over the ragged corner"},
        {Draw::kBlit, 10, 440, true, false, true, "a copy in the console"},
        {Draw::kLine, 20, 50, true, false, false, "a line in the view"},
        {Draw::kLine, 20, 450, true, false, true, "a line in the console"},
        {Draw::kBlit, 10, 10, false, false, false, "no mask: in the view's rows"},
        {Draw::kBlit, 10, 440, false, false, true, "no mask: below the view's rows"},
        {Draw::kBlit, 10, 440, true, true, false, "into the render view"},
    };
    const std::vector<uint8_t> screen = stage.pixels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ConsoleShape> shape;
        if (c.shape) {
            shape.emplace();
            ASSERT_NE(game_view_mask(), nullptr);
        }
        ASSERT_TRUE(begin_scene());
        if (c.render_view) {
            begin_render_view_scene();
        }
        std::copy(screen.begin(), screen.end(), stage.pixels().begin());  // each case on the same screen
        const std::vector<uint8_t> before = stage.pixels();
        int                        w = 8, h = 6;
        switch (c.draw) {
            case Draw::kFrame:
                draw_grp_frame(c.x, c.y, picture.frame(0), &rect);
                break;
            case Draw::kBlit:
                w = 32;
                h = 8;
                kovel_blit(stage.pixels().data() + c.y * 640 + c.x, rows.data(), w, h, 640, 32, nullptr,
                           KOVEL_ROP_SOURCE_COPY);
                break;
            case Draw::kLine:
                w              = 40;
                h              = 1;
                drawing_colour = 0x77;
                draw_hline(c.x, c.y, w);
                break;
        }
        if (c.render_view) {
            end_render_view_scene();
        }
        int changed = 0;
        for (int y = c.y; y < c.y + h; ++y) {
            for (int x = c.x; x < c.x + w; ++x) {
                changed += stage.pixels()[y * 640 + x] != before[y * 640 + x] ? 1 : 0;
            }
        }
        EXPECT_EQ(changed > 0, c.drawn) << changed << " pixels changed";
        const PortSceneList* list = publish(stage);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->primCount, 1u) << "recorded all the same";
    }
}

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/scene_marks.h"
#include "engine/map/Gamemap.h"
#include "engine/map/map_events.h"
#include "engine/map/terrain_view.h"
#include "engine/video/cacheblit.h"
#include "engine/video/screen_events.h"
#include "engine/video/vidblit.h"
#include "engine/video/view_draw_events.h"
#include "port/scene/port_scene_recorder.h"
#include "port/scene/port_terrain_rings.h"
#include "tests/port/scene/scene_stage.h"

namespace {

using scene_test::Stage;

// What the recorder hears at its own place of an event, the other places left out.
template <class Event, class Place>
void hear_at_scene(const EventList<Event, Place>& list, const Event& event) {
    const auto listener = list.listener_at(Place::scene);
    ASSERT_NE(listener, nullptr);
    listener(event, list.context_at(Place::scene));
}

// The recording of each mode is published where its drawing tells the recorder that its part is drawn: the
// terrain once it is copied, the sprites once they are drawn, the map once the view is, the screen once its
// layers are, under their mask; a step before its mode's publishes nothing.
TEST(SceneHearing, EachModePublishesAsItsPartOfTheDrawingIsTold) {
    enum class Told { terrain_copied, sprites_drawn, view_drawn, layers_drawn };
    const struct {
        int  mode;
        Told told;
        bool published;
    } cases[] = {
        {kSceneModeTerrain, Told::terrain_copied, true}, {kSceneModeSprites, Told::terrain_copied, false},
        {kSceneModeSprites, Told::sprites_drawn, true},  {kSceneModeMap, Told::sprites_drawn, false},
        {kSceneModeMap, Told::view_drawn, true},         {kSceneModeScreen, Told::view_drawn, false},
        {kSceneModeScreen, Told::layers_drawn, true},
    };
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    for (const auto& c : cases) {
        Stage stage(c.mode, false);
        ASSERT_TRUE(begin_scene()) << c.mode;
        switch (c.told) {
            case Told::terrain_copied:
                hear_at_scene(game_view_draw_step, GameViewDrawStep{GameViewDrawStep::Stage::terrain_copied});
                break;
            case Told::sprites_drawn:
                hear_at_scene(game_view_draw_step, GameViewDrawStep{GameViewDrawStep::Stage::sprites_drawn});
                break;
            case Told::view_drawn:
                hear_at_scene(game_view_drawn, GameViewDrawn{});
                break;
            case Told::layers_drawn:
                hear_at_scene(screen_layers_drawn,
                              ScreenLayersDrawn{mask.data(), scene_test::kWidth, scene_test::kHeight});
                break;
        }
        EXPECT_EQ(take_scene_list() != nullptr, c.published) << c.mode << " " << static_cast<int>(c.told);
    }
}

// A loaded tileset has the recorder count its megatiles again, and the terrain and fog it kept are drawn
// anew: the view's vision serial moves on.
TEST(SceneHearing, ALoadedTilesetCountsItsTilesAgainAndRedrawsWhatWasKept) {
    Stage          stage(kSceneModeScreen, false);
    const uint32_t serial = view_vision_serial;
    hear_at_scene(tileset_palette_loaded, TilesetPaletteLoaded{tileset.palette});
    EXPECT_NE(view_vision_serial, serial);
    EXPECT_GE(scene_megatile_count(), 0);
    const uint32_t tiles = view_tiles_drawn;
    draw_tile_to_cache(0, 0, 0, 0);
    EXPECT_EQ(view_tiles_drawn, tiles + 1) << "the terrain view counts the tiles it draws";
}

// A tile the terrain view draws into the cache reaches the recorder's terrain ring as the view tells it: the
// cell of its column and row holds its tile word. The recorder hears the creep's edges drawn as well.
TEST(SceneHearing, ATileTheViewDrawsLandsInTheRingsCell) {
    Stage stage(kSceneModeScreen, false);
    const struct {
        int      column;
        int      row;
        uint16_t tile_word;
    } cases[] = {{0, 0, 0x0012}, {2, 1, 0x0345}};
    for (const auto& c : cases) {
        draw_tile_to_cache(c.tile_word, 0, c.column, c.row);
        const PortSceneSlot* cell = scene_ring_cell(c.column, c.row);
        ASSERT_NE(cell, nullptr) << c.column << "," << c.row;
        EXPECT_EQ(cell->mtx, c.tile_word) << c.column << "," << c.row;
        EXPECT_EQ(cell->tile, static_cast<uint32_t>(c.row) << 16 | static_cast<uint32_t>(c.column));
        EXPECT_EQ(cell->edge, -1) << "no edge was told";
    }
    ASSERT_NE(creep_edge_drawn.listener_at(CreepEdgeDrawnPlace::scene), nullptr);
    ASSERT_NE(view_tile_drawn.listener_at(ViewTileDrawnPlace::scene), nullptr);
}

// A star picture the star field tells lands in the recording at its place, and the field leaves it to the
// GPU exactly while the GPU draws the recording onto the screen; a draw into another bitmap stays the
// engine's and is not recorded.
TEST(SceneHearing, AStarPictureToldIsRecordedAndLeftToTheGpuWhileItDraws) {
    const struct {
        bool gpu_drawing;
        bool onto_screen;
        bool recorded;
        bool left_to_gpu;
    } cases[] = {{true, true, true, true}, {false, true, true, false}, {true, false, false, false}};
    std::vector<uint8_t> star(6 * 5, 0x41);
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    for (const auto& c : cases) {
        Stage stage(kSceneModeScreen, c.gpu_drawing);
        ASSERT_TRUE(begin_scene()) << c.gpu_drawing;
        CBitmap other{8, 8, stage.pixels().data()};
        current_surface = c.onto_screen ? &screen_bitmap : &other;
        EXPECT_EQ(screen_drawing_on_gpu(), c.left_to_gpu) << c.gpu_drawing << c.onto_screen;
        hear_at_scene(star_picture_drawn, StarPictureDrawn{star.data(), 70, 120, 6, 5});
        current_surface = &screen_bitmap;
        hear_at_scene(screen_layers_drawn,
                      ScreenLayersDrawn{mask.data(), scene_test::kWidth, scene_test::kHeight});
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr) << c.gpu_drawing << c.onto_screen;
        int stars = 0;
        for (uint32_t i = 0; i < list->primCount; ++i) {
            if ((list->prims[i].kind & 0xFF) == kScenePrimStar) {
                ++stars;
                EXPECT_EQ(list->prims[i].x, 70);
                EXPECT_EQ(list->prims[i].y, 120);
            }
        }
        EXPECT_EQ(stars, c.recorded ? 1 : 0) << c.gpu_drawing << c.onto_screen;
    }
}

// As the game view's drawing begins the recorder begins a recording in a scene mode and notes whether it did,
// and, while the GPU draws the scene, whether the view is as its kept terrain was drawn from: a second
// beginning over the same view finds it kept, a view moved by a tile does not, and then is kept anew.
TEST(SceneHearing, TheViewsDrawingBegunNotesTheRecordingAndWhetherTheTerrainIsKept) {
    const struct {
        int  mode;
        bool gpu_drawing;
        bool begun;
        bool kept;
    } cases[]                  = {{kSceneModeScreen, true, true, true},
                                  {kSceneModeScreen, false, true, false},
                                  {kSceneModeNone, true, false, false}};
    const uint16_t kept_tile_x = view_tile_x;
    for (const auto& c : cases) {
        Stage                  stage(c.mode, c.gpu_drawing);
        const GameViewDrawStep begun{GameViewDrawStep::Stage::begun};
        hear_at_scene(game_view_draw_step, begun);
        EXPECT_EQ(scene_marks.view_recording_begun, c.begun) << c.mode << c.gpu_drawing;
        hear_at_scene(game_view_draw_step, begun);
        EXPECT_EQ(scene_marks.view_as_kept_terrain, c.kept) << c.mode << c.gpu_drawing << " the same view";
        view_tile_x = static_cast<uint16_t>(kept_tile_x + 1);
        hear_at_scene(game_view_draw_step, begun);
        EXPECT_FALSE(scene_marks.view_as_kept_terrain) << c.mode << c.gpu_drawing << " a moved view";
        hear_at_scene(game_view_draw_step, begun);
        EXPECT_EQ(scene_marks.view_as_kept_terrain, c.kept) << c.mode << c.gpu_drawing << " kept anew";
        view_tile_x = kept_tile_x;
    }
}

// The view's fog the fog tells lands in the recording, and the fog leaves the view's shading to the GPU
// exactly while the GPU draws the recording onto the screen; a fog shaded into another bitmap stays the
// engine's and is not recorded.
TEST(SceneHearing, TheViewsFogToldIsRecordedAndLeftToTheGpuWhileItDraws) {
    const struct {
        bool gpu_drawing;
        bool onto_screen;
        bool recorded;
        bool left_to_gpu;
    } cases[] = {{true, true, true, true}, {false, true, true, false}, {true, false, false, false}};
    const int            pitch = 4 * 21 + 4;
    std::vector<uint8_t> grid(static_cast<size_t>(pitch) * 4 * 15, 7);
    std::vector<uint8_t> fog_tables(8192, 3);
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    for (const auto& c : cases) {
        Stage stage(kSceneModeScreen, c.gpu_drawing);
        ASSERT_TRUE(begin_scene()) << c.gpu_drawing;
        CBitmap other{8, 8, stage.pixels().data()};
        current_surface = c.onto_screen ? &screen_bitmap : &other;
        EXPECT_EQ(screen_drawing_on_gpu(), c.left_to_gpu) << c.gpu_drawing << c.onto_screen;
        hear_at_scene(view_fog_shaded, ViewFogShaded{grid.data(), pitch, static_cast<uint32_t>(grid.size()),
                                                     static_cast<uint32_t>(pitch + 2), fog_tables.data()});
        current_surface = &screen_bitmap;
        hear_at_scene(screen_layers_drawn,
                      ScreenLayersDrawn{mask.data(), scene_test::kWidth, scene_test::kHeight});
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr) << c.gpu_drawing << c.onto_screen;
        int fogs = 0;
        for (uint32_t i = 0; i < list->primCount; ++i) {
            if ((list->prims[i].kind & 0xFF) == kScenePrimFog) {
                ++fogs;
                EXPECT_EQ(list->prims[i].y, pitch);
            }
        }
        EXPECT_EQ(fogs, c.recorded ? 1 : 0) << c.gpu_drawing << c.onto_screen;
    }
}

// What the screen's drawing copies, fills and writes the recorder takes as the screen tells it, and the
// drawing leaves to the GPU exactly what the GPU draws: each drawing over the game view while the GPU draws
// the recording, never one below the view's rows (the console's, drawn by the processor too) nor any while
// the GPU draws nothing.
TEST(SceneHearing, TheScreensBitmapsLinesAndGlyphsAreRecordedAndLeftToTheGpuWhereItDraws) {
    enum class Drawing { bitmap, line, glyph };
    const struct {
        Drawing  drawing;
        uint32_t kind;
        bool     gpu_drawing;
        int      y;
        bool     left_to_gpu;
    } cases[] = {
        {Drawing::bitmap, kScenePrimBlit, true, 100, true},
        {Drawing::bitmap, kScenePrimBlit, true, 420, false},
        {Drawing::bitmap, kScenePrimBlit, false, 100, false},
        {Drawing::line, kScenePrimLine, true, 100, true},
        {Drawing::line, kScenePrimLine, true, 420, false},
        {Drawing::line, kScenePrimLine, false, 100, false},
        {Drawing::glyph, kScenePrimGlyph, true, 100, true},
        {Drawing::glyph, kScenePrimGlyph, true, 420, false},
        {Drawing::glyph, kScenePrimGlyph, false, 100, false},
    };
    constexpr int        kX = 200;
    constexpr int        kW = 6;
    constexpr int        kH = 4;
    std::vector<uint8_t> picture(kW * kH, 0x07);
    const CBitmap        bitmap{kW, kH, picture.data()};
    const uint8_t        runs[]    = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x09, 0x0A, 0x0B,
                                      0x0C, 0x0D, 0x0E, 0x0F, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
    const uint8_t        colours[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
    const FontGlyphState kept_glyph  = font_glyph_state;
    const uint8_t        kept_colour = drawing_colour;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drawing " << static_cast<int>(c.drawing) << ", GPU "
                                        << c.gpu_drawing << ", row " << c.y);
        Stage stage(kSceneModeScreen, c.gpu_drawing);
        ASSERT_TRUE(begin_scene());
        const std::vector<uint8_t> before = stage.pixels();
        switch (c.drawing) {
            case Drawing::bitmap:
                draw_bitmap_transparent(&bitmap, kX, c.y);
                break;
            case Drawing::line:
                drawing_colour = 5;
                draw_hline(kX, c.y, kW);
                break;
            case Drawing::glyph:
                font_glyph_state = {kW, kH, scene_test::kWidth - kW, colours, sizeof runs};
                draw_font_glyph(screen_bitmap.data + c.y * scene_test::kWidth + kX, runs);
                break;
        }
        EXPECT_EQ(stage.pixels() == before, c.left_to_gpu) << "the engine draws what the GPU does not";
        hear_at_scene(screen_layers_drawn,
                      ScreenLayersDrawn{mask.data(), scene_test::kWidth, scene_test::kHeight});
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr);
        int recorded = 0;
        for (uint32_t i = 0; i < list->primCount; ++i) {
            recorded += (list->prims[i].kind & 0xFF) == c.kind ? 1 : 0;
        }
        EXPECT_EQ(recorded, 1) << "the recorder takes it either way";
    }
    font_glyph_state = kept_glyph;
    drawing_colour   = kept_colour;
}

}  // namespace

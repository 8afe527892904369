// A recording stage for the scene tests: a 640 x 480 screen of its own as the current surface, a game view
// of 400 rows at a known origin, and a chosen scene mode with the presenter marked active; all of it is
// given back when the stage ends, together with the recorder's images, the cover mask and the rings.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/terrain_view.h"
#include "engine/sprites/grp.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "port/scene/port_scene_recorder.h"
#include "port/scene/port_terrain_rings.h"
#include "port/window/port_present.h"
#include "tools/fixture/fixture_grp.h"

namespace scene_test {

inline constexpr int kWidth    = 640;
inline constexpr int kHeight   = 480;
inline constexpr int kViewRows = 400;

class Stage {
public:
    Stage(int mode, bool gpu_drawing, int width = kWidth)
        : width_(width),
          pixels_(static_cast<size_t>(width) * kHeight),
          kept_bitmap_(screen_bitmap),
          kept_surface_(current_surface),
          kept_rows_(game_view_height),
          kept_x_(screen_position_x),
          kept_y_(screen_position_y),
          kept_columns_(cache_columns),
          kept_cache_rows_(cache_rows) {
        for (size_t i = 0; i < pixels_.size(); ++i) {
            pixels_[i] = static_cast<uint8_t>(0x20 + (i * 7 + i / width) % 200);
        }
        screen_bitmap     = {static_cast<uint16_t>(width), static_cast<uint16_t>(kHeight), pixels_.data()};
        current_surface   = &screen_bitmap;
        game_view_height  = kViewRows;
        screen_position_x = 96;
        screen_position_y = 64;
        cache_columns     = 21;
        cache_rows        = 14;
        // The rings only grow with the view: a game played before this stage may have left wider ones.
        clear_rings();
        set_scene_mode(mode, gpu_drawing);
        set_scene_presenter_active(true);
        reset_scene_tileset();
    }
    ~Stage() {
        finish_scene_frame(nullptr, 0, 0);
        take_scene_list();
        set_scene_presenter_active(false);
        set_scene_mode(-1, false);
        clear_scene_images();
        clear_rings();
        clear_cover_mask();
        screen_bitmap     = kept_bitmap_;
        current_surface   = kept_surface_;
        game_view_height  = kept_rows_;
        screen_position_x = kept_x_;
        screen_position_y = kept_y_;
        cache_columns     = kept_columns_;
        cache_rows        = kept_cache_rows_;
    }
    Stage(const Stage&)            = delete;
    Stage& operator=(const Stage&) = delete;

    std::vector<uint8_t>& pixels() { return pixels_; }
    uint8_t               at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

private:
    static void clear_rings() {
        for (int i = 0; i < 2; ++i) {
            scene_ring(i).cells.clear();
            scene_ring(i).dirty_first = 0;
            scene_ring(i).dirty_end   = ~0ull;
        }
    }

    int                  width_;
    std::vector<uint8_t> pixels_;
    CBitmap              kept_bitmap_;
    CBitmap*             kept_surface_;
    int32_t              kept_rows_;
    uint32_t             kept_x_;
    uint32_t             kept_y_;
    int32_t              kept_columns_;
    int32_t              kept_cache_rows_;
};

// A widened picture made from frames, freed with the object (its frames forgotten by the recorder first).
class Picture {
public:
    Picture(int width, int height, const std::vector<fixture::GrpFrameImage>& frames) {
        const std::vector<uint8_t> file = fixture::write_grp(width, height, frames);
        block_                          = widen_grp_bytes(file.data(), file.size());
    }
    ~Picture() { release(); }
    Picture(const Picture&)            = delete;
    Picture& operator=(const Picture&) = delete;
    void     release() {
            if (block_ != nullptr) {
                forget_scene_picture(block_);
                kovel_free(block_, "scene test", __LINE__, 0);
                block_ = nullptr;
        }
    }
    const GrpHeader* grp() const { return static_cast<const GrpHeader*>(block_); }
    const GrpFrame*  frame(int i) const { return &grp_frames(grp())[i]; }

private:
    void* block_ = nullptr;
};

// A frame of the given size whose pixels follow a pattern with transparent holes and colours up to `top`.
inline fixture::GrpFrameImage pattern_frame(int width, int height, int top, int seed = 0) {
    fixture::GrpFrameImage f;
    f.x      = 2;
    f.y      = 1;
    f.width  = width;
    f.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int v = (x * 3 + y * 5 + seed) % (top + 3);
            f.pixels.push_back(static_cast<int16_t>(v > top ? -1 : v));
        }
    }
    // The top colour appears at least once.
    f.pixels[0] = static_cast<int16_t>(top);
    return f;
}

// A tileset and a 40 x 30 map made in code for the engine's terrain view: megatile m's mini-tile i names
// picture (m + i / 4 + 2 (i % 4)) % 5, mirrored when m + i is odd; picture p's pixel k is 50 p + k (so
// picture 0 has a 0 for the stars). Given back whole when the world ends.
class TerrainWorld {
public:
    static constexpr int kMegatiles = 7;
    explicit TerrainWorld(int width = 40, int height = 30) {
        tileset.minitile_pictures.assign(5 * 64, 0);
        for (int p = 0; p < 5; ++p) {
            for (int i = 0; i < 64; ++i) {
                tileset.minitile_pictures[p * 64 + i] = static_cast<uint8_t>(50 * p + i);
            }
        }
        // A game an earlier test left loaded keeps its tileset's block until the next game: give it back
        // first.
        if (tileset.picture_refs != nullptr) {
            kovel_free(tileset.picture_refs, "Gamemap", __LINE__, 0);
        }
        tileset.picture_refs = kovel_alloc(kMegatiles * 64, "scene world", __LINE__, 0);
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
        set_map_size(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        map_megatile_grid.assign(static_cast<size_t>(width) * height, 0);
        map_tile_flags.assign(static_cast<size_t>(width) * height, 0);
        for (int i = 0; i < width * height; ++i) {
            map_megatile_grid[i] = static_cast<uint16_t>(1 + (i * 7 + i / width) % (kMegatiles - 1));
        }
    }
    ~TerrainWorld() {
        kovel_free(tileset.picture_refs, "scene world", __LINE__, 0);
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
    TerrainWorld(const TerrainWorld&)            = delete;
    TerrainWorld& operator=(const TerrainWorld&) = delete;

    // The terrain view at (x, y) drawn by the engine into the stage's screen.
    static void draw_terrain(int x, int y) {
        set_terrain_view_size(screen_bitmap.width, kViewRows);
        screen_position_x = screen_position_y = 0;
        view_tile_x = view_tile_y = 0;
        init_view_limits();
        cache_tile_x = cache_tile_y = 0;
        refill_tile_cache();
        set_screen_position(x, y);
        copy_tile_cache_view();
    }
};

}  // namespace scene_test

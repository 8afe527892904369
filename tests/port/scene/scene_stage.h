// A recording stage for the scene tests: a 640 x 480 screen of its own as the current surface, a game view
// of 400 rows at a known origin, and a chosen scene mode with the presenter marked active; all of it is
// given back when the stage ends, together with the recorder's images, the cover mask and the rings.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/map/terrain_view.h"
#include "engine/video/cacheblit.h"
#include "engine/video/grp.h"
#include "engine/video/vidblit.h"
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
    Stage(int mode, bool gpu_drawing)
        : pixels_(static_cast<size_t>(kWidth) * kHeight),
          kept_bitmap_(screen_bitmap),
          kept_surface_(current_surface),
          kept_rows_(game_view_height),
          kept_x_(screen_position_x),
          kept_y_(screen_position_y),
          kept_columns_(cache_columns),
          kept_cache_rows_(cache_rows) {
        for (size_t i = 0; i < pixels_.size(); ++i) {
            pixels_[i] = static_cast<uint8_t>(0x20 + (i * 7 + i / kWidth) % 200);
        }
        screen_bitmap     = {static_cast<uint16_t>(kWidth), static_cast<uint16_t>(kHeight), pixels_.data()};
        current_surface   = &screen_bitmap;
        game_view_height  = kViewRows;
        screen_position_x = 96;
        screen_position_y = 64;
        cache_columns     = 21;
        cache_rows        = 14;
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
        for (int i = 0; i < 2; ++i) {
            scene_ring(i).cells.clear();
            scene_ring(i).dirty_first = 0;
            scene_ring(i).dirty_end   = ~0ull;
        }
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
    uint8_t               at(int x, int y) const { return pixels_[static_cast<size_t>(y) * kWidth + x]; }

private:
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

}  // namespace scene_test

// The full-colour passes on lavapipe against their C++ reference, and the reference's colour rules by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/map/light.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_json.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelblit.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_player_colours.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_map_areas.h"
#include "port/svc/svc_control.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/port/scene/full_scene_support.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/gpu_device.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using scene_test::Picture;
using scene_test::Stage;

constexpr int kW = scene_test::kWidth;

// A palette where every entry differs from its neighbours in every channel.
std::vector<uint8_t> scene_palette() {
    std::vector<uint8_t> p(256 * 4);
    for (int i = 0; i < 256; ++i) {
        p[4 * i]     = static_cast<uint8_t>((i * 53 + 20) & 0xFF);
        p[4 * i + 1] = static_cast<uint8_t>((i * 29 + 90) & 0xFF);
        p[4 * i + 2] = static_cast<uint8_t>((i * 71 + 5) & 0xFF);
    }
    return p;
}

struct Rgb3 {
    float v[3];
};

float channel(uint32_t word, int c) {
    return static_cast<float>((word >> (8 * c)) & 0xFF) / 255.0f;
}

// The fog's 32 tables: level j takes colour i to entry (i x j / 31).
std::vector<uint8_t> fog_tables() {
    std::vector<uint8_t> t(8192);
    for (size_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<uint8_t>((i % 256) * (i / 256) / 31);
    }
    return t;
}

// One script area's values: floats, integers as their bits.
struct Area {
    std::vector<float> v = std::vector<float>(33, 0.0f);
    void               set(size_t at, float f) { v[at / 4] = f; }
    void               set_int(size_t at, int32_t i) { std::memcpy(&v[at / 4], &i, 4); }
    void               add_point(float x, float y) {
                      v.push_back(x);
                      v.push_back(y);
    }
};

Area base_area(int shape, uint32_t colour, float fill) {
    Area a;
    a.set_int(0, shape);
    a.set_int(4, static_cast<int32_t>(colour));
    a.set(8, fill);
    a.set(52, 1);  // revealed strength
    a.set(56, 1);  // base strength
    return a;
}

// The engine draws a view of terrain and pictures of the full-colour kinds, with slot 3's standard remap and
// a custom colour for slot 3; the test's own palette, slot ramps and colour files, given back at the end.
class FullScene : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_ramps_, player_color_ramps, sizeof saved_ramps_);
        std::memcpy(saved_remap_, draw_remap, sizeof saved_remap_);
        std::memcpy(saved_intensity_, intensity_table, sizeof saved_intensity_);
        saved_player_ = current_draw_player();
        saved_colour_ = drawing_colour;
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            for (int k = 0; k < 8; ++k) {
                player_color_ramps[s][k] = static_cast<uint8_t>(100 + s * 8 + k);
            }
        }
        files_.emplace();  // custom colours read their rows from the player colour files
        ASSERT_TRUE(files_->open());
        settings_.emplace();
        clear_slot_custom_colours();
        invalidate_player_colours();
        palette_ = scene_palette();
        // The base palette is the scene's: the custom colour's ramp takes its player-colour rows' steps.
        std::memcpy(saved_palette_, target_palette, sizeof saved_palette_);
        for (int i = 0; i < 256; ++i) {
            target_palette[i] = {palette_[4 * i], palette_[4 * i + 1], palette_[4 * i + 2], 0};
        }
    }
    void TearDown() override {
        look_list().clear();
        set_tunable("looks.steps", 1);
        clear_slot_custom_colours();
        settings_.reset();
        files_.reset();
        std::memcpy(player_color_ramps, saved_ramps_, sizeof saved_ramps_);
        std::memcpy(target_palette, saved_palette_, sizeof saved_palette_);
        std::memcpy(draw_remap, saved_remap_, sizeof saved_remap_);
        std::memcpy(intensity_table, saved_intensity_, sizeof saved_intensity_);
        set_player_draw_color(saved_player_);
        drawing_colour = saved_colour_;
        invalidate_player_colours();
    }

    // Slot 3's standard remap in the draw remap: identity but 8 to 15, its ramp.
    static void use_standard_remap(int slot) {
        for (int i = 0; i < 256; ++i) {
            draw_remap[i] = static_cast<uint8_t>(i);
        }
        uint8_t ramp[8];
        get_slot_colour_ramp(slot, ramp);
        std::memcpy(draw_remap + 8, ramp, 8);
        set_player_draw_color(slot);
    }

    // The frame: terrain; slot 3's unit (its pixels 0..15, so the team entries show) plain and mirrored; the
    // same frame through another remap; a fade, a blend, cloaks, a texture, a warp, lines, blits and stars;
    // the fog over all of it (bands of 31, 0 and 12, then gradients).
    const PortSceneList* record(Stage& stage, bool with_fog = true, bool with_warp = true) {
        reset_scene_tileset();
        picture_.emplace(64, 64,
                         std::vector<fixture::GrpFrameImage>{scene_test::pattern_frame(23, 17, 15, 1),
                                                             scene_test::pattern_frame(9, 30, 3, 2)});
        blend_.resize(65536);
        for (size_t i = 0; i < blend_.size(); ++i) {
            blend_[i] = static_cast<uint8_t>((i >> 8) ^ (i * 3));
        }
        fade_.resize(256);
        for (size_t i = 0; i < fade_.size(); ++i) {
            fade_[i] = static_cast<uint8_t>(i / 2);
        }
        texture_.resize(20 * 15);
        for (size_t i = 0; i < texture_.size(); ++i) {
            texture_[i] = static_cast<uint8_t>(i * 5);
        }
        rows_.resize(40 * 12);
        for (size_t i = 0; i < rows_.size(); ++i) {
            rows_[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 100 + i % 50);
        }
        for (int i = 0; i < 256; ++i) {
            intensity_table[i] = static_cast<uint8_t>(i % 9);
        }
        std::memset(stage.pixels().data() + scene_test::kViewRows * kW, 0,
                    static_cast<size_t>(scene_test::kHeight - scene_test::kViewRows) * kW);
        EXPECT_TRUE(begin_scene());
        scene_test::TerrainWorld::draw_terrain(96, 64);
        const FrameRect whole{0, 0, 23, 17};
        const FrameRect cut{3, 2, 15, 12};
        const FrameRect tall{1, 4, 8, 20};
        use_standard_remap(3);
        draw_grp_frame(10, 10, picture_->frame(0), &whole);
        draw_grp_frame_flipped(40, 10, picture_->frame(0), &whole);
        draw_remap[12] = 7;  // no longer the slot's standard remap
        draw_grp_frame(70, 10, picture_->frame(0), &whole);
        use_standard_remap(3);
        draw_grp_frame_recolour(100, 12, picture_->frame(0), &whole, fade_.data());
        draw_grp_frame_blend(130, 14, picture_->frame(0), &cut, blend_.data());
        for (int level : {-1, 8, 3}) {
            draw_grp_frame_cloak(160 + 10 * (level + 1), 60, picture_->frame(0), &cut, level);
        }
        draw_grp_frame_texture(240, 20, picture_->frame(0), &cut, texture_.data());
        if (with_warp) {
            draw_grp_frame_warp(270, 100, picture_->frame(0), &whole);
        }
        draw_grp_frame(280, 105, picture_->frame(1), &tall);
        drawing_colour = 0x77;
        draw_rect_outline(20, 200, 300, 90);
        kovel_blit(screen_bitmap.data + 300 * kW + 50, rows_.data(), 40, 12, kW, 40, nullptr,
                   KOVEL_ROP_SOURCE_COPY);
        kovel_blit_table(screen_bitmap.data + 320 * kW + 110, rows_.data(), 40, 12, kW, 40, blend_.data(),
                         true);
        star_.resize(6 * 5);
        for (size_t i = 0; i < star_.size(); ++i) {
            star_[i] = static_cast<uint8_t>(200 + i);
        }
        for (int x = 0; x < 600; x += 37) {
            record_scene_star_picture(star_.data(), x, 300 + x % 40, 6, 5);
        }
        if (with_fog) {
            const int pitch = cache_columns * 4 + 4;
            grid_.resize(static_cast<size_t>(pitch) * (cache_rows * 4 + 8));
            for (size_t i = 0; i < grid_.size(); ++i) {
                const size_t row = i / pitch;
                const size_t col = i % pitch;
                grid_[i]         = static_cast<uint8_t>(row < 8    ? 31
                                                        : row < 14 ? 0
                                                        : row < 20 ? 12
                                                                   : (col * 7 + row * 5) % 32);
            }
            fog_ = fog_tables();
            record_scene_fog(grid_.data(), pitch, static_cast<uint32_t>(grid_.size()), 1 * pitch + 2,
                             fog_.data(), nullptr, 0, cache_columns, cache_rows, nullptr);
        }
        mask_.assign(static_cast<size_t>(kW) * scene_test::kHeight, 0);
        std::memset(mask_.data(), 1, static_cast<size_t>(kW) * scene_test::kViewRows);
        finish_scene_frame(mask_.data(), kW, scene_test::kHeight);
        return take_scene_list();
    }

    // A frame of terrain seen from (view_x, view_y) with script areas over it (each over the whole view) and
    // the given look effects.
    const PortSceneList* record_areas(Stage& stage, const std::vector<Area>& areas, int view_x = 96,
                                      int view_y = 64) {
        reset_scene_tileset();
        std::memset(stage.pixels().data() + scene_test::kViewRows * kW, 0,
                    static_cast<size_t>(scene_test::kHeight - scene_test::kViewRows) * kW);
        EXPECT_TRUE(begin_scene());
        scene_test::TerrainWorld::draw_terrain(view_x, view_y);
        values_.clear();
        for (const Area& a : areas) {
            record_scene_area(0, 0, kW, scene_test::kViewRows, static_cast<uint32_t>(values_.size() * 4));
            values_.insert(values_.end(), a.v.begin(), a.v.end());
        }
        set_scene_area_values(values_.data(), static_cast<uint32_t>(values_.size() * 4));
        for (const PortScenePrim& e : effects_) {
            record_scene_look_effect(e.x, e.y, static_cast<int>(e.clip1 & 0xFFFF),
                                     static_cast<int>(e.clip1 >> 16), e.clip0, e.entry, e.param);
        }
        mask_.assign(static_cast<size_t>(kW) * scene_test::kHeight, 0);
        std::memset(mask_.data(), 1, static_cast<size_t>(kW) * scene_test::kViewRows);
        finish_scene_frame(mask_.data(), kW, scene_test::kHeight);
        return take_scene_list();
    }
    std::vector<PortScenePrim> effects_;

    // A frame of terrain with the looked picture (24 x 20, a few transparent pixels) drawn under `look` at
    // each of the given places.
    const PortSceneList* record_looked(Stage& stage, int look, const std::vector<std::pair<int, int>>& at) {
        reset_scene_tileset();
        std::memset(stage.pixels().data() + scene_test::kViewRows * kW, 0,
                    static_cast<size_t>(scene_test::kHeight - scene_test::kViewRows) * kW);
        EXPECT_TRUE(begin_scene());
        scene_test::TerrainWorld::draw_terrain(96, 64);
        picture_.emplace(64, 64,
                         std::vector<fixture::GrpFrameImage>{scene_test::pattern_frame(24, 20, 60, 3)});
        const FrameRect whole{0, 0, 24, 20};
        for (const auto& [x, y] : at) {
            EXPECT_TRUE(begin_look_draw(static_cast<uint32_t>(look), 10));
            draw_grp_frame(x, y, picture_->frame(0), &whole);
            end_look_draw();
        }
        mask_.assign(static_cast<size_t>(kW) * scene_test::kHeight, 0);
        std::memset(mask_.data(), 1, static_cast<size_t>(kW) * scene_test::kViewRows);
        finish_scene_frame(mask_.data(), kW, scene_test::kHeight);
        return take_scene_list();
    }

    // The GPU's full-colour run beside the reference's and the GPU's 8-bit run.
    void expect_gpu_equals_reference(const PortSceneList& list, uint32_t ticks = 0) {
        full_test::expect_full_gpu_equals_reference(list, palette_.data(), ticks);
    }

    // The reference's samples after primitives [0, end) (a list without distortions).
    struct Samples {
        SceneBuffers   buffers;
        SceneLayout    layout;
        SceneParams    params;
        FullColourPrep prep;
        uint32_t       rgb(int x, int y) const {
                  return full_test::rgb_word(buffers.map_rgb, static_cast<size_t>(y) * kW + x);
        }
        uint32_t index(int x, int y) const { return buffers.map[static_cast<size_t>(y) * kW + x]; }
    };
    void run_until(const PortSceneList& list, uint32_t end, Samples* out, uint32_t ticks = 0) {
        ASSERT_TRUE(scene_buffer_layout(list, &out->layout));
        fill_scene_buffers(list, out->layout, &out->buffers);
        const FullLayout full = full_scene_layout(list, &out->layout);
        out->prep.prepare(list, palette_.data());
        fill_full_buffers(list, out->layout, full, out->prep, &out->buffers);
        out->params              = full_scene_params(scene_base_params(list, out->layout), full, ticks);
        out->params.gFromTerrain = 1;
        out->params.gLast        = end;
        reference_full_dispatch(SceneEntry::kScene, out->params, out->prep.params(), out->prep.fog(),
                                (list.outWidth / 4 + 7) / 8, (list.outRows + 7) / 8, &out->buffers);
    }
    static uint32_t find_prim(const PortSceneList& list, uint32_t kind, int x, int y) {
        for (uint32_t i = 0; i < list.primCount; ++i) {
            if ((list.prims[i].kind & 0xFF) == kind && list.prims[i].x == x && list.prims[i].y == y) {
                return i;
            }
        }
        std::string all;
        for (uint32_t i = 0; i < list.primCount; ++i) {
            all += " " + std::to_string(list.prims[i].kind) + "@" + std::to_string(list.prims[i].x) + "," +
                   std::to_string(list.prims[i].y);
        }
        ADD_FAILURE() << "no primitive of kind " << kind << " at " << x << "," << y << ":" << all;
        return 0;
    }
    uint32_t packed_palette(uint32_t i) const {
        return palette_[4 * i] | palette_[4 * i + 1] << 8 | palette_[4 * i + 2] << 16;
    }
    // The screen rectangle of a primitive.
    static void rect_of(const PortScenePrim& p, int* x0, int* y0, int* x1, int* y1) {
        *x0 = std::max(p.x, 0);
        *y0 = std::max(p.y, 0);
        *x1 = std::min<int>(p.x + static_cast<int>(p.clip1 & 0xFFFF), kW);
        *y1 = std::min<int>(p.y + static_cast<int>(p.clip1 >> 16), scene_test::kViewRows);
    }

    std::vector<uint8_t> palette_;

private:
    scene_test::TerrainWorld                       world_;
    std::optional<look_test::ColourFiles>          files_;
    std::optional<test_support::TestSettingsStore> settings_;
    std::optional<Picture>                         picture_;
    std::vector<uint8_t>                           blend_, fade_, texture_, rows_, star_, grid_, fog_, mask_;
    std::vector<float>                             values_;
    uint8_t                                        saved_ramps_[kClassicPlayerSlots][8];
    uint8_t                                        saved_remap_[256];
    PaletteEntry                                   saved_palette_[256];
    uint8_t                                        saved_intensity_[256];
    int                                            saved_player_ = 0;
    uint8_t                                        saved_colour_ = 0;
};

TEST_F(FullScene, TheGpuDrawsTheEnginesFrameInFullColourAsTheReference) {
    set_slot_custom_colour(3, 30, 200, 90, false);
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record(stage);
    ASSERT_NE(list, nullptr);
    expect_gpu_equals_reference(*list);
}

// A unit drawn through its slot's standard remap shows the slot's RGB team colour on its player-colour pixels
// (here a custom colour, whose ramp entries are not its colours); the same unit through another remap shows
// the palette's colour of each index; both are sprite pixels.
TEST_F(FullScene, TeamPixelsOfTheStandardRemapShowTheSlotsRgb) {
    set_slot_custom_colour(3, 30, 200, 90, false);
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record(stage, false, false);
    ASSERT_NE(list, nullptr);
    Samples after;
    run_until(*list, list->primCount, &after);
    float team[8][3];
    slot_team_colours(3, palette_.data(), team);
    int team_pixels = 0;
    int plain       = 0;
    for (int x0 : {10, 40, 70}) {
        const uint32_t       n = find_prim(*list, kScenePrimFrame, x0, 10);
        const PortScenePrim& p = list->prims[n];
        int                  l, t, r, b;
        rect_of(p, &l, &t, &r, &b);
        for (int y = t; y < b; ++y) {
            for (int x = l; x < r; ++x) {
                const uint32_t pixel = reference_prim_pixel(after.buffers, n, x - p.x, y - p.y);
                if ((pixel & 0x100) == 0 || (x0 == 10 && x >= 40) || (x0 == 40 && x >= 70)) {
                    continue;
                }
                const uint32_t v   = pixel & 0xFF;
                const uint32_t rgb = after.rgb(x, y);
                EXPECT_EQ(rgb >> 24, 1u) << x << "," << y;
                if (x0 != 70 && v >= 8 && v <= 15) {
                    ++team_pixels;
                    const uint32_t want = pack_full_colour(team[v - 8][0], team[v - 8][1], team[v - 8][2]);
                    ASSERT_EQ(rgb & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y << " value " << v;
                    ASSERT_NE(rgb & 0xFFFFFF, packed_palette(after.index(x, y)))
                        << "not the remapped entry's";
                } else {
                    ++plain;
                    ASSERT_EQ(rgb & 0xFFFFFF, packed_palette(after.index(x, y))) << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(team_pixels, 20);
    EXPECT_GT(plain, 20);
}

// A fade scales each channel of the colour behind it by the table's factor, so a colour keeps its hue
// (a red stays red, a black stays black) where the 8-bit picture jumps to another entry; a blend adds the
// difference of the two palette colours and makes the pixel a sprite's.
TEST_F(FullScene, FadesScaleAndBlendsAddToTheColourBehind) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record(stage, false, false);
    ASSERT_NE(list, nullptr);
    const uint32_t fade  = find_prim(*list, kScenePrimRecolour, 100, 12);
    const uint32_t blend = find_prim(*list, kScenePrimBlend, 130, 14);
    for (uint32_t n : {fade, blend}) {
        Samples before, after;
        run_until(*list, n, &before);
        run_until(*list, n + 1, &after);
        const PortScenePrim& p = list->prims[n];
        std::vector<uint8_t> table(list->tables + p.table, list->tables + p.table + 256);
        float                factor[3];
        remap_channel_factors(palette_.data(), table.data(), factor);
        int l, t, r, b, drawn = 0;
        rect_of(p, &l, &t, &r, &b);
        for (int y = t; y < b; ++y) {
            for (int x = l; x < r; ++x) {
                if ((reference_prim_pixel(after.buffers, n, x - p.x, y - p.y) & 0x100) == 0) {
                    ASSERT_EQ(after.rgb(x, y), before.rgb(x, y));
                    continue;
                }
                ++drawn;
                const uint32_t was = before.rgb(x, y);
                const uint32_t now = after.rgb(x, y);
                for (int c = 0; c < 3; ++c) {
                    const float want = n == fade
                                           ? channel(was, c) * factor[c]
                                           : channel(was, c) + channel(packed_palette(after.index(x, y)), c) -
                                                 channel(packed_palette(before.index(x, y)), c);
                    ASSERT_NEAR(channel(now, c), std::clamp(want, 0.0f, 1.0f), 0.51f / 255) << x << "," << y;
                }
                EXPECT_EQ(now >> 24, n == fade ? was >> 24 : 1u);
            }
        }
        EXPECT_GT(drawn, 20);
    }
}

// The fog: level 31 keeps the colour, level 0 is black, an integer level between is that level's matrix, and
// a level between two integers mixes the two matrices; sprite pixels take the sprite matrices, terrain pixels
// the terrain ones.
TEST_F(FullScene, FogDarkensThroughTheFittedMatricesByLevel) {
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record(stage, true, false);
    ASSERT_NE(list, nullptr);
    const uint32_t fog = list->primCount - 1;
    ASSERT_EQ(list->prims[fog].kind & 0xFF, kScenePrimFog);
    Samples before, after;
    run_until(*list, fog, &before);
    run_until(*list, fog + 1, &after);
    const FogParams&     m       = after.prep.fog();
    const PortScenePrim& p       = list->prims[fog];
    const uint32_t       pitch   = static_cast<uint32_t>(p.y);
    int                  seen[4] = {};  // 31, 0, integer between, fraction
    int                  sprites = 0;
    for (int y = 0; y < scene_test::kViewRows; y += 3) {
        for (int x = 0; x < kW; x += 5) {
            const uint8_t* cell = list->raw + p.x + static_cast<size_t>(y / 8) * pitch + x / 8;
            const float    A = cell[0], B = cell[1], C = cell[pitch], D = cell[pitch + 1];
            const float    left  = A + (C - A) * static_cast<float>(y % 8) / 8;
            const float    right = B + (D - B) * static_cast<float>(y % 8) / 8;
            const float    level = left + (right - left) * static_cast<float>(x % 8 + 1) / 8;
            const uint32_t was   = before.rgb(x, y);
            const uint32_t now   = after.rgb(x, y);
            ASSERT_EQ(now >> 24, was >> 24);
            float want[3];
            if (level >= 31) {
                ++seen[0];
                for (int c = 0; c < 3; ++c) {
                    want[c] = channel(was, c);
                }
            } else if (level <= 0) {
                ++seen[1];
                want[0] = want[1] = want[2] = 0;
            } else {
                ++seen[level == std::floor(level) ? 2 : 3];
                const int   i    = std::min(static_cast<int>(level), 30);
                const float f    = level - static_cast<float>(i);
                const auto& rows = (was >> 24) != 0 ? m.gFogSprite : m.gFogTerrain;
                sprites += (was >> 24) != 0 ? 1 : 0;
                for (int r = 0; r < 3; ++r) {
                    want[r] = 0;
                    for (int c = 0; c < 3; ++c) {
                        want[r] += channel(was, c) * (rows[i][r][c] * (1 - f) + rows[i + 1][r][c] * f);
                    }
                    want[r] = std::clamp(want[r], 0.0f, 1.0f);
                }
            }
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(channel(now, c), want[c], 0.6f / 255) << x << "," << y << " level " << level;
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_GT(seen[k], 10) << k;
    }
    EXPECT_GT(sprites, 5);
    // The two sets differ: the terrain's weights follow the mini-tiles.
    EXPECT_NE(std::memcmp(m.gFogSprite[12], m.gFogTerrain[12], sizeof m.gFogSprite[12]), 0);
}

// Script areas: a soft spot, an even-odd polygon (a five-pointed star, whose middle is outside) with a dashed
// edge, a rectangle with a reveal radius and no reveal points (base strength), on the GPU as in the
// reference; the reference's colours at chosen map pixels as the rules give them.
TEST_F(FullScene, ScriptAreasOnTheGpuEqualTheReferenceAndFollowTheirRules) {
    const int vx = 96, vy = 64;  // the view's origin on the map
    Area      spot = base_area(5, 0xFF0000, 0.8f);
    spot.set(28, vx + 100.5f);
    spot.set(32, vy + 100.5f);
    spot.set(36, 40);
    Area star = base_area(3, 0x00FF00, 1.0f);
    star.set(12, 1);   // edge
    star.set(16, 2);   // edge width
    star.set(20, 10);  // dash length
    star.set_int(104, 0x0000FF);
    star.set_int(64, 5);
    const float cx = vx + 320, cy = vy + 200, rr = 120;
    for (int k = 0; k < 5; ++k) {
        const float angle = -1.5707963f + static_cast<float>(k * 2 % 5) * 2 * 3.14159265f / 5;
        star.add_point(cx + rr * std::cos(angle), cy + rr * std::sin(angle));
    }
    Area box = base_area(2, 0xFFFFFF, 1.0f);
    box.set(28, vx + 500);
    box.set(32, vy + 20);
    box.set(36, 100);    // width
    box.set(40, 60);     // height
    box.set(48, 30);     // reveal radius, no reveal points
    box.set(52, 1);      // revealed
    box.set(56, 0.25f);  // base
    Area outline = base_area(2, 0xFFFF00, 0.0f);
    outline.set(28, vx + 40);
    outline.set(32, vy + 250);
    outline.set(36, 200);
    outline.set(40, 100);
    outline.set(12, 1);   // edge
    outline.set(16, 2);   // edge width
    outline.set(20, 10);  // dash length
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record_areas(stage, {spot, star, box, outline}, vx, vy);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->areaValues, nullptr);
    expect_gpu_equals_reference(*list);

    Samples plain, drawn;
    run_until(*list, 0, &plain);
    run_until(*list, list->primCount, &drawn);
    const auto expect_mix = [&](int x, int y, uint32_t colour, float k, const char* what) {
        const uint32_t was = plain.rgb(x, y);
        const uint32_t now = drawn.rgb(x, y);
        for (int c = 0; c < 3; ++c) {
            const float want =
                channel(was, c) +
                (static_cast<float>((colour >> (16 - 8 * c)) & 0xFF) / 255.0f - channel(was, c)) * k;
            EXPECT_NEAR(channel(now, c), want, 0.6f / 255)
                << what << " at " << x << "," << y << " channel " << c;
        }
    };
    // The spot: full fill at its centre, half at half its radius, nothing beyond it.
    expect_mix(100, 100, 0xFF0000, 0.8f, "the spot's centre");
    expect_mix(120, 100, 0xFF0000, 0.8f * 0.5f, "half the spot's radius");
    expect_mix(100, 145, 0xFF0000, 0, "beyond the spot");
    // The star: a point of an arm inside, the middle outside by the even-odd rule.
    expect_mix(320, 200 - 100, 0x00FF00, 1, "inside an arm");
    expect_mix(320, 200, 0x00FF00, 0, "the star's middle");
    // The box at a quarter of its strength: no reveal point reveals it.
    expect_mix(550, 50, 0xFFFFFF, 0.25f, "the box");
    // The outline's dashes: along its top edge (along = x + y on the map) 10 pixels drawn, 10 left.
    for (int x = 60; x < 220; ++x) {
        const int along = vx + x + vy + 250 + 1;  // the sample's centre: + 0.5 on both axes
        expect_mix(x, 250, 0xFFFF00, along % 20 < 10 ? 1.0f : 0.0f, "the dashed outline");
    }
}

// The ground pass's own records of every shape, and a tint mark's, read by the reference and the GPU alike:
// each paints its colour inside at its fill and leaves the ground outside as it was.
TEST_F(FullScene, TheGroundPassRecordsOfEveryShapePaintAsTheReference) {
    const int      vx = 96, vy = 64;
    const uint64_t now  = 5000;
    const auto     make = [&](int32_t shape, uint32_t colour) {
        PortArea area;
        area.shape  = shape;
        area.colour = colour;
        area.fill   = 1;
        area.edge   = 0;
        area.made   = now;
        return area;
    };
    PortArea circle = make(kAreaCircle, 0xFF0000);
    circle.x = vx + 80, circle.y = vy + 80, circle.radius = 40;
    PortArea ring = make(kAreaRing, 0x00FF00);
    ring.x = vx + 200, ring.y = vy + 80, ring.radius = 40, ring.edge = 1, ring.edge_width = 4;
    PortArea rect = make(kAreaRect, 0x0000FF);
    rect.x = vx + 300, rect.y = vy + 40, rect.w = 80, rect.h = 60;
    PortArea polygon = make(kAreaPolygon, 0xFFFF00);
    polygon.points   = {{vx + 420.0, vy + 40.0}, {vx + 520.0, vy + 40.0}, {vx + 470.0, vy + 140.0}};
    PortArea line    = make(kAreaLine, 0x00FFFF);
    line.x = vx + 40, line.y = vy + 250, line.x2 = vx + 240, line.y2 = vy + 250, line.edge = 1,
    line.edge_width = 4;
    std::vector<Area> areas;
    for (const PortArea* area : {&circle, &ring, &rect, &polygon, &line}) {
        std::vector<uint32_t> block;
        area_ground_record(*area, {}, 0, 0, now, block);
        Area values;
        values.v.resize(block.size());
        std::memcpy(values.v.data(), block.data(), block.size() * 4);
        areas.push_back(values);
    }
    std::vector<uint32_t> tint;
    area_tint_record(AreaTintMark{vx + 600.0, vy + 250.0, 20, 0.5, 0xFF00FF}, 0, 0, tint);
    Area tint_values;
    tint_values.v.resize(tint.size());
    std::memcpy(tint_values.v.data(), tint.data(), tint.size() * 4);
    areas.push_back(tint_values);

    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* list = record_areas(stage, areas, vx, vy);
    ASSERT_NE(list, nullptr);
    expect_gpu_equals_reference(*list);
    Samples plain, drawn;
    run_until(*list, 0, &plain);
    run_until(*list, list->primCount, &drawn);
    struct Case {
        const char* what;
        int         x, y;
        uint32_t    colour;
        float       k;
    };
    const std::vector<Case> cases = {
        {"the circle's middle", 80, 80, 0xFF0000, 1},
        {"beside the circle", 80, 130, 0xFF0000, 0},
        {"the ring's edge", 240, 80, 0x00FF00, 1},
        {"inside the ring", 200, 80, 0x00FF00, 0},
        {"the rect's middle", 340, 70, 0x0000FF, 1},
        {"the polygon's middle", 470, 70, 0xFFFF00, 1},
        {"on the line", 140, 250, 0x00FFFF, 1},
        {"off the line", 140, 270, 0x00FFFF, 0},
        {"the tint mark's centre", 600, 250, 0xFF00FF, 0.5f},
    };
    for (const Case& c : cases) {
        const uint32_t was     = plain.rgb(c.x, c.y);
        const uint32_t now_rgb = drawn.rgb(c.x, c.y);
        for (int ch = 0; ch < 3; ++ch) {
            const float want =
                channel(was, ch) +
                (static_cast<float>((c.colour >> (16 - 8 * ch)) & 0xFF) / 255.0f - channel(was, ch)) * c.k;
            EXPECT_NEAR(channel(now_rgb, ch), want, 0.04f) << c.what << " channel " << ch;
        }
    }
}

// A look's ground light in steps: each map pixel's light is quantised to eighths of its brightest channel
// with the 4 x 4 Bayer threshold of that map pixel, so the pattern stays on the map when the view moves (here
// by (1, 3), which a threshold of the screen's pixels would not follow); without steps the light is smooth.
TEST_F(FullScene, GroundLightStepsStayFixedToTheMap) {
    std::string reply;
    look_list().clear();
    register_look_commands();  // the built-in looks and the looks' commands and tunables
    ASSERT_TRUE(set_tunable("looks.steps", 1));
    PortJson request;
    ASSERT_TRUE(json_parse(
        R"({"name":"lamp","rule":"none","light":{"color":"#ffcc66","radius":60,"strength":0.5}})", request));
    ASSERT_TRUE(run_control_command("look", request, reply)) << reply;
    const int lamp = std::stoi(reply.substr(reply.find(':') + 1));
    build_look_tables();
    // The lamp's light of radius 60 (half sizes 96 and 52) and strength 0.5 at (300, 200) of the view.
    effects_ = {PortScenePrim{kScenePrimLook, 300 - 96, 200 - 52, 500u << 16 | 60, 200u << 16 | 300u,
                              193u | 105u << 16, -1, 0x100u | static_cast<uint32_t>(lamp)}};
    Stage                stage(kSceneModeScreen, false);
    const PortSceneList* recorded = record_areas(stage, {}, 96, 64);
    ASSERT_NE(recorded, nullptr);
    ASSERT_NE(recorded->looks, nullptr);
    expect_gpu_equals_reference(*recorded);
    static const int kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    const float      light[3]   = {1.0f, 0xCC / 255.0f, 0x66 / 255.0f};
    // The test's own light at view pixel (x, y) of a list, stepped or smooth; the count of quantised pixels.
    const auto check = [&](const PortSceneList& list, bool stepped) {
        Samples unlit, lit;
        run_until(list, 0, &unlit);
        run_until(list, list.primCount, &lit);
        int quantised = 0;
        for (int y = 160; y < 240; y += 2) {
            for (int x = 250; x < 350; x += 3) {
                const float dx  = static_cast<float>(x - 300) / 60;
                const float dy  = static_cast<float>(y - 200) / (0.55f * 60);
                const float k   = std::exp(-2 * (dx * dx + dy * dy)) * 0.5f * 0.55f * 0.88f;
                const float top = light[0] * k;
                const int   mx  = list.originX + x;
                const int   my  = list.originY + y;
                const float q =
                    stepped ? std::floor(top * 8 + (kBayer[(mx & 3) + (my & 3) * 4] + 0.5f) / 16) / 8 : top;
                quantised += q != top ? 1 : 0;
                for (int c = 0; c < 3; ++c) {
                    const float g    = light[c] * k * q / top;
                    const float was  = channel(unlit.rgb(x, y), c);
                    const float want = std::clamp(was * (1 + 1.3f * g) + 0.12f * g * g, 0.0f, 1.0f);
                    EXPECT_NEAR(channel(lit.rgb(x, y), c), want, 0.6f / 255)
                        << "map pixel " << mx << "," << my << " channel " << c << (stepped ? " stepped" : "");
                    if (std::fabs(channel(lit.rgb(x, y), c) - want) > 0.6f / 255) {
                        return quantised;
                    }
                }
            }
        }
        return quantised;
    };
    PortSceneList moved = *recorded;
    moved.originX += 1;
    moved.originY += 3;
    EXPECT_GT(check(*recorded, true), 100);
    EXPECT_GT(check(moved, true), 100);
    ASSERT_TRUE(set_tunable("looks.steps", 0));
    Stage                again(kSceneModeScreen, false);
    const PortSceneList* smooth = record_areas(again, {}, 96, 64);
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(check(*smooth, false), 0);
}

// A glowing crystal's glow: outside its frame only, strongest next to it, nothing past its margin; on the GPU
// as in the reference.
TEST_F(FullScene, ACrystalsGlowLightsAroundItsFrameOnly) {
    look_list().clear();
    register_look_commands();
    const int ice = look_test::define(R"({"name":"ice","rule":"all","material":"crystal","glow":1,"sparkle":1,
        "ramp":["#203040","#305070","#4070a0","#60a0d0","#90d0ff","#e0f8ff"]})");
    build_look_tables();
    Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    std::memset(stage.pixels().data() + scene_test::kViewRows * kW, 0,
                static_cast<size_t>(scene_test::kHeight - scene_test::kViewRows) * kW);
    ASSERT_TRUE(begin_scene());
    scene_test::TerrainWorld::draw_terrain(96, 64);
    Picture         crystal(64, 64, {scene_test::pattern_frame(20, 16, 40, 3)});
    const FrameRect whole{0, 0, 20, 16};
    ASSERT_TRUE(begin_look_draw(static_cast<uint32_t>(ice), 10));
    draw_grp_frame(200, 150, crystal.frame(0), &whole);
    end_look_draw();
    std::vector<uint8_t> mask(static_cast<size_t>(kW) * scene_test::kHeight, 0);
    std::memset(mask.data(), 1, static_cast<size_t>(kW) * scene_test::kViewRows);
    finish_scene_frame(mask.data(), kW, scene_test::kHeight);
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->primCount, 2u);
    ASSERT_EQ(list->prims[1].param, 6u << 16 | static_cast<uint32_t>(ice) | 0x300);
    ASSERT_NE(list->looks, nullptr);
    expect_gpu_equals_reference(*list);
    Samples before, after;
    run_until(*list, 1, &before);
    run_until(*list, 2, &after);
    int inside = 0, lit = 0;
    for (int y = 140; y < 180; ++y) {
        for (int x = 190; x < 232; ++x) {
            const bool in_margin = x >= 194 && x < 226 && y >= 144 && y < 172;
            const bool opaque    = (reference_prim_pixel(after.buffers, 0, x - 200, y - 150) & 0x100) != 0 &&
                                x >= 200 && x < 220 && y >= 150 && y < 166;
            if (!in_margin || opaque) {
                ASSERT_EQ(after.rgb(x, y), before.rgb(x, y)) << x << "," << y;
                inside += opaque ? 1 : 0;
                continue;
            }
            // Next to the frame the glow brightens every channel that has room.
            if (x == 199 && y >= 152 && y < 164) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(channel(after.rgb(x, y), c), channel(before.rgb(x, y), c)) << x << "," << y;
                }
                lit += after.rgb(x, y) != before.rgb(x, y) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_GT(lit, 6);
}

// A looked frame's pixels by material, on the GPU as in the reference: paint mixes the frame's own colour
// with the ramp at the entry's level, glow adds the ramp to half the own colour, gas is the ramp lit by its
// rounded normal (a scale of the ramp colour), and an entry without a level keeps the base colour when the
// look has no glow and gains the looked neighbours' glow when it has.
TEST_F(FullScene, LookedPixelsShadeByTheirZonesMaterialAndLevel) {
    look_list().clear();
    register_look_commands();
    const uint32_t    ramp[6]   = {0x201008, 0x503018, 0x805028, 0xb08040, 0xd0b070, 0xfff0d0};
    const std::string ramp_json = R"("ramp":["#201008","#503018","#805028","#b08040","#d0b070","#fff0d0"])";
    enum Check { kPaint, kGlowMaterial, kGas, kCrystal };
    struct Case {
        const char* look;
        Check       check;
        float       mix;
        float       glow;
    };
    const Case cases[] = {
        {R"("material":"paint","mix":0,"glow":0)", kPaint, 0, 0},
        {R"("material":"paint","mix":1,"glow":0)", kPaint, 1, 0},
        {R"("material":"paint","mix":0.5,"glow":1)", kPaint, 0.5f, 1},
        {R"("material":"glow","mix":0.5,"glow":0)", kGlowMaterial, 0.5f, 0},
        {R"("material":"gas","mix":1,"glow":0)", kGas, 1, 0},
        {R"("material":"crystal","mix":0.8,"glow":1,"sparkle":1,"clarity":0.7,"shine":1)", kCrystal, 0.8f, 1},
    };
    // The ramp at a level: the two colours around it mixed.
    const auto ramp_at = [&](float level, int c) {
        const float v = std::clamp(level, 0.0f, 1.0f) * 5;
        const int   i = std::min(static_cast<int>(std::floor(v)), 4);
        const auto  k = [&](int j) { return static_cast<float>((ramp[j] >> (16 - 8 * c)) & 0xFF) / 255.0f; };
        return k(i) + (k(i + 1) - k(i)) * (v - static_cast<float>(i));
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.look);
        look_list().clear();
        const int look = look_test::define(
            std::string(R"({"name":"coat","rule":"entries","entries":[20,21,22,)") +
            R"(23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40],)" + ramp_json + "," + one.look + "}");
        ASSERT_GT(look, 0);
        build_look_tables();
        Stage                stage(kSceneModeScreen, false);
        const PortSceneList* list = record_looked(stage, look, {{200, 150}});
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->looks, nullptr);
        ASSERT_EQ(list->lookWords != nullptr ? list->lookWords[0] : 0u, static_cast<uint32_t>(look));
        expect_gpu_equals_reference(*list);
        const uint8_t* record = list->looks + static_cast<size_t>(look - 1) * kLookGpuRecordBytes;
        Samples        before, after;
        run_until(*list, 0, &before);
        run_until(*list, 1, &after);
        int levelled = 0, plain = 0, glowing = 0;
        for (int fy = 0; fy < 20; ++fy) {
            for (int fx = 0; fx < 24; ++fx) {
                const uint32_t pixel = reference_prim_pixel(after.buffers, 0, fx, fy);
                if ((pixel & 0x100) == 0) {
                    continue;
                }
                const uint32_t p    = pixel & 0xFF;
                const uint32_t got  = after.rgb(200 + fx, 150 + fy);
                const uint32_t base = packed_palette(after.index(200 + fx, 150 + fy));
                const uint32_t own  = packed_palette(p);
                const int      byte = record[p];
                if (byte == 0) {
                    // No level: the base colour, brighter only by the neighbours' glow.
                    if (one.glow == 0) {
                        EXPECT_EQ(got & 0xFFFFFF, base) << fx << "," << fy;
                    } else {
                        for (int c = 0; c < 3; ++c) {
                            EXPECT_GE(channel(got, c), channel(base, c) - 0.5f / 255) << fx << "," << fy;
                        }
                        glowing += (got & 0xFFFFFF) != base ? 1 : 0;
                    }
                    ++plain;
                    continue;
                }
                ++levelled;
                const float level = static_cast<float>(byte - 1) / 254.0f;
                if (one.check == kCrystal) {
                    continue;  // the reference's own rules; the GPU agrees above
                }
                float ratio[3];
                for (int c = 0; c < 3; ++c) {
                    const float R    = ramp_at(level, c);
                    const float P    = channel(own, c);
                    float       want = 0;
                    if (one.check == kPaint) {
                        want = P + (R - P) * one.mix;
                    } else if (one.check == kGlowMaterial) {
                        want = std::clamp(P * (1 - 0.5f * one.mix) + R * one.mix * 1.2f * 0.8f, 0.0f, 1.0f);
                    } else {
                        ratio[c] = channel(got, c) / R;
                        continue;
                    }
                    EXPECT_NEAR(channel(got, c), want, 0.6f / 255) << fx << "," << fy << " channel " << c;
                }
                if (one.check == kGas) {
                    // The lit ramp: one factor on every channel (taken from the largest channel short of
                    // white), between the shadow's mix(1, 0.4, 0.55) and the full light's mix(1, 1.47, 0.55),
                    // less a stored byte's rounding.
                    int from = -1;
                    for (int c = 0; c < 3; ++c) {
                        if (channel(got, c) < 0.99f &&
                            (from < 0 || ramp_at(level, c) > ramp_at(level, from))) {
                            from = c;
                        }
                    }
                    if (from < 0) {
                        continue;  // white: every channel past 1
                    }
                    const float k = ratio[from];
                    EXPECT_GT(k, 0.62f) << fx << "," << fy;
                    EXPECT_LT(k, 1.3f) << fx << "," << fy;
                    for (int c = 0; c < 3; ++c) {
                        EXPECT_NEAR(channel(got, c), std::min(ramp_at(level, c) * k, 1.0f), 1.6f / 255)
                            << fx << "," << fy << " channel " << c;
                    }
                }
            }
        }
        EXPECT_GT(levelled, 100);
        EXPECT_GT(plain, 50);
        if (one.glow > 0) {
            EXPECT_GT(glowing, 30);
        }
    }
}

// A crystal shows what lies behind it by its clarity: the same frame over two places of the map gives the
// same colours without clarity and other colours with it; on the GPU as in the reference.
TEST_F(FullScene, ACrystalShowsTheGroundBehindItByItsClarity) {
    look_list().clear();
    register_look_commands();
    int differ[2] = {0, 0};
    for (int clear = 0; clear < 2; ++clear) {
        look_list().clear();
        const int ice =
            look_test::define(std::string(R"({"name":"ice","rule":"all","material":"crystal","glow":0,)") +
                              R"("sparkle":0,"shine":0.5,"clarity":)" + (clear != 0 ? "1" : "0") +
                              R"(,"ramp":["#203040","#305070","#4070a0","#60a0d0","#90d0ff","#e0f8ff"]})");
        ASSERT_GT(ice, 0);
        build_look_tables();
        Stage                stage(kSceneModeScreen, false);
        const PortSceneList* list = record_looked(stage, ice, {{100, 120}, {331, 57}});
        ASSERT_NE(list, nullptr);
        expect_gpu_equals_reference(*list);
        Samples after;
        run_until(*list, list->primCount, &after);
        for (int fy = 0; fy < 20; ++fy) {
            for (int fx = 0; fx < 24; ++fx) {
                const uint32_t pixel = reference_prim_pixel(after.buffers, 0, fx, fy);
                if ((pixel & 0x100) != 0 && (pixel & 0xFF) != 0 &&
                    ((pixel & 0xFF) < 8 || (pixel & 0xFF) > 15)) {
                    differ[clear] += after.rgb(100 + fx, 120 + fy) != after.rgb(331 + fx, 57 + fy) ? 1 : 0;
                }
            }
        }
    }
    EXPECT_EQ(differ[0], 0) << "without clarity the crystal hides the ground";
    EXPECT_GT(differ[1], 200) << "with clarity the ground shows through";
}

// A vent's plume: a column above the vent that fades with height and never reaches below it, on the GPU as
// in the reference; a burning vent's plume stands taller; with steps its density takes quarters by the map's
// Bayer threshold.
TEST_F(FullScene, APlumeRisesAboveItsVentOnly) {
    look_list().clear();
    register_look_commands();
    // Ramp entries 2 and 4 alike: the smoke has one colour, so each pixel's share of it shows; the hot
    // smoke's two colours only on the GPU against the reference.
    const int smoke = look_test::define(R"({"name":"smoke","rule":"none","plume":{"height":60,"density":2,
        "rise":30},"ramp":["#101010","#202020","#c08040","#303030","#c08040","#ffffff"]})");
    const int hot   = look_test::define(R"({"name":"hot","rule":"none","plume":{"height":50,"density":1.5,
        "rise":60},"ramp":["#101010","#202020","#405060","#303030","#ffc020","#ffffff"]})");
    build_look_tables();
    uint32_t id = static_cast<uint32_t>(smoke);
    // The vent at (300, 250), width 3 and strength 0.9, unburnt; a second one at (150, 250) burning at 200.
    const auto vent = [&](int vx, int vy, uint32_t burn, uint32_t index) {
        return PortScenePrim{kScenePrimLook,
                             vx - 40,
                             vy - 110,
                             300u << 16 | 900u,
                             static_cast<uint32_t>(vy) << 16 | static_cast<uint32_t>(vx),
                             81u | 120u << 16,
                             -1,
                             burn << 24 | index << 16 | 0x200u | id};
    };
    const Rgb3 smoke_colour{0xc0 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f};
    for (int steps = 0; steps < 3; ++steps) {
        SCOPED_TRACE(steps == 2 ? "hot" : steps != 0 ? "steps" : "smooth");
        ASSERT_TRUE(set_tunable("looks.steps", steps == 1 ? 1 : 0));
        if (steps == 2) {
            id       = static_cast<uint32_t>(hot);
            effects_ = {vent(300, 250, 0, 0), vent(150, 250, 200, 1)};
            Stage                stage(kSceneModeScreen, false);
            const PortSceneList* list = record_areas(stage, {}, 96, 64);
            ASSERT_NE(list, nullptr);
            expect_gpu_equals_reference(*list, 2345);
            continue;
        }
        effects_ = {vent(300, 250, 0, 0), vent(150, 250, 200, 1)};
        Stage                stage(kSceneModeScreen, false);
        const PortSceneList* list = record_areas(stage, {}, 96, 64);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->looks, nullptr);
        expect_gpu_equals_reference(*list, 1234);
        Samples before, after;
        run_until(*list, 0, &before, 1234);
        run_until(*list, 2, &after, 1234);
        int changed = 0, off_step = 0, highest[2] = {250, 250};
        for (int y = 130; y < 260; ++y) {
            for (int x = 100; x < 350; ++x) {
                const uint32_t was = before.rgb(x, y);
                const uint32_t now = after.rgb(x, y);
                if (y > 252) {
                    ASSERT_EQ(now, was) << "below the vent: " << x << "," << y;
                    continue;
                }
                if (now == was) {
                    continue;
                }
                ++changed;
                highest[x < 225 ? 1 : 0] = std::min(highest[x < 225 ? 1 : 0], y);
                // The share of the smoke's colour, from the channel furthest from it.
                int   c   = 0;
                float far = 0;
                for (int k = 0; k < 3; ++k) {
                    const float gap = std::fabs(smoke_colour.v[k] - channel(was, k));
                    if (gap > far) {
                        far = gap;
                        c   = k;
                    }
                }
                if (far < 0.2f) {
                    continue;
                }
                const float share =
                    (channel(now, c) - channel(was, c)) / (smoke_colour.v[c] - channel(was, c));
                EXPECT_GE(share, -0.01f) << x << "," << y;
                EXPECT_LE(share, 0.91f) << x << "," << y;
                if (steps != 0) {
                    const float q = std::round(share * 4) / 4;
                    off_step += std::fabs(share - std::min(q, 0.9f)) > 0.02f ? 1 : 0;
                }
            }
        }
        EXPECT_GT(changed, 500);
        EXPECT_EQ(off_step, 0) << "stepped shares are quarters (0.9 at most)";
        EXPECT_LT(highest[1], highest[0] - 5) << "the burning vent's plume stands taller";
    }
}

// An aura around a looked frame: a band beyond its outline up to the reach, the outline's edge lit from
// within and the inside left alone, on the GPU as in the reference for each mode and blend; an aura without
// overUnits leaves another sprite's pixels alone.
TEST_F(FullScene, AnAuraGlowsInABandAroundItsFrame) {
    look_list().clear();
    register_look_commands();
    const char* const auras[] = {
        R"("reach":6,"strength":1,"width":1.5,"inner":0.6,"mode":"fixed","blend":"add","color":"#40c0ff")",
        R"("reach":5,"strength":1.2,"gap":1,"mode":"ramp","blend":"over","color":"#ff4000","mid":"#ffa000",
           "core":"#ffffa0","embers":1,"sparks":1,"bands":3,"crackle":0.8)",
        R"("reach":7,"strength":0.8,"mode":"team","blend":"over","falloff":2,"flicker":0.5,"pulse":0.5)",
        R"("reach":6,"strength":1,"mode":"cycle","blend":"add","bands":5,"bandSpeed":-2,"block":2,
           "dither":true,"overUnits":true)",
    };
    int case_index = 0;
    for (const char* aura : auras) {
        SCOPED_TRACE(aura);
        look_list().clear();
        const int halo =
            look_test::define(std::string(R"({"name":"halo","rule":"none","aura":{)") + aura + "}}");
        ASSERT_GT(halo, 0);
        build_look_tables();
        const int d = static_cast<int>(look_list()[static_cast<size_t>(halo)].aura.numbers[kAuraReach]);
        // A plain sprite first, half under the aura's band; then the looked frame of slot 2.
        Stage stage(kSceneModeScreen, false);
        reset_scene_tileset();
        std::memset(stage.pixels().data() + scene_test::kViewRows * kW, 0,
                    static_cast<size_t>(scene_test::kHeight - scene_test::kViewRows) * kW);
        ASSERT_TRUE(begin_scene());
        scene_test::TerrainWorld::draw_terrain(96, 64);
        Picture         body(64, 64,
                             {scene_test::pattern_frame(24, 20, 60, 3), scene_test::pattern_frame(10, 10, 90, 1)});
        const FrameRect whole{0, 0, 24, 20};
        const FrameRect small{0, 0, 10, 10};
        draw_grp_frame(190, 155, body.frame(1), &small);
        set_player_draw_color(2);
        ASSERT_TRUE(begin_look_draw(static_cast<uint32_t>(halo) << 8, 10));
        draw_grp_frame(200, 150, body.frame(0), &whole);
        end_look_draw();
        std::vector<uint8_t> mask(static_cast<size_t>(kW) * scene_test::kHeight, 0);
        std::memset(mask.data(), 1, static_cast<size_t>(kW) * scene_test::kViewRows);
        finish_scene_frame(mask.data(), kW, scene_test::kHeight);
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->primCount, 3u);
        ASSERT_EQ((list->prims[2].param >> 8) & 0xFF, 4u) << "the frame's aura";
        const uint32_t ticks = 1500 + 700 * static_cast<uint32_t>(case_index++);
        expect_gpu_equals_reference(*list, ticks);
        Samples before, after;
        run_until(*list, 2, &before, ticks);
        run_until(*list, 3, &after, ticks);
        const bool over_units = look_list()[static_cast<size_t>(halo)].aura.over_units != 0;
        const bool embers     = look_list()[static_cast<size_t>(halo)].aura.numbers[kAuraEmbers] > 0;
        const auto opaque     = [&](int fx, int fy) {
            return fx >= 0 && fy >= 0 && fx < 24 && fy < 20 &&
                   (reference_prim_pixel(after.buffers, 1, fx, fy) & 0x100) != 0;
        };
        const auto plain_sprite = [&](int x, int y) {
            return x >= 190 && x < 200 && y >= 155 && y < 165 &&
                   (reference_prim_pixel(after.buffers, 0, x - 190, y - 155) & 0x100) != 0;
        };
        int band = 0, edge = 0;
        for (int y = 150 - d - 14; y < 170 + d + 2; ++y) {
            for (int x = 200 - d - 2; x < 224 + d + 2; ++x) {
                const int  fx  = x - 200;
                const int  fy  = y - 150;
                const bool in  = opaque(fx, fy);
                const bool lit = after.rgb(x, y) != before.rgb(x, y);
                if (in) {
                    const bool inside =
                        opaque(fx + 1, fy) && opaque(fx - 1, fy) && opaque(fx, fy + 1) && opaque(fx, fy - 1);
                    if (inside) {
                        EXPECT_FALSE(lit) << "inside the frame: " << x << "," << y;
                    }
                    edge += lit ? 1 : 0;
                    continue;
                }
                // The distance to the frame's nearest opaque pixel.
                int best = 1 << 20;
                for (int dy = -9; dy <= 9; ++dy) {
                    for (int dx = -9; dx <= 9; ++dx) {
                        if (opaque(fx + dx, fy + dy)) {
                            best = std::min(best, dx * dx + dy * dy);
                        }
                    }
                }
                const bool  block = look_list()[static_cast<size_t>(halo)].aura.numbers[kAuraBlock] > 1.5f;
                const float reach = static_cast<float>(d) + 0.5f + (block ? 1.5f : 0.0f);
                if (std::sqrt(static_cast<float>(best)) > reach && !(embers && fy < 0)) {
                    EXPECT_FALSE(lit) << "past the reach: " << x << "," << y;
                }
                if (plain_sprite(x, y) && !over_units) {
                    EXPECT_FALSE(lit) << "over the other sprite: " << x << "," << y;
                }
                band += lit ? 1 : 0;
            }
        }
        EXPECT_GT(band, 150);
        EXPECT_GT(edge, 20);
    }
}

}  // namespace

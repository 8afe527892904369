// The map display: a full terrain redraw and the fog's shading of the view 640 and 1,712 pixels wide, a
// scroll step, the minimap's full redraw on a 1,024 x 1,024 map, and GRP frame blits. Each runs beside a
// plain reference: the terrain and the minimap composed pixel by pixel from the tiles, the fog interpolated
// per pixel from the tile levels, the scroll beside a jump that refills the whole cache, the blits beside a
// copy of the frame's pixels decoded beforehand.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/console/minimap_panel.h"
#include "engine/map/Gamemap.h"
#include "engine/map/fog_shade.h"
#include "engine/map/light.h"
#include "engine/map/los.h"
#include "engine/map/minimap.h"
#include "engine/map/scroll.h"
#include "engine/map/terrain_view.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "tools/fixture/fixture_grp.h"

namespace {

constexpr int kMegatiles = 64;

std::vector<uint8_t> screen(kMaxScreenWidth* kScreenHeight);

// A tileset of 64 megatiles over 40 mini-tile pictures and a map of `side` tiles, the view at its origin,
// made anew for each benchmark and freed when it ends: a map loaded by another benchmark of the run leaves a
// tileset of its own, whose picture blocks and cache are not this scene's.
class ViewScene {
public:
    ViewScene(int side, int width) {
        free_tileset();
        tileset.minitile_pictures.resize(40 * 64);
        for (size_t i = 0; i < tileset.minitile_pictures.size(); ++i) {
            tileset.minitile_pictures[i] = static_cast<uint8_t>(i * 7 + i / 64);
        }
        tileset.picture_refs = kovel_alloc(kMegatiles * 64, "map_view_bench", __LINE__, 0);
        auto* refs           = static_cast<uint32_t*>(tileset.picture_refs);
        for (int i = 0; i < kMegatiles * 16; ++i) {
            refs[i] = static_cast<uint32_t>((i * 13 % 40) << 1 | (i & 1));
        }
        tileset.megatile_count = kMegatiles;
        terrain_picture_cache.assign(901120, 0);
        set_map_size(static_cast<uint16_t>(side), static_cast<uint16_t>(side));
        map_megatile_grid.assign(static_cast<size_t>(side) * side, 0);
        map_tile_flags.assign(static_cast<size_t>(side) * side, 0);
        for (size_t i = 0; i < map_megatile_grid.size(); ++i) {
            map_megatile_grid[i] = static_cast<uint16_t>((i * 31 + i / side) % kMegatiles);
        }
        set_screen_size(width, kScreenHeight);
        set_screen_buffer(screen.data());
        set_terrain_view_size(width, 400);
        view_tile_x = view_tile_y = 0;
        init_view_limits();
        refill_tile_cache();
    }
    ~ViewScene() { free_tileset(); }
    ViewScene(const ViewScene&)            = delete;
    ViewScene& operator=(const ViewScene&) = delete;
};

// The view composed pixel by pixel: each pixel's megatile, mini-tile reference and picture byte.
void compose_by_hand(int width) {
    const auto* refs = static_cast<const uint32_t*>(tileset.picture_refs);
    for (int sy = 0; sy < 400; ++sy) {
        const uint32_t y = screen_position_y + sy;
        for (int sx = 0; sx < width; ++sx) {
            const uint32_t x        = screen_position_x + sx;
            const uint16_t m        = map_megatile_grid[(y / 32) * map_size.width_tiles + x / 32] & 0x7FFF;
            const uint32_t ref      = refs[m * 16 + (y % 32 / 8) * 4 + (x % 32 / 8)];
            const uint32_t col      = (ref & 1) != 0 ? 7 - x % 8 : x % 8;
            screen[sy * width + sx] = tileset.minitile_pictures[(ref >> 1) * 64 + (y % 8) * 8 + col];
        }
    }
}

void BM_TerrainRedraw(benchmark::State& state) {
    const int                width = static_cast<int>(state.range(0));
    const ViewScene          scene(256, width);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                refill_tile_cache();
                copy_tile_cache_view();
            },
            [&] { compose_by_hand(width); });
        benchmark::DoNotOptimize(screen.data());
    }
    bench_support::report_time(state, times, "plain_compose");
}
BENCHMARK(BM_TerrainRedraw)->Arg(640)->Arg(1712)->Unit(benchmark::kMicrosecond);

// The fog over the whole view, each frame rebuilt: the tile levels blurred, the 8 x 8 levels interpolated and
// every block shaded through the table. The map is a checker of seen, explored and unexplored patches of
// 5 x 3 tiles, so most blocks take the gradient. Beside it, each pixel's level interpolated on its own from
// the four tile levels around it and looked up in the same table.
void BM_FogShade(benchmark::State& state) {
    const int       width = static_cast<int>(state.range(0));
    const ViewScene scene(256, width);
    for (int level = 0; level < 32; ++level) {
        for (int p = 0; p < 256; ++p) {
            shading_table[level * 256 + p] = static_cast<uint8_t>(level == 31 ? p : p * level / 32);
        }
    }
    init_fog_data();
    set_local_viewer(0);
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) {
            const int patch                    = (column / 5 + row / 3) % 3;
            map_tile_flags[row * 256 + column] = patch == 0 ? 0 : patch == 1 ? 0x0001 : 0x0101;
        }
    }
    copy_tile_cache_view();
    CBitmap surface{static_cast<uint16_t>(width), 400, screen.data()};
    current_surface = &surface;
    std::vector<uint8_t>     levels(static_cast<size_t>(width / 32 + 2) * (400 / 32 + 2));
    const int                stride = width / 32 + 2;
    const int                full   = fog_full_level;
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                compute_view_fog_grid();
                prepare_fine_fog_grid();
                draw_view_fog(true);
            },
            [&] {
                for (int ty = 0; ty < 400 / 32 + 2; ++ty) {
                    for (int tx = 0; tx < stride; ++tx) {
                        const uint32_t w = map_tile_flags[ty * 256 + tx];
                        levels[ty * stride + tx] =
                            static_cast<uint8_t>((w & view_unexplored_bits) != 0 ? 0
                                                 : (w & view_unseen_bits) != 0   ? full / 2
                                                                                 : full);
                    }
                }
                for (int y = 0; y < 400; ++y) {
                    const int ty = y / 32, fy = y % 32;
                    for (int x = 0; x < width; ++x) {
                        const int      tx = x / 32, fx = x % 32;
                        const uint8_t* l      = &levels[ty * stride + tx];
                        const int      top    = l[0] * (32 - fx) + l[1] * fx;
                        const int      bottom = l[stride] * (32 - fx) + l[stride + 1] * fx;
                        const int      level  = (top * (32 - fy) + bottom * fy) >> 10;
                        uint8_t&       p      = screen[y * width + x];
                        p                     = shading_table[256 * (level & 31) + p];
                    }
                }
            });
        benchmark::DoNotOptimize(screen.data());
    }
    bench_support::report_time(state, times, "plain_per_pixel");
    current_surface = nullptr;
    free_fog_data();
}
BENCHMARK(BM_FogShade)->Arg(640)->Arg(1712)->Unit(benchmark::kMicrosecond);

// One pass of a scroll 24 pixels right (a tile column drawn every 32 pixels), beside a jump to the same
// place that refills the cache.
void BM_ScrollStep(benchmark::State& state) {
    const ViewScene          scene(256, 640);
    bench_support::PairTimes times;
    int                      direction = 1;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                if ((direction > 0 ? scroll_view_right(24) : scroll_view_left(24)) == 0) {
                    direction = -direction;
                }
            },
            [&] {
                const uint32_t x = screen_position_x;
                set_screen_position(static_cast<int32_t>(x ^ 32), static_cast<int32_t>(screen_position_y));
                set_screen_position(static_cast<int32_t>(x), static_cast<int32_t>(screen_position_y));
            });
    }
    bench_support::report_time(state, times, "jump_refill");
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

// The minimap of a 1,024 x 1,024 map: terrain and fog painted, the composite redrawn; beside a plain loop
// that reads each sampled tile's picture byte and its fog state.
void BM_MinimapRedraw1024(benchmark::State& state) {
    const ViewScene scene(1024, 640);
    build_minimap_colour_row(nullptr);
    setup_minimap_scale();
    std::vector<uint8_t>     plain(minimap_composite.size());
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                minimap_paint_terrain();
                minimap_redraw_all();
            },
            [&] {
                const auto* refs = static_cast<const uint32_t*>(tileset.picture_refs);
                for (int y = 0; y < minimap_scale.height; ++y) {
                    for (int x = 0; x < minimap_scale.width; ++x) {
                        const int      tile = y * minimap_scale.step * 1024 + x * minimap_scale.step;
                        const uint32_t ref  = refs[(map_megatile_grid[tile] & 0x7FFF) * 16];
                        const uint8_t  c    = tileset.minitile_pictures[(ref >> 1) * 64 + 55];
                        plain[y * minimap_scale.width + x] =
                            (map_tile_flags[tile] & view_unexplored_bits) != 0 ? 0 : c;
                    }
                }
            });
        benchmark::DoNotOptimize(plain.data());
    }
    bench_support::report_time(state, times, "plain_loop");
    free_minimap();
}
BENCHMARK(BM_MinimapRedraw1024)->Unit(benchmark::kMicrosecond);

// GRP blits of a 64 x 64 frame of runs, plain and mirrored, beside copying its decoded pixels.
void BM_GrpBlits(benchmark::State& state) {
    set_screen_size(640, kScreenHeight);
    set_screen_buffer(screen.data());
    current_surface = &screen_bitmap;
    std::vector<fixture::GrpFrameImage> frames(1);
    frames[0].width  = 64;
    frames[0].height = 64;
    frames[0].pixels.resize(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) {
        frames[0].pixels[i] = (i % 64) < 8 || (i % 64) > 56 ? 0 : static_cast<uint8_t>(16 + i % 37);
    }
    const std::vector<uint8_t> file = fixture::write_grp(64, 64, frames);
    auto*                      grp  = static_cast<GrpHeader*>(widen_grp_bytes(file.data(), file.size()));
    std::vector<int16_t>       decoded;
    grp_decode_frame(grp, 0, &decoded);
    const GrpFrame&          frame = grp_frames(grp)[0];
    const FrameRect          rect{0, 0, frame.width, frame.height};
    bench_support::PairTimes times;
    int64_t                  blits = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                for (int i = 0; i < 50; ++i) {
                    draw_grp_frame(8 * (i % 60), 4 * (i % 90), &frame, &rect);
                    draw_grp_frame_flipped(8 * (i % 60), 4 * (i % 90), &frame, &rect);
                }
            },
            [&] {
                for (int i = 0; i < 100; ++i) {
                    uint8_t* to = screen.data() + 4 * (i % 90) * 640 + 8 * (i % 60);
                    for (int y = 0; y < frame.height; ++y) {
                        for (int x = 0; x < frame.width; ++x) {
                            const int16_t p = decoded[y * frame.width + x];
                            if (p >= 0) {
                                to[y * 640 + x] = static_cast<uint8_t>(p);
                            }
                        }
                    }
                }
            });
        blits += 100;
    }
    state.counters["blits_per_second"] =
        benchmark::Counter(static_cast<double>(blits), benchmark::Counter::kIsRate);
    bench_support::report_time(state, times, "decoded_copy");
    kovel_free(grp, "map_view_bench", __LINE__, 0);
    current_surface = nullptr;
}
BENCHMARK(BM_GrpBlits)->Unit(benchmark::kMicrosecond);

}  // namespace

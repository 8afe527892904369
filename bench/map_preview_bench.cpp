// The front end's map previews on the fixture's maps: the picture of the 1,024 x 1,024 map at the previews'
// limit of 384, a thumbnail of a 256 x 256 map (goal within 5 ms), and full-resolution terrain pixels of a
// view-sized rectangle beside the engine's own terrain drawing of the same area (the tile cache refilled and
// copied to the 8-bit screen; "time_vs_engine_terrain", goal below 1).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "bench/bench_tileset_game.h"
#include "engine/base/screen.h"
#include "engine/map/Gamemap.h"
#include "engine/map/map_preview.h"
#include "engine/map/terrain_view.h"
#include "engine/map/tile_cache.h"
#include "engine/video/cacheblit.h"
#include "engine/world/map_state.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/front/port_map_preview.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

// Both sides of the region benchmark use this width and height, so their times cover the same
// number of pixels.
constexpr int kViewWidth  = kMaxScreenWidth;
constexpr int kViewHeight = 400;

// Holds the scene and the raw scenario bytes of both maps. It is ready only when the scene was
// made and the tileset's colours loaded, and a benchmark must check that before it uses the maps.
struct BenchMaps {
    bench_support::TilesetGame scene{"preview"};
    std::vector<uint8_t>       large;
    std::vector<uint8_t>       small;
    bool                       ready = false;
    BenchMaps() {
        if (!scene.ready) {
            return;
        }
        large = fixture::eight_computer_scenario(1024);
        small = fixture::eight_computer_scenario(256);
        ready = load_tileset_colours(0);
    }
};

// Built on the first call and then shared by the benchmarks here. Each calls it before its timed
// loop, so the making of the maps is not measured.
BenchMaps& bench_maps() {
    static BenchMaps maps;
    return maps;
}

// Decodes the scenario once before the loop, so only the drawing of the picture from the tiles is
// timed.
void BM_MapPreviewPicture1024(benchmark::State& state) {
    BenchMaps& maps = bench_maps();
    if (!maps.ready) {
        state.SkipWithError("the bench maps could not be made");
        return;
    }
    const PortMapPreview preview = map_preview_from_chk(maps.large.data(), maps.large.size());
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map_picture_from_tiles(preview.tileset, preview.width, preview.height,
                                                        preview.tiles.data(), preview.tiles.size(),
                                                        kPreviewPictureLimit, &pixels, &w, &h));
    }
    state.counters["pixels"] = double(w) * h;
}

// Unlike the 1,024 picture, each pass here starts from the raw scenario bytes, so the reading of
// the map is part of the time.
void BM_MapThumbnail256(benchmark::State& state) {
    BenchMaps& maps = bench_maps();
    if (!maps.ready) {
        state.SkipWithError("the bench maps could not be made");
        return;
    }
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            map_thumbnail_from_chk(maps.small.data(), maps.small.size(), 256, &pixels, &w, &h));
    }
    state.counters["pixels"] = double(w) * h;
}

// The engine's tileset and megatile grid made from the same files and map, its view over the same place.
class EngineTerrain {
public:
    EngineTerrain(const PortMapPreview& map, int32_t x, int32_t y) {
        TilesetPictureFiles files;
        std::string         error;
        // A failure returns before any of the engine's globals are touched and leaves ready_
        // false.
        if (!load_tileset_picture_files(map.tileset, &files, &error)) {
            return;
        }
        // Lets go of the tileset loaded before, whose pointers are overwritten next.
        free_tileset();
        tileset.minitile_pictures = files.minitile_pictures;
        // The references are copied into a block of the engine's own allocator, 4 bytes each,
        // because files ends with this constructor while the tileset lives on.
        tileset.picture_refs =
            kovel_alloc(uint32_t(files.picture_refs.size() * 4), "map_preview_bench", __LINE__, 0);
        auto* refs = static_cast<uint32_t*>(tileset.picture_refs);
        for (size_t i = 0; i < files.picture_refs.size(); ++i) {
            refs[i] = files.picture_refs[i];
        }
        // Sixteen references make up one megatile, so 1,600 of them would give 100 megatiles.
        tileset.megatile_count = int32_t(files.picture_refs.size() / 16);
        terrain_picture_cache.assign(901120, 0);
        set_map_size(uint16_t(map.width), uint16_t(map.height));
        map_megatile_grid.assign(map.tiles.size(), 0);
        for (size_t i = 0; i < map.tiles.size(); ++i) {
            // A tile value holds its group in the upper bits and its place within the group in the
            // low 4. A group is 26 words, 10 of them ahead of its 16 megatile numbers. Tile 0x0123
            // is group 18, place 3: word 18 x 26 + 3 + 10 = 481, so byte 962.
            const size_t at = 2 * ((size_t{map.tiles[i]} >> 4) * 26 + (map.tiles[i] & 15) + 10);
            // The bound covers both bytes of the word; a tile that points past the end of the
            // table gets megatile 0. The mask drops the word's top bit.
            map_megatile_grid[i] =
                at + 2 <= files.groups.size() ? uint16_t(plat::read_le16(&files.groups[at]) & 0x7FFF) : 0;
        }
        map_tile_flags.assign(map.tiles.size(), 0);
        // The buffer covers the full screen height, although the terrain view takes only the first
        // kViewHeight of it.
        screen_.resize(size_t{kMaxScreenWidth} * kScreenHeight);
        set_screen_size(kViewWidth, kScreenHeight);
        set_screen_buffer(screen_.data());
        set_terrain_view_size(kViewWidth, kViewHeight);
        view_tile_x = view_tile_y = 0;
        init_view_limits();
        set_screen_position(x, y);
        ready_ = true;
    }
    ~EngineTerrain() {
        free_tileset();
        map_megatile_grid.clear();
        map_tile_flags.clear();
    }
    // The destructor frees the engine's shared tileset and grid, so the end of a copy would take
    // them from the object still in use.
    EngineTerrain(const EngineTerrain&)            = delete;
    EngineTerrain& operator=(const EngineTerrain&) = delete;
    bool           ready() const { return ready_; }
    // The cache must be refilled before it is copied, or the screen would get what it held before.
    // Doing both in each pass charges the engine for drawing the tiles as well as for the copy to
    // the screen.
    void           draw() {
                  refill_tile_cache();
                  copy_tile_cache_view();
                  benchmark::DoNotOptimize(screen_.data());
    }

private:
    std::vector<uint8_t> screen_;
    bool                 ready_ = false;
};

// Compares the preview's pixels with the engine's drawing of the same rectangle. The preview side
// is handed the raw scenario in each pass, while the engine's grid is set up once, outside the
// timing.
void BM_MapRegionPixelsViewSized(benchmark::State& state) {
    BenchMaps& maps = bench_maps();
    if (!maps.ready) {
        state.SkipWithError("the bench maps could not be made");
        return;
    }
    const PortMapPreview map = map_preview_from_chk(maps.large.data(), maps.large.size());
    EngineTerrain        engine(map, 4096, 4096);
    if (!engine.ready()) {
        state.SkipWithError("the engine's terrain could not be set up");
        return;
    }
    // Reads back the position the engine ended up with instead of repeating 4,096, so that both
    // sides draw the same place even if the engine adjusted the request.
    const int32_t            x = int32_t(screen_position_x), y = int32_t(screen_position_y);
    bench_support::PairTimes times;
    // Kept outside the loop so that later passes can reuse its storage.
    std::vector<uint8_t>     pixels;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                benchmark::DoNotOptimize(map_region_pixels_from_chk(maps.large.data(), maps.large.size(), x,
                                                                    y, kViewWidth, kViewHeight, &pixels,
                                                                    nullptr, nullptr));
            },
            [&] { engine.draw(); });
    }
    state.counters["pixels"] = double(kViewWidth) * kViewHeight;
    bench_support::report_time(state, times, "engine_terrain");
}

}  // namespace

BENCHMARK(BM_MapPreviewPicture1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapThumbnail256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRegionPixelsViewSized)->Unit(benchmark::kMillisecond);

// Loading a map for a game: the header into the set-up, the tileset, then the game data with the tile flags
// and the pathfinder's regions, for a classic 256 x 256 map and a 1,024 x 1,024 one.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_tileset_game.h"
#include "engine/map/Gamemap.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/net/game_settings.h"
#include "engine/pathing/PathingData.h"
#include "engine/shell/engine_main.h"
#include "tools/fixture/fixture_map.h"

namespace {

// A map of ground with walls in a lattice, so that the region build has real work: rooms joined by gaps.
fixture::ScenarioPlan lattice(uint16_t side) {
    fixture::ScenarioPlan plan;
    plan.width  = side;
    plan.height = side;
    plan.era    = 0;
    plan.tiles.assign(size_t{side} * side, 0x0000);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            bool wall = (x % 24 == 12 && y % 24 != 6) || (y % 24 == 12 && x % 24 != 18);
            if (wall) {
                plan.tiles[size_t{static_cast<size_t>(y)} * side + x] = 0x0010;
            }
        }
    }
    return plan;
}

struct BenchMaps {
    std::string                classic;
    std::string                large;
    bench_support::TilesetGame scene{
        "map", [this](const std::string& folder, std::string* error) {
            classic = folder + "/classic.kxm";
            large   = folder + "/large.kxm";
            return fixture::write_map_archive(classic, fixture::write_scenario(lattice(256)), {}, error) &&
                   fixture::write_map_archive(large, fixture::write_scenario(lattice(1024)), {}, error);
        }};
    bool ready = false;
    BenchMaps() {
        ready = scene.ready;
        if (ready) {
            expansion_mode = 1;
        }
    }
    ~BenchMaps() {
        free_tileset();
        free_pathing_data();
    }
};

BenchMaps& bench_maps() {
    static BenchMaps maps;
    return maps;
}

void load_map(benchmark::State& state, bool large) {
    BenchMaps& maps = bench_maps();
    if (!maps.ready) {
        state.SkipWithError("the bench maps could not be made");
        return;
    }
    const std::string& path = large ? maps.large : maps.classic;
    for (auto _ : state) {
        maps.scene.game->start();
        ScenarioHeader header{};
        std::string    error;
        if (load_map_for_game(path.c_str(), &header, false) == 0 || !load_tileset_files(&error) ||
            load_map_game_data(uses_map_settings()) == 0) {
            state.SkipWithError("the map did not load");
            return;
        }
        benchmark::DoNotOptimize(region_count());
    }
    state.counters["regions"] = region_count();
    state.counters["tiles"]   = double(map_size.width_tiles) * map_size.height_tiles;
    // The loaded map goes with its benchmark: a later one of the run builds its own scene.
    free_tileset();
    free_pathing_data();
}

void BM_LoadMap256(benchmark::State& state) {
    load_map(state, false);
}
void BM_LoadMap1024(benchmark::State& state) {
    load_map(state, true);
}

}  // namespace

BENCHMARK(BM_LoadMap256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMap1024)->Unit(benchmark::kMillisecond)->Iterations(5);

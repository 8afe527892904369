#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/ai/TAI_Captain.h"
#include "engine/game/game_loop.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/world/map_state.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene_data.h"

namespace {

struct LoopGame {
    std::string                           folder;
    std::unique_ptr<unit_scene::UnitGame> game;
    LoopGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-loop-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            game   = std::make_unique<unit_scene::UnitGame>(folder);
        }
    }
    ~LoopGame() {
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

int32_t still_clock() {
    return 0;
}

// A headless game of n soldiers guarding in blocks of sixteen, two sides each, run through the run loop
// (turn gate, logic frames with units, bullets, flingies and thingies) for 240 frames as fast as the
// machine allows. The counter is logic frames per second.
bool fill_game(LoopGame& g, int n) {
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    g.game->start(1700, 3);
    // A fresh soldier pool, as a game's set-up makes: the pool outlives the captains a game ends with, and
    // an earlier benchmark's game left soldiers naming its own units, which this game's state hash reads.
    init_captains(0);
    free_captains();
    map_tile_flags.assign(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, 0);
    reset_thingies();
    reset_flingies();
    reset_bullets();
    reset_shared_vision();
    if (!fight_scene::load_fight_data()) {
        return false;
    }
    const int32_t blocks_per_row = map_size.width_pixels / 256 - 1;
    for (int i = 0; i < n; ++i) {
        const int     block = i / 16;
        const int     k     = i % 16;
        const int     side  = k / 8;
        const int32_t x     = 64 + 256 * (block % blocks_per_row) + 120 * side + 30 * ((k % 8) / 4);
        const int32_t y     = 64 + 256 * (block / blocks_per_row) + 30 * (k % 4);
        CUnit*        u     = fight_scene::place(unit_scene::kSoldier, x, y, side);
        if (u == nullptr) {
            return false;
        }
        order_unit(u, fight_scene::kGuard);
    }
    return true;
}

void BM_HeadlessGameFrames(benchmark::State& state) {
    static LoopGame g;
    const int       n      = static_cast<int>(state.range(0));
    constexpr int   frames = 240;
    set_game_clock(&still_clock);
    for (auto _ : state) {
        state.PauseTiming();
        if (!fill_game(g, n)) {
            state.SkipWithError("the game could not be set up");
            return;
        }
        game_running = true;
        state.ResumeTiming();
        if (run_headless_frames(frames) != frames) {
            state.SkipWithError("the loop stopped early");
            return;
        }
    }
    stop_game_loop(4);
    set_game_clock(nullptr);
    release_bullet_table();
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * frames), benchmark::Counter::kIsRate);
    state.counters["units"] = n;
}
BENCHMARK(BM_HeadlessGameFrames)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

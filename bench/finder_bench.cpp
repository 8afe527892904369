/*
 * Measures the unit finder and the unit code around it: inserting and deleting, moving, searching,
 * placing new units and stepping their movement. The benchmarks share one game, built on first
 * use, and each starts it anew with its own number of units. Setting up the scene stays outside
 * the timing, and the random generators have fixed seeds, so runs can be compared. Where the
 * finder itself is measured, make_units leaves the units out of it and the benchmark inserts them.
 */
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/game/game_loop.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitShow.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/finder/UnitSearch.h"
#include "engine/units/movement/CUnitMove.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "tests/support/unit_scene_data.h"

namespace {

// Owns a temporary folder and the game built in it. If the folder can't be made, game stays null,
// and the benchmarks test for that and skip.
struct FinderGame {
    std::string                           folder;
    std::unique_ptr<unit_scene::UnitGame> game;
    FinderGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-finder-bench.XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so it needs the string's
        // own writable buffer.
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            game   = std::make_unique<unit_scene::UnitGame>(folder);
        }
    }
    // The game goes before the folder it was built on. The error_code form of remove_all reports a
    // failure without throwing, which a destructor must not do.
    ~FinderGame() {
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Built at the first call and kept until the program exits, so a failed set-up holds for all the
// benchmarks of the run.
FinderGame& finder_game() {
    static FinderGame g;
    return g;
}

// A new game with n soldiers at random points of the map, made but not yet in the finder.
bool make_units(int n, std::vector<CUnit*>* units) {
    FinderGame& g = finder_game();
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    g.game->start(n <= 1700 ? 1700 : n, 5);
    std::mt19937 rng(17);
    // The margins keep units off the map's edges: x runs from 32 to width - 33, and y from 32 to
    // height - 65.
    const int    w = map_size.width_pixels - 64;
    const int    h = map_size.height_pixels - 96;
    units->clear();
    for (int i = 0; i < n; ++i) {
        CUnit* u = create_unit(unit_scene::kSoldier, 32 + static_cast<int>(rng() % static_cast<uint32_t>(w)),
                               32 + static_cast<int>(rng() % static_cast<uint32_t>(h)), i % 8);
        // One failed creation fails the whole scene, so a benchmark never runs with fewer units
        // than it reports.
        if (u == nullptr) {
            return false;
        }
        // Only the flag is cleared. Calling unit_unhide would also place the unit, and the
        // insertion is what some callers want to time.
        u->sprite->flags &= static_cast<uint8_t>(~kSpriteHidden);
        units->push_back(u);
    }
    return true;
}

// The classic finder's form: one flat sorted array per axis, each insertion shifting the entries behind
// it. Run beside ours at the classic size only: at 100,000 units and more it takes minutes.
struct FlatEdge {
    uint32_t unit;
    int32_t  value;
};

// Needs a sorted array and keeps it sorted. A new value goes before its equals: 7 put into 3, 7,
// 7, 12 lands at index 1.
void flat_insert(std::vector<FlatEdge>& v, FlatEdge e) {
    auto at = std::lower_bound(v.begin(), v.end(), e.value,
                               [](const FlatEdge& a, int32_t b) { return a.value < b; });
    v.insert(at, e);
}

// Each iteration inserts all the units and takes them all out again, so the next one starts from
// the same state.
void BM_FinderInsertAndDelete(benchmark::State& state) {
    const int           n = static_cast<int>(state.range(0));
    std::vector<CUnit*> units;
    if (!make_units(n, &units)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    bench_support::PairTimes times;
    std::vector<FlatEdge>    xs;
    std::vector<FlatEdge>    ys;
    // Room for both edges of each unit up front, so the reference's time holds no reallocation.
    xs.reserve(2 * static_cast<size_t>(n));
    ys.reserve(2 * static_cast<size_t>(n));
    for (auto _ : state) {
        auto ours = [&] {
            for (CUnit* u : units) {
                finder_insert(u);
            }
            for (CUnit* u : units) {
                unit_remove_from_finder(u);
            }
        };
        auto reference = [&] {
            xs.clear();
            ys.clear();
            for (CUnit* u : units) {
                const int32_t x = u->sprite->x;
                const int32_t y = u->sprite->y;
                // The box is 16 pixels wide with both ends counted: a sprite at x = 100 gives the
                // edges 92 and 107.
                flat_insert(xs, {unit_index(u), x - 8});
                flat_insert(ys, {unit_index(u), y - 8});
                flat_insert(xs, {unit_index(u), x + 7});
                flat_insert(ys, {unit_index(u), y + 7});
            }
            for (CUnit* u : units) {
                for (auto* v : {&xs, &ys}) {
                    // One pass over the array drops both edges of the unit, wherever they are.
                    v->erase(std::remove_if(v->begin(), v->end(),
                                            [&](const FlatEdge& e) { return e.unit == unit_index(u); }),
                             v->end());
                }
            }
        };
        if (n <= 1700) {
            bench_support::time_pair(state, times, ours, reference);
        } else {
            // Without a reference the loop's own timing is used, and the report below is left out
            // because no pairs were timed.
            ours();
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    if (n <= 1700) {
        bench_support::report_speed(state, times, "flat_arrays");
    }
}
BENCHMARK(BM_FinderInsertAndDelete)->Arg(1700)->Arg(100000)->Arg(262144)->Unit(benchmark::kMillisecond);

// Every unit moves a few pixels, as walkers do in one frame.
void BM_FinderMove(benchmark::State& state) {
    const int           n = static_cast<int>(state.range(0));
    std::vector<CUnit*> units;
    if (!make_units(n, &units)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    for (CUnit* u : units) {
        finder_insert(u);
    }
    std::mt19937 rng(3);
    int          sign = 1;
    for (auto _ : state) {
        for (CUnit* u : units) {
            // Steps are 0 to 4 pixels on each axis. The sign turns after each frame, so units sway
            // about their places and don't drift steadily off the map. The cast comes before the
            // product to keep negative steps signed.
            const int32_t dx = sign * static_cast<int32_t>(rng() % 5);
            const int32_t dy = sign * static_cast<int32_t>(rng() % 5);
            u->sprite->x += dx;
            u->sprite->y += dy;
            // The sprite has already moved when the finder is told, and both get the same offset,
            // so that they stay in step.
            finder_move(u, dx, dy);
        }
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FinderMove)->Arg(1700)->Arg(100000)->Arg(262144)->Unit(benchmark::kMillisecond);

// Area queries of a weapon's reach (a 256-pixel square) and nearest-unit searches around units.
void BM_FinderQueries(benchmark::State& state) {
    const int           n = static_cast<int>(state.range(0));
    std::vector<CUnit*> units;
    if (!make_units(n, &units)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    for (CUnit* u : units) {
        finder_insert(u);
    }
    std::mt19937 rng(4);
    int64_t      found = 0;
    for (auto _ : state) {
        for (int q = 0; q < 1000; ++q) {
            CUnit*           u = units[rng() % units.size()];
            // The square is centred on the unit and isn't clipped, so near an edge it reaches past
            // the map.
            const FinderRect r{u->sprite->x - 128, u->sprite->y - 128, u->sprite->x + 128,
                               u->sprite->y + 128};
            // The result is a list ended by a null pointer. Each of the two area searches is
            // followed by its own finder_pop_result once its list has been walked.
            for (CUnit** at = find_units_in_rect(r); *at != nullptr; ++at) {
                ++found;
            }
            finder_pop_result();
            for (CUnit** at = get_units_in_rect(r); *at != nullptr; ++at) {
                ++found;
            }
            finder_pop_result();
            benchmark::DoNotOptimize(find_nearest_unit_in_radius(u, 192, nullptr, nullptr));
        }
    }
    benchmark::DoNotOptimize(found);
    // An item is one round of three searches, not a single search.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FinderQueries)->Arg(1700)->Arg(100000)->Arg(262144)->Unit(benchmark::kMillisecond);

// Creating n units and placing them on the map (record, sprite, counts, the finder).
void BM_CreateAndPlaceUnits(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Starting the game and seeding the generator are untimed and repeated in each iteration,
        // so every pass creates its units in a new game from the same random numbers.
        state.PauseTiming();
        FinderGame& g = finder_game();
        if (!g.game || !g.game->error.empty()) {
            state.SkipWithError("the scene could not be built");
            return;
        }
        g.game->start(n <= 1700 ? 1700 : n, 5);
        std::mt19937 rng(17);
        const int    w = map_size.width_pixels - 64;
        const int    h = map_size.height_pixels - 96;
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            CUnit* u =
                create_unit(unit_scene::kSoldier, 32 + static_cast<int>(rng() % static_cast<uint32_t>(w)),
                            32 + static_cast<int>(rng() % static_cast<uint32_t>(h)), i % 8);
            if (u != nullptr) {
                unit_unhide(u);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateAndPlaceUnits)->Arg(1700)->Arg(100000)->Arg(262144)->Unit(benchmark::kMillisecond);

// A movement frame: n workers on the map, each walking to a point some 400 pixels away, every unit's
// movement stepped once. Units that have arrived are sent on again every 30 frames (untimed), so the frames
// measured mix path requests, path following, blocked units and resting ones as a busy game does.
void order_rested_walkers(const std::vector<CUnit*>& units, std::mt19937& rng) {
    const int32_t w = map_size.width_pixels;
    const int32_t h = map_size.height_pixels;
    for (CUnit* u : units) {
        // Units in any other state are still on their way and keep their path.
        if (u->movement_state != kMoveAtRest && u->movement_state != kMoveStart) {
            continue;
        }
        // The offset is -400 to 400 on each axis, then clamped to the map: from x = 100, a draw of
        // 50 gives -250, which becomes 16. The cast before the subtraction keeps the sum signed.
        const int32_t x =
            std::clamp<int32_t>(u->sprite->x + static_cast<int32_t>(rng() % 801) - 400, 16, w - 17);
        const int32_t y =
            std::clamp<int32_t>(u->sprite->y + static_cast<int32_t>(rng() % 801) - 400, 16, h - 49);
        move_to_point(u, x, y);
    }
}

void BM_MovementFrame(benchmark::State& state) {
    const int   n = static_cast<int>(state.range(0));
    FinderGame& g = finder_game();
    if (!g.game || !g.game->error.empty()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    g.game->start(n <= 1700 ? 1700 : n, 5);
    std::mt19937        rng(23);
    const int           w = map_size.width_pixels - 64;
    const int           h = map_size.height_pixels - 96;
    std::vector<CUnit*> units;
    for (int i = 0; i < n; ++i) {
        CUnit* u = create_unit(unit_scene::kWorker, 32 + static_cast<int>(rng() % static_cast<uint32_t>(w)),
                               32 + static_cast<int>(rng() % static_cast<uint32_t>(h)), i % 8);
        // Units that couldn't be created are passed over, so the counters below use units.size()
        // and not n.
        if (u != nullptr) {
            unit_unhide(u);
            units.push_back(u);
        }
    }
    order_rested_walkers(units, rng);
    // The first frame asks a path for every walker at once; the frames measured are those of a game under
    // way (the first-frame cost is reported apart).
    const auto first = std::chrono::steady_clock::now();
    for (int warm = 0; warm < 2; ++warm) {
        // The frame counter goes up before the units step, here and in the timed loop alike.
        ++frame_counter;
        for (CUnit* u : units) {
            unit_step_movement(u);
        }
    }
    const double warm_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    int64_t frames = 0;
    for (auto _ : state) {
        // True at frames 29, 59, 89 and so on. Frame 0 needs no new orders, as the walkers got
        // theirs just before the warm-up.
        if (frames % 30 == 29) {
            state.PauseTiming();
            order_rested_walkers(units, rng);
            state.ResumeTiming();
        }
        ++frame_counter;
        for (CUnit* u : units) {
            unit_step_movement(u);
        }
        ++frames;
    }
    int moving = 0;
    for (CUnit* u : units) {
        // Adds one for each unit not at rest, so a unit still in kMoveStart counts as moving.
        moving += u->movement_state != kMoveAtRest;
    }
    state.counters["walkers"]           = static_cast<double>(units.size());
    state.counters["moving_at_end"]     = moving;
    state.counters["first_2_frames_ms"] = warm_ms;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
}
BENCHMARK(BM_MovementFrame)->Arg(1700)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Times how long resetting the order pool, the unit table and the image and sprite tables takes at
 * the capacities of the largest game, when only a small game's worth of records was written. Each
 * benchmark sets the global engine_capacities, resets its tables once outside the loop, then in
 * each pass dirties the records with timing paused and times the reset paired with a memset over a
 * plain array of as many records. Orders, units and images are given back before the reset, so the
 * figures are about records that were touched, not ones still in use. At its end each benchmark
 * restores the capacities it changed.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/base/engine_capacities.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"

namespace {

// The order nodes a classic game has room for, written between two resets of the pool of the largest
// game (262,144 units' worth of nodes): the reset sets again what the game wrote, so it should cost about
// as much as clearing that many records, not the pool.
constexpr int32_t kUsed = 2000;

// All the nodes are taken before the first is freed, so that kUsed of them are out at the same
// time. Freeing each one straight after taking it could let the same node serve every turn,
// leaving the reset little to do.
void use_pool() {
    std::vector<COrder*> taken;
    taken.reserve(kUsed);
    for (int32_t i = 0; i < kUsed; ++i) {
        COrder* o = alloc_order(static_cast<uint16_t>(i), 1, {i, i, nullptr});
        // An exhausted pool ends the taking early; the nodes taken so far are still freed below.
        if (o == nullptr) {
            break;
        }
        taken.push_back(o);
    }
    for (COrder* o : taken) {
        free_order(o);
    }
}

void BM_OrderPoolResetAfterAClassicGameAgainstClearingItsRecords(benchmark::State& state) {
    const EngineCapacities most = extended_capacities(kMaxUnitCapacity, true);
    engine_capacities           = most;
    // This first reset follows the new capacities and runs before the loop, so whatever it costs
    // beyond a later one stays out of the figures.
    reset_orders();
    std::vector<COrder>      plain(kUsed);
    bench_support::PairTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        // The pool has to be used again in each pass, since the reset just timed has already dealt
        // with the earlier writes.
        use_pool();
        state.ResumeTiming();
        bench_support::time_pair(
            state, times, [] { reset_orders(); },
            [&plain] {
                // The cast to void* tells the compiler that clearing a class type byte by byte is
                // meant. Handing the buffer to DoNotOptimize keeps the memset from being dropped
                // as a write nobody reads.
                std::memset(static_cast<void*>(plain.data()), 0, sizeof(COrder) * plain.size());
                benchmark::DoNotOptimize(plain.data());
            });
        benchmark::DoNotOptimize(order_pool.records);
    }
    state.counters["pool_records"] = most.order_nodes;
    bench_support::report_speed(state, times, "memset_of_used");
    // The pool is released while the capacities it was set up under still stand; only then are
    // they put back.
    release_orders();
    reset_engine_capacities();
}
BENCHMARK(BM_OrderPoolResetAfterAClassicGameAgainstClearingItsRecords)->Unit(benchmark::kMicrosecond);

// The units of a classic game (its 1,700) taken and given back in a table sized for the largest game.
constexpr int32_t kClassicUnits = 1700;

// Moves units from the free list to the visible list and back by the list calls alone, so no unit
// is set up as a game would do it. The loop reads the free list's head afresh each turn and relies
// on list_unlink moving it on. It stops early if the list runs out.
void use_unit_table() {
    std::vector<CUnit*> taken;
    taken.reserve(kClassicUnits);
    for (int32_t i = 0; i < kClassicUnits && unit_table.free_list.head != nullptr; ++i) {
        CUnit* u = unit_table.free_list.head;
        list_unlink(unit_table.free_list, u);
        list_link_behind_head(unit_table.visible_list, u);
        // A write into the record itself, so that the reset meets changed contents as well as
        // changed links.
        u->hit_points = i;
        taken.push_back(u);
    }
    for (CUnit* u : taken) {
        list_unlink(unit_table.visible_list, u);
        list_link_behind_head(unit_table.free_list, u);
    }
}

void BM_UnitTableResetAfterAClassicGameAgainstClearingItsRecords(benchmark::State& state) {
    const EngineCapacities most = extended_capacities(kMaxUnitCapacity, true);
    engine_capacities           = most;
    reset_unit_table();
    std::vector<CUnit>       plain(kClassicUnits);
    bench_support::PairTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        use_unit_table();
        state.ResumeTiming();
        bench_support::time_pair(
            state, times, [] { reset_unit_table(); },
            [&plain] {
                std::memset(static_cast<void*>(plain.data()), 0, sizeof(CUnit) * plain.size());
                benchmark::DoNotOptimize(plain.data());
            });
        benchmark::DoNotOptimize(unit_table.records);
    }
    state.counters["table_records"] = most.units;
    bench_support::report_speed(state, times, "memset_of_used");
    release_unit_table();
    reset_engine_capacities();
}
BENCHMARK(BM_UnitTableResetAfterAClassicGameAgainstClearingItsRecords)->Unit(benchmark::kMicrosecond);

// The images and sprites a classic game has room for (5,000 and 2,500), used in the tables of the largest
// game: the images taken and freed, the sprites written at the top of the table.
constexpr int32_t kClassicImages  = 5000;
constexpr int32_t kClassicSprites = 2500;

void use_image_and_sprite_tables() {
    std::vector<CImage*> taken;
    taken.reserve(kClassicImages);
    for (int32_t i = 0; i < kClassicImages; ++i) {
        CImage* image = alloc_image();
        if (image == nullptr) {
            break;
        }
        image->frame = static_cast<uint16_t>(i);
        taken.push_back(image);
    }
    for (CImage* image : taken) {
        image_free(image);
    }
    const int n = sprite_table_capacity();
    // Sprites are written in place without being allocated, so there is nothing to give back.
    // Indexes run down from the capacity n: with n = 5000 they are 5000 to 2501. If n is below
    // kClassicSprites, the last index is 1, and index 0 is never asked for.
    for (int i = 0; i < kClassicSprites && i < n; ++i) {
        sprite_from_index(n - i)->x = i;
    }
}

void BM_ImageAndSpriteTablesResetAfterAClassicGameAgainstClearingTheirRecords(benchmark::State& state) {
    const EngineCapacities most = extended_capacities(kMaxUnitCapacity, true);
    engine_capacities           = most;
    reset_images(true);
    reset_sprites();
    std::vector<CImage>      plain_images(kClassicImages);
    std::vector<CSprite>     plain_sprites(kClassicSprites);
    bench_support::PairTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        use_image_and_sprite_tables();
        state.ResumeTiming();
        bench_support::time_pair(
            state, times,
            [] {
                reset_images(true);
                reset_sprites();
            },
            [&plain_images, &plain_sprites] {
                std::memset(static_cast<void*>(plain_images.data()), 0, sizeof(CImage) * plain_images.size());
                std::memset(static_cast<void*>(plain_sprites.data()), 0,
                            sizeof(CSprite) * plain_sprites.size());
                benchmark::DoNotOptimize(plain_images.data());
                benchmark::DoNotOptimize(plain_sprites.data());
            });
    }
    state.counters["image_records"]  = most.images;
    state.counters["sprite_records"] = most.sprites;
    bench_support::report_speed(state, times, "memset_of_used");
    // Unlike the order and unit benchmarks, nothing is released here: the capacities go back
    // first, so that the two resets after them run under the restored values.
    reset_engine_capacities();
    reset_images(false);
    reset_sprites();
}
BENCHMARK(BM_ImageAndSpriteTablesResetAfterAClassicGameAgainstClearingTheirRecords)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

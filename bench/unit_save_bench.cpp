/*
 * Times saving, loading and hashing the units that fill_bench_units makes, each paired with plain
 * work over the same units or the same number of bytes. Saving and loading go through temporary
 * files that are rewound at the start of each pass, so every pass works on the same stretch of
 * file. The load benchmark first saves a section from the filled table, then loads it back over
 * that table again and again. Both file references lay out a unit as four bytes followed by
 * kUnitSavedSize bytes of its record.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "bench/bench_unit_scene.h"
#include "engine/base/compress.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/save/CUnitRefs.h"
#include "engine/units/save/CUnitSave.h"

namespace {

// The unit section of a full table, saved into a temporary file, against the plain work of the same size:
// the records copied into a buffer of the saved size and written as one compressed block.
void BM_UnitTableSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!bench_support::fill_bench_units(n, n, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    FILE*                    file  = std::tmpfile();
    // The count comes from the table, not from n, so that the reference handles as many units as
    // the table says are in use.
    const size_t             count = static_cast<size_t>(unit_table.units_in_use);
    const size_t             bytes = count * (4 + kUnitSavedSize);
    std::vector<uint8_t>     plain(bytes);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                // Without the rewind each pass would append to the file, and later passes would
                // write to an ever longer one.
                std::rewind(file);
                std::string error;
                if (!save_units(file, &error)) {
                    // SkipWithError does not leave the loop body: the reference still runs once
                    // for this pass, and the loop ends when it next asks for an iteration.
                    state.SkipWithError(error.c_str());
                }
            },
            [&] {
                std::rewind(file);
                for (size_t k = 0; k < count; ++k) {
                    // Units are copied as one run starting at records[1]; record 0 is passed over.
                    // For k = 2 the source is record 3, and the target starts four bytes into the
                    // third slot. Those four bytes are never written and stay zero from the
                    // vector's construction.
                    std::memcpy(plain.data() + k * (4 + kUnitSavedSize) + 4, &unit_table.records[1 + k],
                                kUnitSavedSize);
                }
                write_compressed_block(plain.data(), plain.size(), file);
            });
    }
    std::fclose(file);
    bench_support::report_time(state, times, "memcpy_and_compress");
}
BENCHMARK(BM_UnitTableSave)->Arg(1700)->Arg(262144)->Unit(benchmark::kMillisecond);

// Loading the section back (with the finder rebuilt in its saved order) against reading the same compressed
// size and copying it into the table.
void BM_UnitTableLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!bench_support::fill_bench_units(n, n, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    FILE*       section = std::tmpfile();
    std::string error;
    // The section must come from the same table it is loaded into, so that the load meets the
    // capacities and unit count it was saved with.
    if (!save_units(section, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const size_t         count = static_cast<size_t>(unit_table.units_in_use);
    const size_t         bytes = count * (4 + kUnitSavedSize);
    std::vector<uint8_t> plain(bytes, 0x5A);
    std::vector<CUnit>   scratch(count);
    FILE*                reference = std::tmpfile();
    write_compressed_block(plain.data(), plain.size(), reference);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                std::rewind(section);
                // The order matters: finish_units_load completes what load_units has read, and the
                // short circuit keeps it from running after a failed load. Both report through the
                // same error string.
                if (!load_units(section, 3, &error) || !finish_units_load(&error)) {
                    state.SkipWithError(error.c_str());
                }
            },
            [&] {
                std::rewind(reference);
                read_compressed_block(plain.data(), plain.size(), reference);
                for (size_t k = 0; k < count; ++k) {
                    // The copies go into scratch and not into unit_table, so the reference leaves
                    // the units just loaded alone. Only the first kUnitSavedSize bytes of each
                    // record are written.
                    std::memcpy(static_cast<void*>(&scratch[k]), plain.data() + k * (4 + kUnitSavedSize) + 4,
                                kUnitSavedSize);
                }
            });
    }
    std::fclose(section);
    std::fclose(reference);
    bench_support::report_time(state, times, "decompress_and_memcpy");
}
BENCHMARK(BM_UnitTableLoad)->Arg(1700)->Arg(262144)->Unit(benchmark::kMillisecond);

// The state hash over the visible list against a plain 32-bit FNV-1a over the same six values of each unit.
void BM_UnitStateHash(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!bench_support::fill_bench_units(n, n, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    bench_support::PairTimes times;
    // Takes in both hashes so that neither computation can be dropped as unused; its value has no
    // meaning.
    uint32_t                 sink = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { sink ^= units_state_hash(); },
            [&] {
                uint32_t h = 2166136261u;
                for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                    // Each value is widened to 32 bits, so a unit feeds 6 * 4 = 24 bytes to the
                    // hash whatever the width of its fields. The sprite is read without a check,
                    // so every visible unit of the scene must have one.
                    const int32_t values[6] = {u->unit_type, u->shields,   u->energy,
                                               u->sprite->x, u->sprite->y, u->hit_points};
                    const auto*   p         = reinterpret_cast<const uint8_t*>(values);
                    for (size_t i = 0; i < sizeof values; ++i) {
                        // The byte goes in before the multiplication, which is what makes this
                        // FNV-1a and not FNV-1. The product wraps modulo 2^32, as unsigned
                        // arithmetic does. Each step needs the one before it, so the bytes cannot
                        // be hashed side by side.
                        h = (h ^ p[i]) * 16777619u;
                    }
                }
                sink ^= h;
            });
    }
    benchmark::DoNotOptimize(sink);
    bench_support::report_time(state, times, "fnv1a");
}
BENCHMARK(BM_UnitStateHash)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/bench_reference.h"
#include "bench/bench_unit_scene.h"
#include "engine/base/program_state.h"
#include "engine/units/record/CUnit.h"
#include "port/hud/port_hud_state.h"

namespace {

// The HUD's snapshot of a game with a full table of 262,144 units, against one plain walk of the unit list
// that reads each unit's owner and type: the snapshot walks the list once too, so the ratio shows what its
// counting, the selection, the groups, the card and the players' rows add to that walk.
void BM_HudSnapshotOfAFullUnitTable(benchmark::State& state) {
    constexpr int kUnits = 262144;
    if (!bench_support::fill_bench_units(kUnits, kUnits, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    const int16_t kept_state          = program_state;
    program_state                     = 3;
    auto                     snapshot = std::make_unique<PortHudSnapshot>();
    bench_support::PairTimes times;
    uint64_t                 sink = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                take_hud_snapshot(snapshot.get());
                sink += static_cast<uint64_t>(snapshot->army_count);
            },
            [&] { sink += bench_support::plain_unit_walk(); });
    }
    program_state = kept_state;
    benchmark::DoNotOptimize(sink);
    bench_support::report_time(state, times, "unit_walk");
    state.counters["army"] = snapshot->army_count;
}
BENCHMARK(BM_HudSnapshotOfAFullUnitTable)->Unit(benchmark::kMillisecond);

}  // namespace

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bench/bench_reference.h"
#include "bench/bench_unit_scene.h"
#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/units/record/CUnit.h"
#include "port/hud/port_hud_stats.h"

namespace {

// One stats sample of a replay with a full table of 262,144 units and eight players, against one plain walk
// of the unit list reading each unit's owner and type: the sample walks the list once too, so the ratio
// shows what the army test, the income rates and the per-type losses of each player add to that walk.
void BM_StatsSampleOfAFullUnitTable(benchmark::State& state) {
    constexpr int kUnits = 262144;
    if (!bench_support::fill_bench_units(kUnits, kUnits, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    const int16_t kept_state  = program_state;
    const bool    kept_replay = replay_playing;
    PlayerSlot    kept_slots[kClassicPlayerSlots];
    std::memcpy(kept_slots, player_slots, sizeof kept_slots);
    program_state  = 3;
    replay_playing = true;
    for (int i = 0; i < 8; ++i) {
        player_slots[i].type = i % 2 == 0 ? 2 : 1;
    }
    bench_support::PairTimes times;
    uint64_t                 sink = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                reset_stats_stores();
                sample_stats_frame();
                sink += stats_sample_store().samples.back().entries.size();
            },
            [&] { sink += bench_support::plain_unit_walk(); });
    }
    state.counters["army_value"] = stats_sample_store().samples.back().entries[0].armyValue;
    reset_stats_stores();
    std::memcpy(player_slots, kept_slots, sizeof kept_slots);
    replay_playing = kept_replay;
    program_state  = kept_state;
    benchmark::DoNotOptimize(sink);
    bench_support::report_time(state, times, "unit_walk");
}
BENCHMARK(BM_StatsSampleOfAFullUnitTable)->Unit(benchmark::kMillisecond);

}  // namespace

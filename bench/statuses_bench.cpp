// The statuses' frame over a full unit table (262,144 units) with one unit in a hundred under a mired and a
// rotting status, beside the reference of one plain walk of the unit list that touches one byte of each
// unit: a unit without statuses or auras should cost little more than that walk's visit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/bench_unit_scene.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_rules.h"
#include "port/data/port_statuses.h"

namespace {

constexpr int kUnits = 262144;

// One byte of each unit, as plainly as a loop can read it.
uint64_t touch_each_unit() {
    uint64_t sum = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        sum += u->owner;
    }
    return sum;
}

void BM_StatusesFrameAgainstAPlainLoop(benchmark::State& state) {
    if (!bench_support::fill_bench_units(kUnits, kUnits, false)) {
        state.SkipWithError("the unit scene could not be made");
        return;
    }
    reset_statuses();
    mod_rules_on = 1;
    PortStatus mired;
    mired.key                      = "mired";
    mired.duration                 = 64000;
    mired.move_speed               = -50;
    PortStatus rot                 = mired;
    rot.key                        = "rot";
    rot.move_speed                 = 0;
    rot.damage_per_second          = 1;
    status_declarations().statuses = {mired, rot};
    statuses_game_setup();
    int n = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next, ++n) {
        if (n % 100 == 0) {
            apply_status_by_name(u, "mired", 0);
            apply_status_by_name(u, "rot", 0);
        }
    }
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        statuses_frame();
        const auto b = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(touch_each_unit());
        const auto c = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(b - a).count();
        plain += std::chrono::duration<double>(c - b).count();
    }
    state.counters["time_vs_plain_loop"] = plain > 0 ? ours / plain : 0;
    reset_statuses();
    mod_rules_on = 0;
}
BENCHMARK(BM_StatusesFrameAgainstAPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

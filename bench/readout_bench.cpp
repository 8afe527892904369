// A unit's readout asked again while the unit does not change, as the console asks it for each of its parts
// every frame, beside one listing of that unit's statuses: the cached answer should cost little more than
// the listing it starts from. The unit carries two statuses and the readout(unit) of the scripts gives two
// lines, one of them following a status.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "bench/bench_unit_scene.h"
#include "engine/game/unit_readout.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_rules.h"
#include "port/data/port_readout.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_scripts.h"
#include "port/data/port_statuses.h"

namespace {

// The names must match the setup in the benchmark below: "mired" is the key of a declared status,
// and "vet" is a rank in the JSON given to read_readout_json.
constexpr const char* kScript = R"(function readout(u)
    return {name = "Marsh Guard", rank = "vet", lines = {"Holds the ford", {status = "mired"}},
            deltas = {armor = 1}, tooltips = {life = "Mends"}}
end
)";

// Compiles the script from memory and enters it in the hook table by hand, as its only file and
// only function. The table is filled before the states are loaded, and the result is whether the
// scripts then offer a readout.
bool load_readout_script(std::string* error) {
    std::string bytecode;
    if (!compile_script("scripts/readout.lua", kScript, &bytecode, error)) {
        return false;
    }
    reset_hook_table();
    hook_table().files.push_back(ScriptFile{"readout.lua", bytecode, 1});
    ScriptFunctionInfo info;
    info.name   = "readout";
    info.file   = "readout.lua";
    info.source = 1;
    hook_table().functions.push_back(info);
    scripts_clear_state(16);
    scripts_load_states();
    return scripts_have_readout();
}

void BM_CachedReadoutAgainstItsStatusList(benchmark::State& state) {
    if (!bench_support::fill_bench_units(16, 16, false)) {
        state.SkipWithError("the unit scene could not be made");
        return;
    }
    std::string error;
    if (!load_readout_script(&error)) {
        state.SkipWithError(("the readout script does not load: " + error).c_str());
        return;
    }
    reset_statuses();
    mod_rules_on = 1;
    PortStatus mired;
    mired.key                      = "mired";
    mired.name                     = "Mired";
    mired.duration                 = 64000;
    mired.move_speed               = -50;
    // Starts as a copy of mired and so keeps its duration of 64000; the change of speed is set
    // back to 0.
    PortStatus rot                 = mired;
    rot.key                        = "rot";
    rot.name                       = "Rot";
    rot.move_speed                 = 0;
    rot.damage_per_second          = 256;
    // The declarations come before the game setup and the two apply calls, which name the statuses
    // by these keys.
    status_declarations().statuses = {mired, rot};
    statuses_game_setup();
    CUnit* unit = first_visible_unit();
    apply_status_by_name(unit, "mired", 0);
    apply_status_by_name(unit, "rot", 0);
    PortReadout readout;
    read_readout_json(R"({"readout": {"ranks": {"vet": "#ffcc00"}}})", readout, nullptr, nullptr);
    use_readout(std::move(readout));
    reset_readout_state();
    // Also a warm-up: the first call after the reset above makes the readout, so the timed calls
    // ask for one already cached.
    if (unit_readout_lines(unit) == nullptr || unit_readout_lines(unit)->lines.size() != 2) {
        // No return here: after SkipWithError the timed loop runs no pass, and control still
        // reaches the teardown that resets the globals.
        state.SkipWithError("the unit has no readout of two lines");
    }
    std::vector<PortStatusView> views;
    bench_support::PairTimes    times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { benchmark::DoNotOptimize(unit_readout_lines(unit)); },
            [&] {
                unit_status_views(unit, views);
                benchmark::DoNotOptimize(views.data());
            });
    }
    bench_support::report_time(state, times, "status_list");
    // An empty readout replaces the one in use, then the script states, hook table, statuses and
    // rule switch are reset, so that a later run or benchmark does not inherit them.
    PortReadout none;
    use_readout(std::move(none));
    reset_readout_state();
    scripts_close_states();
    reset_hook_table();
    reset_statuses();
    mod_rules_on = 0;
}
BENCHMARK(BM_CachedReadoutAgainstItsStatusList);

}  // namespace

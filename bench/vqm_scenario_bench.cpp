// Converting a large map: a 1,024 by 1,024 map.json with 10^4 placed units and 10^3 triggers (and its
// 2 MiB tile layer) turned into its scenario by a fresh converter, beside parsing the same map.json with
// json_parse, the least any reader of the document pays. time_vs_json_parse is our time as a multiple of
// the parse's (goal: below 3).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/data/port_vqm_convert.h"

namespace {

const std::string& large_map_json() {
    static const std::string text = [] {
        std::string out = R"({"format": "vantrell-map", "size": [1024, 1024], "name": "Wide Fen",)";
        out += R"("players": [{"slot": "human", "race": "velkar"}, {"slot": "computer"}], "units": [)";
        for (int i = 0; i < 10000; ++i) {
            out += (i ? "," : "") + std::string(R"({"x": )") + std::to_string(16 + (i * 37) % 32000) +
                   R"(, "y": )" + std::to_string(16 + (i * 91) % 32000) + R"(, "type": 0, "owner": )" +
                   std::to_string(i % 8) + "}";
        }
        out += R"(], "triggers": [)";
        for (int i = 0; i < 1000; ++i) {
            out += (i ? "," : "") + std::string(R"({"players": [0], "conditions": [], "actions": []})");
        }
        return out + "]}";
    }();
    return text;
}

void BM_VqmScenarioOfALargeMap(benchmark::State& state) {
    PortVqmMap  map;
    std::string error;
    if (!json_parse(large_map_json(), map.json, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    map.layers.push_back({"tiles", std::make_shared<std::vector<uint8_t>>(1024 * 1024 * 2, 1)});
    std::vector<uint8_t> scenario;
    {
        PortVqmConverter check;
        if (!vqm_to_scenario(check, map, scenario)) {
            state.SkipWithError(check.error.c_str());
            return;
        }
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                PortVqmConverter context;
                benchmark::DoNotOptimize(vqm_to_scenario(context, map, scenario));
                benchmark::DoNotOptimize(scenario.data());
            },
            [&] {
                PortJson parsed;
                benchmark::DoNotOptimize(json_parse(large_map_json(), parsed));
            });
    }
    bench_support::report_time(state, times, "json_parse");
}
BENCHMARK(BM_VqmScenarioOfALargeMap)->Unit(benchmark::kMillisecond);

}  // namespace

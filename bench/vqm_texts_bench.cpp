// Numbering a map's texts: 10^5 text fields, a third of them repeats of earlier ones as force, location and
// trigger texts are, given their string numbers by a fresh converter, beside inserting the same texts into a
// std::unordered_set, the least a set of distinct texts costs. time_vs_unordered_set is our time as a
// multiple of the set's (goal: below 1.5).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_reference.h"
#include "port/data/port_vqm_convert.h"

namespace {

const std::vector<PortJson>& text_fields() {
    static const std::vector<PortJson> fields = [] {
        std::vector<PortJson> out;
        uint32_t              s = 152;
        for (int i = 0; i < 100000; ++i) {
            s = s * 1664525u + 1013904223u;
            PortJson value;
            value.kind = kJsonString;
            // Every third field repeats an earlier text; the rest are new, of 8 to 40 bytes.
            const int n = i % 3 == 2 ? static_cast<int>(s % static_cast<uint32_t>(i)) : i;
            value.text  = "Trigger text " + std::to_string(n) + std::string(static_cast<size_t>(n % 28), 'x');
            out.push_back(std::move(value));
        }
        return out;
    }();
    return fields;
}

void BM_VqmTextNumbers(benchmark::State& state) {
    const std::vector<PortJson>& fields = text_fields();
    bench_support::PairTimes     times;
    uint32_t                     last = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                PortVqmConverter context;
                for (const PortJson& field : fields) {
                    last = vqm_text_id(context, field);
                }
                benchmark::DoNotOptimize(last);
            },
            [&] {
                std::unordered_set<std::string> set;
                for (const PortJson& field : fields) {
                    set.insert(field.text);
                }
                benchmark::DoNotOptimize(set.size());
            });
    }
    bench_support::report_time(state, times, "unordered_set");
}
BENCHMARK(BM_VqmTextNumbers)->Unit(benchmark::kMillisecond);

}  // namespace

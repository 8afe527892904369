/*
 * Measures dressing a 2,000-layer layout in a 50-look style against a plain copy of the same JSON
 * tree. Two generators write the style and the layout as text, and they refer to each other only
 * by name, so the look, panel, layer and palette names have to agree between them. Both texts are
 * parsed once, before the loop. The reported ratio then tells how many tree copies one styling
 * costs.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_reference.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_style.h"

namespace {

using bench_support::PairTimes;

constexpr int kLooks  = 50;
// Keep this a multiple of the 20 panels: each panel gets 2000 / 20 = 100 layers, and a remainder
// would be left out of the layout yet still counted as processed.
constexpr int kLayers = 2000;

// A style of 50 looks as a designer writes them: a few drawing properties each, palette names for the
// colours, a material on every fifth, a shape with rounded corners and a handful of per-layer entries.
std::string style_text() {
    std::string out = R"({"kind":"hud-style","version":1,"palette":{)";
    for (int i = 0; i < 20; ++i) {
        // The numbers run from 100000 to 100589, so each has the six digits of a hex colour: i = 2
        // gives #100062.
        out += (i ? "," : "") + std::string("\"c") + std::to_string(i) + "\":\"#" +
               std::to_string(100000 + i * 31) + "\"";
    }
    out += R"(},"shape":{"cornerScale":1.5,"stroke":"$c1","line":1},"looks":{)";
    for (int i = 0; i < kLooks; ++i) {
        out += (i ? "," : "") + std::string("\"look") + std::to_string(i) + "\":{\"fill\":[\"$c" +
               std::to_string(i % 20) + "\",\"$c" + std::to_string((i + 7) % 20) +
               "\"],\"bevel\":2,\"glow\":0.4,\"glowColor\":\"$c3\",\"corners\":[4,4,0,0]" +
               (i % 5 == 0 ? ",\"material\":\"steel.brushed\"" : "") + "}";
    }
    out += R"(},"layers":{)";
    for (int i = 0; i < 10; ++i) {
        // The key is panel id, dot, layer id: i = 3 gives p3.l30, which exists because every panel
        // has layers l0 to l99.
        out += (i ? "," : "") + std::string("\"p") + std::to_string(i) + ".l" + std::to_string(i * 10) +
               "\":{\"fill\":\"$c9\"}";
    }
    out += "}}";
    return out;
}

// 2,000 layers in 20 panels, each wearing one of the looks, half of them shapes, some with texts that name
// a palette colour inside them.
std::string layout_text() {
    std::string out = R"({"panels":[)";
    for (int p = 0; p < 20; ++p) {
        out += (p ? "," : "") + std::string("{\"id\":\"p") + std::to_string(p) +
               "\",\"x\":0,\"y\":0,\"w\":100,\"h\":40,\"layers\":[";
        for (int l = 0; l < kLayers / 20; ++l) {
            // Numbers the layers across panels: p = 3, l = 7 gives 307, an odd number, so a shape
            // wearing look7.
            const int n = p * (kLayers / 20) + l;
            out += (l ? "," : "") + std::string("{\"id\":\"l") + std::to_string(l) + "\",\"look\":\"look" +
                   std::to_string(n % kLooks) + "\",\"x\":" + std::to_string(l) +
                   ",\"y\":2,\"w\":10,\"h\":10" +
                   (n % 2 ? ",\"shape\":true" : ",\"text\":\"{minerals} in $c2\"") + "}";
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

void BM_HudApplyStyle(benchmark::State& state) {
    PortJson style;
    PortJson layout;
    json_parse(style_text(), style);
    json_parse(layout_text(), layout);
    PairTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        // Styling gets a fresh copy each iteration, so it never starts from a tree that is already
        // styled.
        PortJson worn = json_copy(layout);
        state.ResumeTiming();
        PortHudReport report;
        PortJson      copied;
        bench_support::time_pair(
            state, times, [&] { apply_hud_style(report, worn, &style); },
            [&] { copied = json_copy(layout); });
        if (!report.errors.empty()) {
            state.SkipWithError(report.errors.front().c_str());
            return;
        }
        benchmark::DoNotOptimize(worn);
        benchmark::DoNotOptimize(copied);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLayers);
    bench_support::report_time(state, times, "json_copy");
}

}  // namespace

BENCHMARK(BM_HudApplyStyle)->Unit(benchmark::kMillisecond);

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/folders.h"
#include "port/hud/port_hud_documents.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_timeline_run.h"

namespace {

using bench_support::PairTimes;

// A large design: 200 panels of six layers each (a glowing shape plate, a bound text, a rect whose
// opacity and meter are bound, a rider on that meter, a tiled row of pips and a slot-free label), with a
// timeline moving every panel, so that a build evaluates, animates, places and tiles what a big design has.
std::string large_layout() {
    std::string text = R"({"version":3,"screen":1080,"band":1920,"panels":[)"
                       R"({"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
                       R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]})";
    std::string tracks;
    for (int p = 0; p < 200; ++p) {
        const std::string id = "panel" + std::to_string(p);
        text +=
            R"(,{"id":")" + id + R"(","ax":"left","ay":"top","x":)" + std::to_string(p % 20 * 90) +
            R"(,"y":)" + std::to_string(60 + p / 20 * 100) + R"(,"w":88,"h":96,"layers":[)" +
            R"({"id":"plate","shape":true,"fill":["#1c232b","#0f1419"],"outerGlow":"#5fd0ff80",)"
            R"("outerGlowSize":6,"corners":4,"cornerStyle":"chamfer","bevel":1.2},)"
            R"({"id":"count","text":"Stock {minerals} / {gas}","x":4,"y":4,"size":12,"font":"saira"},)"
            R"({"id":"bar","rect":true,"x":4,"y":30,"w":80,"h":6,"meter":"{minerals / 1000}",)"
            R"("opacity":"{gas > 10 ? 1 : 0.5}","fill":"#7fdcff"},)"
            R"({"id":"knob","rect":true,"ride":"bar","w":4,"h":8,"fill":"#ffffff"},)"
            R"({"id":"pips","rect":true,"x":4,"y":50,"w":4,"h":4,"tileEvery":8,"tileFit":"round","fill":"#f4d273"},)"
            R"({"id":"label","text":"Deck )" +
            std::to_string(p) + R"(","x":4,"y":70,"size":10,"align":"right","rotate":2}]})";
        tracks += (p > 0 ? "," : "") + std::string(R"({"target":")") + id + R"(","prop":"opacity",)" +
                  R"("keys":[[0,0.4],[400,1,"out"]]})";
    }
    text += R"(],"timelines":[{"id":"breathe","on":"game.start","end":"loop","tracks":[)" + tracks + "]}]}";
    return text;
}

// Ours builds the frame's items; the reference copies as many looks as the build rebuilds (every panel's
// and layer's current look and every tiled copy), the least any build of fresh looks must do. The ratio
// says what evaluating, animating, placing and tiling cost on top of the copies.
void time_vs_look_copies(benchmark::State& state, const PortHudLayout& layout, double width) {
    PortHudPainter painter;
    hud_painter_set_layout(painter, &layout);
    hud_painter_set_screen(painter, width, 1080);
    trigger_hud_timelines(painter, kHudOnGameStart, "", -1, -1, -1, -1, 0);
    PortHudSnapshot snapshot;
    snapshot.in_game  = 1;
    snapshot.minerals = 420;
    snapshot.gas      = 75;
    build_panel_items(painter, snapshot);
    size_t looks = painter.panelLooks.size();
    for (size_t u = 0; u < painter.layerLooks.size(); ++u) {
        looks += painter.layerLooks[u].size() + painter.copies[u].size();
    }
    const size_t             items = painter.items.size();
    std::vector<PortHudLook> copies(looks);
    const PortHudLook&       from = default_hud_look();
    PairTimes                times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                step_hud_animations(painter, 16);
                benchmark::DoNotOptimize(build_panel_items(painter, snapshot).size());
            },
            [&] {
                for (PortHudLook& look : copies) {
                    look = from;
                }
                benchmark::DoNotOptimize(copies.data());
                benchmark::ClobberMemory();
            });
        if (painter.items.size() != items) {
            state.SkipWithError("the build changed its items");
            break;
        }
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["looks"] = static_cast<double>(looks);
    bench_support::report_time(state, times, "look_copies");
}

void BM_HudPanelItems(benchmark::State& state) {
    static const std::string layout_text = large_layout();
    PortHudLayout            layout;
    PortHudReport            report;
    if (!load_hud_documents(layout_text, "", {}, layout, report, {})) {
        state.SkipWithError(report.errors.empty() ? "refused" : report.errors.front().c_str());
        return;
    }
    time_vs_look_copies(state, layout, 2560);
}
BENCHMARK(BM_HudPanelItems)->Unit(benchmark::kMicrosecond);

// The largest of the designs that ship with the program (most layers once its style and parts are
// joined), as the game loads it, on a 1920 x 1080 screen.
void BM_HudPanelItemsBuiltIn(benchmark::State& state) {
    const struct {
        const char* layout;
        const char* style;
    } designs[] = {
        {"mech-span.json", "mech-gunmetal.json"},  {"mech-span-min.json", "mech-graphite.json"},
        {"mech-flank.json", "mech-blackout.json"}, {"mech-flank-right.json", "mech-gunmetal.json"},
        {"velkar-r9.json", "velkar-r8.json"},
    };
    const std::string huds = plat::program_folder() + "huds/";
    const auto        load = [&](size_t i, PortHudLayout& layout) {
        PortHudReport report;
        return load_hud_design_files(huds + designs[i].layout, huds + "styles/" + designs[i].style, "", {},
                                            layout, report, "");
    };
    size_t largest = 0;
    size_t most    = 0;
    for (size_t i = 0; i < std::size(designs); ++i) {
        PortHudLayout layout;
        if (!load(i, layout)) {
            state.SkipWithError("a built-in design did not load (are the designs beside the program?)");
            return;
        }
        size_t layers = 0;
        for (const PortHudPanel& panel : layout.panels) {
            layers += panel.layers.size();
        }
        if (layers > most) {
            most    = layers;
            largest = i;
        }
    }
    PortHudLayout layout;
    load(largest, layout);
    state.SetLabel(designs[largest].layout);
    time_vs_look_copies(state, layout, 1920);
}
BENCHMARK(BM_HudPanelItemsBuiltIn)->Unit(benchmark::kMicrosecond);

}  // namespace

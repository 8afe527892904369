/*
 * Times the load of a whole generated design against RapidJSON's parse of the same texts.
 * large_design builds one BenchDesign on its first call and keeps it; the benchmark then gives the
 * layout, style and parts to load_hud_documents on one side and to RapidJSON on the other, paired
 * by time_pair. What each side found is carried out of its lambda and checked in every iteration,
 * so a design that stops loading ends the run instead of yielding a meaningless ratio.
 */
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/hud/port_hud_documents.h"

namespace {

using bench_support::PairTimes;

// A design of about a megabyte: a style with a palette, twenty parts files of sixty parts each (repeated
// lit plates, bound texts, computed sizes, colours from params and from the palette), and a layout of 200
// panels that use them, one panel a part of its own. Every part is used, so the load expands, dresses,
// checks and builds some 8,400 layers, and the design is clean: it plays.
struct BenchDesign {
    std::string              layout;
    std::string              style;
    std::vector<std::string> parts;

    // The sum of the texts that both sides read in one iteration. The throughput and the
    // design_bytes counter rest on it, so a text added to the design must be counted here too.
    size_t bytes() const {
        size_t total = layout.size() + style.size();
        for (const std::string& text : parts) {
            total += text.size();
        }
        return total;
    }
};

// The parts files and the layout's uses both take their names from here, so the two cannot drift
// apart. File 5, part 1 gives "f5p1"; the letters keep f1p11 and f11p1 distinct.
std::string part_name(int file, int part) {
    return "f" + std::to_string(file) + "p" + std::to_string(part);
}

const BenchDesign& large_design() {
    // A local static runs the lambda once, on the first call. The benchmark makes that call before
    // its loop, so building the texts stays out of the timing.
    static const BenchDesign design = [] {
        BenchDesign d;
        d.style = R"({"kind":"hud-style","version":1,"lights":["lamp"],"palette":{"lamp":"#ff8800",)"
                  R"("ink":"#e0e8f0","deep":"#0a0e18","edge":"#20304080")";
        // The tones follow four named colours, hence the comma in front of each. Only the first
        // hex digit varies: tone 17 takes digit 17 % 16 = 1 and becomes "#10a0b0".
        for (int i = 0; i < 400; ++i) {
            d.style += ",\"tone" + std::to_string(i) + "\":\"#" + std::string(1, "0123456789abcdef"[i % 16]) +
                       "0a0b0\"";
        }
        d.style += "}}";
        for (int f = 0; f < 20; ++f) {
            std::string text = R"({"parts":{)";
            for (int p = 0; p < 60; ++p) {
                text += p > 0 ? "," : "";
                // Each part comes to seven layers: a plate, four pips from the repeat, a label and
                // a rim, so 1,200 parts give the 8,400. With the default w of 12 the plate is 12 *
                // 4 + 2 = 50 wide and a pip (12 - 4) / 2 = 4.
                text +=
                    "\"" + part_name(f, p) +
                    R"(":{"note":"One card of the deck: a plate in the panel's tone, four pips in the ink colour, )"
                    R"(the item's label over the count of minerals, and a thin rim. The width comes from the )"
                    R"(use, the height is fixed so that cards stack; the tone may name any palette colour.",)"
                    R"("params":{"w":12,"tone":"$deep","label":"Tile"},"layers":[)"
                    R"({"id":"plate","rect":true,"x":0,"y":0,"w":"=$w*4+2","h":16,"fill":"$tone","radius":2},)"
                    R"({"id":"pip","rect":true,"x":2,"y":2,"w":"= ( $w - 4 ) / 2","h":4,"fill":"$ink",)"
                    R"("repeat":{"count":4,"dx":6}},)"
                    R"({"id":"label","text":"$label {minerals}","x":4,"y":4,"font":"saira","size":12,)"
                    R"("color":"$ink"},)"
                    R"({"id":"rim","rect":true,"x":0,"y":15,"w":"=$w*4","h":1,"fill":"$edge",)"
                    R"("note":"a thin rule under the plate, drawn over the plate's last row"}]})";
            }
            text += "}}";
            d.parts.push_back(std::move(text));
        }
        d.layout = R"({"version":3,"screen":1080,"name":"Bench deck","band":1920,"panels":[)"
                   R"({"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
                   R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]})";
        // Panels stand 20 to a row, 90 apart across and 100 down, below the bar. Panel 199 lands
        // at x = 19 * 90 = 1710 and y = 60 + 9 * 100 = 960; at 88 x 96 it ends at 1798 and 1056,
        // still inside the band and the screen.
        for (int p = 0; p < 200; ++p) {
            d.layout += R"(,{"id":"panel)" + std::to_string(p) + R"(","ax":"left","ay":"top","x":)" +
                        std::to_string(p % 20 * 90) + R"(,"y":)" + std::to_string(60 + p / 20 * 100) +
                        R"(,"w":88,"h":96,"layers":[)";
            for (int u = 0; u < 6; ++u) {
                // n runs from 0 to 1199 and steps through the files first, then the parts: n = 25
                // names file 5, part 1. The 200 * 6 uses match the 20 * 60 parts, so each part is
                // used exactly once; if one of these counts changes, the others must follow.
                const int n = p * 6 + u;
                d.layout += u > 0 ? "," : "";
                // Uses stack 15 apart, so the last plate starts at 75 and ends at 91, within the
                // panel's 96. The values under "with" replace the part's defaults: w runs from 8
                // to 13, and n % 400 keeps to the tones the palette defines.
                d.layout += R"({"part":")" + part_name(n % 20, n / 20 % 60) + R"(","y":)" +
                            std::to_string(u * 15) + R"(,"with":{"w":)" + std::to_string(8 + u) +
                            R"(,"tone":"$tone)" + std::to_string(n % 400) + R"(","label":"Item )" +
                            std::to_string(n) + R"("}})";
            }
            d.layout += "]}";
        }
        d.layout += "]}";
        return d;
    }();
    return design;
}

// Ours loads the whole design (parse, style check, options, parts, style, check, build); RapidJSON only
// parses the same texts. The ratio says what joining and checking costs on top of reading.
void BM_HudDesignLoad1MB(benchmark::State& state) {
    const BenchDesign& design = large_design();
    PairTimes          times;
    for (auto _ : state) {
        bool   plays     = false;
        bool   reference = true;
        size_t panels    = 0;
        bench_support::time_pair(
            state, times,
            [&] {
                // Layout and report live inside the lambda, so each load starts from empty ones
                // and freeing them counts as part of the load, just as freeing the documents does
                // on RapidJSON's side.
                PortHudLayout layout;
                PortHudReport report;
                plays  = load_hud_documents(design.layout, design.style, {}, layout, report, design.parts);
                panels = layout.panels.size();
                benchmark::DoNotOptimize(layout.exprs.templates.size());
            },
            [&] {
                rapidjson::Document doc;
                doc.Parse(design.layout.data(), design.layout.size());
                reference = !doc.HasParseError();
                rapidjson::Document style;
                style.Parse(design.style.data(), design.style.size());
                reference = reference && !style.HasParseError();
                for (const std::string& text : design.parts) {
                    rapidjson::Document parts;
                    parts.Parse(text.data(), text.size());
                    reference = reference && !parts.HasParseError();
                    benchmark::DoNotOptimize(parts.IsObject());
                }
            });
        // 201 is the bar plus the 200 panels. The break is needed because SkipWithError does not
        // leave the loop by itself.
        if (!plays || panels != 201 || !reference) {
            state.SkipWithError("the design does not load cleanly");
            break;
        }
    }
    state.counters["design_bytes"] = static_cast<double>(design.bytes());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(design.bytes()));
    bench_support::report_speed(state, times, "rapidjson");
}
BENCHMARK(BM_HudDesignLoad1MB)->Unit(benchmark::kMillisecond);

}  // namespace

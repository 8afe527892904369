/*
 * Times reading and checking one large layout against RapidJSON's bare parse of the same text.
 * large_design writes the JSON once and keeps it; each iteration runs json_parse and then
 * read_hud_layout, which fills a report. The run is valid only while that report stays empty, so a
 * change to the layout rules may call for a change to the generated text as well.
 */
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "bench/bench_reference.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_layout.h"

namespace {

using bench_support::PairTimes;

// A large design: 200 panels of 20 layers each, the layers of the kinds a real design mixes (art, bound
// texts, lit plates with regions, slots, shapes with outlines, buttons), with a timeline and an option
// that address them. It holds no mistake, so the check walks every rule and reports nothing.
const std::string& large_design() {
    // Built on the first call and kept, so all iterations read the same bytes and the string work
    // is never timed.
    static const std::string text = [] {
        std::string out = R"({"version":3,"screen":1080,"band":1920,"assets":{"plate":{"file":"plate.png",)"
                          R"("slice":[8,8,8,8]},"tick":{"audio":"tick.ogg"}},"panels":[)";
        for (int p = 0; p < 200; ++p) {
            // The ids "p0" to "p199" here and "l0" to "l19" below are what the timeline and the
            // option at the end address, as in "p1.l2". Renaming them here means renaming them
            // there.
            const std::string id = "p" + std::to_string(p);
            out += p > 0 ? "," : "";
            // Panels stand 40 to a row, 20 apart across and 60 down, so at 180 wide they overlap.
            // Panel 199 lands at x = 39 * 20 = 780 and y = 4 * 60 = 240.
            out += R"({"id":")" + id + R"(","ax":"left","ay":"top","x":)" + std::to_string(p % 40 * 20) +
                   R"(,"y":)" + std::to_string(p / 40 * 60) + R"(,"w":180,"h":56,"opacity":0.9,"layers":[)";
            for (int l = 0; l < 20; ++l) {
                // Ends in a comma because every kind of layer below goes on with more members
                // after its id.
                const std::string lid = R"("id":"l)" + std::to_string(l) + R"(",)";
                out += l > 0 ? "," : "";
                // Twenty layers over five kinds give each panel four of each kind.
                switch (l % 5) {
                    case 0:
                        out += "{" + lid + R"("image":"plate","inset":[0,0,0,0],"tint":"#20304080"})";
                        break;
                    case 1:
                        out += "{" + lid +
                               R"("text":"{minerals} / {supply.used}","font":"saira","size":14,"weight":700,)"
                               R"("color":"#e0e8f0","x":8,"y":4})";
                        break;
                    case 2:
                        // The layer's number goes into the region's id, so the four regions of a
                        // panel are g2, g7, g12 and g17 and no id occurs twice.
                        out += "{" + lid + R"("rect":true,"fill":"#0a0e18","radius":4,"regions":[{"id":"g)" +
                               std::to_string(l) + R"(","rect":[0,0,1,0.5],"light":0.6}]})";
                        break;
                    case 3:
                        // Only layer 3 of the first three panels is a slot, so menu, diplomacy and
                        // messaging each occur once in the whole design. In all other cases the
                        // layer is a button, and since l is 3, 8, 13 or 18 here, l % 10 makes its
                        // action group.3 or group.8.
                        out += "{" + lid +
                               (l == 3 && p < 3 ? std::string(R"("slot":")") +
                                                      (p == 0   ? "menu"
                                                       : p == 1 ? "diplomacy"
                                                                : "messaging") +
                                                      R"(")"
                                                : std::string(R"("rect":true,"action":"group.)") +
                                                      std::to_string(l % 10) + R"(")") +
                               R"(,"x":4,"y":4,"w":40,"h":40})";
                        break;
                    default:
                        out += "{" + lid +
                               R"("shape":true,"path":"M0 0 L40 0 Q48 8 40 16 L0 16 Z","pathSize":[48,16],)"
                               R"("surface":"brushed","profile":"lip","cornerStyle":"chamfer"})";
                        break;
                }
            }
            out += "]}";
        }
        // Each name used here has to exist above: the cue plays the "tick" asset, the tracks move
        // panel p0 and the lit plate p1.l2, and the option's "light" value changes the picture
        // p0.l0. The default "dark" is one of the option's own values.
        out +=
            R"(],"timelines":[{"id":"open","on":"game.start","cues":[[0,"tick",0.5]],"tracks":[)"
            R"({"target":"p0","prop":"opacity","keys":[[0,0],[300,1,"out"]]},)"
            R"({"target":"p1.l2","prop":"glow","keys":[[0,0],[200,1]]}]}],)"
            R"("options":[{"id":"tone","label":"Tone","default":"dark","values":[{"id":"dark","label":"Dark"},)"
            R"({"id":"light","label":"Light","set":{"p0.l0":{"opacity":0.6}}}]}]})";
        return out;
    }();
    return text;
}

// Ours reads the text and checks the whole design; RapidJSON only reads it. The ratio says what the check
// costs on top of reading, against a well-known reader.
void BM_HudLayoutCheck200Panels(benchmark::State& state) {
    const std::string& text = large_design();
    PairTimes          times;
    for (auto _ : state) {
        size_t messages  = 0;
        bool   reference = false;
        bench_support::time_pair(
            state, times,
            [&] {
                // All three are new in each iteration, so no message or template from an earlier
                // check is carried over, and freeing them is timed along with the work.
                PortJson      layout;
                PortHudReport report;
                PortHudExpr   store;
                json_parse(text, layout);
                read_hud_layout(report, layout, store);
                // Warnings count as much as errors, since a design that draws either would also
                // time the making of messages.
                messages = report.errors.size() + report.warnings.size();
                benchmark::DoNotOptimize(store.templates.size());
            },
            [&] {
                rapidjson::Document doc;
                doc.Parse(text.data(), text.size());
                reference = !doc.HasParseError();
                benchmark::DoNotOptimize(doc.IsObject());
            });
        // Checked outside the timed lambdas. The break is needed because SkipWithError lets the
        // loop go on.
        if (messages != 0 || !reference) {
            state.SkipWithError("the design is not clean");
            break;
        }
    }
    // Counts the bytes of the JSON text, so the speed reads as text checked per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    bench_support::report_speed(state, times, "rapidjson");
}
BENCHMARK(BM_HudLayoutCheck200Panels)->Unit(benchmark::kMillisecond);

}  // namespace

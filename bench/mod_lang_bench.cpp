// A mode's script text looked up in a 1 MiB translation file 10,000 times (a HUD text shown each frame for
// seven minutes of play), beside one parse of that file: the parsed files are kept, so the lookups together
// must cost well below a single parse. Goal: time_vs_one_parse below 0.1.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/data/port_modlang.h"
#include "port/data/port_modlist.h"

namespace {

using bench_support::PairTimes;

// 1 MiB of translations; the text looked up is the last key, in the mod's own language's file, so each
// lookup consults the chosen language's file (absent) and then this one.
std::string big_lang_file() {
    std::string out = R"({"language": "frFR", "strings": {)";
    int         n   = 0;
    while (out.size() < 1048576) {
        out += (n ? ",\n" : "") + std::string("\"text_") + std::to_string(n) +
               "\": {\"text\": \"Une traduction assez longue numéro " + std::to_string(n) +
               "\", \"source\": \"A rather long translation number " + std::to_string(n) + "\"}";
        ++n;
    }
    out += ",\n\"score\": \"Le score\"}}";
    return out;
}

void BM_TranslateScriptTextKeptFile(benchmark::State& state) {
    const std::string folder = bench_support::demo_folder().root + "/lang-mods/";
    const std::string text   = big_lang_file();
    std::string       error;
    if (!plat::create_directories(folder + "lang-bench/lang/", &error) ||
        !plat::write_file_atomic(folder + "lang-bench/mod.json",
                                 R"({"id": "lang-bench", "name": "Lang Bench", "language": "frFR"})",
                                 &error) ||
        !plat::write_file_atomic(folder + "lang-bench/lang/frFR.json", text, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    settings_set_text("vantrell", "modsFolder", folder);
    reset_mod_registry();
    if (translate_script_text("lang-bench", "score") != "Le score") {
        state.SkipWithError("the text is not translated");
        return;
    }
    PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                for (int i = 0; i < 10000; ++i) {
                    benchmark::DoNotOptimize(translate_script_text("lang-bench", "score"));
                }
            },
            [&] {
                PortJson parsed;
                benchmark::DoNotOptimize(json_parse(std::string_view(text), parsed));
            });
    }
    bench_support::report_time(state, times, "one_parse");
    settings_set_text("vantrell", "modsFolder", "");
    reset_mod_registry();
}
BENCHMARK(BM_TranslateScriptTextKeptFile)->Unit(benchmark::kMillisecond);

}  // namespace

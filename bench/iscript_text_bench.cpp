/*
 * Times compile_iscript_txt on about 1 MiB of generated script text. Each iteration goes through
 * time_pair, which is given the compile and, as a yardstick, a plain split of the same text into
 * words. The text is built before the loop, so neither side pays for it. PairTimes gathers both
 * times for report_time, and the byte count turns the run into a throughput.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/sprites/iscript_text.h"

namespace {

using bench_support::PairTimes;

// The generated scripts use a single name, "spark"; any other gets -1.
int resolve_bench_name(void*, const char*, const std::string& name) {
    return name == "spark" ? 300 : -1;
}

// About 1 MiB of scripts as a large mod writes them: a header block per script naming a few labels, and code
// with comments, names to resolve, sound lists and wide jumps, some forward.
const std::string& one_megabyte_text() {
    // Built at the first call and kept. Size is tested before each script, so the text ends on a
    // whole script just past 1 MiB.
    static const std::string text = [] {
        std::string out;
        for (int i = 0; out.size() < 1024u * 1024; ++i) {
            const std::string n = std::to_string(i);
            out += ".headerstart\nName Walker" + n + "\nType 12\nInit init" + n + "\nDeath death" + n +
                   "\nWalking walk" + n + "\n.headerend\n";
            // This goto points forward, to a label written in the next block.
            out += "init" + n +
                   ":  playfram 0x11   # stands\n          imgol spark 2 -3\n          wait 2\n"
                   "          goto walk" +
                   n + "\n";
            // Here the jumps go to the block's own label and back to init.
            out += "walk" + n +
                   ":  playfram 34\n          playsndrand 3 10 11 12\n          wait 1\n"
                   "          randcondjmp 128 walk" +
                   n + "\n          goto init" + n + "\n";
            out += "death" + n + ": playfram 7\n          wait 3\n          end\n";
        }
        return out;
    }();
    return text;
}

// The reference: the same text split into its whitespace-separated words by the standard library's stream.
size_t split_tokens(const std::string& text) {
    std::istringstream       in(text);
    // Words are stored, so the reference pays for allocations too.
    std::vector<std::string> words;
    std::string              word;
    while (in >> word) {
        words.push_back(word);
    }
    return words.size();
}

void BM_CompileIscriptText(benchmark::State& state) {
    const std::string&             text = one_megabyte_text();
    const IscriptNameResolver      resolver{resolve_bench_name, nullptr};
    std::vector<uint8_t>           code;
    std::vector<IscriptTextHeader> headers;
    std::string                    error;
    PairTimes                      times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                if (!compile_iscript_txt(text, 65536, resolver, &code, &headers, &error)) {
                    state.SkipWithError(error.c_str());
                }
                benchmark::DoNotOptimize(code.data());
            },
            [&] { benchmark::DoNotOptimize(split_tokens(text)); });
    }
    bench_support::report_time(state, times, "tokenize");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CompileIscriptText)->Unit(benchmark::kMillisecond);

}  // namespace

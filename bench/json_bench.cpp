#include <benchmark/benchmark.h>

#include <string>

#include "port/base/port_json.h"

namespace {

// A document of about 10 MB shaped like the program's larger ones (lab records, mod tables): many small
// objects with names, whole and fractional numbers, flags, short arrays and an escape now and then.
const std::string& ten_megabyte_document() {
    static const std::string text = [] {
        std::string out = "{\"records\":[";
        for (int i = 0; out.size() < 10u * 1024 * 1024; ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            out += "{\"id\":" + std::to_string(i) + ",\"name\":\"unit \\\"" + std::to_string(i % 228) +
                   "\\\" of player\",\"hp\":" + std::to_string(i % 500) + "." + std::to_string(i % 256) +
                   ",\"ratio\":0.1" + std::to_string(i % 97) + "e-2,\"alive\":" + (i % 3 ? "true" : "false") +
                   ",\"pos\":[" + std::to_string(i * 7 % 8192) + "," + std::to_string(i * 13 % 8192) +
                   "],\"tags\":[\"ground\",\"mech\\u00e9\"],\"order\":null}";
        }
        out += "]}";
        return out;
    }();
    return text;
}

void BM_JsonRead10MB(benchmark::State& state) {
    const std::string& text = ten_megabyte_document();
    for (auto _ : state) {
        PortJson doc;
        bool     ok = json_parse(text, doc);
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("the document does not parse");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonRead10MB)->Unit(benchmark::kMillisecond);

void BM_JsonWrite10MB(benchmark::State& state) {
    const std::string& text = ten_megabyte_document();
    PortJson           doc;
    json_parse(text, doc);
    size_t written = 0;
    for (auto _ : state) {
        std::string out = json_write(doc);
        written         = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}
BENCHMARK(BM_JsonWrite10MB)->Unit(benchmark::kMillisecond);

}  // namespace

// The QR encoder on a text of 106 bytes, the most version 5 holds at level L: every mask applied, scored
// and undone before the best is kept. Beside it, as the reference, the same symbol built up to its data
// placed but not masked, so the ratio is what choosing among the eight masks costs. Goal: a whole encoding
// under 1 ms; the host console makes one only when its room's address changes.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_reference.h"
#include "port/formats/port_qr.h"

namespace {

using bench_support::PairTimes;

std::string text_of_106_bytes() {
    std::string text = "http://192.168.100.200:7117/";
    while (text.size() < static_cast<size_t>(kQrLongestText)) {
        text += static_cast<char>('a' + text.size() % 26);
    }
    return text;
}

void BM_QrEncode106(benchmark::State& state) {
    const std::string text = text_of_106_bytes();
    PairTimes         times;
    int               n = 0;
    for (auto _ : state) {
        QrEncoded encoded;
        QrSymbol  unmasked;
        bool      built = false;
        bench_support::time_pair(
            state, times, [&] { encoded = qr_encode(text); },
            [&] { built = qr_symbol_unmasked(text, &unmasked); });
        if (encoded.rows.size() != 37 || !built || unmasked.size != 37) {
            state.SkipWithError("the text did not make a version 5 symbol");
            break;
        }
        benchmark::DoNotOptimize(encoded.rows.data());
        ++n;
    }
    bench_support::report_time(state, times, "unmasked");
    if (n > 0) {
        state.counters["encode_ms"] = times.ours * 1000 / n;
    }
}
BENCHMARK(BM_QrEncode106)->Unit(benchmark::kMicrosecond);

}  // namespace

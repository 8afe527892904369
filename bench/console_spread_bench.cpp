// Building the wide console picture of a console spread over a 1,712-wide screen (the widest the view
// lays out), with the fixture's HD pieces at scale 2, beside a plain copy of the classic picture's three
// parts into a picture of that width, the least any wide picture costs. "time_vs_plain_copy" is our time as
// a multiple of the copy's: what testing the bottom 200 rows against the pieces' masks adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/bench_reference.h"
#include "port/console/port_console_spread.h"
#include "port/hd/port_hd_art.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tools/fixture/fixture_hd_console.h"

namespace {

constexpr int kWide   = 1712;
constexpr int kHeight = 480;
constexpr int kScale  = 2;

void BM_WideConsolePicture(benchmark::State& state) {
    test_support::HdFakeFiles files;
    for (auto& [name, bytes] : fixture::hd_console_piece_files(kScale, 1)) {
        files.put("HD2/game/consoles/velkar/" + name, std::move(bytes));
    }
    const std::unique_ptr<PortHdConsoleArt> art = read_hd_console(files.source(), 1, kScale);
    if (art == nullptr) {
        state.SkipWithError("the fixture's console pieces did not read");
        return;
    }
    std::vector<uint8_t> classic(size_t(640) * kHeight);
    for (size_t i = 0; i < classic.size(); ++i) {
        classic[i] = uint8_t(i / 640 >= 300 ? 1 + (i % 640 / 8 + i / 640 / 8) % 250 : 0);
    }
    const int                  b = (kWide - 640) / 2;
    const int                  d = std::min(b, console_spread_limit(*art, kScale));
    const ConsoleSpreadOffsets at{b - d, b, b + d};
    std::vector<uint8_t>       plain(size_t(kWide) * kHeight);
    bench_support::PairTimes   times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                std::vector<uint8_t> wide =
                    build_wide_console_picture(classic.data(), kHeight, kWide, at, *art, kScale);
                benchmark::DoNotOptimize(wide.data());
            },
            [&] {
                std::fill(plain.begin(), plain.end(), uint8_t{0});
                const int parts[3][3] = {{0, 138, at.left}, {138, 408, at.middle}, {408, 640, at.right}};
                for (int y = 0; y < kHeight; ++y) {
                    for (const auto& p : parts) {
                        std::copy(classic.begin() + y * 640 + p[0], classic.begin() + y * 640 + p[1],
                                  plain.begin() + y * kWide + p[0] + p[2]);
                    }
                }
                benchmark::DoNotOptimize(plain.data());
            });
    }
    bench_support::report_time(state, times, "plain_copy");
}
BENCHMARK(BM_WideConsolePicture)->Unit(benchmark::kMillisecond);

}  // namespace

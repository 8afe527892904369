// Composing the HUD's console picture from the console dialogs' 8-bit bitmaps (the minimap, the portrait,
// three resource icons, nine command buttons and the selection panel, each at its largest size) beside a
// plain copy of the same regions' bytes into a picture of that size, the least any composition costs.
// "time_vs_plain_copy" is our time as a multiple of the copy's: what turning palette numbers into colours,
// with number 0 see-through, adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_reference.h"
#include "port/hud/port_hud_console_slots.h"

namespace {

struct Source {
    std::vector<uint8_t> pixels;
    ConsolePixelView     view;
    int32_t              x = 0, y = 0;  // its place in the picture
};

Source make_source(int32_t w, int32_t h, int32_t x, int32_t y, int seed) {
    Source s;
    s.pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < s.pixels.size(); ++i) {
        s.pixels[i] = uint8_t((i * 7 + size_t(seed) * 13) % 23 == 0 ? 0 : 1 + (i + size_t(seed)) % 250);
    }
    s.view = {s.pixels.data(), w, w, h};
    s.x = x, s.y = y;
    return s;
}

void BM_ConsolePicture(benchmark::State& state) {
    std::vector<Source> sources;
    sources.push_back(make_source(128, 128, 0, 0, 1));
    sources.push_back(make_source(64, 64, 128, 0, 2));
    for (int i = 0; i < 3; ++i) {
        sources.push_back(make_source(16, 16, 192 + 16 * i, 0, 3 + i));
    }
    for (int j = 0; j < 9; ++j) {
        sources.push_back(make_source(42, 40, 42 * j, 128, 6 + j));
    }
    sources.push_back(make_source(384, 128, 0, 256, 15));
    const ConsolePixelView* views[kRegionIdle] = {};
    for (size_t i = 0; i < sources.size(); ++i) {
        views[i] = &sources[i].view;
    }
    uint8_t rgb[768];
    for (int i = 0; i < 768; ++i) {
        rgb[i] = uint8_t(i * 5);
    }
    std::vector<uint8_t>     plain(size_t(kConsolePictureSide) * kConsolePictureSide * 4);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                compose_console_regions(views, rgb);
                benchmark::DoNotOptimize(console_picture().pixels.data());
            },
            [&] {
                std::fill(plain.begin(), plain.end(), uint8_t{0});
                for (const Source& s : sources) {
                    for (int32_t y = 0; y < s.view.height; ++y) {
                        std::copy_n(s.pixels.data() + size_t(y) * size_t(s.view.pitch), size_t(s.view.width),
                                    plain.data() + (size_t(s.y + y) * kConsolePictureSide + size_t(s.x)) * 4);
                    }
                }
                benchmark::DoNotOptimize(plain.data());
            });
    }
    bench_support::report_time(state, times, "plain_copy");
}
BENCHMARK(BM_ConsolePicture)->Unit(benchmark::kMicrosecond);

}  // namespace

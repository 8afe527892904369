// Composing the HUD's console picture from the console dialogs' 8-bit bitmaps (the minimap, the portrait,
// three resource icons, nine command buttons and the selection panel, each at its largest size) beside a
// plain copy of the same regions' bytes into a picture of that size, the least any composition costs.
// "time_vs_plain_copy" is our time as a multiple of the copy's: what turning palette numbers into colours,
// with number 0 see-through, adds. BM_SelectionTint does the same for the selection colour's work.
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

// The work a design's selection colour adds to the selection region each frame: the wireframe's rim found
// over a 64 x 64 control, a third of the region's 384 x 128 pixels marked by 36 x 36 frames compared with
// the panel, and the marked pixels tinted by their luminance; beside a plain copy of the region's bytes.
void BM_SelectionTint(benchmark::State& state) {
    Source               panel = make_source(384, 128, 0, 256, 15);
    std::vector<int32_t> drawing(64 * 64, -1);
    for (int32_t y = 8; y < 56; ++y) {
        for (int32_t x = 8; x < 56; ++x) {
            drawing[size_t(y) * 64 + size_t(x)] = (x * 3 + y) % 5 == 0 ? 0 : 1 + (x + y) % 200;
        }
    }
    // Twelve frames of the panel's own pixels where a data panel's boxes stand: all of them equal.
    std::vector<std::vector<int32_t>> frames;
    for (int k = 0; k < 12; ++k) {
        const int32_t        fx = 100 + 36 * (k % 6), fy = 20 + 40 * (k / 6);
        std::vector<int32_t> f(36 * 36);
        for (int32_t y = 0; y < 36; ++y) {
            for (int32_t x = 0; x < 36; ++x) {
                f[size_t(y) * 36 + size_t(x)] = panel.pixels[size_t(fy + y) * 384 + size_t(fx + x)];
            }
        }
        frames.push_back(std::move(f));
    }
    std::vector<uint8_t> rgba(size_t(384) * 128 * 4), plain(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = uint8_t(i * 13);
    }
    const float              colour[3] = {1.0f, 0.5f, 0.0f};
    std::vector<int32_t>     rim;
    std::vector<uint8_t>     mask(size_t(384) * 128);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                rim_outside(drawing, 64, 64, panel.view, 4, 4, &rim);
                std::fill(mask.begin(), mask.end(), uint8_t{0});
                for (int k = 0; k < 12; ++k) {
                    mark_picture_pixels(mask.data(), 384, 128, panel.view, frames[size_t(k)], 36, 36,
                                        100 + 36 * (k % 6), 20 + 40 * (k / 6));
                }
                tint_by_luminance(rgba.data(), 384, 128, 384, mask.data(), colour);
                benchmark::DoNotOptimize(rgba.data());
                benchmark::DoNotOptimize(rim.data());
            },
            [&] {
                std::copy(rgba.begin(), rgba.end(), plain.begin());
                benchmark::DoNotOptimize(plain.data());
            });
    }
    bench_support::report_time(state, times, "plain_copy");
}
BENCHMARK(BM_SelectionTint)->Unit(benchmark::kMicrosecond);

}  // namespace

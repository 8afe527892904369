/*
 * Times hud_hit_at over 64 fixed points against plain_scan, a linear search through the same 500
 * boxes. make_scene produces the boxes and the points, and set_hud_hits hands the boxes to the
 * lookup. The hits and screen_bitmap are state outside the benchmark, so the run clears the one
 * and restores the other at its end.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/base/screen.h"
#include "port/hud/port_hud_input.h"

namespace {

using bench_support::PairTimes;

// 500 hits in 50 panels of ten, boxes scattered over a 1920 x 1080 design by a fixed linear congruence,
// every third one a decoration; and 64 points to look up.
struct Scene {
    std::vector<PortHudHit> hits;
    std::vector<int>        xs, ys;
};

Scene make_scene() {
    Scene    scene;
    uint32_t seed = 12345;
    // The unsigned product wraps at 32 bits, so the sequence is the same on every run. The low 8
    // bits are dropped because in such a sequence they repeat after at most 256 steps. Each call
    // moves the seed on, so reordering the calls below gives another scene.
    auto     next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>((seed >> 8) % range);
    };
    for (int i = 0; i < 500; ++i) {
        PortHudHit hit;
        // The ranges keep each box inside the design: the right edge is at most 1799 + 119 = 1918
        // and the bottom at most 999 + 79 = 1078.
        hit.e      = next(1800);
        hit.f      = next(1000);
        hit.ie     = -hit.e;
        hit.iff    = -hit.f;
        hit.width  = 20 + next(100);
        hit.height = 20 + next(60);
        hit.panel  = i / 10;
        hit.action = i % 3 == 0 ? -1 : i % 12;
        hit.layer  = &scene;
        scene.hits.push_back(hit);
    }
    for (int i = 0; i < 64; ++i) {
        scene.xs.push_back(static_cast<int>(next(1920)));
        scene.ys.push_back(static_cast<int>(next(1080)));
    }
    return scene;
}

// The plain reference: the last box holding the point.
int plain_scan(const std::vector<PortHudHit>& hits, double x, double y) {
    // The test comes before the decrement, so index 0 is still visited and an empty list falls
    // through to -1. Going backwards makes the later of two overlapping boxes win.
    for (size_t i = hits.size(); i-- > 0;) {
        const PortHudHit& h = hits[i];
        if (x >= h.e && y >= h.f && x <= h.e + h.width && y <= h.f + h.height) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void BM_HudHitAt(benchmark::State& state) {
    const Scene   scene  = make_scene();
    const CBitmap kept   = screen_bitmap;
    screen_bitmap.width  = 1920;
    screen_bitmap.height = 1080;
    set_hud_hits(scene.hits, 1920);
    PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                for (size_t i = 0; i < scene.xs.size(); ++i) {
                    double x = 0, y = 0;
                    benchmark::DoNotOptimize(hud_hit_at(scene.xs[i], scene.ys[i], &x, &y));
                }
            },
            [&] {
                for (size_t i = 0; i < scene.xs.size(); ++i) {
                    // The half moves the point to the middle of its pixel: column 10 is looked up
                    // at 10.5.
                    benchmark::DoNotOptimize(plain_scan(scene.hits, scene.xs[i] + 0.5, scene.ys[i] + 0.5));
                }
            });
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * int64_t(scene.xs.size()));
    bench_support::report_time(state, times, "plain_scan");
    clear_hud_hits();
    screen_bitmap = kept;
}
BENCHMARK(BM_HudHitAt);

}  // namespace

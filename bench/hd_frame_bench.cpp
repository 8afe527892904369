// The HD frame on Mesa's software driver: the presenter resolves a classic frame, then the HD pass draws it
// at the art scale with 100, 1,000 or 5,000 HD sprites over it (of 16 animations), batched or each alone
// (as VANTRELL_HD_NO_BATCH draws them), for classic frames of 640 x 480 and 1,920 x 1,080 at scales 2 and 4.
// The reference is the classic frame alone (the presenter's resolve of the same frame) in the same process;
// the counters give HD frames a second, milliseconds a frame and the time against the classic frame.
// BM_HdLitFrame times the same HD frame with its sprites lit (normal, specular, ao_depth and emissive
// layers, 64 of the frame's lights) against the same sprites unlit, both drawn one by one, in the same
// process: the lighting's cost as a time ratio.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/window/port_gpu_presenter.h"

namespace {

namespace gpu = plat::gpu;

constexpr int kArts = 16;

std::vector<uint8_t> noise_bytes(std::mt19937& random, size_t n) {
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        b = uint8_t(random());
    }
    return out;
}

// Sixteen animations of 32 x 32 game pixels at the scale: BC3 blocks of noise with holes.
std::vector<gpu::Texture*> noise_arts(gpu::Device* dev, std::mt19937& random, int s) {
    std::vector<gpu::Texture*> arts;
    gpu::CommandBuffer*        cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*             copy = gpu::begin_copy_pass(cb);
    for (int a = 0; a < kArts; ++a) {
        PortHdTexture t;
        t.kind   = kHdTextureBc3;
        t.width  = 32 * s;
        t.height = 32 * s;
        t.blocks = noise_bytes(random, size_t(hd_blocks_size(t.kind, t.width, t.height)));
        arts.push_back(upload_hd_texture(dev, copy, t));
    }
    gpu::end_copy_pass(copy);
    gpu::submit(cb);
    return arts;
}

void release_arts(gpu::Device* dev, const std::vector<gpu::Texture*>& arts) {
    for (gpu::Texture* t : arts) {
        if (t != nullptr) {
            gpu::release_texture(dev, t);
        }
    }
}

// `items` sprites of the arts at random places of a w x h frame at scale s, in kinds 0, 1 and 2 in turn.
std::vector<PortHdDraw> random_draws(std::mt19937& random, const std::vector<gpu::Texture*>& arts, int items,
                                     int w, int h, int s) {
    std::vector<PortHdDraw> draws(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) {
        PortHdDraw& d = draws[size_t(i)];
        d.art         = int(random() % kArts);
        d.diffuse     = arts[size_t(d.art)];
        d.quad.dst[0] = float(random() % uint32_t(w * s));
        d.quad.dst[1] = float(random() % uint32_t(h * s));
        d.quad.dst[2] = d.quad.dst[3] = float(32 * s);
        d.quad.uv[2] = d.quad.uv[3] = 1;
        d.quad.target_size[0]       = float(w * s);
        d.quad.target_size[1]       = float(h * s);
        for (int r = 0; r < 3; ++r) {
            d.params.remap[r][r] = 1;
        }
        for (float& e : d.params.effect) {
            e = 1;
        }
        d.params.mode      = float(i % 3);
        d.params.map_at[2] = 1;
        d.params.rank_step = 1;
        d.params.fog_scale = float(s);
    }
    return draws;
}

// One present of the classic frame, waited for.
void classic_frame(const std::vector<uint8_t>& indexes, const std::vector<uint8_t>& palette, int w, int h) {
    gpu_present(indexes.data(), nullptr, w, h, palette.data(), false, false, false);
    flush_presenter_command_buffer();
    gpu::wait_for_idle(presenter_device());
}

// What both benchmarks set up: the presenter on lavapipe, a classic frame of noise of range(0) x range(1)
// with its palette, resolved once, the HD frame and sprite passes with their targets at the scale range(2),
// and the HD pass's inputs over the presenter's classic frame; range(3) sprites. `ready` is false, with the
// benchmark skipped, when any of it could not be made. The passes go and the presenter stops with it.
struct HdBenchFrame {
    const int                         w, h, s, items;
    std::mt19937                      random;
    gpu::Device*                      dev = nullptr;
    std::vector<uint8_t>              indexes, palette;
    std::unique_ptr<PortHdFramePass>  frame;
    std::unique_ptr<PortHdSpritePass> sprites;
    PortHdPassInputs                  in;
    bool                              started = false;
    bool                              ready   = false;

    HdBenchFrame(benchmark::State& state, uint32_t seed)
        : w(int(state.range(0))),
          h(int(state.range(1))),
          s(int(state.range(2))),
          items(int(state.range(3))),
          random(seed) {
        started = bench_support::start_lavapipe_presenter(state);
        if (!started) {
            return;
        }
        dev     = presenter_device();
        indexes = noise_bytes(random, size_t(w) * h);
        palette = noise_bytes(random, 1024);
        frame   = std::make_unique<PortHdFramePass>(dev);
        sprites = std::make_unique<PortHdSpritePass>(dev);
        if (!frame->ready() || !sprites->ready() || !frame->ensure_targets(w * s, h * s)) {
            state.SkipWithError("the HD pipelines or targets could not be made");
            return;
        }
        classic_frame(indexes, palette, w, h);
        in.classic      = gpu_presenter().frameTexture;
        in.frame_width  = w;
        in.frame_height = h;
        in.screen_rows  = uint32_t(h);
        ready           = true;
    }
    ~HdBenchFrame() {
        frame.reset();
        sprites.reset();
        if (started) {
            stop_gpu_presenter();
        }
    }
    HdBenchFrame(const HdBenchFrame&)            = delete;
    HdBenchFrame& operator=(const HdBenchFrame&) = delete;
};

// range(0), range(1): classic frame size; range(2): scale; range(3): sprites; range(4): 1 batched.
void BM_HdFrame(benchmark::State& state) {
    HdBenchFrame f(state, 56);
    if (!f.ready) {
        return;
    }
    const int  w = f.w, h = f.h, s = f.s, items = f.items;
    const bool batched = state.range(4) != 0;
    auto       batch   = std::make_unique<PortHdBatchPass>(f.dev);
    if (!batch->ready()) {
        state.SkipWithError("the HD pipelines or targets could not be made");
        return;
    }
    const std::vector<gpu::Texture*> arts  = noise_arts(f.dev, f.random, s);
    const std::vector<PortHdDraw>    draws = random_draws(f.random, arts, items, w, h, s);
    std::vector<PortHdRun>           runs;
    for (int i = 0; i < items; ++i) {
        const PortHdDraw& d = draws[size_t(i)];
        // Runs as build_runs makes them: a new run when a ninth animation comes.
        if (runs.empty() || [&] {
                auto& arts_of = runs.back().arts;
                if (std::find(arts_of.begin(), arts_of.end(), d.art) != arts_of.end()) {
                    return false;
                }
                if (arts_of.size() < size_t(kHdBatchArt)) {
                    arts_of.push_back(d.art);
                    return false;
                }
                return true;
            }()) {
            runs.push_back({true, size_t(i), 0, {d.art}});
        }
        ++runs.back().count;
    }

    bench_support::PairTimes times;
    uint64_t                 frames = 0;
    const auto               hd     = [&] {
        gpu_present(f.indexes.data(), nullptr, w, h, f.palette.data(), false, false, false);
        gpu::CommandBuffer* frame_cb = presenter_command_buffer();
        f.frame->run(frame_cb, f.in, nullptr, s, f.palette.data(), f.sprites.get(), draws, 0, false,
                     batched ? batch.get() : nullptr, batched ? runs : std::vector<PortHdRun>{});
        flush_presenter_command_buffer();
        gpu::wait_for_idle(f.dev);
    };
    hd();
    for (auto _ : state) {
        bench_support::time_pair(state, times, hd, [&] { classic_frame(f.indexes, f.palette, w, h); });
        ++frames;
    }
    if (frames > 0) {
        state.counters["hd_frames_per_second"] = double(frames) / times.ours;
        state.counters["hd_ms_per_frame"]      = 1000.0 * times.ours / double(frames);
        state.counters["classic_ms_per_frame"] = 1000.0 * times.reference / double(frames);
    }
    bench_support::report_time(state, times, "classic_frame");
    release_arts(f.dev, arts);
}
BENCHMARK(BM_HdFrame)
    ->ArgsProduct({{640}, {480}, {2, 4}, {100, 1000, 5000}, {1, 0}})
    ->ArgsProduct({{1920}, {1080}, {2, 4}, {100, 1000, 5000}, {1, 0}})
    ->ArgNames({"w", "h", "scale", "sprites", "batched"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

// range(0), range(1): classic frame size; range(2): scale; range(3): sprites.
void BM_HdLitFrame(benchmark::State& state) {
    HdBenchFrame f(state, 57);
    if (!f.ready) {
        return;
    }
    const int                        w = f.w, h = f.h, s = f.s, items = f.items;
    const std::vector<gpu::Texture*> diffuse = noise_arts(f.dev, f.random, s);
    const std::vector<gpu::Texture*> layers  = noise_arts(f.dev, f.random, s);
    std::vector<PortHdDraw>          unlit   = random_draws(f.random, diffuse, items, w, h, s);
    for (PortHdDraw& d : unlit) {
        d.params.mode = 0;  // only sprites and cloaking are lit
    }
    std::vector<PortHdDraw> lit = unlit;
    for (size_t i = 0; i < lit.size(); ++i) {
        PortHdDraw& d           = lit[i];
        d.emissive              = layers[(i + 1) % kArts];
        d.normal                = layers[i % kArts];
        d.specular              = layers[(i + 2) % kArts];
        d.ao_depth              = layers[(i + 3) % kArts];
        d.params.lit            = 1;
        d.params.emissive_on    = 1;
        d.params.light_scale    = float(s);
        d.params.light_strength = 0.5f;
        d.params.lit_target[0]  = float(w * s);
        d.params.lit_target[1]  = float(h * s);
    }
    // 64 lights of radius 24 to 88 game pixels over the frame.
    std::vector<HdLight> lights(64);
    for (HdLight& l : lights) {
        l.x         = float(f.random() % uint32_t(w));
        l.y         = float(f.random() % uint32_t(h));
        l.radius    = float(24 + f.random() % 64);
        l.intensity = 1.5f;
        l.color[0] = l.color[1] = l.color[2] = 1;
    }
    gpu::CommandBuffer* cb    = gpu::acquire_command_buffer(f.dev);
    const uint32_t      count = f.sprites->upload_lights(cb, lights);
    gpu::submit(cb);
    for (PortHdDraw& d : lit) {
        d.params.light_count = count;
    }
    PortHdSpriteScene scene;
    scene.lights = f.sprites->light_buffer();

    bench_support::PairTimes times;
    uint64_t                 frames = 0;
    const auto               draw   = [&](const std::vector<PortHdDraw>& draws) {
        gpu_present(f.indexes.data(), nullptr, w, h, f.palette.data(), false, false, false);
        f.sprites->set_scene(scene);
        f.frame->run(presenter_command_buffer(), f.in, nullptr, s, f.palette.data(), f.sprites.get(), draws,
                                     0, false);
        flush_presenter_command_buffer();
        gpu::wait_for_idle(f.dev);
    };
    draw(lit);
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { draw(lit); }, [&] { draw(unlit); });
        ++frames;
    }
    if (frames > 0) {
        state.counters["lit_ms_per_frame"]   = 1000.0 * times.ours / double(frames);
        state.counters["unlit_ms_per_frame"] = 1000.0 * times.reference / double(frames);
    }
    bench_support::report_time(state, times, "unlit_frame");
    release_arts(f.dev, diffuse);
    release_arts(f.dev, layers);
}
BENCHMARK(BM_HdLitFrame)
    ->ArgsProduct({{640}, {480}, {2, 4}, {100, 1000}})
    ->ArgsProduct({{1920}, {1080}, {2}, {100, 1000}})
    ->ArgNames({"w", "h", "scale", "sprites"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

}  // namespace

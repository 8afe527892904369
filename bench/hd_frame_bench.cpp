// The HD frame on Mesa's software driver: the presenter resolves a classic frame, then the HD pass draws it
// at the art scale with 100, 1,000 or 5,000 HD sprites over it (of 16 animations), batched or each alone
// (as VANTRELL_HD_NO_BATCH draws them), for classic frames of 640 x 480 and 1,920 x 1,080 at scales 2 and 4.
// The reference is the classic frame alone (the presenter's resolve of the same frame) in the same process;
// the counters give HD frames a second, milliseconds a frame and the time against the classic frame.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_reference.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/window/port_gpu_presenter.h"

namespace {

namespace gpu = plat::gpu;

constexpr int kArts = 16;

// One present of the classic frame, waited for.
void classic_frame(const std::vector<uint8_t>& indexes, const std::vector<uint8_t>& palette, int w, int h) {
    gpu_present(indexes.data(), nullptr, w, h, palette.data(), false, false, false);
    flush_presenter_command_buffer();
    gpu::wait_for_idle(presenter_device());
}

// range(0), range(1): classic frame size; range(2): scale; range(3): sprites; range(4): 1 batched.
void BM_HdFrame(benchmark::State& state) {
    const int  w       = int(state.range(0));
    const int  h       = int(state.range(1));
    const int  s       = int(state.range(2));
    const int  items   = int(state.range(3));
    const bool batched = state.range(4) != 0;
    ::setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
    ::setenv("NODEVICE_SELECT", "1", 1);
    if (!start_gpu_presenter(nullptr, "vulkan", false)) {
        state.SkipWithError(presenter_error_text());
        return;
    }
    gpu::Device*         dev = presenter_device();
    std::mt19937         random(56);
    std::vector<uint8_t> indexes(size_t(w) * h), palette(1024);
    for (uint8_t& b : indexes) {
        b = uint8_t(random());
    }
    for (uint8_t& b : palette) {
        b = uint8_t(random());
    }
    {
        auto frame   = std::make_unique<PortHdFramePass>(dev);
        auto sprites = std::make_unique<PortHdSpritePass>(dev);
        auto batch   = std::make_unique<PortHdBatchPass>(dev);
        if (!frame->ready() || !sprites->ready() || !batch->ready() || !frame->ensure_targets(w * s, h * s)) {
            state.SkipWithError("the HD pipelines or targets could not be made");
            stop_gpu_presenter();
            return;
        }
        // Sixteen animations of 32 x 32 game pixels at the scale, BC3 blocks of noise with holes.
        std::vector<gpu::Texture*> arts;
        gpu::CommandBuffer*        cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*             copy = gpu::begin_copy_pass(cb);
        for (int a = 0; a < kArts; ++a) {
            PortHdTexture t;
            t.kind   = kHdTextureBc3;
            t.width  = 32 * s;
            t.height = 32 * s;
            t.blocks.resize(hd_blocks_size(t.kind, t.width, t.height));
            for (uint8_t& b : t.blocks) {
                b = uint8_t(random());
            }
            arts.push_back(upload_hd_texture(dev, copy, t));
        }
        gpu::end_copy_pass(copy);
        gpu::submit(cb);
        std::vector<PortHdDraw> draws(static_cast<size_t>(items));
        std::vector<PortHdRun>  runs;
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
            d.params.mode = float(i % 3);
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
        PortHdPassInputs in;
        in.classic      = gpu_presenter().frameTexture;
        in.frame_width  = w;
        in.frame_height = h;
        in.screen_rows  = uint32_t(h);
        classic_frame(indexes, palette, w, h);
        in.classic = gpu_presenter().frameTexture;

        bench_support::PairTimes times;
        uint64_t                 frames = 0;
        const auto               hd     = [&] {
            gpu_present(indexes.data(), nullptr, w, h, palette.data(), false, false, false);
            gpu::CommandBuffer* frame_cb = presenter_command_buffer();
            frame->run(frame_cb, in, nullptr, s, palette.data(), sprites.get(), draws, 0, false,
                       batched ? batch.get() : nullptr, batched ? runs : std::vector<PortHdRun>{});
            flush_presenter_command_buffer();
            gpu::wait_for_idle(dev);
        };
        hd();
        for (auto _ : state) {
            bench_support::time_pair(state, times, hd, [&] { classic_frame(indexes, palette, w, h); });
            ++frames;
        }
        if (frames > 0) {
            state.counters["hd_frames_per_second"] = double(frames) / times.ours;
            state.counters["hd_ms_per_frame"]      = 1000.0 * times.ours / double(frames);
            state.counters["classic_ms_per_frame"] = 1000.0 * times.reference / double(frames);
        }
        bench_support::report_time(state, times, "classic_frame");
        for (gpu::Texture* t : arts) {
            if (t != nullptr) {
                gpu::release_texture(dev, t);
            }
        }
    }
    stop_gpu_presenter();
}
BENCHMARK(BM_HdFrame)
    ->ArgsProduct({{640}, {480}, {2, 4}, {100, 1000, 5000}, {1, 0}})
    ->ArgsProduct({{1920}, {1080}, {2, 4}, {100, 1000, 5000}, {1, 0}})
    ->ArgNames({"w", "h", "scale", "sprites", "batched"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

}  // namespace

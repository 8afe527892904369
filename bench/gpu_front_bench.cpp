// The GPU presenter's video overlay and the front end's frame on Mesa's software driver, headless.
// - A 1,920 x 1,080 4:2:0 video frame: its planes copied into the upload buffer, converted on the GPU and
//   scaled into a 1,920 x 1,080 target, waited for each frame; the reference is the video player's own
//   conversion of the same picture to RGBA on the CPU (port/video/port_yuv), timed beside it.
// - The front end's frame at 1,280 x 720: the planet at half scale and a list of 400 items (rounded panels,
//   borders, glows, glyphs and pictures), drawn and waited for; frames a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "platform/gpu/gpu.h"
#include "port/front/port_ui_gpu.h"
#include "port/video/port_video_overlay.h"
#include "port/video/port_yuv.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_gpu_video.h"
#include "tests/support/gpu_device.h"
#include "tests/support/planet_scene.h"

namespace {

namespace gpu = plat::gpu;

// Times two kinds of GPU work that go through the presenter's own device, so each benchmark starts
// the presenter first and stops it last. The video benchmark hands over a picture, records its
// conversion and its drawing in one command buffer, and waits on that buffer's fence. The front
// end benchmark builds its draw list once, then begins and draws the same frame again and again,
// waiting until the device is idle. Because of these waits a frame is finished before the next one
// starts, and the rates count completed frames.
void wait(gpu::CommandBuffer* cb) {
    gpu::Fence* f = gpu::submit_and_acquire_fence(cb);
    // Without a fence there is nothing to wait for or release.
    if (f != nullptr) {
        gpu::wait_for_fences(presenter_device(), true, &f, 1);
        gpu::release_fence(presenter_device(), f);
    }
}

void BM_GpuVideoFrame(benchmark::State& state) {
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    constexpr int        w = 1920, h = 1080;
    std::vector<uint8_t> y = test_support::pattern_bytes(size_t(w) * h, 1);
    // Each chroma plane has half the width and half the height: 960 x 540 = 518,400 bytes, a
    // quarter of the luma plane's 2,073,600.
    std::vector<uint8_t> u = test_support::pattern_bytes(size_t(w / 2) * (h / 2), 2);
    std::vector<uint8_t> v = test_support::pattern_bytes(size_t(w / 2) * (h / 2), 3);
    YuvPicture           picture;
    // The picture only points into the three vectors, which must stay alive and unresized while it
    // is in use.
    picture.y_plane                 = y.data();
    picture.u_plane                 = u.data();
    picture.v_plane                 = v.data();
    picture.y_stride                = w;
    picture.u_stride                = w / 2;
    picture.v_stride                = w / 2;
    picture.width                   = w;
    picture.height                  = h;
    // The shifts have to agree with the plane sizes and strides above: 1,920 >> 1 = 960 and 1,080
    // >> 1 = 540.
    picture.chroma_x_shift          = 1;
    picture.chroma_y_shift          = 1;
    picture.matrix                  = kYuvMatrixBt709;
    gpu::Texture*            target = create_gpu_texture(gpu::TextureFormat::kR8G8B8A8Unorm,
                                                         gpu::kTextureSampler | gpu::kTextureColorTarget, w, h);
    std::vector<uint8_t>     rgba(size_t(w) * h * 4);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                // The picture is handed over anew in each iteration, so that this step is part of
                // the measured time. The conversion is recorded before the overlay, which draws
                // its result.
                show_video_picture(&picture, 0, 0);
                gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
                convert_video_frame(cb);
                draw_video_overlay(cb, target, w, h);
                wait(cb);
            },
            [&] { picture_to_rgba(picture, rgba.data(), int64_t{w} * 4, w, h); });
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    bench_support::report_speed(state, times, "cpu_conversion");
    // Released before the presenter stops, as the release needs the presenter's device.
    gpu::release_texture(presenter_device(), target);
    stop_gpu_presenter();
}
BENCHMARK(BM_GpuVideoFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Fills one draw item. The second colour is the first with red and blue exchanged, so a fill of
// 0.1, 0.2, 0.3 runs towards 0.3, 0.2, 0.1; only filled items get the gradient.
PortDrawItem panel(float x, float y, float w, float h, float kind, float param, float r, float g, float b,
                   float a) {
    PortDrawItem it{};
    test_support::set4(it.rect, x, y, w, h);
    test_support::set4(it.color, r, g, b, a);
    test_support::set4(it.color2, b, g, r, a);
    // Far larger than the frame, so no item is cut off by its clip rectangle.
    test_support::set4(it.clip, 0, 0, 1e6f, 1e6f);
    test_support::set4(it.shape, 8, param, kind, kind == kUiFilled ? kUiVertical : kUiNoGradient);
    // Only these two kinds get texture coordinates; for the others they stay zero.
    if (kind == kUiGlyph || kind == kUiPicture) {
        test_support::set4(it.uv, 0.1f, 0.1f, 0.12f, 0.12f);
    }
    return it;
}

void BM_GpuFrontFrame(benchmark::State& state) {
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    constexpr int             w = 1280, h = 720;
    std::vector<PortDrawItem> items;
    for (int i = 0; i < 400; ++i) {
        // The remainders scatter the items yet keep the largest, 120 x 60, inside the frame: x is
        // at most 1,159 and y at most 659. Item 100 lands at 3,700 % 1,160 = 220 and 5,300 % 660 =
        // 20.
        const float x = float((i * 37) % (w - 120)), y = float((i * 53) % (h - 60));
        // Each case gets 80 of the 400 items, and neighbours in the list always differ in case.
        switch (i % 5) {
            case 0:
                items.push_back(panel(x, y, 120, 60, kUiFilled, 0, 0.1f, 0.2f, 0.3f, 0.8f));
                break;
            case 1:
                items.push_back(panel(x, y, 120, 60, kUiBorder, 2, 0.6f, 0.7f, 0.9f, 1));
                break;
            case 2:
                items.push_back(panel(x, y, 80, 40, kUiFilled, 1, 0.4f, 0.3f, 0.1f, 0.5f));
                break;
            case 3:
                items.push_back(panel(x, y, 12, 16, kUiGlyph, 0, 1, 1, 1, 1));
                break;
            default:
                items.push_back(panel(x, y, 48, 48, kUiPicture, 1, 1, 1, 1, 1));
                break;
        }
    }
    const PlanetParams planet = test_support::example_planet(w, h);
    int32_t            dw = 0, dh = 0;
    // Gives the size to draw at in dw and dh, which the draw call needs, so it comes before each
    // draw.
    if (!begin_front_frame(w, h, &dw, &dh)) {
        state.SkipWithError(front_gpu_status());
        stop_gpu_presenter();
        return;
    }
    // This first frame completes the begin above and is drawn outside the loop, so that work done
    // only on first use is not timed.
    draw_front_frame(dw, dh, planet, 0.5f, items.data(), int32_t(items.size()), nullptr);
    for (auto _ : state) {
        begin_front_frame(w, h, &dw, &dh);
        draw_front_frame(dw, dh, planet, 0.5f, items.data(), int32_t(items.size()), nullptr);
        // Drawing alone may return before the GPU has finished; without this wait the loop would
        // time little more than the recording.
        gpu::wait_for_idle(presenter_device());
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    stop_gpu_presenter();
}
BENCHMARK(BM_GpuFrontFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

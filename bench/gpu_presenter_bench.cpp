// The GPU presenter on Mesa's software driver, presenting a changing 8-bit frame for a second: a 640 x 480
// frame at its own size and a 1,712 x 480 wide view in 1,920 x 1,080, headless (resolved and scaled into a
// target of the window's size) and into a window under Xvfb. The reference is SDL's renderer doing the same
// presents (the palette lookup into its streaming texture, the scaled copy, the present), on the offscreen
// driver headless and on the same X server's window; the counters give presents a second, the GPU wait per
// present and the speed against the reference.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <random>
#include <string>

#include "bench/bench_reference.h"
#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "platform/window.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "port/window/port_present_view.h"
#include "tests/support/gpu_device.h"
#include "tests/support/virtual_display.h"

namespace {

namespace gpu = plat::gpu;

int64_t no_procedure(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

void fill_frame(int width) {
    std::mt19937 random(53);
    FrameColour  colours[256];
    for (FrameColour& c : colours) {
        c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
             0};
    }
    set_frame_palette(colours, 0, 256);
    set_frame_width(width);
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    frame_pixels(&pixels, &pitch);
    for (int i = 0; i < pitch * kFrameHeight; ++i) {
        pixels[i] = static_cast<uint8_t>(random());
    }
}

// A frame that changes between presents: one row shifted, as a scrolling view changes it.
void change_frame(uint32_t n) {
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    frame_pixels(&pixels, &pitch);
    uint8_t* row = pixels + static_cast<size_t>(n % kFrameHeight) * pitch;
    for (int x = 0; x < pitch; ++x) {
        row[x] = static_cast<uint8_t>(row[x] + 1);
    }
    frame_changed();
}

// One X server for the whole run, stopped when the program ends.
test_support::VirtualDisplay* x_server() {
    static test_support::VirtualDisplay server;
    static const bool                   started = server.start("2560x1600x24");
    return started ? &server : nullptr;
}

// range(0): frame width; range(1), range(2): window size; range(3): 1 under Xvfb, 0 headless.
void BM_GpuPresenter(benchmark::State& state) {
    const int  frame_w = static_cast<int>(state.range(0));
    const int  win_w   = static_cast<int>(state.range(1));
    const int  win_h   = static_cast<int>(state.range(2));
    const bool shown   = state.range(3) != 0;
    test_support::pin_lavapipe();
    if (shown) {
        if (x_server() == nullptr) {
            state.SkipWithError("Xvfb could not start");
            return;
        }
        plat::set_env("DISPLAY", x_server()->name());
    } else {
        plat::unset_env("DISPLAY");
    }
    std::string error;
    auto*       window =
        static_cast<SDL_Window*>(plat::create_game_window(&no_procedure, "VantrellGpuBench", !shown, &error));
    if (window == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    SDL_SetWindowSize(window, win_w, win_h);
    if (shown) {
        SDL_ShowWindow(window);
    }
    SDL_PumpEvents();
    create_frame_palette();
    fill_frame(frame_w);

    bench_support::PairTimes times;
    uint32_t                 n = 0;
    if (!start_gpu_presenter(window, "vulkan", shown)) {
        state.SkipWithError(presenter_error_text());
        return;
    }
    set_vsync(false);
    gpu::Texture* target = shown ? nullptr
                                 : create_gpu_texture(gpu::TextureFormat::kR8G8B8A8Unorm,
                                                      gpu::kTextureSampler | gpu::kTextureColorTarget,
                                                      uint32_t(win_w), uint32_t(win_h));
    const auto    ours   = [&] {
        change_frame(n++);
        if (shown) {
            present_frame();
            return;
        }
        // Headless: the same two passes, the scale pass into a target of the window's size.
        const PalettedFrame& f = paletted_frame();
        gpu_present(f.pixels, nullptr, f.width, f.height, reinterpret_cast<const uint8_t*>(f.palette), false,
                         false, false);
        PortGpuPresentView view;
        build_present_view(nullptr, f.width, f.height, &view);
        view.source = gpu_presenter().frameTexture;
        view.width  = f.width;
        view.height = f.height;
        draw_window_picture(presenter_command_buffer(), target, uint32_t(win_w), uint32_t(win_h), f.width,
                                 f.height, view, false);
        flush_presenter_command_buffer();
    };
    ours();
    take_gpu_wait_ms();
    double   ours_seconds = 0;
    uint64_t presents     = 0;
    for (auto _ : state) {
        const uint64_t start = SDL_GetPerformanceCounter();
        ours();
        ours_seconds += static_cast<double>(SDL_GetPerformanceCounter() - start) /
                        static_cast<double>(SDL_GetPerformanceFrequency());
        ++presents;
    }
    gpu::wait_for_idle(presenter_device());
    const double wait_ms = take_gpu_wait_ms();
    if (target != nullptr) {
        gpu::release_texture(presenter_device(), target);
    }
    stop_gpu_presenter();

    // The reference after ours, as SDL's OpenGL renderer remakes the window without Vulkan: SDL's renderer on
    // the same window, presenting the same changing frame for a second.
    if (!create_presenter(window, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SDL_RenderSetVSync(presenter_renderer(), 0);
    present_frame();
    const uint64_t sdl_start = SDL_GetPerformanceCounter();
    int            sdl_count = 0;
    while (SDL_GetPerformanceCounter() - sdl_start < SDL_GetPerformanceFrequency()) {
        change_frame(n++);
        present_frame();
        ++sdl_count;
    }
    times.reference = static_cast<double>(SDL_GetPerformanceCounter() - sdl_start) /
                      static_cast<double>(SDL_GetPerformanceFrequency()) / sdl_count;
    destroy_presenter();

    times.ours                            = presents > 0 ? ours_seconds / static_cast<double>(presents) : 0;
    state.counters["presents_per_second"] = times.ours > 0 ? 1.0 / times.ours : 0;
    state.counters["gpu_wait_ms_per_present"] = presents > 0 ? wait_ms / static_cast<double>(presents) : 0;
    state.counters["sdl_presents_per_second"] = times.reference > 0 ? 1.0 / times.reference : 0;
    bench_support::report_speed(state, times, "sdl_renderer");
    drop_frame_palette();
    set_frame_width(640);
    plat::destroy_window(window);
    // The next run may want another video driver (the offscreen one, or X).
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_GpuPresenter)
    // Under Xvfb first: the game window's Vulkan support is settled by the first video driver of the process.
    ->Args({640, 640, 480, 1})
    ->Args({1712, 1920, 1080, 1})
    ->Args({640, 640, 480, 0})
    ->Args({1712, 1920, 1080, 0})
    ->ArgNames({"frame", "w", "h", "xvfb"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

}  // namespace

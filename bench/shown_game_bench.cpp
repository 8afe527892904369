// The demo game shown in a window under Xvfb as the program shows it: after every frame the view is drawn and
// presented, through the GPU presenter on Mesa's software driver (the GPU scene composing the view, or the
// engine drawing it and the presenter showing its frame) and through SDL's renderer, in the same run, on a
// 640 x 480 window and on a 1,712 x 480 wide view. Only the
// showing is timed (the drawing and the present of each frame, and the GPU's work that is still queued at the
// end), not the game's own step. The counters: shown frames a second for each presenter, a shown frame's cost
// as a share of the game's frame budget at its fastest speed (42 ms; below 0.5 leaves the game its half), and
// the GPU presenter's speed against SDL's renderer.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "platform/window.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/gpu_device.h"
#include "tests/support/virtual_display.h"
#include "tools/fixture/fixture_demo.h"

namespace {

namespace gpu = plat::gpu;

// Far enough into the game for the workers to gather and the halls to train.
constexpr uint32_t kFrames = 400;

int64_t no_procedure(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

// One X server for the whole run, stopped when the program ends.
test_support::VirtualDisplay* x_server() {
    static test_support::VirtualDisplay server;
    static const bool                   started = server.start("2560x1600x24");
    return started ? &server : nullptr;
}

double seconds_since(uint64_t start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// play_shown: the demo game's first kFrames frames, each drawn and presented by the presenter the window has;
// the seconds spent showing them, or a negative number when the game did not start.
double play_shown(bool on_gpu, int width, std::string* error) {
    DemoInstallSession         session;
    DemoGameOptions            options;
    bench_support::DemoFolder& folder = bench_support::demo_folder();
    if (!folder.error.empty() || !session.open(folder.install, error)) {
        if (error->empty()) {
            *error = folder.error.empty() ? "the demo install does not open" : folder.error;
        }
        return -1;
    }
    options.map       = plat::classic_to_native(folder.install + "/" + fixture::kDemoMapName);
    options.seed      = 5;
    options.frame_cap = kFrames;
    std::vector<uint8_t> screen;
    bench_support::open_demo_view(&screen, width);
    double shown        = 0;
    options.after_frame = [&](uint32_t) {
        const uint64_t start = SDL_GetPerformanceCounter();
        refresh_screen();
        request_present();
        present_frame();
        shown += seconds_since(start);
    };
    const DemoGameResult game = play_demo_game(options);
    if (on_gpu) {
        // The frames still queued are part of what the game asked to show.
        const uint64_t start = SDL_GetPerformanceCounter();
        gpu::wait_for_idle(presenter_device());
        shown += seconds_since(start);
    }
    bench_support::close_demo_view();
    if (!game.ready) {
        *error = game.error;
        return -1;
    }
    return shown;
}

// range(0): the view's width (the window the same size); range(1): 1 when the GPU scene composes the view
// under the GPU presenter, 0 when the engine draws it and the presenter shows its frame.
void BM_ShownDemoGame(benchmark::State& state) {
    const int  width = static_cast<int>(state.range(0));
    const bool scene = state.range(1) != 0;
    if (x_server() == nullptr) {
        state.SkipWithError("Xvfb could not start");
        return;
    }
    test_support::pin_lavapipe();
    plat::set_env("DISPLAY", x_server()->name());
    std::string error;
    auto*       window = static_cast<SDL_Window*>(
        plat::create_game_window(&no_procedure, "VantrellShownBench", false, &error));
    if (window == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    SDL_SetWindowSize(window, width, kScreenHeight);
    SDL_ShowWindow(window);
    SDL_PumpEvents();
    create_frame_palette();

    bench_support::PairTimes times;
    uint64_t                 frames = 0;
    for (auto _ : state) {
        // Ours: the GPU presenter claiming the window, the view composed by the GPU scene as the program
        // chooses once its presenter runs.
        if (!start_gpu_presenter(window, "vulkan", true)) {
            state.SkipWithError(presenter_error_text());
            break;
        }
        set_vsync(false);
        set_scene_mode(scene ? kSceneModeScreen : kSceneModeNone, scene);
        const double ours = play_shown(true, width, &error);
        set_scene_mode(-1, false);
        stop_gpu_presenter();
        // The reference after ours, as SDL's OpenGL renderer remakes the window without Vulkan.
        state.PauseTiming();
        double reference = -1;
        if (ours >= 0 && create_presenter(window, &error)) {
            SDL_RenderSetVSync(presenter_renderer(), 0);
            reference = play_shown(false, width, &error);
            destroy_presenter();
        }
        state.ResumeTiming();
        if (ours < 0 || reference < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        times.ours += ours;
        times.reference += reference;
        frames += kFrames;
    }
    drop_frame_palette();
    plat::destroy_window(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (frames == 0 || times.ours <= 0 || times.reference <= 0) {
        return;
    }
    const double budget                         = frame_time_ms[kGameSpeeds - 1] / 1000.0;
    const double n                              = static_cast<double>(frames);
    state.counters["gpu_frames_per_second"]     = n / times.ours;
    state.counters["sdl_frames_per_second"]     = n / times.reference;
    state.counters["share_of_frame_budget"]     = times.ours / n / budget;
    state.counters["sdl_share_of_frame_budget"] = times.reference / n / budget;
    bench_support::report_speed(state, times, "sdl_renderer");
}
BENCHMARK(BM_ShownDemoGame)
    ->Args({640, 1})
    ->Args({1712, 1})
    ->Args({640, 0})
    ->Args({1712, 0})
    ->ArgNames({"width", "gpu_scene"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

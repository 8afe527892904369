// The demo game shown in a window under Xvfb as the program shows it: after every frame the view is drawn and
// presented, through the GPU presenter on Mesa's software driver (the GPU scene composing the view, or the
// engine drawing it and the presenter showing its frame) and through SDL's renderer, in the same run, on a
// 640 x 480 window and on a 1,712 x 480 wide view. Only the showing is timed (the drawing and the present of
// each frame, and the GPU's work that is still queued at the end), not the game's own step. The counters:
// shown frames a second for each presenter, a shown frame's cost as a share of the game's frame budget at its
// fastest speed (42 ms; below 0.5 leaves the game its half), the GPU presenter's speed against SDL's
// renderer, and the process's CPU time a shown frame takes, every thread's (the software GPU's among them):
// on a loaded machine the wall clock measures the load as much as the work), the program thread's share of
// it, and the GPU presenter's steps a frame on the program thread (step_*: the scene's run, the uploads,
// the compose, the window's picture, the swapchain's acquire, the queue's submit and present, the waits)
// with the presents and the passes recorded. The game's replay is shown the same way at the paces x1 and
// x8, its own steps timed with the showing, against the pace's frame time.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <time.h>

#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/net/net_record.h"
#include "engine/video/game_view.h"
#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "platform/window.h"
#include "port/device/port_present_steps.h"
#include "port/replay/port_replay.h"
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

// The process's CPU seconds (all its threads') since `start`, a std::clock() reading.
double cpu_seconds_since(std::clock_t start) {
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// The calling thread's CPU seconds so far.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What showing a game's frames took: the wall clock, the process's CPU time and the program thread's.
struct ShownTimes {
    double seconds            = 0;
    double cpu_seconds        = 0;
    double thread_cpu_seconds = 0;
};

// play_shown: the demo game's first kFrames frames, each drawn and presented by the presenter the window has;
// the seconds spent showing them (negative when the game did not start), and the other times in `parts`.
double play_shown(bool on_gpu, int width, std::string* error, ShownTimes* parts = nullptr) {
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
    ShownTimes shown;
    const auto timed = [&](auto&& show) {
        const uint64_t     start        = SDL_GetPerformanceCounter();
        const std::clock_t cpu_start    = std::clock();
        const double       thread_start = thread_cpu_seconds();
        show();
        shown.seconds += seconds_since(start);
        shown.cpu_seconds += cpu_seconds_since(cpu_start);
        shown.thread_cpu_seconds += thread_cpu_seconds() - thread_start;
    };
    options.after_frame = [&](uint32_t) {
        // The game loop's redraw at the frame-rate limit's cadence, one present a frame: the whole view
        // drawn again (its moving units among it) and presented once.
        timed([] { draw_paced_game_screen(); });
    };
    const DemoGameResult game = play_demo_game(options);
    if (on_gpu) {
        // The frames still queued are part of what the game asked to show.
        timed([] { gpu::wait_for_idle(presenter_device()); });
    }
    bench_support::close_demo_view();
    if (!game.ready) {
        *error = game.error;
        return -1;
    }
    if (parts != nullptr) {
        *parts = shown;
    }
    return shown.seconds;
}

// The shown game's window on the Xvfb display through lavapipe: made as the program makes it, sized and
// shown, with the frame palette the presenters read; null with the reason when it cannot be made.
SDL_Window* open_shown_window(const char* title, int width, std::string* error) {
    test_support::pin_lavapipe();
    plat::set_env("DISPLAY", x_server()->name());
    auto* window = static_cast<SDL_Window*>(plat::create_game_window(&no_procedure, title, false, error));
    if (window == nullptr) {
        return nullptr;
    }
    SDL_SetWindowSize(window, width, kScreenHeight);
    SDL_ShowWindow(window);
    SDL_PumpEvents();
    create_frame_palette();
    return window;
}

// close_shown_window: the window and what open_shown_window made for it given back.
void close_shown_window(SDL_Window* window) {
    drop_frame_palette();
    plat::destroy_window(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// play_on_sdl_renderer: the reference run, `play` shown through SDL's renderer without vsync in the same
// window after our GPU presenter has stopped (SDL's OpenGL renderer remakes the window without Vulkan);
// -1 when the renderer cannot be made, with the reason in `error`.
template <typename Play>
double play_on_sdl_renderer(SDL_Window* window, std::string* error, Play&& play) {
    if (!create_presenter(window, error)) {
        return -1;
    }
    SDL_RenderSetVSync(presenter_renderer(), 0);
    const double seconds = play();
    destroy_presenter();
    return seconds;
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
    std::string error;
    SDL_Window* window = open_shown_window("VantrellShownBench", width, &error);
    if (window == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }

    bench_support::PairTimes times;
    bench_support::PairTimes cpu;
    bench_support::PairTimes thread_cpu;
    PresentStepTimes         steps;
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
        ShownTimes ours_parts, reference_parts;
        take_present_step_times();
        const double           ours      = play_shown(true, width, &error, &ours_parts);
        const PresentStepTimes run_steps = take_present_step_times();
        for (int i = 0; i < int(PresentStep::kCount); ++i) {
            steps.ms[i] += run_steps.ms[i];
        }
        steps.acquire_ms += run_steps.acquire_ms;
        steps.submit_ms += run_steps.submit_ms;
        steps.queue_present_ms += run_steps.queue_present_ms;
        steps.presents += run_steps.presents;
        steps.draws += run_steps.draws;
        steps.dispatches += run_steps.dispatches;
        steps.blits += run_steps.blits;
        set_scene_mode(-1, false);
        stop_gpu_presenter();
        state.PauseTiming();
        const double reference = ours < 0 ? -1 : play_on_sdl_renderer(window, &error, [&] {
            return play_shown(false, width, &error, &reference_parts);
        });
        state.ResumeTiming();
        if (ours < 0 || reference < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        times.ours += ours;
        times.reference += reference;
        cpu.ours += ours_parts.cpu_seconds;
        cpu.reference += reference_parts.cpu_seconds;
        thread_cpu.ours += ours_parts.thread_cpu_seconds;
        thread_cpu.reference += reference_parts.thread_cpu_seconds;
        frames += kFrames;
    }
    close_shown_window(window);
    if (frames == 0 || times.ours <= 0 || times.reference <= 0) {
        return;
    }
    const double budget                         = frame_time_ms[kGameSpeeds - 1] / 1000.0;
    const double n                              = static_cast<double>(frames);
    state.counters["gpu_frames_per_second"]     = n / times.ours;
    state.counters["sdl_frames_per_second"]     = n / times.reference;
    state.counters["share_of_frame_budget"]     = times.ours / n / budget;
    state.counters["sdl_share_of_frame_budget"] = times.reference / n / budget;
    state.counters["gpu_cpu_ms_per_frame"]      = cpu.ours * 1000.0 / n;
    state.counters["sdl_cpu_ms_per_frame"]      = cpu.reference * 1000.0 / n;
    // The program thread's share of the CPU time; the rest is the other threads' (a software GPU's).
    state.counters["gpu_thread_cpu_ms_per_frame"] = thread_cpu.ours * 1000.0 / n;
    state.counters["sdl_thread_cpu_ms_per_frame"] = thread_cpu.reference * 1000.0 / n;
    // The GPU presenter's steps, each on the program thread, a frame.
    static constexpr const char* kStepNames[] = {"step_scene_ms",   "step_framed_ms", "step_upload_ms",
                                                 "step_compose_ms", "step_window_ms", "step_wait_ms"};
    static_assert(std::size(kStepNames) == size_t(PresentStep::kCount));
    for (int i = 0; i < int(PresentStep::kCount); ++i) {
        state.counters[kStepNames[i]] = steps.ms[i] / n;
    }
    state.counters["step_acquire_ms"]       = steps.acquire_ms / n;
    state.counters["step_submit_ms"]        = steps.submit_ms / n;
    state.counters["step_queue_present_ms"] = steps.queue_present_ms / n;
    state.counters["presents_per_frame"]    = steps.presents / n;
    state.counters["draws_per_frame"]       = steps.draws / n;
    state.counters["dispatches_per_frame"]  = steps.dispatches / n;
    state.counters["blits_per_frame"]       = steps.blits / n;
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

// The replay's length: twenty seconds of the game at its fastest speed, the workers gathering and the halls
// training; at x8, 48 pictures.
constexpr uint32_t kReplayFrames = 480;
// The window of the shown replay, the classic screen's width.
constexpr int kReplayWidth = 640;
// How far before its end the shown replay stops.
constexpr uint32_t kFramesShortOfTheEnd = 2;
// At a pace of 8 and more the program's loop plays up to ten frames a pass and shows the last of them.
constexpr uint32_t kFramesPerPassFast = 10;

// demo_replay: the demo game's replay, played once headless for the whole run and kept under its own name;
// empty with the reason when the game did not start.
const std::string& demo_replay(std::string* error) {
    static std::string path;
    if (!path.empty()) {
        return path;
    }
    DemoInstallSession         session;
    DemoGameOptions            options;
    bench_support::DemoFolder& folder = bench_support::demo_folder();
    if (!folder.error.empty() || !session.open(folder.install, error)) {
        if (error->empty()) {
            *error = folder.error.empty() ? "the demo install does not open" : folder.error;
        }
        return path;
    }
    options.map               = plat::classic_to_native(folder.install + "/" + fixture::kDemoMapName);
    options.seed              = 5;
    options.frame_cap         = kReplayFrames;
    const DemoGameResult game = play_demo_game(options);
    const std::string last = plat::with_trailing_separator(get_data_folder()) + "maps/replays/LastReplay.rep";
    const std::string kept = folder.root + "/shown.rep";
    std::error_code   failed;
    if (!game.ready ||
        !std::filesystem::copy_file(last, kept, std::filesystem::copy_options::overwrite_existing, failed)) {
        *error = game.ready ? "the game left no replay" : game.error;
        return path;
    }
    path = kept;
    return path;
}

// play_replay_shown: the replay played back as the program plays it at the pace: each frame's step, and after
// every frame (pace 1) or every tenth (pace 8) the view drawn and presented. The seconds from the first
// frame's end to the last's (the steps and the showing both), and the frames they hold; negative when the
// replay did not play.
double play_replay_shown(bool on_gpu, const std::string& replay, uint32_t frames_per_picture,
                         uint64_t* frames, std::string* error) {
    DemoInstallSession         session;
    bench_support::DemoFolder& folder = bench_support::demo_folder();
    if (!session.open(folder.install, error)) {
        return -1;
    }
    std::vector<uint8_t> screen;
    bench_support::open_demo_view(&screen, kReplayWidth);
    uint64_t             start  = 0;
    uint32_t             first  = 0;
    uint32_t             last   = 0;
    const DemoGameResult played = play_demo_replay(replay, false, [&](uint32_t frame) {
        if (start == 0) {
            start = SDL_GetPerformanceCounter();
            first = frame;
        }
        last = frame;
        // The playback stops short of the replay's end, whose end-of-game dialog is the menus' to show.
        if (frame + kFramesShortOfTheEnd >= replay_frame_count()) {
            set_replay_paused(true);
            return;
        }
        if (frame % frames_per_picture == 0) {
            draw_paced_game_screen();
        }
    });
    set_replay_paused(false);
    if (on_gpu) {
        gpu::wait_for_idle(presenter_device());
    }
    const double seconds = start != 0 ? seconds_since(start) : -1;
    bench_support::close_demo_view();
    if (!played.ready || start == 0 || last <= first) {
        *error = played.ready ? "the replay played no frames" : played.error;
        return -1;
    }
    *frames = last - first;
    return seconds;
}

// range(0): the replay's pace, 1 or 8 (x1 and x8 of the game's fastest speed), shown in a 640 x 480 window by
// the GPU presenter with the GPU scene, as the program shows it, and by SDL's renderer as the reference.
// The counters: the replay's frames a second, and its time per frame as a share of the pace's frame time
// (the fastest speed's 42 ms over the pace: below 1 the replay keeps its pace).
void BM_ShownDemoReplay(benchmark::State& state) {
    const int      pace               = static_cast<int>(state.range(0));
    const uint32_t frames_per_picture = pace >= 8 ? kFramesPerPassFast : 1;
    if (x_server() == nullptr) {
        state.SkipWithError("Xvfb could not start");
        return;
    }
    std::string        error;
    const std::string& replay = demo_replay(&error);
    if (replay.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    SDL_Window* window = open_shown_window("VantrellShownReplayBench", kReplayWidth, &error);
    if (window == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }

    bench_support::PairTimes times;
    uint64_t                 frames = 0, reference_frames = 0;
    for (auto _ : state) {
        if (!start_gpu_presenter(window, "vulkan", true)) {
            state.SkipWithError(presenter_error_text());
            break;
        }
        set_vsync(false);
        set_scene_mode(kSceneModeScreen, true);
        uint64_t     ours_frames = 0;
        const double ours        = play_replay_shown(true, replay, frames_per_picture, &ours_frames, &error);
        set_scene_mode(-1, false);
        stop_gpu_presenter();
        state.PauseTiming();
        uint64_t     sdl_frames = 0;
        const double reference  = ours < 0 ? -1 : play_on_sdl_renderer(window, &error, [&] {
            return play_replay_shown(false, replay, frames_per_picture, &sdl_frames, &error);
        });
        state.ResumeTiming();
        if (ours < 0 || reference < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        times.ours += ours;
        times.reference += reference;
        frames += ours_frames;
        reference_frames += sdl_frames;
    }
    close_shown_window(window);
    if (frames == 0 || reference_frames == 0 || times.ours <= 0 || times.reference <= 0) {
        return;
    }
    const double pace_seconds               = frame_time_ms[kGameSpeeds - 1] / 1000.0 / pace;
    state.counters["gpu_frames_per_second"] = static_cast<double>(frames) / times.ours;
    state.counters["sdl_frames_per_second"] = static_cast<double>(reference_frames) / times.reference;
    state.counters["share_of_pace"]         = times.ours / static_cast<double>(frames) / pace_seconds;
    state.counters["sdl_share_of_pace"] =
        times.reference / static_cast<double>(reference_frames) / pace_seconds;
    // Per frame, as both played the same frames.
    bench_support::PairTimes per_frame{times.ours / static_cast<double>(frames),
                                       times.reference / static_cast<double>(reference_frames)};
    bench_support::report_speed(state, per_frame, "sdl_renderer");
}
BENCHMARK(BM_ShownDemoReplay)->Arg(1)->Arg(8)->ArgName("pace")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

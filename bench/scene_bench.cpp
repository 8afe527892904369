// One frame of the game view (terrain and 240 pictures of every blitter kind, plain and mirrored) at 640 and
// 1,712 pixels wide: the engine drawing it into the 8-bit screen, the scene recorder writing it down while
// the GPU draws (the engine then draws nothing), and the GPU scene composing the recorded list on Mesa's
// software driver, read back. Milliseconds per frame; the recording and the GPU's runs time the engine's own
// drawing of the same frame beside them in each iteration and print speed_vs_engine_drawing (the engine's
// time over theirs: 0.5 means twice the engine's time).
// The full-colour run of the same frame is timed against the 8-bit run (a ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "engine/sprites/grpblit.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/gpu/gpu.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_looks.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "port/svc/svc_presenter.h"
#include "port/view/port_camera.h"
#include "port/view/port_game_view.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/port/scene/scene_stage.h"

namespace {

struct SceneBench {
    scene_test::TerrainWorld world{64, 30};
    scene_test::Picture      picture{
        64, 64, {scene_test::pattern_frame(40, 32, 9, 1), scene_test::pattern_frame(24, 48, 6, 2)}};
    std::vector<uint8_t> blend    = std::vector<uint8_t>(65536, 3);
    std::vector<uint8_t> recolour = std::vector<uint8_t>(256, 7);
    int                  kept_frame_width;

    explicit SceneBench(int width) {
        int h            = 0;
        kept_frame_width = 0;
        frame_size(&kept_frame_width, &h);
        set_frame_width(width);
    }
    ~SceneBench() { set_frame_width(kept_frame_width); }

    // With `lamp` (a look's id) every 20th picture stands on that look's ground light, as a looked unit does.
    void draw(int width, int lamp = 0) {
        scene_test::TerrainWorld::draw_terrain(64, 32);
        const FrameRect whole{0, 0, 40, 32};
        const FrameRect tall{0, 0, 24, 48};
        for (int i = 0; i < 240; ++i) {
            const int x = (i * 53) % (width - 48);
            const int y = (i * 29) % (scene_test::kViewRows - 48);
            if (lamp != 0 && i % 20 == 0) {
                // A light of radius 40 and strength 0.5 at the picture's middle (half sizes 64 and 35).
                const int lx = x + 20, ly = y + 16;
                record_scene_look_effect(lx - 64, ly - 35, 129, 71,
                                         static_cast<uint32_t>(ly) << 16 | static_cast<uint32_t>(lx),
                                         500u << 16 | 40, 0x100u | static_cast<uint32_t>(lamp));
            }
            switch (i % 6) {
                case 0:
                    draw_grp_frame(x, y, picture.frame(0), &whole);
                    break;
                case 1:
                    draw_grp_frame_flipped(x, y, picture.frame(1), &tall);
                    break;
                case 2:
                    draw_grp_frame_blend(x, y, picture.frame(0), &whole, blend.data());
                    break;
                case 3:
                    draw_grp_frame_recolour_flipped(x, y, picture.frame(1), &tall, recolour.data());
                    break;
                case 4:
                    draw_grp_frame_cloak(x, y, picture.frame(0), &whole, 3);
                    break;
                default:
                    draw_grp_frame_shadow(x, y, picture.frame(1), &tall);
                    break;
            }
        }
    }
};

std::vector<uint8_t> view_mask(int width) {
    std::vector<uint8_t> mask(static_cast<size_t>(width) * scene_test::kHeight, 0);
    std::fill(mask.begin(), mask.begin() + static_cast<ptrdiff_t>(width) * scene_test::kViewRows, 1);
    return mask;
}

void BM_SceneEngineDrawsTheFrame(benchmark::State& state) {
    const int         width = static_cast<int>(state.range(0));
    SceneBench        bench(width);
    scene_test::Stage stage(kSceneModeNone, false, width);
    for (auto _ : state) {
        bench.draw(width);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SceneEngineDrawsTheFrame)->Arg(640)->Arg(1712)->Unit(benchmark::kMillisecond);

void BM_SceneRecordingTheFrame(benchmark::State& state) {
    const int                width = static_cast<int>(state.range(0));
    SceneBench               bench(width);
    scene_test::Stage        stage(kSceneModeScreen, true, width);
    std::vector<uint8_t>     mask = view_mask(width);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                begin_scene();
                bench.draw(width);
                finish_scene_frame(mask.data(), width, scene_test::kHeight);
                benchmark::DoNotOptimize(take_scene_list());
            },
            // Outside a recording every hook answers false: the engine draws the frame itself.
            [&] {
                bench.draw(width);
                benchmark::ClobberMemory();
            });
    }
    bench_support::report_speed(state, times, "engine_drawing");
}
BENCHMARK(BM_SceneRecordingTheFrame)->Arg(640)->Arg(1712)->Unit(benchmark::kMillisecond);

// A device on Mesa's software driver, the same on every machine; null, with the run skipped, without one.
plat::gpu::Device* lavapipe_device(benchmark::State& state) {
    ::setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
    ::setenv("NODEVICE_SELECT", "1", 1);
    std::string        error;
    plat::gpu::Device* device =
        plat::gpu::create_device(plat::gpu::kShaderFormatSpirv, false, "vulkan", &error);
    if (device == nullptr) {
        state.SkipWithError(("no lavapipe device: " + error).c_str());
    }
    return device;
}

void BM_SceneGpuComposesTheFrame(benchmark::State& state) {
    const int            width = static_cast<int>(state.range(0));
    SceneBench           bench(width);
    scene_test::Stage    stage(kSceneModeScreen, true, width);
    std::vector<uint8_t> mask   = view_mask(width);
    plat::gpu::Device*   device = lavapipe_device(state);
    if (device == nullptr) {
        return;
    }
    {
        PortGpuScene scene(device);
        begin_scene();
        bench.draw(width);
        finish_scene_frame(mask.data(), width, scene_test::kHeight);
        const PortSceneList*     list = take_scene_list();
        std::vector<uint8_t>     map;
        std::vector<uint8_t>     shown;
        uint32_t                 misses = 0;
        bench_support::PairTimes times;
        bool                     ran = list != nullptr;
        for (auto _ : state) {
            bench_support::time_pair(
                state, times, [&] { ran = ran && scene.compose(*list, &map, &shown, &misses); },
                [&] {
                    bench.draw(width);
                    benchmark::ClobberMemory();
                });
            if (!ran) {
                state.SkipWithError("the GPU scene did not run");
                break;
            }
        }
        bench_support::report_speed(state, times, "engine_drawing");
    }
    plat::gpu::destroy_device(device);
}
BENCHMARK(BM_SceneGpuComposesTheFrame)->Arg(640)->Arg(1712)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same frame composed in full colour (CSSceneFull, CSDistortFull, CSShowFull, with the RGB pictures read
// back) against the 8-bit passes, timed in turn on one device: "time_vs_8bit" is how long the full-colour run
// takes as a multiple of the 8-bit one. With `lights` a dozen of its pictures stand on a look's ground light,
// as the looked units of a fight do, and the full-colour scene pass is the one with the look effects.
// "start_ms" is how long making the scene's pipelines took, "first_run_ms" the first full-colour run (the
// device compiles the code then; Mesa keeps it in its shader cache for the next start).
void full_colour_against_8bit(benchmark::State& state, bool lights) {
    const int            width = static_cast<int>(state.range(0));
    SceneBench           bench(width);
    scene_test::Stage    stage(kSceneModeScreen, true, width);
    std::vector<uint8_t> mask = view_mask(width);
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 37 + i / 4);
    }
    int lamp = 0;
    if (lights) {
        look_list().clear();
        register_look_commands();
        PortJson    request;
        std::string reply;
        if (!json_parse(
                R"({"name":"lamp","rule":"none","light":{"color":"#ffcc66","radius":40,"strength":0.5}})",
                request) ||
            !run_control_command("look", request, reply) || reply.find(':') == std::string::npos) {
            state.SkipWithError(("the lamp look was not made: " + reply).c_str());
            return;
        }
        lamp = std::stoi(reply.substr(reply.find(':') + 1));
        build_look_tables();
    }
    plat::gpu::Device* device = lavapipe_device(state);
    if (device == nullptr) {
        return;
    }
    {
        // The scene's pipelines are made (on this device, compiled) when the program starts its presenter.
        const auto   made_from = std::chrono::steady_clock::now();
        PortGpuScene scene(device);
        state.counters["start_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - made_from).count();
        begin_scene();
        bench.draw(width, lamp);
        finish_scene_frame(mask.data(), width, scene_test::kHeight);
        const PortSceneList* list = take_scene_list();
        std::vector<uint8_t> map, shown, map_rgb, shown_rgb;
        uint32_t             misses = 0;
        bool ran = list != nullptr && scene.full_ready() && (!lights || list->looks != nullptr);
        // The software device compiles a pipeline's code when it first runs it.
        const auto first_from = std::chrono::steady_clock::now();
        ran = ran && scene.compose(*list, &map, &shown, &misses, palette.data(), &map_rgb, &shown_rgb);
        state.counters["first_run_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_from).count();
        bench_support::PairTimes times;
        for (auto _ : state) {
            bench_support::time_pair(
                state, times,
                [&] {
                    ran = ran &&
                          scene.compose(*list, &map, &shown, &misses, palette.data(), &map_rgb, &shown_rgb);
                },
                [&] { ran = ran && scene.compose(*list, &map, &shown, &misses); });
            if (!ran) {
                state.SkipWithError("the GPU scene did not run");
                break;
            }
        }
        bench_support::report_time(state, times, "8bit");
    }
    plat::gpu::destroy_device(device);
    if (lights) {
        look_list().clear();
    }
}

void BM_SceneFullColourAgainstThe8BitPasses(benchmark::State& state) {
    full_colour_against_8bit(state, false);
}
BENCHMARK(BM_SceneFullColourAgainstThe8BitPasses)->Arg(640)->Arg(1712)->Unit(benchmark::kMillisecond);

void BM_SceneFullColourWithLightsAgainstThe8BitPasses(benchmark::State& state) {
    full_colour_against_8bit(state, true);
}
BENCHMARK(BM_SceneFullColourWithLightsAgainstThe8BitPasses)
    ->Arg(640)
    ->Arg(1712)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The game of eight computers on the 1,024-tile map in its 30th frame, its view zoomed out by 4 at 640 wide
// (a render view of 2,560 x 1,600 drawn through the HUD pass): the scene recorded while the GPU draws and
// composed on lavapipe (read back), beside the engine's own drawing of the same view in each iteration;
// speed_vs_engine_drawing as above.
void BM_SceneZoom4ViewOfTheHugeMap(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!bench_support::open_demo_game(state, session, fixture::kGreatMapName, &options)) {
        return;
    }
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    // The scene counts the map's tileset when the game loads it, and only while a scene mode is on: the
    // mode is chosen before the game starts, as the program's presenter does.
    set_scene_mode(kSceneModeScreen, true);
    std::vector<uint8_t> screen;
    bench_support::open_demo_view(&screen, 640);
    options.watcher     = false;
    options.seed        = 5;
    options.frame_cap   = 31;
    bool ran            = false;
    options.after_frame = [&](uint32_t frame) {
        if (frame != 30) {
            return;
        }
        update_view_pass();
        set_zoom_now(4);
        update_view_pass();
        PortGpuScene             scene(presenter_device());
        std::vector<uint8_t>     map;
        std::vector<uint8_t>     shown;
        uint32_t                 misses = 0;
        bench_support::PairTimes times;
        ran = scene.ready() && scene.hud_ready();
        for (auto _ : state) {
            bench_support::time_pair(
                state, times,
                [&] {
                    set_scene_mode(kSceneModeScreen, true);
                    invalidate_game_view();
                    compose_screen_layers();
                    const PortSceneList* list = take_scene_list();
                    ran                       = ran && list != nullptr && list->renderView != 0 &&
                          scene.compose(*list, &map, &shown, &misses);
                },
                [&] {
                    set_scene_mode(kSceneModeNone, false);
                    invalidate_game_view();
                    compose_screen_layers();
                    benchmark::ClobberMemory();
                });
            if (!ran) {
                break;
            }
        }
        bench_support::report_speed(state, times, "engine_drawing");
    };
    const DemoGameResult game = play_demo_game(options);
    set_scene_mode(-1, false);
    bench_support::close_demo_view();
    stop_gpu_presenter();
    if (!game.ready || !ran) {
        state.SkipWithError(game.ready ? "the zoomed view's scene did not run" : game.error.c_str());
    }
}
BENCHMARK(BM_SceneZoom4ViewOfTheHugeMap)->Unit(benchmark::kMillisecond);

}  // namespace

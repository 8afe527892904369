// Presents on SDL's renderer: one present of a changed 8-bit frame (the palette lookup into the streaming
// texture, the scaled copy and the present) into a 640 x 480 and a 1,920 x 1,080 window of the offscreen
// driver's software renderer. The reference does the same present with SDL's own conversion of an 8-bit
// palette surface (SDL_BlitSurface into the texture's pixels) in place of our lookup; the counters give
// presents a second and the speed against it.
//
// The render view: a 1,712-wide frame over a zoomed map picture (zoom 2 and 4, a new picture each frame as
// in a game), drawn by draw_render_view_sdl, against the plain present of the same frame in the same run.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/window.h"
#include "port/window/port_present.h"

namespace {

int64_t no_procedure(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

// A window of the offscreen driver with SDL's renderer, w x h, over a frame `frame_width` wide of random
// indexes under a random palette (into `colours`), presented once; none (the run skipped) when it fails.
SDL_Window* open_bench_window(benchmark::State& state, int w, int h, int frame_width, uint32_t seed,
                              FrameColour* colours) {
    std::string error;
    auto*       window =
        static_cast<SDL_Window*>(plat::create_game_window(&no_procedure, "VantrellBench", true, &error));
    if (window == nullptr || !(create_frame_palette(), create_presenter(window, &error))) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    set_frame_width(frame_width);
    SDL_SetWindowSize(window, w, h);
    SDL_PumpEvents();
    std::mt19937 random(seed);
    for (int i = 0; i < 256; ++i) {
        colours[i] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                      static_cast<uint8_t>(random()), 0};
    }
    set_frame_palette(colours, 0, 256);
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    frame_pixels(&pixels, &pitch);
    for (int i = 0; i < pitch * kFrameHeight; ++i) {
        pixels[i] = static_cast<uint8_t>(random());
    }
    present_frame();
    return window;
}

void close_bench_window(SDL_Window* window) {
    destroy_presenter();
    drop_frame_palette();
    set_frame_width(640);
    plat::destroy_window(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_PresentFrame(benchmark::State& state) {
    FrameColour colours[256];
    SDL_Window* window = open_bench_window(state, static_cast<int>(state.range(0)),
                                           static_cast<int>(state.range(1)), 640, 51, colours);
    if (window == nullptr) {
        return;
    }
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    frame_pixels(&pixels, &pitch);

    // The reference: SDL converts the 8-bit surface through its palette into the texture.
    SDL_Renderer* renderer = presenter_renderer();
    SDL_Texture*  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                              pitch, kFrameHeight);
    SDL_Surface*  indexed =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, pitch, kFrameHeight, 8, pitch, SDL_PIXELFORMAT_INDEX8);
    SDL_Color sdl_colours[256];
    for (int i = 0; i < 256; ++i) {
        sdl_colours[i] = {colours[i].red, colours[i].green, colours[i].blue, 255};
    }
    SDL_SetPaletteColors(indexed->format->palette, sdl_colours, 0, 256);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    const auto reference = [&] {
        void* locked = nullptr;
        int   bytes  = 0;
        SDL_LockTexture(texture, nullptr, &locked, &bytes);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(locked, pitch, kFrameHeight, 32, bytes,
                                                                 SDL_PIXELFORMAT_ARGB8888);
        SDL_BlitSurface(indexed, nullptr, target, nullptr);
        SDL_FreeSurface(target);
        SDL_UnlockTexture(texture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                frame_changed();
                present_frame();
            },
            reference);
    }
    state.counters["presents_per_second"] =
        times.ours > 0 ? static_cast<double>(state.iterations()) / times.ours : 0;
    bench_support::report_speed(state, times, "sdl_blit");
    SDL_FreeSurface(indexed);
    SDL_DestroyTexture(texture);
    close_bench_window(window);
}
BENCHMARK(BM_PresentFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_RenderViewSdl(benchmark::State& state) {
    const int   zoom = static_cast<int>(state.range(0));
    FrameColour colours[256];
    SDL_Window* window = open_bench_window(state, 1712, kFrameHeight, 1712, 52, colours);
    if (window == nullptr) {
        return;
    }
    std::mt19937 random(53);
    // The picture the zoomed view draws: the view at the zoom with a margin of 32 x zoom on each side.
    const int            map_w = 1712 * zoom + 64 * zoom;
    const int            map_h = 400 * zoom + 64 * zoom;
    std::vector<uint8_t> map(static_cast<size_t>(map_w) * map_h);
    for (uint8_t& p : map) {
        p = static_cast<uint8_t>(random());
    }
    RenderViewImage image{map.data(), map_w, map_h, 0, 0.0, 0.0, 32.0 * zoom, 32.0 * zoom, double(zoom), 400};
    SDL_Renderer*   renderer = presenter_renderer();
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                ++image.version;
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                SDL_RenderClear(renderer);
                draw_render_view_sdl(image);
                SDL_RenderPresent(renderer);
            },
            [&] {
                frame_changed();
                present_frame();
            });
    }
    state.counters["presents_per_second"] =
        times.ours > 0 ? static_cast<double>(state.iterations()) / times.ours : 0;
    bench_support::report_speed(state, times, "plain_present");
    close_bench_window(window);
}
BENCHMARK(BM_RenderViewSdl)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

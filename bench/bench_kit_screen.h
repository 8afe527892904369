// The UI kit's reference screen of the front-end benchmarks: 30 rows of ten labelled cells, 300 elements,
// declared inside whatever element is open, and one layout pass of it alone.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bench/bench_reference.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"

namespace bench_support {

inline constexpr int32_t kKitScreenElements = 300;

inline void kit_screen_of_300() {
    static char labels[kKitScreenElements][12];
    for (int32_t row = 0; row < kKitScreenElements / 10; ++row) {
        PortUiElement r = ui_decl("row", static_cast<uint32_t>(row));
        r.layout.width  = ui_grow();
        ui_open(r);
        for (int32_t i = 0; i < 10; ++i) {
            const int32_t n = row * 10 + i;
            std::snprintf(labels[n], sizeof labels[n], "cell %d", n);
            PortUiElement c    = ui_decl("cell", static_cast<uint32_t>(n));
            c.layout.padding   = ui_padding(4, 4, 2, 2);
            c.backgroundColour = ui_colour({0.1f, 0.2f, 0.3f, 1});
            ui_open(c);
            ui_text(labels[n], 0, 14, 0, {1, 1, 1, 1}, -1, 0, 2);
            ui_close();
        }
        ui_close();
    }
}

// kit_screen_pass: one whole layout pass of the reference screen at width x height, as a front-end frame
// lays out its screen: the frame's stores and draw list begun, the screen declared under a growing root.
inline void kit_screen_pass(int32_t width, int32_t height) {
    ui_frame_stores_reset();
    ui_draw_begin(width, height);
    ui_begin_frame(0, 0, false);
    PortUiElement root = ui_decl("root", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    kit_screen_of_300();
    ui_close();
    ui_end_layout();
}

// time_passes_beside_kit: each iteration times `per_iteration` passes of a screen (`pass`) beside as many
// passes of the reference screen at width x height; the screen's passes counted into `passes`.
template <class Pass>
void time_passes_beside_kit(benchmark::State& state, PairTimes& times, int64_t& passes, int32_t width,
                            int32_t height, Pass&& pass, int32_t per_iteration = 30) {
    for (auto _ : state) {
        time_pair(
            state, times,
            [&] {
                for (int32_t i = 0; i < per_iteration; ++i) {
                    pass();
                }
            },
            [&] {
                for (int32_t i = 0; i < per_iteration; ++i) {
                    kit_screen_pass(width, height);
                }
            });
        passes += per_iteration;
    }
}

// shell_screen_pass: one frame of a front-end screen at width x height as the shell runs it: the frame reset,
// the screen's layout under a growing root laid out, and the frame's input cleared.
inline void shell_screen_pass(int32_t width, int32_t height, void (*screen)()) {
    ui_draw_begin(width, height);
    ui_frame_reset();
    ui_begin_frame(-1, -1, false);
    PortUiElement root    = ui_decl("root", 0);
    root.layout.width     = ui_grow();
    root.layout.height    = ui_grow();
    root.layout.direction = kUiTopToBottom;
    ui_open(root);
    screen();
    ui_close();
    ui_end_layout();
    ui_input_clear();
}

}  // namespace bench_support

// The part of a fake machine under the front end's frame loop that its tests share: a clock that moves only
// as the loop waits or a frame takes time, and the window's messages handed out one pass at a time; a whole
// fake machine over one shared such record, with the test's own drawing of a frame; and the shell and the
// kit as such a test starts and leaves them.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/window.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"

namespace test_support {

struct FakeFrontPasses {
    uint64_t                                         now = 1'000'000'000;
    std::deque<std::vector<plat::PortWindowMessage>> passes;  // the messages of each coming pass
    std::vector<plat::PortWindowMessage>             current;

    // next_pass: the messages queued for the pass now begun become the current ones (none queued: the
    // current ones stay).
    void next_pass() {
        if (!passes.empty()) {
            current = passes.front();
            passes.pop_front();
        }
    }
    // take: the current pass's next message; false when none is left.
    bool take(plat::PortWindowMessage* message) {
        if (current.empty()) {
            return false;
        }
        *message = current.front();
        current.erase(current.begin());
        return true;
    }
};

// The record the fake machine of fake_front_machine runs on, with its window's client size; a test resets
// it in its set-up (front_passes = {}).
struct FakeFrontWindow : FakeFrontPasses {
    int32_t width  = 1280;
    int32_t height = 720;
};
inline FakeFrontWindow front_passes;

// fake_front_machine: the loop's machine over front_passes: its clock, its passes' messages dispatched to
// the front end's window procedure, its client size, frames begun at the size asked for;
// each drawn frame is the test's draw (which moves the clock as a frame's time would).
using FakeFrontDraw = bool (*)(int32_t width, int32_t height, float planet_scale, int32_t items,
                               const char* snapshot);
inline PortFrontMachine fake_front_machine(FakeFrontDraw draw) {
    PortFrontMachine machine;
    machine.now_ns       = [] { return front_passes.now; };
    machine.wait_ns      = [](uint64_t ns) { front_passes.now += ns; };
    machine.take_message = [](plat::PortWindowMessage* message) { return front_passes.take(message); };
    machine.dispatch     = [](const plat::PortWindowMessage& message) {
        int64_t result = -1;
        front_window_message(message.message, message.wparam, message.lparam, &result);
    };
    machine.client_size = [](int32_t* w, int32_t* h) {
        *w = front_passes.width;
        *h = front_passes.height;
    };
    machine.begin_frame = [](int32_t w, int32_t h, int32_t* dw, int32_t* dh) {
        front_passes.next_pass();
        *dw = w;
        *dh = h;
        return true;
    };
    machine.draw_frame = draw;
    return machine;
}

// start_front_loop: the shell and the kit as at the program's start, in the designed palette, with the
// loop on the fake machine `machine`.
inline void start_front_loop(const PortFrontMachine* machine) {
    front_shell_reset();
    ui_frame_input() = {};
    ui_layout_reset();
    theme_palette() = theme_designed_palette();
    set_front_machine(machine);
}

// put_away_front_loop: the shell (the program's own machine back) and the kit's input and layout put away.
inline void put_away_front_loop() {
    front_shell_reset();
    ui_frame_input() = {};
    ui_layout_reset();
}

}  // namespace test_support

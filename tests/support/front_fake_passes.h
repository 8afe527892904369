// The part of a fake machine under the front end's frame loop that its tests share: a clock that moves only
// as the loop waits or a frame takes time, and the window's messages handed out one pass at a time; and the
// shell and the kit as such a test starts and leaves them.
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

// The kit's input record as the window's message handling leaves it for one frame, for tests that run the
// kit's frames themselves.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "port/front/port_ui_kit.h"

namespace test_support {

// set_frame_input: the pointer at (px, py), its button pressed and released this frame as told, the frame's
// keys and typed text; the record.
inline PortUiInput& set_frame_input(float px, float py, bool pressed, bool released,
                                    std::vector<int32_t> keys = {}, std::string typed = {}) {
    PortUiInput& in = ui_frame_input();
    in.pointerX     = px;
    in.pointerY     = py;
    in.leftPressed  = pressed;
    in.leftReleased = released;
    in.keys         = std::move(keys);
    in.typed        = std::move(typed);
    return in;
}

}  // namespace test_support

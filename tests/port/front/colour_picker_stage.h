// What the colour picker's tests start from and leave: no picker state, the kit's input and layout empty,
// no key held, the theme's first design, and the click clock the test gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/kit_input.h"

namespace colour_picker_stage {

inline void start(uint64_t (*clock_ms)()) {
    colour_picker_put_away();
    set_ui_click_clock(clock_ms);
    ui_frame_input() = {};
    ui_layout_reset();
    plat::reset_key_states();
    theme_apply(0, {});
}

// begin_frame: one front-end frame begun over a w x h list with the input as the window's messages leave it
// (the button held as `down`), the panel's declarations to follow.
inline void begin_frame(float px, float py, bool pressed, bool down, bool released, std::vector<int32_t> keys,
                        std::string typed, int32_t w, int32_t h) {
    test_support::set_frame_input(px, py, pressed, released, std::move(keys), std::move(typed));
    ui_frame_stores_reset();
    ui_draw_begin(w, h);
    ui_begin_frame(px, py, down);
}

// end_frame: the frame's layout ended with every element closed, the key pass's question asked, and the
// input cleared as the frame loop clears it; the question's answer (the picker holds the keys).
inline bool end_frame() {
    EXPECT_EQ(ui_open_count(), 0);
    ui_end_layout();
    const bool   typing = colour_picker_typing();
    PortUiInput& in     = ui_frame_input();
    in.leftPressed = in.leftReleased = false;
    in.keys.clear();
    in.typed.clear();
    return typing;
}

inline void put_away() {
    colour_picker_put_away();
    set_ui_click_clock(nullptr);
    ui_frame_input() = {};
    ui_layout_reset();
    plat::reset_key_states();
}

}  // namespace colour_picker_stage

// What the colour picker's tests start from and leave: no picker state, the kit's input and layout empty,
// no key held, the theme's first design, and the click clock the test gives.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"

namespace colour_picker_stage {

inline void start(uint64_t (*clock_ms)()) {
    colour_picker_put_away();
    set_ui_click_clock(clock_ms);
    ui_frame_input() = {};
    ui_layout_reset();
    plat::reset_key_states();
    theme_apply(0, {});
}

inline void put_away() {
    colour_picker_put_away();
    set_ui_click_clock(nullptr);
    ui_frame_input() = {};
    ui_layout_reset();
    plat::reset_key_states();
}

}  // namespace colour_picker_stage

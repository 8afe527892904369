// The host console inside the multiplayer screen's main panel, as the screen lays it out in a 1920 x 1080
// window: the frame classes of the console's tests lay it out through this one routine.
#pragma once

#include <algorithm>

#include "port/front/port_front_lan_console.h"
#include "port/front/port_ui_kit.h"

namespace test_support {

inline void lay_out_console_panel() {
    const float   factor    = ui_font_size(1);
    const float   width     = 1920 / factor - 116;
    const float   height    = std::min(990.0f, 1080 / factor - 206);
    PortUiElement panel     = ui_floating_decl("lnpanel", 0, ui_font_size(58), ui_font_size(132), 20, 0, 0);
    panel.floating.attachTo = kUiAttachRoot;
    panel.layout.width      = ui_fixed(ui_font_size(width));
    panel.layout.height     = ui_fixed(ui_font_size(height));
    ui_open(panel);
    lan_console_frame(width, height);
    ui_close();
}

}  // namespace test_support

// What the HD frame draws over the HD console. The console's items (icons, button frames, bars, resource
// icons, wireframe layers) are asked of the console each frame through this table, because they come from
// the console's dialogs as they stand at the draw; the console, above this folder, fills it at start, and
// empty, the HD console shows without them. Building its items, the console leaves in the frame's record
// what it laid out with them: the masks of what the classic code painted over its selection buttons, the
// resource icons' boxes and the HD portrait's picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "port/hd/port_hd_ui.h"

struct PortHdConsoleFeed {
    int (*contents)(PortHdUiItem* items, int capacity, bool full) = nullptr;
};

PortHdConsoleFeed& hd_console_feed();

// The rest of the console's frame, set each time the console builds its items.
struct PortHdConsoleFrame {
    std::vector<PortHdTextBox>          change_masks;
    std::vector<std::array<int32_t, 4>> icon_boxes;
    const PortHdUiPicture*              portrait = nullptr;  // null: no HD portrait to show
};

PortHdConsoleFrame& hd_console_frame();

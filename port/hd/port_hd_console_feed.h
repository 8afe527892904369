// What the HD frame draws over the HD console, asked of the console each frame through this table: the
// console's items (icons, button frames, bars, resource icons, wireframe layers), the masks of what the
// classic code painted over its selection buttons, the resource icons' boxes and the HD portrait's
// picture. The console, above this folder, fills it at start; empty, the HD console shows without them.
#pragma once

#include <array>
#include <cstdint>

#include "port/hd/port_hd_ui.h"

struct PortHdConsoleFeed {
    int (*contents)(PortHdUiItem* items, int capacity, bool full) = nullptr;
    int (*change_masks)(PortHdTextBox* out, int most)             = nullptr;
    int (*icon_boxes)(std::array<int32_t, 4>* out, int most)      = nullptr;
    const PortHdUiPicture* (*portrait)()                          = nullptr;
};

PortHdConsoleFeed& hd_console_feed();

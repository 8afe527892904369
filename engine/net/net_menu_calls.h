// What the network layer still asks of the menus above it: whether a dialog is open, over which an error box
// can show; the device choice of a modem provider. The menus sit above the network layer, so the network
// layer never names them: it calls this table, which the menus define with their routines, and it tells them
// the rest through its events (net/net_events.h). The entries are constant from the start.
#pragma once

#include <cstdint>

struct NetMenuCalls {
    // --- the dialogs
    bool (*dialog_open)();

    // --- a modem provider's device; false when none was chosen
    bool (*modem_choose_device)(uint32_t provider);
};
extern const NetMenuCalls net_menu_calls;

// What the network layer still asks of the menus above it: whether a dialog is open, over which an error box
// can show; the lobby's transfer of the map, started, fed a piece and asked how far it came; the device
// choice of a modem provider. The menus sit above the network layer, so the network layer never names them:
// it calls this table, which the menus define with their routines (each entry carries the routine's own
// name), and it tells them the rest through its events (net/net_events.h). The entries are constant from the
// start.
#pragma once

#include <cstdint>

struct NetMenuCalls {
    // --- the dialogs
    bool (*dialog_open)();

    // --- the lobby's map transfer
    bool (*start_lobby_map_transfer)(bool send_current_map, uint32_t piece_size);
    bool (*receive_map_piece)(const uint8_t* data, int length, int sender);
    bool (*map_transfer_progress)(int* percent);

    // --- a modem provider's device; false when none was chosen
    bool (*modem_choose_device)(uint32_t provider);
};
extern const NetMenuCalls net_menu_calls;

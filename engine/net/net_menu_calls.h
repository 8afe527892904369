// What the network layer asks of the menus above it: the screen the menu loop runs next (the lobby, the
// ready rooms and the error return are screens of the loop), the way back to the main menu and the error
// box; the lobby's transfer of the map; the device choice of a modem provider; the check of a file name a
// save command carries. The menus sit above the network layer, so the network layer never names them: it
// calls this table, which the menus define with their routines (each entry carries the routine's own name).
// The entries are constant from the start, and every call does exactly what the routine called by name did.
#pragma once

#include <cstddef>
#include <cstdint>

struct NetMenuCalls {
    // --- the menu loop
    // The screen the loop runs next (glue_screen), and a new one.
    int32_t (*glue_screen)();
    void (*set_glue_screen)(int32_t screen);
    void (*glue_return_to_main_menu)();
    // An error box of two lines; false when it could not be shown. It shows only over an open dialog.
    bool (*glue_error_box)(const char* message, const char* second);
    bool (*dialog_open)();

    // --- the lobby's map transfer
    bool (*start_lobby_map_transfer)(bool send_current_map, uint32_t piece_size);
    void (*free_lobby_map_transfer)();
    void (*map_upload_add_receivers)(uint64_t ids);
    void (*map_upload_forget_player)(int id);
    bool (*receive_map_piece)(const uint8_t* data, int length, int sender);
    bool (*map_transfer_progress)(int* percent);

    // --- a modem provider's device; false when none was chosen
    bool (*modem_choose_device)(uint32_t provider);

    // --- a name of a file, refused (true) when it has characters no file name may have
    bool (*is_invalid_file_name)(const char* text, size_t size, bool path);
};
extern const NetMenuCalls net_menu_calls;

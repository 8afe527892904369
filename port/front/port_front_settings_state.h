// The Settings dialog's own record beside the table's SettingsDialogState, shared by the dialog, its rows
// and its notes (this folder only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_settings_table.h"
#include "port/front/port_theme.h"

struct SettingsDialogRecord {
    bool                 deferred_accept  = false;
    int32_t              tab              = 0;
    int32_t              box              = 0;
    int32_t              hovered_note     = -1;
    int32_t              open_dropdown    = -1;
    int32_t              drop_first       = 0;
    int32_t              dragged_slider   = -1;
    int32_t              first_restart    = -1;
    uint64_t             display_deadline = 0;
    int32_t              display_kind     = 0;
    PortThemeColours     pending_theme;
    PortThemeColours     opening_theme;
    std::vector<int32_t> first_column;
    std::string          mod_text;              // the mods screen's text of boxes 4 and 5
    int32_t              key_capture_row = -1;  // the key row waiting for a key
    int32_t              key_message_row = -1;  // the key row whose message shows
    std::string          key_message;
    int32_t              browsed_folder    = 0;   // the special id of the row whose Browse was pressed last
    char                 folder_start[260] = {};  // the folder the chooser starts in
    std::string          folder_message[3];       // under the classic, install and mods folders' fields
};
SettingsDialogRecord& settings_record();

// setting_field: the dark field of a row's value; a path is shortened from the left to fit `width` pixels
// (the field then has that width) or, with width 0, the width the field had in the last layout.
void setting_field(const std::string& value, bool path, bool greyed, int32_t row, float width = 0);
// key_capture: the frame's keys to the key row being captured.
void key_capture();
// settings_folder_result: once a frame: the folder chosen since the last frame, checked for the row whose
// Browse opened the chooser. settings_folder_forget: no answer waits (the dialog's opening and reset).
void settings_folder_result();
void settings_folder_forget();
// setting_description: the row's note text in English, or null.
const char* setting_description(int32_t row);

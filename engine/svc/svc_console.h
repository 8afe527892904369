// What the game's input handlers use of the game's dialogs, the leaderboard, the console's portrait and
// status list, none of them built yet. Each reports once that it is not built: a dialog that would open
// stays closed.
#pragma once

#include <cstdint>

struct DialogEvent;

void toggle_leaderboard_rows();
// What Escape's skip of cinematic triggers stops of the console: the talking portrait and the message lines.
void end_portrait_transmission();
// The console's draw functions and refresh of the status list box (rows, icons, title) and its opening.
struct DialogControl;
struct DlgRect;
void draw_player_colour_box(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void draw_resource_icon(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void draw_status_list_label(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void refresh_status_list_box(DialogControl* dialog, uint16_t timer_id);
// The console's message lines and talking portrait, and the subtitles option, that the trigger texts and
// transmissions use: a line is not shown and no portrait talks until the console is built; the option
// reads as on (the classic default).
void console_portrait_transmission(int unit_type, int32_t x, int32_t y, uint32_t ms);
bool subtitles_enabled();
// The console parts of later work: the portrait, the status list box, the resource line, the data panel
// with its wireframe. Each reports once that it is not built; loading makes no dialog and a refresh shows
// nothing.
void console_load_portrait();
void console_unload_portrait();
void console_refresh_portrait();
void console_load_status_list();
void console_unload_status_list();
void console_load_resource_line();
void console_unload_resource_line();
void console_load_data_panel();
void console_unload_data_panel();
void console_refresh_data_panel();

// What the game uses of the console's portrait and data panel, not built yet. Each reports once that it
// is not built: a dialog that would open stays closed.
#pragma once

#include <cstdint>

struct DialogEvent;

// What Escape's skip of cinematic triggers stops of the console: the talking portrait and the message lines.
void end_portrait_transmission();
// The console's message lines and talking portrait, and the subtitles option, that the trigger texts and
// transmissions use: a line is not shown and no portrait talks until the console is built; the option
// reads as on (the classic default).
void console_portrait_transmission(int unit_type, int32_t x, int32_t y, uint32_t ms);
bool subtitles_enabled();
// The console parts of later work: the portrait and the data panel. Each reports once that it is not
// built; loading makes no dialog and a refresh shows nothing.
void console_load_portrait();
void console_unload_portrait();
void console_refresh_portrait();
void console_load_data_panel();
void console_unload_data_panel();
void console_refresh_data_panel();

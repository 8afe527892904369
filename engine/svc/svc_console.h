// What the game uses of the console's data panel and of the subtitles option, not built yet. Each reports
// once that it is not built: loading makes no dialog and a refresh shows nothing; the option reads as on
// (the classic default).
#pragma once

bool subtitles_enabled();
void console_load_data_panel();
void console_unload_data_panel();
void console_refresh_data_panel();

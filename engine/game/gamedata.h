// The game's data beside its loaders (base/gamedata.h): the campaign missions' map names and the streamed
// files' read errors.
#pragma once

#include <cstdint>

#include "base/gamedata.h"

// The campaign missions' maps: "arr\mapdata.dat" holds one string number of "arr\mapdata.tbl" for each of
// the 65 mission indexes (0 for none); load_map_data resolves them into the map loader's mission map paths
// (a mission without a map gets null). Read once at engine start; missing or wrongly sized files are fatal.
inline constexpr int kMapDataEntries = 65;
void                 load_map_data();
// free_map_data_texts: the exit callback: the texts freed and the paths forgotten.
void free_map_data_texts(uint8_t exit_code);

/*
==========
stream_error_hook

The streaming thread's callback for a read of a streamed file that failed: status 0 goes on; 1 to 3 wait
10 ms and try again; above 3 the first failing file's name is kept (under the file layer's lock), unless
one is kept already, and the stream stops. install_stream_error_hook makes it the streaming callback (1);
raise_pending_stream_error, on the main thread (the message pump), raises a kept name as the fatal error
with code 15.
==========
*/
bool stream_error_hook(const char* name, uint32_t value, uint32_t status);
int  install_stream_error_hook();
void raise_pending_stream_error();

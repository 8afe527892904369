// Which game data a run reads, and the classic names served from the Vividset storage.
//
// The engine asks for files by their classic names. A classic install answers from its MPQ archives; the
// Vividset edition keeps the same game under other names and partly in other forms. load_mapped_file turns
// a classic name into the bytes the engine expects: a built file, a fixed alias, or a search of the
// edition's folders in the game text locale. Every buffer answered here is released with casc_free.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 the classic archives only, 1 the Vividset storage only, 2 both; decided on the first call.
enum DataSource : int { kDataClassic = 0, kDataVividset = 1, kDataBoth = 2 };
DataSource get_data_source();

// The file layer's entry for the storage "archive": the classic form of a name, or none.
void* load_mapped_file(const char* name, uint32_t* out_size);

// The files this layer builds or converts itself; handled tells whether no other way may be tried.
void* convert_mapped_file(const char* name, uint32_t* out_size, bool* out_handled);

// The edition's file of a name in the game text (or speech) locale, then in English.
void* load_localised_file(const char* name, uint32_t* out_size);
void* load_edition_file(const char* name, uint32_t* out_size);

// True when the buffer now holds the Vividset install's language library path.
bool find_vividset_local_library(char* path, size_t capacity);

// A video of the edition for the window's height.
void* load_hd_video_file(const char* name, int window_height, uint32_t* out_size);

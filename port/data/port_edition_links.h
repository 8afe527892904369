// What the name mapping needs of the edition's text and picture converters and of the locale choice: the
// string tables built from the edition's texts, the built-in dialogs, the classic pictures built from the
// edition's art, and the game text and speech locales. Every buffer answered here is released with
// casc_free, like every other answer of the storage "archive".
#pragma once

#include <cstdint>
#include <string>

#include "port/base/port_locale.h"

// "rez\stat_txt.tbl": the edition's table extended to the classic string count and translated.
void* build_stat_txt_table(uint32_t* out_size);

// A classic .tbl built from the edition's XML strings by one of the row tables.
struct StringRowTable;
void* build_row_table(const StringRowTable& table, uint32_t* out_size);

// Translates a game-type template in place into the game text locale.
void localise_template(uint8_t* bytes, uint32_t size);

// A built-in dialog file ("rez\ok.bin"), as is or translated into the game text locale; none when the
// name is not one of them.
void* find_builtin_dialog(const char* name, uint32_t* out_size);
void* build_translated_dialog(const char* name, uint32_t* out_size);

// Classic pictures built from the edition's art; each answers none for a name that is not its own.
void* build_ichat_grp(uint32_t* out_size);
void* build_console_pcx(const char* name, uint32_t* out_size);
void* load_glue_pcx(const char* name, uint32_t* out_size);
void* map_glue_palette_file(const char* name, uint32_t* out_size);

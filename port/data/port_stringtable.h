// Classic string tables (.tbl) built from the Vividset edition's texts.
//
// The engine reads numbered strings from .tbl files. The edition keeps its texts as XML files of keyed
// strings, a stat_txt table a few strings short of the classic count, and per-language JSON string lists;
// these routines turn them back into classic tables in the game text locale, and translate the names of
// game templates. Every buffer answered here is an SDL allocation owned by the caller (casc_free).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "port/data/port_string_rows.h"
#include "port/data/port_tbl.h"

struct LocaleString {
    std::string key;
    std::string value;
};

// load_locale_strings
// The entries of "locales\<code>\Assets\rez\<list>.json" in file order; empty on any failure. Values are
// single-byte text with single_byte (code points above 255 as "?"), else UTF-8.
std::vector<LocaleString> load_locale_strings(const std::string& code, const char* list, bool single_byte);

// xml_strings_to_tbl
// The table of the rows, each looked up in the game text locale's list, then in the XML's English strings;
// none when the XML cannot be read.
void* xml_strings_to_tbl(const char* xml_name, const char* list_name, const StringTableRow* rows,
                         size_t count, uint32_t* out_size);

// localise_stat_txt
// Consumes `table` (released here) and answers the table translated into the game text locale, or the
// same buffer when there is nothing to translate.
void* localise_stat_txt(void* table, uint32_t size, uint32_t* out_size);

// load_stat_txt_extended
// The edition's stat_txt grown to the classic 1547 strings, untranslated; none with the classic data only.
void* load_stat_txt_extended(uint32_t* out_size);

// The table extension alone, for tests and callers that hold the bytes: the same buffer when it does not
// apply, else a new one (the input is then released).
void* extend_stat_txt(void* table, uint32_t size, uint32_t* out_size);

// The lock of the translated dialogs and templates, whose translation maps are built once per run.
std::mutex& edition_translation_lock();

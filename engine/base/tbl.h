// String tables (.tbl): the numbered texts of the game's data, in their 16-bit and 32-bit forms, and the
// one checked formatter of data texts that callers use as printf formats.
//
// A table is the file's bytes. Loading checks it once: the count is cut to the offsets that fit, and an
// offset that points past the table becomes the table's closing NUL, so `tbl_string` never reads outside
// and a bad entry reads as an empty text.
#pragma once

#include <cstddef>
#include <cstdint>

using StringTable = void;

using TableFileLoader = void* (*)(const char* name, void* buffer, uint32_t* size, int32_t tag_line);

// tbl_load: the table of a file, checked; the loader's fatal error for a missing or empty file.
StringTable* tbl_load(const char* name, TableFileLoader loader, const char* tag, int32_t line);
// tbl_from_bytes: a checked table in a new block of the tagged allocator from bytes in memory.
StringTable* tbl_from_bytes(const void* bytes, uint32_t size, const char* tag);
// tbl_free: frees a table of tbl_load or tbl_from_bytes.
void tbl_free(StringTable* table, const char* tag);
/*
 tbl_string: null for number 0; string n for 1..N; for a number past N one shared empty string. Only the
 low 16 bits of a number count.
*/
const char* tbl_string(const StringTable* table, uint32_t number);
// The count of strings (the 32-bit form's full count).
uint32_t tbl_count(const StringTable* table);
/*
 tbl_load_resolve: loads the table, then rewrites each of the count slots: 0 stays 0, any other value is a
 string number (its low 16 bits) replaced by the text's address (null when those bits are 0).
*/
StringTable* tbl_load_resolve(const char* name, uint64_t* slots, size_t count, TableFileLoader loader,
                              const char* tag, int32_t line);

/*
 format_data_text: formats a text of the game's data as a printf format with the arguments the caller
 names in `conversions` (one letter per argument, in order: 's' text, 'd' int, 'u' unsigned). A data text
 whose conversions differ from those (another type, more of them, '*' or 'n') is copied unformatted,
 since a crafted text would otherwise read arguments that were never passed; so is one whose field width or
 precision is not below size (it would only pad past the buffer), the first such text logged to stderr. The
 output always ends with a NUL within size; the result is the length written.
*/
int format_data_text(char* buffer, size_t size, const char* format, const char* conversions, ...);
// data_text_conversions_match: whether the format asks for exactly the conversions named (or fewer).
bool data_text_conversions_match(const char* format, const char* conversions);

// The small operations on mod rows that the readers, the requirement lists, the mode run and the engine's
// lookups share: a JSON value turned into a row id of a table, a row's name by its id, a row as a JSON
// object, a member of a sound row, and the two ways a value's bytes are stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"

/*
==========
resolve_row_reference

The row id a JSON value names in the table of that name ("units" ... "portraits", or "scripts" for the
compiled animation scripts). A number is truncated and given back as it is, without a range test: every
caller that indexes with the answer tests it against the table's used rows first. Any other kind, or no table,
gives -1. A text names the last new row of that name; a text that names no row of one of the ten tables
notes "<context> names no <table> <text>" and gives -1 (a text no script has gives -1 without a note).
==========
*/
int64_t resolve_row_reference(const char* table, const PortJson& value, const std::string& context);

// row_name_by_id: the name of the first new row of the table with that id; empty for any other id.
std::string row_name_by_id(int table, int32_t id);

// row_as_json: the row of that name (a new row, with its values) as an object into `out`: each column by its
// key, numbers divided by the column's scale (hit points in whole points), texts as texts, and after a column
// that names rows of one of the ten tables a member "<key>_name" with that row's name (null when it has
// none). False for a table that is not one of the ten or a name no row has; mod_error_text stays as it was.
bool row_as_json(const char* table, const std::string& row_name, PortJson* out);

// sound_row_member: the member `key` of the JSON object of the last sound row of that id that has it, the new
// rows searched before the edits; null when none has it or the program's own rules are off.
const PortJson* sound_row_member(int32_t id, std::string_view key);

// store_le_value: the value's low `width` bytes, little-endian, at bytes width * index onward (the vector
// grows to hold them).
void store_le_value(std::vector<uint8_t>& bytes, uint32_t width, size_t index, int64_t value);
// set_text_value: zeroes the value's bytes (its length stays) and copies the text's address into its first
// bytes, at most 8.
void set_text_value(std::span<uint8_t> value, const char* text);

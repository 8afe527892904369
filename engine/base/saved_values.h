// Plain little-endian numbers in saved games, between the compressed blocks of the object tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

bool write_saved_u16(FILE* file, uint32_t value);
bool write_saved_u32(FILE* file, uint32_t value);
bool read_saved_u16(FILE* file, uint32_t* value);
bool read_saved_u32(FILE* file, uint32_t* value);

// write_index_list / read_index_list: a list of record numbers (a free list's order): its count, then the
// numbers as one compressed block (none for an empty list). Reading refuses a count above the limit and a
// short or damaged block; the numbers themselves are the caller's to check.
bool write_index_list(FILE* file, const std::vector<uint32_t>& order);
bool read_index_list(FILE* file, size_t limit, std::vector<uint32_t>& order);

// save_refusal: stores the text for the caller (when it asked for one) and returns false, so that a refusal
// is one line where it happens.
bool save_refusal(std::string* error, const std::string& text);

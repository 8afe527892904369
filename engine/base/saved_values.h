// Plain little-endian numbers in saved games, between the compressed blocks of the object tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

bool write_saved_u16(FILE* file, uint32_t value);
bool write_saved_u32(FILE* file, uint32_t value);
bool read_saved_u16(FILE* file, uint32_t* value);
bool read_saved_u32(FILE* file, uint32_t* value);

// save_refusal: stores the text for the caller (when it asked for one) and returns false, so that a refusal
// is one line where it happens.
bool save_refusal(std::string* error, const std::string& text);

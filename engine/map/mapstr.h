// The map's strings ("STR " and the program's "STRx") and its validation block ("VCOD").
//
// A map keeps one string block; strings are found by 1-based number through an offset table at the block's
// start. Every offset comes from the map file, so a lookup never trusts one: a number outside the table, an
// offset outside the block or a string without its NUL before the block's end gives the empty string.
#pragma once

#include <cstdint>

#include "map/vcod_block.h"

// The loaded block (null when none), its size without the extended form's extra NUL, and its form.
extern uint8_t*      map_strings;
extern uint32_t      map_strings_size;
inline constexpr int kMapStringsClassic  = 0;
inline constexpr int kMapStringsExtended = 1;
int                  map_string_chunk_kind();
void                 set_map_string_chunk_kind(int kind);

void free_map_strings();
// store_map_strings: the body of a strings section becomes the loaded block; false when it cannot be kept.
bool store_map_strings(const uint8_t* body, uint32_t size, int kind);

// The string with that number (taken as 16-bit) of a block: null for 0, else the string or "".
const char* map_string_from_classic_block(const uint8_t* block, uint32_t size, uint32_t number);
const char* map_string_from_extended_block(const uint8_t* block, uint32_t size, uint32_t number);
// get_map_string: the loaded block's string with that number, by its form.
const char* get_map_string(uint32_t number);

// get_map_vcod_block: the built-in block; *length = 1040.
const uint8_t* get_map_vcod_block(uint32_t* length);
// evaluate_vcod_block: the block's 32-bit evaluation over data (its 32-bit words).
uint32_t evaluate_vcod_block(const uint8_t* block, uint32_t block_length, const uint8_t* data,
                             uint32_t data_length);
// map_vcod_agrees: the last header read's block evaluated as the built-in one over its player set-up.
extern bool map_vcod_agrees;

// The rich bases' block of a saved game's state section, written while rich bases are on: the count of rich
// resources (32-bit), their unit indexes (32-bit each), then the flags of unit records 0 .. capacity as one
// compressed block. A saved game is outside input: a count past the capacity, a list naming a unit whose
// flag is not rich, or a block that does not read refuses the restore with its reason and changes nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

bool save_rich_bases(FILE* file, int32_t capacity);
bool load_rich_bases(FILE* file, int32_t capacity, std::string* error);

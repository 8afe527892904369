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
// numbers as one compressed block (none for an empty list). In the form of runs the block holds, after the
// count of runs, each run's first and last number, the numbers between them counting up or down by one: a
// free list as a table's reset links it (and as a game leaves most of it) is a few runs, whatever the
// table's size. Reading refuses a count above the limit, runs that do not add up to the count and a short or
// damaged block; the numbers themselves are the caller's to check.
bool write_index_list(FILE* file, const std::vector<uint32_t>& order, bool runs);
bool read_index_list(FILE* file, size_t limit, std::vector<uint32_t>& order, bool runs);
// index_runs: the list as its runs, each a first and a last number (the form of runs' block);
// index_list_from_runs: the `count` numbers of `run_count` such runs into `order`, false (and `order` empty)
// for more runs than numbers, none for some numbers, or runs that do not add up to the count.
std::vector<uint32_t> index_runs(const std::vector<uint32_t>& order);
bool                  index_list_from_runs(const uint32_t* pairs, size_t run_count, uint32_t count,
                                           std::vector<uint32_t>& order);

// save_refusal: stores the text for the caller (when it asked for one) and returns false, so that a refusal
// is one line where it happens.
bool save_refusal(std::string* error, const std::string& text);

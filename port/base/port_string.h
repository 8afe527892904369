// The base library's string routines: what the classic engine calls in place of the runtime library's.
//
// Every routine is bounded by the size of its destination and never overruns it; sizes count the
// terminator. A missing string or buffer sets the library's last error to ERROR_INVALID_PARAMETER (87) and
// gives a neutral result, because classic callers pass unchecked pointers and expect no crash.
#pragma once

#include <string>
#include <string_view>

#include <cstdarg>
#include <cstdint>

// Size argument of kovel_str_append meaning "the destination's size is not known".
inline constexpr uint32_t KOVEL_SIZE_UNKNOWN = 0x7FFFFFFF;

// kovel_str_hash flag: hash the bytes as they are, without folding case and path separators.
inline constexpr uint32_t KOVEL_HASH_EXACT = 1;

// Copies at most size - 1 bytes and terminates (when size > 0); a cut never leaves half a UTF-8 sequence.
// Returns the number of bytes copied.
uint32_t kovel_str_copy(char* destination, const char* source, uint32_t size);

// Appends to the destination within its whole size (first cutting it at size - 1 unless the size is
// KOVEL_SIZE_UNKNOWN). Returns the new length.
uint32_t kovel_str_append(char* destination, const char* source, uint32_t size);

// The length of the string; 0 for a missing one.
uint32_t kovel_str_len(const char* string);

// printf into the buffer, cut to size - 1 bytes when it does not fit. Returns the length written.
uint32_t kovel_str_printf(char* buffer, uint32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
uint32_t kovel_str_vprintf(char* buffer, uint32_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
// string_printf: printf into a text of its exact length (empty when the format fails).
std::string string_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// clock_text: a length of time as a player reads it on a clock: "M:SS" below an hour, "H:MM:SS" from an
// hour on (a replay's length, the game timer, a mode's countdown).
std::string clock_text(uint64_t seconds);

// Compares at most count bytes; the sign of the result gives the order. A missing string sorts first.
int kovel_str_compare(const char* a, const char* b, uint32_t count);

// Compares at most count bytes without regard to ASCII case; returns exactly -1, 0 or 1.
int kovel_str_compare_i(const char* a, const char* b, uint32_t count);

// The first (kovel_str_chr) or last (kovel_str_find_last) byte equal to c, or null; c = 0 is never found.
const char* kovel_str_chr(const char* string, char c);
char*       kovel_str_chr(char* string, char c);
const char* kovel_str_find_last(const char* string, char c);
char*       kovel_str_find_last(char* string, char c);

// Turns a to z into A to Z in place; returns the string.
char* kovel_str_upper(char* string);

// A non-zero 32-bit hash for the engine's hash tables. Unless flags has KOVEL_HASH_EXACT, case and "/"
// against "\" are folded first, so "units\a.grp" and "UNITS/A.GRP" land in the same bucket. Seed 0 means the
// default seed. Never stored in a file.
uint32_t kovel_str_hash(const char* string, uint32_t flags, uint32_t seed);

// is_picture_file_name: the name ends in ".png", ".webp" or ".tga", in any ASCII case (the pictures Vantrell
// reads; mods name them in their data, below the picture readers).
bool is_picture_file_name(const std::string& name);

// secrets_equal: whether a password or token given by a peer is the one kept, in a time that depends on the
// lengths alone: a comparison that stopped at the first differing byte would tell a peer timing its answers
// how much of its guess was right.
bool secrets_equal(std::string_view given, std::string_view kept);

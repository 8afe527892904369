// Texts that may be in the Korean code page 949 (maps, slot names and replays made on Korean Windows): the
// code page's table, a decoder and a safe cut point that read UTF-8 and, for a Korean map, code page 949
// pairs, the map's Korean-text detector, and the conversion of such mixed text to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "port/base/port_utf8.h"

// The code page's double-byte table: lead bytes 0x81..0xFE, trail bytes 0x41..0xFE, at
// (lead - 0x81) * kCp949Trails + (trail - 0x41); 0 where the pair is undefined (trail gaps included).
inline constexpr int  kCp949Leads  = 126;
inline constexpr int  kCp949Trails = 190;
extern const uint16_t kCp949Table[kCp949Leads * kCp949Trails];

// cp949_pair_code_point: the code point of the pair (lead, trail), 0 when the code page defines none.
uint32_t cp949_pair_code_point(uint8_t lead, uint8_t trail);
// is_hangul_syllable: U+AC00..U+D7A3.
constexpr bool is_hangul_syllable(uint32_t code_point) {
    return code_point >= 0xAC00 && code_point <= 0xD7A3;
}
// unicode_to_cp1252: the Windows-1252 byte of a code point (160..255 as themselves, the 0x80..0x9F byte whose
// character it is), -1 when the code page has none.
int unicode_to_cp1252(uint32_t code_point);

// The Korean-text flag: whether the map read last keeps its texts in code page 949. Set by the detector.
bool korean_text_flag();
void set_korean_text_flag(bool korean);
// detect_korean_strings: sets the flag from a map's string table (16-bit offsets, or 32-bit when wide) and
// clears it when no string reads as Korean. Offsets and the count are bounded by the table's size.
void detect_korean_strings(const uint8_t* table, uint32_t size, bool wide_offsets);

// decode_text_char: the length of the character at text, at least 1 and never past end (a null end reads at
// most four bytes and stops at a NUL): a UTF-8 character with its code point, a code page 949 pair as 2
// while the Korean-text flag is set, any other byte as 1 with the byte's value.
int decode_text_char(const char* text, const char* end, uint32_t* code_point);
// text_cut_point: the end of the last whole character at or before limit, in a NUL-ended text: up to three
// bytes past the limit (never past the NUL) are read to see whether the limit cuts a character.
const char* text_cut_point(const char* text, const char* limit);

// cp949_to_utf8: a UTF-8 copy of text mixing UTF-8, code page 949 Hangul and Windows-1252 bytes; control
// bytes 1..31 are dropped (callers that keep lines split them first), and the copy ends at a NUL.
std::string cp949_to_utf8(std::string_view text);
// utf8_valid_text: the text with every byte that is not part of a well-formed UTF-8 character as U+FFFD.
std::string utf8_valid_text(std::string_view text);
// utf8_cut_size: how many of the text's first bytes are at most `most` bytes without splitting a character
// (a stray byte counts as a character of its own).
size_t utf8_cut_size(std::string_view text, size_t most);
// copy_utf8_cut: the text into a field of `size` bytes, NUL-ended, cut before the character that would not
// fit whole.
void copy_utf8_cut(char* field, size_t size, std::string_view text);

// The classic slot names' texts, read by the HUD and the replays alike: the Korean code page made UTF-8,
// and cuts that fall between UTF-8 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// cp949_to_utf8: valid UTF-8 passes unchanged; any other text is decoded as code page 949, and a byte that
// does not decode becomes U+FFFD.
std::string cp949_to_utf8(std::string_view text);
// utf8_valid_text: the text with every byte that is not part of a well-formed UTF-8 character as U+FFFD.
std::string utf8_valid_text(std::string_view text);
// utf8_cut_size: how many of the text's first bytes are at most `most` bytes without splitting a character
// (a stray byte counts as a character of its own).
size_t utf8_cut_size(std::string_view text, size_t most);
// copy_utf8_cut: the text into a field of `size` bytes, NUL-ended, cut before the character that would not
// fit whole.
void copy_utf8_cut(char* field, size_t size, std::string_view text);

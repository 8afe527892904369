// The locale fonts: an ordered list of fonts beyond the front end's own faces, searched for the first one
// that has a character, so that Japanese, Korean and Chinese texts show. The edition's storage fonts come
// first when its game texts call for one, then the Debian Noto faces read at run time, then fixed Debian
// stand-ins for the Windows fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct stbtt_fontinfo;

enum class LocaleFontKind { storage, resource, windows };

struct LocaleFontCandidate {
    const char*    name;
    LocaleFontKind kind;
};

// The thirteen candidates in their table order.
const std::vector<LocaleFontCandidate>& locale_font_table();
// locale_font_order: the table's indices in search order for the game texts' language and the user's
// language (locale codes such as "jaJP"); equal ranks keep the table's order.
std::vector<int> locale_font_order(const std::string& game_text_language, const std::string& user_language);
// choose_locale_font: the search order for this run's languages, decided once.
const std::vector<int>& choose_locale_font();
// locale_font_path: the Debian file and face family that stand for a resource or Windows candidate (the
// family empty for a file's first face); false for a storage candidate.
bool locale_font_path(int candidate, std::string* path, std::string* family);
// locale_font_for_char: the first candidate in search order that loads and has a glyph for the code point,
// with that glyph's index and the candidate's table index; null when none has it. A candidate is loaded
// once; one that fails is never tried again.
const stbtt_fontinfo* locale_font_for_char(uint32_t code_point, int* glyph, int* candidate = nullptr);

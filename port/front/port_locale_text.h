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

// A glyph in the classic fonts' run-length form: width, height, x and y offsets, then the runs.
struct ClassicLocaleGlyph {
    uint8_t        width     = 0;
    uint8_t        height    = 0;
    uint8_t        x_offset  = 0;
    uint8_t        y_offset  = 0;
    const uint8_t* runs      = nullptr;  // kept for the program's life
    uint32_t       run_bytes = 0;
};
// classic_cjk_glyph: the classic-form glyph of a code point for a font of the height given whose baseline
// lies at the row given, made from the first locale font that has it; false when none has it (remembered, so
// that a missing character is searched for once). Coverage 150 and up is colour 1, 90 colour 2, 50 colour 3;
// a blank pixel below and right of a covered one is the shadow, colour 7.
bool classic_cjk_glyph(int height, int baseline, uint32_t code_point, ClassicLocaleGlyph* glyph);
// set_cjk_squeeze: the horizontal scale of later classic glyphs, percent, held to 50..100.
void set_cjk_squeeze(int percent);
int  cjk_squeeze();
// The locale font searches made so far by classic_cjk_glyph, for seeing that the cache answers.
int classic_cjk_glyph_searches();

// Fonts, the glyph atlas and text: eight TrueType font slots rasterised glyph by glyph with stb_truetype
// into one shared 8-bit atlas of 4,096 x 4,096, filled shelf by shelf; every visible glyph of a text drawn
// becomes a glyph item of the draw list. Texts are UTF-8; a stray byte stands for the code point of its own
// value, so broken text never stops a line.
//
// A slot's font comes from its environment variable (VANTRELL_FONT for every slot but the monospaced one
// when its own is unset), else from the faces built into the program. When the atlas fills, the glyph that
// did not fit keeps its advance (layout does not jump) and the next frame starts the atlas over.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"

inline constexpr int32_t kTrueTypeFontSlots = 8;
inline constexpr int32_t kGlyphAtlasSide    = 4096;

// The slots' roles.
inline constexpr int32_t kFontText        = 0;
inline constexpr int32_t kFontWide        = 1;
inline constexpr int32_t kFontBold        = 2;
inline constexpr int32_t kFontMono        = 3;
inline constexpr int32_t kFontPetch       = 4;
inline constexpr int32_t kFontPetchMedium = 5;
inline constexpr int32_t kFontPetchSemi   = 6;
inline constexpr int32_t kFontPetchBold   = 7;

struct CachedGlyph {
    float   u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas pixels / 4096
    int32_t width = 0, height = 0;           // the bitmap's size
    int32_t xOffset = 0, yOffset = 0;        // the bitmap's top-left from the pen on the baseline, y down
    int32_t glyphIndex = 0;                  // 0: the font has no such glyph
    float   advance    = 0;                  // pixels
    bool    hasBitmap  = false;              // false for blanks and glyphs that did not fit
};

// font_load_all: loads the eight slots, once; every other call loads them first.
void font_load_all();
// font_description: "file PATH", "Vantrell's NAME" or "none" when the slot's font did not load.
std::string font_description(int32_t slot);
// glyph_lookup: the glyph, rasterised into the atlas on its first use at that size; null when neither the
// slot nor slot 0 has a font. A font id of 8 or more means slot 0.
const CachedGlyph* glyph_lookup(int32_t font, int32_t pixel_size, uint32_t code_point);
// font_kerning: the pair's adjustment in pixels (0 when either index is 0 or there is no font).
float font_kerning(int32_t font, int32_t pixel_size, int32_t left, int32_t right);
// font_vmetrics: ascent, descent (negative) and line gap in pixels at the rounded size; without a font
// 0.8 and -0.2 of the size and no gap.
void font_vmetrics(int32_t font, float size, float* ascent, float* descent, float* line_gap);
// text_width: the width of a UTF-8 text at the size with the letter spacing after every character; a
// length of -1 reads up to the NUL.
float text_width(int32_t font, float size, float letter_spacing, const char* text, int32_t length);
// draw_text: one glyph item per visible glyph with its baseline at y, and a bar under the character of
// `underline` (counted in code points; -1 none). Returns the width, as text_width gives it.
float draw_text(float x, float baseline, int32_t font, float size, float letter_spacing,
                const PortColour& colour, const char* text, int32_t length, int32_t underline);
// The layout kit's measure: width and line height of a slice (a line height of 0: the font's own).
struct PortTextSize {
    float width  = 0;
    float height = 0;
};
PortTextSize ui_measure_text(const char* text, int32_t length, int32_t font, float size, float letter_spacing,
                             float line_height);
// font_covers_text: the slot's font (or slot 0's) has every code point above 32 but U+FEFF.
bool font_covers_text(int32_t font, const char* text, int32_t length);
// glyph_bitmap: one glyph's coverage into the caller's buffer, without the atlas; false when empty.
bool glyph_bitmap(int32_t font, float size, uint32_t code_point, std::vector<uint8_t>* out, int32_t* width,
                  int32_t* height);
// utf8_upper: an upper-cased copy for Latin, Greek and Cyrillic letters; other characters stay byte for byte.
std::string utf8_upper(const std::string& text);

// The atlas for the presenter: its pixels (allocated on first use), changed rows and the upload mark.
const uint8_t* glyph_atlas_pixels(int32_t* width, int32_t* height);
bool           glyph_atlas_dirty_rows(int32_t* first, int32_t* count);
void           glyph_atlas_uploaded();
// glyph_atlas_start_over_if_full: at a frame's start, empties the cache and the atlas when it filled during
// the frame before (the whole atlas then counts as changed). True when it did.
bool glyph_atlas_start_over_if_full();
// glyph_atlas_full: the atlas reported itself full and starts over at the next frame.
bool glyph_atlas_full();

// Reloads the slots on the next call (tests that change the environment).
void reload_fonts();

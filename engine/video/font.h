// The engine's bitmap fonts and its text drawing.
//
// A font is a ".fnt" file held whole in memory: a range of character indices, each with a glyph of run bytes
// (five bits of transparent pixels to skip, three bits of an entry of the current colour table). Text
// carries inline control bytes: colour codes, tab, right-align (18) and centre (19) the rest of a line,
// line and form feeds. One text state per process (main thread only) holds the font, the colour table, the
// clip rectangle, the pen, the drawn bounds and the alignment flags.
//
// Every read of a font goes through the checked accessors here: a file from the game data is not trusted,
// so a glyph whose bytes run past the file's end draws only what lies inside it.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct ClassicFont {
    uint32_t size;  // bytes of the file
    uint8_t* bytes;
};

struct FontGlyph {
    uint8_t        width;
    uint8_t        height;
    uint8_t        x_offset;
    uint8_t        y_offset;
    const uint8_t* runs;
    uint32_t       run_bytes;
};

struct TextRect {
    int16_t left;
    int16_t top;
    int16_t right;   // exclusive
    int16_t bottom;  // exclusive
};

inline constexpr uint8_t kTextWrap            = 0x01;
inline constexpr uint8_t kTextCentre          = 0x02;
inline constexpr uint8_t kTextRight           = 0x04;
inline constexpr uint8_t kTextCentreOneLine   = 0x08;
inline constexpr uint8_t kTextNoVertical      = 0x10;
inline constexpr uint8_t kTextCentreVertical  = 0x20;
inline constexpr uint8_t kTextAlignVertical   = 0x40;
inline constexpr uint8_t kTextDefaultFlags    = kTextWrap | kTextNoVertical;
inline constexpr int     kLineSpacing         = 3;
inline constexpr int     kLetterSpacing       = 1;
inline constexpr int     kFontColourTableSize = 192;

extern const ClassicFont* current_font;
extern TextRect           text_clip;
extern int32_t            text_pen_x;
extern int32_t            text_pen_y;
extern TextRect           text_drawn_bounds;
extern uint8_t            text_flags;
extern uint8_t            text_overlay_char;
extern uint8_t            font_colour_tables[kFontColourTableSize];
// The blank after each letter; set_classic_font puts it back to kLetterSpacing.
extern int text_letter_spacing;

// The font slots 0 to 3, which the start-up fills, and which set fills them (0 none, 1 the menus', 2 the
// game's).
inline constexpr int kFontSlots = 4;
extern ClassicFont*  font_slots[kFontSlots];
extern int           loaded_font_set;

// The loader hands back a block of the file and its size, or none.
using FontFileLoader = uint8_t* (*)(const char* path, uint32_t* size);
using FontFileFree   = void (*)(uint8_t* bytes);

/*
 load_font_file: reads "font\<name>.fnt" through the loader and checks its header and glyph table; none
 for a missing or malformed file (the block is then released with release).
*/
ClassicFont* load_font_file(const char* name, FontFileLoader loader, FontFileFree release);
void         free_font(ClassicFont* font, FontFileFree release);
// parse_font: the same check over bytes already in memory (the font keeps pointing at them).
bool parse_font(uint8_t* bytes, uint32_t size, ClassicFont* font);

void set_classic_font(const ClassicFont* font);
void set_classic_text_colour(int code);
// The colour tables from the first 192 pixels of a font colour picture.
void set_font_colour_tables(const uint8_t* pixels);
// The current colour table: its eight palette indices.
const uint8_t* current_text_colours();

// draw_classic_text: draws text as a block in the clip rectangle; the rest that did not fit, or none.
const char* draw_classic_text(int x, int y, const char* text);
int         classic_text_width(const char* text);
int         classic_text_fit(const char* text, int width);
/*
 classic_text_wrap: where the line that starts at text ends within width pixels, breaking after whole words
 (a word wider than the line is cut, taking at least one character), as block drawing breaks it; returns
 where the next line starts (after a line feed) and sets *line_end. Nothing fits without a font.
*/
const char* classic_text_wrap(const char* text, int width, const char** line_end);

bool font_glyph_by_index(const ClassicFont* font, int index, FontGlyph* glyph);
bool font_glyph_of(uint32_t code_point, FontGlyph* glyph);
// The classic glyphs of the locale fonts, for characters a classic font lacks. The front end's text installs
// them at start; until then such characters draw as "?".
struct LocaleGlyphCalls {
    bool (*glyph)(int font_height, int baseline, uint32_t code_point, FontGlyph* glyph);
};
void set_locale_glyph_calls(const LocaleGlyphCalls* calls);

// The horizontal squeeze (percent) of later locale glyphs changed, for text that must fit its control: the
// front end's locale text draws the glyphs it hands back at that width from now on.
struct LocaleGlyphSqueezeSet {
    int percent = 100;
};
enum class LocaleGlyphSqueezeSetPlace {
    locale_text,  // the front end's locale glyphs take the width
    count
};
extern EventList<LocaleGlyphSqueezeSet, LocaleGlyphSqueezeSetPlace> locale_glyph_squeeze_set;
// set_locale_glyph_squeeze: the squeeze of later locale glyphs, for text that must fit its control.
void set_locale_glyph_squeeze(int percent);
// draw_text_run: draws the bytes [begin, end) at the pen (measuring only, when draw is false).
void draw_text_run(const char* begin, const char* end, bool draw);

/*
 * Reads classic font files, then measures, wraps and draws text onto the current 8-bit surface. A
 * block is split into lines, each line is measured to place the pen, and the pen then walks its
 * bytes: control codes change colour or position, the others become glyphs. Font, clip, flags, pen
 * and colour table are globals shared by measuring and drawing. Select a font first, since that
 * resets clip, flags and pen. Measuring and drawing walk the bytes separately, so a change to how
 * a byte counts must be made in both, or lines break and align wrongly.
 */
#include "video/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/base/port_cp949.h"
#include "video/cacheblit.h"
#include "video/vidblit.h"

// Borrowed, not owned. While it is null, measuring gives 0 and no text is drawn.
const ClassicFont* current_font        = nullptr;
int                text_letter_spacing = kLetterSpacing;
// Right and bottom are exclusive; 32767 is the largest value of the 16-bit fields and so leaves
// the text unlimited.
TextRect           text_clip           = {0, 0, 32767, 32767};
int32_t            text_pen_x          = 0;
int32_t            text_pen_y          = 0;
TextRect           text_drawn_bounds;
uint8_t            text_flags        = kTextDefaultFlags;
// The character that, right after a byte 4, is drawn over the text without taking any width; 0
// turns this off.
uint8_t            text_overlay_char = 0;
uint8_t            font_colour_tables[kFontColourTableSize];
ClassicFont*       font_slots[kFontSlots];
int                loaded_font_set = 0;

namespace {

// The table in use and the one before it. Just one step is remembered, so code 1 undoes one colour
// change, not a chain of them.
int current_table = 0;
int saved_table   = 0;

// Byte 4 holds the first glyph index, byte 5 the last, byte 6 the width that tabs and spaces
// derive from, byte 7 the line height. The glyph offsets follow, 4 bytes each.
constexpr int kFontHeaderBytes = 8;

// Put together byte by byte, so neither the machine's byte order nor the alignment of p matters.
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The colour table a code selects, or -1 for a byte that is no colour code.
int table_of_code(int code) {
    // The codes leave out bytes with another use, such as 9, 10, 12, 18 and 19, so each range has
    // its own shift: code 16 gives table 11, code 23 gives table 15. No code gives tables 6, 7 or
    // 22.
    if (code >= 2 && code <= 7) {
        return code - 2;
    }
    if (code == 8) {
        return 8;
    }
    if (code >= 14 && code <= 17) {
        return code - 5;
    }
    if (code >= 21 && code <= 25) {
        return code - 8;
    }
    if (code >= 27 && code <= 30) {
        return code - 9;
    }
    if (code == 31) {
        return 23;
    }
    return -1;
}

// Code 1 has no table of its own, as it goes back to the previous one, so it is tested apart.
bool is_colour_byte(uint8_t b) {
    return b == 1 || table_of_code(b) >= 0;
}

// The left offset counts too: x_offset 1, width 7 and a spacing of 1 move the pen by 9.
int glyph_advance(const FontGlyph& g) {
    return g.x_offset + g.width + text_letter_spacing;
}

// With byte 6 at 12, tab stops lie 24 pixels apart and a space is 6 wide.
int tab_width() {
    return current_font ? 2 * current_font->bytes[6] : 0;
}

int space_width() {
    return current_font ? current_font->bytes[6] / 2 : 0;
}

int line_height() {
    return current_font ? current_font->bytes[7] : 0;
}

// The width of the character at p (its byte length in *length), as every measuring routine counts it.
int char_width(const char* p, const char* end, int* length) {
    const uint8_t b = static_cast<uint8_t>(*p);
    *length         = 1;
    // A fixed width, as the pen isn't known here; run_width moves to the next tab stop instead.
    if (b == 9) {
        return tab_width();
    }
    if (b == 32) {
        return space_width();
    }
    if (b >= 0x80) {
        // A well-formed UTF-8 character, or a code page 949 pair of a Korean map's text, draws as one
        // character; any other byte is its own.
        uint32_t cp = 0;
        *length     = decode_text_char(p, end, &cp);
        FontGlyph g;
        if (*length > 1) {
            return font_glyph_of(cp, &g) ? glyph_advance(g) : 0;
        }
        // A lone high byte is taken as the font's own index, and counts 0 when the font lacks it,
        // with no '?' in its place.
        return font_glyph_by_index(current_font, b, &g) ? glyph_advance(g) : 0;
    }
    // Bytes 0 and 11 may have glyphs of their own; the control bytes that fall through take no
    // width.
    if (b >= 33 || b == 0 || b == 11) {
        FontGlyph g;
        return font_glyph_by_index(current_font, b, &g) ? glyph_advance(g) : 0;
    }
    return 0;
}

// The glyph goes through draw_font_glyph: straight onto the surface when it lies wholly inside the clip,
// else into a box of its own that is then copied clipped (index 0 of the box marks what it left alone).
void paint_glyph(const FontGlyph& g, int x, int y) {
    CBitmap* surface = current_surface;
    if (surface == nullptr || surface->data == nullptr || g.width == 0 || g.height == 0) {
        return;
    }
    // The clip may reach past the surface, so drawing is held to the area where both overlap.
    const int left   = std::max<int>(text_clip.left, 0);
    const int top    = std::max<int>(text_clip.top, 0);
    const int right  = std::min<int>(text_clip.right, surface->width);
    const int bottom = std::min<int>(text_clip.bottom, surface->height);
    if (x >= left && y >= top && x + g.width <= right && y + g.height <= bottom) {
        font_glyph_state = {g.width, g.height, surface->width - g.width, current_text_colours(), g.run_bytes};
        draw_font_glyph(surface->data + static_cast<size_t>(y) * surface->width + x, g.runs);
        return;
    }
    // Width and height of a font file's glyph are single bytes, so the box holds the largest one.
    static uint8_t           box[255 * 255];
    // The box gets colour numbers plus 1 instead of colours. Entry 0 of the table can be drawn
    // too, and has to differ from a pixel that was left alone.
    static constexpr uint8_t kMarks[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memset(box, 0, static_cast<size_t>(g.width) * g.height);
    font_glyph_state = {g.width, g.height, 0, kMarks, g.run_bytes};
    draw_font_glyph(box, g.runs);
    const uint8_t* colours = current_text_colours();
    // The loops start at the first visible row and column: a glyph at y -3 under a top of 0 starts
    // with its row 3.
    for (int r = std::max(top - y, 0); r < g.height && y + r < bottom; ++r) {
        for (int c = std::max(left - x, 0); c < g.width && x + c < right; ++c) {
            const uint8_t mark = box[r * g.width + c];
            if (mark != 0) {
                surface->data[static_cast<size_t>(y + r) * surface->width + x + c] = colours[mark - 1];
            }
        }
    }
}

// The bounds can only widen here, so they must be set back to a point before a new text.
void grow_bounds(int left, int top, int right, int bottom) {
    text_drawn_bounds.left   = static_cast<int16_t>(std::min<int>(text_drawn_bounds.left, left));
    text_drawn_bounds.top    = static_cast<int16_t>(std::min<int>(text_drawn_bounds.top, top));
    text_drawn_bounds.right  = static_cast<int16_t>(std::max<int>(text_drawn_bounds.right, right));
    text_drawn_bounds.bottom = static_cast<int16_t>(std::max<int>(text_drawn_bounds.bottom, bottom));
}

// The width of [p, end) as draw_text_run would move the pen from pen_x (tabs go to their stops).
int run_width(const char* p, const char* end, int pen_x) {
    const int start = pen_x;
    while (p < end) {
        const uint8_t b = static_cast<uint8_t>(*p);
        if (b == 0 || b == 12 || b == 10) {
            break;
        }
        if (b == 9) {
            // Stops count from the clip's left edge, not from the line's start: with stops every
            // 24 pixels and the left at 0, a pen at 30 goes to 48 and a pen at 48 to 72. The
            // minimum of 1 avoids a division by zero when the font's width is 0.
            const int tw = std::max(tab_width(), 1);
            pen_x        = text_clip.left + ((pen_x - text_clip.left) / tw + 1) * tw;
            ++p;
            continue;
        }
        // The pair takes no width, because its glyph is painted over the text that follows it.
        if (b == 4 && p + 1 < end && text_overlay_char != 0 &&
            static_cast<uint8_t>(p[1]) == text_overlay_char) {
            p += 2;
            continue;
        }
        int length = 1;
        pen_x += char_width(p, end, &length);
        p += length;
    }
    return pen_x - start;
}

// Finds the end of the line that starts at p, and where the next line starts.
void break_line(const char* p, const char* text_end, int start_x, bool wrap, const char** line_end,
                const char** next) {
    const int   right = text_clip.right;
    int         pen   = start_x;
    const char* q     = p;
    while (q < text_end) {
        const uint8_t b = static_cast<uint8_t>(*q);
        // The next line's start stays on a 0, and on a 12 below, so that the caller sees it and
        // ends the block. A line feed is stepped over.
        if (b == 0) {
            *line_end = q;
            *next     = q;
            return;
        }
        if (b == 10 || b == 12) {
            *line_end = q;
            *next     = b == 10 ? q + 1 : q;
            return;
        }
        if (wrap) {
            if (b == 13 || b == 18 || b == 19 || b == 26 || is_colour_byte(b) || b < 32) {
                if (b == 9) {
                    pen += run_width(q, q + 1, pen);
                }
                ++q;
                continue;
            }
            if (b == 32) {
                // Added without a check against the right edge, so a space that overflows stays on
                // this line and the next one starts with the word.
                pen += space_width();
                ++q;
                continue;
            }
            // A word runs to the next space or control byte and is taken whole while it fits.
            const char* word_end = q;
            while (word_end<text_end&& static_cast<uint8_t>(*word_end)> 32) {
                ++word_end;
            }
            // With the right edge at 100, the pen at 70 and a word of 40, the line ends before the
            // word.
            const int width = run_width(q, word_end, pen);
            if (pen + width > right) {
                // The pen test also catches a word that has just colour codes before it, which
                // take no width.
                if (q == p || pen == start_x) {
                    // A word wider than the whole line would never fit on any line: cut it where it
                    // overflows rather than loop, always taking at least one character.
                    const int   fit = std::max(classic_text_fit(q, right - pen), 1);
                    const char* cut = q + std::min<long>(fit, word_end - q);
                    *line_end       = cut;
                    *next           = cut;
                    return;
                }
                *line_end = q;
                *next     = q;
                return;
            }
            pen += width;
            q = word_end;
            continue;
        }
        int length = 1;
        if (b == 4 && q + 1 < text_end && text_overlay_char != 0 &&
            static_cast<uint8_t>(q[1]) == text_overlay_char) {
            q += 2;
            continue;
        }
        const int width = b == 9 ? run_width(q, q + 1, pen) : char_width(q, text_end, &length);
        // The edge is exclusive, so a character that ends exactly on it still fits.
        if (pen + width > right) {
            *line_end = q;
            *next     = q;
            // Without wrapping the rest of the line is dropped up to its end, so the next line still
            // starts after the line feed.
            while (*next < text_end && **next != 10 && **next != 12 && **next != 0) {
                ++*next;
            }
            if (*next < text_end && **next == 10) {
                ++*next;
            }
            return;
        }
        pen += width;
        q += length;
    }
    *line_end = q;
    *next     = q;
}

}  // namespace

// Checks that the whole offset table lies in the data: indexes 32 to 255 make 224 entries and need
// 8 + 896 = 904 bytes. The offsets themselves are checked at each lookup. The font keeps the
// pointer, so the bytes must live as long as it does; on failure the font is left unchanged.
bool parse_font(uint8_t* bytes, uint32_t size, ClassicFont* font) {
    if (bytes == nullptr || size < kFontHeaderBytes || bytes[5] < bytes[4]) {
        return false;
    }
    const uint32_t count = uint32_t(bytes[5]) - bytes[4] + 1;
    if (kFontHeaderBytes + 4 * count > size) {
        return false;
    }
    font->bytes = bytes;
    font->size  = size;
    return true;
}

// On success the bytes belong to the font until free_font hands them to its release function. Data
// that fails the check is released here, and every failure gives null.
ClassicFont* load_font_file(const char* name, FontFileLoader loader, FontFileFree release) {
    if (name == nullptr || loader == nullptr) {
        return nullptr;
    }
    char path[300];
    std::snprintf(path, sizeof path, "font\\%s.fnt", name);
    uint32_t size  = 0;
    uint8_t* bytes = loader(path, &size);
    if (bytes == nullptr) {
        return nullptr;
    }
    auto* font = new ClassicFont{};
    if (!parse_font(bytes, size, font)) {
        delete font;
        if (release != nullptr) {
            release(bytes);
        }
        return nullptr;
    }
    return font;
}

// Clears current_font if it points to this font, so later text calls find no font instead of freed
// memory. The release function must match the loader that supplied the bytes.
void free_font(ClassicFont* font, FontFileFree release) {
    if (font == nullptr) {
        return;
    }
    if (current_font == font) {
        current_font = nullptr;
    }
    if (release != nullptr) {
        release(font->bytes);
    }
    delete font;
}

// Set clip, flags and pen after this call, as selecting a font resets them. Null resets just the
// letter spacing and leaves the others as they were.
void set_classic_font(const ClassicFont* font) {
    current_font        = font;
    text_letter_spacing = kLetterSpacing;
    if (font == nullptr) {
        return;
    }
    text_clip         = {0, 0, 32767, 32767};
    text_flags        = kTextDefaultFlags;
    text_pen_x        = 0;
    text_pen_y        = 0;
    text_drawn_bounds = {0, 0, 0, 0};
}

// Codes 2, 3 and 1 in turn end in the table of code 2, and another 1 changes nothing. A number
// that is no colour code is ignored.
void set_classic_text_colour(int code) {
    if (code == 1) {
        current_table = saved_table;
        return;
    }
    const int table = table_of_code(code);
    if (table >= 0) {
        saved_table   = current_table;
        current_table = table;
    }
}

// Null keeps the tables and just sets the selection back to table 0.
void set_font_colour_tables(const uint8_t* pixels) {
    if (pixels != nullptr) {
        std::memcpy(font_colour_tables, pixels, sizeof font_colour_tables);
    }
    current_table = 0;
    saved_table   = 0;
}

// A table is 8 bytes, one per colour number, so table 3 starts at byte 24.
const uint8_t* current_text_colours() {
    return font_colour_tables + 8 * current_table;
}

// Finds the glyph through the offset table: with a first index of 32, 'A' (65) has its entry at 8
// + 4 * 33 = 140. The glyph is filled only when the result is true.
bool font_glyph_by_index(const ClassicFont* font, int index, FontGlyph* glyph) {
    if (font == nullptr || index < font->bytes[4] || index > font->bytes[5]) {
        return false;
    }
    const uint32_t offset = read32(font->bytes + kFontHeaderBytes + 4 * (index - font->bytes[4]));
    // An offset inside the header, such as 0, counts as no glyph. The upper limit leaves room for
    // the glyph's own 4 header bytes.
    if (offset < kFontHeaderBytes || offset > font->size - 4) {
        return false;
    }
    const uint8_t* g = font->bytes + offset;
    glyph->width     = g[0];
    glyph->height    = g[1];
    glyph->x_offset  = g[2];
    glyph->y_offset  = g[3];
    glyph->runs      = g + 4;
    // The runs are limited by the end of the file, not by the glyph's own end; the decoder stops
    // once the last row is full.
    glyph->run_bytes = font->size - offset - 4;
    return true;
}

namespace {
const LocaleGlyphCalls* locale_glyph_calls = nullptr;
}  // namespace

// Constant-initialised: empty before the front end places its listener at start.
constinit EventList<LocaleGlyphSqueezeSet, LocaleGlyphSqueezeSetPlace> locale_glyph_squeeze_set;

// Keeps the pointer and no copy, so the table must stay alive while it is set. Null turns the
// locale glyphs off.
void set_locale_glyph_calls(const LocaleGlyphCalls* calls) {
    locale_glyph_calls = calls;
}

// Nothing is stored here; the percentage just goes to the event's listeners.
void set_locale_glyph_squeeze(int percent) {
    locale_glyph_squeeze_set.raise({percent});
}

// Tries the font's own glyph, then the locale glyphs, then '?'. The result is false only without a
// font or when the '?' is missing as well.
bool font_glyph_of(uint32_t code_point, FontGlyph* glyph) {
    // The Windows-1252 letters 0x80 to 0x9F sit at their old byte values in the classic fonts.
    static constexpr uint16_t kWindows1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    int index = -1;
    // Code points 128 to 159 differ from the font's bytes there and so go through the table, in
    // which U+2019 gives index 146.
    if (code_point < 128 || (code_point >= 160 && code_point <= 255)) {
        index = static_cast<int>(code_point);
    } else {
        for (int i = 0; i < 32; ++i) {
            if (kWindows1252[i] == code_point) {
                index = 128 + i;
                break;
            }
        }
    }
    if (index >= 0 && font_glyph_by_index(current_font, index, glyph)) {
        return true;
    }
    if (current_font == nullptr) {
        return false;
    }
    // A locale glyph takes the classic line's size: the font's height, and the bottom of its "A" as the
    // baseline.
    const int height   = line_height();
    // The fallback for a font without an 'A'.
    int       baseline = height - 2;
    FontGlyph a;
    if (font_glyph_by_index(current_font, 'A', &a)) {
        baseline = a.height + a.y_offset;
    }
    if (locale_glyph_calls != nullptr && locale_glyph_calls->glyph(height, baseline, code_point, glyph)) {
        return true;
    }
    return font_glyph_by_index(current_font, '?', glyph);
}

// Gives the widest line, broken at line feeds alone; clip and wrapping play no part.
int classic_text_width(const char* text) {
    if (text == nullptr || current_font == nullptr) {
        return 0;
    }
    const char* end    = text + std::strlen(text);
    int         line   = 0;
    int         widest = 0;
    for (const char* p = text; p < end;) {
        if (*p == 10) {
            widest = std::max(widest, line);
            line   = 0;
            ++p;
            continue;
        }
        int length = 1;
        line += char_width(p, end, &length);
        p += length;
    }
    return std::max(widest, line);
}

// Counts bytes, not characters, and takes a multi-byte character whole or not at all. The sum
// starts again after a line feed, so the limit applies to each line.
int classic_text_fit(const char* text, int width) {
    if (text == nullptr || current_font == nullptr) {
        return 0;
    }
    const char* end = text + std::strlen(text);
    int         sum = 0;
    const char* p   = text;
    while (p < end) {
        if (*p == 10) {
            sum = 0;
            ++p;
            continue;
        }
        int       length = 1;
        const int w      = char_width(p, end, &length);
        if (sum + w > width) {
            break;
        }
        sum += w;
        p += length;
    }
    return static_cast<int>(p - text);
}

// break_line reads its right edge and tab stops from text_clip, so a clip from 0 to width is put
// in place for the call and the caller's clip restored after it. Without a font the text itself
// comes back, with line_end at its start.
const char* classic_text_wrap(const char* text, int width, const char** line_end) {
    *line_end = text;
    if (text == nullptr || current_font == nullptr) {
        return text;
    }
    const TextRect kept = text_clip;
    text_clip.left      = 0;
    // The clip's fields are 16 bits wide; a width of 40000 would otherwise turn into a negative
    // edge.
    text_clip.right     = static_cast<int16_t>(std::clamp(width, 0, 32767));
    const char* next    = text;
    break_line(text, text + std::strlen(text), 0, true, line_end, &next);
    text_clip = kept;
    return next;
}

// Handles a single line: a line feed is passed over and doesn't move the pen down. Pen and bounds
// move even when draw is false.
void draw_text_run(const char* p, const char* end, bool draw) {
    if (current_font == nullptr) {
        return;
    }
    const char* overlay_at = nullptr;
    int         overlay_x  = 0;
    while (p < end) {
        const uint8_t b = static_cast<uint8_t>(*p);
        if (b == 0 || b == 12) {
            break;
        }
        if (b == 9) {
            text_pen_x += run_width(p, p + 1, text_pen_x);
            ++p;
            continue;
        }
        if (b == 32) {
            text_pen_x += space_width();
            ++p;
            continue;
        }
        if (b == 10 || b == 13 || b == 26) {
            ++p;
            continue;
        }
        // Byte 18 pushes the rest of the line to the right edge, byte 19 centres it in the space
        // left. With the edge at 300, the pen at 100 and a rest of 80, the room is 120, so the pen
        // goes to 220 or 160. Without room it stays.
        if (b == 18 || b == 19) {
            const char* line_end = p + 1;
            while (line_end < end && *line_end != 10 && *line_end != 12 && *line_end != 0) {
                ++line_end;
            }
            const int rest = run_width(p + 1, line_end, text_pen_x);
            const int room = text_clip.right - text_pen_x - rest;
            if (room > 0) {
                text_pen_x += b == 18 ? room : room / 2;
            }
            ++p;
            continue;
        }
        if (b == 4 && p + 1 < end && text_overlay_char != 0 &&
            static_cast<uint8_t>(p[1]) == text_overlay_char) {
            // Only noted here and painted after the loop, so that it lies over the glyphs that
            // follow. A second pair in the same run replaces the first.
            overlay_at = p + 1;
            overlay_x  = text_pen_x;
            set_classic_text_colour(4);
            p += 2;
            continue;
        }
        if (is_colour_byte(b)) {
            // While the code-5 table is current the text keeps it: its callers use it for a marked word.
            if (current_table != table_of_code(5)) {
                set_classic_text_colour(b);
            }
            ++p;
            continue;
        }
        if (b < 32 && b != 11 && b != 20) {
            ++p;
            continue;
        }
        uint32_t   cp     = b;
        int        length = b >= 0x80 ? decode_text_char(p, end, &cp) : 1;
        FontGlyph  g;
        // Multi-byte characters can fall back to locale glyphs or '?', single bytes can't. A
        // character without a glyph leaves the pen where it is.
        const bool found = length > 1 ? font_glyph_of(cp, &g) : font_glyph_by_index(current_font, b, &g);
        if (found) {
            const int gx = text_pen_x + g.x_offset;
            const int gy = text_pen_y + g.y_offset;
            if (draw) {
                paint_glyph(g, gx, gy);
            }
            // Takes the whole glyph box, even the part outside the clip; draw_classic_text cuts
            // the bounds at its end.
            grow_bounds(gx, gy, gx + g.width, gy + g.height);
            text_pen_x += glyph_advance(g);
        }
        p += length;
    }
    if (overlay_at != nullptr && draw) {
        FontGlyph g;
        // Uses the colours current at the end of the run, and moves neither pen nor bounds.
        if (font_glyph_by_index(current_font, static_cast<uint8_t>(*overlay_at), &g)) {
            paint_glyph(g, overlay_x + g.x_offset, text_pen_y + g.y_offset);
        }
    }
}

// Returns null when the text is finished, the text itself when its start lies outside the clip or
// its first line is too high for it, and otherwise the start of the first line left out, from
// which a caller can go on.
const char* draw_classic_text(int x, int y, const char* text) {
    if (text == nullptr || current_font == nullptr) {
        return nullptr;
    }
    CBitmap* surface = current_surface;
    // The narrowed clip stays after the call, until a font is selected or the clip is set again.
    text_clip.left   = std::max<int16_t>(text_clip.left, 0);
    text_clip.top    = std::max<int16_t>(text_clip.top, 0);
    if (surface != nullptr) {
        text_clip.right  = static_cast<int16_t>(std::min<int>(text_clip.right, surface->width));
        text_clip.bottom = static_cast<int16_t>(std::min<int>(text_clip.bottom, surface->height));
    }
    text_drawn_bounds = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x),
                         static_cast<int16_t>(y)};
    const int height  = line_height();
    if (x < text_clip.left || x >= text_clip.right || y < text_clip.top || y + height > text_clip.bottom) {
        return text;
    }
    const char* end   = text + std::strlen(text);
    uint8_t     flags = text_flags;
    if (flags & kTextCentreOneLine) {
        // Centred if it has no line feed and fits between x and the right edge, otherwise wrapped.
        const bool one_line =
            std::strchr(text, 10) == nullptr && classic_text_width(text) <= text_clip.right - x;
        flags = static_cast<uint8_t>(flags | (one_line ? kTextCentre : kTextWrap));
    }
    // Lays the block out once; when drawing is false only the pen and bounds move.
    auto lay_out = [&](int top, bool draw, int* block_height) -> const char* {
        const char* p      = text;
        int         line_y = top;
        int         lines  = 0;
        while (p < end) {
            // A line that would cross the bottom isn't drawn in part but left to the returned
            // rest.
            if (line_y + height > text_clip.bottom) {
                break;
            }
            const char* line_end = nullptr;
            const char* next     = nullptr;
            break_line(p, end, x, flags & kTextWrap, &line_end, &next);
            const int width = run_width(p, line_end, x);
            int       start = x;
            if (flags & kTextCentre) {
                // With x 10, the right edge at 210 and a line of 80, the start is 10 + 60 = 70;
                // right-aligned it would be 140.
                start += std::max(0, (text_clip.right - x - width) / 2);
            } else if (flags & kTextRight) {
                start += std::max(0, text_clip.right - x - width);
            }
            text_pen_x = start;
            text_pen_y = line_y;
            draw_text_run(p, line_end, draw);
            // The block height has spacing between lines but none after the last: 3 lines give 3
            // heights and 2 spacings.
            ++lines;
            line_y += kLineSpacing + height;
            // Byte 12 ends the block as finished, so the text after it isn't returned as left
            // over.
            if (next < end && (*next == 12 || *next == 0)) {
                p = end;
                break;
            }
            if (next == p) {
                break;  // nothing fits at all
            }
            p = next;
        }
        *block_height = lines * (kLineSpacing + height) - (lines > 0 ? kLineSpacing : 0);
        return p < end ? p : nullptr;
    };
    int top = y;
    // The vertical position depends on the block's height, so a first pass measures without
    // painting.
    if (flags & (kTextCentreOneLine | kTextCentreVertical | kTextAlignVertical)) {
        int block = 0;
        lay_out(y, false, &block);
        if (!(flags & kTextNoVertical)) {
            // With y 100, the bottom at 200 and a block of 40, 60 rows are free: the top moves to
            // 130 when centred, else to 160, where the block ends at the clip's bottom.
            const int free_space = std::max(0, text_clip.bottom - (y + block));
            top += (flags & kTextCentreVertical) ? free_space / 2 : free_space;
        }
        // The measuring pass grew the bounds at the old position, so they start again from the new
        // top.
        text_drawn_bounds = {static_cast<int16_t>(x), static_cast<int16_t>(top), static_cast<int16_t>(x),
                             static_cast<int16_t>(top)};
    }
    int         block      = 0;
    const char* rest       = lay_out(top, true, &block);
    // The bounds get a margin of 2 pixels on each side, held inside the clip.
    text_drawn_bounds.left = static_cast<int16_t>(std::max<int>(text_drawn_bounds.left - 2, text_clip.left));
    text_drawn_bounds.top  = static_cast<int16_t>(std::max<int>(text_drawn_bounds.top - 2, text_clip.top));
    text_drawn_bounds.right =
        static_cast<int16_t>(std::min<int>(text_drawn_bounds.right + 2, text_clip.right));
    text_drawn_bounds.bottom =
        static_cast<int16_t>(std::min<int>(text_drawn_bounds.bottom + 2, text_clip.bottom));
    return rest;
}

/*
 * Turns UTF-8 text into glyph quads: font slots are loaded on first use, from files the
 * environment names or from built-in faces, and each glyph is rasterized once per slot, size and
 * code point into one shared 8-bit atlas. Measuring and drawing run through the same loop, which
 * decodes, looks up, kerns and advances, so a measured width matches the drawn one. The caches,
 * the atlas and the slots are file-wide state without locks. The presenter reads the atlas pixels
 * and changed rows, then marks them uploaded; a full atlas is emptied between frames, because
 * items already pushed hold coordinates into it.
 */
#include "port/front/port_fonts.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "port/front/port_locale_text.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

// The faces built into the program (the window kit's, from the free DejaVu fonts).
extern "C" const unsigned char vantrell_font_text[], vantrell_font_text_end[];
extern "C" const unsigned char vantrell_font_bold[], vantrell_font_bold_end[];
extern "C" const unsigned char vantrell_font_mono[], vantrell_font_mono_end[];

namespace {

// The bytes of a loaded face lie either in `owned` or in the program itself. stb_truetype keeps a
// pointer to them in `info` and reads them at every lookup, so `owned` must not change or move
// while the slot is in use.
struct FontSlot {
    std::vector<unsigned char> owned;  // a font file read whole; the built-in faces are borrowed
    const unsigned char*       bytes = nullptr;
    stbtt_fontinfo             info{};
    bool                       loaded     = false;
    // Font units to the em: glyph sizes, advances and kerning are all divided by it. A value of
    // 1000 stands in when the font gives no usable scale.
    float                      unitsPerEm = 1000;
    int                        ascent = 0, descent = 0, lineGap = 0;
    char                       description[96] = "none";
};

// A face as a byte range, `end` being one past the last byte; an empty range counts as no face at
// all.
struct BuiltInFace {
    const char*          name;
    const unsigned char* begin;
    const unsigned char* end;
};

// Each slot's environment variable and the built-in face standing for its family: the named display and
// heading families are not part of Debian, so the wide and heading slots take the closest DejaVu face.
struct SlotSource {
    const char* variable;
    // Used only in the slot's description, not to find the face.
    const char* resource;
    int         face;  // 0 text, 1 bold, 2 monospaced
};
// Indexed by font slot, so the order here must follow the font ids.
constexpr SlotSource kSources[kTrueTypeFontSlots] = {
    {"VANTRELL_FONT", "VANTRELL_FONT_TEXT", 0},
    {"VANTRELL_FONT_WIDE", "VANTRELL_FONT_WIDE", 1},
    {"VANTRELL_FONT_BOLD", "VANTRELL_FONT_BOLD", 1},
    {"VANTRELL_FONT_MONO", "VANTRELL_FONT_MONO", 2},
    {"VANTRELL_FONT_PETCH", "VANTRELL_FONT_PETCH", 0},
    {"VANTRELL_FONT_PETCH_MEDIUM", "VANTRELL_FONT_PETCH_MEDIUM", 0},
    {"VANTRELL_FONT_PETCH_SEMI", "VANTRELL_FONT_PETCH_SEMI", 1},
    {"VANTRELL_FONT_PETCH_BOLD", "VANTRELL_FONT_PETCH_BOLD", 1},
};

// Glyphs are packed left to right on shelves: `cursorX` is the next free column, `shelfTop` the
// row the current shelf starts at and `shelfHeight` its tallest glyph so far. The dirty rows run
// from `dirtyFirst` up to but not including `dirtyEnd`, and -1 means none.
struct GlyphAtlas {
    std::vector<uint8_t> pixels;
    int32_t              cursorX     = 0;
    int32_t              shelfTop    = 0;
    int32_t              shelfHeight = 0;
    int32_t              dirtyFirst  = -1;
    int32_t              dirtyEnd    = -1;
    // Set once a glyph found no room; it stays set until the atlas starts over.
    bool                 full        = false;
};

bool                                      fonts_loaded = false;
FontSlot                                  slots[kTrueTypeFontSlots];
// glyph_lookup hands out pointers to these entries. An unordered_map keeps its elements in place
// when it grows, so they stay valid until the cache is cleared.
std::unordered_map<uint64_t, CachedGlyph> glyph_cache;
std::unordered_map<uint64_t, int>         kerning_cache;  // font units, by slot and the pair's glyphs
GlyphAtlas                                atlas;

BuiltInFace built_in_face(int face) {
    switch (face) {
        case 1:
            return {"bold", vantrell_font_bold, vantrell_font_bold_end};
        case 2:
            return {"mono", vantrell_font_mono, vantrell_font_mono_end};
        default:
            return {"text", vantrell_font_text, vantrell_font_text_end};
    }
}

// An empty file counts as a failure, so a true result means there is at least one byte to parse.
bool read_whole_file(const char* path, std::vector<unsigned char>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && !bytes->empty();
}

// Parses the face in `bytes`, which the slot borrows, and reads its metrics. The caller sets
// `loaded`, so a false result leaves the slot unused.
bool make_font(FontSlot& slot, const unsigned char* bytes) {
    slot.bytes       = bytes;
    // Index 0 picks the first face of a font collection; a plain font file has only that one. The
    // offset is negative when the bytes are no font.
    const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || stbtt_InitFont(&slot.info, bytes, offset) == 0) {
        return false;
    }
    // The scale for a one-pixel em is 1 / units per em, so its inverse recovers the units: 1/2048
    // gives 2048.
    const float per_pixel = stbtt_ScaleForMappingEmToPixels(&slot.info, 1.0f);
    slot.unitsPerEm       = per_pixel > 0 ? 1.0f / per_pixel : 1000.0f;
    stbtt_GetFontVMetrics(&slot.info, &slot.ascent, &slot.descent, &slot.lineGap);
    return true;
}

// Tries the override file first and then the built-in face, so an unreadable or invalid file still
// leaves a usable font.
void load_slot(int32_t index) {
    FontSlot& slot    = slots[index];
    slot              = FontSlot{};
    const char* value = std::getenv(kSources[index].variable);
    if (value == nullptr && index != kFontText && index != kFontMono) {
        // One override changes every face but the monospaced one.
        value = std::getenv("VANTRELL_FONT");
    }
    // A variable that is set but empty selects the built-in face, and as it is not null it also
    // keeps VANTRELL_FONT from applying to that slot.
    if (value != nullptr && value[0] != '\0' && read_whole_file(value, &slot.owned)) {
        if (make_font(slot, slot.owned.data())) {
            slot.loaded = true;
            std::snprintf(slot.description, sizeof slot.description, "file %s", value);
            return;
        }
        slot.owned.clear();
    }
    const BuiltInFace face = built_in_face(kSources[index].face);
    if (face.end > face.begin && make_font(slot, face.begin)) {
        slot.loaded = true;
        std::snprintf(slot.description, sizeof slot.description, "Vantrell's %s", kSources[index].resource);
        return;
    }
    std::snprintf(slot.description, sizeof slot.description, "none");
}

// The slot a font id draws with: its own when loaded, else slot 0's; null when neither loaded.
FontSlot* slot_for(int32_t font) {
    // Loading happens here on demand, so callers need no set-up call; after the first time it is
    // only a flag test.
    font_load_all();
    const int32_t index = font >= 0 && font < kTrueTypeFontSlots ? font : 0;
    if (slots[index].loaded) {
        return &slots[index];
    }
    return slots[0].loaded ? &slots[0] : nullptr;
}

// Packs the slot into the top 8 bits, the pixel size into the next 24 and the code point into the
// low 32. Slot 1, size 16 and 'A' (0x41) give 0x0100001000000041.
uint64_t glyph_key(int32_t slot, int32_t pixel_size, uint32_t code_point) {
    return uint64_t(uint32_t(slot) & 0xFF) << 56 | uint64_t(uint32_t(pixel_size) & 0xFFFFFF) << 32 |
           code_point;
}

void ensure_atlas() {
    if (atlas.pixels.empty()) {
        atlas.pixels.assign(size_t(kGlyphAtlasSide) * size_t(kGlyphAtlasSide), 0);
    }
}

// Widens the one dirty range to take in the new rows. Rows 0 to 12 followed by 40 to 50 become 0
// to 50, unchanged rows between them included.
void mark_rows(int32_t first, int32_t end) {
    atlas.dirtyFirst = atlas.dirtyFirst < 0 ? first : std::min(atlas.dirtyFirst, first);
    atlas.dirtyEnd   = std::max(atlas.dirtyEnd, end);
}

// The bitmap box of a glyph from its outline's points, control points included.
struct GlyphBox {
    int32_t x0 = 0, y0 = 0, width = 0, height = 0;
};
// Also hands the outline back through `vertices`, which the caller must release with
// stbtt_FreeShape. A glyph without an outline, such as a space, gives a box of 0 x 0.
GlyphBox outline_box(const stbtt_fontinfo& info, int glyph, float scale, stbtt_vertex** vertices,
                     int* count) {
    GlyphBox box;
    *count = stbtt_GetGlyphShape(&info, glyph, vertices);
    if (*count <= 0 || *vertices == nullptr) {
        return box;
    }
    int  min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
    auto take = [&](int x, int y) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    };
    for (int i = 0; i < *count; ++i) {
        const stbtt_vertex& v = (*vertices)[i];
        take(v.x, v.y);
        // A curve stays within the hull of its end and control points, so including the control
        // points can make the box larger than the ink but cannot cut the glyph.
        if (v.type == STBTT_vcurve || v.type == STBTT_vcubic) {
            take(v.cx, v.cy);
        }
        if (v.type == STBTT_vcubic) {
            take(v.cx1, v.cy1);
        }
    }
    box.x0        = int32_t(std::floor(float(min_x) * scale));
    // Font y grows upwards and bitmap y downwards, so the highest point gives the top row. At
    // scale 1/64, y from -100 to 700 gives y0 = floor(-10.94) = -11 and y1 = ceil(1.56) = 2, a
    // height of 13.
    box.y0        = int32_t(std::floor(-float(max_y) * scale));
    const auto x1 = int32_t(std::ceil(float(max_x) * scale));
    const auto y1 = int32_t(std::ceil(-float(min_y) * scale));
    box.width     = std::max(0, x1 - box.x0);
    box.height    = std::max(0, y1 - box.y0);
    return box;
}

void report_full_atlas() {
    // The flag keeps this to one log line each time the atlas fills, however many glyphs find no
    // room.
    if (!atlas.full) {
        atlas.full = true;
        SDL_Log("ui: the glyph atlas is full; it starts over at the next frame");
    }
}

// The decoding loop texts share: the code point at *at (advancing it), 0 at the end.
uint32_t next_code_point(const char* text, int32_t end, int32_t* at) {
    if (*at >= end) {
        return 0;
    }
    const auto lead = static_cast<uint8_t>(text[(*at)++]);
    int        more = 0;
    uint32_t   cp   = lead;
    // The lead byte tells how many continuation bytes follow and holds the top bits. For C3 A9,
    // the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9.
    if (lead >= 0xF0) {
        more = 3;
        cp   = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        cp   = lead & 0x0F;
    } else if (lead >= 0xC0) {
        more = 1;
        cp   = lead & 0x1F;
    } else {
        return lead;  // plain, or a stray continuation byte standing for itself
    }
    for (int i = 0; i < more && *at < end; ++i) {
        const auto next = static_cast<uint8_t>(text[*at]);
        // A sequence cut short ends here without consuming the offending byte, which then starts
        // the next code point.
        if (next < 0x80 || next > 0xBF) {
            break;
        }
        cp = cp << 6 | (next & 0x3F);
        ++*at;
    }
    return cp;
}

// A negative length means NUL-terminated text; null text reads as empty whatever the length.
int32_t text_end(const char* text, int32_t length) {
    if (text == nullptr) {
        return 0;
    }
    return length < 0 ? static_cast<int32_t>(std::strlen(text)) : length;
}

// The loop measuring and drawing share; `draw` false only measures.
float walk_text(float x, float baseline, int32_t font, float size, float spacing, const PortColour* colour,
                const char* text, int32_t length, int32_t underline) {
    const int32_t end    = text_end(text, length);
    // Glyphs are rasterized at whole pixel sizes, so sizes 15.6 and 16.2 share the same cached
    // glyphs.
    const auto    pixels = static_cast<int32_t>(std::lround(size));
    float         pen    = 0;
    int32_t       prev   = 0;
    int32_t       at     = 0;
    // `index` counts code points, not bytes, and includes those without a glyph; `underline`
    // refers to this count, so -1 matches nothing.
    for (int32_t index = 0;; ++index) {
        const uint32_t cp = next_code_point(text, end, &at);
        // A NUL byte decodes to 0 as well, so text stops there even when `length` reaches further.
        if (cp == 0) {
            break;
        }
        const CachedGlyph* glyph = glyph_lookup(font, pixels, cp);
        if (glyph == nullptr) {
            continue;
        }
        if (prev != 0) {
            pen += font_kerning(font, pixels, prev, glyph->glyphIndex);
        }
        prev = glyph->glyphIndex;
        // A null colour means measure only. The lookup above has still rasterized the glyph, so
        // measuring text also fills the atlas.
        if (colour != nullptr) {
            // The pen keeps its fraction and only the drawn position is rounded, so rounding
            // errors do not add up along the line.
            const float px = std::round(x + pen);
            if (glyph->hasBitmap) {
                PortDrawItem* item =
                    draw_push_item(px + float(glyph->xOffset), std::round(baseline) + float(glyph->yOffset),
                                   float(glyph->width), float(glyph->height), *colour, kUiGlyph);
                item->uv[0] = glyph->u0;
                item->uv[1] = glyph->v0;
                item->uv[2] = glyph->u1;
                item->uv[3] = glyph->v1;
            }
            // At size 20 the underline lies 4 pixels below the baseline and is 2 thick; small
            // sizes keep at least 1 pixel.
            if (index == underline) {
                draw_fill_rect(px, std::round(baseline) + std::round(0.2f * size), std::round(glyph->advance),
                               std::max(1.0f, std::round(0.09f * size)), *colour, 0);
            }
        }
        // Spacing follows the last glyph too, so the returned width includes it.
        pen += glyph->advance + spacing;
    }
    return pen;
}

// Writes a code point as UTF-8.
void append_utf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The upper-case letter, or the code point itself; 0 for ß, which becomes two letters.
uint32_t upper_of(uint32_t cp) {
    // Many ranges map by a fixed distance: 'a' (97) to 'A' (65) is 32.
    if (cp >= 'a' && cp <= 'z') {
        return cp - 32;
    }
    // 0xF7 is the division sign, which sits among the Latin-1 small letters but has no capital.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
        return cp - 32;
    }
    if (cp == 0xDF) {
        return 0;
    }
    if (cp == 0xFF) {
        return 0x178;
    }
    if (cp == 0x131) {
        return 'I';
    }
    if (cp == 0x17F) {
        return 'S';
    }
    // In these ranges a capital is even and its small letter is the odd number after it: 0x101
    // becomes 0x100. The ranges leave out 0x138 and 0x149, which do not fit the pairs.
    if ((cp >= 0x100 && cp <= 0x130) || (cp >= 0x132 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) {
        return (cp & 1) != 0 ? cp - 1 : cp;
    }
    // Here the pairs start on odd numbers instead: 0x13A becomes 0x139.
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) {
        return (cp & 1) == 0 ? cp - 1 : cp;
    }
    // Final sigma shares its capital with the ordinary one. It must be tested before the range
    // below, where subtracting 32 would give 0x3A2, which is no letter.
    if (cp == 0x3C2) {
        return 0x3A3;
    }
    if (cp >= 0x3B1 && cp <= 0x3C9) {
        return cp - 32;
    }
    if (cp >= 0x430 && cp <= 0x44F) {
        return cp - 32;
    }
    if (cp >= 0x450 && cp <= 0x45F) {
        return cp - 80;
    }
    return cp;
}

}  // namespace

void font_load_all() {
    if (fonts_loaded) {
        return;
    }
    fonts_loaded = true;
    for (int32_t i = 0; i < kTrueTypeFontSlots; ++i) {
        load_slot(i);
    }
}

// The next use reads the environment and the files again. Both caches must go, since their glyph
// indices and metrics belong to the old faces. The atlas keeps its pixels and packing position, so
// new glyphs go in after the old ones.
void reload_fonts() {
    fonts_loaded = false;
    glyph_cache.clear();
    kerning_cache.clear();
}

std::string font_description(int32_t slot) {
    font_load_all();
    if (slot < 0 || slot >= kTrueTypeFontSlots || !slots[slot].loaded) {
        return "none";
    }
    return slots[slot].description;
}

// Finds the cached glyph or makes it, whatever the outcome: blank glyphs and those that found no
// room are cached too, without a bitmap. Returns null only when no font is loaded.
const CachedGlyph* glyph_lookup(int32_t font, int32_t pixel_size, uint32_t code_point) {
    FontSlot* slot = slot_for(font);
    if (slot == nullptr) {
        return nullptr;
    }
    const int32_t  slot_index = font >= 0 && font < kTrueTypeFontSlots ? font : 0;
    const uint64_t key        = glyph_key(slot_index, pixel_size, code_point);
    if (auto found = glyph_cache.find(key); found != glyph_cache.end()) {
        return &found->second;
    }
    ensure_atlas();
    const stbtt_fontinfo* info  = &slot->info;
    float                 upem  = slot->unitsPerEm;
    int                   index = stbtt_FindGlyphIndex(info, int(code_point));
    // Index 0 is the font's missing-glyph shape. Only code points beyond ASCII go on to the locale
    // fonts; if those lack the character too, the missing-glyph shape is drawn.
    if (index == 0 && code_point > 127) {
        int                   other       = 0;
        const stbtt_fontinfo* locale_font = locale_font_for_char(code_point, &other);
        if (locale_font != nullptr && other != 0) {
            info  = locale_font;
            index = other;
            // The glyph now comes from another face, so the scale must use that face's units.
            upem  = 1.0f / stbtt_ScaleForMappingEmToPixels(info, 1.0f);
        }
    }
    CachedGlyph glyph;
    glyph.glyphIndex    = index;
    const float scale   = float(pixel_size) / upem;
    int         advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
    glyph.advance           = float(advance) * scale;
    stbtt_vertex*  vertices = nullptr;
    int            count    = 0;
    const GlyphBox box      = outline_box(*info, index, scale, &vertices, &count);
    glyph.xOffset           = box.x0;
    glyph.yOffset           = box.y0;
    if (box.width > 0 && box.height > 0) {
        // One spare column and row keep neighbouring glyphs apart. When a shelf is out of width
        // the next starts below its tallest glyph: top 0 and height 20 put it at row 21.
        if (atlas.cursorX + box.width + 1 > kGlyphAtlasSide) {
            atlas.shelfTop += atlas.shelfHeight + 1;
            atlas.cursorX     = 0;
            atlas.shelfHeight = 0;
        }
        if (atlas.shelfTop + box.height + 1 <= kGlyphAtlasSide && box.width + 1 <= kGlyphAtlasSide) {
            stbtt__bitmap bitmap;
            bitmap.w      = box.width;
            bitmap.h      = box.height;
            // The bitmap is a window into the atlas, so its stride is the atlas's width and the
            // rasterizer writes in place.
            bitmap.stride = kGlyphAtlasSide;
            bitmap.pixels =
                atlas.pixels.data() + size_t(atlas.shelfTop) * kGlyphAtlasSide + size_t(atlas.cursorX);
            // The box offsets place the outline's top left corner at the window's origin, so the
            // box must come from the same scale. The 1 before the last argument flips y to run
            // downwards.
            stbtt_Rasterize(&bitmap, 0.35f, vertices, count, scale, scale, 0, 0, box.x0, box.y0, 1, nullptr);
            glyph.u0        = float(atlas.cursorX) / float(kGlyphAtlasSide);
            glyph.v0        = float(atlas.shelfTop) / float(kGlyphAtlasSide);
            glyph.u1        = float(atlas.cursorX + box.width) / float(kGlyphAtlasSide);
            glyph.v1        = float(atlas.shelfTop + box.height) / float(kGlyphAtlasSide);
            glyph.width     = box.width;
            glyph.height    = box.height;
            glyph.hasBitmap = true;
            mark_rows(atlas.shelfTop, atlas.shelfTop + box.height);
            atlas.cursorX += box.width + 1;
            atlas.shelfHeight = std::max(atlas.shelfHeight, box.height);
        } else {
            // The glyph keeps its advance, so the layout holds while the glyph itself is not
            // drawn. Being cached, it is not tried again until the cache is cleared.
            report_full_atlas();
        }
    }
    stbtt_FreeShape(info, vertices);
    return &glyph_cache.emplace(key, glyph).first->second;
}

// Pixels to add between two glyph indices: -50 units in a 1000-unit face at size 20 give -1. Glyph
// 0 on either side gives no kerning.
float font_kerning(int32_t font, int32_t pixel_size, int32_t left, int32_t right) {
    FontSlot* slot = slot_for(font);
    if (slot == nullptr || left == 0 || right == 0) {
        return 0;
    }
    // Asking the font walks its pair tables (GPOS lookups, or a binary search of the kern table) for every
    // pair of every line drawn; a pair's adjustment in font units never changes, so it is asked once.
    const uint64_t key = uint64_t(slot - slots) << 48 | uint64_t(uint32_t(left) & 0xFFFFFF) << 24 |
                         (uint32_t(right) & 0xFFFFFF);
    auto found = kerning_cache.find(key);
    if (found == kerning_cache.end()) {
        found = kerning_cache.emplace(key, stbtt_GetGlyphKernAdvance(&slot->info, left, right)).first;
    }
    return float(found->second) * float(pixel_size) / slot->unitsPerEm;
}

void font_vmetrics(int32_t font, float size, float* ascent, float* descent, float* line_gap) {
    const FontSlot* slot = slot_for(font);
    if (slot == nullptr) {
        *ascent   = 0.8f * size;
        *descent  = -0.2f * size;
        *line_gap = 0;
        return;
    }
    // Rounds the size as walk_text does, so line metrics fit the glyphs drawn. Descent is
    // negative, below the baseline.
    const float scale = std::round(size) / slot->unitsPerEm;
    *ascent           = float(slot->ascent) * scale;
    *descent          = float(slot->descent) * scale;
    *line_gap         = float(slot->lineGap) * scale;
}

float text_width(int32_t font, float size, float letter_spacing, const char* text, int32_t length) {
    return walk_text(0, 0, font, size, letter_spacing, nullptr, text, length, -1);
}

float draw_text(float x, float baseline, int32_t font, float size, float letter_spacing,
                const PortColour& colour, const char* text, int32_t length, int32_t underline) {
    return walk_text(x, baseline, font, size, letter_spacing, &colour, text, length, underline);
}

PortTextSize ui_measure_text(const char* text, int32_t length, int32_t font, float size, float letter_spacing,
                             float line_height) {
    PortTextSize measured;
    measured.width = text_width(font, std::round(size), letter_spacing, text, length);
    // A given line height is taken as it is; 0 asks for the font's own, rounded up. Ascent 18.6,
    // descent -4.7 and no gap give 24.
    if (line_height != 0) {
        measured.height = line_height;
    } else {
        float ascent = 0, descent = 0, gap = 0;
        font_vmetrics(font, size, &ascent, &descent, &gap);
        measured.height = std::ceil(ascent - descent + gap);
    }
    return measured;
}

// Tests the slot's own face without the locale fonts glyph_lookup can turn to, so false does not
// mean the text cannot be drawn. Empty text counts as covered.
bool font_covers_text(int32_t font, const char* text, int32_t length) {
    const FontSlot* slot = slot_for(font);
    if (slot == nullptr) {
        return false;
    }
    const int32_t end = text_end(text, length);
    int32_t       at  = 0;
    for (uint32_t cp = next_code_point(text, end, &at); cp != 0; cp = next_code_point(text, end, &at)) {
        // Control characters, spaces and the byte order mark need no visible glyph, so their
        // absence is ignored.
        if (cp > 32 && cp != 0xFEFF && stbtt_FindGlyphIndex(&slot->info, int(cp)) == 0) {
            return false;
        }
    }
    return true;
}

// Rasterizes one glyph into the caller's own tightly packed buffer, bypassing the cache and the
// atlas. A missing or blank glyph gives false with a size of 0 x 0, and `out` is then left as it
// was.
bool glyph_bitmap(int32_t font, float size, uint32_t code_point, std::vector<uint8_t>* out, int32_t* width,
                  int32_t* height) {
    const FontSlot* slot = slot_for(font);
    *width = *height = 0;
    if (slot == nullptr || out == nullptr) {
        return false;
    }
    const int index = stbtt_FindGlyphIndex(&slot->info, int(code_point));
    if (index == 0) {
        return false;
    }
    const float    scale    = std::round(size) / slot->unitsPerEm;
    stbtt_vertex*  vertices = nullptr;
    int            count    = 0;
    const GlyphBox box      = outline_box(slot->info, index, scale, &vertices, &count);
    if (box.width <= 0 || box.height <= 0) {
        stbtt_FreeShape(&slot->info, vertices);
        return false;
    }
    out->assign(size_t(box.width) * size_t(box.height), 0);
    stbtt__bitmap bitmap;
    bitmap.w      = box.width;
    bitmap.h      = box.height;
    bitmap.stride = box.width;
    bitmap.pixels = out->data();
    stbtt_Rasterize(&bitmap, 0.35f, vertices, count, scale, scale, 0, 0, box.x0, box.y0, 1, nullptr);
    stbtt_FreeShape(&slot->info, vertices);
    *width  = box.width;
    *height = box.height;
    return true;
}

// The result can be longer than the input in letters: "straße" becomes "STRASSE".
std::string utf8_upper(const std::string& text) {
    std::string   out;
    const int32_t end = static_cast<int32_t>(text.size());
    int32_t       at  = 0;
    while (at < end) {
        const int32_t  from = at;
        const uint32_t cp   = next_code_point(text.data(), end, &at);
        if (cp == 0) {
            // A NUL inside the string is copied like any unchanged character.
            at = std::max(at, from + 1);
            out.append(text, size_t(from), size_t(at - from));
            continue;
        }
        const uint32_t upper = upper_of(cp);
        if (upper == 0) {
            out += "SS";
        } else if (upper == cp) {
            // Copies the original bytes rather than encoding again, so a malformed sequence
            // without a capital passes through unaltered.
            out.append(text, size_t(from), size_t(at - from));
        } else {
            append_utf8(&out, upper);
        }
    }
    return out;
}

const uint8_t* glyph_atlas_pixels(int32_t* width, int32_t* height) {
    ensure_atlas();
    *width  = kGlyphAtlasSide;
    *height = kGlyphAtlasSide;
    return atlas.pixels.data();
}

// Reports the range without clearing it: the same rows come back until glyph_atlas_uploaded is
// called. On false the outputs are not written.
bool glyph_atlas_dirty_rows(int32_t* first, int32_t* count) {
    if (atlas.dirtyFirst < 0 || atlas.dirtyEnd <= atlas.dirtyFirst) {
        return false;
    }
    *first = atlas.dirtyFirst;
    *count = atlas.dirtyEnd - atlas.dirtyFirst;
    return true;
}

void glyph_atlas_uploaded() {
    atlas.dirtyFirst = -1;
    atlas.dirtyEnd   = -1;
}

bool glyph_atlas_full() {
    return atlas.full;
}

// Must run when no pushed item still needs the old glyphs, as their coordinates would show blank
// or different pixels. Pointers from glyph_lookup end here too. Kerning stays, being in font units
// and independent of the atlas.
bool glyph_atlas_start_over_if_full() {
    if (!atlas.full) {
        return false;
    }
    atlas.full = false;
    glyph_cache.clear();
    std::fill(atlas.pixels.begin(), atlas.pixels.end(), uint8_t{0});
    atlas.cursorX     = 0;
    atlas.shelfTop    = 0;
    atlas.shelfHeight = 0;
    // The cleared pixels must reach the GPU as well, or old glyphs would linger in its copy
    // between the new ones.
    mark_rows(0, kGlyphAtlasSide);
    return true;
}

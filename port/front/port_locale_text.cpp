/*
 * Finds a font that holds a given character and turns that character into a small run-coded bitmap
 * with a drop shadow. A fixed table of candidates is ranked once by the two languages, and the
 * character lookup walks that ranking, loading a font only when it is reached. The glyph maker
 * asks this lookup for a face, rasterizes the outline and stores header and runs in a cache keyed
 * by size, baseline, squeeze and character. Loaded fonts, the squeeze and the cache are shared
 * static state without locks, so calls must stay on one thread.
 */
#include "port/front/port_locale_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "port/base/port_locale.h"
#include "port/data/port_casc.h"
#include "port/data/port_game_locale.h"

// Each user of the reader keeps its own copy, as the rest of the tree does; the font records it makes are
// the same structure the others read.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace {

// A candidate is known everywhere by its index here: the load slots use the same index, and the
// path table starts at index 4, after the storage entries. Reordering or adding a row means
// changing both of those as well.
const std::vector<LocaleFontCandidate> kTable = {
    {"font\\Kostar.ttf", LocaleFontKind::storage},
    {"font\\bl.ttf", LocaleFontKind::storage},
    {"font\\UDTypos58B_P_H.ttf", LocaleFontKind::storage},
    {"font\\arudjingxiheiu20_b.ttf", LocaleFontKind::storage},
    {"VANTRELL_FONT_NOTO", LocaleFontKind::resource},
    {"VANTRELL_FONT_NOTO_JP", LocaleFontKind::resource},
    {"VANTRELL_FONT_NOTO_KR", LocaleFontKind::resource},
    {"VANTRELL_FONT_NOTO_SC", LocaleFontKind::resource},
    {"VANTRELL_FONT_NOTO_TC", LocaleFontKind::resource},
    {"malgun.ttf", LocaleFontKind::windows},
    {"seguisym.ttf", LocaleFontKind::windows},
    {"msyh.ttc", LocaleFontKind::windows},
    {"msgothic.ttc", LocaleFontKind::windows},
};

constexpr const char* kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
constexpr const char* kNotoCjk  = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// info points into bytes rather than copying them, so bytes must not be resized or released while
// info is in use.
struct LoadedFont {
    bool                 tried = false;
    bool                 ok    = false;
    std::vector<uint8_t> bytes;
    stbtt_fontinfo       info{};
};

// Main thread only; kept for the program's life, as the glyph lookups hold on to the records.
LoadedFont loaded[13];

// Leaves bytes untouched when the file cannot be opened or a read fails. An empty file also counts
// as failure.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t              chunk[65536];
    size_t               n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.insert(data.end(), chunk, chunk + n);
    }
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (ok) {
        bytes = std::move(data);
    }
    return ok && !bytes.empty();
}

// Fills the slot from game storage or from a file on disk, then prepares the face. A failure in
// preparing it releases the bytes, so an unusable font holds no memory.
bool load(int candidate, LoadedFont& font) {
    // Negative means no face chosen yet. It stays so for storage fonts and when the family name is
    // not found in the collection, and both then fall back to the first face.
    int offset = -1;
    if (kTable[size_t(candidate)].kind == LocaleFontKind::storage) {
        if (!casc_available()) {
            return false;
        }
        uint64_t size = 0;
        void*    data = casc_load_file(kTable[size_t(candidate)].name, &size);
        if (data == nullptr) {
            return false;
        }
        font.bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        casc_free(data);
    } else {
        std::string path, family;
        if (!locale_font_path(candidate, &path, &family) || !read_file(path, font.bytes)) {
            return false;
        }
        if (!family.empty()) {
            // Each Noto resource is its own face of the collection, not the collection's first.
            offset = stbtt_FindMatchingFont(font.bytes.data(), family.c_str(), STBTT_MACSTYLE_NONE);
        }
    }
    if (offset < 0) {
        offset = stbtt_GetFontOffsetForIndex(font.bytes.data(), 0);
    }
    if (offset < 0 || !stbtt_InitFont(&font.info, font.bytes.data(), offset)) {
        font.bytes.clear();
        font.bytes.shrink_to_fit();
        return false;
    }
    return true;
}

}  // namespace

const std::vector<LocaleFontCandidate>& locale_font_table() {
    return kTable;
}

// Returns every table index, best first. With game text zhTW and user language koKR the ranks give
// 3, 0, 1, 2, 4, 6, 5, 7, 8, then 9 to 12.
std::vector<int> locale_font_order(const std::string& game_text_language, const std::string& user_language) {
    const char* storage  = game_text_language == "jaJP"             ? "font\\UDTypos58B_P_H.ttf"
                           : game_text_language.rfind("zh", 0) == 0 ? "font\\arudjingxiheiu20_b.ttf"
                                                                    : nullptr;
    const char* resource = user_language == "jaJP"   ? "VANTRELL_FONT_NOTO_JP"
                           : user_language == "koKR" ? "VANTRELL_FONT_NOTO_KR"
                           : user_language == "zhCN" ? "VANTRELL_FONT_NOTO_SC"
                           : user_language == "zhTW" ? "VANTRELL_FONT_NOTO_TC"
                                                     : nullptr;
    auto        rank     = [&](int i) {
        const LocaleFontCandidate& c = kTable[size_t(i)];
        switch (c.kind) {
            case LocaleFontKind::storage:
                return storage != nullptr && std::strcmp(c.name, storage) == 0 ? 0 : 1;
            case LocaleFontKind::resource:
                if (std::strcmp(c.name, "VANTRELL_FONT_NOTO") == 0) {
                    return 2;
                }
                return resource != nullptr && std::strcmp(c.name, resource) == 0 ? 3 : 4;
            case LocaleFontKind::windows:
                break;
        }
        return 5;
    };
    std::vector<int> order(kTable.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = int(i);
    }
    // The sort must be stable: many candidates share a rank, and table order decides between them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
    return order;
}

// The languages are read at the first call only, and that order then holds until the program ends.
const std::vector<int>& choose_locale_font() {
    static const std::vector<int> order = locale_font_order(get_game_text_locale(), get_text_language());
    return order;
}

// Answers only for candidates 4 and up, since storage fonts have no path. Candidate 6 reads row 2,
// the Korean face of the collection. Both pointers must be valid, and they are left unwritten on
// false.
bool locale_font_path(int candidate, std::string* path, std::string* family) {
    static const struct {
        const char* path;
        const char* family;
    } kFiles[] = {
        {kNotoSans, ""},
        {kNotoCjk, "Noto Sans CJK JP"},
        {kNotoCjk, "Noto Sans CJK KR"},
        {kNotoCjk, "Noto Sans CJK SC"},
        {kNotoCjk, "Noto Sans CJK TC"},
        {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", ""},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ""},
        {kNotoCjk, ""},
        {kNotoCjk, ""},
    };
    if (candidate < 4 || candidate >= int(kTable.size())) {
        return false;
    }
    *path   = kFiles[candidate - 4].path;
    *family = kFiles[candidate - 4].family;
    return true;
}

// Returns the first face in the ranking that has the character, or null with glyph set to 0 and
// candidate left as it was. A character that no font has causes every candidate to be tried.
const stbtt_fontinfo* locale_font_for_char(uint32_t code_point, int* glyph, int* candidate) {
    if (glyph != nullptr) {
        *glyph = 0;
    }
    for (const int i : choose_locale_font()) {
        LoadedFont& font = loaded[i];
        if (!font.tried) {
            // Set before loading, so that a font that failed is not read again for each further
            // character.
            font.tried = true;
            font.ok    = load(i, font);
        }
        if (!font.ok) {
            continue;
        }
        const int index = stbtt_FindGlyphIndex(&font.info, int(code_point));
        // Index 0 is the font's missing-glyph shape, so the search moves on to the next candidate.
        if (index != 0) {
            if (glyph != nullptr) {
                *glyph = index;
            }
            if (candidate != nullptr) {
                *candidate = i;
            }
            return &font.info;
        }
    }
    return nullptr;
}

namespace {

int squeeze  = 100;
int searches = 0;
// Header bytes then runs; empty when no glyph could be made. Map nodes keep their place, so the runs handed
// out stay valid as the cache grows.
std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> glyph_cache;

// Writes four header bytes (width, height, left offset, top offset) and then the runs. Returning
// early leaves out empty, which the caller takes as no glyph.
void make_glyph(int height, int baseline, uint32_t code_point, std::vector<uint8_t>& out) {
    ++searches;
    int                   index = 0;
    const stbtt_fontinfo* font  = locale_font_for_char(code_point, &index);
    if (font == nullptr || height <= 0) {
        return;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(font, &ascent, &descent, &gap);
    if (ascent - descent <= 0) {
        return;
    }
    // Descent is negative in font units, so the difference is the full line. With ascent 880,
    // descent -120 and height 21, the scale is 20 / 1000 = 0.02; a squeeze of 80 narrows only the
    // horizontal scale, to 0.016.
    const float   sy       = float(height > 9 ? height - 1 : height) / float(ascent - descent);
    const float   sx       = sy * float(squeeze) / 100.0f;
    stbtt_vertex* vertices = nullptr;
    const int     count    = stbtt_GetGlyphShape(font, index, &vertices);
    float         min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (int i = 0; i < count; ++i) {
        const stbtt_vertex& v     = vertices[i];
        const float         xs[3] = {float(v.x), float(v.cx), float(v.cx1)};
        const float         ys[3] = {float(v.y), float(v.cy), float(v.cy1)};
        // Control points count only for curve types that have them. A curve stays within the hull
        // of its points, so the box encloses the outline, if sometimes loosely.
        const int           n     = v.type == STBTT_vcurve ? 2 : v.type == STBTT_vcubic ? 3 : 1;
        for (int k = 0; k < n; ++k) {
            // Starting from the first point keeps the origin from being forced into the box.
            if (i == 0 && k == 0) {
                min_x = max_x = xs[0];
                min_y = max_y = ys[0];
            }
            min_x = std::min(min_x, xs[k]), max_x = std::max(max_x, xs[k]);
            min_y = std::min(min_y, ys[k]), max_y = std::max(max_y, ys[k]);
        }
    }
    // Font y grows upwards and bitmap y downwards, so the top row comes from the largest y,
    // negated. Rounding outwards keeps partly covered edge pixels.
    const int            x0 = int(std::floor(min_x * sx)), y0 = int(std::floor(-max_y * sy));
    const int            x1 = int(std::ceil(max_x * sx)), y1 = int(std::ceil(-min_y * sy));
    // A character without an outline, such as a space, gets a zero-sized bitmap but still ends up
    // with a header and transparent runs as wide as its advance.
    const int            e = count > 0 ? std::max(0, x1 - x0) : 0, f = count > 0 ? std::max(0, y1 - y0) : 0;
    std::vector<uint8_t> coverage(size_t(e) * size_t(f));
    if (e > 0 && f > 0) {
        stbtt__bitmap bitmap{e, f, e, coverage.data()};
        stbtt_Rasterize(&bitmap, 0.35f, vertices, count, sx, sy, 0, 0, x0, y0, 1, nullptr);
    }
    stbtt_FreeShape(font, vertices);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(font, index, &advance, &bearing);
    // Header bytes are clamped: a huge height would otherwise wrap them.
    const int w  = std::min(255, std::max(int(std::lround(float(advance) * sx)) - std::max(x0, 0), e + 1));
    // The extra row here, like the extra column in the width, leaves room for the shadow.
    const int h  = std::min(255, f + 1);
    out          = {uint8_t(w), uint8_t(h), uint8_t(std::min(255, std::max(x0, 0))),
                    uint8_t(std::min(255, std::max(y0 + baseline, 0)))};
    // Reads outside the bitmap give 0, so the shadow test and the margins need no bounds checks of
    // their own.
    auto covered = [&](int row, int column) {
        return row >= 0 && column >= 0 && row < f && column < e
                   ? coverage[size_t(row) * size_t(e) + size_t(column)]
                   : 0;
    };
    int skip = 0;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const int c      = covered(row, column);
            // Stronger coverage gets a lower colour number: 200 gives 1, 100 gives 2, 60 gives 3.
            // A pixel left empty becomes shadow, 7, when its upper-left neighbour is inked.
            int       colour = c >= 150 ? 1 : c >= 90 ? 2 : c >= 50 ? 3 : 0;
            if (colour == 0 && covered(row - 1, column - 1) >= 50) {
                colour = 7;
            }
            if (colour == 0) {
                ++skip;
                continue;
            }
            // A run byte holds the transparent pixels before it in the upper five bits and the
            // colour in the lower three. Skips carry on across row ends. A skip of 40 before
            // colour 1 becomes 248 (31 pixels, no colour), then 9 * 8 + 1 = 73.
            for (; skip >= 32; skip -= 31) {
                out.push_back(248);
            }
            out.push_back(uint8_t(skip * 8 + colour));
            skip = 0;
        }
    }
    for (; skip > 0; skip -= std::min(skip, 31)) {
        out.push_back(uint8_t(std::min(skip, 31) * 8));
    }
}

}  // namespace

// The returned runs point into the cache and are not the caller's to free. False means no glyph
// could be made.
bool classic_cjk_glyph(int height, int baseline, uint32_t code_point, ClassicLocaleGlyph* glyph) {
    // The squeeze is part of the key, so changing it needs no cache flush. It adds 0 to 50 in the
    // top byte, above any Unicode code point: squeeze 80 with 0x4E00 gives 0x14004E00. Baselines
    // must lie within 0 to 65535 to stay clear of the height.
    const std::pair<uint32_t, uint32_t> key{uint32_t(height) * 65536u + uint32_t(baseline),
                                            (uint32_t(100 - squeeze) << 24) + code_point};
    auto [at, added] = glyph_cache.try_emplace(key);
    // A failed glyph keeps its empty entry, so it is not searched for again.
    if (added) {
        make_glyph(height, baseline, code_point, at->second);
    }
    const std::vector<uint8_t>& bytes = at->second;
    if (bytes.size() < 4) {
        return false;
    }
    if (glyph != nullptr) {
        *glyph = {bytes[0], bytes[1], bytes[2], bytes[3], bytes.data() + 4, uint32_t(bytes.size() - 4)};
    }
    return true;
}

void set_cjk_squeeze(int percent) {
    squeeze = std::clamp(percent, 50, 100);
}

int cjk_squeeze() {
    return squeeze;
}

// Counts cache misses, failed ones included; a repeated request leaves it unchanged.
int classic_cjk_glyph_searches() {
    return searches;
}

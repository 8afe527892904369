#include "port/front/port_locale_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "port/base/port_locale.h"
#include "port/data/port_casc.h"

// Each user of the reader keeps its own copy, as the rest of the tree does; the font records it makes are
// the same structure the others read.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace {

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

struct LoadedFont {
    bool                 tried = false;
    bool                 ok    = false;
    std::vector<uint8_t> bytes;
    stbtt_fontinfo       info{};
};

// Main thread only; kept for the program's life, as the glyph lookups hold on to the records.
LoadedFont loaded[13];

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

bool load(int candidate, LoadedFont& font) {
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
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
    return order;
}

const std::vector<int>& choose_locale_font() {
    static const std::vector<int> order = locale_font_order(get_game_text_locale(), get_text_language());
    return order;
}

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

const stbtt_fontinfo* locale_font_for_char(uint32_t code_point, int* glyph, int* candidate) {
    if (glyph != nullptr) {
        *glyph = 0;
    }
    for (const int i : choose_locale_font()) {
        LoadedFont& font = loaded[i];
        if (!font.tried) {
            font.tried = true;
            font.ok    = load(i, font);
        }
        if (!font.ok) {
            continue;
        }
        const int index = stbtt_FindGlyphIndex(&font.info, int(code_point));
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

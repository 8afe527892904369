/*
 * Turns true-colour DDS art into palette-indexed PCX files in memory, and refits or generates GRP
 * files for the menus. A console picture is decoded, matched to the colours the tilesets share and
 * drawn in layers onto one canvas; a menu picture is matched to the palette of its own folder. GRP
 * colours are changed through a 256-entry table, with offsets and run codes left as they are.
 * Index 0 is kept apart throughout: the colour searches start at 1, so 0 is left for untouched or
 * transparent pixels. The builders set the size to 0 first and return null on failure; a finished
 * file leaves through one SDL buffer.
 */
#include "port/data/port_edition_art.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ascii.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"
#include "port/data/port_edition_links.h"

namespace {

// The eight tilesets whose palettes the console's colours must be shared by.
constexpr const char* kTilesets[] = {"badlands", "platform", "install", "AshWorld",
                                     "Jungle",   "Desert",   "Ice",     "Twilight"};

// The console's pure blue is the classic player-colour slot that the engine recolours; it must land on
// that slot even though a nearer static colour may exist.
constexpr uint8_t kConsoleBlue[3]  = {35, 35, 255};
constexpr uint8_t kConsoleBlueSlot = 200;

// The position in this string is the race's index; the letters are lower case because race_index
// lowers its input first.
constexpr const char kRaceLetters[] = "vasn";

// Size of the finished canvas, not of the DDS, which may differ; the placement says how the two
// are fitted together.
struct ConsolePicture {
    const char*    part;
    int            width;
    int            height;
    LayerPlacement placement;
};

// The part is the file name without its race letter and extension, and it also names the DDS to
// draw. "pbrfull" is drawn unscaled from the top left, over a scaled "pbrempt" of the same canvas
// size.
constexpr ConsolePicture kConsolePictures[] = {
    {"console", 640, 480, LayerPlacement::kBottomAligned},
    {"conover", 60, 56, LayerPlacement::kScaled},
    {"pbrempt", 108, 9, LayerPlacement::kScaled},
    {"pbrfull", 108, 9, LayerPlacement::kTopLeft},
};

// One byte a field, as in a GRP frame header, so no side can exceed 255.
struct FrameRect {
    uint8_t x, y, width, height;
};

// The order is the frame number in the built GRP, so entries must not be moved or dropped.
constexpr FrameRect kIChatFrames[] = {
    {5, 1, 5, 10}, {0, 0, 16, 12}, {0, 0, 16, 12},  {0, 0, 16, 12},  {0, 0, 16, 12},  {0, 0, 4, 10},
    {0, 0, 4, 10}, {0, 0, 4, 10},  {0, 0, 184, 18}, {0, 0, 184, 18}, {0, 0, 164, 16},
};

// Puts the value together byte by byte, lowest first, so neither alignment nor the machine's byte
// order matters. The caller checks that four bytes are there.
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t read16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Overwrites two bytes that must already exist; it never grows the vector.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at]     = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Copies the finished bytes into an SDL allocation that the caller then owns. An empty file still
// asks for one byte, so a null answer means that the allocation failed; the size is then left as
// the caller set it.
void* answer(const std::vector<uint8_t>& bytes, uint32_t* out_size) {
    void* buffer = SDL_malloc(bytes.empty() ? 1 : bytes.size());
    if (buffer == nullptr) {
        return nullptr;
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    if (out_size) {
        *out_size = static_cast<uint32_t>(bytes.size());
    }
    return buffer;
}

bool same_text(std::string_view a, std::string_view b) {
    return plat::ascii_iequal(a, b);
}

// Ignores ASCII case, as do the other name tests here. The length is tested first, so a text
// shorter than the prefix is simply no match.
bool begins_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_text(text.substr(0, prefix.size()), prefix);
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && same_text(text.substr(text.size() - suffix.size()), suffix);
}

// A whole file of the edition in the game text locale, then in English.
bool load_localised(const std::string& name, std::vector<uint8_t>& out) {
    uint32_t size = 0;
    void*    data = load_localised_file(name.c_str(), &size);
    if (data == nullptr) {
        return false;
    }
    // The bytes are copied so that the loader's buffer can be released here and callers hold only
    // a vector.
    const auto* b = static_cast<const uint8_t*>(data);
    out.assign(b, b + size);
    casc_free(data);
    return true;
}

// Works in signed int so that a negative difference does not wrap. The largest result, 3 * 255 *
// 255 = 195,075, fits easily.
uint32_t squared_distance(const uint8_t* a, uint8_t r, uint8_t g, uint8_t b) {
    const int dr = int(a[0]) - r;
    const int dg = int(a[1]) - g;
    const int db = int(a[2]) - b;
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// The index from 255 down to 1 nearest the colour; the highest index keeps a tie and an exact match ends
// the search (the classic menus' palettes repeat colours, and the engine used the highest copy).
uint8_t nearest_from_top(const uint8_t palette[768], uint8_t r, uint8_t g, uint8_t b) {
    // Index 0 is never tried, so a visible colour cannot turn into the index kept for transparent
    // pixels. The strict "less than" below is what lets the higher index win a tie.
    uint8_t  best      = 255;
    uint32_t best_dist = UINT32_MAX;
    for (int i = 255; i >= 1; --i) {
        const uint32_t d = squared_distance(palette + 3 * i, r, g, b);
        if (d < best_dist) {
            best      = static_cast<uint8_t>(i);
            best_dist = d;
            if (d == 0) {
                break;
            }
        }
    }
    return best;
}

// Gives -1 for a letter that is no race; 'S' gives 2. The zero test is needed because strchr also
// finds the string's terminating zero.
int race_index(char c) {
    const char  lower = plat::ascii_lower(c);
    const char* at    = std::strchr(kRaceLetters, lower);
    return (lower != 0 && at != nullptr) ? static_cast<int>(at - kRaceLetters) : -1;
}

// Marks each byte position once: frames of a GRP may share their data, and remapping twice would remap
// an already remapped colour.
struct Remapper {
    // Holds a reference, so the file is changed in place; "done" must be made with the file's
    // size. Positions past the end are ignored, so callers may pass offsets from a damaged file
    // without checking them.
    std::vector<uint8_t>& file;
    const uint8_t*        table;
    std::vector<bool>     done;
    void                  at(size_t pos) {
                         if (pos < file.size() && !done[pos]) {
                             done[pos] = true;
                             file[pos] = table[file[pos]];
        }
    }
};

}  // namespace

// Builds a 128-byte header, then the packed rows, then 769 bytes of palette block. Width and
// height must be at least 1, and the pixels must hold width * height bytes without padding.
std::vector<uint8_t> write_pcx(const uint8_t* pixels, int width, int height, const uint8_t palette[768]) {
    std::vector<uint8_t> b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    // The header stores the last column and row, not the counts: a width of 640 is written as 639.
    put16(b, 8, static_cast<uint32_t>(width - 1));
    put16(b, 10, static_cast<uint32_t>(height - 1));
    put16(b, 12, 72);
    put16(b, 14, 72);
    b[65] = 1;
    put16(b, 66, static_cast<uint32_t>(width));
    put16(b, 68, 1);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * width;
        int            x   = 0;
        while (x < width) {
            int run = 1;
            // A run stays within its row and stops at 63, the most that fits in the six bits below
            // the 0xC0 mark.
            while (x + run < width && run < 63 && row[x + run] == row[x]) {
                ++run;
            }
            // Five pixels of 7 become C5 07 and a single 7 stays 07. A single 200 (C8) must become
            // C1 C8, since a reader would otherwise take it for a run count.
            if (run > 1 || row[x] >= 0xC0) {
                b.push_back(static_cast<uint8_t>(0xC0 + run));
            }
            b.push_back(row[x]);
            x += run;
        }
    }
    b.push_back(12);
    b.insert(b.end(), palette, palette + 768);
    return b;
}

bool load_static_game_palette(StaticPalette* out) {
    if (out == nullptr) {
        return false;
    }
    // Filled locally and copied out only at the end, so a failure on a later tileset leaves the
    // caller's palette untouched.
    StaticPalette p;
    for (bool& a : p.allowed) {
        a = true;
    }
    bool first = true;
    for (const char* tileset : kTilesets) {
        std::vector<uint8_t> wpe;
        if (!load_localised(std::string("tileset\\") + tileset + ".wpe", wpe) || wpe.size() < 1024) {
            return false;
        }
        // Entries are four bytes wide, hence the 1,024-byte minimum, but only the first three are
        // colour. The first tileset supplies the colours; a later one that differs in an entry
        // bars it for good.
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = &wpe[4 * i];
            if (first) {
                std::memcpy(&p.colours[3 * i], c, 3);
            } else if (std::memcmp(&p.colours[3 * i], c, 3) != 0) {
                p.allowed[i] = false;
            }
        }
        first = false;
    }
    *out = p;
    return true;
}

// The fixed blue is answered before the allowed flags are looked at. Otherwise the search goes
// upwards with a strict comparison, so the lowest index wins a tie, the opposite of
// nearest_from_top.
uint8_t nearest_static_colour(const StaticPalette& palette, uint8_t red, uint8_t green, uint8_t blue) {
    if (red == kConsoleBlue[0] && green == kConsoleBlue[1] && blue == kConsoleBlue[2]) {
        return kConsoleBlueSlot;
    }
    uint8_t  best      = 0;
    uint32_t best_dist = UINT32_MAX;
    for (int i = 1; i < 256; ++i) {
        if (!palette.allowed[i]) {
            continue;
        }
        const uint32_t d = squared_distance(&palette.colours[3 * i], red, green, blue);
        if (d < best_dist) {
            best      = static_cast<uint8_t>(i);
            best_dist = d;
        }
    }
    return best;
}

// Walks the target's pixels and looks up the source pixel for each one, so a scaled picture leaves
// no gaps. The target must hold width * height bytes and is untouched when loading or decoding
// fails.
bool draw_dds_layer(char race, const char* name_part, LayerPlacement placement, const StaticPalette& palette,
                    uint8_t* target, int width, int height) {
    std::vector<uint8_t> dds;
    RgbaPicture          source;
    if (name_part == nullptr || target == nullptr ||
        !load_localised(std::string("game\\") + race + name_part + ".DDS", dds) ||
        !decode_dds(dds.data(), dds.size(), &source)) {
        return false;
    }
    const int w = source.width;
    const int h = source.height;
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            int x = j;
            int y = i;
            if (placement == LayerPlacement::kScaled) {
                // Multiplies before dividing, to keep the fraction: with a source 216 wide and a
                // target of 108, column 54 reads column 108.
                x = j * w / width;
                y = i * h / height;
            } else if (placement == LayerPlacement::kBottomAligned) {
                // Lines up the two bottom rows. With a source 200 high and a target of 480, row
                // 479 reads 199, while rows 0 to 279 come out negative and are skipped below.
                y = i + h - height;
            }
            if (x < 0 || y < 0 || x >= w || y >= h) {
                continue;
            }
            const uint8_t* s = &source.pixels[(size_t(y) * w + x) * 4];
            // Alpha is a plain yes or no here, without blending, because the target holds palette
            // indices.
            if (s[3] >= 128) {
                target[size_t(i) * width + j] = nearest_static_colour(palette, s[0], s[1], s[2]);
            }
        }
    }
    return true;
}

void* build_console_pcx(const char* name, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    const std::string_view n = name ? name : "";
    // The length test comes first: ten characters are the prefix, one race letter and the
    // extension, so n[5] exists and the length taken below cannot go negative.
    if (n.size() <= 9 || !begins_with(n, "game\\") || race_index(n[5]) < 0 || !ends_with(n, ".pcx")) {
        return nullptr;
    }
    // "game\vconsole.pcx" has 17 characters, so 7 are taken from position 6: "console".
    const std::string_view part = n.substr(6, n.size() - 10);
    const ConsolePicture*  pic  = nullptr;
    for (const ConsolePicture& c : kConsolePictures) {
        if (same_text(part, c.part)) {
            pic = &c;
        }
    }
    StaticPalette palette;
    if (pic == nullptr || !load_static_game_palette(&palette)) {
        return nullptr;
    }
    std::vector<uint8_t> pixels(size_t(pic->width) * pic->height, 0);
    const char           race = n[5];
    // The empty bar goes down first, so that it shows wherever the full bar's picture is
    // transparent. The order of the two draws must stay.
    if (std::strcmp(pic->part, "pbrfull") == 0 &&
        !draw_dds_layer(race, "pbrempt", LayerPlacement::kScaled, palette, pixels.data(), pic->width,
                        pic->height)) {
        return nullptr;
    }
    if (!draw_dds_layer(race, pic->part, pic->placement, palette, pixels.data(), pic->width, pic->height)) {
        return nullptr;
    }
    return answer(write_pcx(pixels.data(), pic->width, pic->height, palette.colours), out_size);
}

// Picks a palette folder from the picture's folder, with PalNl for a folder no rule matches, then
// takes the palette from the end of that folder's tFont.pcx. The output is written only on
// success.
bool load_glue_palette(const char* name, uint8_t out[768]) {
    const std::string_view n = name ? name : "";
    if (!begins_with(n, "glue\\")) {
        return false;
    }
    const size_t slash = n.find('\\', 5);
    if (slash == std::string_view::npos) {
        return false;
    }
    const std::string_view folder         = n.substr(5, slash - 5);
    std::string            palette_folder = "PalNl";
    if (folder.size() > 3 && begins_with(folder, "pal")) {
        palette_folder = std::string(folder);
    } else if (folder.size() == 7 && begins_with(folder, "score")) {
        // The letters after the five-letter word carry over: "scoreab" gives "Palab", and in the
        // next case "readyt" gives "PalRt".
        palette_folder = "Pal" + std::string(folder.substr(5));
    } else if (folder.size() == 6 && begins_with(folder, "ready")) {
        palette_folder = "PalR" + std::string(folder.substr(5));
    } else if (same_text(folder, "campaign")) {
        palette_folder = "PalCs";
    } else if (same_text(folder, "mainmenu")) {
        palette_folder = "PalMm";
    } else if (same_text(folder, "title")) {
        palette_folder = "title";
    }
    std::vector<uint8_t> pcx;
    // 897 is the 128-byte header plus the 769-byte palette block. The byte 12 must stand just
    // before the last 768 bytes, or they are not taken as a palette.
    if (!load_localised("glue\\" + palette_folder + "\\tFont.pcx", pcx) || pcx.size() < 897 ||
        pcx[pcx.size() - 769] != 12) {
        return false;
    }
    std::memcpy(out, pcx.data() + pcx.size() - 768, 768);
    return true;
}

void* load_glue_pcx(const char* name, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    const std::string_view n = name ? name : "";
    if (n.size() < 10 || n.size() > 251 || !begins_with(n, "glue\\") || !ends_with(n, ".pcx")) {
        return nullptr;
    }
    // "glue\title\a.pcx" is looked for as "SD\glue\title\a.DDS".
    const std::string dds_name = "SD\\" + std::string(n.substr(0, n.size() - 4)) + ".DDS";
    uint64_t          size     = 0;
    void*             dds      = casc_load_file(dds_name.c_str(), &size);
    if (dds == nullptr) {
        return nullptr;
    }
    RgbaPicture pic;
    const bool  decoded = decode_dds(static_cast<const uint8_t*>(dds), size, &pic);
    // Released before the result is tested, so no later return can leak it; the picture has its
    // own pixels.
    casc_free(dds);
    uint8_t palette[768];
    if (!decoded || !load_glue_palette(name, palette)) {
        return nullptr;
    }
    const size_t count       = size_t(pic.width) * pic.height;
    // Whether any pixel has alpha 0 decides what index 0 means in this picture, so it must be
    // known before the first pixel is matched.
    bool         transparent = false;
    for (size_t p = 0; p < count && !transparent; ++p) {
        transparent = pic.pixels[4 * p + 3] == 0;
    }
    std::vector<uint8_t>                  pixels(count, 0);
    // Remembers the answer for each colour, since a search may go through 255 entries and pictures
    // repeat colours.
    std::unordered_map<uint32_t, uint8_t> found;
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* s = &pic.pixels[4 * p];
        // Without transparent pixels, a colour equal to entry 0 may simply use index 0. With them,
        // the same colour is matched from 1 to 255 instead, so that it stays apart from the
        // transparent ones.
        if (s[3] == 0 || (!transparent && std::memcmp(s, palette, 3) == 0)) {
            continue;
        }
        const uint32_t key = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
        auto           it  = found.find(key);
        if (it == found.end()) {
            it = found.emplace(key, nearest_from_top(palette, s[0], s[1], s[2])).first;
        }
        pixels[p] = it->second;
    }
    return answer(write_pcx(pixels.data(), pic.width, pic.height, palette), out_size);
}

// Accepts a name with one folder below "glue\" and one of three file names. It builds a table from
// the source's palette to that folder's, then rewrites the colour bytes in place.
void* map_glue_palette_file(const char* name, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    const std::string_view n = name ? name : "";
    if (!begins_with(n, "glue\\Pal")) {
        return nullptr;
    }
    const size_t slash = n.find('\\', 5);
    if (slash == std::string_view::npos || n.find('\\', slash + 1) != std::string_view::npos) {
        return nullptr;
    }
    const std::string_view file = n.substr(slash + 1);
    const char*            source_name;
    bool                   raw = false;
    if (same_text(file, "Dlg.grp")) {
        source_name = "glue\\PalNl\\Dlg.grp";
        raw         = true;
    } else if (same_text(file, "tile.grp")) {
        source_name = "dlgs\\tile.grp";
    } else if (same_text(file, "arrow.grp")) {
        source_name = "cursor\\arrow.grp";
    } else {
        return nullptr;
    }
    // The common dialog file is itself the source for the other folders, so there is nothing to
    // remap.
    if (same_text(n, source_name)) {
        return nullptr;
    }
    uint8_t target[768];
    uint8_t source[768];
    if (!load_glue_palette(name, target)) {
        return nullptr;
    }
    if (raw) {
        if (!load_glue_palette("glue\\PalNl\\Dlg.grp", source)) {
            return nullptr;
        }
    } else {
        // The tile and arrow files are read against the first tileset's colours; the allowed flags
        // play no part here.
        StaticPalette s;
        if (!load_static_game_palette(&s)) {
            return nullptr;
        }
        std::memcpy(source, s.colours, 768);
    }
    uint8_t table[256];
    // Index 0 maps to itself, and no other index can map to it, so transparent pixels keep their
    // places.
    table[0] = 0;
    for (int c = 1; c < 256; ++c) {
        table[c] = nearest_from_top(target, source[3 * c], source[3 * c + 1], source[3 * c + 2]);
    }
    std::vector<uint8_t> grp;
    if (!load_localised(source_name, grp) || grp.size() <= 5) {
        return nullptr;
    }
    Remapper     remap{grp, table, std::vector<bool>(grp.size(), false)};
    const size_t frames = read16(grp.data());
    for (size_t f = 0; f < frames; ++f) {
        // The headers follow a six-byte file header, eight bytes each: frame 2 starts at 22. A
        // frame count larger than the file can hold ends at the test below.
        const size_t header = 6 + 8 * f;
        if (header + 8 > grp.size()) {
            break;
        }
        const size_t width  = grp[header + 2];
        const size_t height = grp[header + 3];
        const size_t data   = read32(&grp[header + 4]);
        // The dialog file's frames are plain width * height bytes without row offsets or run
        // codes.
        if (raw) {
            for (size_t p = 0; p < width * height; ++p) {
                remap.at(data + p);
            }
            continue;
        }
        for (size_t r = 0; r < height; ++r) {
            if (data + 2 * r + 2 > grp.size()) {
                break;
            }
            // Row offsets count from the start of the frame's data, not of the file.
            size_t pos = data + read16(&grp[data + 2 * r]);
            size_t x   = 0;
            while (x < width && pos < grp.size()) {
                const uint8_t code = grp[pos++];
                // 0x85 skips five pixels and has no colour byte, 0x43 repeats the next byte three
                // times, and 0x04 is followed by four colours. Only colour bytes go through the
                // table; changing a code would break the row.
                if (code & 0x80) {
                    x += code & 0x7F;
                } else if (code & 0x40) {
                    remap.at(pos++);
                    x += code & 0x3F;
                } else {
                    for (size_t k = 0; k < code; ++k) {
                        remap.at(pos++);
                    }
                    x += code;
                }
            }
        }
    }
    return answer(grp, out_size);
}

void* build_ichat_grp(uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    constexpr size_t     kFrames = sizeof(kIChatFrames) / sizeof(kIChatFrames[0]);
    std::vector<uint8_t> b(6 + 8 * kFrames, 0);
    put16(b, 0, kFrames);
    put16(b, 2, 256);
    put16(b, 4, 100);
    for (size_t f = 0; f < kFrames; ++f) {
        const FrameRect& r = kIChatFrames[f];
        // The header is reached by index, not by pointer, because the vector may move as frame
        // data is added.
        const size_t     h = 6 + 8 * f;
        b[h]               = r.x;
        b[h + 1]           = r.y;
        b[h + 2]           = r.width;
        b[h + 3]           = r.height;
        // The frame's data will begin at the present end of the file: 94 for the first of the 11
        // frames, after 6 + 88 bytes of headers.
        const auto at      = static_cast<uint32_t>(b.size());
        for (int i = 0; i < 4; ++i) {
            b[h + 4 + i] = static_cast<uint8_t>(at >> (8 * i));
        }
        // Every row is one skip over the whole width: the frame is wholly transparent.
        std::vector<uint8_t> row;
        // One skip code covers at most 127 pixels, so a width of 184 becomes FF B9, that is 127
        // and 57.
        for (int w = r.width; w > 0; w -= 127) {
            row.push_back(w < 127 ? static_cast<uint8_t>(0x80 + w) : 0xFF);
        }
        const size_t data = b.size();
        b.resize(data + 2 * r.height);
        for (size_t k = 0; k < r.height; ++k) {
            // Offsets are relative to the frame's data and start after the table itself. For 18
            // rows of two bytes, row 0 is at 36 and row 1 at 38.
            put16(b, data + 2 * k, static_cast<uint32_t>(2 * r.height + k * row.size()));
        }
        for (size_t k = 0; k < r.height; ++k) {
            b.insert(b.end(), row.begin(), row.end());
        }
    }
    return answer(b, out_size);
}

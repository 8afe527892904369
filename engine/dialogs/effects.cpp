/*
 * Mixes 8-bit palette colours by looking up each source and destination pair in 256 by 256 tables.
 * Setting a palette fills up to three mix tables, searching a cube of colour buckets for the
 * palette entry nearest to each mixed colour, or copies a table built earlier from the same input.
 * Stronger levels read those tables with source and destination swapped. One more table, shared by
 * two settings, is the transparency table with a single row replaced, and it is brought up to date
 * only when asked for. Tables, buckets and settings are shared by the whole module, so the palette
 * must be set before mixed drawing.
 */
#include "dialogs/effects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "port/base/port_alloc.h"
#include "port/formats/port_kovelblit.h"

namespace {

constexpr char kTag[]      = "effects.cpp";
constexpr int  kCube       = 18;  // 16 buckets per channel and a border, so neighbours never fall outside
// A squared distance: 1024 is a difference of 32 in one channel.
constexpr int  kNearEnough = 1024;

uint8_t*     mix_tables[4];  // 1..3
uint8_t*     transparency;
uint8_t*     setting_table;
bool         palette_known = false;
PaletteEntry last_palette[kPaletteSize];

struct BlendSetting {
    int     level;
    uint8_t colour;
};
BlendSetting settings[2];
bool         setting_stale = true;
int          setting_shown = -1;  // which setting the table holds
// The row of setting_table that may differ from the transparency table, or -1 when none does.
int          changed_row   = -1;

// The last mix table built for each share, with what it was built from. Every game's start frees the
// tables and makes them again from its tileset's palette, and a table's 65,025 nearest-colour searches were
// the longest step of a start (a load of a saved game in the fuzz build: four fifths of its time); the same
// colours with the same ones left out give the same table, so it is copied instead.
struct BuiltTable {
    bool                 known = false;
    PaletteEntry         palette[kPaletteSize]{};
    bool                 left_out[kPaletteSize]{};
    std::vector<uint8_t> bytes;
};
BuiltTable built_tables[4];  // 1..3

// The bucket cube: for each bucket the palette indexes in it, highest first.
std::vector<uint8_t> buckets[kCube * kCube * kCube];
PaletteEntry         bucket_palette[kPaletteSize];
bool                 bucket_skip[kPaletteSize];  // left out of the buckets
int                  squares[511];

// Black falls in bucket (1 * 18 + 1) * 18 + 1 = 343 and white in (16 * 18 + 16) * 18 + 16 = 5488.
// Layers 0 and 17 stay empty, so a step of one in any direction remains inside the cube.
int bucket_of(int r, int g, int b) {
    return ((r / 16 + 1) * kCube + (g / 16 + 1)) * kCube + (b / 16 + 1);
}

int distance(const PaletteEntry& p, int r, int g, int b) {
    return squares[p.red - r + 255] + squares[p.green - g + 255] + squares[p.blue - b + 255];
}

void fill_buckets(const PaletteEntry* palette, const uint8_t* excluded, int excluded_count) {
    for (int i = 0; i < 511; ++i) {
        squares[i] = (i - 255) * (i - 255);
    }
    for (auto& b : buckets) {
        b.clear();
    }
    std::memcpy(bucket_palette, palette, sizeof bucket_palette);
    bool* skip = bucket_skip;
    std::memset(bucket_skip, 0, sizeof bucket_skip);
    for (int i = 0; i < excluded_count; ++i) {
        skip[excluded[i]] = true;
    }
    // Going down puts the highest index first in its bucket, and since search_bucket keeps the
    // first of equal distances, the higher index wins a tie there.
    for (int i = kPaletteSize - 1; i >= 0; --i) {
        const PaletteEntry& p = palette[i];
        if (skip[i] || (i > 0 && p.red == palette[i - 1].red && p.green == palette[i - 1].green &&
                        p.blue == palette[i - 1].blue)) {
            skip[i] = true;
            continue;
        }
        buckets[bucket_of(p.red, p.green, p.blue)].push_back(static_cast<uint8_t>(i));
    }
}

// Buckets sharing a face come first, then those sharing an edge, then the corners. nearest can
// stop early, so the order affects which colour it finds.
constexpr int8_t kNeighbours[26][3] = {
    {-1, 0, 0},  {0, -1, 0}, {0, 0, -1}, {1, 0, 0},    {0, 1, 0},   {0, 0, 1},   {-1, 1, 0},
    {-1, 0, 1},  {1, -1, 0}, {0, -1, 1}, {1, 0, -1},   {0, 1, -1},  {-1, -1, 0}, {-1, 0, -1},
    {0, -1, -1}, {1, 1, 0},  {1, 0, 1},  {0, 1, 1},    {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1},
    {1, 1, -1},  {1, -1, 1}, {-1, 1, 1}, {-1, -1, -1}, {1, 1, 1},
};

// Searches one bucket; the first of equal distances stays.
void search_bucket(int bucket, int r, int g, int b, int* best, int* best_distance) {
    for (uint8_t i : buckets[bucket]) {
        const int d = distance(bucket_palette[i], r, g, b);
        if (d < *best_distance) {
            *best_distance = d;
            *best          = i;
        }
    }
}

// A colour in the home bucket wins over all other buckets, even over a nearer colour just across
// the border, which keeps the search short. Channels must be 0 to 255, or the bucket and the
// squares index fall out of range.
uint8_t nearest(int r, int g, int b) {
    const int home = bucket_of(r, g, b);
    int       best = -1, best_distance = 1 << 30;
    if (buckets[home].size() == 1) {
        return buckets[home][0];
    }
    if (!buckets[home].empty()) {
        search_bucket(home, r, g, b, &best, &best_distance);
        return static_cast<uint8_t>(best);
    }
    for (const auto& n : kNeighbours) {
        search_bucket(home + (n[0] * kCube + n[1]) * kCube + n[2], r, g, b, &best, &best_distance);
        if (best >= 0 && best_distance <= kNearEnough) {
            break;
        }
    }
    if (best < 0) {
        // Nothing near: the whole palette, so that a sparse palette still gets its nearest colour.
        for (int i = kPaletteSize - 1; i >= 0; --i) {
            if (!bucket_skip[i]) {
                const int d = distance(bucket_palette[i], r, g, b);
                if (d < best_distance) {
                    best_distance = d;
                    best          = i;
                }
            }
        }
    }
    return static_cast<uint8_t>(std::max(best, 0));
}

// Rows are source colours and columns destination colours. Row j gives j whatever lies below,
// while row 0 gives the destination back, which makes source 0 see-through.
void fill_transparency(uint8_t* table) {
    for (int j = 0; j < 256; ++j) {
        std::memset(table + j * 256, j, 256);
    }
    for (int k = 0; k < 256; ++k) {
        table[k] = static_cast<uint8_t>(k);
    }
}

uint8_t* new_table() {
    return static_cast<uint8_t*>(kovel_alloc(kBlendTableSize, kTag, __LINE__, 0));
}

// The mix table a level 1..6 draws with, and whether the source is its row.
const uint8_t* level_table(int level, bool* source_row) {
    *source_row = level >= 3;
    // Swapping row and column swaps the shares, so three tables serve six levels. Level 1 reads
    // table 1 with the destination as row, giving the source 1/8; level 6 reads the same table
    // with the source as row, giving it 7/8.
    const int n = level <= 3 ? level : 7 - level;
    return mix_tables[n];
}

void refresh_setting(int which) {
    if (setting_table == nullptr) {
        return;
    }
    if (!setting_stale && setting_shown == which) {
        return;
    }
    // The row changed before goes back to the transparency table's: an identity row would instead blend
    // the old colour away into whatever lies below it.
    if (changed_row > 0) {
        std::memset(setting_table + changed_row * 256, changed_row, 256);
    } else if (changed_row == 0) {
        for (int k = 0; k < 256; ++k) {
            setting_table[k] = static_cast<uint8_t>(k);
        }
    }
    const BlendSetting& s   = settings[which];
    uint8_t*            row = setting_table + s.colour * 256;
    if (s.level == 0) {
        std::memset(row, 0, 256);
    } else if (s.level <= 2 && mix_tables[s.level] != nullptr) {
        for (int i = 0; i < 256; ++i) {
            // These levels have the source in the columns of the mix table, but setting_table is
            // read with the source as row, so the column of s.colour is turned into a row.
            row[i] = mix_tables[s.level][i * 256 + s.colour];
        }
    } else if (s.level <= 6) {
        bool           source_row = false;
        const uint8_t* table      = level_table(s.level, &source_row);
        if (table != nullptr) {
            std::memcpy(row, table + s.colour * 256, 256);
        }
    } else {
        std::memset(row, s.colour, 256);
        if (s.colour == 0) {
            for (int k = 0; k < 256; ++k) {
                row[k] = static_cast<uint8_t>(k);
            }
        }
    }
    changed_row   = s.colour;
    setting_shown = which;
    setting_stale = false;
}

// Mix table n filled for the palette, copied from the one built last when that was built from the same.
void fill_level_table(int n, const PaletteEntry* palette, const uint8_t* excluded, int excluded_count) {
    // Flags instead of the list itself, so that order and repeats in `excluded` make no difference
    // to the comparison.
    bool left_out[kPaletteSize]{};
    for (int i = 0; i < excluded_count; ++i) {
        left_out[excluded[i]] = true;
    }
    BuiltTable& last = built_tables[n];
    if (last.known && std::memcmp(last.palette, palette, sizeof last.palette) == 0 &&
        std::memcmp(last.left_out, left_out, sizeof left_out) == 0) {
        // The buckets still answer blend_search_nearest for the table built last, as a build leaves them.
        fill_buckets(palette, excluded, excluded_count);
        std::memcpy(mix_tables[n], last.bytes.data(), kBlendTableSize);
        return;
    }
    build_blend_table(mix_tables[n], palette, n, excluded, excluded_count);
    std::memcpy(last.palette, palette, sizeof last.palette);
    std::memcpy(last.left_out, left_out, sizeof left_out);
    last.bytes.assign(mix_tables[n], mix_tables[n] + kBlendTableSize);
    last.known = true;
}

bool wants_level_table(const BlendConfig* config, int n) {
    if (config == nullptr) {
        return true;
    }
    for (int i = 0; i < config->percentage_count; ++i) {
        const int level = blend_level(config->percentages[i]);
        // 30 percent is level 2 and needs table 2; 60 percent is level 4 and needs table 7 - 4 =
        // 3. Levels 0 and 7 need no mix table.
        if (level != 0 && level != 7 && (level <= 3 ? level : 7 - level) == n) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Rounds down: 14 gives 0, 15 gives 1 and 99 still gives 6, so only 100 or more reaches the full
// level 7.
int blend_level(int percentage) {
    return std::clamp(percentage, 0, 100) * 7 / 100;
}

// With a null table a new one is allocated and returned for the caller to keep. The buckets are
// refilled as well, so from here on blend_search_nearest answers for this palette and these
// exclusions.
uint8_t* build_blend_table(uint8_t* table, const PaletteEntry* palette, int n, const uint8_t* excluded,
                           int excluded_count) {
    if (table == nullptr) {
        table = new_table();
    }
    fill_buckets(palette, excluded, excluded_count);
    for (int j = 1; j < 256; ++j) {
        uint8_t* row = table + j * 256;
        for (int k = 1; k < 256; ++k) {
            // The row colour has 8 - n parts and the column colour n: for n = 2, reds of 200 and
            // 40 give (6 * 200 + 2 * 40) / 8 = 160.
            const int r = ((8 - n) * palette[j].red + n * palette[k].red) / 8;
            const int g = ((8 - n) * palette[j].green + n * palette[k].green) / 8;
            const int b = ((8 - n) * palette[j].blue + n * palette[k].blue) / 8;
            row[k]      = nearest(r, g, b);
        }
        // A colour mixed with itself must stay the same index, though the search could return
        // another, or miss an excluded one. Index 0 counts as see-through, so mixing with it
        // leaves the other colour.
        row[j] = static_cast<uint8_t>(j);
        row[0] = static_cast<uint8_t>(j);
    }
    for (int k = 0; k < 256; ++k) {
        table[k] = static_cast<uint8_t>(k);
    }
    return table;
}

uint8_t blend_search_nearest(int red, int green, int blue) {
    return nearest(red, green, blue);
}

void blend_tables_init(const PaletteEntry* palette, const BlendConfig* config) {
    blend_tables_free();
    for (int n = 1; n <= 3; ++n) {
        mix_tables[n] = new_table();
    }
    transparency  = new_table();
    setting_table = new_table();
    fill_transparency(transparency);
    fill_transparency(setting_table);
    palette_known = false;
    if (palette != nullptr) {
        blend_tables_set_palette(palette, config);
    }
}

bool blend_tables_set_palette(const PaletteEntry* palette, const BlendConfig* config) {
    if (mix_tables[1] == nullptr) {
        // The null palette makes init only allocate; passing the real one would call back into
        // this function.
        blend_tables_init(nullptr, config);
    }
    // Only the palette is compared here; `config` plays no part. The result tells the caller
    // whether the palette was taken as new.
    if (palette_known && std::memcmp(last_palette, palette, sizeof last_palette) == 0) {
        return false;
    }
    std::memcpy(last_palette, palette, sizeof last_palette);
    palette_known = true;
    setting_stale = true;
    for (int n = 1; n <= 3; ++n) {
        if (wants_level_table(config, n)) {
            fill_level_table(n, palette, config != nullptr ? config->excluded : nullptr,
                             config != nullptr ? config->excluded_count : 0);
        }
    }
    return true;
}

// built_tables and the two settings are kept, so the next init with the same palette and
// exclusions can copy instead of searching.
void blend_tables_free() {
    for (uint8_t*& t : mix_tables) {
        if (t != nullptr) {
            kovel_free(t, kTag, __LINE__, 0);
            t = nullptr;
        }
    }
    for (uint8_t** t : {&transparency, &setting_table}) {
        if (*t != nullptr) {
            kovel_free(*t, kTag, __LINE__, 0);
            *t = nullptr;
        }
    }
    palette_known = false;
    setting_stale = true;
    setting_shown = -1;
    changed_row   = -1;
}

void set_blend_setting(int percentage, uint8_t colour, int which) {
    BlendSetting& s     = settings[which != 0 ? 1 : 0];
    const int     level = blend_level(percentage);
    if (s.level == level && s.colour == colour) {
        return;
    }
    s.level       = level;
    s.colour      = colour;
    setting_stale = true;
}

void set_blend_level(int percentage, int which) {
    set_blend_setting(percentage, settings[which != 0 ? 1 : 0].colour, which);
}

const uint8_t* blend_table(int n) {
    return n >= 1 && n <= 3 ? mix_tables[n] : nullptr;
}

const uint8_t* transparency_table() {
    return transparency;
}

// Both settings share one table, so asking for the other one rewrites the memory returned here;
// use the result before the next such call. It is null until the tables have been made.
const uint8_t* blend_setting_table(int which) {
    refresh_setting(which != 0 ? 1 : 0);
    return setting_table;
}

void blend_blit(uint8_t* destination, const uint8_t* source, int width, int height, int destination_pitch,
                int source_pitch, int which) {
    const uint8_t* table = blend_setting_table(which);
    if (table != nullptr) {
        kovel_blit_table(destination, source, width, height, destination_pitch, source_pitch, table, true);
    }
}

uint8_t blend_pixel(uint8_t source, uint8_t destination, int level) {
    if (level <= 0) {
        return destination;
    }
    if (level >= 7) {
        return source != 0 ? source : destination;
    }
    bool           source_row = false;
    const uint8_t* table      = level_table(level, &source_row);
    if (table == nullptr) {
        return level >= 4 ? source : destination;
    }
    return source_row ? table[source * 256 + destination] : table[destination * 256 + source];
}

void level_blit(uint8_t* destination, const uint8_t* source, int width, int height, int destination_pitch,
                int source_pitch, int level) {
    if (level <= 0) {
        return;
    }
    // The full level needs no mixing: the transparency table copies the source and skips its
    // zeros, as blend_pixel does for one pixel.
    if (level >= 7) {
        if (transparency != nullptr) {
            kovel_blit_table(destination, source, width, height, destination_pitch, source_pitch,
                             transparency, true);
        }
        return;
    }
    bool           source_row = false;
    const uint8_t* table      = level_table(level, &source_row);
    if (table != nullptr) {
        kovel_blit_table(destination, source, width, height, destination_pitch, source_pitch, table,
                         source_row);
    }
}

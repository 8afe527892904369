/*
 * Reads the tileset's PCX pictures into 256-entry remap rows, through decode_picture and then
 * copy_remap_row, and keeps the map of cycling colours that nearest_steady_colour consults. The
 * light tables and the cycling map are heap blocks released by their free functions, which the
 * loaders also call first, so loading again does not leak. free_light_tables also clears
 * shading_table_loaded, so load_shading_table has to run after load_light_tables for the flag to
 * stay set.
 */
#include "map/light.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "map/Gamemap.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelbmp.h"
#include "world/map_state.h"

namespace {

// A PCX picture decoded at its own size.
bool decode_picture(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels, int32_t* width,
                    int32_t* height) {
    // Decodes in two passes: the first, without a buffer, yields only the size and depth, the
    // second fills a buffer made to that size. A depth of 8 is required because each pixel is used
    // as one palette index.
    int32_t depth = 0;
    if (file.empty() ||
        kovel_bitmap_decode(kBitmapPcx, file.data(), static_cast<uint32_t>(file.size()), nullptr, nullptr, 0,
                            width, height, &depth) == 0 ||
        *width <= 0 || *height <= 0 || depth != 8) {
        return false;
    }
    pixels->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height), 0);
    return kovel_bitmap_decode(kBitmapPcx, file.data(), static_cast<uint32_t>(file.size()), nullptr,
                               pixels->data(), static_cast<uint32_t>(pixels->size()), width, height,
                               &depth) != 0;
}

// Row r of the picture as a 256-entry remap: its first min(width, 256) pixels, the identity after them.
void copy_remap_row(uint8_t* row, const std::vector<uint8_t>& pixels, int32_t width, int32_t r) {
    // A picture 100 wide fills entries 0 to 99 and leaves 100 to 255 as the identity; of one 300
    // wide only the first 256 pixels of the row are taken. The caller keeps r below the picture's
    // height.
    int32_t take = width < 256 ? width : 256;
    std::memcpy(row, pixels.data() + static_cast<size_t>(r) * static_cast<size_t>(width),
                static_cast<size_t>(take));
    for (int32_t i = take; i < 256; ++i) {
        row[i] = static_cast<uint8_t>(i);
    }
}

}  // namespace

bool load_light_tables(const KovelPaletteEntry*, const char* stem, std::string* error) {
    free_light_tables();
    for (LightTable& record : light_tables) {
        std::string          name = std::string("Tileset\\") + stem + "\\" + record.stem + ".pcx";
        std::vector<uint8_t> file, pixels;
        int32_t              width = 0, height = 0;
        if (!kovel_file_read_whole(name, &file) || !decode_picture(file, &pixels, &width, &height)) {
            // Tables loaded earlier in the loop are released as well, so a failure leaves none
            // rather than a partial set.
            free_light_tables();
            *error = name;
            return false;
        }
        // One row more than the picture has: row 0 stays zero and maps every colour to index 0,
        // while picture row r becomes table row r + 1. record.rows counts the picture's rows only.
        auto* table = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(height) + 1, 256));
        if (table == nullptr) {
            free_light_tables();
            *error = name;
            return false;
        }
        for (int32_t r = 0; r < height; ++r) {
            copy_remap_row(table + 256 * (static_cast<size_t>(r) + 1), pixels, width, r);
        }
        record.table = table;
        record.rows  = height;
    }
    return true;
}

void free_light_tables() {
    for (LightTable& record : light_tables) {
        std::free(record.table);
        record.table = nullptr;
        record.rows  = 0;
    }
    shading_table_loaded = false;
}

void reset_identity_remap() {
    for (int i = 0; i < 256; ++i) {
        identity_remap[i] = static_cast<uint8_t>(i);
    }
}

bool load_shading_table(const KovelPaletteEntry*, const char* stem, std::string* error) {
    reset_identity_remap();
    std::string          name = std::string("Tileset\\") + stem + "\\dark.pcx";
    std::vector<uint8_t> file, pixels;
    int32_t              width = 0, height = 0;
    if (!kovel_file_read_whole(name, &file) || !decode_picture(file, &pixels, &width, &height)) {
        *error = name;
        return false;
    }
    // Rows the picture lacks stay the identity: an undarkened tile is better than a black one.
    for (int r = 0; r < kShadingRows; ++r) {
        uint8_t* row = shading_table + 256 * r;
        if (r < height) {
            copy_remap_row(row, pixels, width, r);
        } else {
            std::memcpy(row, identity_remap, 256);
        }
    }
    // Replaces whatever the picture holds in row 31: the fog leaves fully seen blocks untouched,
    // and this row must agree with that where a gradient reaches the full level.
    std::memcpy(shading_table + 256 * 31, identity_remap, 256);
    shading_table_loaded = true;
    return true;
}

void build_cycling_colour_map() {
    free_cycling_colour_map();
    cycling_colour_map = static_cast<uint8_t*>(std::calloc(256, 1));
    // Without the map nearest_steady_colour asks tileset_colour_cycles directly, so a failed
    // allocation costs time, not correctness.
    if (cycling_colour_map == nullptr) {
        return;
    }
    for (int i = 0; i < 256; ++i) {
        // The answers are those of the current tileset, so the map has to be built again after the
        // tileset changes.
        cycling_colour_map[i] = static_cast<uint8_t>(tileset_colour_cycles(i));
    }
}

void free_cycling_colour_map() {
    std::free(cycling_colour_map);
    cycling_colour_map = nullptr;
}

uint8_t nearest_steady_colour(const KovelPaletteEntry* palette, uint32_t colour) {
    int32_t  red    = static_cast<int32_t>(colour & 0xFF);
    int32_t  green  = static_cast<int32_t>((colour >> 8) & 0xFF);
    int32_t  blue   = static_cast<int32_t>((colour >> 16) & 0xFF);
    uint32_t best   = 0xFFFFFFFFu;
    uint8_t  result = 0;
    // Index 0 is left out of the search and serves as the result when nothing else qualifies.
    for (int i = 1; i < 256; ++i) {
        bool cycles =
            cycling_colour_map != nullptr ? cycling_colour_map[i] != 0 : tileset_colour_cycles(i) != 0;
        if (cycles) {
            continue;
        }
        int32_t  dr       = palette[i].red - red;
        int32_t  dg       = palette[i].green - green;
        int32_t  db       = palette[i].blue - blue;
        // Squared distance is enough for comparing: for pure red (255, 0, 0) an entry (250, 10, 0)
        // scores 25 + 100 = 125.
        uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < best) {
            best   = distance;
            result = static_cast<uint8_t>(i);
        }
    }
    return result;
}

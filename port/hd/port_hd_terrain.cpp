// The HD terrain of a tileset: its megatiles in one texture, the creep edges, the water and the star field.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "port/hd/port_hd_art.h"
#include "port/hd/port_hd_bytes.h"

// Turns one tileset's HD files into a PortHdTilesetArt. The terrain frames come first and decide
// whether there is any art at all; creep edges, water and stars are then added to the same object,
// and a failure in one of them leaves the rest usable. The water step depends on the megatile
// count and size that the terrain step stored. Textures are built by copying whole 4 x 4 blocks,
// so positions are given in blocks, a quarter of the pixel position. The star field also gets a
// grid index that lists, for each layer and cell, the stars covering it.
const char* const kHdTilesetNames[kHdTilesets] = {"badlands", "platform", "install", "ashworld",
                                                  "jungle",   "desert",   "ice",     "twilight"};

namespace {

// The position of "platform" in kHdTilesetNames. The two have to stay in step, since this is the
// one tileset whose star field is read.
constexpr int32_t kPlatformTileset  = 1;
constexpr size_t  kStarHeader       = 48;
constexpr size_t  kStarRecord       = 12;
constexpr int32_t kWaterMaskFrames  = 65535;
constexpr int32_t kWaterNormalCells = 8;
constexpr int32_t kStarFramesPerSet = 256;
// The star index of a hostile file could grow with the square of the field's size: past this many words
// the star field is refused (a real field's index is a small fraction of it).
constexpr uint64_t kMostStarIndexWords = uint64_t(1) << 24;

// The result is cut at 255 characters. A format with a single %s simply ignores the second
// argument.
std::string formatted(const char* format, const char* a, const char* b = "") {
    char name[256];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

// The grid cells a span of `length` pixels from `start` visits in a field of `field` pixels that repeats,
// each cell once per run of pixels inside it (a span that wraps comes back to the first cells). A span
// longer than the field would only repeat the cells it already visited, so it is cut at the field's size.
std::vector<int32_t> cells_along(uint32_t start, uint32_t length, uint32_t field, uint32_t cell) {
    std::vector<int32_t> cells;
    uint32_t             at   = start % field;
    uint32_t             left = std::min(length, field);
    int32_t              last = -1;
    while (left > 0) {
        const int32_t here = int32_t(at / cell);
        if (here != last) {
            cells.push_back(here);
            last = here;
        }
        // The last cell may be narrower than the others, so the field's edge bounds it too: with a
        // field of 40 and cells of 16, cell 2 ends at 40 and not at 48. Without this the wrap test
        // below could be stepped over.
        const uint32_t boundary = std::min(uint32_t(here + 1) * cell, field);
        const uint32_t step     = std::min(left, boundary - at);
        left -= step;
        at += step;
        if (at == field) {
            at = 0;
        }
    }
    return cells;
}

}  // namespace

// Answers null for a tileset number out of range, a missing terrain file, a frame count of 0, or a
// megatile row wider than the device takes. Past those tests it always answers an object, even if
// single frames, creep edges, water or stars could not be read.
std::unique_ptr<PortHdTilesetArt> read_hd_tileset(const PortHdSource& source, int32_t tileset,
                                                  int32_t scale) {
    if (tileset < 0 || tileset >= kHdTilesets) {
        return nullptr;
    }
    const char*      name = kHdTilesetNames[tileset];
    const PortHdFile file = source.load(hd_scale_name(scale, formatted("TileSet/%s.dds.vr4", name)));
    if (!file.found()) {
        return nullptr;
    }
    const int32_t count = file.size < 8 ? 0 : int32_t(hd_read16(file.data + 4));
    if (count == 0) {
        return nullptr;
    }
    auto art            = std::make_unique<PortHdTilesetArt>();
    art->tileset        = tileset;
    art->megatile_count = count;
    art->megatile_size  = 32 * scale;
    const int32_t size  = art->megatile_size;
    const int32_t wide  = kHdMegatilesPerRow * size;
    if (wide > source.largest_side) {
        hd_logf(source, "hd: tileset %d: its terrain is %d wide, past the device's %d", tileset, wide,
                source.largest_side);
        return nullptr;
    }
    // A terrain taller than the device takes is cut: the megatiles below the cut are missing, and the
    // classic terrain stands in for them.
    // Rows only for the megatiles whose frames the file can hold: the count is the file's own claim.
    const int32_t held        = std::min(count, hd_frames_held(file));
    // Rounded up, so that a last row that is only partly filled still gets its space: at 10 a row,
    // 25 megatiles would need 3 rows.
    const int32_t rows        = (held + kHdMegatilesPerRow - 1) / kHdMegatilesPerRow;
    const int32_t rows_kept   = std::min(rows, source.largest_side / size);
    art->megatiles_in_texture = std::min(held, rows_kept * kHdMegatilesPerRow);
    if (rows_kept < rows) {
        hd_logf(source,
                "hd: tileset %d: megatiles from %d on pass the device's %d rows, classic terrain there",
                tileset, art->megatiles_in_texture, source.largest_side);
    }
    art->terrain   = hd_make_texture(kHdTextureBc1, wide, rows_kept * size);
    int32_t placed = 0;
    // The walk counts each frame, readable or not, so i stays the megatile's number even when an
    // earlier frame was skipped.
    hd_walk_frames(file, count, [&](int32_t i, const uint8_t* dds, size_t dds_size) {
        PortHdTexture megatile;
        // The size must match exactly: a larger megatile would run into its neighbours' cells and
        // a smaller one would leave part of its own unfilled. A skipped megatile keeps the zero
        // bytes the texture was made with.
        if (dds != nullptr && i < art->megatiles_in_texture &&
            read_dds(dds, dds_size, &megatile, source.largest_side) && megatile.kind == kHdTextureBc1 &&
            megatile.width == size && megatile.height == size) {
            // The destination is in blocks: with 64-pixel megatiles, neighbours lie 16 blocks
            // apart.
            hd_place_blocks(megatile, (i % kHdMegatilesPerRow) * size / 4,
                            (i / kHdMegatilesPerRow) * size / 4, &art->terrain);
            ++placed;
        }
        return true;
    });
    hd_logf(source, "hd: tileset %d, %d megatiles of %d read", tileset, placed, count);

    // Frames that are not placed keep a size of 0 here. The array copied into below must have room
    // for kHdCreepEdgeFrames entries.
    std::vector<uint32_t> sizes(kHdCreepEdgeFrames, 0);
    art->creep_edge_count = read_dds_grp(source, hd_scale_name(scale, formatted("TileSet/%s.dds.grp", name)),
                                         size, 8, kHdCreepEdgeFrames, &art->creep_edges, &sizes);
    std::copy(sizes.begin(), sizes.end(), art->creep_edge_sizes.begin());
    hd_logf(source, "hd: %d creep edge frames", art->creep_edge_count);

    read_hd_water(source, name, scale, art.get());
    if (tileset == kPlatformTileset) {
        read_hd_star_field(source, scale, art.get());
    }
    return art;
}

// Needs megatile_count and megatile_size already set in art. Without a map file that starts with
// its four-byte mark, it returns before changing anything.
void read_hd_water(const PortHdSource& source, const std::string& tileset_name, int32_t scale,
                   PortHdTilesetArt* art) {
    const PortHdFile map =
        source.load(hd_scale_name(scale, formatted("TileSet/%s.tmsk", tileset_name.c_str())));
    if (!map.found() || map.size < 8 || std::memcmp(map.data, "KSMT", 4) != 0) {
        return;
    }
    // The masks are packed with the same cell size and cells per row as the terrain. If the set
    // cannot be read the count is 0, so no map entry below passes its test.
    art->water_mask_count =
        read_dds_grp(source, hd_scale_name(scale, formatted("TileSet/%s_mask.dds.grp", tileset_name.c_str())),
                     art->megatile_size, kHdMegatilesPerRow, kWaterMaskFrames, &art->water_masks);
    // 0 means no water and any other value is the mask's number plus one, so mask 0 is stored as
    // 1.
    art->water_map.assign(size_t(std::max(art->megatile_count, 0)), 0);
    const uint32_t entries = hd_read16(map.data + 6);
    int32_t        set     = 0;
    // The entry count is the file's claim, so each 4-byte entry is also checked against the file's
    // size; a short file gives the entries it really holds.
    for (uint32_t i = 0; i < entries && hd_fits(8 + 4 * uint64_t(i), 4, map.size); ++i) {
        const int32_t megatile = int32_t(hd_read16(map.data + 8 + 4 * i));
        const int32_t mask     = int32_t(hd_read16(map.data + 10 + 4 * i));
        // Both numbers come from the file: the first would index past water_map, the second would
        // name a mask that is not in the atlas.
        if (megatile < art->megatile_count && mask < art->water_mask_count) {
            art->water_map[megatile] = mask + 1;
            ++set;
        }
    }
    for (int k = 0; k < 2; ++k) {
        char normals[64];
        std::snprintf(normals, sizeof normals, "effect/water_normal_%d.dds.grp", k + 1);
        // A cell of 0 lets the first frame's header set the size, which comes back through
        // water_normal_cells. It keeps its earlier value if the set cannot be read.
        art->water_normal_counts[k] =
            read_dds_grp(source, hd_scale_name(scale, normals), 0, kWaterNormalCells, 256,
                         &art->water_normals[k], nullptr, &art->water_normal_cells[k]);
    }
    // Water needs both normal sets. Only the mask count is cleared and water_map keeps its
    // entries, so the count has to be looked at before the map is used.
    if (art->water_normal_counts[0] == 0 || art->water_normal_counts[1] == 0) {
        art->water_mask_count = 0;
    }
    hd_logf(source, "hd: water on %d megatiles, %d masks", set, art->water_mask_count);
    hd_logf(source, "hd: water normals, %d and %d frames", art->water_normal_counts[0],
            art->water_normal_counts[1]);
}

// The field is built in a local object and moved into art at the very end, so each early return
// leaves art's star field as it was.
void read_hd_star_field(const PortHdSource& source, int32_t scale, PortHdTilesetArt* art) {
    const PortHdFile spk = source.load(hd_scale_name(scale, "parallax/star.spk"));
    if (!spk.found() || spk.size < kStarHeader || hd_read16(spk.data) != uint32_t(kHdStarLayers)) {
        return;
    }
    uint64_t star_counts[kHdStarLayers];
    uint64_t stars = 0;
    // Summed in 64 bits, so that large 32-bit counts cannot wrap to a small total and slip past
    // the size test below.
    for (int j = 0; j < kHdStarLayers; ++j) {
        star_counts[j] = hd_read32(spk.data + 8 + 8 * j);
        stars += star_counts[j];
    }
    const uint32_t field_width  = hd_read16(spk.data + 12);
    const uint32_t field_height = hd_read16(spk.data + 14);
    const uint64_t table        = hd_read32(spk.data + 4);
    // This one test covers the records of all layers, which lie one after another; the loop that
    // reads them relies on it and checks no further. The field's sides must not be 0 because
    // cells_along divides by them.
    if (stars == 0 || field_width == 0 || field_height == 0 ||
        !hd_fits(table, kStarRecord * stars, spk.size)) {
        return;
    }

    const PortHdFile           set        = source.load(hd_scale_name(scale, "parallax/star.dds.grp"));
    const int32_t              set_frames = set.size < 8 ? 0 : int32_t(hd_read16(set.data + 4));
    std::vector<PortHdTexture> frames;
    int32_t                    frame_width  = 0;
    int32_t                    frame_height = 0;
    hd_walk_frames(set, std::min(set_frames, kStarFramesPerSet),
                   [&](int32_t, const uint8_t* dds, size_t size) {
                       PortHdTexture frame;
                       // Stopping at the first unusable frame keeps the list free of gaps, so that
                       // frames[j] is the file's frame j and belongs to layer j.
                       if (dds == nullptr || !read_dds(dds, size, &frame, source.largest_side) ||
                           frame.kind != kHdTextureBc3) {
                           return false;
                       }
                       // Sides are rounded up to whole blocks, 30 to 32 for instance, so that each
                       // layer's frame starts on a block boundary in the stacked texture.
                       frame_width  = std::max(frame_width, (frame.width + 3) / 4 * 4);
                       frame_height = std::max(frame_height, (frame.height + 3) / 4 * 4);
                       frames.push_back(std::move(frame));
                       return true;
                   });
    if (int32_t(frames.size()) < kHdStarLayers) {
        hd_logf(source, "hd: no star field (%d frames of %d)", int32_t(frames.size()), kHdStarLayers);
        return;
    }
    if (int64_t(frame_height) * kHdStarLayers > source.largest_side) {
        hd_logf(source, "hd: no star field (its frames pass the device's %d rows)", source.largest_side);
        return;
    }

    PortHdStarField field;
    // One frame per layer, stacked downwards in slots of equal height; layer j begins at pixel row
    // j * frame_height.
    field.stars = hd_make_texture(kHdTextureBc3, frame_width, frame_height * kHdStarLayers);
    for (int32_t j = 0; j < kHdStarLayers; ++j) {
        hd_place_blocks(frames[j], 0, j * frame_height / 4, &field.stars);
    }
    field.grid_cell        = 16 * scale;
    const uint32_t cell    = uint32_t(field.grid_cell);
    field.grid_columns     = int32_t((field_width + cell - 1) / cell);
    field.grid_rows        = int32_t((field_height + cell - 1) / cell);
    const uint64_t cells   = uint64_t(field.grid_columns) * uint64_t(field.grid_rows);
    // Each layer has one start word per cell plus a closing one, which marks where the last cell's
    // list ends.
    const uint64_t starts  = kHdStarLayers * (cells + 1);
    uint64_t       entries = starts + 3 * stars;
    auto           refuse  = [&]() {
        hd_logf(source, "hd: no star field (its index passes %llu words)",
                           static_cast<unsigned long long>(kMostStarIndexWords));
    };
    // Checked before memory is reserved for the stars. The lists' lengths are not known yet, so
    // the test is repeated for each star as its cells are counted.
    if (entries > kMostStarIndexWords) {
        refuse();
        return;
    }
    // Each star is entered in the list of every cell it covers: (layer and cell, star) pairs, put in list
    // order by a stable sort, so that each list keeps its stars in star order.
    std::vector<std::pair<uint64_t, uint32_t>> placed;
    std::vector<uint32_t>                      words;
    words.reserve(3 * stars);
    uint32_t global = 0;
    for (int32_t j = 0; j < kHdStarLayers; ++j) {
        // global numbers the stars across all layers and is not reset, so it finds both the star's
        // record and its three words.
        for (uint64_t s = 0; s < star_counts[j]; ++s, ++global) {
            const uint8_t* r = spk.data + table + kStarRecord * global;
            const uint32_t x = hd_read16(r), y = hd_read16(r + 2), source_x = hd_read16(r + 4),
                           source_y = hd_read16(r + 6), width = hd_read16(r + 8), height = hd_read16(r + 10);
            // Three words a star, each with the vertical value in the high 16 bits: place in the
            // field, place in the stacked texture, size. The second has the layer's row offset
            // added, so a reader needs no layer number to find the art.
            words.push_back(y << 16 | x);
            words.push_back(uint32_t(source_y + uint32_t(j * frame_height)) << 16 | source_x);
            words.push_back(height << 16 | width);
            const std::vector<int32_t> grid_rows    = cells_along(y, height, field_height, cell);
            const std::vector<int32_t> grid_columns = cells_along(x, width, field_width, cell);
            entries += uint64_t(grid_rows.size()) * grid_columns.size();
            if (entries > kMostStarIndexWords) {
                refuse();
                return;
            }
            for (int32_t row : grid_rows) {
                for (int32_t column : grid_columns) {
                    // The key orders by layer, then row, then column. With 4 cells a layer, cell 2
                    // of layer 1 has key 6.
                    placed.emplace_back(j * cells + uint64_t(row) * uint64_t(field.grid_columns) + column,
                                        global);
                }
            }
        }
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    field.index.reserve(entries);
    // The start words must exist before any list is appended, because each start is the index's
    // size at that moment. With 10 start words and two stars in the first cell, the first start is
    // 10 and the second 12.
    field.index.resize(starts);
    size_t next = 0;
    for (int32_t j = 0; j < kHdStarLayers; ++j) {
        for (uint64_t k = 0; k < cells; ++k) {
            field.index[j * (cells + 1) + k] = uint32_t(field.index.size());
            // An empty cell appends nothing and its start equals the next one. One pass over the
            // sorted pairs is enough because keys are visited in rising order.
            for (; next < placed.size() && placed[next].first == j * cells + k; ++next) {
                field.index.push_back(placed[next].second);
            }
        }
        field.index[j * (cells + 1) + cells] = uint32_t(field.index.size());
    }
    // The words of star g begin at star_words_start + 3 * g, g being the number stored in the
    // lists.
    field.star_words_start = int32_t(field.index.size());
    field.index.insert(field.index.end(), words.begin(), words.end());
    field.field_width  = int32_t(field_width);
    field.field_height = int32_t(field_height);
    field.frame_width  = frame_width;
    field.frame_height = frame_height;
    field.layers       = kHdStarLayers;
    art->star_field    = std::move(field);
    hd_logf(source, "hd: star field, %d stars in a field of %d x %d", int32_t(stars), int32_t(field_width),
            int32_t(field_height));
}

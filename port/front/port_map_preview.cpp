/*
 * Turns the raw bytes of a map into RGBA pictures with the help of a tileset's files, and lays out
 * and paints the preview box that shows such a picture with resources, units, start markers and
 * overlay shapes. The files and the megatile colours of one tileset are held in colour_cache,
 * which load_tileset_colours has to fill before the lookups and picture makers read it.
 * map_preview_box works at layout time: it stores scale, offsets and shapes in a queued record and
 * hands the UI a pointer to that record. paint_map_preview gets the record back when the box is
 * painted, so the queue may be cleared only after that. Team set-ups are worked out from the start
 * locations and held for the last map name and player count.
 */
#include "port/front/port_map_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "engine/game/game_loop.h"
#include "engine/map/Gamemap.h"
#include "engine/map/map_preview.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/little_endian.h"
#include "port/base/port_front_log.h"
#include "port/base/port_polygon_scan.h"
#include "port/base/port_translation.h"
#include "port/data/port_moddata.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"

namespace {

constexpr size_t   kGroupWords      = 26;  // one ".cv5" group: its 16 megatiles from word 10
constexpr size_t   kGroupMegatileAt = 10;
// A megatile is 4 x 4 mini-tiles of 8 x 8 pixels: 16 references per megatile, and 64 palette
// indexes per mini-tile picture.
constexpr size_t   kRefsPerMegatile = 16;
constexpr size_t   kPictureBytes    = 64;
// Lies above the 24 colour bits, so that a megatile whose worked-out colour is black (0) can be
// told from one not worked out yet.
constexpr uint32_t kColourMade      = 1u << 24;
// Bounds a region's buffer: 16384 x 16384 pixels of 4 bytes come to 1 GiB.
constexpr int32_t  kRegionSideMax   = 16384;
constexpr int32_t  kNeutralOwner    = 11;
constexpr int32_t  kMostChords      = 96;
constexpr int32_t  kMostDashPeriods = 96;
// About one step in 255; a fill or edge at or below this alpha is not drawn.
constexpr float    kAlphaShown      = 0.004f;
constexpr double   kPi              = 3.14159265358979323846;

constexpr uint32_t kTilesetTints[8] = {0x3A2C1C, 0x1C1C2A, 0x262A2E, 0x2E1A12,
                                       0x14301A, 0x3A3018, 0x2C3A46, 0x2A1C30};
constexpr uint32_t kOwnerColours[8] = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C,
                                       0xF88C14, 0x703014, 0xCCE0D0, 0xFCFC38};
constexpr uint32_t kOtherOwner      = 0xB4B4B4;
constexpr uint32_t kNoMapTint       = 0x0A1420;
constexpr uint32_t kMinerals        = 0x4CC8FF;
constexpr uint32_t kGeysers         = 0x3CE06A;

// One tileset's picture files as the active mod shows them, and the megatiles' colours worked out from them.
struct TilesetColours {
    // -1 while nothing is held; set only after a whole load, so a failed one is tried again at the
    // next request.
    int32_t               tileset = -1;
    // Part of the key, because another mod can show the same tileset with other pictures.
    std::string           mod;
    TilesetPictureFiles   files;
    // One entry per megatile, 0 until megatile_colour is first asked for it, then the colour with
    // kColourMade set.
    std::vector<uint32_t> colours;
    // Counts the attempts to read the files, failed ones included, and is carried over each time
    // the cache is reset.
    int64_t               loads = 0;
};
TilesetColours colour_cache;

// The last result of team_setups_for_preview with its key, the map name and the player count. The
// made flag keeps an untouched cache from answering, and lets an empty list count as an answer.
struct TeamSetupCache {
    std::string                name;
    int32_t                    count = -1;
    bool                       made  = false;
    std::vector<PortTeamSetup> setups;
};
TeamSetupCache team_cache;

// Owns the records that the UI's custom elements point at. Each is a separate heap object, so its
// address holds while the queue grows and until clear_map_preview_queue.
std::deque<std::unique_ptr<PortPreviewDraw>> preview_queue;

float fs(float v) {
    return ui_font_size(v);
}

// The megatile of tile value t through the held groups, or -1 when the group entry is missing.
int64_t megatile_of(uint16_t t) {
    const std::vector<uint8_t>& groups = colour_cache.files.groups;
    // The high 12 bits of t pick the group and the low 4 the megatile in it. For t = 0x0123 that
    // is group 18, place 3: entry 18 * 26 + 3 + 10 = 481, which is bytes 962 and 963.
    const size_t                entry  = (size_t{t} >> 4) * kGroupWords + (size_t{t} & 15) + kGroupMegatileAt;
    if (2 * entry + 2 > groups.size()) {
        return -1;
    }
    return plat::read_le16(&groups[2 * entry]);
}

void put_rgb(uint8_t* out, uint32_t rgb) {
    out[0] = static_cast<uint8_t>(rgb >> 16);
    out[1] = static_cast<uint8_t>(rgb >> 8);
    out[2] = static_cast<uint8_t>(rgb);
    out[3] = 255;
}

// ERA, DIM and MTXM of raw bytes, through the preview's own reader; false when one is missing or refused.
bool terrain_of(const uint8_t* bytes, size_t size, PortMapTerrain* map) {
    // The header of one CHK section, its name and its length, already takes 8 bytes.
    if (bytes == nullptr || size <= 7) {
        return false;
    }
    *map = map_terrain_from_chk(bytes, size);
    // The callers index tiles by the width and pick files by the tileset, so a map without all of
    // these must not get past here.
    return map->width >= 1 && map->height >= 1 && map->era_read && map->tiles_read;
}

PortColour shape_colour(uint32_t rgb, float alpha) {
    return rgb_colour(rgb & 0xFFFFFF, std::clamp(alpha, 0.0f, 1.0f));
}

void text_at(const std::string& shown, int32_t font, float size, const PortColour& colour) {
    ui_text(ui_frame_string(shown), font, ui_scale(size), 0, colour, -1, 0, kUiWrapNever);
}

}  // namespace

void map_preview_from_chk(PortMapPreview& preview, const std::string& name, const uint8_t* bytes,
                          size_t size) {
    // The assignment below replaces the whole preview, so the caller's picture slot is kept aside
    // and put back afterwards.
    const int32_t slot = preview.picture_slot;
    // The units' sizes come from the unit table's extents, which a game start loads; before the first game
    // the table is read here, and never while a game runs (its table is the game's state).
    if (!game_running && units_dat.bounds[0].right == 0) {
        // A right extent of 0 for unit 0 is taken as the sign that the table has not been read.
        load_units_dat();
    }
    preview              = map_preview_from_chk(bytes, size);
    preview.name         = name;
    preview.picture_slot = slot;
    preview.picture_made = false;
    // A width of 0 beside a stated size over the limit means that the reader turned the map down
    // for its size; other failures are not logged here.
    if (preview.width == 0 && (preview.stated_width > kMapSideMax || preview.stated_height > kMapSideMax)) {
        front_log("preview: %s is %u x %u tiles, larger than a map may be\n", name.c_str(),
                  preview.stated_width, preview.stated_height);
    }
    if (preview.units_cut) {
        front_log("preview: %s holds more than %zu unit entries; the rest are left unread\n", name.c_str(),
                  kPreviewUnitEntriesMax);
    }
    // A negative slot asks for the map's data without a picture; everything read above stays in
    // the preview.
    if (slot < 0) {
        return;
    }
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    // A map that could not be read has width 0 and is refused inside this call. picture_made then
    // stays false, and the box shows the tileset's tint and a grid instead.
    if (map_picture_from_tiles(preview.tileset, preview.width, preview.height, preview.tiles.data(),
                               preview.tiles.size(), kPreviewPictureLimit, &pixels, &w, &h)) {
        picture_slot_set(slot, pixels.data(), w, h);
        preview.picture_made = true;
    }
}

// Makes colour_cache hold this tileset as the active mod shows it. True means that the files are
// ready for megatile_of and megatile_colour; false, for a number outside 0..7 or files that cannot
// be read, means that no picture can be made. One tileset is held at a time, so switching between
// two reads files at each switch.
bool load_tileset_colours(int32_t tileset) {
    if (tileset < 0 || tileset > 7) {
        return false;
    }
    const std::string& mod = active_mod_id();
    if (colour_cache.tileset == tileset && colour_cache.mod == mod) {
        return true;
    }
    // The reset below would zero the counter, so it is carried across, already raised for this
    // attempt.
    const int64_t loads = colour_cache.loads + 1;
    colour_cache        = TilesetColours{};
    colour_cache.loads  = loads;
    std::string error;
    // The reader applies the loaded mod's tileset looks to its copy, apart from the game's tileset.
    if (!load_tileset_picture_files(tileset, &colour_cache.files, &error)) {
        front_log("preview: the tileset file \"%s\" cannot be read\n", error.c_str());
        // Whatever was read before the failure is dropped. With no groups held, megatile_of
        // answers -1 rather than mixing files.
        colour_cache.files = TilesetPictureFiles{};
        return false;
    }
    colour_cache.tileset = tileset;
    colour_cache.mod     = mod;
    // One entry for each full set of 16 references; an incomplete set at the end of the file gets
    // none, and megatile_colour then answers 0 for it.
    colour_cache.colours.assign(colour_cache.files.picture_refs.size() / kRefsPerMegatile, 0);
    return true;
}

int64_t tileset_colour_loads() {
    return colour_cache.loads;
}

// The mean colour of a megatile's pixels, 0xRRGGBB, worked out at the first request and read from
// the cache after that. A number outside the loaded tileset gives black and is not stored.
uint32_t megatile_colour(int32_t megatile) {
    if (megatile < 0 || static_cast<size_t>(megatile) >= colour_cache.colours.size()) {
        return 0;
    }
    uint32_t& slot = colour_cache.colours[static_cast<size_t>(megatile)];
    if ((slot & kColourMade) != 0) {
        return slot & 0xFFFFFF;
    }
    const TilesetPictureFiles& f = colour_cache.files;
    uint64_t                   r = 0, g = 0, b = 0, n = 0;
    for (size_t i = 0; i < kRefsPerMegatile; ++i) {
        // The low bit of a reference only mirrors the picture, which leaves a mean unchanged, so
        // it is shifted away. Reference 7 means picture 3, bytes 192 to 255.
        const size_t picture = f.picture_refs[static_cast<size_t>(megatile) * kRefsPerMegatile + i] >> 1;
        // A picture that lies past the end of the file is left out of both the sums and n, so the
        // mean is that of the pictures that do exist.
        if ((picture + 1) * kPictureBytes > f.minitile_pictures.size()) {
            continue;
        }
        const uint8_t* indexes = &f.minitile_pictures[picture * kPictureBytes];
        for (size_t p = 0; p < kPictureBytes; ++p) {
            r += f.palette[indexes[p]].red;
            g += f.palette[indexes[p]].green;
            b += f.palette[indexes[p]].blue;
        }
        n += kPictureBytes;
    }
    // Each mean is at most 255, so the three fields cannot run into one another or into the
    // kColourMade bit. With no picture found the colour is black, and that too is remembered.
    const uint32_t colour = n == 0 ? 0 : static_cast<uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n));
    slot                  = colour | kColourMade;
    return colour;
}

// Shrinks a map to a picture whose longer side is at most limit pixels, each pixel the mean of a
// square block of tiles. A small map gets one pixel per tile and is not enlarged. On failure none
// of the outputs is touched.
bool map_picture_from_tiles(int32_t tileset, int32_t width, int32_t height, const uint16_t* tiles,
                            size_t tile_count, int32_t limit, std::vector<uint8_t>* pixels,
                            int32_t* out_width, int32_t* out_height) {
    if (width < 1 || height < 1 || width > kMapSideMax || height > kMapSideMax || tileset < 0 ||
        tileset > 7 || limit < 1 || !load_tileset_colours(tileset)) {
        return false;
    }
    // With a count of 0 every tile below reads as tile value 0, so the null pointer is not
    // followed.
    if (tiles == nullptr) {
        tile_count = 0;
    }
    // All divisions round up. For 256 x 192 tiles and limit 100, block is (256 + 99) / 100 = 3 and
    // the picture is 86 x 64; its last column then covers only tile column 255.
    const int32_t block = (std::max(width, height) + limit - 1) / limit;
    const int32_t pw    = (width + block - 1) / block;
    const int32_t ph    = (height + block - 1) / block;
    pixels->assign(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4, 0);
    for (int32_t py = 0; py < ph; ++py) {
        for (int32_t px = 0; px < pw; ++px) {
            uint64_t r = 0, g = 0, b = 0, n = 0;
            // Blocks at the right and bottom edges are cut to the map. Since n counts the tiles
            // visited, a cut block is still a true mean and not a darkened one.
            for (int32_t row = py * block; row < std::min(height, (py + 1) * block); ++row) {
                for (int32_t column = px * block; column < std::min(width, (px + 1) * block); ++column) {
                    const size_t   at       = static_cast<size_t>(row) * static_cast<size_t>(width) + column;
                    // Tile data shorter than width x height is allowed; the missing tiles read as
                    // value 0.
                    const uint16_t t        = at < tile_count ? tiles[at] : 0;
                    const int64_t  megatile = megatile_of(t);
                    // A tile without a megatile adds black and still counts in n, so it darkens
                    // its pixel.
                    const uint32_t c = megatile >= 0 ? megatile_colour(static_cast<int32_t>(megatile)) : 0;
                    r += c >> 16;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                    ++n;
                }
            }
            const uint32_t mean = n == 0 ? 0 : static_cast<uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n));
            put_rgb(&(*pixels)[(static_cast<size_t>(py) * pw + px) * 4], mean);
        }
    }
    *out_width  = pw;
    *out_height = ph;
    return true;
}

// Makes the same picture as map_preview_from_chk does, but straight into the caller's buffer, with
// no preview record or picture slot, and with a limit of the caller's choosing.
bool map_thumbnail_from_chk(const uint8_t* bytes, size_t size, int32_t limit, std::vector<uint8_t>* pixels,
                            int32_t* out_width, int32_t* out_height) {
    PortMapTerrain map;
    if (limit < 1 || !terrain_of(bytes, size, &map)) {
        return false;
    }
    // The tiles are unpacked into a plain array because map_picture_from_tiles takes one. It may
    // be shorter than the map; the rest is then read as tile value 0.
    std::vector<uint16_t> tiles(map.tile_words);
    for (size_t i = 0; i < tiles.size(); ++i) {
        tiles[i] = map.tile(i);
    }
    return map_picture_from_tiles(map.tileset, map.width, map.height, tiles.data(), tiles.size(), limit,
                                  pixels, out_width, out_height);
}

// Copies a window of the map at full size, 32 pixels to a tile, as RGBA. x and y are map pixels
// and may be negative or past the map; whatever lies outside it comes out opaque black. The two
// map size pointers may be null, and nothing is written when the answer is false.
bool map_region_pixels_from_chk(const uint8_t* bytes, size_t size, int32_t x, int32_t y, int32_t width,
                                int32_t height, std::vector<uint8_t>* pixels, int32_t* map_width,
                                int32_t* map_height) {
    PortMapTerrain map;
    if (width < 1 || height < 1 || width > kRegionSideMax || height > kRegionSideMax ||
        !terrain_of(bytes, size, &map) || !load_tileset_colours(map.tileset)) {
        return false;
    }
    if (map_width != nullptr) {
        *map_width = map.width;
    }
    if (map_height != nullptr) {
        *map_height = map.height;
    }
    const TilesetPictureFiles& f = colour_cache.files;
    // The palette as whole pixels, each opaque.
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        // The bytes are laid out as red, green, blue, alpha and copied whole, so the order in
        // memory is the same on any byte order and a pixel is stored with one copy.
        uint8_t rgba[4] = {f.palette[i].red, f.palette[i].green, f.palette[i].blue, 255};
        std::memcpy(&palette[i], rgba, 4);
    }
    const uint8_t black[4] = {0, 0, 0, 255};
    uint32_t      opaque   = 0;
    std::memcpy(&opaque, black, 4);
    // Every pixel is written, so a caller's vector of the same size is reused as it stands.
    pixels->resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t*      out   = pixels->data();
    auto          put   = [](uint8_t* at, uint32_t colour) { std::memcpy(at, &colour, 4); };
    const int64_t right = int64_t{map.width} * 32, bottom = int64_t{map.height} * 32;
    // Only the columns over the map are looked up: from max(x, 0) to min(x + width, right).
    const int64_t first = std::clamp<int64_t>(-int64_t{x}, 0, width);
    // With x = -10, width 100 and a map 32 pixels wide, first is 10 and last is 42. Using first as
    // the lower bound keeps last from falling below it when the window misses the map; the two
    // black fills then cover the whole row and no run is made.
    const int64_t last  = std::clamp<int64_t>(right - x, first, width);
    struct Run {
        // start is the output column and column the place within the mini-tile, 0..7; column +
        // length is never above 8.
        int64_t        start, length, column;
        const uint8_t* picture;  // the mini-tile's 64 indexes; null: black
        bool           mirrored;
    };
    std::vector<Run> runs;
    // No row over the map has band -1, so the first such row builds its runs.
    int64_t          band = -1;
    for (int32_t i = 0; i < height; ++i) {
        uint8_t*      row = out + static_cast<size_t>(i) * static_cast<size_t>(width) * 4;
        const int64_t py  = int64_t{y} + i;
        if (py < 0 || py >= bottom) {
            for (int32_t j = 0; j < width; ++j) {
                put(row + 4 * j, opaque);
            }
            continue;
        }
        for (int64_t j = 0; j < first; ++j) {
            put(row + 4 * j, opaque);
        }
        for (int64_t j = last; j < width; ++j) {
            put(row + 4 * j, opaque);
        }
        // The rows of one band of mini-tiles (8 map pixels tall) share their runs: the tile, megatile and
        // reference lookups are made once a band.
        if (py / 8 != band) {
            band = py / 8;
            runs.clear();
            const size_t tile_row = static_cast<size_t>(map.width) * static_cast<size_t>(py / 32);
            // The mini-tile row within the megatile, as an offset into its 16 references. For py =
            // 45 the tile row is 1, 45 / 8 = 5, 5 & 3 = 1, and the offset is 4.
            const size_t quarter  = static_cast<size_t>((py / 8) & 3) * 4;
            for (int64_t j = first; j < last;) {
                // One mini-tile's run of the row: up to the next multiple of 8 map pixels.
                const int64_t px = int64_t{x} + j;
                // At px = 13 the run starts in column 5 and is 3 pixels long; the later runs are 8
                // long until the last, which is cut at the window or the map edge.
                Run           r  = {j, std::min<int64_t>(last - j, 8 - (px & 7)), px & 7, nullptr, false};
                const int64_t megatile = megatile_of(map.tile(tile_row + static_cast<size_t>(px / 32)));
                // For a megatile of -1 this number means nothing, so the sign test in the
                // condition below has to stay beside the range test.
                const size_t  ref_at =
                    static_cast<size_t>(megatile) * kRefsPerMegatile + quarter + ((px / 8) & 3);
                if (megatile >= 0 && ref_at < f.picture_refs.size()) {
                    const uint16_t ref     = f.picture_refs[ref_at];
                    const size_t   picture = ref >> 1;
                    if ((picture + 1) * kPictureBytes <= f.minitile_pictures.size()) {
                        // Points into colour_cache.files. No tileset may be loaded while the runs
                        // are in use, or the pointer would dangle.
                        r.picture  = &f.minitile_pictures[picture * kPictureBytes];
                        r.mirrored = (ref & 1) != 0;
                    }
                }
                runs.push_back(r);
                j += r.length;
            }
        }
        // Changes with each row while the runs stay the same for the band, so it is added here and
        // not stored in them.
        const size_t line = static_cast<size_t>(py & 7) * 8;
        for (const Run& r : runs) {
            // Locals, so that the stores through the byte pointer need not reload the run.
            uint8_t* const at = row + 4 * r.start;
            const int64_t  n  = r.length;
            if (r.picture == nullptr) {
                for (int64_t k = 0; k < n; ++k) {
                    put(at + 4 * k, opaque);
                }
            } else if (r.mirrored) {
                // A mirrored picture is read from right to left: a run starting at column 2 begins
                // with index 5 of the line and goes down. As column + length is at most 8, it
                // stops at index 0 or before.
                const uint8_t* const indexes = r.picture + line + 7 - r.column;
                for (int64_t k = 0; k < n; ++k) {
                    put(at + 4 * k, palette[indexes[-k]]);
                }
            } else {
                const uint8_t* const indexes = r.picture + line + r.column;
                for (int64_t k = 0; k < n; ++k) {
                    put(at + 4 * k, palette[indexes[k]]);
                }
            }
        }
    }
    return true;
}

// --- the box -----------------------------------------------------------------------------------------------

void map_preview_box(const char* name, const PortMapPreview* preview, int32_t tileset, const char* title,
                     int32_t width, int32_t height, float box_width, float box_height, int16_t marker_z,
                     bool large_markers, bool show_all_units, const std::vector<PortPreviewMark>* marks,
                     const std::vector<PortPreviewShape>* shapes) {
    // Three cases follow. A null title shows the words for no map; a title without a size shows
    // the title itself; a title with a size sets the scale, takes the shapes and, given a preview,
    // places the start markers. The element is opened and closed here, so the caller must not
    // close it.
    const float   bw  = fs(box_width);
    const float   bh  = fs(box_height);
    PortUiElement box = ui_decl(ui_frame_string(name != nullptr ? name : ""), 0);
    box.layout.width  = ui_fixed(bw);
    box.layout.height = ui_fixed(bh);
    box.layout.alignX = kUiAlignCentre;
    box.layout.alignY = kUiAlignCentre;

    auto       owned = std::make_unique<PortPreviewDraw>();
    // The reference stays good after the move into the queue below, since moving the pointer does
    // not move the record.
    auto&      draw  = *owned;
    const bool sized = width >= 1 && height >= 1;
    if (title == nullptr) {
        draw.tint = rgb_colour(kNoMapTint, 1);
    } else {
        // The mask keeps the index within 0..7 whatever the caller passes; -1 becomes 7.
        draw.tint = rgb_colour(kTilesetTints[tileset & 7], 1);
        if (sized) {
            const float W = static_cast<float>(width) * 32, H = static_cast<float>(height) * 32;
            // The map is fitted whole and centred. For 128 x 64 tiles in a 256 x 256 box, W is
            // 4096 and H is 2048, the scale is 0.0625, offset_x is 0 and offset_y is 64.
            draw.scale    = std::min(bw / W, bh / H);
            draw.offset_x = (bw - W * draw.scale) / 2;
            draw.offset_y = (bh - H * draw.scale) / 2;
            if (preview != nullptr && preview->picture_made) {
                draw.has_picture    = true;
                // Kept as fractions of the box, so that the painter can apply them to the
                // rectangle it is given. In the example above top is 0.25 and bottom 0.75.
                draw.left           = draw.offset_x / bw;
                draw.top            = draw.offset_y / bh;
                draw.right          = 1 - draw.left;
                draw.bottom         = 1 - draw.top;
                draw.map_width      = W;
                draw.map_height     = H;
                draw.show_all_units = show_all_units;
                // Black replaces the tileset's tint here, so the bars beside a map that is not of
                // the box's shape are black.
                draw.tint           = rgb_colour(0x000000, 1);
            }
            if (shapes != nullptr) {
                // Copied, so the caller's list need not last until painting.
                draw.shapes = *shapes;
            }
        }
    }
    // Not copied: the preview must stay alive and in place until the box has been painted.
    draw.preview = preview;
    preview_queue.push_back(std::move(owned));
    PortUiCustom* custom = ui_custom_paint(&paint_map_preview, {}, 0, 0);
    custom->frost        = 0;
    custom->paint        = &draw;
    box.customData       = custom;
    ui_open(box);

    const PortThemePalette& palette = theme_palette();
    if (title != nullptr && sized && preview != nullptr) {
        const size_t starts = preview->starts.size();
        const bool   few    = starts < 17;
        // Markers shrink once a map has 17 or more starts, unless large ones are asked for.
        const float  side   = fs(large_markers ? 30 : (few ? 26 : 17));
        const float  label  = large_markers ? 14 : (few ? 13 : 9);
        for (size_t k = 0; k < starts; ++k) {
            const PortMapStart& start  = preview->starts[k];
            // Floating elements are placed by their top left corner, so half the side is taken off
            // to centre the marker on the start.
            PortUiElement       marker = ui_floating_decl(
                      nullptr, 0, static_cast<float>(start.x) * draw.scale + draw.offset_x - side / 2,
                      static_cast<float>(start.y) * draw.scale + draw.offset_y - side / 2, marker_z, 0, 0);
            marker.layout.width           = ui_fixed(side);
            marker.layout.height          = ui_fixed(side);
            marker.layout.alignX          = kUiAlignCentre;
            marker.layout.alignY          = kUiAlignCentre;
            // Marks go with starts by position in the list, not by owner; a list shorter than the
            // starts leaves the rest plain.
            const PortPreviewMark* mark   = marks != nullptr && k < marks->size() ? &(*marks)[k] : nullptr;
            const bool             colour = mark != nullptr && mark->coloured != 0;
            PortUiStyle            style;
            PortColour             shown = palette.markerRing;
            if (colour) {
                style.faceTop          = rgb_colour(mark->colour & 0xFFFFFF, 1);
                // The usual luma weights decide which label colour stands out. 0xFCFC38 gives
                // about 238 and takes cardInnerLine; 0x0C48CC gives about 69 and takes markerRing.
                const double luminance = 0.2126 * ((mark->colour >> 16) & 0xFF) +
                                         0.7152 * ((mark->colour >> 8) & 0xFF) +
                                         0.0722 * (mark->colour & 0xFF);
                shown = luminance > 150 ? palette.cardInnerLine : palette.markerRing;
            }
            marker.customData =
                ui_custom_paint(colour ? &paint_start_marker_coloured : &paint_start_marker, style, 0, 0);
            ui_open(marker);
            // A mark's number below 1 counts as not given; the start's owner, counted from 1, is
            // shown instead.
            const int64_t number =
                mark != nullptr && mark->number >= 1 ? mark->number : int64_t{start.owner} + 1;
            text_at(std::to_string(number), kFontBold, label, shown);
            ui_close();
        }
    } else if (title != nullptr && !sized) {
        text_at(title, kFontWide, 14, palette.labelDisabled);
    } else if (title == nullptr) {
        text_at(translate("No map"), kFontText, 18, palette.chipText);
    }
    ui_close();
}

// After this the next picture reads its tileset anew and the next team request works its set-ups
// out again. The load counter is kept, so that it still tells every read.
void map_preview_forget_caches() {
    const int64_t loads = colour_cache.loads;
    colour_cache        = TilesetColours{};
    colour_cache.loads  = loads;
    team_cache          = TeamSetupCache{};
}

// Frees the records the UI elements point at, and ends the pointers given by map_preview_queued,
// so it must not run between layout and painting.
void clear_map_preview_queue() {
    preview_queue.clear();
}

size_t map_preview_queue_size() {
    return preview_queue.size();
}

const PortPreviewDraw* map_preview_queued(size_t index) {
    return index < preview_queue.size() ? preview_queue[index].get() : nullptr;
}

// --- painting ----------------------------------------------------------------------------------------------

void paint_map_preview(float x, float y, float w, float h, const PortUiPaint& paint) {
    // The cast holds because map_preview_box puts a PortPreviewDraw in the element's paint field;
    // this painter must not be registered with any other kind of record.
    const auto& draw = static_cast<const PortPreviewDraw&>(paint);
    draw_fill_rect(x, y, w, h, draw.tint, 0);
    const PortMapPreview* preview = draw.preview;
    if (draw.has_picture && preview != nullptr && draw.map_width > 0 && draw.map_height > 0) {
        const float px = x + draw.left * w, py = y + draw.top * h;
        const float pw = (draw.right - draw.left) * w, ph = (draw.bottom - draw.top) * h;
        draw_picture_slot(px, py, pw, ph, preview->picture_slot, rgb_colour(0xFFFFFF, 1), 0, false);
        // The size of one map tile on the screen.
        const float tx = pw * 32 / draw.map_width, ty = ph * 32 / draw.map_height;
        for (const PortMapResource& r : preview->resources) {
            const float cx = px + static_cast<float>(r.x) * pw / draw.map_width;
            const float cy = py + static_cast<float>(r.y) * ph / draw.map_height;
            // Marks are centred on the resource: 4 x 2 tiles for a geyser and 2 x 1 for minerals,
            // but no side under 2, so that they remain visible on a large map in a small box.
            const float rw = r.geyser ? std::max(2.0f, 4 * tx) : std::max(2.0f, 2 * tx);
            const float rh = r.geyser ? std::max(2.0f, 2 * ty) : std::max(2.0f, ty);
            draw_fill_rect(cx - rw / 2, cy - rh / 2, rw, rh, rgb_colour(r.geyser ? kGeysers : kMinerals, 1),
                           0);
        }
        for (const PortMapUnit& u : preview->units) {
            // Neutral units are shown in every preview, those of other owners only on request.
            if (u.owner != kNeutralOwner && !draw.show_all_units) {
                continue;
            }
            const float    cx     = px + static_cast<float>(u.x) * pw / draw.map_width;
            const float    cy     = py + static_cast<float>(u.y) * ph / draw.map_height;
            const float    uw     = std::max(2.0f, static_cast<float>(u.width) * pw / draw.map_width);
            const float    uh     = std::max(2.0f, static_cast<float>(u.height) * ph / draw.map_height);
            const uint32_t colour = u.owner < 8 ? kOwnerColours[u.owner] : kOtherOwner;
            draw_fill_rect(cx - uw / 2, cy - uh / 2, uw, uh, rgb_colour(colour, 1), 0);
        }
    } else {
        // Without a picture, seven faint lines each way divide the box into eighths.
        const PortColour grid = rgb_colour(0xFFFFFF, 0.05f);
        for (int i = 1; i < 8; ++i) {
            draw_fill_rect(x + w * static_cast<float>(i) / 8, y, 1, h, grid, 0);
            draw_fill_rect(x, y + h * static_cast<float>(i) / 8, w, 1, grid, 0);
        }
    }
    // Shapes go over the terrain and units, and the frame comes last so that its line covers
    // whatever reaches the edge.
    paint_preview_shapes(draw, x, y, h);
    draw_frame_rect(x, y, w, h, theme_palette().lineDim, 0, std::max(1.0f, fs(2)));
}

// The number of dashes round a circle whose gaps are as long as its dashes, held to 4..96. For r =
// 50 and dash 10, 314.16 / 20 gives 15. A dash under 1 counts as 1.
int32_t circle_chord_count(float r, float dash) {
    const double n =
        std::floor(static_cast<double>(r) * 2 * kPi / (2 * std::max(static_cast<double>(dash), 1.0)));
    // Written as a negation so that a count that is not a number also ends here and is never cast.
    if (!(n > 3)) {
        return 4;
    }
    return n > kMostChords ? kMostChords : static_cast<int32_t>(n);
}

// Scales shapes from map pixels to the box and paints each one's fill, then its edge. Kind 0 is a
// filled circle and 1 a ring without fill, both about x, y; 2 is a rectangle from its top left
// corner; 3 a closed polygon; 4 a line from x, y to x2, y2. Other kinds draw nothing. The scale is
// the one fixed at layout, not one taken from the painted size.
void paint_preview_shapes(const PortPreviewDraw& draw, float box_x, float box_y, float box_height) {
    const float s = draw.scale;
    for (const PortPreviewShape& shape : draw.shapes) {
        const float      x = shape.x * s + box_x + draw.offset_x, y = shape.y * s + box_y + draw.offset_y;
        const float      r = shape.r * s, w = shape.w * s, h = shape.h * s;
        const float      thickness = std::max(1.0f, shape.edgeWidth * s);
        const float      dash      = shape.dashLength * s;
        const PortColour fill      = shape_colour(shape.colour, shape.fillAlpha);
        const PortColour edge      = shape_colour(shape.colour, shape.edgeAlpha);
        std::vector<std::pair<double, double>> points;
        bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(r) && std::isfinite(w) &&
                      std::isfinite(h) && std::isfinite(thickness) && std::isfinite(dash);
        if (shape.kind == 3) {
            // The points are a flat list of x, y pairs; an odd value left at the end is ignored.
            for (size_t i = 0; i + 1 < shape.points.size(); i += 2) {
                points.emplace_back(static_cast<double>(shape.points[i]) * s + box_x + draw.offset_x,
                                    static_cast<double>(shape.points[i + 1]) * s + box_y + draw.offset_y);
                finite = finite && std::isfinite(points.back().first) && std::isfinite(points.back().second);
            }
        }
        // Only a line uses x2 and y2, so a bad value there does not hide the other kinds.
        if (shape.kind == 4) {
            finite = finite && std::isfinite(shape.x2 * s) && std::isfinite(shape.y2 * s);
        }
        // A shape with a coordinate that is not a number (or is out of float range) is left out whole.
        if (!finite) {
            continue;
        }
        if (shape.fillAlpha > kAlphaShown) {
            if (shape.kind == 0 && r > 0) {
                // A square whose corner radius is half its side is a circle.
                draw_fill_rect(x - r, y - r, 2 * r, 2 * r, fill, r);
            } else if (shape.kind == 2 && w > 0 && h > 0) {
                draw_fill_rect(x, y, w, h, fill, 0);
            } else if (shape.kind == 3) {
                fill_polygon(points, fill, box_y, static_cast<double>(box_y) + box_height);
            }
        }
        if (shape.edgeAlpha <= kAlphaShown) {
            continue;
        }
        if ((shape.kind == 0 || shape.kind == 1) && r > 0) {
            if (dash <= 0) {
                draw_frame_rect(x - r, y - r, 2 * r, 2 * r, edge, r, thickness);
                continue;
            }
            const int32_t n = circle_chord_count(r, dash);
            for (int32_t k = 0; k < n; ++k) {
                // Each dash takes the first half of its step and the gap the second. With n = 4
                // the dashes run from 0 to 45 degrees, 90 to 135 and so on. They are straight
                // chords, not arcs.
                const double a0 = 2 * k * kPi / n, a1 = (2 * k + 1) * kPi / n;
                draw_line(x + r * static_cast<float>(std::cos(a0)), y + r * static_cast<float>(std::sin(a0)),
                          x + r * static_cast<float>(std::cos(a1)), y + r * static_cast<float>(std::sin(a1)),
                          edge, thickness);
            }
        } else if (shape.kind == 2 && w > 0 && h > 0) {
            // The sides are taken in turn round the rectangle, and each begins with a dash at its
            // own corner.
            draw_dashed_line(x, y, x + w, y, edge, thickness, dash);
            draw_dashed_line(x + w, y, x + w, y + h, edge, thickness, dash);
            draw_dashed_line(x + w, y + h, x, y + h, edge, thickness, dash);
            draw_dashed_line(x, y + h, x, y, edge, thickness, dash);
        } else if (shape.kind == 3 && points.size() >= 2) {
            for (size_t k = 0; k < points.size(); ++k) {
                const auto& a = points[k];
                // The remainder joins the last point back to the first.
                const auto& b = points[(k + 1) % points.size()];
                draw_dashed_line(static_cast<float>(a.first), static_cast<float>(a.second),
                                 static_cast<float>(b.first), static_cast<float>(b.second), edge, thickness,
                                 dash);
            }
        } else if (shape.kind == 4) {
            draw_dashed_line(x, y, shape.x2 * s + box_x + draw.offset_x, shape.y2 * s + box_y + draw.offset_y,
                             edge, thickness, dash);
        }
    }
}

// Draws dashes with gaps of equal length, beginning with a dash at the first point. A dash of 0 or
// less gives a solid line.
void draw_dashed_line(float x1, float y1, float x2, float y2, const PortColour& colour, float thickness,
                      float dash) {
    const double length = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
    // A dashed line without length has no direction; leaving here keeps the division by length
    // below from making values that are not numbers.
    if (dash > 0 && !(length > 0)) {
        return;
    }
    const double period = 2 * std::max(static_cast<double>(dash), 1.0);
    // Caps the number of draws per line: with dash 5 the period is 10, and a line longer than 960
    // is drawn solid.
    if (dash <= 0 || length / period > kMostDashPeriods) {
        draw_line(x1, y1, x2, y2, colour, thickness);
        return;
    }
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    for (double t = 0; t < length; t += period) {
        // Cuts the last dash at the line's end. For length 23 and dash 5 the dashes are 0 to 5, 10
        // to 15 and 20 to 23.
        const double e = std::min(t + period / 2, length);
        draw_line(static_cast<float>(x1 + ux * t), static_cast<float>(y1 + uy * t),
                  static_cast<float>(x1 + ux * e), static_cast<float>(y1 + uy * e), colour, thickness);
    }
}

// Fills a polygon with strips one unit high, limited to the rows between row_top and row_bottom so
// that a shape far larger than the box costs no more than the box's height. Fewer than three
// points, or a coordinate that is not finite, draws nothing.
void fill_polygon(const std::vector<std::pair<double, double>>& points, const PortColour& colour,
                  double row_top, double row_bottom) {
    if (points.size() < 3) {
        return;
    }
    double top = points[0].second, bottom = points[0].second;
    for (const auto& p : points) {
        if (!std::isfinite(p.first) || !std::isfinite(p.second)) {
            return;
        }
        top    = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    // Rows top + k for k while top + k < bottom, and only those reaching into row_top..row_bottom.
    const double first = std::max(0.0, std::floor(row_top - top));
    // With top 10.5, bottom 20 and a box from 15 to 100, first is floor(4.5) = 4 and end is
    // min(ceil(9.5), ceil(89.5)) = 10, so rows 4 to 9 are filled.
    const double end   = std::min(std::ceil(bottom - top), std::ceil(row_bottom - top));
    // Past 2^53 rows from the shape's top no row can be told apart from the next.
    if (!(end > first) || first > 9.0e15) {
        return;
    }
    std::vector<double> crossings;
    scan_polygon_rows(points, top, static_cast<int64_t>(first), static_cast<int64_t>(end), crossings,
                      [&](int64_t k, double x1, double x2) {
                          // Spans without width are passed over.
                          if (x2 > x1) {
                              draw_fill_rect(static_cast<float>(x1),
                                             static_cast<float>(top + static_cast<double>(k)),
                                             static_cast<float>(x2 - x1), 1, colour, 0);
                          }
                      });
}

// --- team set-ups ------------------------------------------------------------------------------------------

const std::vector<PortTeamSetup>& team_setups_for_preview(const PortMapPreview* preview, int32_t count,
                                                          bool* changed) {
    // The list returned is the cache's own: a later call with another name or count, or
    // map_preview_forget_caches, changes it under the caller. A null preview is held under the
    // empty name.
    const std::string name = preview != nullptr ? preview->name : std::string();
    if (team_cache.made && team_cache.name == name && team_cache.count == count) {
        if (changed != nullptr) {
            *changed = false;
        }
        return team_cache.setups;
    }
    // The key is stored before the map is checked, so a map that yields no set-ups is remembered
    // as well and not worked out again.
    team_cache.made  = true;
    team_cache.name  = name;
    team_cache.count = count;
    team_cache.setups.clear();
    // Every player needs a start, so too few of them give an empty list; surplus starts are left
    // out by taking the first count.
    if (preview != nullptr && preview->width >= 1 && preview->height >= 1 && count >= 0 &&
        preview->starts.size() >= static_cast<size_t>(count)) {
        std::vector<PortStartPoint> points;
        for (int32_t i = 0; i < count; ++i) {
            const PortMapStart& s = preview->starts[static_cast<size_t>(i)];
            // Positions become fractions of the map's size: x = 1024 on a map 64 tiles wide is
            // 1024 / 2048 = 0.5.
            points.emplace_back(static_cast<double>(s.x) / (double{32} * preview->width),
                                static_cast<double>(s.y) / (double{32} * preview->height));
        }
        team_cache.setups = team_setups_for_map(points);
    }
    // Reports a change only for a fresh list that has entries; a cached answer or an empty list
    // reports false.
    if (changed != nullptr) {
        *changed = !team_cache.setups.empty();
    }
    return team_cache.setups;
}

// Fills the words to show and, at the same places, the index of each in setups. Free-for-all
// entries are left out, so the two counts differ: if entry 0 is free for all, the first word
// belongs to index 1.
void team_setup_choices(const std::vector<PortTeamSetup>& setups, std::vector<std::string>* words,
                        std::vector<int32_t>* indexes) {
    words->clear();
    indexes->clear();
    for (size_t i = 0; i < setups.size(); ++i) {
        if (setups[i].free_for_all) {
            continue;
        }
        words->push_back(std::string(translate(setups[i].name.c_str())) + " · " + setups[i].sizes);
        indexes->push_back(static_cast<int32_t>(i));
    }
    // This notice has no partner in indexes, which stays empty, so a chosen place must be checked
    // against the size of indexes before it is looked up.
    if (words->empty()) {
        words->push_back(translate("None for this map"));
    }
}

/*
 * Turns picture sheets into indexed, run-length coded frames. read_sheet_levels finds which files
 * make up each scale; read_image_sheet checks them, decodes and stacks the first level at game
 * size and has build_sheet_canvas match its pixels to the palette and code a frame per cell. The
 * canvas then feeds make_wide_frame_set for the game and write_classic_grp for a copy on disk. The
 * palette is one shared store, which load_sheet_palette fills once and which must be filled before
 * colours are matched. The canvas builder returns its errors as text, and the row reader puts the
 * row's name before them.
 */
#include "port/formats/port_modsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/base/port_string.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_picture.h"

namespace {

constexpr const char* kFrameSetTag = "port_modsheet";
// Bytes 0 to 7 hold x, y, width and height, bytes 12 to 19 the address of the coded rows and bytes
// 20 to 27 the address of the row offsets.
constexpr uint32_t    kFrameRecord = 28;
// The frame count, the canvas width and the canvas height, 16 bits each. The wide set and the
// classic GRP start the same way.
constexpr uint32_t    kFrameHeader = 6;

// Made on first use. A ColourMatcher keeps a reference to this palette, so it must not be replaced
// while a canvas is being built.
SheetPalette& palette_store() {
    static SheetPalette palette;
    return palette;
}

std::string dec(int64_t v) {
    return std::to_string(v);
}

// Writes byte by byte, low byte first, since the 6-byte header leaves later fields on unaligned
// addresses. 0x1234 is stored as 34 12, and bits above the sixteenth are dropped, so the range is
// for the caller to check.
void put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}
void put64(uint8_t* at, uint64_t v) {
    put32(at, static_cast<uint32_t>(v));
    put32(at + 4, static_cast<uint32_t>(v >> 32));
}

// A loaded game file, released with the holder.
struct GameFile {
    void*    block = nullptr;
    uint32_t size  = 0;
    explicit GameFile(const char* name) {
        // Both fields are reset on a failed load, so a null block is the one sign of failure and
        // leaves the destructor nothing to unload.
        if (kovel_file_load(name, &block, &size, 0, nullptr) == 0) {
            block = nullptr;
            size  = 0;
        }
    }
    ~GameFile() {
        if (block != nullptr) {
            kovel_file_unload(block);
        }
    }
    // Two holders of one block would unload it twice.
    GameFile(const GameFile&)                 = delete;
    GameFile&      operator=(const GameFile&) = delete;
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(block); }
};

// The weighted distance the matching minimises: the eye is keenest on green, least on red.
uint32_t colour_distance(const std::array<uint8_t, 3>& c, uint8_t r, uint8_t g, uint8_t b) {
    // A difference of 10 costs 200 in red, 300 in blue and 400 in green. The largest sum, 9 * 255
    // * 255 = 585,225, fits the 32-bit type easily.
    const int32_t dr = c[0] - r, dg = c[1] - g, db = c[2] - b;
    return static_cast<uint32_t>(2 * dr * dr + 4 * dg * dg + 3 * db * db);
}

// The grid made for the palette last matched against: a mod's sheets share one palette, so it is made once.
std::shared_ptr<const SheetColourGrid> grid_for(const SheetPalette& palette) {
    static std::mutex                             guard;
    static std::shared_ptr<const SheetColourGrid> made;
    // The grid is built under the lock, so a second thread waits for it instead of building its
    // own. Colours are compared, not addresses, so a replaced palette gets a new grid, while a
    // matcher already running keeps the old one through its shared pointer.
    const std::lock_guard<std::mutex>             lock(guard);
    if (made == nullptr || made->colours() != palette.colours) {
        made = std::make_shared<const SheetColourGrid>(palette);
    }
    return made;
}

// Colour matching with one cache of answers for team pixels and one for the others, for one canvas. A cache
// is a table of answers by a hash of the colour, a newer colour taking the place of an older one; an entry is
// the colour and its index, and index 0 (no answer here) marks an empty entry.
class ColourMatcher {
public:
    explicit ColourMatcher(const SheetPalette& palette)
        : palette_(palette), grid_(grid_for(palette)), team_cache_(kCacheSize), plain_cache_(kCacheSize) {}
    uint8_t match(uint8_t r, uint8_t g, uint8_t b, bool team_pixel) {
        const uint32_t key   = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
        // The same colour has one answer as a team pixel and another as a plain one, so the two
        // cannot share a cache.
        auto&          cache = team_pixel ? team_cache_ : plain_cache_;
        // The product wraps at 32 bits and its top 14 bits, the best mixed ones, pick one of
        // 16,384 entries.
        uint32_t&      entry = cache[(key * 2654435761u) >> (32 - kCacheBits)];
        // The colour fills the upper 24 bits and the index the low byte. Black has key 0, which
        // equals that of an untouched entry, so without the index test black would be answered
        // with index 0.
        if ((entry >> 8) == key && (entry & 0xFF) != 0) {
            return static_cast<uint8_t>(entry);
        }
        uint8_t best = 0;
        if (team_pixel) {
            uint32_t best_dist = UINT32_MAX;
            // Team colour k is written as index 8 + k, so a team pixel ends up in 8 to 15. The
            // strict comparison keeps the lowest index on a tie.
            for (int k = 0; k < 8; ++k) {
                const uint32_t d = colour_distance(palette_.team[static_cast<size_t>(k)], r, g, b);
                if (d < best_dist) {
                    best_dist = d;
                    best      = static_cast<uint8_t>(8 + k);
                }
            }
        } else {
            best = grid_->nearest(r, g, b);
        }
        entry = (key << 8) | best;
        return best;
    }

private:
    static constexpr int                   kCacheBits = 14;
    static constexpr size_t                kCacheSize = size_t{1} << kCacheBits;
    const SheetPalette&                    palette_;
    std::shared_ptr<const SheetColourGrid> grid_;
    std::vector<uint32_t>                  team_cache_;
    std::vector<uint32_t>                  plain_cache_;
};

// The first level sets the columns and rows, and later levels must give the same. With cells of 64
// x 64, a 2x level of 1024 x 256 is cut into cells of 128 and has 8 columns and 2 rows, so a 4x
// level has to be 2048 x 512.
bool check_levels(const PortSheetCells& cells, int32_t& columns, int32_t& rows, int32_t& frames,
                  std::string& error) {
    if (cells.levels.empty() || cells.cell_width < 1 || cells.cell_height < 1) {
        error = "has no picture, or no cell size";
        return false;
    }
    for (size_t i = 0; i < cells.levels.size(); ++i) {
        const PortSheetLevelSize& level = cells.levels[i];
        // The products are 64-bit so that a large scale cannot overflow them. A scale of 0 gives a
        // cell of 0, which the test below turns down before it would divide by it.
        const int64_t             cw    = int64_t{cells.cell_width} * level.scale;
        const int64_t             ch    = int64_t{cells.cell_height} * level.scale;
        if (level.width < 1 || level.height < 1 || cw < 1 || ch < 1 || level.width % cw != 0 ||
            level.height % ch != 0) {
            error = "at " + dec(level.scale) + "x is " + dec(level.width) + " x " + dec(level.height) +
                    ", not a whole number of its " + dec(cw) + " x " + dec(ch) + " cells";
            return false;
        }
        const int32_t c = static_cast<int32_t>(level.width / cw), r = static_cast<int32_t>(level.height / ch);
        if (i == 0) {
            columns = c;
            rows    = r;
        } else if (c != columns || r != rows) {
            error = "has another number of cells at " + dec(level.scale) + "x";
            return false;
        }
    }
    // A frame count of 0 stands for every cell. A count below the number of cells leaves the last
    // ones unused: 12 frames on 16 cells skip the last four.
    const int64_t count = int64_t{columns} * rows;
    if (cells.frames > count) {
        error = "has " + dec(count) + " cells, fewer than its " + dec(cells.frames) + " frames";
        return false;
    }
    // Every cell a frame: the frame count field of a frame set holds 15 bits.
    if (cells.frames == 0 && count > 32767) {
        error = "has " + dec(count) + " cells, more than the 32,767 frames an image holds";
        return false;
    }
    frames = cells.frames == 0 ? static_cast<int32_t>(count) : cells.frames;
    return true;
}

// A coded pixel is either drawn or clear, so ordinary art needs an opacity of at least 128 to be
// drawn; in a shadow a pixel with the faintest opacity counts.
bool counts(const uint8_t* pixel, bool shadow) {
    return shadow ? pixel[3] != 0 : pixel[3] >= 128;
}

}  // namespace

// --- the palette
// ---------------------------------------------------------------------------------------------

bool load_sheet_palette(std::string& error) {
    SheetPalette& palette = palette_store();
    if (palette.loaded) {
        return true;
    }
    const GameFile wpe("tileset\\badlands.wpe");
    const GameFile pcx("game\\tunit.pcx");
    // 1024 bytes are 256 palette entries of four bytes, of which the first three are used. A PCX
    // has a header of 128 bytes, so 129 is the least that holds any picture data.
    if (wpe.block == nullptr || wpe.size < 1024 || pcx.block == nullptr || pcx.size < 129) {
        error =
            "cannot be made into the game's colours: tileset\\badlands.wpe or game\\tunit.pcx does not read";
        return false;
    }
    // The palette is put together in a local and stored only when done, so a failed read leaves
    // the store as it was and the next call tries again.
    SheetPalette loaded;
    for (size_t i = 0; i < 256; ++i) {
        std::memcpy(loaded.colours[i].data(), wpe.bytes() + 4 * i, 3);
    }
    size_t found = 0;
    // Takes the first eight pixels of the PCX data. A byte of 192 or more is a run: its low six
    // bits are the length and the next byte the value, so C3 12 is three pixels of 0x12; a smaller
    // byte is one pixel. The pixels are indices into the palette, which is why the WPE is read
    // first.
    for (uint32_t at = 128; at < pcx.size && found < 8;) {
        const uint8_t byte = pcx.bytes()[at++];
        if (byte >= 192) {
            if (at >= pcx.size) {
                break;
            }
            const uint8_t value = pcx.bytes()[at++];
            for (int n = byte & 63; n > 0 && found < 8; --n) {
                loaded.team[found++] = loaded.colours[value];
            }
        } else {
            loaded.team[found++] = loaded.colours[byte];
        }
    }
    loaded.loaded = true;
    palette       = loaded;
    return true;
}

// Tries indices 16 to 199 only, and the lowest wins a tie. SheetColourGrid::nearest follows the
// same range and tie rule to reach the same answer faster, so a change here has to be made there
// too.
uint8_t nearest_sheet_colour(const SheetPalette& palette, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t  best      = 0;
    uint32_t best_dist = UINT32_MAX;
    for (int i = 16; i < 200; ++i) {
        const uint32_t d = colour_distance(palette.colours[static_cast<size_t>(i)], r, g, b);
        if (d < best_dist) {
            best_dist = d;
            best      = static_cast<uint8_t>(i);
        }
    }
    return best;
}

namespace {

constexpr int kGridShift = 4;  // boxes of 16 values a channel
constexpr int kGridSide  = 256 >> kGridShift;

// The least and the greatest squared distance, along one channel, from value v to the box [lo, hi].
int32_t nearest_in(int32_t v, int32_t lo, int32_t hi) {
    // For the box 16 to 31, a value of 10 gives 36, 20 lies inside and gives 0, and 40 gives 81.
    const int32_t d = v < lo ? lo - v : (v > hi ? v - hi : 0);
    return d * d;
}
int32_t farthest_in(int32_t v, int32_t lo, int32_t hi) {
    // The farthest point of a box is one of its two ends. For the box 16 to 31, a value of 10
    // gives 21 squared and 20 gives 11 squared.
    const int32_t d = std::max(v - lo, hi - v);
    return d * d;
}

}  // namespace

// Lists, for each of the 4,096 colour boxes, the palette colours that could be nearest to some
// point in it. The lists lie end to end in candidates_, and starts_ holds where each begins. The
// boxes are walked by red, then green, then blue, the order in which nearest() works out a box's
// number.
SheetColourGrid::SheetColourGrid(const SheetPalette& palette) : colours_(palette.colours) {
    constexpr int kBox = 1 << kGridShift;
    starts_.reserve(static_cast<size_t>(kGridSide * kGridSide * kGridSide) + 1);
    // Indexed by the palette index itself, so the first 16 entries stay unused.
    std::array<uint32_t, 200> least{};
    for (int ri = 0; ri < kGridSide; ++ri) {
        for (int gi = 0; gi < kGridSide; ++gi) {
            for (int bi = 0; bi < kGridSide; ++bi) {
                const int32_t r0 = ri * kBox, g0 = gi * kBox, b0 = bi * kBox;
                uint32_t      bound = UINT32_MAX;
                for (int i = 16; i < 200; ++i) {
                    const auto& c                 = colours_[static_cast<size_t>(i)];
                    least[static_cast<size_t>(i)] = static_cast<uint32_t>(
                        2 * nearest_in(c[0], r0, r0 + kBox - 1) + 4 * nearest_in(c[1], g0, g0 + kBox - 1) +
                        3 * nearest_in(c[2], b0, b0 + kBox - 1));
                    const auto most = static_cast<uint32_t>(2 * farthest_in(c[0], r0, r0 + kBox - 1) +
                                                            4 * farthest_in(c[1], g0, g0 + kBox - 1) +
                                                            3 * farthest_in(c[2], b0, b0 + kBox - 1));
                    bound           = std::min(bound, most);
                }
                // The nearest colour to any point of the box is no farther from it than `bound`, so its least
                // distance to the box is no more: every colour that can win, or tie, is kept.
                starts_.push_back(static_cast<uint32_t>(candidates_.size()));
                for (int i = 16; i < 200; ++i) {
                    // If one colour is at most 300 from every point of the box, a colour at least
                    // 301 away can be dropped, while one at 300 can still tie and stays. The
                    // candidates keep rising index order, on which the tie rule depends.
                    if (least[static_cast<size_t>(i)] <= bound) {
                        candidates_.push_back(static_cast<uint8_t>(i));
                    }
                }
            }
        }
    }
    // One closing entry, so that the last box also finds its end at starts_[box + 1].
    starts_.push_back(static_cast<uint32_t>(candidates_.size()));
}

uint8_t SheetColourGrid::nearest(uint8_t r, uint8_t g, uint8_t b) const {
    // The colour 200, 100, 50 falls in box 12, 6, 3, which is number (12 * 16 + 6) * 16 + 3 =
    // 3171.
    const size_t box = (static_cast<size_t>(r >> kGridShift) * kGridSide + (g >> kGridShift)) * kGridSide +
                       (b >> kGridShift);
    uint8_t  best      = 0;
    uint32_t best_dist = UINT32_MAX;
    // No list is empty: the colour that set the box's bound has a least distance within that
    // bound, so it was kept.
    for (uint32_t at = starts_[box]; at < starts_[box + 1]; ++at) {
        const uint8_t  i = candidates_[at];
        const uint32_t d = colour_distance(colours_[i], r, g, b);
        if (d < best_dist) {
            best_dist = d;
            best      = i;
        }
    }
    return best;
}

const SheetPalette& sheet_palette() {
    return palette_store();
}

// Replaces the whole store, the loaded flag included; with that flag false the next
// load_sheet_palette reads the game's files over it.
void set_sheet_palette(const SheetPalette& palette) {
    palette_store() = palette;
}

// The brightest channel value among the eight team colours. An unreadable palette or an all-black
// team row gives 255, so the result is never 0, and the load's error text is dropped here.
int32_t team_colour_peak() {
    std::string error;
    if (!load_sheet_palette(error)) {
        return 255;
    }
    int32_t peak = 0;
    for (const auto& c : palette_store().team) {
        peak = std::max({peak, int32_t{c[0]}, int32_t{c[1]}, int32_t{c[2]}});
    }
    return peak == 0 ? 255 : peak;
}

// --- the canvas
// ----------------------------------------------------------------------------------------------

bool build_sheet_canvas(const PortSheetCells& cells, const std::vector<uint8_t>& pixels,
                        const std::vector<uint8_t>* team, bool shadow, PortSheetCanvas& canvas,
                        std::string& error) {
    // Works in two passes: the first measures how far the pixels reach from the origin, the second
    // codes the frames, whose positions depend on the canvas size that follows from it. The result
    // is built apart and moved out at the end, so a failure leaves the caller's canvas alone.
    int32_t columns = 0, rows = 0, frames = 0;
    if (!check_levels(cells, columns, rows, frames, error)) {
        return false;
    }
    // A shadow's pixels all take one index, so it needs no palette files.
    if (!shadow && !load_sheet_palette(error)) {
        return false;
    }
    const PortSheetLevelSize& first  = cells.levels.front();
    // The pixels must already be reduced to game size. A first level of 1024 x 256 at 2x needs 512
    // x 128 pixels of four bytes, 262,144 bytes in all.
    const int64_t             width  = first.width / first.scale;
    const int64_t             height = first.height / first.scale;
    const size_t              bytes  = static_cast<size_t>(width * height * 4);
    if (pixels.size() != bytes || (team != nullptr && team->size() != bytes)) {
        error = "is not the size its level gives";
        return false;
    }
    const int32_t cw = cells.cell_width, ch = cells.cell_height;
    // Frames run along the rows of cells. With 8 columns of 64 x 64 cells, frame 10 is in column 2
    // of row 1, so its first pixel is at 128, 64.
    auto          pixel_at = [&](const std::vector<uint8_t>& picture, int32_t f, int32_t k, int32_t j) {
        const int64_t px = int64_t{f % columns} * cw + k, py = int64_t{f / columns} * ch + j;
        return picture.data() + static_cast<size_t>((py * width + px) * 4);
    };

    // The canvas is the smallest one, even on both sides, that holds every frame's pixels around the origin.
    double extent_x = 1, extent_y = 1;
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t j = 0; j < ch; ++j) {
            // A row's first and last counting pixels reach farthest from the origin on either side.
            const uint8_t* row   = pixel_at(pixels, f, 0, j);
            int32_t        first = -1, last = -1;
            for (int32_t k = 0; k < cw; ++k) {
                if (counts(row + static_cast<size_t>(k) * 4, shadow)) {
                    first = first < 0 ? k : first;
                    last  = k;
                }
            }
            if (first >= 0) {
                // Pixel k covers k to k + 1, hence the + 1 on the far side. With the origin at 32
                // and pixels 10 to 50, the reach is 19 to the right and 22 to the left, so the
                // canvas is 44 wide.
                extent_x = std::max({extent_x, last + 1 - cells.origin_x, cells.origin_x - first});
                extent_y = std::max({extent_y, j + 1 - cells.origin_y, cells.origin_y - j});
            }
        }
    }
    // The origin is unbounded: the sides are compared as doubles before any conversion.
    const double side_x = 2 * std::ceil(extent_x), side_y = 2 * std::ceil(extent_y);
    if (side_x > 65535 || side_y > 65535) {
        char text[128];
        std::snprintf(text, sizeof text, "makes a canvas of %.0f x %.0f, past 65,535 pixels a side", side_x,
                      side_y);
        error = text;
        return false;
    }
    PortSheetCanvas made;
    made.width  = static_cast<int32_t>(side_x);
    made.height = static_cast<int32_t>(side_y);
    // The offset from cell to canvas that puts the origin on the canvas centre, with halves
    // rounded up. For a width of 44 and an origin of 32 it is -10, so cell pixels 10 to 50 land on
    // 0 to 40.
    made.left   = static_cast<int32_t>(std::floor(made.width / 2.0 - cells.origin_x + 0.5));
    made.top    = static_cast<int32_t>(std::floor(made.height / 2.0 - cells.origin_y + 0.5));

    ColourMatcher matcher(palette_store());
    // Each frame is coded from its own cell, never from a whole canvas: a canvas may be 65,535 pixels a side.
    std::vector<uint8_t> cell(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    std::vector<uint8_t> written(cell.size());
    made.frames.resize(static_cast<size_t>(frames));
    for (int32_t f = 0; f < frames; ++f) {
        std::fill(cell.begin(), cell.end(), uint8_t{0});
        std::fill(written.begin(), written.end(), uint8_t{0});
        int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
        for (int32_t j = 0; j < ch; ++j) {
            const uint8_t* row      = pixel_at(pixels, f, 0, j);
            const uint8_t* team_row = team != nullptr ? pixel_at(*team, f, 0, j) : nullptr;
            for (int32_t k = 0; k < cw; ++k) {
                const uint8_t* p = row + static_cast<size_t>(k) * 4;
                if (!counts(p, shadow)) {
                    continue;
                }
                const int64_t cx = int64_t{made.left} + k, cy = int64_t{made.top} + j;
                // Frame positions are later stored as unsigned numbers inside the canvas, so a
                // pixel that falls outside it is dropped, not coded.
                if (cx < 0 || cy < 0 || cx >= made.width || cy >= made.height) {
                    continue;
                }
                uint8_t index = 1;
                if (!shadow) {
                    const uint8_t* t = team_row != nullptr ? team_row + static_cast<size_t>(k) * 4 : nullptr;
                    // A mask pixel marks team colour when it is at least half opaque and one of
                    // its channels reaches 128. An opaque mask pixel of 0, 200, 0 does so; one of
                    // 100, 100, 100 does not, and the picture's pixel is matched as plain.
                    const bool team_part = t != nullptr && t[3] >= 128 && std::max({t[0], t[1], t[2]}) >= 128;
                    index                = matcher.match(p[0], p[1], p[2], team_part);
                }
                const size_t at = static_cast<size_t>(j) * static_cast<size_t>(cw) + static_cast<size_t>(k);
                cell[at]        = index;
                written[at]     = 1;
                min_x           = std::min(min_x, cx);
                min_y           = std::min(min_y, cy);
                max_x           = std::max(max_x, cx);
                max_y           = std::max(max_y, cy);
            }
        }
        PortSheetFrame& frame = made.frames[static_cast<size_t>(f)];
        // No pixel counted in this cell. The frame becomes a single clear pixel, coded as the byte
        // 81, so that it still has a size, a row and a row offset.
        if (min_x == INT64_MAX) {
            frame.width = frame.height = 1;
            frame.row_offsets          = {0};
            const uint8_t clear        = 0;
            encode_grp_row(&clear, 1, frame.rows);
            continue;
        }
        frame.x      = static_cast<int32_t>(min_x);
        frame.y      = static_cast<int32_t>(min_y);
        frame.width  = static_cast<int32_t>(max_x - min_x + 1);
        frame.height = static_cast<int32_t>(max_y - min_y + 1);
        std::vector<uint8_t> line(static_cast<size_t>(frame.width));
        frame.row_offsets.reserve(static_cast<size_t>(frame.height));
        for (int32_t y = 0; y < frame.height; ++y) {
            // The frame is trimmed to the bounds of its pixels, which are in canvas coordinates;
            // taking off the canvas offset leads back to the cell. With an offset of -10, canvas
            // column 0 is cell column 10.
            const int64_t j = frame.y + y - made.top;
            for (int32_t x = 0; x < frame.width; ++x) {
                const int64_t k = frame.x + x - made.left;
                line[static_cast<size_t>(x)] =
                    cell[static_cast<size_t>(j) * static_cast<size_t>(cw) + static_cast<size_t>(k)];
            }
            // Noted before the row is appended, and counted from the start of this frame's rows.
            // The two writers add their own base to it.
            frame.row_offsets.push_back(static_cast<uint32_t>(frame.rows.size()));
            encode_grp_row(line.data(), frame.width, frame.rows);
        }
    }
    canvas = std::move(made);
    return true;
}

// Three codes are written: 80 plus n for n clear pixels, 40 plus n and a value for n equal pixels,
// and n alone before n pixels copied as they are. The pixels 0 0 5 5 5 5 7 8 become 82 44 05 02 07
// 08. A row is coded on its own, so no run goes on into the next.
void encode_grp_row(const uint8_t* pixels, int32_t count, std::vector<uint8_t>& out) {
    int32_t at        = 0;
    auto    equal_run = [&](int32_t from) {
        int32_t n = 1;
        // Six bits are left for the length below the 40 mark, hence at most 63. The end of the row
        // is tested before the pixel is read.
        while (from + n < count && pixels[from + n] == pixels[from] && n < 63) {
            ++n;
        }
        return n;
    };
    while (at < count) {
        if (pixels[at] == 0) {
            int32_t n = 1;
            while (at + n < count && pixels[at + n] == 0 && n < 127) {
                ++n;
            }
            out.push_back(static_cast<uint8_t>(0x80 | n));
            at += n;
            continue;
        }
        const int32_t same = equal_run(at);
        // Two equal pixels take two bytes as a run and two inside a copied stretch, and ending the
        // stretch would cost one more code byte, so a run starts to pay at three.
        if (same >= 3) {
            out.push_back(static_cast<uint8_t>(0x40 | same));
            out.push_back(pixels[at]);
            at += same;
            continue;
        }
        int32_t n = 0;
        // Copies until a clear pixel or a run worth coding begins. The first pixel is taken
        // without a test for runs, since the one above has already failed, so n is at least 1 and
        // the row always moves on.
        while (at + n < count && n < 63 && pixels[at + n] != 0 && (n == 0 || equal_run(at + n) < 3)) {
            ++n;
        }
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), pixels + at, pixels + at + n);
        at += n;
    }
}

// Lays everything in one block: the header, the records, then each frame's row offsets followed by
// its coded rows. The records hold absolute addresses into the block, so its bytes cannot be
// copied elsewhere and used there. Null stands for a canvas past the limits as well as for no
// memory.
void* make_wide_frame_set(const PortSheetCanvas& canvas) {
    const size_t frames = canvas.frames.size();
    if (frames > 0x7FFF || canvas.width > 0xFFFF || canvas.height > 0xFFFF) {
        return nullptr;
    }
    // This sum has to match the layout written below. One frame with two rows coded in 10 bytes
    // takes 6 + 28 + 8 + 10 = 52.
    uint64_t size = kFrameHeader + kFrameRecord * frames;
    for (const PortSheetFrame& frame : canvas.frames) {
        size += 4 * frame.row_offsets.size() + frame.rows.size();
    }
    if (size > KOVEL_MAX_BLOCK) {
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(kovel_alloc(static_cast<uint32_t>(size), kFrameSetTag, __LINE__, 0));
    if (block == nullptr) {
        return nullptr;
    }
    put16(block, static_cast<uint32_t>(frames));
    put16(block + 2, static_cast<uint32_t>(canvas.width));
    put16(block + 4, static_cast<uint32_t>(canvas.height));
    uint8_t* data = block + kFrameHeader + kFrameRecord * frames;
    for (size_t f = 0; f < frames; ++f) {
        const PortSheetFrame& frame  = canvas.frames[f];
        uint8_t*              record = block + kFrameHeader + kFrameRecord * f;
        put16(record, static_cast<uint32_t>(frame.x));
        put16(record + 2, static_cast<uint32_t>(frame.y));
        put16(record + 4, static_cast<uint32_t>(frame.width));
        put16(record + 6, static_cast<uint32_t>(frame.height));
        uint8_t* offsets = data;
        for (size_t r = 0; r < frame.row_offsets.size(); ++r) {
            put32(offsets + 4 * r, frame.row_offsets[r]);
        }
        uint8_t* rows = offsets + 4 * frame.row_offsets.size();
        if (!frame.rows.empty()) {
            std::memcpy(rows, frame.rows.data(), frame.rows.size());
        }
        // The address of the rows comes first in the record, although the offsets come first in
        // memory. Both take 64 bits whatever the size of a pointer, so the record keeps its
        // length.
        put64(record + 12, reinterpret_cast<uintptr_t>(rows));
        put64(record + 20, reinterpret_cast<uintptr_t>(offsets));
        data = rows + frame.rows.size();
    }
    return block;
}

// The classic format holds a frame's place and size in one byte each and its row offsets in 16
// bits, so many canvases that play as a wide set do not fit it. In that case `out` is left as it
// was.
bool write_classic_grp(const PortSheetCanvas& canvas, std::vector<uint8_t>& out) {
    const size_t frames = canvas.frames.size();
    if (frames > 0xFFFF || canvas.width > 0xFFFF || canvas.height > 0xFFFF) {
        return false;
    }
    std::vector<uint8_t> bytes(kFrameHeader + 8 * frames);
    put16(bytes.data(), static_cast<uint32_t>(frames));
    put16(bytes.data() + 2, static_cast<uint32_t>(canvas.width));
    put16(bytes.data() + 4, static_cast<uint32_t>(canvas.height));
    for (size_t f = 0; f < frames; ++f) {
        const PortSheetFrame& frame = canvas.frames[f];
        if (frame.x > 255 || frame.y > 255 || frame.width > 255 || frame.height > 255) {
            return false;
        }
        const size_t table = 2 * frame.row_offsets.size();
        // Row offsets rise from row to row, so testing the last one covers the others.
        if (!frame.row_offsets.empty() && table + frame.row_offsets.back() > 0xFFFF) {
            return false;
        }
        if (bytes.size() > 0xFFFFFFFFu) {
            return false;
        }
        // This pointer goes stale when `bytes` is resized below, so the record is finished first.
        // The frame's table begins at the present end of `bytes`, which is the offset stored.
        uint8_t* record = bytes.data() + kFrameHeader + 8 * f;
        record[0]       = static_cast<uint8_t>(frame.x);
        record[1]       = static_cast<uint8_t>(frame.y);
        record[2]       = static_cast<uint8_t>(frame.width);
        record[3]       = static_cast<uint8_t>(frame.height);
        put32(record + 4, static_cast<uint32_t>(bytes.size()));
        const size_t start = bytes.size();
        bytes.resize(start + table);
        for (size_t r = 0; r < frame.row_offsets.size(); ++r) {
            // Counted from the start of the frame's table, not of its rows: with 40 rows the table
            // takes 80 bytes, so the first row's offset of 0 is written as 80.
            put16(bytes.data() + start + 2 * r, static_cast<uint32_t>(table + frame.row_offsets[r]));
        }
        bytes.insert(bytes.end(), frame.rows.begin(), frame.rows.end());
    }
    out = std::move(bytes);
    return true;
}

// Averages blocks of factor x factor pixels, with each colour weighted by its opacity so that the
// colour of clear pixels does not bleed into an edge. At factor 2, one opaque pixel with red 200
// beside three clear ones gives red 200 and opacity 255 / 4 = 63. Pixels left over at the right
// and bottom edges are dropped.
std::vector<uint8_t> reduce_picture(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                                    int32_t factor) {
    if (factor < 1 || width < 0 || height < 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return {};
    }
    const int32_t        out_w = width / factor, out_h = height / factor;
    std::vector<uint8_t> out(static_cast<size_t>(out_w) * static_cast<size_t>(out_h) * 4);
    const uint64_t       square = static_cast<uint64_t>(factor) * static_cast<uint64_t>(factor);
    for (int32_t y = 0; y < out_h; ++y) {
        for (int32_t x = 0; x < out_w; ++x) {
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (int32_t j = 0; j < factor; ++j) {
                const uint8_t* p =
                    pixels.data() + (static_cast<size_t>(y * factor + j) * static_cast<size_t>(width) +
                                     static_cast<size_t>(x) * static_cast<size_t>(factor)) *
                                        4;
                for (int32_t k = 0; k < factor; ++k, p += 4) {
                    r += uint64_t{p[0]} * p[3];
                    g += uint64_t{p[1]} * p[3];
                    b += uint64_t{p[2]} * p[3];
                    a += p[3];
                }
            }
            uint8_t* o = out.data() +
                         (static_cast<size_t>(y) * static_cast<size_t>(out_w) + static_cast<size_t>(x)) * 4;
            // A block that is wholly clear has no weight to divide by; its pixel keeps the zeros
            // it was made with.
            if (a != 0) {
                o[0] = static_cast<uint8_t>(r / a);
                o[1] = static_cast<uint8_t>(g / a);
                o[2] = static_cast<uint8_t>(b / a);
            }
            o[3] = static_cast<uint8_t>(a / square);
        }
    }
    return out;
}

// --- a types.json image row's sheet ---------------------------------------------------------------------

namespace {

bool refuse(const std::string& text) {
    mod_tables().error = text;
    return false;
}

// Printed as a double, since a number from a mod's JSON may be too large for an integer type. 63
// characters are the most that is kept.
std::string decimal_of(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", std::trunc(v));
    return text;
}

// The copy VANTRELL_MOD_SHEETS asks for; the row's name comes from the mod, so one that could name another
// folder writes nothing. Every failure here is silent: the copy is a modder's aid, never part of the load.
void write_sheet_copy(const std::string& row_name, const PortSheetCanvas& canvas) {
    const char* folder = std::getenv("VANTRELL_MOD_SHEETS");
    // The set is built with its length, 3, because it contains a zero byte that would end a plain
    // string early.
    if (folder == nullptr || folder[0] == 0 || row_name.empty() ||
        row_name.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
        row_name.find("..") != std::string::npos) {
        return;
    }
    std::vector<uint8_t> bytes;
    // A canvas too large for the classic format is simply not copied.
    if (!write_classic_grp(canvas, bytes)) {
        return;
    }
    (void)plat::write_file_atomic(std::string(folder) + "/" + row_name + ".grp", bytes.data(), bytes.size());
}

// An image row drawn as a shadow (draw function 10) has its pixels written as the shadow's one index.
bool row_draws_as_shadow(const PortModRow& row) {
    const int                    column = mod_column_by_key(kModImages, "draw_function");
    const std::vector<uint32_t>& at     = mod_tables().tables[kModImages].column_offsets;
    // The last test is for a column of no width, which has no first byte to compare below.
    if (column < 0 || at.size() < static_cast<size_t>(column) + 2 || row.values.size() < at[column + 1] ||
        at[column + 1] == at[column]) {
        return false;
    }
    return mod_row_column(kModImages, row, column)[0] == 10;
}

}  // namespace

// A string or an array makes one level, scaled by the row's "scale"; an object names one level per
// scale. An absent key succeeds with no levels, which is how a caller learns that there is no team
// sheet. On success the levels are in rising scale, and a refusal leaves the list empty.
bool read_sheet_levels(const PortModRow& row, const char* key, std::vector<PortSheetLevel>& levels) {
    const std::string context = "images " + row.name + "." + key;
    levels.clear();
    const PortJson& value = json_member(*row.value, key);
    if (value.kind == kJsonAbsent) {
        return true;
    }
    std::string error;
    if (value.kind != kJsonObject) {
        PortSheetLevel  level;
        const PortJson& scale = json_member(*row.value, "scale");
        if (scale.kind == kJsonNumber) {
            const double whole = std::trunc(scale.number);
            // The fraction is cut first, so 2.7 counts as 2 and 8.9 as 8. Written as a negated
            // range, the test turns down a NaN as well.
            if (!(whole >= 1 && whole <= 8)) {
                return refuse("images " + row.name + ".scale is " + decimal_of(scale.number) +
                              "; a sheet's is 1 to 8");
            }
            level.scale = static_cast<int32_t>(whole);
        }
        if (!read_sheet_parts(context, value, &level.files, &error)) {
            return refuse(error);
        }
        levels.push_back(std::move(level));
        return true;
    }
    if (json_member(*row.value, "scale").kind != kJsonAbsent) {
        return refuse(context +
                      " names the files of each level, which gives their scales; it has no \"scale\"");
    }
    for (const PortJsonMember& member : value.members) {
        // At most two digits are let through, so atoi cannot overflow. Comparing the number's own
        // spelling with the name then refuses "02", which would pass as 2, and "10" fails the
        // range.
        const bool digits =
            !member.name.empty() && member.name.size() <= 2 &&
            std::all_of(member.name.begin(), member.name.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int scale = digits ? std::atoi(member.name.c_str()) : 0;
        if (scale < 1 || scale > 8 || std::to_string(scale) != member.name) {
            levels.clear();
            return refuse(context + " names each level as \"1\", \"2\" or \"4\" (1 to 8), not " +
                          member.name);
        }
        PortSheetLevel level;
        level.scale = scale;
        if (!read_sheet_parts(context, member.value, &level.files, &error)) {
            levels.clear();
            return refuse(error);
        }
        levels.push_back(std::move(level));
    }
    // Sorting brings equal scales together, so one pass over neighbours finds a scale given twice.
    // It also lets read_image_sheet pair grp and team levels by position and puts the smallest
    // scale first, the one the game's own frames are made from.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const PortSheetLevel& a, const PortSheetLevel& b) { return a.scale < b.scale; });
    for (size_t i = 1; i < levels.size(); ++i) {
        if (levels[i].scale == levels[i - 1].scale) {
            // Copied out because the list is emptied before the message is made.
            const int32_t twice = levels[i].scale;
            levels.clear();
            return refuse(context + " names level " + dec(twice) + " twice");
        }
    }
    return true;
}

// Checks the row's numbers, then the levels, then reads the files. Only the first level is decoded
// here; of the others just the size is taken and the bytes hashed. `canvas` and `info` are written
// after the last step that can refuse, so on false both are as the caller gave them.
bool read_image_sheet(const std::string& data_folder, const PortModRow& row, PortModHash* hash,
                      PortSheetCanvas& canvas, PortModSheetJob& info) {
    const std::string context       = "images " + row.name;
    const PortJson&   frame         = json_member(*row.value, "frame");
    // A fraction within the range passes and is cut below, so 64.5 makes a cell of 64.
    auto              in_cell_range = [](const PortJson& v) {
        return v.kind == kJsonNumber && v.number >= 1 && v.number <= 1024;
    };
    if (frame.kind != kJsonArray || frame.elements.size() != 2 || !in_cell_range(frame.elements[0]) ||
        !in_cell_range(frame.elements[1])) {
        return refuse(
            context +
            " names a sheet, which needs \"frame\": [width, height], a cell's size in game pixels, 1 "
            "to 1024");
    }
    PortSheetCells cells;
    cells.cell_width       = static_cast<int32_t>(frame.elements[0].number);
    cells.cell_height      = static_cast<int32_t>(frame.elements[1].number);
    const PortJson& origin = json_member(*row.value, "origin");
    if (origin.kind != kJsonAbsent) {
        if (origin.kind != kJsonArray || origin.elements.size() != 2) {
            return refuse(context + ".origin is [x, y], in game pixels from a cell's corner");
        }
        cells.origin_x = json_number_or(origin.elements[0], 0);
        cells.origin_y = json_number_or(origin.elements[1], 0);
    } else {
        // Without an origin the cell's middle is used: 32, 24 for a cell of 64 x 48. A cell with
        // an odd side gives a half, which is why the origin is a double.
        cells.origin_x = cells.cell_width * 0.5;
        cells.origin_y = cells.cell_height * 0.5;
    }
    const PortJson& frames = json_member(*row.value, "frames");
    if (frames.kind == kJsonNumber) {
        const double whole = std::trunc(frames.number);
        if (!(whole >= 0 && whole <= 32767)) {
            return refuse(context + ".frames is 1 to 32,767");
        }
        cells.frames = static_cast<int32_t>(whole);
    }
    std::vector<PortSheetLevel> grp_levels, team_levels;
    if (!read_sheet_levels(row, "grp", grp_levels) || !read_sheet_levels(row, "team", team_levels)) {
        return false;
    }
    const bool with_team = !team_levels.empty();
    if (with_team) {
        bool same = team_levels.size() == grp_levels.size();
        // The loop stops once `same` is false, so two lists of different lengths are never
        // indexed.
        for (size_t i = 0; same && i < grp_levels.size(); ++i) {
            same = team_levels[i].scale == grp_levels[i].scale &&
                   team_levels[i].files.size() == grp_levels[i].files.size();
        }
        if (!same) {
            return refuse(context + ".team names a file for each of its grp's, at the same levels");
        }
    }

    std::vector<uint8_t> grp_pixels, team_pixels;
    for (size_t l = 0; l < grp_levels.size(); ++l) {
        const PortSheetLevel& level = grp_levels[l];
        PortSheetLevelSize    size{level.scale, 0, 0};
        int32_t               part_width = 0, part_height = 0;
        for (size_t p = 0; p < level.files.size(); ++p) {
            // The grp part goes before its team part, because the team part is compared with the
            // size just read.
            for (int kind = 0; kind < (with_team ? 2 : 1); ++kind) {
                const std::string&               name = kind == 0 ? level.files[p] : team_levels[l].files[p];
                std::string                      bytes;
                const std::optional<std::string> path = mod_image_file(data_folder, name);
                if (!path || !read_file_capped(*path, bytes, kReadFileCap)) {
                    return refuse(context + "'s " + name + " does not read");
                }
                // The files of every level are hashed, so a change to the larger art alone changes
                // the hash too.
                hash_mod_file(hash, name, bytes);
                const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
                int32_t     w = 0, h = 0;
                std::string error;
                if (!picture_info(data, bytes.size(), name, w, h, error)) {
                    return refuse(context + "'s " + name + " " + error);
                }
                const int64_t rows_of = int64_t{level.scale} * cells.cell_height;
                // A grp part must hold whole rows of cells, so that no cell is split between two
                // parts: cells 64 high at 2x need a height divisible by 128. Parts also share one
                // width, which lets their pixels be stacked by appending one after another.
                const bool    fits    = kind == 0 ? (p == 0 || w == size.width) && h % rows_of == 0
                                                  : w == part_width && h == part_height;
                if (!fits) {
                    return refuse(context + "'s " + name + " is " + dec(w) + " x " + dec(h) +
                                  (kind == 0 ? ", not a whole number of rows of cells as wide as the level's "
                                               "other parts"
                                             : ", another size than its part of the sheet"));
                }
                if (kind == 0) {
                    size.width = w;
                    size.height += h;
                    part_width  = w;
                    part_height = h;
                }
                // The other levels add nothing to the game-size frames, so their pixels are not
                // made here.
                if (l != 0) {
                    continue;
                }
                // The stacked first level must itself be a picture the size limits allow before its pixels
                // are made.
                if (kind == 0 && !check_picture_size(size.width, size.height, error)) {
                    return refuse(context + "'s " + name + " " + error);
                }
                std::vector<uint8_t> pixels;
                if (!decode_picture(data, bytes.size(), name, pixels, w, h, error)) {
                    return refuse(context + "'s " + name + " " + error);
                }
                // Each part is reduced before it is stacked, so the full-size pixels of only one
                // part are held at a time. The division by the scale leaves no rows over, as the
                // height was checked above.
                if (level.scale > 1) {
                    pixels = reduce_picture(pixels, w, h, level.scale);
                }
                std::vector<uint8_t>& stack = kind == 0 ? grp_pixels : team_pixels;
                stack.insert(stack.end(), pixels.begin(), pixels.end());
            }
        }
        cells.levels.push_back(size);
    }

    const bool  shadow = row_draws_as_shadow(row);
    std::string error;
    if (!build_sheet_canvas(cells, grp_pixels, with_team ? &team_pixels : nullptr, shadow, canvas, error)) {
        return refuse(context + "'s sheet " + error);
    }

    // The job takes its sizes and offsets from the finished canvas, so that frames cut from it
    // later line up with the ones made here. Starting from a fresh job drops levels left from an
    // earlier use.
    info             = PortModSheetJob{};
    info.data_folder = data_folder;
    info.cell_width  = cells.cell_width;
    info.cell_height = cells.cell_height;
    info.frames      = static_cast<int32_t>(canvas.frames.size());
    for (size_t l = 0; l < grp_levels.size(); ++l) {
        info.levels.push_back(
            PortModSheetJob::Level{grp_levels[l].scale, grp_levels[l].files,
                                   with_team ? team_levels[l].files : std::vector<std::string>{}});
    }
    info.canvas_width  = canvas.width;
    info.canvas_height = canvas.height;
    info.canvas_left   = canvas.left;
    info.canvas_top    = canvas.top;
    info.shadow        = shadow ? 1 : 0;
    info.palette_peak  = team_colour_peak();

    write_sheet_copy(row.name, canvas);
    return true;
}

// The table is two counts, a 32-bit offset per frame, and then two bytes per point for each frame.
// With 32 frames and 8 points it takes 8 + 128 + 512 = 648 bytes. The size is worked out in 64
// bits so that large counts meet the limit instead of wrapping round.
void* new_overlay_table(int32_t frames, int32_t points) {
    if (frames < 0 || points < 0) {
        return nullptr;
    }
    const uint64_t size = 8 + 4 * uint64_t(frames) + 2 * uint64_t(points) * uint64_t(frames);
    if (size > KOVEL_MAX_BLOCK) {
        return nullptr;
    }
    auto* block =
        static_cast<uint8_t*>(kovel_alloc(static_cast<uint32_t>(size), "port_moddata.cpp", __LINE__, 0));
    put32(block, static_cast<uint32_t>(frames));
    put32(block + 4, static_cast<uint32_t>(points));
    for (int32_t i = 0; i < frames; ++i) {
        // Offsets count from the start of the block, so unlike a wide frame set the table holds no
        // addresses. With 32 frames and 8 points, frame 1 begins at 8 + 128 + 16 = 152.
        put32(block + 8 + 4 * i, static_cast<uint32_t>(8 + 4 * uint64_t(frames) + 2 * uint64_t(points) * i));
    }
    return block;
}

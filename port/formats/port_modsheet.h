// Picture sheets: a mod image's true-colour pictures cut into a grid of equal cells, one frame per cell.
//
// A sheet is matched to the game's palette (team-colour pixels to the eight team shades), each frame cropped
// to the pixels it writes and coded in the GRP row code. The result is either the engine's in-memory frame
// set (whose records carry 32-bit row offsets, so a frame may be far wider and taller than a classic .grp
// allows) or, when it fits, the bytes of a classic .grp file. The sheet's declaration in a types.json image
// row is read and checked here too, with every file of every level hashed into the reading's fingerprint;
// only the smallest level is decoded while a mod loads, the larger ones are cut later by the mod art builder
// from the file lists of PortModSheetJob, handed up through mod_art_calls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PortModRow;
struct PortModHash;

// One level of a sheet as the canvas builder checks it: its scale and its whole picture's size in pixels.
struct PortSheetLevelSize {
    int32_t scale  = 1;
    int32_t width  = 0;
    int32_t height = 0;
};

// The cell data of a sheet: the cell's size in game pixels, the frames' origin from a cell's top-left
// corner, the frame count (0: every cell) and the levels in ascending scale.
struct PortSheetCells {
    int32_t                         cell_width  = 0;
    int32_t                         cell_height = 0;
    double                          origin_x    = 0;
    double                          origin_y    = 0;
    int32_t                         frames      = 0;
    std::vector<PortSheetLevelSize> levels;
};

// The game's colours the sheets are matched to, loaded once a run (again after a failed load).
struct SheetPalette {
    bool                                    loaded = false;
    std::array<std::array<uint8_t, 3>, 256> colours{};
    std::array<std::array<uint8_t, 3>, 8>   team{};
};

// One frame: its box on the canvas, one byte offset a row into `rows`, and the rows in the GRP row code.
struct PortSheetFrame {
    int32_t               x      = 0;
    int32_t               y      = 0;
    int32_t               width  = 0;
    int32_t               height = 0;
    std::vector<uint32_t> row_offsets;
    std::vector<uint8_t>  rows;
};

// The canvas every frame is drawn on: its size, where a cell's top-left corner lies on it, and the frames in
// cell order.
struct PortSheetCanvas {
    int32_t                     width  = 0;
    int32_t                     height = 0;
    int32_t                     left   = 0;
    int32_t                     top    = 0;
    std::vector<PortSheetFrame> frames;
};

// nearest_sheet_colour: the index among the palette's colours 16..199 nearest (r, g, b) by the weighted
// distance 2 dr² + 4 dg² + 3 db² (the lowest index among equals), found by trying every colour.
uint8_t nearest_sheet_colour(const SheetPalette& palette, uint8_t r, uint8_t g, uint8_t b);

// SheetColourGrid: the same answers as nearest_sheet_colour, sooner. The colour cube is cut into 16³ boxes;
// each box keeps, in index order, only the colours that can be nearest to some point in it (those whose
// least distance to the box is no more than the smallest greatest distance of any colour to it), so a look-up
// tries a few colours in place of 184.
class SheetColourGrid {
public:
    explicit SheetColourGrid(const SheetPalette& palette);
    uint8_t nearest(uint8_t r, uint8_t g, uint8_t b) const;
    // The palette colours the grid was made from.
    const std::array<std::array<uint8_t, 3>, 256>& colours() const { return colours_; }

private:
    std::array<std::array<uint8_t, 3>, 256> colours_{};
    std::vector<uint32_t>                   starts_;  // a box's first candidate, and one past the last box
    std::vector<uint8_t>                    candidates_;  // palette indexes, box after box
};

// load_sheet_palette: "tileset\badlands.wpe"'s colours and the eight team colours of "game\tunit.pcx";
// false with the message when either does not read. A loaded palette is kept for the run.
bool                load_sheet_palette(std::string& error);
const SheetPalette& sheet_palette();
// set_sheet_palette: the palette in place of the game's files (an unloaded one: read them again).
void set_sheet_palette(const SheetPalette& palette);

/*
==========
build_sheet_canvas

The frames of a sheet: `pixels` is the first level reduced to game pixels (red, green, blue, alpha, rows from
the top), `team` a team-colour picture of the same size or null. With `shadow` every pixel of any alpha
counts and is written as 1; else pixels of alpha 128 and up count and take the nearest palette colour (team
pixels the nearest team shade). False with the message in `error`, and the canvas untouched.
==========
*/
bool build_sheet_canvas(const PortSheetCells& cells, const std::vector<uint8_t>& pixels,
                        const std::vector<uint8_t>* team, bool shadow, PortSheetCanvas& canvas,
                        std::string& error);

// encode_grp_row: one row of 8-bit pixels (0 transparent) appended to `out` in the GRP row code.
void encode_grp_row(const uint8_t* pixels, int32_t count, std::vector<uint8_t>& out);

// make_wide_frame_set: the engine's frame set of the canvas in one block of the tagged allocator (the caller
// frees it with kovel_free); null when the block cannot be had or a count does not fit its 16-bit field.
void* make_wide_frame_set(const PortSheetCanvas& canvas);

// write_classic_grp: the canvas as a classic .grp file; false when a frame's box is past 255 or a row offset
// past 65,535, which the classic file cannot hold.
bool write_classic_grp(const PortSheetCanvas& canvas, std::vector<uint8_t>& out);

// reduce_picture: each factor x factor square of pixels as one, colours weighted by alpha, alpha averaged;
// (width / factor) x (height / factor) pixels.
std::vector<uint8_t> reduce_picture(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                                    int32_t factor);

// team_colour_peak: the largest red, green or blue value of the team colours; 255 when that is 0 or the
// palette does not load.
int32_t team_colour_peak();

// --- a types.json image row's sheet ---------------------------------------------------------------------

// One level of a row's "grp" or "team": its scale and its files as written.
struct PortSheetLevel {
    int32_t                  scale = 1;
    std::vector<std::string> files;
};

// What the mod art builder is told of a sheet: where its files lie (each part's name is found inside the
// data folder, never outside it), its cells, its levels' files, the canvas's width, height and where a
// cell's top-left corner lies on it (left, top), whether it is drawn as a shadow (no team layer then) and
// the team colours' peak.
struct PortModSheetJob {
    std::string data_folder;
    int32_t     cell_width  = 0;
    int32_t     cell_height = 0;
    int32_t     frames      = 0;
    struct Level {
        int32_t                  scale = 1;
        std::vector<std::string> grp;
        std::vector<std::string> team;
    };
    std::vector<Level> levels;
    int32_t            canvas_width  = 0;
    int32_t            canvas_height = 0;
    int32_t            canvas_left   = 0;
    int32_t            canvas_top    = 0;
    uint8_t            shadow        = 0;
    int32_t            palette_peak  = 255;
};

// read_sheet_levels: the row's levels of `key` ("grp" or "team") in ascending scale; true with none when the
// key is absent. False with mod_error_text set.
bool read_sheet_levels(const PortModRow& row, const char* key, std::vector<PortSheetLevel>& levels);

// read_image_sheet: reads, checks and hashes the row's whole sheet from the data folder (which ends with a
// separator) and builds its canvas. False with mod_error_text set; the files read before a refusal are in
// the hash already.
bool read_image_sheet(const std::string& data_folder, const PortModRow& row, PortModHash* hash,
                      PortSheetCanvas& canvas, PortModSheetJob& info);

// new_overlay_table: an overlay-offset table of the engine's layout with every point at (0, 0), in a block of
// the tagged allocator.
void* new_overlay_table(int32_t frames, int32_t points);

// What the image reader tells the mod art store above it: each new image row's sheet job, or none for a row
// without a sheet. Defined by the store's folder.
struct ModArtCalls {
    void (*set_mod_image_job)(int32_t image_id, const PortModSheetJob* job);
};
extern const ModArtCalls mod_art_calls;

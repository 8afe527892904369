// The HD art that is not a sprite: a tileset's terrain (megatiles, creep edges, water masks and normals, and
// the star field of the "platform" tileset), the race consoles and the console contents. Everything of a
// kind is one texture or one atlas, kept block-compressed as read; partial art is kept with its missing
// parts zero, except a console, which needs all its pieces.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/hd/port_hd_source.h"
#include "port/hd/port_hd_texture.h"

inline constexpr int32_t kHdTilesets        = 8;
inline constexpr int32_t kHdConsoles        = 4;
inline constexpr int32_t kHdContentKinds    = 9;
inline constexpr int32_t kHdMegatilesPerRow = 64;
inline constexpr int32_t kHdStarLayers      = 5;
inline constexpr int32_t kHdCreepEdgeFrames = 64;

// The classic tileset file names, tilesets 0 to 7.
extern const char* const kHdTilesetNames[kHdTilesets];
// The race folders of consoles 0 to 3; console contents use the first three.
extern const char* const kHdConsoleFolders[kHdConsoles];

struct PortHdStarField {
    int32_t               layers           = 0;  // 5 when read
    int32_t               field_width      = 0;
    int32_t               field_height     = 0;
    int32_t               frame_width      = 0;  // the largest star frame, rounded up to a multiple of 4
    int32_t               frame_height     = 0;
    int32_t               grid_cell        = 0;
    int32_t               grid_columns     = 0;
    int32_t               grid_rows        = 0;
    int32_t               star_words_start = 0;
    PortHdTexture         stars;  // BC3; layer j's frame at pixel row j x frame height
    std::vector<uint32_t> index;  // list starts, the lists, then three words a star
};

struct PortHdTilesetArt {
    int32_t       tileset        = 0;
    int32_t       megatile_count = 0;
    int32_t       megatile_size  = 0;
    PortHdTexture terrain;  // BC1, 64 megatiles a row; megatiles not read are zero bytes
    int32_t       creep_edge_count                            = 0;
    std::array<uint32_t, kHdCreepEdgeFrames> creep_edge_sizes = {};
    PortHdTexture                            creep_edges;
    int32_t                                  water_mask_count = 0;  // 0: no HD water
    PortHdTexture                            water_masks;
    std::vector<int32_t>                     water_map;  // per megatile: 0, or the mask frame + 1
    std::array<int32_t, 2>                   water_normal_counts = {};
    std::array<int32_t, 2>                   water_normal_cells  = {};
    std::array<PortHdTexture, 2>             water_normals;
    PortHdStarField                          star_field;
    // Megatiles from here on lie past the device's largest texture side: the classic terrain stands there.
    int32_t megatiles_in_texture = 0;
};

struct PortHdConsolePiece {
    int32_t       x_offset = 0;  // in HD pixels
    PortHdTexture texture;
};

struct PortHdConsoleArt {
    int32_t                           console     = 0;
    int32_t                           piece_count = 0;
    std::array<PortHdConsolePiece, 3> pieces;
};

struct PortHdConsoleContents {
    int32_t                    kind          = 0;
    int32_t                    cell          = 0;
    int32_t                    cells_per_row = 0;
    int32_t                    frame_count   = 0;
    std::vector<uint32_t>      frame_sizes;  // width | height << 16
    PortHdTexture              atlas;
    std::vector<PortHdTexture> wireframes;  // kind 4 only: each frame its own texture
};

// read_hd_tileset
// The tileset's HD terrain at the scale, with its creep edges, water and (tileset 1) star field; null when
// the megatile file is missing or has no megatiles.
std::unique_ptr<PortHdTilesetArt> read_hd_tileset(const PortHdSource& source, int32_t tileset, int32_t scale);

// read_hd_water
// Fills the water fields; without a water map, or without both normal sets, the tileset has no HD water.
void read_hd_water(const PortHdSource& source, const std::string& tileset_name, int32_t scale,
                   PortHdTilesetArt* art);

// read_hd_star_field
// Fills the star field, or leaves it all zero when its files are missing or malformed.
void read_hd_star_field(const PortHdSource& source, int32_t scale, PortHdTilesetArt* art);

// read_hd_console
// The race console's pieces at the scale; null when any piece is missing or refused.
std::unique_ptr<PortHdConsoleArt> read_hd_console(const PortHdSource& source, int32_t console, int32_t scale);

// read_hd_console_contents
// The console contents of the kind (0 command icons, 1 to 3 command buttons, 4 wireframes, 5 to 7 the
// "pbrempt" and "pbrfull" pieces, 8 game icons); null when no frame was found.
std::unique_ptr<PortHdConsoleContents> read_hd_console_contents(const PortHdSource& source, int32_t kind,
                                                                int32_t scale);

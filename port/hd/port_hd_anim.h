// One image's HD animation (".anim", version 2): its frames on a canvas and up to seven block-compressed
// layers, and the borrow table of "SD/mainSD.anim" through which images share another image's art.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "port/hd/port_hd_source.h"
#include "port/hd/port_hd_texture.h"

inline constexpr int32_t kHdImages     = 999;  // images.dat places
inline constexpr int32_t kHdLayerKinds = 7;

enum PortHdLayer : int32_t {
    kHdLayerDiffuse   = 0,
    kHdLayerTeamcolor = 1,
    kHdLayerBright    = 2,
    kHdLayerEmissive  = 3,
    kHdLayerNormal    = 4,
    kHdLayerSpecular  = 5,
    kHdLayerAoDepth   = 6,
};

// One frame: its rectangle inside the layer textures and its place on the canvas.
struct PortHdFrame {
    int16_t x        = 0;
    int16_t y        = 0;
    int16_t x_offset = 0;
    int16_t y_offset = 0;
    int16_t width    = 0;
    int16_t height   = 0;
};

struct PortHdAnim {
    int32_t                                  art_id        = 0;  // equal for images that share art
    uint32_t                                 revision      = 0;  // the texture cache's upload check
    int32_t                                  scale         = 0;  // the file's scale byte
    int32_t                                  canvas_width  = 0;
    int32_t                                  canvas_height = 0;
    std::vector<PortHdFrame>                 frames;
    std::array<PortHdTexture, kHdLayerKinds> layers;
};

// Entry i: the image whose art image i uses.
using PortHdBorrowTable = std::array<uint16_t, kHdImages>;

// read_main_sd_anim
// Fills the table from "SD/mainSD.anim" (every image its own when the file is missing or too short) and
// logs how many images borrow.
void read_main_sd_anim(const PortHdSource& source, PortHdBorrowTable* table);

// hd_art_id
// The image whose art the image uses: the borrow chain followed at most four steps.
int32_t hd_art_id(const PortHdBorrowTable& table, int32_t image);

// read_hd_anim_file
// The animation in a ".anim" file's bytes, or null when it is malformed or has no readable diffuse layer.
std::unique_ptr<PortHdAnim> read_hd_anim_file(const PortHdFile& file, int32_t art_id, int32_t largest_side);

// read_hd_anim
// The image's HD animation at the scale (after borrowing), or null when it is missing or malformed.
std::unique_ptr<PortHdAnim> read_hd_anim(const PortHdSource& source, const PortHdBorrowTable& table,
                                         int32_t image, int32_t scale);

// The pictures of a design's image layers: a frame of the game's own .grp art coloured with the current
// palette ("sd:" art), or a picture (PNG, WebP, TGA) or WebM video from the design's files folder, made into
// a GPU texture and drawn into an item's scratch texture, whole, cropped, as a frame of an animation sheet
// or in nine slices.
//
// Every image is tried once per bound layout and kept in the renderer's image cache until the next binding;
// one that cannot be had (a missing file, a name leaving the files folder, bytes that do not decode, a size
// past the limits or the GPU's textures) is logged once and its layer shows its placeholder. Main thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_gpu.h"

struct WebmPlayer;
struct PortHudLayerJob;

struct PortHudImage {
    bool                 tried  = false;  // loading was attempted
    bool                 ready  = false;  // the pixels are usable
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<uint8_t> pixels;  // premultiplied RGBA, row after row; freed once a still image is uploaded
    PortHudTexture       texture;
    WebmPlayer*          video         = nullptr;
    int32_t              frameCount    = 0;  // a video's
    int32_t              uploadedFrame = -1;
    double               fps           = 0;  // a video's frames per second
    std::vector<int32_t> indices;            // classic art: the palette index per pixel, -1 transparent
    uint64_t             paletteHash = 0;    // of the palette colours the indices use
};

// A part of an image in source pixels, or a box in item units.
struct PortHudImageRect {
    double x = 0, y = 0, w = 0, h = 0;
};

// One cell of a placed image: where in the source, where in the item's box.
struct PortHudImageCell {
    PortHudImageRect source;
    PortHudImageRect place;
};

// classic_art_name
// The game file and frame of an "sd:" art text: the path before the first "#" with "/" made "\" and ".grp"
// appended; the frame the digits after "#" give (none: 0). False for a text without "sd:" or a negative
// frame.
bool classic_art_name(std::string_view art, std::string& file, int32_t& frame);

// decode_grp_art_frame
// A frame of a .grp file's bytes as palette indices (-1 transparent), run-length coded or plain; false with
// a reason when the frame is past the count, empty, or its data leaves the file.
bool decode_grp_art_frame(const uint8_t* bytes, size_t size, int32_t frame, std::vector<int32_t>& indices,
                          int32_t& width, int32_t& height, std::string& error);

// classic_palette_hash
// FNV-1a 64 over the red, green and blue of each palette entry the indices use, in ascending order.
uint64_t classic_palette_hash(const std::vector<int32_t>& indices, const uint8_t rgb[768]);

// load_grp_frame_image
// The image of an "sd:" art text: on its first request the frame is loaded from the game's data and coloured;
// later a changed palette colours it again and drops its texture.
void load_grp_frame_image(std::string_view art, PortHudImage& image);

// decode_design_image
// A design file's bytes into the image: a WebM video opened as a player, else a picture through
// decode_picture, premultiplied. `most_side` (0: no limit) is the GPU's largest texture side, checked from
// the header before any pixel is decoded. False with a reason that follows the file's name.
bool decode_design_image(const std::string& bytes, const std::string& name, int32_t most_side,
                         PortHudImage& image, std::string& error);

// load_design_image_file
// The image of a design file (a name inside the files folder), tried once; a failure is logged.
void load_design_image_file(const std::string& folder, const std::string& file, PortHudImage& image);

// find_layer_image
// The asset the layer's "image" names (first exact match), or none; `image` the asset's image when ready.
const PortHudAsset* find_layer_image(const PortHudLayout& layout, const PortHudLayer& layer,
                                     PortHudImage*& image);

// hud_image_frame
// The frame of the asset's image to show at `seconds`: a video's by its rate, a sheet's by "frames".
int32_t hud_image_frame(const PortHudAsset& asset, const PortHudImage& image, double seconds);

// hud_layer_image_frame
// The frame the layer's image shows now, 0 while it is not ready.
double hud_layer_image_frame(const PortHudLayout& layout, const PortHudLayer& layer, double seconds);

// hud_layer_image_colours
// What the layer's pixels take from the palette: its classic art's palette hash, 0 for any other image.
uint64_t hud_layer_image_colours(const PortHudLayout& layout, const PortHudLayer& layer);

// hud_image_cells
// The cells an image is drawn in over an item box of w x h units: the source rectangle (the layer's "crop",
// else the asset's, else the whole image; a sheet's frame within it), then one cell, or the nine of a
// "slice" with its borders at "scale" units a pixel (shrunk to fit the box), leaving out empty cells.
std::vector<PortHudImageCell> hud_image_cells(const PortHudAsset& asset, const PortHudLayer& layer,
                                              const PortHudImage& image, int32_t frame, double w, double h);

// upload_hud_image
// Whether the image has a texture holding the frame, decoding a video's frame and uploading as needed.
bool upload_hud_image(plat::gpu::CommandBuffer* cb, PortHudImage& image, int32_t frame);

// draw_layer_image
// The layer's image drawn into the top-left tw x th pixels of the scratch; false without a ready image.
bool draw_layer_image(const PortHudLayerJob& job, plat::gpu::Texture* scratch, int32_t tw, int32_t th);

// premultiply_rgba
// Each pixel's red, green and blue become (c x a + 127) / 255.
void premultiply_rgba(uint8_t* pixels, size_t count);

// hud_images
// The renderer's image cache, by art text or files folder and file.
std::map<std::string, PortHudImage>& hud_images();

// release_hud_images
// Every image's texture released and video closed, the cache emptied.
void release_hud_images();

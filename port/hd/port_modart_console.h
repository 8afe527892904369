// The picture work behind a mod's command icons and wireframes in the console: a mod's PNG or GRP picture
// read and fitted into the console's box, brightness mapped to the console's fixed icon shades and
// wireframe sections, the HD class pictures the icon atlas holds (brightness and class in place of a
// colour), and GRP frames and whole console GRP files written with the mod's frames.
//
// The classic console draws icons with twelve palette indices of fixed brightness and wireframes with
// four section indices and two outline indices; the HD console shades them itself, so an HD picture's pixel
// is byte 0 brightness, byte 1 class × 32, byte 2 zero, byte 3 alpha (all zero where transparent). Classes:
// 0 an icon pixel, 1 to 4 the wireframe's top-left, top-right, bottom-left and bottom-right sections, 5 the
// bright outline, 6 the dark one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr int32_t kConsoleIcon           = 0;
inline constexpr int32_t kConsoleWireframe      = 1;
inline constexpr int32_t kConsoleTransportFrame = 2;

inline constexpr uint64_t kConsolePictureCap = 67108864;  // 64 MiB, a mod picture read whole

// A frame of console art: its place in the box, its size and one value a pixel (rows of width): -1 is
// transparent, others palette indices or, straight after a PNG decode, brightness.
struct ConsoleFrame {
    int32_t              x      = 0;
    int32_t              y      = 0;
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<int32_t> pixels;
};

// is_png_or_grp_name: longer than 4 characters and ending in ".png" or ".grp", in any case.
bool is_png_or_grp_name(const std::string& name);

/*
==========
load_console_picture

The mod picture at the engine path ("vqmod\" + the mod's id + "\" + its path, resolved inside the mod's
folder only) of the kind, fitted into box_w x box_h: a GRP's first frame or a PNG's opaque pixels, shrunk to
the box keeping its shape, a PNG's brightness mapped to the console's palette; with `hd`, its HD class
picture at the HD art scale. False when it does not resolve, read (64 MiB at most) or decode.
==========
*/
bool load_console_picture(const std::string& path, int32_t kind, int32_t box_w, int32_t box_h,
                          ConsoleFrame& out, std::vector<uint8_t>* hd);
bool load_console_picture(const std::string& path, int32_t kind, int32_t box_w, int32_t box_h,
                          ConsoleFrame& out, std::vector<uint8_t>* hd, int32_t scale);

// decode_grp_first_frame: the first frame of a GRP file (run-length or raw); false for a file too short for
// its frame table, no frame, an empty frame, or data past the file's end or past a line's width.
bool decode_grp_first_frame(const std::vector<uint8_t>& bytes, ConsoleFrame& out);

// decode_png_picture: the box of the picture's opaque pixels (alpha 128 and up) as brightness, -1 where not
// opaque; the box's RGBA pixels into `rgba` when given. False when it does not decode or has no opaque pixel.
bool decode_png_picture(const std::vector<uint8_t>& bytes, ConsoleFrame& out, std::vector<uint8_t>* rgba);

// shrink_index_picture: the frame at w x h, each pixel the first value that is not -1 of the source block
// it covers.
ConsoleFrame shrink_index_picture(const ConsoleFrame& frame, int32_t w, int32_t h);

// resample_rgba_box: W x H RGBA pixels at w x h, each pixel the area-weighted mean of the source it
// covers, colour weighted by alpha.
std::vector<uint8_t> resample_rgba_box(const std::vector<uint8_t>& pixels, int32_t W, int32_t H, int32_t w,
                                       int32_t h);

// luminance_to_console_palette: brightness to the nearest icon shade (icons) or to a wireframe's section
// by quadrant inside, outline outside.
void luminance_to_console_palette(int32_t kind, ConsoleFrame& frame);

// grp_frame_to_hd: the frame's palette indices as an HD class picture, each pixel an f x f block.
std::vector<uint8_t> grp_frame_to_hd(int32_t kind, const ConsoleFrame& frame, int32_t factor);

// rgba_to_hd_classes: RGBA pixels replaced by HD class pixels; a wireframe's inside is what lies at least
// `thickness` opaque pixels from its edge.
void rgba_to_hd_classes(int32_t kind, int32_t thickness, int32_t w, int32_t h, std::vector<uint8_t>& pixels);

// encode_grp_frame: the frame's line offsets and lines appended to `bytes` in the GRP row code; false when
// a line's offset does not fit its 16 bits.
bool encode_grp_frame(const ConsoleFrame& frame, std::vector<uint8_t>& bytes);

// build_console_grp: the classic GRP with the replaced frames (by frame number) written anew and the new
// frames appended after its own. None when the classic file is shorter than its frame table, a replaced
// number is not one of its frames, a frame is past 255 x 255 (the format's 8-bit sizes), or the count or an
// offset does not fit.
std::optional<std::vector<uint8_t>> build_console_grp(const std::vector<uint8_t>&            classic,
                                                      const std::map<int32_t, ConsoleFrame>& replaced,
                                                      const std::vector<ConsoleFrame>&       added);

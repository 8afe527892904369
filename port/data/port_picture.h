// Decoding of mods' pictures (PNG, WebP, TGA) into 8-bit RGBA, and whole-file reads with a size cap.
//
// One set of limits and one vocabulary of error texts for every caller: each text is written to follow
// the file's name ("art.png is past 2 GB"), so callers put the name in front. The size limits are checked
// from the header before any pixel is decoded, so an oversized sheet is refused without allocating it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum PictureKind : int { kPictureNone = 0, kPicturePng = 1, kPictureWebp = 2, kPictureTga = 3 };

inline constexpr uint64_t kPictureMaxFileSize = 2147483648ull;  // files must be below 2 GB
inline constexpr int32_t  kPictureMaxSide     = 16384;
inline constexpr int64_t  kPictureMaxPixels   = 134217728;  // 128 million
inline constexpr uint64_t kReadFileCap        = 67108864;   // 64 MB, the cap every caller passes

// picture_kind: the kind from the signature (PNG, WebP) or the name (TGA has no signature); none with an
// error text otherwise.
PictureKind picture_kind(const uint8_t* bytes, uint64_t length, const std::string& name, std::string& error);

// check_picture_size: both sides from 1 to 16,384 and at most 128 million pixels in all.
bool check_picture_size(int64_t width, int64_t height, std::string& error);

// picture_info: the size from the header alone, checked.
bool picture_info(const uint8_t* bytes, uint64_t length, const std::string& name, int32_t& width,
                  int32_t& height, std::string& error);

// decode_picture: width x height x 4 bytes, red, green, blue, alpha, rows from the top.
bool decode_picture(const uint8_t* bytes, uint64_t length, const std::string& name,
                    std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, std::string& error);

// read_file_capped: the whole file in `text`; false with an empty text when it cannot be read or is
// longer than `cap` (a file of exactly `cap` bytes is read).
bool read_file_capped(const std::string& path, std::string& text, uint64_t cap);

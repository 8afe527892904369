// Video files in the movie object: a WebM, Matroska, MP4 or QuickTime file played by the video player behind
// the same calls as a Smacker movie.
//
// The overlay form hands every decoded frame to the presenter's overlay unchanged. The 8-bit form turns every
// frame into palette indexes for the classic picture: either with a palette of its own, made by median cut
// at key frames and scene changes (a frame keeps the palette while mapping it costs at most twice the
// palette's own error plus 16), or mapped onto a palette that a source gives (the game's).
#pragma once

#include <cstdint>
#include <vector>

#include "port/video/port_yuv.h"

struct SmackerMovie;

// Fills 768 bytes (red, green, blue) with the palette to map onto.
using MoviePaletteSource = void (*)(uint8_t* out);

// movie_from_webm: a movie over a video file in memory (the caller may free the bytes at once); null when
// the player does not open it.
SmackerMovie* movie_from_webm(const uint8_t* data, uint64_t size, uint32_t open_flags,
                              MoviePaletteSource source, uint32_t first, uint32_t last, bool overlay);
SmackerMovie* movie_from_webm_overlay(const uint8_t* data, uint64_t size, uint32_t open_flags);
SmackerMovie* movie_from_webm_8bit(const uint8_t* data, uint64_t size, uint32_t open_flags,
                                   MoviePaletteSource source);

// Whether the movie wraps a video file, and the overlay form's last decoded frame (null when none).
bool              movie_is_video_file(const SmackerMovie* movie);
const YuvPicture* movie_overlay_frame(const SmackerMovie* movie);

// --- the steps, for tests ------------------------------------------------------------------------------
// movie_build_colour_map: for each 15-bit colour the nearest entry of first..last (2dR² + 4dG² + 3dB²).
void movie_build_colour_map(const uint8_t* palette, uint32_t first, uint32_t last, std::vector<uint8_t>& map);
// movie_map_frame: RGBA pixels to palette indexes; the mean squared error per pixel.
uint64_t movie_map_frame(const uint8_t* rgba, uint32_t pixels, const std::vector<uint8_t>& map,
                         const uint8_t* palette, uint8_t* out);
// movie_median_cut: a palette of black, up to 254 box colours, black and white at 255.
void movie_median_cut(const uint8_t* rgba, uint32_t pixels, uint8_t* palette);
// How many times the movie built its colour map.
uint32_t movie_colour_map_builds(const SmackerMovie* movie);

// --- what the movie object calls ---
void movie_webm_read_frame(SmackerMovie* movie);
void movie_webm_sync_palette(SmackerMovie* movie);
void movie_webm_feed_sound(SmackerMovie* movie);
void movie_webm_copy_frame(SmackerMovie* movie);
bool movie_webm_take_whole_change(SmackerMovie* movie);
void movie_webm_close(SmackerMovie* movie);

// A small picture of the frame as it was last shown: the room's host copy sends one of each army to the
// room's consoles, which show them beside the match.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kFramePictureWidth  = 192;
inline constexpr int kFramePictureHeight = 108;

// game_frame_picture: the centred part of the frame with the picture's aspect, each picture pixel the mean
// of its box of frame pixels through the frame's palette; RGB, rows top down. False while no frame or
// palette is there to take it from.
bool game_frame_picture(std::vector<uint8_t>& rgb, int width = kFramePictureWidth,
                        int height = kFramePictureHeight);

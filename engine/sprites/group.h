// Loading the pictures and overlay point files of every image id in one pass.
//
// Several image ids often name the same file: each file is read once and its block shared, and the clean-up
// frees each distinct block once. Files are read through a reader the caller gives: the game's archives
// through the file layer in the program (load_game_file_bytes), byte buffers in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a game file by its classic name; false when it is missing.
using GameFileReader = bool (*)(const char* name, std::vector<uint8_t>* out, void* context);

// load_game_file_bytes: the reader over the file layer (the mod's files, then the archives by priority).
bool load_game_file_bytes(const char* name, std::vector<uint8_t>* out, void* context);

// Image ids loaded: all 999 with the expansion's data, else the first 755.
inline constexpr int kImageIdsWithExpansion    = 999;
inline constexpr int kImageIdsWithoutExpansion = 755;

// load_image_pictures: reads "arr\images.tbl", then for ids 0..count - 1 the pictures (widened) of images.dat
// `grp`, the five overlay tables and the shield table. A missing or empty file fails with "cannot load
// <name>" and leaves nothing loaded; ids at and past count stay null.
// keep_alive, when given, runs after each id so that the loading screen stays responsive.
bool load_image_pictures(GameFileReader read, void* context, int count, std::string* error,
                         void (*keep_alive)() = nullptr);
// image_picture_files: the picture file name (below "unit\") of each classic image, from "arr\images.tbl"
// and images.dat's `grp`; empty where an id names none. False (and `names` empty) when the table is missing.
bool image_picture_files(GameFileReader read, void* context, std::vector<std::string>* names);
// free_image_pictures: frees each distinct block once and clears every table.
void free_image_pictures();
// loaded_picture_block_count: distinct blocks held (shared files count once).
int loaded_picture_block_count();
// image_584_first_frame: the first frame record of image 584's picture, or null.
const struct GrpFrame* image_584_first_frame();

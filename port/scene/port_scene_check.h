// The GPU scene's check: the GPU's picture of a frame compared pixel by pixel with the engine's own, with
// statistics for the render log and dumps of mismatching frames (VANTRELL_GPU_SCENE_DUMP) in the data folder.
#pragma once

#include <cstdint>
#include <string>

#include "port/scene/port_scene_recorder.h"

// check_scene_frame: one checked frame: the GPU's map picture (output width per row) and its ring misses.
// Answers the number of differing pixels.
uint64_t check_scene_frame(const PortSceneList& list, const uint8_t* gpu_map, uint32_t misses);
// write_scene_stats: the check's lines of the render log (nothing before the first checked frame).
void write_scene_stats(std::string* text);
// reset_scene_check: the statistics from zero, and the dump switch read again at the next check.
void reset_scene_check();

#version 450
#extension GL_GOOGLE_include_directive : require
// The map into the shown screen where the view mask is set, its palette indexes and its RGB words; other
// pixels keep what the shown screen held.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#define FULL_COLOUR 1
#include "scene_prims.glsl"
#include "scene_rgb.glsl"
#include "show_pass.glsl"

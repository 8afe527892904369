#version 450
#extension GL_GOOGLE_include_directive : require
// One distortion primitive in full colour: as CSDistort, and each moved sample's RGB word becomes the one
// before the group (gPrevRgb) at the source, marked as a sprite's.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#define FULL_COLOUR 1
#include "scene_prims.glsl"
#include "scene_rgb.glsl"
#include "distort_pass.glsl"

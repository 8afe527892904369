#version 450
#extension GL_GOOGLE_include_directive : require
// The render view onto the screen in full colour: CSHud's palette indexes and marks, and beside them the
// shown screen's RGB words, the map's colours at the pixels the resample takes, the palette's where the
// screen's own drawing changed a pixel.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#define FULL_COLOUR 1
#include "scene_prims.glsl"
#include "scene_rgb.glsl"
#include "hud_pass.glsl"

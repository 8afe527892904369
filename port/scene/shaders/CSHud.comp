#version 450
#extension GL_GOOGLE_include_directive : require
// The render view onto the screen, four screen pixels per invocation. Where the view mask is set: the map
// picture at the drawn pixel the engine's resample takes for the screen pixel (per column and per row, in
// gFrame from gSourceAt, worked out on the processor), then the primitives drawn over the screen after the
// render view, those of the pixel's 32 x 32 screen bin, at step 1. gHud marks what they changed.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"
#include "hud_pass.glsl"

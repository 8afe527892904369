#version 450
#extension GL_GOOGLE_include_directive : require
// One distortion primitive: each opaque sample takes the map's colour before the distortion's group (gPrev)
// at its own screen position moved by the frame's (looked-up) value, wrapping around the screen; a quad of
// output pixels per invocation, from quad gFirst and row gOrigin.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"
#include "distort_pass.glsl"

#version 450
#extension GL_GOOGLE_include_directive : require
// CSShowFull, and the shown frame the presenter puts on the screen as it stands: the frame's own colours,
// resolved on the processor, with the map's RGB where the presenter's cover and the view mask are both set.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#define FULL_COLOUR 1
#define FRAMED 1
#include "scene_prims.glsl"
#include "scene_rgb.glsl"
// Uploaded with a zero word where the pixel is covered and this pass is to draw it, and an opaque colour
// everywhere else (the frame's own colour, or black where the cover shows no map). It takes the HUD marks'
// binding, which the show pass does not use.
layout(std430, set = 1, binding = 7) buffer Framed { uint gFramed[]; };
#include "show_pass.glsl"

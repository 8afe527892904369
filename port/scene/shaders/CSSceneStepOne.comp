#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture of a pass at step 1 over a tileset with megatiles: CSScene with the terrain of an
// invocation's four neighbouring pixels read once for the four (terrain_row4), not once a pixel.
#define SCENE_STEP_ONE
#include "scene_map.glsl"

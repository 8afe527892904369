#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture in full colour for a list without look effects, script areas or looked frames. A software
// GPU runs both sides of every branch, so the effects' code left out of the loop over a sample's primitives
// is time saved on every pixel, not only on those the effects reach. Without them the drawing of one
// primitive is small enough to be compiled four times over, so a group walks its bin's primitives once for
// its samples (SCENE_GROUP_WALK); CSSceneFull keeps the walk a sample, whose four copies of the effects would
// take seconds to compile when the program starts.
#define SCENE_PLAIN
#define SCENE_GROUP_WALK
#include "scene_full.glsl"

#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture in full colour for a list without look effects, script areas or looked frames. A software
// GPU runs both sides of every branch, so the effects' code left out of the loop over a group's primitives
// is time saved on every pixel, not only on those the effects reach (CSSceneFull runs it only on the effects'
// own primitives, and once more at each group's end).
#define SCENE_PLAIN
#include "scene_full.glsl"

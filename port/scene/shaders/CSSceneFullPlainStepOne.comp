#version 450
#extension GL_GOOGLE_include_directive : require
// CSSceneFullPlain for a pass at step 1 over a tileset with megatiles: an invocation's four neighbouring
// pixels take their terrain from one read (terrain_row4), not one a pixel.
#define SCENE_PLAIN
#define SCENE_STEP_ONE
#include "scene_full.glsl"

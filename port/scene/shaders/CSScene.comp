#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture, four output pixels per invocation (scene_map.glsl); CSSceneStepOne is its form for a pass
// at step 1, whose terrain reads are shared by the four pixels.
#include "scene_map.glsl"

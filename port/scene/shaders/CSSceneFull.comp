#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture in full colour with every look effect and script area a list may hold.
#include "scene_full.glsl"

#version 450
#extension GL_GOOGLE_include_directive : require
// VSMain's triangle, with the scale pass's block handed on to PSScaleFlat as it stands.
#define SCALE_PARAMS_SET 1
#include "scale_view.glsl"
layout(location = 0) flat out vec4 vDst;
layout(location = 1) flat out vec4 vTexSoft;

void main() {
    vec2 uv     = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
    vDst        = gDst;
    vTexSoft    = vec4(gTexSize, gArtSoft, 0.0);
}

#version 450
// One bloom level down: a five-tap mean of the level above, the centre counted four times.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(std140, set = 3, binding = 0) readonly buffer BloomParams {
    vec2  gDstSize;
    vec2  gSrcSize;
    float gThreshold;
    float gKnee;
    float gRadius;
    float gHasCover;
};
layout(location = 0) out vec4 oColour;

vec3 S(vec2 uv) {
    return textureLod(gSource, uv, 0.0).rgb;
}

void main() {
    vec2 uv = gl_FragCoord.xy / gDstSize;
    vec2 d  = gRadius / gSrcSize;
    vec2 e  = vec2(d.x, -d.y);
    oColour = vec4((4.0 * S(uv) + S(uv - d) + S(uv + d) + S(uv + e) + S(uv - e)) / 8.0, 1.0);
}

#version 450
// One bloom level up: an eight-tap tent of the smaller level, added to this level's own bright pixels.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(set = 2, binding = 1) uniform sampler2D gLevel;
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
    vec2 uv    = gl_FragCoord.xy / gDstSize;
    vec2 d     = 0.5 * gRadius / gSrcSize;
    vec3 cross = S(uv + vec2(2.0 * d.x, 0.0)) + S(uv - vec2(2.0 * d.x, 0.0)) + S(uv + vec2(0.0, 2.0 * d.y)) +
                 S(uv - vec2(0.0, 2.0 * d.y));
    vec3 diag  = S(uv + vec2(-d.x, d.y)) + S(uv + d) + S(uv + vec2(d.x, -d.y)) + S(uv - d);
    oColour    = vec4((cross + 2.0 * diag) / 12.0 + textureLod(gLevel, uv, 0.0).rgb, 1.0);
}

#version 450
// The bloom's first level: each output pixel takes the mean of its 2 x 2 source texels in linear light and
// keeps what is brighter than the threshold, with a soft knee below it. With a cover mask only the pixels
// the scene drew (the map, not the panels) can glow.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(std430, set = 2, binding = 1) readonly buffer BrightCover { uint gBrightCover[]; };
layout(std140, set = 3, binding = 0) readonly buffer BloomParams {
    vec2  gDstSize;
    vec2  gSrcSize;
    float gThreshold;
    float gKnee;
    float gRadius;
    float gHasCover;
};
layout(location = 0) out vec4 oColour;

uint byte_at(uint word, uint i) {
    return (word >> (8u * (i & 3u))) & 255u;
}

void main() {
    ivec2 o    = ivec2(gl_FragCoord.xy);
    ivec2 size = ivec2(gSrcSize);
    vec3  sum  = vec3(0.0);
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            ivec2 t = min(2 * o + ivec2(dx, dy), size - 1);
            vec3  c = pow(max(texelFetch(gSource, t, 0).rgb, vec3(0.0)), vec3(2.2));
            if (gHasCover > 0.5) {
                uint i = uint(t.y) * uint(size.x) + uint(t.x);
                if (byte_at(gBrightCover[i >> 2], i) == 0u) {
                    c = vec3(0.0);
                }
            }
            sum += c;
        }
    }
    vec3  c = sum * 0.25;
    float b = max(dot(c, vec3(0.2126, 0.7152, 0.0722)), 0.6 * max(c.r, max(c.g, c.b)));
    float s = clamp(b - gThreshold + gKnee, 0.0, 2.0 * gKnee);
    s       = s * s / (4.0 * gKnee + 0.00001);
    oColour = vec4(c * max(s, b - gThreshold) / max(b, 0.00001), 1.0);
}

#version 450
// One pass of the video's separable cubic scaling (Catmull-Rom, its support widened by the shrink factor so
// that shrinking averages instead of skipping texels), with an optional dither on the last pass that fades
// out at pure black and pure white.
layout(set = 2, binding = 0) uniform sampler2D gScaleFrom;
layout(std140, set = 3, binding = 0) readonly buffer VideoScaleParams {
    vec4 gScaleBox;
    vec4 gScaleSrc;
    vec4 gScaleMore;
};
layout(location = 0) out vec4 oColour;

uint lowbias32(uint x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float cubic(float t) {
    if (t < 1.0) {
        return 1.5 * t * t * t - 2.5 * t * t + 1.0;
    }
    if (t < 2.0) {
        return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
    }
    return 0.0;
}

void main() {
    vec2  d          = gl_FragCoord.xy - gScaleBox.xy;
    bool  horizontal = gScaleSrc.w > 0.5;
    int   n          = horizontal ? int(gScaleSrc.x) : int(gScaleSrc.y);
    float len        = horizontal ? gScaleBox.z : gScaleBox.w;
    float s          = max(gScaleSrc.z, 1.0);
    float c          = (horizontal ? d.x : d.y) * float(n) / len - 0.5;
    int   across     = int(horizontal ? d.y : d.x);
    int   first      = int(floor(c - 2.0 * s)) + 1;
    int   last       = int(floor(c + 2.0 * s));
    vec3  sum        = vec3(0.0);
    float weights    = 0.0;
    for (int k = first; k <= last; ++k) {
        float w  = cubic(abs(float(k) - c) / s);
        int   at = clamp(k, 0, n - 1);
        sum += w * texelFetch(gScaleFrom, horizontal ? ivec2(at, across) : ivec2(across, at), 0).rgb;
        weights += w;
    }
    vec3 colour = clamp(weights != 0.0 ? sum / weights : vec3(0.0), 0.0, 1.0);
    if (gScaleMore.x > 0.5) {
        uvec2 px    = uvec2(gl_FragCoord.xy);
        uint  a     = lowbias32(uint(gScaleMore.y));
        uint  b     = lowbias32(px.y + a);
        uint  h     = lowbias32(px.x + b);
        float noise = float((h & 0xFFFFu) + (lowbias32(h) & 0xFFFFu)) / 65536.0 - 1.0;
        colour      = clamp(colour + clamp(min(colour, 1.0 - colour) * 255.0, 0.0, 1.0) * noise / 255.0, 0.0, 1.0);
    }
    oColour = vec4(colour, 1.0);
}

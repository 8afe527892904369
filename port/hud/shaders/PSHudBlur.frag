#version 450
// One direction of a Gaussian over the source's alpha: the taps outside the valid box count for nothing but
// keep their weight in the sum, so that the coverage fades towards an edge. The result is coloured.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(std140, set = 3, binding = 0) readonly buffer HudBlurParams {
    vec4 gBlurStep;   // the step between taps (x, y), sigma, the tap radius
    vec4 gBlurUv;     // the source coordinates spread over the target: left, top, right, bottom
    vec4 gBlurValid;  // the valid source coordinates: left, top, right, bottom, inclusive
    vec4 gBlurColor;  // straight RGBA given to the result
};
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

// Whatever the block says, a pass never takes more taps than this on each side.
const int kMostTaps = 128;

void main() {
    vec2  u     = mix(gBlurUv.xy, gBlurUv.zw, vUv);
    float sigma = max(gBlurStep.z, 0.5);
    int   r     = clamp(int(gBlurStep.w), 0, kMostTaps);
    float sum   = 0.0;
    float total = 0.0;
    for (int k = -r; k <= r; ++k) {
        float w = exp(-0.5 * float(k * k) / (sigma * sigma));
        vec2  q = u + float(k) * gBlurStep.xy;
        total += w;
        if (q.x >= gBlurValid.x && q.y >= gBlurValid.y && q.x <= gBlurValid.z && q.y <= gBlurValid.w) {
            sum += w * textureLod(gSource, q, 0.0).a;
        }
    }
    float a = sum / total;
    if (gBlurColor.a <= 0.0) {
        oColour = vec4(0.0, 0.0, 0.0, a);
    } else {
        oColour = vec4(gBlurColor.rgb * gBlurColor.a * a, gBlurColor.a * a);
    }
}

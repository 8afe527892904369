#version 450
// The light map: every light of the frame summed in one pass, each falling off as the square of
// 1 - (distance / radius)^2; unclamped, so that bright spots stay bright through the tone curve.
struct Light {
    vec2  pos;
    float radius;
    float intensity;
    vec3  color;
    float pad;
};
layout(std430, set = 2, binding = 0) readonly buffer Lights { Light gLights[]; };
layout(std140, set = 3, binding = 0) readonly buffer LightParams {
    vec2  gLightDstSize;
    vec2  gLightFrameSize;
    float gLightCount;
    float gLightUnused;
    vec2  gLightUnused2;
};
layout(location = 0) out vec4 oColour;

void main() {
    vec2 p     = gl_FragCoord.xy * gLightFrameSize / gLightDstSize;
    vec3 sum   = vec3(0.0);
    int  count = int(gLightCount);
    for (int i = 0; i < count; ++i) {
        vec2  q = p - gLights[i].pos;
        float r = gLights[i].radius;
        float f = clamp(1.0 - dot(q, q) / (r * r), 0.0, 1.0);
        sum += gLights[i].color * gLights[i].intensity * f * f;
    }
    oColour = vec4(sum, 1.0);
}

#version 450
// The classic frame laid over the HD frame at a weight while the art fades; premultiplied output.
layout(set = 2, binding = 0) uniform sampler2D gClassic;
layout(std140, set = 3, binding = 0) readonly buffer BlendParams {
    float gBlendScale;
    float gBlendWeight;
    vec2  gBlendUnused;
};
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

void main() {
    ivec2 size = textureSize(gClassic, 0);
    ivec2 f    = min(ivec2(floor(gl_FragCoord.xy / gBlendScale)), size - 1);
    oColour    = vec4(texelFetch(gClassic, f, 0).rgb * gBlendWeight, gBlendWeight);
}

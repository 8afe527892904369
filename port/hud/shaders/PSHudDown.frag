#version 450
// One level down the backdrop's dual-filter chain: the centre four times and the four diagonal half texels.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(std140, set = 3, binding = 0) readonly buffer HudKawase {
    vec4 gTexel;  // 1 / width and 1 / height of the source
};
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

vec4 S(vec2 uv) {
    return texture(gSource, uv);
}

void main() {
    vec2 h  = gTexel.xy * 0.5;
    vec2 e  = vec2(h.x, -h.y);
    oColour = (4.0 * S(vUv) + S(vUv - h) + S(vUv + h) + S(vUv + e) + S(vUv - e)) / 8.0;
}

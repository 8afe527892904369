#version 450
// One level up the backdrop's dual-filter chain: eight taps on a diamond, the diagonal ones counted twice.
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
    vec4 c  = S(vUv + vec2(-2.0 * h.x, 0.0)) + 2.0 * S(vUv + vec2(-h.x, h.y)) + S(vUv + vec2(0.0, 2.0 * h.y)) +
             2.0 * S(vUv + h) + S(vUv + vec2(2.0 * h.x, 0.0)) + 2.0 * S(vUv + vec2(h.x, -h.y)) +
             S(vUv + vec2(0.0, -2.0 * h.y)) + 2.0 * S(vUv - h);
    oColour = c / 12.0;
}

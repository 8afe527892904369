#version 450
// Six vertices per draw item, read from the item list in a storage buffer: two triangles over the item's
// rectangle, turned about the item's centre of rotation for kinds other than glyphs and pictures.
struct UiPrim {
    vec4 rect;
    vec4 color;
    vec4 color2;
    vec4 uv;
    vec4 clip;
    vec4 shape;
};
layout(std430, set = 0, binding = 0) readonly buffer UiPrims { UiPrim gPrims[]; };
layout(std140, set = 1, binding = 0) readonly buffer UiTarget {
    vec4 gTarget;  // width, height
};
layout(location = 0) out vec2 vLocal;
layout(location = 1) flat out vec4 vRect;
layout(location = 2) flat out vec4 vColor;
layout(location = 3) flat out vec4 vColor2;
layout(location = 4) flat out vec4 vUv;
layout(location = 5) flat out vec4 vClip;
layout(location = 6) flat out vec4 vShape;

const vec2 kCorners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1), vec2(0, 1));

void main() {
    UiPrim item   = gPrims[gl_VertexIndex / 6];
    vec2   corner = kCorners[gl_VertexIndex % 6];
    vec2   local  = corner * item.rect.zw;
    vec2   p      = item.rect.xy + local;
    float  kind   = item.shape.z;
    if (kind != 2.0 && kind != 5.0 && item.uv.x != 0.0) {
        vec2  c = item.uv.yz;
        float s = sin(item.uv.x);
        float k = cos(item.uv.x);
        p       = c + mat2(k, s, -s, k) * (p - c);
    }
    gl_Position = vec4(p / gTarget.xy * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
    vLocal      = local;
    vRect       = item.rect;
    vColor      = item.color;
    vColor2     = item.color2;
    vUv         = item.uv;
    vClip       = item.clip;
    vShape      = item.shape;
}

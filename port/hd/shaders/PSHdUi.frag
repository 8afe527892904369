#version 450
// The HD UI overlay: each quad's picture from its HD atlas (the portrait fitted or filling its box through
// the linear sampler), tinted and laid over the ones before by its alpha; where a text box lists a classic
// text pixel the classic frame's pixel stays on top. A mod's atlas pixel is a brightness (red) and a class
// (green, class x 32): a quad of it draws the pixels of its own class only, its tint at that brightness.
layout(set = 2, binding = 0) uniform sampler2D gUiIcons;
layout(set = 2, binding = 1) uniform sampler2D gUiButtons;
layout(set = 2, binding = 2) uniform sampler2D gUiWire;
layout(set = 2, binding = 3) uniform sampler2D gUiPortrait;
layout(set = 2, binding = 4) uniform sampler2D gUiBars;
layout(set = 2, binding = 5) uniform sampler2D gUiSd;
layout(set = 2, binding = 6) uniform sampler2D gUiResources;
layout(set = 2, binding = 7) uniform sampler2D gUiMod;
layout(std140, set = 3, binding = 0) readonly buffer UiParams {
    ivec4 gUiDst[64];
    ivec4 gUiSrc[64];
    vec4  gUiTint[64];
    ivec4 gUiText[16];
    uvec4 gUiTextBits[32];
    uint  gUiCount;
    float gUiScale;
    uint  gUiTexts;
    uint  gUiUnused;
};
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

vec4 texel_of(int kind, ivec2 at) {
    if (kind == 0) {
        return texelFetch(gUiIcons, at, 0);
    }
    if (kind == 1) {
        return texelFetch(gUiButtons, at, 0);
    }
    if (kind == 2) {
        return texelFetch(gUiWire, at, 0);
    }
    if (kind == 4) {
        return texelFetch(gUiBars, at, 0);
    }
    if (kind == 5) {
        return texelFetch(gUiResources, at, 0);
    }
    return texelFetch(gUiMod, at, 0);
}

void main() {
    vec2  p      = gl_FragCoord.xy;
    ivec2 ip     = ivec2(floor(p));
    vec4  result = vec4(0.0);
    for (uint k = 0u; k < min(gUiCount, 64u); ++k) {
        ivec4 dst = gUiDst[k];
        if (ip.x < dst.x || ip.y < dst.y || ip.x >= dst.x + dst.z || ip.y >= dst.y + dst.w) {
            continue;
        }
        ivec4 src   = gUiSrc[k];
        ivec2 local = ip - dst.xy;
        vec4  t;
        if (src.z == 3) {
            vec2  size  = vec2(src.xy);
            vec2  box   = vec2(dst.zw);
            vec2  ratio = box / size;
            float scale = src.w != 0 ? min(ratio.x, ratio.y) : max(ratio.x, ratio.y);
            vec2  uv    = ((vec2(local) + 0.5 - box / 2.0) / scale + size / 2.0) / size;
            bool  in_it = uv.x >= 0.0 && uv.y >= 0.0 && uv.x <= 1.0 && uv.y <= 1.0;
            t           = vec4(in_it ? texture(gUiPortrait, uv).rgb : vec3(0.0), 1.0);
        } else if (src.z == 6) {
            vec4 m    = texelFetch(gUiMod, src.xy + local, 0);
            int  kind = int(m.g * 255.0 + 0.5) / 32;
            t         = kind == src.w && m.a > 0.0 ? vec4(vec3(m.r), m.a) : vec4(0.0);
        } else {
            t = texel_of(src.z, src.xy + local);
        }
        vec3 colour = src.z == 0 && src.w != 0 ? gUiTint[k].rgb * clamp(t.rgb * 1.7, 0.0, 1.0)
                                               : t.rgb * gUiTint[k].rgb;
        float a = t.a;
        result  = vec4(colour * a + result.rgb * (1.0 - a), a + result.a * (1.0 - a));
    }
    ivec2 q = ivec2(floor(p / max(gUiScale, 1.0)));
    for (uint b = 0u; b < min(gUiTexts, 16u); ++b) {
        ivec4 box = gUiText[b];
        if (q.x < box.x || q.y < box.y || q.x >= box.x + box.z || q.y >= box.y + box.w) {
            continue;
        }
        uint bit = uint((q.y - box.y) * box.z + (q.x - box.x));
        if (bit < 256u) {
            uint word = gUiTextBits[b * 2u + bit / 128u][(bit / 32u) % 4u];
            if (((word >> (bit % 32u)) & 1u) != 0u) {
                oColour = vec4(texelFetch(gUiSd, q, 0).rgb, 1.0);
                return;
            }
        }
    }
    if (result.a <= 0.0) {
        discard;
    }
    oColour = result;
}

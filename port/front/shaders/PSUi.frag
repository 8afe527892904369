#version 450
// One draw item's pixel: the clip, the gradient, the rounded rectangle's coverage (or its border), then by
// kind a glyph's coverage, a picture (sampled, or texel-exact as hard blocks), the planet behind a pane
// (sharp or blurred), or a glow whose light is added.
layout(set = 2, binding = 0) uniform sampler2D gAtlas;
layout(set = 2, binding = 1) uniform sampler2D gPlanet;
layout(set = 2, binding = 2) uniform sampler2D gPictures;
layout(std140, set = 3, binding = 0) readonly buffer UiTargetPS {
    vec4 gTargetPS;  // width, height
};
layout(location = 0) in vec2 vLocal;
layout(location = 1) flat in vec4 vRect;
layout(location = 2) flat in vec4 vColor;
layout(location = 3) flat in vec4 vColor2;
layout(location = 4) flat in vec4 vUv;
layout(location = 5) flat in vec4 vClip;
layout(location = 6) flat in vec4 vShape;
layout(location = 0) out vec4 oColour;

const vec2 kNear[6] = vec2[6](vec2(1.0, 0.0), vec2(0.5, 0.866), vec2(-0.5, 0.866), vec2(-1.0, 0.0),
                              vec2(-0.5, -0.866), vec2(0.5, -0.866));
const vec2 kFar[6]  = vec2[6](vec2(0.0, -1.0), vec2(0.866, -0.5), vec2(0.866, 0.5), vec2(0.0, 1.0),
                              vec2(-0.866, 0.5), vec2(-0.866, -0.5));

void main() {
    vec2 xy = gl_FragCoord.xy;
    if (xy.x < vClip.x || xy.y < vClip.y || xy.x >= vClip.z || xy.y >= vClip.w) {
        discard;
    }
    vec2  l    = vLocal;
    vec2  s    = vRect.zw;
    float kind = vShape.z;
    vec4  c    = vColor;
    if (vShape.w == 1.0) {
        c = mix(vColor, vColor2, clamp(l.y / max(s.y, 1.0), 0.0, 1.0));
    } else if (vShape.w == 2.0) {
        c = mix(vColor, vColor2, clamp(l.x / max(s.x, 1.0), 0.0, 1.0));
    } else if (vShape.w == 3.0) {
        c = mix(vColor, vColor2, abs(2.0 * clamp(l.x / max(s.x, 1.0), 0.0, 1.0) - 1.0));
    }
    float r = min(vShape.x, min(s.x * 0.5, s.y * 0.5));
    vec2  q = abs(l - s * 0.5) - s * 0.5 + r;
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
    float a = clamp(0.5 - d, 0.0, 1.0);
    if (kind == 1.0) {
        a *= clamp(0.5 + d + vShape.y, 0.0, 1.0);
    }
    if (kind == 2.0) {
        float coverage = textureLod(gAtlas, mix(vUv.xy, vUv.zw, l / max(s, vec2(1.0))), 0.0).r;
        oColour        = vec4(c.rgb, coverage * c.a);
        return;
    }
    if (kind == 5.0) {
        vec2 t = l / max(s, vec2(1.0));
        vec4 texel;
        if (vShape.y == 1.0) {
            vec2  size = vec2(textureSize(gPictures, 0));
            vec2  h    = 0.5 / size;
            ivec2 at   = min(ivec2(floor(mix(vUv.xy - h, vUv.zw + h, t) * size)), ivec2(size) - 1);
            texel      = texelFetch(gPictures, at, 0);
        } else {
            texel = textureLod(gPictures, mix(vUv.xy, vUv.zw, t), 0.0);
        }
        oColour = vec4(texel.rgb * c.rgb, a * texel.a * c.a);
        return;
    }
    if (kind == 3.0 || kind == 4.0) {
        vec2 at     = xy / gTargetPS.xy;
        vec3 planet = textureLod(gPlanet, at, 0.0).rgb;
        if (kind == 4.0) {
            vec2 b   = vShape.y / gTargetPS.xy;
            vec3 sum = 2.0 * planet;
            for (int i = 0; i < 6; ++i) {
                sum += textureLod(gPlanet, at + b * kNear[i] * 0.5, 0.0).rgb;
                sum += 0.75 * textureLod(gPlanet, at + b * kFar[i], 0.0).rgb;
            }
            planet = sum * 0.08;
        }
        oColour = vec4(planet, a * c.a);
        return;
    }
    if (kind == 0.0 && vShape.y != 0.0) {
        oColour = vec4(c.rgb * a * c.a, 0.0);
        return;
    }
    oColour = vec4(c.rgb, a * c.a);
}

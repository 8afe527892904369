#version 450
// The scale pass with the effects: the picture placed as the scale pass places it, lit by the light map,
// the bloom added in linear light, then exposure, white balance, tint, contrast and saturation, and a
// vignette over everything. The classic HUD panels (outside the cover mask or marked in the HUD mask) get
// the bloom but neither the lights nor the grade.
layout(set = 2, binding = 0) uniform sampler2D gFrame;
layout(set = 2, binding = 1) uniform sampler2D gBloom;
layout(set = 2, binding = 2) uniform sampler2D gLight;
layout(set = 2, binding = 3) uniform sampler2D gGround;
layout(std430, set = 2, binding = 4) readonly buffer PostCover { uint gPostCover[]; };
layout(std430, set = 2, binding = 5) readonly buffer PostHud { uint gPostHud[]; };
layout(std140, set = 3, binding = 0) readonly buffer PostParams {
    vec4  gDst;
    vec2  gTexSize;
    float gHasCover;
    float gBloomStrength;
    float gExposure;
    float gContrast;
    float gSaturation;
    float gTemperature;
    float gTint;
    float gVignette;
    float gVignetteSoft;
    float gCoverScale;
    float gLightsOn;
    float gLightStrength;
    float gAmbient;
    float gLightAdd;
    float gMoved;
    float gHudShift;
    float gHudAlpha;
    float gHasGround;
    vec4  gMapAt;
    vec4  gFrameAt;
    vec4  gLightAt;
    float gHasHud;
    float gArtSoft;
    vec2  gPostUnused;
};
layout(location = 0) out vec4 oColour;

uint byte_at(uint word, uint i) {
    return (word >> (8u * (i & 3u))) & 255u;
}

vec3 lin(vec3 c) {
    return pow(max(c, vec3(0.0)), vec3(2.2));
}

vec3 gam(vec3 c) {
    return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2));
}

// As the scale pass: each texel a flat block whose edge is blended over one window pixel.
vec4 sharp(sampler2D tex, vec2 size, vec2 p, vec2 ratio) {
    vec2 w = mix(clamp(ratio, vec2(0.00001), vec2(1.0)), vec2(1.0), gArtSoft);
    vec2 t = p * size - w * 0.5;
    vec2 f = fract(t);
    vec2 s = vec2(smoothstep(1.0 - w.x, 1.0, f.x), smoothstep(1.0 - w.y, 1.0, f.y));
    return textureLod(tex, (floor(t) + 0.5 + s) / size, 0.0);
}

bool inside(vec2 q) {
    return q.x >= 0.0 && q.y >= 0.0 && q.x < 1.0 && q.y < 1.0;
}

bool is_map(vec2 q) {
    int   c    = max(int(gCoverScale), 1);
    ivec2 cell = min(ivec2(floor(q * gTexSize)), ivec2(gTexSize) - 1) / c;
    uint  i    = uint(cell.y) * uint(int(gTexSize.x) / c) + uint(cell.x);
    if (gHasHud > 0.5 && byte_at(gPostHud[i >> 2], i) != 0u) {
        return false;
    }
    return gHasCover < 0.5 || byte_at(gPostCover[i >> 2], i) != 0u;
}

vec3 light(vec3 c, vec2 p) {
    if (gLightsOn > 0.5) {
        vec3 l = vec3(1.0) - exp(-textureLod(gLight, p, 0.0).rgb * gLightStrength);
        c      = c * (gAmbient + l) + l * gLightAdd;
    }
    return c;
}

vec3 expose(vec3 c) {
    float t = 0.12 * gTemperature;
    return c * exp2(gExposure) * vec3(1.0 + t, 1.0 - 0.06 * gTint, 1.0 - t);
}

vec3 tone(vec3 c) {
    c       = (c - 0.5) * gContrast + 0.5;
    float g = dot(c, vec3(0.2126, 0.7152, 0.0722));
    return mix(vec3(g), c, gSaturation);
}

vec3 bloom(vec2 q) {
    return textureLod(gBloom, q, 0.0).rgb * gBloomStrength;
}

void main() {
    vec2 u = (gl_FragCoord.xy - gDst.xy) / gDst.zw;
    vec3 c = vec3(0.0);
    if (gMoved < 0.5 && gHudShift == 0.0 && gHudAlpha == 1.0) {
        bool m = is_map(u);
        c      = lin(sharp(gFrame, gTexSize, u, gTexSize / gDst.zw).rgb);
        if (m) {
            c = light(c, u);
        }
        c += bloom(u);
        if (m) {
            c = expose(c);
        }
        c = gam(c);
        if (m) {
            c = tone(c);
        }
    } else {
        vec2 m    = gMapAt.xy + u * gMapAt.zw;
        vec2 f    = gFrameAt.xy + u * gFrameAt.zw;
        vec2 p    = gLightAt.xy + u * gLightAt.zw;
        bool done = false;
        if (gHasGround > 0.5 && inside(m)) {
            vec2 g = vec2(textureSize(gGround, 0));
            vec2 r = g * gMapAt.zw / gDst.zw;
            vec4 ground;
            if (r.x > 1.5 || r.y > 1.5) {
                ivec2 n   = clamp(ivec2(ceil(r / 2.0)), ivec2(1), ivec2(4));
                vec4  sum = vec4(0.0);
                for (int y = 0; y < n.y; ++y) {
                    for (int x = 0; x < n.x; ++x) {
                        vec2 o = (vec2(x, y) + 0.5) / vec2(n) - 0.5;
                        sum += textureLod(gGround, (m * g + o * r) / g, 0.0);
                    }
                }
                ground = sum / float(n.x * n.y);
            } else {
                ground = sharp(gGround, g, m, r);
            }
            if (ground.a > 0.5) {
                c    = tone(gam(expose(light(lin(ground.rgb), p) + bloom(f))));
                done = true;
            }
        }
        if (!done && inside(f)) {
            vec2 ratio = gTexSize * gFrameAt.zw / gDst.zw;
            bool found = is_map(f);
            vec2 at    = f;
            if (!found) {
                float k0 = float(max(int(gCoverScale), 1));
                for (int k = 1; k <= 200; ++k) {
                    float d  = float(k) * k0 / gTexSize.y;
                    float yk = f.y - d;
                    if (yk < 0.0) {
                        break;
                    }
                    if (is_map(vec2(f.x, yk))) {
                        at    = vec2(f.x, max(yk - d, 0.0));
                        found = true;
                        break;
                    }
                }
            }
            if (found) {
                vec3 s = lin(sharp(gFrame, gTexSize, at, ratio).rgb);
                c      = tone(gam(expose(light(s, p) + bloom(at))));
            }
        }
        vec2 v = u.y < 0.5 ? u : u - vec2(0.0, gHudShift);
        if (gHudAlpha > 0.0 && inside(v) && !is_map(v)) {
            vec3 hud = gam(lin(sharp(gFrame, gTexSize, v, gTexSize / gDst.zw).rgb) + bloom(v));
            c        = mix(c, hud, gHudAlpha);
        }
    }
    float a = gDst.z / gDst.w;
    float r = length((u - 0.5) * vec2(a, 1.0)) / length(vec2(0.5 * a, 0.5));
    c       = clamp(c * (1.0 - gVignette * smoothstep(1.0 - gVignetteSoft, 1.0, r)), 0.0, 1.0);
    oColour = vec4(c, 1.0);
}

// The map picture in full colour (CSSceneFull; CSSceneFullPlain, with SCENE_PLAIN, for a list without look
// effects, script areas or looked frames; their forms CSSceneFullStepOne and CSSceneFullPlainStepOne, with
// SCENE_STEP_ONE, for a pass at step 1 over a tileset with megatiles), four output pixels per invocation, a
// group reading its bin's primitives once for all its samples: the palette indexes exactly as CSScene draws
// them, and beside them an RGB colour and a sprite byte per sample (gMapRgb): player colours from the slots'
// team colours, shadows and fades scaling the colour behind them per channel, blends adding colour
// differences, the fog through fitted colour matrices. Bytes and 16-bit values live in uint words and are
// taken out by shifts, as they are stored.
#extension GL_EXT_control_flow_attributes : require
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"
#include "scene_rgb.glsl"
#include "scene_terrain.glsl"

layout(std140, set = 2, binding = 1) readonly buffer FullParams {
    uvec4 gPal[64];
    uvec4 gShade[136];
};
layout(std140, set = 2, binding = 3) readonly buffer FogParams {
    vec4 gFogSprite[96];
    vec4 gFogTerrain[96];
};

vec3 unpack_rgb(uint w) { return vec3(float(w & 0xFFu), float((w >> 8) & 0xFFu), float((w >> 16) & 0xFFu)) / 255.0; }
vec3 palette_colour(uint i) { i &= 0xFFu; return unpack_rgb(gPal[i >> 2][i & 3u]); }
vec3 team_colour(uint slot, uint k) {
    if (slot >= 68u) {
        return vec3(0.0);
    }
    uint i = slot * 8u + (k & 7u);
    return unpack_rgb(gShade[i >> 2][i & 3u]);
}
uint pack_sample(vec3 c, uint sprite) {
    uvec3 v = uvec3(clamp(c, 0.0, 1.0) * 255.0 + 0.5);
    return v.r | (v.g << 8) | (v.b << 16) | (sprite << 24);
}

// The fog over a colour: the level interpolated from the cell's four corners as floats, the colour put through
// the matrices of the two levels around it, mixed.
vec3 fogged(uint grid, uint pitch, int sx, int sy, vec3 c, uint sprite) {
    uint  at    = gBytesAt + grid + uint(sy / 8) * pitch + uint(sx / 8);
    float A     = float(frame_byte(at));
    float B     = float(frame_byte(at + 1u));
    float C     = float(frame_byte(at + pitch));
    float D     = float(frame_byte(at + pitch + 1u));
    float ty    = float(sy % 8) / 8.0;
    float tx    = float(sx % 8 + 1) / 8.0;
    float left  = A + (C - A) * ty;
    float right = B + (D - B) * ty;
    float level = left + (right - left) * tx;
    if (level >= 31.0) {
        return c;
    }
    if (level <= 0.0) {
        return vec3(0.0);
    }
    int   i = min(int(floor(level)), 30);
    float f = level - float(i);
    vec3  o;
    for (int r = 0; r < 3; ++r) {
        vec3 m0 = sprite != 0u ? gFogSprite[i * 3 + r].xyz : gFogTerrain[i * 3 + r].xyz;
        vec3 m1 = sprite != 0u ? gFogSprite[(i + 1) * 3 + r].xyz : gFogTerrain[(i + 1) * 3 + r].xyz;
        o[r]    = clamp(dot(c, m0 + (m1 - m0) * f), 0.0, 1.0);
    }
    return o;
}

// --- the look effects and script areas --------------------------------------------------------------------

const float kPi = 3.14159265358979;
const int   LOOK_BAYER[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);

// The 4 x 4 ordered dither's threshold at a map pixel: fixed to the map as the view moves.
float bayer_threshold(uint x, uint y) { return (float(LOOK_BAYER[(x & 3u) + (y & 3u) * 4u]) + 0.5) / 16.0; }

float frame_float(uint at) { return uintBitsToFloat(gFrame[at >> 2]); }
vec3 hex_colour(uint rgb) { return vec3(float((rgb >> 16) & 0xFFu), float((rgb >> 8) & 0xFFu), float(rgb & 0xFFu)) / 255.0; }

float reveal_falloff(float d, int kind) {
    if (d >= 1.0) {
        return 0.0;
    }
    if (d <= 0.0) {
        return 1.0;
    }
    if (kind == 1) {
        return 1.0 - d;
    }
    if (kind == 2) {
        if (d < 0.55) {
            return 1.0;
        }
        float k = 1.0 - (d - 0.55) / 0.45;
        return k * k;
    }
    float u = 1.0 - d;
    return u * u * (3.0 - 2.0 * u);
}

// A script area over one sample at map pixel p; its values' floats (and integers as their bits) from `at`.
vec3 area_colour(uint at, vec2 p, float step, vec3 c) {
    int   shape  = int(gFrame[at >> 2]);
    vec3  colour = hex_colour(gFrame[(at + 4u) >> 2]);
    float fill   = frame_float(at + 8u);
    vec2  a      = vec2(frame_float(at + 28u), frame_float(at + 32u));
    float radius = frame_float(at + 36u);
    if (shape == 5) {
        float k = fill * clamp(1.0 - length(p - a) / max(radius, 1.0), 0.0, 1.0);
        return k > 0.004 ? mix(c, colour, k) : c;
    }
    int  reveals   = max(int(gFrame[(at + 60u) >> 2]), 0);
    int  points    = max(int(gFrame[(at + 64u) >> 2]), 0);
    int  ripples   = max(int(gFrame[(at + 84u) >> 2]), 0);
    uint reveal_at = at + 132u;
    uint poly_at   = reveal_at + 8u * uint(reveals);
    uint ripple_at = poly_at + 8u * uint(points);
    float sd       = 0.0;
    float along    = 0.0;
    if (shape == 0 || shape == 1) {
        vec2 d = p - a;
        along  = (atan(d.y, d.x) + kPi) * max(radius, 1.0);
        sd     = length(d) - radius;
    } else if (shape == 2) {
        vec2 half_size = vec2(radius, frame_float(at + 40u)) / 2.0;
        vec2 q         = abs(p - (a + half_size)) - half_size;
        along          = p.x + p.y;
        sd             = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0);
    } else if (shape == 4) {
        vec2  ab = vec2(frame_float(at + 40u), frame_float(at + 44u)) - a;
        float u  = clamp(dot(p - a, ab) / max(dot(ab, ab), 1e-6), 0.0, 1.0);
        along    = u * length(ab);
        sd       = length(p - (a + ab * u));
    } else if (shape == 3 && points >= 2) {
        bool  inside = false;
        float best   = 1e30;
        float around = 0.0;
        for (int k = 0; k < points; ++k) {
            int  next = (k + 1) % points;
            vec2 e0   = vec2(frame_float(poly_at + 8u * uint(k)), frame_float(poly_at + 8u * uint(k) + 4u));
            vec2 e1   = vec2(frame_float(poly_at + 8u * uint(next)), frame_float(poly_at + 8u * uint(next) + 4u));
            if ((e0.y > p.y) != (e1.y > p.y) && p.x < (e1.x - e0.x) * (p.y - e0.y) / (e1.y - e0.y) + e0.x) {
                inside = !inside;
            }
            vec2  edge = e1 - e0;
            float l    = length(edge);
            float u    = clamp(dot(p - e0, edge) / max(dot(edge, edge), 1e-6), 0.0, 1.0);
            float d    = length(p - (e0 + edge * u));
            if (d < best) {
                best  = d;
                along = around + u * l;
            }
            around += l;
        }
        sd = inside ? -best : best;
    } else {
        return c;
    }
    float r = 1.0;
    float reveal_radius = frame_float(at + 48u);
    if (reveal_radius > 0.0) {
        r = 0.0;
        for (int k = 0; k < reveals; ++k) {
            vec2 q = vec2(frame_float(reveal_at + 8u * uint(k)), frame_float(reveal_at + 8u * uint(k) + 4u));
            r      = max(r, reveal_falloff(length(p - q) / reveal_radius, int(gFrame[(at + 68u) >> 2])));
        }
    }
    float level = 0.0;
    float hot   = 0.0;
    for (int k = 0; k < ripples; ++k) {
        uint  ra   = ripple_at + 16u * uint(k);
        float dlt  = along - frame_float(ra);
        float wrap = frame_float(at + 88u);
        if (gFrame[(at + 92u) >> 2] != 0u && wrap > 0.0) {
            dlt = dlt - wrap * floor(dlt / wrap + 0.5);
        }
        float age   = frame_float(ra + 4u);
        float ad    = abs(dlt);
        float front = (ad - age * frame_float(at + 108u)) / max(frame_float(at + 112u), 0.001);
        float trail = ad / max(frame_float(at + 120u), 0.001);
        float ring  = exp(-front * front) * max(0.0, 1.0 - age / max(frame_float(at + 116u), 0.001)) +
                     exp(-trail * trail) * max(0.0, 1.0 - age / max(frame_float(at + 124u), 0.001)) *
                         max(0.0, 1.0 + frame_float(at + 128u) * frame_float(ra + 12u) * sign(dlt));
        level = max(level, ring);
        if (frame_float(ra + 8u) != 0.0) {
            hot = max(hot, ring);
        }
    }
    level   = clamp(level, 0.0, 1.0);
    hot     = clamp(hot, 0.0, 1.0);
    float A = frame_float(at + 56u) + (frame_float(at + 52u) - frame_float(at + 56u)) * max(r, level);
    float period = frame_float(at + 72u);
    float depth  = frame_float(at + 76u);
    if (period > 0.0 && depth > 0.0) {
        A *= 1.0 - depth / 2.0 * (1.0 + sin(frame_float(at + 80u) * 2.0 * kPi / period - along / 90.0));
    }
    if (A <= 0.004) {
        return c;
    }
    float px       = max(1.0, step);
    float strength = shape != 1 && shape != 4 ? fill * clamp(-sd / px, 0.0, 1.0) : 0.0;
    float edge     = frame_float(at + 12u);
    float width    = frame_float(at + 16u);
    float dash     = frame_float(at + 20u);
    if (dash > 0.0 && mod(abs(along), 2.0 * dash) >= dash) {
        edge = 0.0;  // a dash's gap
    }
    if (edge > 0.0) {
        float e  = abs(sd) - width / 2.0;
        strength = max(strength, edge * clamp(1.0 - e / px, 0.0, 1.0));
        float outer = frame_float(at + 96u);
        float glow  = frame_float(at + 24u);
        if (outer > 0.0) {
            strength = max(strength, edge * frame_float(at + 100u) * clamp(1.0 - e / (width * outer), 0.0, 1.0));
        } else if (glow > 0.0) {
            strength = max(strength, 0.3 * edge * clamp(1.0 - e / (width * glow + px), 0.0, 1.0));
        }
    }
    float k = clamp(strength * A, 0.0, 1.0);
    return k > 0.004 ? mix(c, mix(colour, hex_colour(gFrame[(at + 104u) >> 2]), hot), k) : c;
}

// A look's ground light over a terrain sample (look effect variant 1).
vec3 ground_light(uint entry, uint clip0, uint param, int sx, int sy, vec3 c) {
    uint look = param & 0xFFu;
    if (gLooksAt == 0u || look == 0u) {
        return c;
    }
    uint  record = gLooksAt + (look - 1u) * 1152u;
    float a      = float(entry & 0xFFFFu);
    vec2  d      = vec2((float(sx) - float(clip0 & 0xFFFFu)) / a, (float(sy) - float(clip0 >> 16)) / (0.55 * a));
    float t      = float(gTimeMs);
    float phase  = float((param >> 16) & 0xFFu);
    float k      = exp(-2.0 * dot(d, d)) * float(entry >> 16) / 1000.0 * frame_float(record + 396u) *
              (0.88 + 0.12 * sin(t * 0.0022 + phase * 1.3));
    vec3  g      = vec3(frame_float(record + 384u), frame_float(record + 388u), frame_float(record + 392u)) * k;
    float top    = max(g.r, max(g.g, g.b));
    if (gFrame[(record + 404u) >> 2] != 0u && top > 0.0) {
        float theta = bayer_threshold(gScrollX + uint(sx), gScrollY + uint(sy));
        g           = g * (floor(top * 8.0 + theta) / 8.0 / top);
    }
    return clamp(c * (1.0 + 1.3 * g) + 0.12 * g * g, 0.0, 1.0);
}

// The looks' hash of a 2-vector.
float look_hash(vec2 v) {
    vec2 f = vec2(fract(v.x * 123.34), fract(v.y * 456.21));
    float d = f.x * (f.x + 45.32) + f.y * (f.y + 45.32);
    f       = f + vec2(d);
    return fract(f.x * f.y);
}

float round_away(float v) { return v < 0.0 ? -floor(-v + 0.5) : floor(v + 0.5); }

// The level of a look's palette entry: (b - 1) / 254 for its level byte b, or below 0 for none.
float look_level(uint record, uint entry) {
    uint level = frame_byte(record + (entry & 0xFFu));
    return level == 0u ? -1.0 : float(level - 1u) / 254.0;
}

const vec3 LOOK_STAR[9] = vec3[9](vec3(0, 0, 1), vec3(1, 0, 0.6), vec3(-1, 0, 0.6), vec3(0, 1, 0.6),
                                  vec3(0, -1, 0.6), vec3(2, 0, 0.25), vec3(-2, 0, 0.25), vec3(0, 2, 0.25),
                                  vec3(0, -2, 0.25));

// The sparkle of a crystal's bright entries (level 0.55 and more) near frame position (fx, fy): a few of
// them, picked by the hash of their place, twinkle in turn.
float sparkle_sum(uint kind, uint entry, uint clip0, int fx, int fy, uint record, float sparkle, float t) {
    float sum = 0.0;
    for (int i = 0; i < 9; ++i) {
        int  tx    = fx - int(LOOK_STAR[i].x);
        int  ty    = fy - int(LOOK_STAR[i].y);
        uint pixel = frame_pixel(kind, entry, clip0, tx, ty);
        if ((pixel & 0x100u) == 0u || look_level(record, pixel) < 0.55) {
            continue;
        }
        float shift = float(entry & 0xFFu) * 0.37;
        vec2  v     = vec2(float(tx) + 0.5 + shift, float(ty) + 0.5 + shift);
        if (look_hash(v) >= 1.0 - 0.03 * sparkle) {
            float k = max(0.0, sin(t * 0.0019 + look_hash(v + vec2(17.0)) * 6.283));
            sum += pow(k, 28.0) * LOOK_STAR[i].z;
        }
    }
    return sum;
}

float look_pulse(float t) { return 0.8 + 0.2 * sin(t * 0.0022); }
float luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3  look_colour(uint at) { return vec3(frame_float(at), frame_float(at + 4u), frame_float(at + 8u)); }

// A smooth step that may fall (edge0 above edge1), which GLSL's smoothstep leaves undefined.
float smooth_step(float edge0, float edge1, float v) {
    float k = clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0);
    return k * k * (3.0 - 2.0 * k);
}

// A zone's ramp of six colours at a level 0..1, the two colours around it mixed.
vec3 ramp_at(uint ramp, float level) {
    float v = clamp(level, 0.0, 1.0) * 5.0;
    int   i = min(int(floor(v)), 4);
    vec3  a = look_colour(ramp + uint(i) * 16u);
    vec3  b = look_colour(ramp + uint(i + 1) * 16u);
    return a + (b - a) * (v - float(i));
}

// The shading of a looked frame's pixel (frame byte p at rectangle position (fx, fy)) under look `look`:
// `base` the pixel's plain full colour, c the colour behind it.
vec3 look_shading(uint kind, uint entry, uint clip0, int fx, int fy, uint p, uint look, vec3 base, vec3 c) {
    uint  record = gLooksAt + (look - 1u) * 1152u;
    uint  z      = frame_byte(record + 544u + p) & 3u;
    uint  ramp   = z == 0u ? record + 256u : record + 800u + (z - 1u) * 96u;
    float m      = frame_float(record + 1088u + 16u * z);
    float x      = frame_float(record + 1092u + 16u * z);
    float glow   = frame_float(record + 360u);
    float t      = float(gTimeMs);
    vec3  G      = look_colour(ramp + 64u);
    // How deep in the body the pixel lies and how many looked pixels surround it.
    const ivec2 LOOK_RING[8] = ivec2[8](ivec2(1, 0), ivec2(1, 1), ivec2(0, 1), ivec2(-1, 1), ivec2(-1, 0),
                                        ivec2(-1, -1), ivec2(0, -1), ivec2(1, -1));
    int opaque = 0;
    int looked = 0;
    for (int r = 2; r <= 8; r += 3) {
        for (int d = 0; d < 8; ++d) {
            uint pixel = frame_pixel(kind, entry, clip0, fx + r * LOOK_RING[d].x, fy + r * LOOK_RING[d].y);
            if ((pixel & 0x100u) != 0u) {
                ++opaque;
                if (look_level(record, pixel) >= 0.0) {
                    ++looked;
                }
            }
        }
    }
    float depth = clamp((float(opaque) / 24.0 - 0.45) * 1.8, 0.0, 1.0);
    float level = look_level(record, p);
    if (level < 0.0) {
        return clamp(base + (base * G * 1.2 + G * 0.08) * float(looked) * 0.0541667 * glow, 0.0, 1.0);
    }
    vec3 own = palette_colour(p);
    vec3 R   = ramp_at(ramp, level);
    if (m > 1.5) {
        if (m > 2.5) {
            return clamp(own * (1.0 - 0.5 * x) + R * x * 1.2 * look_pulse(t), 0.0, 1.0);
        }
        return clamp(mix(own, R, x), 0.0, 1.0);
    }
    bool gas  = m > 0.5;
    uint size = gEntries[entry * 4u + 1u];
    vec2 wh   = vec2(float(size & 0xFFFFu), float(size >> 16));
    vec2 at   = vec2(float(int(clip0 & 0xFFFFu) + fx), float(int(clip0 >> 16) + fy));
    vec2 nxy;
    if (gas) {
        // A rounded body, lit from its upper left, its lighter levels turned towards the light.
        vec2 q = (at + 0.5 - wh / 2.0) / max(4.0, 0.4 * min(wh.x, wh.y));
        if (dot(q, q) > 1.0) {
            q = q / length(q);
        }
        float k = clamp(((floor(level * 6.0) + 0.5) / 6.0 - 0.5) * 2.0, -1.0, 1.0);
        nxy     = (0.45 * q + vec2(-0.62, -0.78) * k * 0.55) * 0.875;
    } else {
        // Facets from the picture's own lightness: a transparent neighbour counts as the pixel itself.
        float own_l = luminance(own);
        float l[4];
        const ivec2 side[4] = ivec2[4](ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1));
        for (int i = 0; i < 4; ++i) {
            uint pixel = frame_pixel(kind, entry, clip0, fx + side[i].x, fy + side[i].y);
            l[i]       = (pixel & 0x100u) != 0u ? luminance(palette_colour(pixel)) : own_l;
        }
        nxy = -vec2(l[0] - l[1], l[2] - l[3]) * 0.5 * 2.8;
    }
    float n2 = dot(nxy, nxy);
    if (n2 > 0.85) {
        nxy = nxy * sqrt(0.85 / n2);
    }
    vec3  n    = vec3(nxy, sqrt(max(1.0 - dot(nxy, nxy), 0.0)));
    vec3  L    = vec3(-0.55, -0.62, 0.5596);
    vec3  lit  = R * mix(1.0, 0.4 + max(dot(n, L), 0.0) * 1.0721945, 0.55);
    vec3  colour;
    if (gas) {
        colour = lit;
    } else {
        float clarity = frame_float(record + 352u);
        float shine   = frame_float(record + 356u);
        vec3  T       = look_colour(ramp + 48u);
        vec3  K1      = look_colour(ramp + 16u);
        vec3  K5      = look_colour(ramp + 80u);
        vec3  under   = c * exp((T - 1.0) * 1.1 * (0.4 + 2.6 * depth)) * mix(vec3(1.0), 1.25 * T, 0.3);
        float a       = clamp(clarity * (1.0 - pow(1.0 - clamp(n.z, 0.0, 1.0), 1.5) * 0.45), 0.0, 1.0);
        vec3  H       = normalize(vec3(0.0, 0.45, 1.0));
        vec3  r       = reflect(-H, n);
        vec3  env     = mix(0.6 * K1, mix(K5, vec3(1.0), 0.5), clamp(-0.5 * r.y + 0.55 + 0.25 * r.z, 0.0, 1.0));
        float band    = smooth_step(0.06, 0.0, abs(fract((at.x + 0.6 * at.y) / 150.0 - t * 0.00016) - 0.5));
        float fresnel = clamp(shine * (0.04 + 0.96 * pow(1.0 - clamp(dot(n, H), 0.0, 1.0), 5.0)) * 0.9, 0.0, 1.0);
        float specular = (pow(max(dot(r, L), 0.0), 70.0) * 2.0 + 0.55 * band) * shine;
        colour         = mix(mix(lit, under + 0.3 * lit, a), env, fresnel) + mix(K5, vec3(1.0), 0.6) * specular;
    }
    colour += G * (0.25 + 0.75 * depth) * glow * (gas ? 0.6 : 0.45) * look_pulse(t);
    if (!gas) {
        float sparkle = frame_float(record + 364u);
        colour += vec3(1.0, 0.97, 0.86) * sparkle_sum(kind, entry, clip0, fx, fy, record, sparkle, t) * sparkle * 1.6;
    }
    return clamp(mix(own, clamp(colour, 0.0, 1.0), x), 0.0, 1.0);
}

// A glowing crystal's glow around its frame (look effect variant 3): outside the frame only.
vec3 crystal_glow(uint kind, uint entry, uint clip0, int x, int y, uint param, int sx, int sy, vec3 c) {
    uint look = param & 0xFFu;
    if (gLooksAt == 0u || look == 0u) {
        return c;
    }
    uint record = gLooksAt + (look - 1u) * 1152u;
    int  m      = int((param >> 16) & 0xFFu);
    int  fx     = sx - x - m;
    int  fy     = sy - y - m;
    if ((frame_pixel(kind, entry, clip0, fx, fy) & 0x100u) != 0u) {
        return c;
    }
    float glowing = 0.0;
    float all     = 0.0;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            float w     = 1.0 / float(1 + dx * dx + dy * dy);
            uint  pixel = frame_pixel(kind, entry, clip0, fx + int(round_away(1.5 * float(dx))),
                                      fy + int(round_away(1.5 * float(dy))));
            all += w;
            if ((pixel & 0x100u) != 0u && look_level(record, pixel) >= 0.0) {
                glowing += w;
            }
        }
    }
    float t    = float(gTimeMs);
    float glow = glowing / all * frame_float(record + 360u) * 1.5 * look_pulse(t);
    if (gFrame[(record + 404u) >> 2] != 0u) {
        glow = floor(glow * 6.0 + bayer_threshold(gScrollX + uint(sx), gScrollY + uint(sy))) / 6.0;
    }
    float sparkle = frame_float(record + 364u);
    float sum     = sparkle_sum(kind, entry, clip0, fx, fy, record, sparkle, t);
    vec3  k4    = vec3(frame_float(record + 320u), frame_float(record + 324u), frame_float(record + 328u));
    vec3  g     = k4 * glow;
    float spark = sum * sparkle * 1.2;
    return clamp(c * (1.0 + 0.9 * g) + 0.1 * g + vec3(1.0, 0.97, 0.86) * spark, 0.0, 1.0);
}

// The looks' value noise: the hash at the four corners of the cell, mixed smoothly.
float value_noise(vec2 v) {
    vec2 i = floor(v);
    vec2 f = v - i;
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = look_hash(i);
    float b = look_hash(i + vec2(1.0, 0.0));
    float c = look_hash(i + vec2(0.0, 1.0));
    float d = look_hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// A vent's plume over a sample (look effect variant 2): a swaying, turbulent column above the vent (the
// anchor), fading with height, hotter near the vent and when the vent burns.
vec3 plume(uint entry, uint anchor, uint param, int sx, int sy, vec3 c) {
    uint look = param & 0xFFu;
    if (gLooksAt == 0u || look == 0u) {
        return c;
    }
    uint  record = gLooksAt + (look - 1u) * 1152u;
    float ax     = float(int(anchor << 16) >> 16);
    float ay     = float(int(anchor) >> 16);
    float x      = float(sx);
    float y      = float(sy);
    float h      = ay - y;
    float w      = float(entry >> 16) / 100.0;
    if (h < -2.0 || w <= 0.0) {
        return c;
    }
    float sigma  = float(entry & 0xFFFFu);
    float v      = float((param >> 16) & 0xFFu);
    float b      = float(param >> 24);
    float k      = 1.0 + b / 510.0;
    float t      = float(gTimeMs);
    float sway   = sin(0.055 * h - 0.0012 * t + 1.9 * v) * h * 0.09 + 0.16 * h;
    float across = (x - ax - sway) / (w * (1.0 + 0.075 * h) * k);
    vec2  at     = vec2((x - sway) * 0.12 + 7.3 * v, (y + t / 1000.0 * frame_float(record + 376u)) * 0.1);
    float turbulence = 0.0;
    float amplitude  = 0.5;
    for (int o = 0; o < 4; ++o) {
        turbulence += amplitude * value_noise(at);
        amplitude *= 0.5;
        at = 2.03 * at + vec2(1.7, 9.2);
    }
    float fade = 1.0 - clamp(h / (max(8.0, frame_float(record + 368u) * (0.45 + 0.00055 * sigma)) * k), 0.0, 1.0);
    float body = max(0.0, exp(-1.4 * across * across) - 0.1) * fade * fade * smooth_step(-2.0, 2.5, h) *
                 (0.5 + turbulence);
    float density = clamp((body * frame_float(record + 372u) * (0.5 + 0.0005 * sigma) * (1.0 + b / 425.0) - 0.06) * 1.15,
                          0.0, 1.0);
    if (gFrame[(record + 404u) >> 2] != 0u) {
        density = floor(density * 4.0 + bayer_threshold(gScrollX + uint(sx), gScrollY + uint(sy))) / 4.0;
    }
    float heat = clamp(body * exp(-0.07 * max(h, 0.0)) * sigma / 1000.0 * k * 0.8 + 0.35 * density, 0.0, 1.0);
    vec3  smoke = mix(look_colour(record + 256u + 32u), look_colour(record + 256u + 64u), heat);
    return mix(c, smoke, min(density, 0.9));
}

// A colour turned about the grey axis (Rodrigues' rotation about (1, 1, 1) / sqrt 3).
vec3 turned(vec3 v, float angle) {
    vec3  k  = vec3(0.57735027);
    float co = cos(angle);
    return v * co + cross(k, v) * sin(angle) + k * dot(k, v) * (1.0 - co);
}

bool frame_opaque(uint kind, uint entry, uint clip0, int fx, int fy) {
    return (frame_pixel(kind, entry, clip0, fx, fy) & 0x100u) != 0u;
}

// An aura around a looked frame (look effect variant 4): a band of glow beyond the frame's outline with its
// rim, rays, crackle, sparks and embers, or the outline's own pixels lit from within.
vec3 aura(uint kind, uint entry, uint clip0, uint clip1, int x, int y, uint param, int sx, int sy, uint sprite,
          vec3 c) {
    uint look = param & 0xFFu;
    if (gLooksAt == 0u || look == 0u) {
        return c;
    }
    uint  record   = gLooksAt + (look - 1u) * 1152u;
    int   d        = int((param >> 16) & 0xFu);
    int   e        = int((param >> 20) & 0xFu);
    uint  slot     = param >> 24;
    int   fx       = sx - x - d;
    int   fy       = sy - y - d - 2 * e;
    ivec2 map      = ivec2(int(gScrollX) + sx, int(gScrollY) + sy);
    float t        = float(gTimeMs);
    float width    = frame_float(record + 464u);
    float gap      = frame_float(record + 468u);
    float falloff  = frame_float(record + 472u);
    float inner_k  = frame_float(record + 476u);
    float speed    = frame_float(record + 480u);
    float pulse    = frame_float(record + 484u);
    float rate     = frame_float(record + 488u);
    float flicker  = frame_float(record + 492u);
    float sparks   = frame_float(record + 496u);
    float embers   = frame_float(record + 500u);
    float bands    = frame_float(record + 504u);
    float band_spd = frame_float(record + 508u);
    float mode     = frame_float(record + 512u);
    bool  over     = frame_float(record + 516u) > 0.5;
    vec3  colour   = look_colour(record + 416u);
    vec3  core     = look_colour(record + 432u);
    vec3  mid      = look_colour(record + 448u);
    float f        = floor(t / 1000.0 * speed * 11.904762);
    float S        = frame_float(record + 428u) * ((1.0 - pulse / 2.0) + pulse / 2.0 * sin(f / 2.0 * rate)) *
              (1.0 - 0.7 * flicker * look_hash(vec2(0.731 * f, 0.013 * float(entry & 0xFFFFu))));
    // The team's colours: the brighter of the slot's darkest and lightest, and the other.
    vec3  T        = vec3(0.0);
    vec3  other    = vec3(0.0);
    if (mode > 1.5 && mode < 2.5) {
        vec3 a = team_colour(slot, 0u);
        vec3 b = team_colour(slot, 7u);
        T      = luminance(a) >= luminance(b) ? a : b;
        other  = luminance(a) >= luminance(b) ? b : a;
    }
    float angle = 0.1008 * f;
    if (frame_opaque(kind, entry, clip0, fx, fy)) {
        // The outline's own pixels, lit from within.
        if (!(inner_k > 0.0) ||
            (frame_opaque(kind, entry, clip0, fx + 1, fy) && frame_opaque(kind, entry, clip0, fx - 1, fy) &&
             frame_opaque(kind, entry, clip0, fx, fy + 1) && frame_opaque(kind, entry, clip0, fx, fy - 1))) {
            return c;
        }
        vec3 K = mode > 1.5 && mode < 2.5 ? T : mode > 2.5 ? turned(colour, angle) : colour;
        return over ? mix(c, core, clamp(S * inner_k, 0.0, 1.0)) : clamp(c + K * S * inner_k, 0.0, 1.0);
    }
    if (sprite != 0u && frame_float(record + 536u) < 0.5) {
        return c;
    }
    if (frame_float(record + 528u) > 1.5) {
        // In blocks of 2 x 2 map pixels.
        ivec2 snapped = map & ivec2(~1);
        fx -= map.x - snapped.x;
        fy -= map.y - snapped.y;
        map = snapped;
    }
    float eta  = look_hash(0.37 * vec2(map) + 1.618 * f);
    // The nearest opaque pixel of the frame, ring by ring.
    int   best = frame_opaque(kind, entry, clip0, fx, fy) ? 1 : 0x7FFFFFFF;
    for (int r = 1; r <= d && r * r < best; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (max(abs(dx), abs(dy)) != r || dx * dx + dy * dy >= best) {
                    continue;
                }
                if (frame_opaque(kind, entry, clip0, fx + dx, fy + dy)) {
                    best = dx * dx + dy * dy;
                }
            }
        }
    }
    bool  found = best != 0x7FFFFFFF;
    float dist  = found ? max(sqrt(float(best)), 1.0) : 1e9;
    float W     = max(width, 0.5);
    float g     = clamp((dist - gap - W) / max(float(d) - gap - W + 0.5, 0.5), 0.0, 1.0);
    bool  band  = found && dist - gap >= 0.5 && dist <= float(d) + 0.5;
    float glow  = 0.0;
    float rim   = 0.0;
    bool  rimmed = false;
    if (band) {
        float rays = 1.0;
        if (bands >= 1.0) {
            vec2  size   = vec2(float(int(clip1 & 0xFFFFu) - 2 * d), float(int(clip1 >> 16) - 2 * d - 2 * e));
            vec2  offset = vec2(float(fx), float(fy)) + 0.5 - size / 2.0;
            float wave   = 0.5 + 0.5 * cos(atan(offset.y, offset.x) * bands - 2.0 * 0.084 * f * band_spd);
            rays         = 0.35 + 1.3 * wave * wave * wave * wave;
        }
        glow = pow(1.0 - g, 1.5 * falloff) * S * rays * (0.75 + 0.25 * eta);
        if (dist - gap <= W + 0.5) {
            rimmed        = true;
            float size    = max(frame_float(record + 532u), 0.25);
            float crackle = value_noise(vec2(map) * 0.45 / size + vec2(0.9 * f, -0.6 * f)) >
                                    0.7 * frame_float(record + 444u)
                                ? 1.0
                                : 0.3;
            rim = clamp(S * rays * crackle * (0.8 + 0.2 * eta), 0.0, 1.0);
        }
    }
    float ember = 0.0;
    if (embers > 0.0) {
        int k = 0;
        for (int r = 1; r <= d + 12; ++r) {
            if (frame_opaque(kind, entry, clip0, fx, fy + r)) {
                k = r;
                break;
            }
        }
        if (k > 0) {
            float column = float(fx);
            float phase  = 0.084 * f * (0.3 + 0.4 * look_hash(vec2(column, 3.1))) + look_hash(vec2(column, 7.7));
            if (look_hash(vec2(column, 1.37 * floor(phase))) < 0.35 * embers &&
                abs(float(k) - 1.0 - fract(phase) * float(d + 10)) < 0.5) {
                ember = 1.0 - fract(phase);
            }
        }
    }
    // The colours inside (the rim's) and outside (the glow's), by mode.
    vec3 inner;
    vec3 outer;
    if (mode > 0.5 && mode < 1.5) {
        inner = core;
        outer = g < 0.5 ? mix(core, mid, 2.0 * g) : mix(mid, colour, 2.0 * g - 1.0);
    } else if (mode > 1.5 && mode < 2.5) {
        inner = mix(T, vec3(1.0), 0.45);
        outer = mix(T, other, 0.3 + 0.4 * g);
    } else if (mode > 2.5) {
        inner = turned(core, angle);
        outer = turned(colour, angle + 1.2 * g);
    } else {
        inner = core;
        outer = colour;
    }
    if (gFrame[(record + 404u) >> 2] != 0u) {
        float N     = max(frame_float(record + 520u), 2.0);
        float theta = frame_float(record + 524u) > 0.5 ? bayer_threshold(uint(map.x), uint(map.y)) : 0.5;
        glow        = floor(glow * N + theta) / N;
        rim         = floor(rim * (N - 1.0) + theta) / (N - 1.0);
        ember       = floor(3.0 * ember + theta) / 3.0;
    }
    vec3 c1 = over ? mix(c, outer, clamp(glow, 0.0, 1.0)) : c + outer * glow;
    vec3 c2 = mix(c1, inner, clamp(rim, 0.0, 1.0));
    if (band && !rimmed && eta > 1.0 - 0.06 * sparks) {
        c2 = mix(c2, inner, 0.85);
    }
    if (ember > 0.0) {
        c2 = over ? mix(c2, inner, ember) : c2 + mix(inner, outer, 0.5) * ember;
    }
    return clamp(mix(c, c2, frame_float(record + 460u)), 0.0, 1.0);
}

// One primitive n, its words q already read, over one sample: the index by CSScene's rule, the colour by the
// full-colour rule without the looks and areas (effect_words adds them after).
void full_words(ScenePrim q, uint n, int sx, int sy, inout uint c, inout vec3 rgb, inout uint sprite,
                inout uint m, inout uint rank) {
    uint kind   = q.kind;
    uint k      = kind & 0xFFu;
    int  x      = q.x;
    int  y      = q.y;
    uint before = c;
    bool drew   = apply_words(q, sx, sy, c);
    if (k == 10u) {
        rgb = fogged(uint(x), uint(y), sx, sy, rgb, sprite);
        return;
    }
    uint clip1 = q.clip1;
    int  fx    = sx - x;
    int  fy    = sy - y;
    bool in_rect = fx >= 0 && fy >= 0 && fx < int(clip1 & 0xFFFFu) && fy < int(clip1 >> 16);
    if (k == 9u) {
        if (before == 0u && in_rect) {
            rgb = palette_colour(c);
        }
        return;
    }
    if (!drew) {
        return;
    }
    if (c != before) {
        m |= n < gOverFrom ? 1u : 3u;
        if (gUnderAt != 0u && ranked_prim(kind, q.param)) {
            rank = kind >> 16;
        }
    }
    uint extra = (gExtraAt >> 2) + n * 8u;
    if (k == 2u || k == 4u) {
        vec3 f = vec3(uintBitsToFloat(gFrame[extra + 4u]), uintBitsToFloat(gFrame[extra + 5u]),
                      uintBitsToFloat(gFrame[extra + 6u]));
        rgb    = clamp(rgb * f, 0.0, 1.0);
        return;
    }
    sprite = 1u;
    if (k == 3u) {
        rgb = clamp(rgb + palette_colour(c) - palette_colour(before), 0.0, 1.0);
        return;
    }
    if (k == 1u || k == 5u) {
        uint slot = gFrame[extra];
        uint look = k == 1u ? gFrame[extra + 1u] : 0u;
        if ((look & 0x100u) != 0u) {
            return;  // a plume stands in for the image: only the index changes
        }
        uint pixel = frame_pixel(kind, q.entry, q.clip0, fx, fy) & 0xFFu;
        rgb = (slot & 0x100u) != 0u && pixel >= 8u && pixel <= 15u ? team_colour(slot & 0xFFu, pixel - 8u)
                                                                  : palette_colour(c);
        return;
    }
    rgb = palette_colour(c);
}

// The sample's colour, marks and RGB before this pass's primitives: the terrain's (`ground` at step 1), or the
// ones stored.
void start_full(uint k, int sx, int sy, bool stored, bool read, uint colours, uint marks, uint ground, uint at,
                inout uint misses, out uint c, out uint m, out vec3 rgb, out uint sprite) {
    if (!stored) {
#ifdef SCENE_STEP_ONE
        c = ground;
#else
        c = terrain_at(gScrollX + uint(sx), gScrollY + uint(sy), misses);
#endif
        m      = 0u;
        rgb    = palette_colour(c);
        sprite = 0u;
    } else {
        c          = (colours >> (k * 8u)) & 0xFFu;
        m          = (marks >> (k * 8u)) & 0xFFu;
        uint saved = read ? gMapRgb[at] : 0u;
        rgb        = unpack_rgb(saved);
        sprite     = saved >> 24;
    }
}

// full_words over the invocation's four samples one after another. Four copies of it take the device longer
// to compile when it first runs the pass (seconds more beside the effects' code) and run no faster.
void full_four(ScenePrim q, uint n, int sx0, int sy, inout uvec4 c, inout vec3 rgb0, inout vec3 rgb1,
               inout vec3 rgb2, inout vec3 rgb3, inout uvec4 sprite, inout uvec4 m, inout uvec4 rank) {
    [[dont_unroll]] for (uint k = 0u; k < 4u; ++k) {
        vec3 rgb = k == 0u ? rgb0 : k == 1u ? rgb1 : k == 2u ? rgb2 : rgb3;
        uint ck  = c[k];
        uint sk  = sprite[k];
        uint mk  = m[k];
        uint rk  = rank[k];
        full_words(q, n, sx0 + int(k * gStep), sy, ck, rgb, sk, mk, rk);
        c[k]      = ck;
        sprite[k] = sk;
        m[k]      = mk;
        rank[k]   = rk;
        rgb0      = k == 0u ? rgb : rgb0;
        rgb1      = k == 1u ? rgb : rgb1;
        rgb2      = k == 2u ? rgb : rgb2;
        rgb3      = k == 3u ? rgb : rgb3;
    }
}

#ifndef SCENE_PLAIN
// Whether primitive n (its words q) has a look's or an area's colour: a look effect, a script area, a frame
// drawn under a look. The same for every invocation of a group.
bool effect_prim(ScenePrim q, uint n) {
    uint k = q.kind & 0xFFu;
    return k == 13u || k == 14u ||
           (k == 1u && gLooksAt != 0u && (gFrame[(gExtraAt >> 2) + n * 8u + 1u] & 0xFFu) != 0u);
}

// The look's or area's colour of primitive n (its words q, effect_prim's) over one sample after full_words
// drew it there: `behind` the colour before the primitive, `sprite` the sample's sprite byte before it, rgb
// what full_words left.
void effect_words(ScenePrim q, uint n, int sx, int sy, vec3 behind, uint sprite, inout vec3 rgb) {
    uint kind    = q.kind;
    uint k       = kind & 0xFFu;
    int  x       = q.x;
    int  y       = q.y;
    uint clip1   = q.clip1;
    int  fx      = sx - x;
    int  fy      = sy - y;
    bool in_rect = fx >= 0 && fy >= 0 && fx < int(clip1 & 0xFFFFu) && fy < int(clip1 >> 16);
    if (!in_rect) {
        return;
    }
    if (k == 14u) {
        if (sprite == 0u && gMarksAt != 0u) {
            vec2 at = vec2(float(gScrollX) + float(sx) + 0.5, float(gScrollY) + float(sy) + 0.5);
            rgb     = area_colour(gMarksAt + q.entry, at, float(gStep), rgb);
        }
        return;
    }
    if (k == 13u) {
        uint param   = q.param;
        uint variant = (param >> 8) & 0xFFu;
        if (variant == 1u && sprite == 0u) {
            rgb = ground_light(q.entry, q.clip0, param, sx, sy, rgb);
        } else if (variant == 2u) {
            rgb = plume(q.entry, q.clip0, param, sx, sy, rgb);
        } else if (variant == 3u) {
            rgb = crystal_glow(kind, q.entry, q.clip0, x, y, param, sx, sy, rgb);
        } else if (variant == 4u) {
            rgb = aura(kind, q.entry, q.clip0, clip1, x, y, param, sx, sy, sprite, rgb);
        }
        return;
    }
    // A frame under a look: where it drew (a plume standing in for the image changes only the index), its
    // plain colour shaded over the colour behind.
    uint look  = gFrame[(gExtraAt >> 2) + n * 8u + 1u];
    uint pixel = frame_pixel(kind, q.entry, q.clip0, fx, fy);
    if ((look & 0x100u) == 0u && (pixel & 0x100u) != 0u) {
        rgb = look_shading(kind, q.entry, q.clip0, fx, fy, pixel & 0xFFu, look & 0xFFu, rgb, behind);
    }
}

// effect_words over the invocation's four samples one after another: the effects' code is there once, not
// once a sample.
void full_effect(ScenePrim q, uint n, int sx0, int sy, vec3 behind0, vec3 behind1, vec3 behind2, vec3 behind3,
                 uvec4 sprite, inout vec3 rgb0, inout vec3 rgb1, inout vec3 rgb2, inout vec3 rgb3) {
    [[dont_unroll]] for (uint k = 0u; k < 4u; ++k) {
        vec3 rgb    = k == 0u ? rgb0 : k == 1u ? rgb1 : k == 2u ? rgb2 : rgb3;
        vec3 behind = k == 0u ? behind0 : k == 1u ? behind1 : k == 2u ? behind2 : behind3;
        effect_words(q, n, sx0 + int(k * gStep), sy, behind, sprite[k], rgb);
        rgb0 = k == 0u ? rgb : rgb0;
        rgb1 = k == 1u ? rgb : rgb1;
        rgb2 = k == 2u ? rgb : rgb2;
        rgb3 = k == 3u ? rgb : rgb3;
    }
}
#endif

void main() {
    SceneGroup g = scene_group();
    uint at      = g.row * gWidth + g.col0;
    uint misses  = 0u;
    bool stored  = gFromTerrain == 0u;
    bool read    = stored && g.inside;
    uint colours = read ? gMap[g.word] : 0u;
    uint marks   = read ? gTouched[g.word] : 0u;
    uint ranksAt = 3u * (gUnderAt / 4u) + 2u * g.word;
    bool ranked  = gUnderAt != 0u;
    uint ranks0  = ranked && read ? gTouched[ranksAt] : 0u;
    uint ranks1  = ranked && read ? gTouched[ranksAt + 1u] : 0u;
#ifdef SCENE_STEP_ONE
    uvec4 ground = !stored ? terrain_row4(gScrollX + uint(g.sx.x), gScrollY + uint(g.sy), misses) : uvec4(0u);
#else
    uvec4 ground = uvec4(0u);
#endif
    uvec4 c;
    uvec4 m;
    uvec4 sprite;
    vec3  rgb0, rgb1, rgb2, rgb3;
    start_full(0u, g.sx.x, g.sy, stored, read, colours, marks, ground.x, at, misses, c.x, m.x, rgb0, sprite.x);
    start_full(1u, g.sx.y, g.sy, stored, read, colours, marks, ground.y, at + 1u, misses, c.y, m.y, rgb1, sprite.y);
    start_full(2u, g.sx.z, g.sy, stored, read, colours, marks, ground.z, at + 2u, misses, c.z, m.z, rgb2, sprite.z);
    start_full(3u, g.sx.w, g.sy, stored, read, colours, marks, ground.w, at + 3u, misses, c.w, m.w, rgb3, sprite.w);
    uvec4 rank = (uvec4(ranks0, ranks0, ranks1, ranks1) >> uvec4(0u, 16u, 0u, 16u)) & 0xFFFFu;
#ifdef SCENE_PLAIN
    for (uint i = next_reaching(g.first, g.end, g.left, g.top, g.right, g.bottom); i < g.end;
         i = next_reaching(i + 1u, g.end, g.left, g.top, g.right, g.bottom)) {
        uint      n = gFrame[gBinListAt + i];
        ScenePrim q = prim_words(n);
        full_four(q, n, g.sx.x, g.sy, c, rgb0, rgb1, rgb2, rgb3, sprite, m, rank);
    }
#else
    // The software device runs every branch's body whether or not a sample takes it, but a loop only while
    // some sample still loops: the inner loop draws the primitives up to the next one with an effect with the
    // plain code alone, and the effects' code runs once for that one (and once more, for nobody, at the end).
    uint i = next_reaching(g.first, g.end, g.left, g.top, g.right, g.bottom);
    while (i < g.end) {
        uint      n;
        ScenePrim q;
        vec3      behind0, behind1, behind2, behind3;
        uvec4     under;
        bool      effect;
        while (true) {
            n       = gFrame[gBinListAt + i];
            q       = prim_words(n);
            behind0 = rgb0;
            behind1 = rgb1;
            behind2 = rgb2;
            behind3 = rgb3;
            under   = sprite;
            full_four(q, n, g.sx.x, g.sy, c, rgb0, rgb1, rgb2, rgb3, sprite, m, rank);
            effect = effect_prim(q, n);
            i      = next_reaching(i + 1u, g.end, g.left, g.top, g.right, g.bottom);
            if (effect || i >= g.end) {
                break;
            }
        }
        if (effect) {
            full_effect(q, n, g.sx.x, g.sy, behind0, behind1, behind2, behind3, under, rgb0, rgb1, rgb2,
                        rgb3);
        }
    }
#endif
    if (g.inside) {
        uvec4 shifts = uvec4(0u, 8u, 16u, 24u);
        uvec4 outC   = (c & 0xFFu) << shifts;
        uvec4 outM   = (m & 0xFFu) << shifts;
        gMap[g.word]     = outC.x | outC.y | outC.z | outC.w;
        gTouched[g.word] = outM.x | outM.y | outM.z | outM.w;
        gMapRgb[at]      = pack_sample(rgb0, sprite.x);
        gMapRgb[at + 1u] = pack_sample(rgb1, sprite.y);
        gMapRgb[at + 2u] = pack_sample(rgb2, sprite.z);
        gMapRgb[at + 3u] = pack_sample(rgb3, sprite.w);
        if (ranked) {
            gTouched[ranksAt]      = (rank.x & 0xFFFFu) | ((rank.y & 0xFFFFu) << 16);
            gTouched[ranksAt + 1u] = (rank.z & 0xFFFFu) | ((rank.w & 0xFFFFu) << 16);
        }
        if (misses != 0u) {
            atomicAdd(gStats[0], misses);
        }
    }
}

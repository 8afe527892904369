// What the single and the batched HD item draws share: the diffuse read with its minification filter, the
// test against classic drawing recorded after the item, and the fog of the scene's fog grid. The includer
// declares gFrame (the scene's bytes), gTouched (the ranks after three planes) and gSpriteFogMat (the 32 fog
// matrices, three rows each) before including this.

const vec3 kHdLuminance = vec3(0.2126, 0.7152, 0.0722);

uint hd_frame_byte(uint at) { return (gFrame[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
uint hd_touched_half(uint at) { return (gTouched[at >> 2] >> ((at & 2u) * 8u)) & 0xFFFFu; }

// The scene position (game pixels of the recorded scene) of target pixel p.
vec2 hd_scene_at(vec2 p, vec4 map_at, float scale) { return map_at.xy + (p / scale) * map_at.z; }

// A texel of a downscaled sprite averages the art texels its pixel covers (up to 4 x 4 samples), weighted
// by their alpha, so that thin bright edges do not flicker; a pixel that covers at most 1.5 texels a side
// takes one sample. dx, dy: the coordinate's derivatives, taken at the start while every fragment of the
// quad still runs.
vec4 hd_filtered(sampler2D art, vec2 t, vec2 dx, vec2 dy) {
    vec2 size = vec2(textureSize(art, 0));
    vec2 foot = vec2(length(dx * size), length(dy * size));
    if (foot.x <= 1.5 && foot.y <= 1.5) {
        return texture(art, t);
    }
    ivec2 n   = clamp(ivec2(ceil(foot * (2.0 / 3.0))), ivec2(1), ivec2(4));
    vec3  sum = vec3(0.0);
    float a   = 0.0;
    for (int j = 0; j < n.y; ++j) {
        for (int i = 0; i < n.x; ++i) {
            vec2 at = t + dx * ((float(i) + 0.5) / float(n.x) - 0.5) + dy * ((float(j) + 0.5) / float(n.y) - 0.5);
            vec4 c  = textureLod(art, at, 0.0);
            sum += c.rgb * c.a;
            a += c.a;
        }
    }
    return vec4(a > 0.0 ? sum / a : vec3(0.0), a / float(n.x * n.y));
}

// True when the rank cell under scene position m holds classic drawing recorded after the item of `rank`.
bool hd_rank_hidden(vec2 m, uint rank_at, uint layer_w, uint step, float rank) {
    if (rank_at == 0u || layer_w == 0u) {
        return false;
    }
    vec2 cell = floor(m / float(max(step, 1u)));
    if (cell.x < 0.0 || cell.y < 0.0 || cell.x >= float(layer_w)) {
        return false;
    }
    uint index = uint(cell.y) * layer_w + uint(cell.x);
    if (index >= rank_at / 3u) {
        return false;
    }
    return hd_touched_half(rank_at + 2u * index) > uint(floor(rank + 0.5));
}

// The fog level at scene position m: the bilinear mix of the fog grid's bytes (one per 8 x 8 pixels)
// around it, 0 to 31.
float hd_fog_level(vec2 m, uint base, uint stride, uint width, uint rows) {
    vec2  g  = clamp(m - 0.5, vec2(0.0), vec2(float(width) - 1.0, float(rows) - 1.0)) / 8.0;
    vec2  g0 = floor(g);
    vec2  f  = g - g0;
    uint  at = base + uint(g0.y) * stride + uint(g0.x);
    float a  = float(hd_frame_byte(at));
    float b  = float(hd_frame_byte(at + 1u));
    float c  = float(hd_frame_byte(at + stride));
    float d  = float(hd_frame_byte(at + stride + 1u));
    return clamp(mix(mix(a, b, f.x), mix(c, d, f.x), f.y), 0.0, 31.0);
}

// The fog matrix row r at level f, mixed between its two whole levels.
vec3 hd_fog_row(float f, int r) {
    int   b = min(int(floor(f)), 30);
    float t = f - float(b);
    return mix(gSpriteFogMat[b * 3 + r].xyz, gSpriteFogMat[(b + 1) * 3 + r].xyz, t);
}

// The fog over a colour: mode 1 darkens rgb through the level's matrix; mode 2 answers the fog's
// brightness as grey (alpha 1 where the item is at least half opaque), the debug view.
vec4 hd_fogged(vec3 rgb, float alpha, float mode, vec2 m, uint base, uint stride, uint width, uint rows) {
    float f  = hd_fog_level(m, base, stride, width, rows);
    vec3  r0 = hd_fog_row(f, 0);
    vec3  r1 = hd_fog_row(f, 1);
    vec3  r2 = hd_fog_row(f, 2);
    if (mode > 1.5) {
        float v = (clamp(dot(r0, vec3(1.0)), 0.0, 1.0) + clamp(dot(r1, vec3(1.0)), 0.0, 1.0) +
                   clamp(dot(r2, vec3(1.0)), 0.0, 1.0)) / 3.0;
        return vec4(v, v, v, 1.0) * step(0.5, alpha);
    }
    return vec4(clamp(vec3(dot(r0, rgb), dot(r1, rgb), dot(r2, rgb)), 0.0, 1.0), alpha);
}

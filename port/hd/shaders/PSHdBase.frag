#version 450
// The HD frame's base picture, or (gOnlyOver) the classic drawing that lies above the HD items. Where the
// GPU scene drew only terrain, the HD tileset's megatiles (with creep edges, the star field under clear
// texels, moving water and the fog) stand in for the classic terrain; elsewhere the classic frame shows,
// scaled up. The over pass lays the classic pixels drawn after the last HD item back over the items, and
// under a translucent classic effect takes the classic colour under the effect out again so that the HD
// picture shows through at the blend row's share.
// Storage buffers are read in 32-bit words, byte i in bits 8 * (i mod 4) of word i / 4.
layout(set = 2, binding = 0) uniform sampler2D gSd;
layout(set = 2, binding = 1) uniform sampler2D gTerrain;
layout(set = 2, binding = 2) uniform sampler2D gCreep;
layout(set = 2, binding = 3) uniform sampler2D gWaterMask;
layout(set = 2, binding = 4) uniform sampler2D gNormalWide;
layout(set = 2, binding = 5) uniform sampler2D gNormalFine;
layout(set = 2, binding = 6) uniform sampler2D gStarAtlas;
layout(set = 2, binding = 7) uniform sampler2D gLayer;
layout(std430, set = 2, binding = 8) readonly buffer Cover { uint gCover[]; };
layout(std430, set = 2, binding = 9) readonly buffer Touched { uint gTouched[]; };
layout(std430, set = 2, binding = 10) readonly buffer Ring { uvec4 gRing[]; };
layout(std430, set = 2, binding = 11) readonly buffer BaseBytes { uint gBaseBytes[]; };
layout(std430, set = 2, binding = 12) readonly buffer WaterOf { uint gWaterOf[]; };
layout(std430, set = 2, binding = 13) readonly buffer Stars { uint gStars[]; };
layout(std430, set = 2, binding = 14) readonly buffer Hole { uint gHole[]; };
layout(std430, set = 2, binding = 15) readonly buffer Hud { uint gHud[]; };
layout(std140, set = 3, binding = 0) readonly buffer BaseParams {
    float gScale;
    float gOnlyOver;
    float gHasCover;
    float gTerrainOn;
    uint  gScrollX;
    uint  gScrollY;
    uint  gRingX;
    uint  gRingY;
    uint  gRows;
    uint  gTiles;
    uint  gTileSize;
    float gBaseFogOn;
    uint  gBaseFogBase;
    uint  gBaseFogStride;
    uint  gBaseWidth;
    uint  gOverOn;
    vec4  gBaseFogMat[96];
    uint  gCreepCount;
    uint  gUnderAt;
    uvec2 gCreepUnused;
    uvec4 gCreepSize[16];
    float gWaterOn;
    float gWaterTime;
    float gWaterFade;
    float gWaterUnused;
    uvec4 gWaterFrames;
    uvec4 gWaterCells;
    uvec4 gStarField;
    uvec4 gStarGrid;
    ivec4 gStarOfs[5];
    uint  gHoleOn;
    uint  gHoleUnused;
    uvec2 gHoleUnused2;
    vec4  gBaseMapAt;
    uint  gHudOn;
    uint  gMapStride;
    uint  gScreenRows;
    uint  gAllMap;
    uint  gMapBoxes;
    uint  gMapStep;
    uint  gLayerOn;
    uint  gMapBoxUnused;
    ivec4 gMapBox[8];
};
layout(std140, set = 3, binding = 1) readonly buffer BasePalette { vec4 gBasePalette[256]; };
layout(std140, set = 3, binding = 2) readonly buffer BaseShares { vec4 gOverShare[256]; };
layout(std140, set = 3, binding = 3) readonly buffer BaseSharesMore { vec4 gOverShareMore[256]; };
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

ivec2 gFrameSize;

uint byte_of(uint word, uint i) {
    return (word >> (8u * (i & 3u))) & 255u;
}
uint cover_byte(uint i) {
    return byte_of(gCover[i >> 2], i);
}
uint touched_byte(uint i) {
    return byte_of(gTouched[i >> 2], i);
}
uint frame_index(ivec2 f) {
    return uint(f.y) * uint(gFrameSize.x) + uint(f.x);
}

bool map_pixel(ivec2 f) {
    if (gHasCover <= 0.5) {
        return false;
    }
    if (gAllMap != 0u || cover_byte(frame_index(f)) != 0u) {
        return true;
    }
    for (uint b = 0u; b < min(gMapBoxes, 8u); ++b) {
        ivec4 box = gMapBox[b];
        if (f.x >= box.x && f.y >= box.y && f.x < box.x + box.z && f.y < box.y + box.w) {
            return true;
        }
    }
    if (gHoleOn != 0u) {
        uint i = frame_index(f);
        uint h = byte_of(gHole[i >> 2], i);
        if (h != 0u) {
            vec3 d = abs(texelFetch(gSd, f, 0).rgb - gBasePalette[h].rgb);
            return max(d.r, max(d.g, d.b)) <= 0.002;
        }
    }
    return false;
}

bool hud_at(ivec2 f) {
    if (gHudOn == 0u || gAllMap != 0u) {
        return false;
    }
    uint i = frame_index(f);
    return byte_of(gHud[i >> 2], i) != 0u;
}

// The scene position of a target point, in game pixels.
vec2 scene_at(vec2 p) {
    return gBaseMapAt.xy + (p / gScale) * gBaseMapAt.z;
}

bool inside_scene(vec2 m) {
    return m.x >= 0.0 && m.y >= 0.0 && m.x < float(gMapStride * max(gMapStep, 1u)) && m.y < float(gRows);
}

uint cell_value(vec2 m) {
    uvec2 c = uvec2(floor(m / float(max(gMapStep, 1u))));
    return touched_byte(c.y * gMapStride + c.x);
}

// The fog matrix at a scene position: the bilinear fog level of the four grid bytes around it.
vec3 fogged(vec3 colour, vec2 m) {
    vec2  g  = clamp(m - 0.5, vec2(0.0), vec2(float(gBaseWidth) - 1.0, float(gRows) - 1.0)) / 8.0;
    ivec2 g0 = ivec2(floor(g));
    vec2  w  = g - vec2(g0);
    uint  cw = max((gBaseWidth + 7u) / 8u, 1u);
    uint  ch = max((gRows + 7u) / 8u, 1u);
    float v[4];
    for (int k = 0; k < 4; ++k) {
        uint x = min(uint(g0.x + (k & 1)), cw - 1u);
        uint y = min(uint(g0.y + (k >> 1)), ch - 1u);
        uint i = gBaseFogBase + y * gBaseFogStride + x;
        v[k]   = float(byte_of(gBaseBytes[i >> 2], i));
    }
    float f = clamp(mix(mix(v[0], v[1], w.x), mix(v[2], v[3], w.x), w.y), 0.0, 31.0);
    int   b = min(int(floor(f)), 30);
    float t = f - float(b);
    vec3  out_colour;
    for (int r = 0; r < 3; ++r) {
        vec3 row      = mix(gBaseFogMat[b * 3 + r].xyz, gBaseFogMat[(b + 1) * 3 + r].xyz, t);
        out_colour[r] = dot(row, colour);
    }
    return clamp(out_colour, 0.0, 1.0);
}

// a mod b for a positive b, also for a negative a.
ivec2 wrap(ivec2 a, ivec2 b) {
    return a - b * ivec2(floor(vec2(a) / vec2(b)));
}

// The star field under a transparent terrain texel at target point q: from black, each layer from the last
// to the first lays its stars over by their alpha. A layer's grid cell lists the stars that reach into it.
vec3 stars_at(vec2 q) {
    vec3  colour = vec3(0.0);
    ivec2 field  = max(ivec2(gStarField.xy), ivec2(1));
    uint  cells  = gStarGrid.y * gStarGrid.z;
    uint  cell   = max(gStarGrid.x, 1u);
    for (int layer = int(min(gStarField.z, 5u)) - 1; layer >= 0; --layer) {
        ivec2 point = wrap(ivec2(floor(q)) + int(gStarField.w) - gStarOfs[layer].xy, field);
        uvec2 g     = min(uvec2(point) / cell, uvec2(max(gStarGrid.y, 1u) - 1u, max(gStarGrid.z, 1u) - 1u));
        uint  k     = uint(layer) * (cells + 1u) + g.y * gStarGrid.y + g.x;
        for (uint i = gStars[k]; i < gStars[k + 1u]; ++i) {
            uint  at   = gStarGrid.w + 3u * gStars[i];
            uint  pos  = gStars[at];
            uint  src  = gStars[at + 1u];
            uint  size = gStars[at + 2u];
            ivec2 d    = wrap(point - ivec2(int(pos & 0xFFFFu), int(pos >> 16)), field);
            if (d.x < int(size & 0xFFFFu) && d.y < int(size >> 16)) {
                vec4 s = texelFetch(gStarAtlas, ivec2(int(src & 0xFFFFu), int(src >> 16)) + d, 0);
                colour = mix(colour, s.rgb, s.a);
            }
        }
    }
    return colour;
}

// The HD terrain at target point q and its water mask (0 without water); false where the classic picture
// must show instead.
bool terrain_at(vec2 q, out vec3 colour, out float water) {
    colour = vec3(0.0);
    water  = 0.0;
    if (q.x < 0.0 || q.y < 0.0) {
        return false;
    }
    ivec2 f = ivec2(floor(q / gScale));
    if (f.x >= gFrameSize.x || f.y >= gFrameSize.y || f.y >= int(gScreenRows) || !map_pixel(f) || hud_at(f)) {
        return false;
    }
    vec2 m = scene_at(q);
    if (!inside_scene(m) || cell_value(m) != 0u) {
        return false;
    }
    uvec2 world = uvec2(gScrollX, gScrollY) + uvec2(floor(m));
    uvec2 tile  = world >> 5u;
    uvec4 slot  = gRing[(tile.y % gRingY) * gRingX + tile.x % gRingX];
    uint  mega  = slot.x & 0x7FFFu;
    if (slot.y != ((tile.y << 16) | tile.x) || mega >= gTiles) {
        return false;
    }
    bool edge = slot.z != 0xFFFFFFFFu;
    if (edge && ((slot.w & 0x80000000u) == 0u || (slot.w & 255u) >= gCreepCount)) {
        return false;
    }
    vec2  within = fract((vec2(world) + fract(m)) / 32.0) * float(gTileSize);
    ivec2 texel  = ivec2(min(within, vec2(float(gTileSize) - 1.0)));
    ivec2 cell   = ivec2(int(mega % 64u), int(mega / 64u)) * int(gTileSize);
    vec4  t      = texelFetch(gTerrain, cell + texel, 0);
    vec3  below  = t.a < 1.0 && gStarField.z != 0u ? stars_at(q) : vec3(0.0);
    colour       = mix(below, t.rgb, t.a);
    if (edge) {
        uint  e    = slot.w & 255u;
        uint  size = gCreepSize[e >> 2][e & 3u];
        ivec2 es   = ivec2(int(size & 0xFFFFu), int(size >> 16));
        ivec2 at   = ivec2(int((slot.w >> 8) & 255u), int((slot.w >> 16) & 127u)) * int(gTileSize) / 32;
        ivec2 in_e = texel - at;
        if (in_e.x >= 0 && in_e.y >= 0 && in_e.x < es.x && in_e.y < es.y) {
            ivec2 ec = ivec2(int(e % 8u), int(e / 8u)) * int(gTileSize);
            vec4  c  = texelFetch(gCreep, ec + in_e, 0);
            colour   = mix(colour, c.rgb, c.a);
        }
    }
    if (gWaterOn > 0.0) {
        uint of = gWaterOf[mega];
        if (of != 0u) {
            ivec2 wc = ivec2(int((of - 1u) % 64u), int((of - 1u) / 64u)) * int(gTileSize);
            water    = texelFetch(gWaterMask, wc + texel, 0).r;
        }
    }
    return true;
}

// A water normal frame (cells in rows of 8) at a place in the cell given in cell fractions, kept half a
// texel inside the cell so that the filter never reads the next frame.
vec3 normal_at(sampler2D normals, uint frame, uint cell, vec2 at) {
    vec2 origin  = vec2(float(frame % 8u), float(frame / 8u)) * float(cell);
    vec2 in_cell = clamp(at * float(cell), vec2(0.5), vec2(float(cell) - 0.5));
    return texture(normals, (origin + in_cell) / vec2(textureSize(normals, 0))).rgb;
}

// The water over terrain colour T at target point p (mask w > 0, world position `world`): two normal
// patterns drift over it, the terrain is seen refracted where the point they bend it to has water too, and
// a highlight brightest at the screen's lower middle.
vec3 watered(vec2 p, vec3 T, float w, vec2 world) {
    float time = gWaterTime;
    vec3  wide = mix(normal_at(gNormalWide, gWaterFrames.x, gWaterCells.x,
                               fract(world * 0.00625 - time * vec2(0.025, 0.05))),
                     normal_at(gNormalWide, gWaterFrames.y, gWaterCells.x,
                               fract(world * 0.00625 - time * vec2(0.025, 0.05))),
                     gWaterFade) * 2.0 - 1.0;
    vec3  fine = mix(normal_at(gNormalFine, gWaterFrames.z, gWaterCells.y,
                               fract(world * 0.0125 - time * vec2(0.1, 0.09))),
                     normal_at(gNormalFine, gWaterFrames.w, gWaterCells.y,
                               fract(world * 0.0125 - time * vec2(0.1, 0.09))),
                     gWaterFade) * 2.0 - 1.0;
    vec2  n     = (wide.xy + fine.xy * 0.6) * 0.6;
    vec3  N     = normalize(vec3(n, wide.z));
    vec3  bent;
    float w2;
    bool  there = terrain_at(p + N.xy * vec2(18.0, 15.0) * gScale / gBaseMapAt.z, bent, w2);
    float wr    = there ? min(w, w2) : 0.0;
    vec2  xy    = p / (vec2(float(gFrameSize.x), float(max(gScreenRows, 1u))) * gScale) * 2.0 - 1.0;
    float h     = 0.2 * (N.x * 1.2 + N.y + N.z) * clamp(1.0 - abs(xy.y + 0.2), 0.0, 1.0) *
              pow(clamp(1.0 - abs(xy.x), 0.0, 1.0), 3.0) * gWaterOn;
    return mix(T + h * w, mix(T, there ? bent : T, wr) + h, wr);
}

// The zoomed view's ground layer (one texel a map cell) at scene position m: a zoom that puts several cells
// in a target pixel takes the mean of bilinear samples spread over them, a closer one a filter that keeps
// cell edges sharp without steps.
vec3 ground_at(vec2 m) {
    float step  = float(max(gMapStep, 1u));
    vec2  point = m / step;
    vec2  size  = vec2(textureSize(gLayer, 0));
    float r     = gBaseMapAt.z / gScale / step;
    if (r > 1.5) {
        int  n   = clamp(int(ceil(r / 2.0)), 1, 4);
        vec3 sum = vec3(0.0);
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                vec2 at = point + ((vec2(i, j) + 0.5) / float(n) - 0.5) * r;
                sum += texture(gLayer, at / size).rgb;
            }
        }
        return sum / float(n * n);
    }
    float w = clamp(r, 0.00001, 1.0);
    vec2  t = point - w / 2.0;
    return texture(gLayer, (floor(t) + 0.5 + smoothstep(1.0 - w, 1.0, fract(t))) / size).rgb;
}

void main() {
    gFrameSize = textureSize(gSd, 0);
    vec2  p    = gl_FragCoord.xy;
    ivec2 f    = min(ivec2(floor(p / gScale)), gFrameSize - 1);
    vec2  m    = scene_at(p);
    bool  mp   = map_pixel(f);
    bool  hud  = hud_at(f);
    uint  t    = 0u;
    if (gOverOn != 0u && mp && f.y < int(gScreenRows) && inside_scene(m)) {
        t = cell_value(m);
    }
    vec3 sd = texelFetch(gSd, f, 0).rgb;
    if (gOnlyOver > 0.5) {
        if (gHasCover < 0.5 || (mp && (t & 6u) == 0u && !hud)) {
            discard;
        }
        if ((t & 6u) == 4u && !hud && gHudOn == 0u) {
            uint i      = frame_index(f);
            uint u      = touched_byte(2u * gUnderAt + i);
            uint vector = ((t >> 3) & 7u) * 64u + u / 4u;
            vec4 shares = vector < 256u ? gOverShare[vector] : gOverShareMore[vector - 256u];
            float share = clamp(shares[u & 3u], 0.0, 1.0);
            uint  under = touched_byte(gUnderAt + i);
            oColour     = vec4(max(sd - gBasePalette[under].rgb * share, 0.0), 1.0 - share);
            return;
        }
        oColour = vec4(sd, 1.0);
        return;
    }
    if (gTerrainOn > 0.5) {
        vec3  colour;
        float water;
        bool  here = terrain_at(p, colour, water);
        float r    = gBaseMapAt.z * float(gTileSize) / 32.0 / gScale;
        if (here && r > 1.25) {
            int  n   = clamp(int(ceil(r)), 2, 4);
            vec3 sum = vec3(0.0);
            int  got = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    vec3  c;
                    float unused;
                    if (terrain_at(p + (vec2(i, j) + 0.5) / float(n) - 0.5, c, unused)) {
                        sum += c;
                        ++got;
                    }
                }
            }
            colour = got > 0 ? sum / float(got) : colour;
        }
        if (here) {
            if (gWaterOn > 0.0 && water > 0.0) {
                colour = watered(p, colour, water, vec2(uvec2(gScrollX, gScrollY)) + m);
            }
            if (gBaseFogOn > 0.5) {
                colour = fogged(colour, m);
            }
            oColour = vec4(clamp(colour, 0.0, 1.0), 1.0);
            return;
        }
    }
    if (gAllMap != 0u) {
        oColour = vec4(0.0);
        return;
    }
    if (gLayerOn != 0u && mp && f.y < int(gScreenRows) && !hud) {
        oColour = vec4(ground_at(m), 1.0);
        return;
    }
    oColour = vec4(sd, 1.0);
}

#version 450
// The map picture in full colour, four output pixels per invocation: the palette indexes exactly as CSScene
// draws them, and beside them an RGB colour and a sprite byte per sample (gMapRgb): player colours from the
// slots' team colours, shadows and fades scaling the colour behind them per channel, blends adding colour
// differences, the fog through fitted colour matrices. Bytes and 16-bit values live in uint words and are
// taken out by shifts, as they are stored.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430, set = 0, binding = 0) readonly buffer Slots { uint gSlots[]; };
layout(std430, set = 0, binding = 1) readonly buffer Tileset { uint gTileset[]; };
layout(std430, set = 0, binding = 2) readonly buffer Entries { uint gEntries[]; };
layout(std430, set = 0, binding = 3) readonly buffer Atlas { uint gAtlas[]; };
layout(std430, set = 0, binding = 4) readonly buffer Prims { uint gPrims[]; };
layout(std430, set = 0, binding = 5) readonly buffer Tables { uint gTables[]; };
layout(std430, set = 0, binding = 6) readonly buffer Frame { uint gFrame[]; };
layout(std430, set = 0, binding = 7) readonly buffer Prev { uint gPrev[]; };
layout(std430, set = 1, binding = 0) buffer Map { uint gMap[]; };
layout(std430, set = 1, binding = 1) buffer Stats { uint gStats[]; };
layout(std430, set = 1, binding = 2) buffer Shown { uint gShown[]; };
layout(std430, set = 1, binding = 3) buffer Touched { uint gTouched[]; };
layout(std430, set = 1, binding = 4) buffer MapRgb { uint gMapRgb[]; };
layout(std140, set = 2, binding = 0) uniform SceneParams {
    uint gWidth, gRows, gScrollX, gScrollY, gRingX, gRingY, gHeight, gBinsX;
    uint gFirst, gLast, gFromTerrain, gPrim, gCellsAt, gBinListAt, gBytesAt, gCopiedAt;
    uint gOverFrom, gUnderAt, gExtraAt, gOrigin, gStep, gViewW, gLooksAt, gTimeMs;
    uint gMarksAt, gMarksUnused;
};

layout(std140, set = 2, binding = 1) uniform FullParams {
    uvec4 gPal[64];
    uvec4 gShade[136];
};
layout(std140, set = 2, binding = 3) uniform FogParams {
    vec4 gFogSprite[96];
    vec4 gFogTerrain[96];
};

uint tileset_byte(uint at) { return (gTileset[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
uint table_byte(uint at) { return (gTables[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
uint frame_byte(uint at) { return (gFrame[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
uint atlas_pixel(uint at) { return (gAtlas[at >> 1] >> ((at & 1u) * 16u)) & 0xFFFFu; }

// The atlas pixel of a frame primitive at (fx, fy) of its rectangle; 0 outside the image or transparent.
uint frame_pixel(uint kind, uint entry, uint clip0, int fx, int fy) {
    uint offset = gEntries[entry * 4u];
    uint size   = gEntries[entry * 4u + 1u];
    int  w      = int(size & 0xFFFFu);
    int  h      = int(size >> 16);
    int  c      = int(clip0 & 0xFFFFu) + fx;
    if ((kind & 256u) != 0u) {
        c = w - 1 - c;
    }
    int r = int(clip0 >> 16) + fy;
    if (c < 0 || r < 0 || c >= w || r >= h) {
        return 0u;
    }
    return atlas_pixel(offset + uint(r) * uint(w) + uint(c));
}

uint terrain_at(uint x, uint y, inout uint misses) {
    uint tx = x / 32u;
    uint ty = y / 32u;
    if (gRingX == 0u || gRingY == 0u) {
        misses += 1u;
        return 0u;
    }
    uint cell = ((tx % gRingX) + gRingX * (ty % gRingY)) * 4u;
    if (gSlots[cell + 1u] != ((ty << 16) | tx)) {
        misses += 1u;
        return 0u;
    }
    uint mtx  = gSlots[cell];
    int  edge = int(gSlots[cell + 2u]);
    if (edge >= 0) {
        uint e      = uint(edge) * 4u;
        uint size   = gEntries[e + 1u];
        uint origin = gEntries[e + 2u];
        int  px     = int(x % 32u) - int(origin & 0xFFFFu);
        int  py     = int(y % 32u) - int(origin >> 16);
        if (px >= 0 && py >= 0 && px < int(size & 0xFFFFu) && py < int(size >> 16)) {
            uint v = atlas_pixel(gEntries[e] + uint(py) * (size & 0xFFFFu) + uint(px));
            if ((v & 0x100u) != 0u) {
                return v & 0xFFu;
            }
        }
    }
    uint ref    = gTileset[(mtx & 0x7FFFu) * 16u + (y % 32u / 8u) * 4u + x % 32u / 8u];
    uint column = (ref & 1u) != 0u ? 7u - x % 8u : x % 8u;
    return tileset_byte(gCellsAt + (ref >> 1) * 64u + (y % 8u) * 8u + column);
}

// One primitive over one sample; true when it drew (the marks follow).
bool apply_prim(uint n, int sx, int sy, inout uint c) {
    uint p     = n * 8u;
    uint kind  = gPrims[p];
    int  x     = int(gPrims[p + 1u]);
    int  y     = int(gPrims[p + 2u]);
    uint entry = gPrims[p + 3u];
    uint clip0 = gPrims[p + 4u];
    uint clip1 = gPrims[p + 5u];
    uint table = gPrims[p + 6u];
    uint param = gPrims[p + 7u];
    uint k     = kind & 0xFFu;
    if (k == 13u || k == 14u || k == 8u) {
        return false;
    }
    if (k == 10u) {
        uint at = gBytesAt + uint(x) + uint(sy / 8) * uint(y) + uint(sx / 8);
        int  A  = int(frame_byte(at));
        int  B  = int(frame_byte(at + 1u));
        int  C  = int(frame_byte(at + uint(y)));
        int  D  = int(frame_byte(at + uint(y) + 1u));
        if (A == B && A == C && A == D) {
            if (A == 0) {
                c = 0u;
            } else if (A != 31) {
                c = table_byte(table + uint(A) * 256u + c);
            }
            return false;
        }
        int t     = sy % 8;
        int left  = 256 * A + t * ((256 * C - 256 * A) / 8);
        int right = 256 * B + t * ((256 * D - 256 * B) / 8);
        int level = ((right + (7 - sx % 8) * ((left - right) >> 3)) >> 8) & 31;
        c         = table_byte(table + uint(level) * 256u + c);
        return false;
    }
    if (k == 7u) {
        int pos  = sy * int(gViewW) + sx - x;
        int step = int(clip0);
        if (pos >= 0 && step > 0 && pos % step == 0 && pos / step < y) {
            c = table & 0xFFu;
            return true;
        }
        return false;
    }
    int fx = sx - x;
    int fy = sy - y;
    int w  = int(clip1 & 0xFFFFu);
    int h  = int(clip1 >> 16);
    if (fx < 0 || fy < 0 || fx >= w || fy >= h) {
        return false;
    }
    if (k == 9u) {
        if (c == 0u) {
            c = table_byte(table + uint(fy * w + fx));
        }
        return false;
    }
    if (k == 12u) {
        uint src  = frame_byte(gBytesAt + table + uint(fy * w + fx));
        uint mode = param & 0xFFu;
        if (mode == 1u && src == 0u) {
            return false;
        }
        if (mode <= 1u) {
            c = src;
        } else {
            c = table_byte(entry + (mode == 2u ? ((src << 8) | c) : ((c << 8) | src)));
        }
        return true;
    }
    uint pixel = frame_pixel(kind, entry, clip0, fx, fy);
    if ((pixel & 0x100u) == 0u) {
        return false;
    }
    uint v = pixel & 0xFFu;
    if (k == 1u) {
        c = table_byte(table + v);
    } else if (k == 11u) {
        c = table_byte(table + (pixel & 7u));
    } else if (k == 2u || k == 4u) {
        c = table_byte(table + c);
    } else if (k == 3u) {
        c = table_byte(table + v * 256u + c);
    } else if (k == 5u) {
        uint remapped = table_byte(table + v);
        int  level    = int(table_byte((param >> 8) + remapped) << 24) >> 24;
        int  at       = int((param & 0xFFu) << 24) >> 24;
        if (level <= at) {
            return false;
        }
        c = remapped;
    } else if (k == 6u) {
        int column = (kind & 256u) != 0u ? w - 1 - fx : fx;
        c          = table_byte(table + uint(fy * w + column));
    } else {
        return false;
    }
    return true;
}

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

// One primitive over one sample: the index by CSScene's rule, the colour by the full-colour rule.
void full_prim(uint n, int sx, int sy, inout uint c, inout vec3 rgb, inout uint sprite, inout uint m) {
    uint p      = n * 8u;
    uint kind   = gPrims[p];
    uint k      = kind & 0xFFu;
    int  x      = int(gPrims[p + 1u]);
    int  y      = int(gPrims[p + 2u]);
    uint before = c;
    bool drew   = apply_prim(n, sx, sy, c);
    if (k == 10u) {
        rgb = fogged(uint(x), uint(y), sx, sy, rgb, sprite);
        return;
    }
    uint clip1 = gPrims[p + 5u];
    int  fx    = sx - x;
    int  fy    = sy - y;
    if (k == 9u) {
        if (before == 0u && fx >= 0 && fy >= 0 && fx < int(clip1 & 0xFFFFu) && fy < int(clip1 >> 16)) {
            rgb = palette_colour(c);
        }
        return;
    }
    if (!drew) {
        return;
    }
    if (c != before) {
        m |= n < gOverFrom ? 1u : 3u;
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
        uint pixel = frame_pixel(kind, gPrims[p + 3u], gPrims[p + 4u], fx, fy) & 0xFFu;
        rgb = (slot & 0x100u) != 0u && pixel >= 8u && pixel <= 15u ? team_colour(slot & 0xFFu, pixel - 8u)
                                                                   : palette_colour(c);
        return;
    }
    rgb = palette_colour(c);
}

void main() {
    uint col0 = 4u * gl_GlobalInvocationID.x + (gOrigin & 0xFFFFu);
    uint row  = gl_GlobalInvocationID.y + (gOrigin >> 16);
    if (row >= gRows || col0 >= gWidth) {
        return;
    }
    uint bin     = (row / 32u) * gBinsX + col0 / 32u;
    uint first   = gFrame[bin];
    uint end     = gFrame[bin + 1u];
    uint word    = (row * gWidth + col0) / 4u;
    uint misses  = 0u;
    uint colours = gFromTerrain != 0u ? 0u : gMap[word];
    uint marks   = gFromTerrain != 0u ? 0u : gTouched[word];
    uint outC    = 0u;
    uint outM    = 0u;
    for (uint k = 0u; k < 4u; ++k) {
        uint col = col0 + k;
        uint at  = row * gWidth + col;
        int  sx  = int(col * gStep + gStep / 2u);
        int  sy  = int(row * gStep + gStep / 2u);
        uint c;
        uint m;
        vec3 rgb;
        uint sprite;
        if (gFromTerrain != 0u) {
            c      = terrain_at(gScrollX + uint(sx), gScrollY + uint(sy), misses);
            m      = 0u;
            rgb    = palette_colour(c);
            sprite = 0u;
        } else {
            c          = (colours >> (k * 8u)) & 0xFFu;
            m          = (marks >> (k * 8u)) & 0xFFu;
            uint saved = gMapRgb[at];
            rgb        = unpack_rgb(saved);
            sprite     = saved >> 24;
        }
        for (uint i = first; i < end; ++i) {
            uint n = gFrame[gBinListAt + i];
            if (n < gFirst) {
                continue;
            }
            if (n >= gLast) {
                break;
            }
            full_prim(n, sx, sy, c, rgb, sprite, m);
        }
        outC |= (c & 0xFFu) << (k * 8u);
        outM |= (m & 0xFFu) << (k * 8u);
        gMapRgb[at] = pack_sample(rgb, sprite);
    }
    gMap[word]     = outC;
    gTouched[word] = outM;
    if (misses != 0u) {
        atomicAdd(gStats[0], misses);
    }
}

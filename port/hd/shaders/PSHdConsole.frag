#version 450
// The HD console over the HD frame (not blended): a piece's opaque texel replaces the frame where the frame
// still shows the classic console's own colour at that pixel, or where the map shows with no classic drawing
// over it; elsewhere (buttons, text, whatever the engine drew on the console) the classic pixel stays.
layout(set = 2, binding = 0) uniform sampler2D gPiece0;
layout(set = 2, binding = 1) uniform sampler2D gPiece1;
layout(set = 2, binding = 2) uniform sampler2D gPiece2;
layout(set = 2, binding = 3) uniform sampler2D gConsoleSd;
layout(std430, set = 2, binding = 4) readonly buffer ConsoleCover { uint gConsoleCover[]; };
layout(std430, set = 2, binding = 5) readonly buffer ConsoleTouched { uint gConsoleTouched[]; };
layout(std430, set = 2, binding = 6) readonly buffer ConsoleArt { uint gConsoleArt[]; };
layout(std140, set = 3, binding = 0) readonly buffer ConsoleParams {
    ivec4 gPiece[3];
    uint  gPieces;
    float gConsoleScale;
    uint  gArtX;
    uint  gArtW;
    uint  gArtH;
    uint  gConsoleRows;
    uint  gOwnedCount;
    uint  gConsoleUnused;
    ivec4 gOwned[32];
};
layout(std140, set = 3, binding = 1) readonly buffer ConsolePalette { vec4 gConsolePalette[256]; };
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

uint byte_of(uint word, uint i) {
    return (word >> (8u * (i & 3u))) & 255u;
}

vec4 piece_texel(int k, ivec2 at) {
    if (k == 0) {
        return texelFetch(gPiece0, at, 0);
    }
    if (k == 1) {
        return texelFetch(gPiece1, at, 0);
    }
    return texelFetch(gPiece2, at, 0);
}

void main() {
    ivec2 p     = ivec2(floor(gl_FragCoord.xy));
    vec3  c     = vec3(0.0);
    bool  found = false;
    for (int k = 0; k < int(min(gPieces, 3u)); ++k) {
        ivec4 r = gPiece[k];
        if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w) {
            vec4 t = piece_texel(k, p - r.xy);
            if (t.a > 0.5) {
                c     = t.rgb;
                found = true;
            }
        }
    }
    if (!found) {
        discard;
    }
    ivec2 size = textureSize(gConsoleSd, 0);
    ivec2 f    = min(ivec2(floor(vec2(p) / gConsoleScale)), size - 1);
    for (uint b = 0u; b < min(gOwnedCount, 32u); ++b) {
        ivec4 o = gOwned[b];
        if (f.x >= o.x && f.y >= o.y && f.x < o.x + o.z && f.y < o.y + o.w) {
            oColour = vec4(c, 1.0);
            return;
        }
    }
    uint i = uint(f.y) * uint(size.x) + uint(f.x);
    if (byte_of(gConsoleCover[i >> 2], i) != 0u) {
        if (uint(f.y) < gConsoleRows && (byte_of(gConsoleTouched[i >> 2], i) & 6u) != 0u) {
            discard;
        }
        oColour = vec4(c, 1.0);
        return;
    }
    int ax = f.x - int(gArtX);
    int ay = f.y - (size.y - int(gArtH));
    if (ax < 0 || ay < 0 || ax >= int(gArtW) || ay >= int(gArtH)) {
        discard;
    }
    uint m = uint(ay) * gArtW + uint(ax);
    uint a = byte_of(gConsoleArt[m >> 2], m);
    vec3 d = abs(texelFetch(gConsoleSd, f, 0).rgb - gConsolePalette[a].rgb);
    if (a == 0u || max(d.r, max(d.g, d.b)) > 0.002) {
        discard;
    }
    oColour = vec4(c, 1.0);
}

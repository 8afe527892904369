// What the two shape shaders share: the shape's block (every member at the byte offset the program's
// HudShapeParams gives it, so that a member out of place fails one side's build), the small functions of
// noise and distance, and the signed distance d(p) to the shape's outline, negative inside.
//
// Lengths are in layout units, the item's centre at (0, 0), y growing downwards. Every loop runs to a bound
// of its own whatever the block says.

layout(set = 2, binding = 0) uniform sampler2D uBack;
layout(std140, set = 3, binding = 0) readonly buffer HudShapeParams {
    layout(offset = 0) vec2 uHalf;
    layout(offset = 8) float uPx;
    layout(offset = 12) float uMargin;
    layout(offset = 16) vec2 uOrigin;
    layout(offset = 24) vec2 uScreen;
    layout(offset = 32) float uTime;
    layout(offset = 48) vec4 uCorner;
    layout(offset = 64) vec4 uKind;
    layout(offset = 80) vec4 uCut[4];
    layout(offset = 144) vec4 uCutR;
    layout(offset = 160) float uCutN;
    layout(offset = 176) vec4 uFill[4];
    layout(offset = 240) float uFillN;
    layout(offset = 248) vec2 uFillDir;
    layout(offset = 256) float uGlass;
    layout(offset = 272) vec4 uGlassTint;
    layout(offset = 288) float uGlassNoise;
    layout(offset = 292) float uGlassStreak;
    layout(offset = 296) float uBevel;
    layout(offset = 300) float uBevelStrength;
    layout(offset = 304) vec2 uLightFrom;
    layout(offset = 320) vec4 uHighlight;
    layout(offset = 336) float uInnerShadow;
    layout(offset = 340) float uInnerShadowStrength;
    layout(offset = 344) float uRim;
    layout(offset = 348) float uRimWidth;
    layout(offset = 352) vec4 uRimColor;
    layout(offset = 368) vec4 uInnerGlow;
    layout(offset = 384) float uInnerGlowSize;
    layout(offset = 388) float uLines;
    layout(offset = 392) float uLineSpacing;
    layout(offset = 396) float uHolo;
    layout(offset = 400) vec4 uStroke;
    layout(offset = 416) float uLine;
    layout(offset = 420) float uEnergy;
    layout(offset = 432) vec4 uEnergyColor;
    layout(offset = 448) float uEnergyWidth;
    layout(offset = 464) vec4 uOuterGlow;
    layout(offset = 480) float uOuterGlowSize;
    layout(offset = 484) float uSurf;
    layout(offset = 496) vec4 uSurfA;
    layout(offset = 512) vec4 uSurfB;
    layout(offset = 528) vec4 uSurfC;
    layout(offset = 544) float uSurfScale;
    layout(offset = 560) vec4 uSurfP;  // gloss, wear, detail, surfaceSpeed
    layout(offset = 576) float uMirror;
    layout(offset = 592) vec4 uWobble;  // wobble, wobbleScale, wobbleSpeed
    layout(offset = 608) vec4 uSpines;  // spines, spineSpacing, spineWidth, spineLean
    layout(offset = 624) float uBow;
    layout(offset = 628) float uBlend;
    layout(offset = 632) vec2 uSegments;
    layout(offset = 640) vec4 uSeams;  // seams, seamWidth, seamStrength, seamAngle
    layout(offset = 656) vec4 uBolts;  // bolts, boltInset, boltSpacing, boltStyle
    layout(offset = 672) vec4 uBoltColor;
    layout(offset = 688) vec4 uInlay;  // inlay, inlayDepth, inlayGlow
    layout(offset = 704) vec4 uInlayColor;
    layout(offset = 720) float uReveal;
    layout(offset = 724) float uRevealKind;
    layout(offset = 736) vec4 uRevealColor;
    layout(offset = 752) vec4 uPath[96];
    layout(offset = 2288) float uPathN;
    layout(offset = 2304) vec4 uProfile;   // profile, profileSteps, profileAt, profileWidth
    layout(offset = 2320) vec4 uPanel;     // panelLines, panelLineInset, panelLineGap, panelLineWidth
    layout(offset = 2336) vec4 uPattern;   // pattern, patternScale, patternDepth, patternInset
    layout(offset = 2352) vec4 uPattern2;  // patternAngle, patternWall
    layout(offset = 2368) vec4 uScratch;   // scratches, scratchScale, scratchAngle, scratchWander
    layout(offset = 2384) vec4 uShadow;    // castShadow, elevation, shadowSoft
    layout(offset = 2400) vec4 uRelief;    // relief, crest
    layout(offset = 2416) vec4 uWear;      // edgeWear, edgeWearWidth
    layout(offset = 2432) vec4 uWearColor;
    layout(offset = 2448) vec4 uSheen;
    layout(offset = 2464) vec4 uSheenColor;
};

const int   kPathEdges = 96;
const int   kCutouts   = 4;
const float kPi        = 3.14159265;

float hud_hash(vec2 v) {
    vec2 f = fract(v * vec2(123.34, 456.21));
    f += dot(f, f + 45.32);
    return fract(f.x * f.y);
}

float hud_vn(vec2 q) {
    vec2  i = floor(q);
    vec2  f = fract(q);
    vec2  u = f * f * (3.0 - 2.0 * f);
    float a = hud_hash(i);
    float b = hud_hash(i + vec2(1.0, 0.0));
    float c = hud_hash(i + vec2(0.0, 1.0));
    float d = hud_hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float hud_fbm(vec2 q) {
    float sum = 0.0;
    float amp = 0.5;
    for (int i = 0; i < 4; ++i) {
        sum += amp * hud_vn(q);
        q   = 2.03 * q + vec2(17.1, 9.2);
        amp *= 0.5;
    }
    return sum;
}

float hud_smin(float a, float b, float k) {
    if (k <= 0.0) {
        return min(a, b);
    }
    float h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

float hud_box(vec2 q, vec2 b) {
    vec2 e = q - b;
    return min(max(e.x, e.y), 0.0) + length(max(e, vec2(0.0)));
}

// smoothstep written out, so that equal edges give a step rather than nothing defined.
float hud_ss(float a, float b, float x) {
    if (a == b) {
        return x < a ? 0.0 : 1.0;
    }
    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float hud_clamp01(float x) {
    return clamp(x, 0.0, 1.0);
}

// The item point of a texture coordinate over the layer, the margin outside the box.
vec2 hud_point(vec2 uv) {
    return uv * (2.0 * uHalf + 2.0 * uMargin) - vec2(uMargin) - uHalf;
}

// The exact distance to an isosceles triangle with its tip at the origin, half-width q.x and height q.y
// (the base below the tip).
float hud_triangle(vec2 p, vec2 q) {
    p.x     = abs(p.x);
    vec2  a = p - q * clamp(dot(p, q) / dot(q, q), 0.0, 1.0);
    vec2  b = p - q * vec2(clamp(p.x / q.x, 0.0, 1.0), 1.0);
    float s = -sign(q.y);
    vec2  d = min(vec2(dot(a, a), s * (p.x * q.y - p.y * q.x)), vec2(dot(b, b), s * (p.y - q.y)));
    return -sqrt(d.x) * sign(d.y);
}

// The corner that applies at p: top-left, top-right, bottom-right, bottom-left.
int hud_corner(vec2 p) {
    if (p.x < 0.0) {
        return p.y < 0.0 ? 0 : 3;
    }
    return p.y < 0.0 ? 1 : 2;
}

float hud_outline(vec2 p) {
    vec2 hb = uHalf;
    if (uPathN > 0.5) {
        float least = 1e8;
        float s     = 1.0;
        for (int i = 0; i < kPathEdges; ++i) {
            if (float(i) >= uPathN) {
                break;
            }
            vec2  a  = uPath[i].xy;
            vec2  b  = uPath[i].zw;
            vec2  e  = b - a;
            vec2  w  = p - a;
            vec2  t  = w - e * clamp(dot(w, e) / max(dot(e, e), 1e-6), 0.0, 1.0);
            least    = min(least, dot(t, t));
            bvec3 c  = bvec3(p.y >= a.y, p.y < b.y, e.x * w.y > e.y * w.x);
            if (all(c) || all(not(c))) {
                s = -s;
            }
        }
        return s * sqrt(least);
    }
    vec2  q     = abs(p);
    int   k     = hud_corner(p);
    float r     = uCorner[k];
    float style = uKind[k];
    if (style > 1.5) {
        return max(hud_box(q, hb), r - length(q - hb));
    }
    if (style > 0.5) {
        return max(hud_box(q, hb), (q.x + q.y - (hb.x + hb.y - r)) * 0.7071068);
    }
    float rr = min(r, min(hb.x, hb.y));
    return hud_box(q, hb - vec2(rr)) - rr;
}

float hud_distance(vec2 p) {
    float hw = uHalf.x, hh = uHalf.y, k = uBlend;
    float d  = hud_outline(p);
    if (uBow > 0.0) {
        float b   = uBow;
        float a   = max(hw - max(uCorner[0], uCorner[1]), 1.0);
        float R   = (a * a + b * b) / (2.0 * b);
        float cap = max(length(p - vec2(0.0, R - hh - b)) - R, max(p.y + hh - 1.0, abs(p.x) - a));
        d         = hud_smin(d, cap, k);
    }
    if (uSpines.x > 0.0) {
        float s      = max(uSpines.y, 4.0);
        float c      = floor(p.x / s);
        float spines = 1e5;
        for (int j = -1; j <= 1; ++j) {
            float t  = c + float(j) + 0.5;
            float x0 = t * s;
            if (abs(x0) < hw - s / 2.0) {
                float h    = hud_hash(vec2(1.7 * abs(t), 3.7));
                float L    = uSpines.x * (0.55 + 0.45 * h);
                float H    = L + 6.0;
                float lean = uSpines.w * L * sign(x0) * (0.6 + 0.4 * h);
                vec2  w    = p - vec2(x0 + lean, -hh - L);
                float x    = w.x + lean * w.y / H;
                float half_width = max(s * uSpines.z / 2.0, 1e-4);
                spines           = min(spines, hud_triangle(vec2(abs(x), w.y), vec2(half_width, H)));
            }
        }
        d = hud_smin(d, spines, k);
    }
    for (int i = 0; i < kCutouts; ++i) {
        if (float(i) >= uCutN) {
            break;
        }
        float rho = uCutR[i];
        float c   = hud_box(abs(p - uCut[i].xy), uCut[i].zw - vec2(rho)) - rho;
        d         = -hud_smin(-d, c, k);
    }
    float n = uSegments.x;
    if (n > 1.5) {
        float g = 2.0 * hw / n;
        float t = (p.x + hw) / g;
        float i = floor(t + 0.5);
        if (i > 0.5 && i < n - 0.5) {
            float gap = uSegments.y / 2.0 - abs(t - i) * g;
            d         = -hud_smin(-d, -gap, k / 2.0);
        }
    }
    if (uWobble.x > 0.0) {
        vec2 q = p / max(uWobble.y, 1.0) + vec2(uTime * uWobble.z, -0.7 * uTime * uWobble.z);
        d += 2.0 * uWobble.x * (hud_fbm(q) - 0.47);
    }
    return d;
}

// The twenty procedural surfaces a shape's look can name, by their index in the surface list (1 to 20):
// each gives the pixel's base colour, a normal tilt, a gloss, a metal factor, an emissive colour, an alpha
// factor and a refraction factor, which the shape shader then lights. Needs hud_shape.glsl first.

struct HudSurface {
    vec3  base;
    vec2  tilt;
    float gloss;
    float metal;
    vec3  emissive;
    float alpha;
    float refraction;
};

// Cell noise on c: the squared distances to the nearest and second nearest feature points of the 3 x 3
// cells around, and the nearest point's cell-space position (the feature id).
void hud_cells(vec2 c, out float f1, out float f2, out vec2 id) {
    vec2 i = floor(c);
    vec2 f = fract(c);
    f1     = 8.0;
    f2     = 8.0;
    id     = i;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec2  o  = vec2(float(x), float(y));
            float h  = hud_hash(i + o);
            vec2  pt = o + vec2(h, hud_hash(i + o + vec2(13.7 * h + 7.1, 3.3)));
            vec2  r  = pt - f;
            float dd = dot(r, r);
            if (dd < f1) {
                f2 = f1;
                f1 = dd;
                id = i + pt;
            } else if (dd < f2) {
                f2 = dd;
            }
        }
    }
}

// The plates of "armor": the cell split up to three times, its bevelled seams, vents and rivets.
void hud_armor(vec2 s, vec3 Ka, vec3 Kb, vec3 Kc, float det, inout HudSurface o) {
    vec2 cell = vec2(120.0, 72.0);
    vec2 id   = floor(s / cell);
    vec2 f    = fract(s / cell) * cell;
    vec2 lo   = vec2(0.0);
    vec2 hi   = cell;
    for (int pass = 0; pass < 3; ++pass) {
        vec2 z = hi - lo;
        if (pass >= 1 && hud_hash(id + vec2(1.7 * float(pass), 9.2)) < 0.3) {
            break;
        }
        if (z.x < 22.0 && z.y < 22.0) {
            break;
        }
        bool across = z.x > 1.25 * z.y ? true
                      : z.y > 1.25 * z.x ? false
                                         : hud_hash(id + vec2(4.3, 2.1 * float(pass))) >= 0.5;
        float at    = 0.3 + 0.4 * hud_hash(id + vec2(7.7, 3.3 * float(pass)));
        if (across) {
            float cut = lo.x + at * z.x;
            if (f.x < cut) {
                hi.x = cut;
                id   = 1.31 * id + vec2(0.17, 0.53);
            } else {
                lo.x = cut;
                id   = 1.27 * id + vec2(0.71, 0.29);
            }
        } else {
            float cut = lo.y + at * z.y;
            if (f.y < cut) {
                hi.y = cut;
                id   = 1.13 * id + vec2(0.37, 0.91);
            } else {
                lo.y = cut;
                id   = 1.41 * id + vec2(0.53, 0.11);
            }
        }
    }
    vec2  z  = hi - lo;
    float ex = min(f.x - lo.x, hi.x - f.x);
    float ey = min(f.y - lo.y, hi.y - f.y);
    float e  = min(ex, ey);
    vec3  base =
        mix(Kb, Ka, 0.5 + 0.5 * hud_hash(id + vec2(5.1, 2.7))) * (0.95 + 0.1 * hud_fbm(0.06 * s) * det);
    vec2 v = ex < ey ? vec2(f.x - lo.x < hi.x - f.x ? -1.0 : 1.0, 0.0)
                     : vec2(0.0, f.y - lo.y < hi.y - f.y ? -1.0 : 1.0);
    vec2 tilt = -v * exp(-max(e - 0.6, 0.0) / 1.1) * 0.85 * det;
    if (hud_hash(id + vec2(8.8, 4.4)) < 0.07 && z.x > 34.0 && z.y > 18.0) {
        float inside = ex >= 7.0 && ey >= 5.0 ? 1.0 : 0.0;
        float nu     = fract((f.y - lo.y) / 3.6);
        float slot   = hud_ss(0.58, 0.66, nu) * (1.0 - hud_ss(0.9, 0.98, nu)) * inside;
        base         = mix(base, Kc, 0.85 * slot);
        tilt += vec2(0.0, 0.8 * (nu - 0.5)) * (1.0 - slot) * inside * det;
    }
    if (z.x > 26.0 && z.y > 18.0) {
        vec2  near = vec2(f.x - lo.x < hi.x - f.x ? lo.x + 4.5 : hi.x - 4.5,
                          f.y - lo.y < hi.y - f.y ? lo.y + 4.5 : hi.y - 4.5);
        vec2  r    = f - near;
        float rho  = 1.0 - hud_ss(1.5, 2.1, length(r));
        tilt += 0.35 * r * rho;
        base       = mix(base, 1.25 * Ka, 0.55 * rho);
        float hex  = max(dot(abs(r) / 1.3, vec2(0.8660254, 0.5)), abs(r.y) / 1.3);
        base       = mix(base, Kc, (1.0 - hud_ss(0.42, 0.55, hex)) * rho);
    }
    o.base  = mix(base, Kc, 0.92 * (1.0 - hud_ss(0.6, 1.3, e)));
    o.tilt  = tilt;
    o.metal = 1.0;
}

HudSurface hud_surface(int index, vec2 s, vec2 u, float depth) {
    vec3  Ka  = uSurfA.rgb;
    vec3  Kb  = uSurfB.rgb;
    vec3  Kc  = uSurfC.rgb;
    float Kca = uSurfC.a;
    float g   = uSurfP.x;
    float det = uSurfP.z;
    float t   = uTime * uSurfP.w;
    float x = s.x, y = s.y;
    HudSurface o;
    o.base       = Ka;
    o.tilt       = vec2(0.0);
    o.gloss      = g;
    o.metal      = 0.0;
    o.emissive   = vec3(0.0);
    o.alpha      = 1.0;
    o.refraction = 0.0;
    if (index == 1) {  // brushed
        float N = 0.6 * hud_vn(vec2(0.04 * x, 1.6 * y)) + 0.4 * hud_vn(vec2(0.15 * x, 5.0 * y));
        o.base  = mix(Kb, Ka, 0.55 + 0.45 * N);
        o.tilt  = vec2(0.0, 0.35 * (N - 0.5) * det);
        o.metal = 1.0;
    } else if (index == 2) {  // gunmetal
        o.base  = mix(Kb, Ka, hud_fbm(0.08 * s)) * (0.92 + 0.16 * hud_hash(floor(1.5 * s)) * det);
        o.metal = 1.0;
    } else if (index == 3 || index == 4) {  // painted, hazard
        vec3  paint = index == 4 && fract((x + y) / 28.0) >= 0.5 ? Kc : Ka;
        float wear  = uSurfP.y;
        float w     = hud_fbm(0.06 * s) + 0.55 * (1.0 - hud_clamp01(depth / 14.0));
        float m     = hud_ss(1.02 - 0.6 * wear, 1.08 - 0.6 * wear, w);
        if (hud_vn(vec2(0.6 * x, 0.05 * y)) >= 0.985) {
            m = max(m, wear);
        }
        o.base  = mix(paint * (0.9 + 0.2 * hud_fbm(0.3 * s) * det), Kb, m);
        o.gloss = mix(0.4 * g, g, m);
        o.metal = m;
    } else if (index == 5) {  // chrome
        float tau = 0.9 * u.y - 0.12 * sin(5.0 * u.x);
        float k   = (tau - 0.5) / 0.015;
        o.base    = mix(Ka, Kb, hud_ss(0.42, 0.5, tau)) + 0.6 * exp(-k * k);
        o.metal   = 1.0;
    } else if (index == 6) {  // polished
        o.base  = mix(Kb, Ka, 0.5 + 0.5 * sin(1.6 * kPi * u.y + 2.0 * u.x)) * (0.95 + 0.1 * hud_vn(0.5 * s) * det);
        o.metal = 1.0;
    } else if (index == 7) {  // carbon
        vec2  c = s / 6.0;
        vec2  i = floor(c);
        vec2  f = fract(c);
        float v;
        if (fract((i.x + i.y) / 2.0) > 0.25) {
            v      = f.x;
            o.tilt = vec2(0.6 * (f.x - 0.5) * det, 0.0);
        } else {
            v      = f.y;
            o.tilt = vec2(0.0, 0.6 * (f.y - 0.5) * det);
        }
        o.base = mix(Kb, Ka, 0.35 + 0.4 * (0.5 + 0.5 * sin(6.0 * kPi * v)) * det);
    } else if (index == 8) {  // polymer
        o.base = Ka * (0.95 + 0.1 * hud_vn(0.8 * s) * det);
    } else if (index == 9) {  // chitin
        float f1, f2;
        vec2  id;
        hud_cells(s / 22.0, f1, f2, id);
        float e = sqrt(f2) - sqrt(f1);
        float h = hud_hash(floor(9.0 * id));
        float r = hud_ss(0.03, 0.09, e) * (1.0 - hud_ss(0.09, 0.3, e));
        o.base  = mix(Kc, mix(Ka * (0.8 + 0.4 * h), Kb, 0.6 * r), hud_ss(0.0, 0.04, e));
        o.tilt  = 1.4 * (s / 22.0 - id) * det;
        o.gloss = g * (0.5 + r);
    } else if (index == 10) {  // membrane
        float n1     = hud_fbm(0.05 * s + vec2(0.05 * t, 0.0));
        float n2     = hud_fbm(0.12 * s - vec2(0.0, 0.03 * t));
        o.base       = mix(Kb, Ka, n1);
        o.tilt       = 1.2 * vec2(n1 - n2, n2 - 0.5) * det;
        o.alpha      = 0.78 + 0.2 * n1;
        o.refraction = 10.0;
    } else if (index == 11) {  // flesh
        float n1    = hud_fbm(0.04 * s);
        float n2    = hud_fbm(0.025 * s + vec2(3.1, 7.7));
        float v     = 1.0 - hud_ss(0.0, 0.035, abs(n2 - 0.47));
        float pulse = 0.5 + 0.5 * sin(2.4 * t);
        o.base      = mix(Ka * (0.8 + 0.4 * n1), Kb, v * (0.7 + 0.3 * pulse)) * (0.92 + 0.08 * pulse);
        o.emissive  = Kc * Kca * v * pulse * 0.4 * det;
        o.tilt      = 0.6 * vec2(n1 - 0.5, 0.5 - n1) * det;
    } else if (index == 12) {  // sacs
        float f1, f2;
        vec2  id;
        hud_cells(s / 30.0, f1, f2, id);
        float d1    = sqrt(f1);
        float h     = hud_hash(floor(7.0 * id));
        float sac   = 1.0 - hud_ss(0.22 + 0.12 * h, 0.28 + 0.12 * h, d1);
        float pulse = 0.55 + 0.45 * sin(1.7 * t + 2.0 * kPi * h);
        o.base      = mix(mix(Ka, Kb, hud_fbm(0.05 * s)), 0.6 * Kc, sac);
        o.emissive  = Kc * Kca * sac * pulse * (1.0 - 0.6 * d1 / (0.28 + 0.12 * h)) * det;
        o.tilt      = 1.5 * (s / 30.0 - id) * sac;
    } else if (index == 13) {  // crystal
        float f1, f2;
        vec2  id;
        hud_cells(s / 26.0, f1, f2, id);
        float e      = sqrt(f2) - sqrt(f1);
        float h      = hud_hash(floor(5.0 * id + 0.5));
        vec2  facet  = vec2(hud_hash(3.1 * id), hud_hash(7.3 * id)) - vec2(0.5);
        o.tilt       = 1.4 * facet * det;
        o.base       = mix(Kb, Ka, 0.4 + 0.6 * h);
        float z      = hud_clamp01(1.25 * hud_vn(0.08 * s + 4.0 * facet + vec2(0.6 * t, -0.4 * t)));
        o.emissive   = Kc * Kca * (1.2 * z * z * z * z + 0.25 * (1.0 - hud_ss(0.0, 0.05, e)));
        o.refraction = 24.0;
    } else if (index == 14) {  // filigree
        vec2  c = s / 34.0;
        float a = abs(sin(kPi * (c.x + 0.3 * sin(kPi * c.y))));
        float b = abs(sin(kPi * (c.y + 0.3 * sin(kPi * c.x))));
        float m = max(1.0 - hud_ss(0.05, 0.12, a), 1.0 - hud_ss(0.05, 0.12, b)) * det;
        o.base  = mix(Kb, Ka, m);
        o.gloss = mix(0.6 * g, g, m);
        o.metal = m;
        o.tilt  = 0.3 * vec2(a - b, b - a) * m;
    } else if (index == 15) {  // psionic
        vec2  q    = 0.03 * s;
        float n1   = hud_fbm(q + vec2(0.2 * t, 0.0));
        float n2   = hud_fbm(q + vec2(-0.15 * t, 4.0));
        float n3   = hud_fbm(q + 1.6 * vec2(n1, n2));
        float glow = hud_clamp01(1.4 * n3 - 0.2);
        o.base     = mix(Kb, Ka, n3);
        o.emissive = 1.5 * Kc * Kca * glow * glow * det;
        o.alpha    = 0.6 + 0.4 * n3;
    } else if (index == 16) {  // ceramic
        o.base = mix(Kb, Ka, 0.85 + 0.15 * hud_fbm(0.05 * s));
    } else if (index == 17) {  // machined
        float n1 = hud_vn(vec2(0.05 * x, 2.2 * y));
        float n2 = hud_vn(vec2(0.012 * x, 7.31 * floor(0.025 * y)));
        float n3 = hud_fbm(0.035 * s);
        o.base   = mix(Kb, Ka, hud_clamp01(0.35 + 0.35 * n3 + 0.3 * n1 * det)) * (0.94 + 0.12 * n2 * det);
        o.tilt   = vec2(0.0, 0.22 * (n1 - 0.5) * det);
        o.metal  = 1.0;
    } else if (index == 18) {  // cerakote
        float h = hud_hash(floor(1.2 * s));
        float N = hud_fbm(0.11 * s);
        o.base  = mix(Kb, Ka, 0.5 + 0.5 * N) * (0.95 + 0.1 * h * det);
        o.tilt  = 0.25 * vec2(N - 0.47, 0.47 - hud_fbm(0.11 * s + vec2(4.1, 2.3))) * det;
    } else if (index == 19) {  // forged
        float f1, f2;
        vec2  id;
        hud_cells(s / 9.0 + vec2(1.2 * hud_fbm(0.04 * s), 0.0), f1, f2, id);
        float e     = sqrt(f2) - sqrt(f1);
        float h     = hud_hash(floor(13.0 * id));
        vec2  facet = vec2(hud_hash(2.9 * id), hud_hash(5.3 * id)) - vec2(0.5);
        o.base      = mix(Kb, Ka, 0.3 + 0.7 * h * det) * (0.85 + 0.15 * hud_ss(0.0, 0.06, e));
        o.tilt      = 0.32 * facet * det;
        o.gloss     = g * (0.7 + 0.3 * h);
    } else if (index == 20) {  // armor
        hud_armor(s, Ka, Kb, Kc, det, o);
    }
    return o;
}

#version 450
#extension GL_GOOGLE_include_directive : require
// A shape layer, every pixel worked out from the signed distance to its outline and its look: the fill, the
// bevel's profile, panel lines, a pattern, scratches, a procedural surface and its lighting, glass over the
// blurred backdrop, wear, seams, bolts, an inlay, the inner shadow, the rim, glows, scan lines, holo, the
// stroke, an energy edge, the outer glow and a reveal. Each step runs only when its property asks for it.
#include "hud_shape.glsl"
#include "hud_surfaces.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

// The band where v runs from a to b, its edges softened over `soft`.
float band(float a, float b, float v, float soft) {
    return hud_ss(a - soft / 2.0, a + soft / 2.0, v) - hud_ss(b - soft / 2.0, b + soft / 2.0, v);
}

// The place along the outline of the point nearest to p (x) and the outline's whole length (y).
vec2 outline_place(vec2 p) {
    float hw = uHalf.x, hh = uHalf.y;
    if (uPathN > 0.5) {
        float least = 1e8, at = 0.0, run = 0.0;
        for (int i = 0; i < kPathEdges; ++i) {
            if (float(i) >= uPathN) {
                break;
            }
            vec2  e   = uPath[i].zw - uPath[i].xy;
            vec2  w   = p - uPath[i].xy;
            float len = length(e);
            float h   = clamp(dot(w, e) / max(dot(e, e), 1e-6), 0.0, 1.0);
            vec2  off = w - e * h;
            float dd  = dot(off, off);
            if (dd < least) {
                least = dd;
                at    = run + h * len;
            }
            run += len;
        }
        return vec2(at, run);
    }
    float t = p.y < 0.0 ? hw + p.x : 3.0 * hw + 2.0 * hh - p.x;
    if (abs(p.x) - hw > abs(p.y) - hh) {
        t = p.x > 0.0 ? 2.0 * hw + hh + p.y : 4.0 * hw + 3.0 * hh - p.y;
    }
    return vec2(t, 4.0 * (hw + hh));
}

float clamp01(float x) {
    return clamp(x, 0.0, 1.0);
}

void main() {
    float hw = uHalf.x, hh = uHalf.y, px = uPx;
    vec2  l  = uLightFrom;
    vec2  p  = hud_point(vUv);

    // 1. Base values.
    float d     = hud_distance(p);
    float cov   = clamp01(0.5 - d / px);
    float depth = max(-d, 0.0);
    vec2  grad  = vec2(hud_distance(p + vec2(0.5, 0.0)) - hud_distance(p - vec2(0.5, 0.0)),
                       hud_distance(p + vec2(0.0, 0.5)) - hud_distance(p - vec2(0.0, 0.5)));
    vec2  n     = grad / max(length(grad), 1e-4);
    vec2  u     = (p + uHalf) / max(2.0 * uHalf, vec2(1e-4));
    vec2  W     = uOrigin + p + uHalf;
    float ndl   = dot(n, l);
    vec3  L     = normalize(vec3(l, 0.9));

    // 2. Fill: equally spaced stops along the fill's direction.
    float t    = clamp01(dot(u - vec2(0.5), uFillDir) + 0.5) * max(uFillN - 1.0, 1.0);
    vec4  fill = uFill[0];
    for (int i = 1; i < 4; ++i) {
        if (float(i) >= uFillN) {
            break;
        }
        fill = mix(fill, uFill[i], clamp01(t - float(i - 1)));
    }
    vec3  C = fill.rgb;
    float A = fill.a;

    // 3. Profile: the slope S, the groove's darkening G and the crease E.
    float S = 0.0, G = 0.0, E = 0.0;
    float rw      = max(uRimWidth, px);
    int   profile = int(uProfile.x + 0.5);
    if (uBevel > 0.0) {
        float b = max(uBevel, 0.001);
        if (profile == 5) {
            S = 1.2 * band(-1.0, b, depth, px);
            E = exp(-abs(depth - b) / rw);
        } else if (profile == 1) {
            float N = max(uProfile.y, 1.0);
            float a = b / N;
            float v = depth / a;
            float f = fract(v);
            float z = 1.0 - hud_ss(N - px / a, N, v);
            S       = 1.5 * (1.0 - hud_ss(0.45 - px / a, 0.45, f)) * z;
            G       = 0.35 * hud_ss(0.75, 1.0, f) * z;
            E       = v <= N ? exp(-abs(f - 0.45) * a / rw) : 0.0;
        } else if (profile == 2) {
            S = 1.8 * band(-1.0, 0.35 * b, depth, px) + 0.45 * band(0.35 * b, b, depth, px);
            E = max(exp(-abs(depth - 0.35 * b) / rw), 0.7 * exp(-abs(depth - b) / rw));
        } else if (profile == 3) {
            S = 1.3 * band(-1.0, 0.45 * b, depth, px) - band(0.45 * b, b, depth, px);
            G = 0.35 * band(0.75 * b, 1.15 * b, depth, px);
            E = exp(-abs(depth - 0.45 * b) / rw);
        } else {
            S = 1.0 - hud_ss(0.0, b, depth);
            E = exp(-abs(depth - b) / rw);
        }
    }
    if (profile == 4) {
        float w = max(uProfile.w, 0.5);
        float v = (depth - uProfile.z) / w;
        float s = px / w;
        S += -1.4 * band(0.0, 0.5, v, s) + 1.4 * band(0.5, 1.0, v, s);
        G += 0.45 * band(0.0, 1.0, v, s) * (1.0 - abs(2.0 * v - 1.0));
        E = max(E, 0.8 * max(exp(-abs(depth - uProfile.z) / rw), exp(-abs(depth - uProfile.z - w) / rw)));
    }

    // 4. Panel lines.
    for (int i = 0; i < 4; ++i) {
        if (float(i) >= uPanel.x) {
            break;
        }
        float w = max(uPanel.w, 0.3);
        float a = uPanel.y + float(i) * (uPanel.z + w);
        float v = (depth - a) / w;
        float s = px / w;
        S += -1.6 * band(0.0, 0.5, v, s) + 1.6 * band(0.5, 1.0, v, s);
        G += 0.5 * band(0.0, 1.0, v, s);
        E = max(E, 0.8 * exp(-abs(depth - a - w) / rw));
    }
    G = clamp01(G);

    // 5. Pattern: a tilt of the normal and a shade.
    vec2  patTilt = vec2(0.0);
    float shade   = 1.0;
    int   pattern = int(uPattern.x + 0.5);
    if (pattern != 0 && depth >= uPattern.w) {
        float sigma = max(uPattern.y, 1.0);
        float al    = uPattern2.x * kPi / 180.0;
        float ca = cos(al), sa = sin(al);
        vec2  r     = vec2(p.x * ca + p.y * sa, -p.x * sa + p.y * ca);
        float wall  = clamp(uPattern2.y, 0.05, 0.9);
        float eps   = px / sigma;
        float D     = uPattern.z;
        float inner = 0.5 - wall / 2.0;
        if (pattern == 1) {
            vec2  q     = r / sigma;
            vec2  cell  = vec2(1.7320508, 1.0);
            vec2  h1    = q - cell * floor(q / cell + 0.5);
            vec2  q2    = q - vec2(0.8660254, 0.5);
            vec2  h2    = q2 - cell * floor(q2 / cell + 0.5);
            vec2  h     = dot(h1, h1) < dot(h2, h2) ? h1 : h2;
            float eta   = max(dot(abs(h), vec2(0.8660254, 0.5)), abs(h.y));
            float c     = 1.0 - hud_ss(inner - eps, inner, eta);
            vec2  dir   = h / max(length(h), 1e-4);
            float lip   = hud_ss(0.38 - wall / 2.0, inner, eta);
            patTilt     = dir * 0.9 * (eta - 0.5) / (wall / 2.0) * hud_ss(inner - eps, inner, eta) - dir * 1.2 * lip * c;
            shade       = mix(1.0, mix(0.08, 0.5, lip * c), c * D);
        } else if (pattern == 2) {
            float f = fract(r.y / sigma);
            float c = hud_ss(1.0 - wall - eps, 1.0 - wall, f) * hud_ss(0.0, eps, 1.0 - f);
            float v = f / (1.0 - wall);
            patTilt = vec2(-sa, ca) * 1.6 * (v - 0.5) * (1.0 - c);
            shade   = mix(1.0, 0.07, c * D) * mix(1.0, 0.75, hud_ss(0.75, 1.0, v) * (1.0 - c));
        } else if (pattern == 3) {
            vec2  f  = fract(r / sigma) - vec2(0.5);
            float lf = length(f);
            float c  = 1.0 - hud_ss(inner - eps, inner, lf);
            patTilt  = -f / max(lf, 1e-4) * 1.2 * hud_ss(0.4 - wall / 2.0, inner, lf) * c;
            shade    = mix(1.0, 0.1, c * D);
        }
        float phi = hud_ss(uPattern.w, uPattern.w + px, depth);
        patTilt *= phi;
        shade = mix(1.0, shade, phi);
    }

    // 6. Scratches.
    float scratch = 0.0;
    if (uScratch.x > 0.0) {
        float sigma = max(uScratch.y, 4.0);
        vec2  q     = p / sigma;
        vec2  base  = floor(q);
        float most  = 0.0;
        for (int y = -1; y <= 1; ++y) {
            for (int x = -1; x <= 1; ++x) {
                vec2  c  = base + vec2(float(x), float(y));
                float h0 = hud_hash(c + vec2(7.7, 1.3));
                if (h0 > 0.55) {
                    continue;
                }
                float hc     = hud_hash(c);
                vec2  centre = c + vec2(hc, hud_hash(c + vec2(13.7 * hc + 7.1, 3.3)));
                float angle  = (uScratch.z + 2.0 * (hud_hash(1.7 * c + vec2(3.0, 9.0)) - 0.5) * uScratch.w) * kPi / 180.0;
                vec2  v      = vec2(cos(angle), sin(angle));
                float lambda = 0.35 + 0.6 * hud_hash(c + vec2(2.1, 5.5));
                float width  = 0.25 + 0.35 * h0;
                vec2  w      = q - centre;
                float along  = clamp(dot(w, v), -lambda, lambda);
                float dist   = length(w - v * along) * sigma;
                float value  = (1.0 - hud_ss(width / 2.0, width / 2.0 + px, dist)) * (1.0 - abs(along) / lambda) * (0.5 + h0);
                most         = max(most, value);
            }
        }
        scratch = clamp01(most) * uScratch.x;
    }

    // 7. Surface and its lighting.
    vec2 glassOffset = vec2(0.0);
    bool surfaced    = uSurf > 0.5;
    if (surfaced) {
        vec2       sp   = (uMirror > 0.5 ? vec2(abs(p.x), p.y) : p) / max(uSurfScale, 0.05);
        HudSurface surf = hud_surface(int(uSurf + 0.5), sp, u, depth);
        vec3       M    = normalize(vec3(n * 1.6 * S * uBevelStrength + surf.tilt + patTilt, 1.0));
        float      diff = clamp01(dot(M, L));
        float      highlight = pow(clamp01(reflect(-L, M).z), 6.0 + 60.0 * surf.gloss) * surf.gloss;
        vec3       H    = mix(uHighlight.rgb, surf.base, surf.metal) * uHighlight.a;
        float      rel  = uRelief.x;
        vec3 colour = surf.base * max(0.88 + (0.38 * (1.0 - G) + 0.75 * diff - 0.88) * rel, 0.0) * shade +
                      1.4 * H * highlight * shade * rel + surf.emissive;
        if (uSheen.x > 0.0) {
            float zeta = M.z;
            vec2  v    = vec2(2.0 * zeta * M.x, 2.0 * zeta * M.y);
            float s1   = hud_ss(0.05, 0.5, dot(v, l)) * (0.35 + 0.65 * (1.0 - zeta));
            float s2   = clamp01(0.5 + 1.1 * dot(u - vec2(0.5), l));
            colour += uSheenColor.rgb * uSheenColor.a * uSheen.x * (0.9 * s1 + 0.2 * s2 * s2) *
                      mix(0.45, 1.0, surf.metal) * shade;
        }
        C           = colour;
        A           = A * surf.alpha;
        glassOffset = surf.tilt * surf.refraction;
    }

    // 8. Glass over the blurred backdrop, which spans the screen.
    if (uGlass > 0.0) {
        vec3  g   = texture(uBack, (W + glassOffset) / uScreen).rgb;
        g         = mix(g, uGlassTint.rgb, uGlassTint.a);
        g += (hud_hash(floor(W / px)) - 0.5) * uGlassNoise;
        float tau = u.x + 0.55 * u.y;
        float k1  = (tau - 0.3) / 0.07;
        float k2  = (tau - 0.43) / 0.018;
        g += uGlassStreak * (0.5 * exp(-k1 * k1) + 0.35 * exp(-k2 * k2));
        C = mix(C, mix(g, C, A), uGlass);
        A = mix(A, 1.0, uGlass);
    }

    // 9. The plain relief of a shape without a surface.
    if (!surfaced) {
        float lit = (ndl * S * uBevelStrength + 0.5 * dot(patTilt, l)) * uRelief.x;
        C         = (C + uHighlight.rgb * uHighlight.a * max(lit, 0.0) - 0.8 * C * max(-lit, 0.0)) * (1.0 - G) * shade;
    }

    // 10. Scratches.
    if (scratch > 0.0 && d <= 0.0) {
        C = mix(C, 0.6 * C + 0.55 * uHighlight.rgb * uHighlight.a, scratch);
    }

    // 11. Edge wear.
    if (uWear.x > 0.0 && d < 0.0) {
        float e  = max(exp(-depth / max(uWear.y, 0.3)), 0.7 * E);
        float nu = 0.75 * hud_fbm(0.07 * p + vec2(5.3, 1.7)) + 0.25 * hud_vn(0.9 * p) + 0.25;
        float w  = hud_ss(0.0, 0.12, e * nu - 0.75 * (1.0 - uWear.x));
        C = mix(C, uWearColor.rgb * (0.5 + 0.5 * clamp01(0.5 * ndl + 0.5)), 0.85 * w * uWearColor.a);
    }

    // 12. Seams.
    if (uSeams.x > 0.0 && depth > uBevel) {
        float s    = uSeams.x;
        float a    = uSeams.w * kPi / 180.0;
        vec2  dir  = vec2(cos(a), sin(a));
        float ts   = dot(p, dir);
        float o    = ts - (floor(ts / s) + 0.5) * s;
        float w    = uSeams.y / 2.0;
        float line = 1.0 - hud_ss(w, w + px, abs(o));
        float side = sign(dot(l, dir));
        float k    = (o + side * (w + 0.8)) / 0.7;
        C = C * (1.0 - 0.6 * line * uSeams.z) + 0.25 * uHighlight.rgb * exp(-k * k) * uSeams.z * (1.0 - line);
    }

    // 13. Bolts along the outline.
    vec2 place = vec2(0.0);
    if ((uBolts.x > 0.0 && d < 0.0) || uEnergy > 0.0) {
        place = outline_place(p);
    }
    if (uBolts.x > 0.0 && d < 0.0) {
        float rho   = uBolts.x;
        float s     = max(uBolts.z, 8.0);
        float c     = place.x - (floor(place.x / s) + 0.5) * s;
        vec2  q     = vec2(c, depth - uBolts.y);
        int   style = int(uBolts.w + 0.5);
        float b     = style == 0 ? length(q) - rho
                                 : (max(dot(abs(q) / (2.0 * rho), vec2(0.8660254, 0.5)), abs(q.y) / (2.0 * rho)) - 0.5) * 2.0 * rho;
        vec2  o     = 0.9 * (vec2(-n.y, n.x) * c - n * (depth - uBolts.y)) / rho;
        vec3  bn    = style == 0 ? normalize(vec3(o, 0.6))
                                 : normalize(vec3(o * (1.6 / 0.9) * hud_ss(0.6, 0.95, clamp01(1.0 + b / rho)), 1.0));
        float lb    = clamp01(dot(bn, L));
        float kappa = clamp01(0.5 - b / px);
        float mb    = max(b, 0.0);
        C           = C * (1.0 - 0.45 * exp(-mb * mb / 1.44) * (1.0 - kappa));
        C           = mix(C, uBoltColor.rgb * (0.35 + 0.9 * lb) + 0.6 * pow(lb, 12.0), kappa * uBoltColor.a);
        if (style == 2) {
            float inner = max(dot(abs(q), vec2(0.8660254, 0.5)), abs(q.y)) - 0.45 * rho;
            C           = mix(C, 0.12 * C, clamp01(0.5 - inner / px) * kappa);
        }
    }

    // 14. Inlay.
    if (uInlay.x > 0.0 && d < 0.0) {
        float w    = uInlay.x;
        float ti   = abs(depth - uInlay.y);
        float line = 1.0 - hud_ss(w / 2.0, w / 2.0 + px, ti);
        float lit  = clamp01(ndl);
        C = mix(C, uInlayColor.rgb * (0.7 + 0.6 * clamp01(0.5 * ndl + 0.5)) + 0.4 * lit * lit * lit * lit,
                line * uInlayColor.a);
        C += 0.5 * uInlayColor.rgb * uInlay.z * exp(-ti / 3.0);
    }

    // 15. Inner shadow.
    if (uInnerShadow > 0.0) {
        float r  = uInnerShadow;
        float ds = hud_distance(p + l * r);
        C *= 1.0 - hud_ss(-0.6 * r, 0.6 * r, ds) * uInnerShadowStrength;
    }

    // 16. Rim and crest.
    if (uRim > 0.0) {
        C += uRimColor.rgb * uRimColor.a * exp(-depth / max(uRimWidth, 0.01)) * (0.35 + 0.65 * clamp01(ndl)) * uRim;
    }
    if (uRelief.y > 0.0 && d < 0.0) {
        C += uRimColor.rgb * uRimColor.a * E * uRelief.y * (0.35 + 0.65 * clamp01(ndl));
    }

    // 17. Inner glow.
    if (uInnerGlow.a > 0.0) {
        C += uInnerGlow.rgb * uInnerGlow.a * exp(-depth / max(uInnerGlowSize, 0.01));
    }

    // 18. Scan lines scrolling down the screen at 18 units a second.
    if (uLines > 0.0) {
        C *= 1.0 - 0.6 * uLines * (0.5 + 0.5 * sin(2.0 * kPi * (W.y + 18.0 * uTime) / max(uLineSpacing, 1.0)));
    }

    // 19. Holo.
    if (uHolo > 0.0) {
        float k       = (fract(0.8 * u.x + 0.35 * u.y - 0.12 * uTime) - 0.5) / 0.09;
        vec3  rainbow = 0.5 + 0.5 * cos(2.0 * kPi * (1.3 * u.x + 0.25 * uTime + vec3(0.0, 0.33, 0.67)));
        C += exp(-k * k) * rainbow * uHolo;
    }

    // 20. Stroke: a band of the line's width inside the outline.
    if (uLine > 0.0 && uStroke.a > 0.0) {
        float sigma = abs(d + uLine / 2.0) - uLine / 2.0;
        float kappa = clamp01(0.5 - sigma / px) * uStroke.a;
        C           = mix(C, uStroke.rgb, kappa);
        A           = max(A, kappa);
    }

    // 21. Energy: whole waves around the outline, so that no seam shows where it closes.
    vec3  O = vec3(0.0);
    float Q = 0.0;
    if (uEnergy > 0.0) {
        float P     = max(place.y, 1e-4);
        float k1    = max(1.0, floor(0.09 * P / (2.0 * kPi) + 0.5));
        float k2    = max(1.0, floor(0.023 * P / (2.0 * kPi) + 0.5));
        float pulse = 0.55 + 0.45 * sin(2.0 * kPi * k1 * place.x / P - 7.0 * uTime) *
                                 sin(2.0 * kPi * k2 * place.x / P + 2.3 * uTime);
        float e     = exp(-abs(d) / max(uEnergyWidth, 0.01)) * pulse * uEnergy;
        vec3  glow  = uEnergyColor.rgb * uEnergyColor.a * e;
        C += glow;
        O = glow;
        Q = max(0.0, e * uEnergyColor.a);
    }

    // 22. Outer glow.
    if (uOuterGlow.a > 0.0) {
        float g = exp(-max(d, 0.0) / max(uOuterGlowSize, 0.01)) * uOuterGlow.a;
        O += uOuterGlow.rgb * g;
        Q = max(Q, g);
    }

    // 23. Reveal.
    if (uReveal < 0.999) {
        float v     = uRevealKind > 0.5 ? 1.8 * abs(u.x - 0.5) + 0.08 * hud_vn(vec2(40.0 * u.y, 6.0 * uTime))
                                        : 0.65 * length(p / max(uHalf, vec2(1e-4))) +
                                          0.5 * (hud_fbm(0.03 * p + vec2(3.0)) - 0.47);
        float R     = 1.35 * uReveal;
        float shown = 1.0 - hud_ss(R - 0.16, R - 0.1, v);
        float k     = (v - R + 0.13) / 0.035;
        float edge  = exp(-k * k);
        vec3  K     = uRevealColor.rgb * uRevealColor.a * edge;
        C += 1.5 * K;
        O = (O + K * shown) * shown;
        A = A * max(shown, edge * uRevealColor.a);
        Q = Q * shown;
    }

    // 24. Premultiplied: outside the outline only the energy edge and the outer glow show.
    float alpha = A * cov;
    oColour     = vec4(C * alpha + O * (1.0 - cov), clamp01(alpha + clamp01(Q) * (1.0 - cov)));
}

// The planet's noise: a lattice hash, value noise, fractal sums of 3 and 5 octaves and crater cells. Shared
// by PSPlanet and the tests' probe of it, so that both run the very same code.

float planet_hash(vec3 c) {
    vec3 p = fract(c * 0.3183099 + 0.1) * 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

// smoothstep written out, so that a falling edge (edge0 > edge1) is defined as well.
float planet_step(float edge0, float edge1, float x) {
    float t = clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float planet_vn(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    vec3 u = f * f * (3.0 - 2.0 * f);
    float a = mix(planet_hash(i), planet_hash(i + vec3(1, 0, 0)), u.x);
    float b = mix(planet_hash(i + vec3(0, 1, 0)), planet_hash(i + vec3(1, 1, 0)), u.x);
    float c = mix(planet_hash(i + vec3(0, 0, 1)), planet_hash(i + vec3(1, 0, 1)), u.x);
    float d = mix(planet_hash(i + vec3(0, 1, 1)), planet_hash(i + vec3(1, 1, 1)), u.x);
    return mix(mix(a, b, u.y), mix(c, d, u.y), u.z);
}

// A fractal sum: octave i weighs 0.5^(i + 1), each octave's point the last one's times `scale` plus `shift`.
float planet_fbm(vec3 p, int octaves, float scale, float shift) {
    float sum = 0.0;
    float amp = 0.5;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * planet_vn(p);
        p   = p * scale + shift;
        amp *= 0.5;
    }
    return sum;
}

float planet_fbm3(vec3 p) {
    return planet_fbm(p, 3, 2.07, 1.3);
}

float planet_fbm5(vec3 p) {
    return planet_fbm(p, 5, 2.03, 0.7);
}

// Crater floor and rim at p: the nearest of the 27 cells' craters, present in about half the cells.
vec2 planet_craters(vec3 p) {
    vec3  base = floor(p);
    float best = 1e9;
    float id   = 0.0;
    for (int z = -1; z <= 1; ++z) {
        for (int y = -1; y <= 1; ++y) {
            for (int x = -1; x <= 1; ++x) {
                vec3  c = base + vec3(x, y, z);
                vec3  o = vec3(planet_hash(c), planet_hash(c + 19.19), planet_hash(c + 47.31));
                float d = length(p - c - o) / (0.25 + 0.45 * planet_hash(c));
                if (d < best) {
                    best = d;
                    id   = planet_hash(c + 19.19);
                }
            }
        }
    }
    return vec2(1.0 - smoothstep(0.0, 0.85, best),
                smoothstep(0.7, 0.92, best) * (1.0 - smoothstep(0.92, 1.15, best))) *
           step(0.45, id);
}

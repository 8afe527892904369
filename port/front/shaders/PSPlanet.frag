#version 450
#extension GL_GOOGLE_include_directive : require
// The home screen's planet: one procedural picture of the planet (height, seas, land bands, arid parts,
// craters, cities, scars, creep, lava, ice and clouds), up to three moons, an atmosphere and its halo, a
// nebula and two star layers, lit by a sun and an optional second star, with the sun's glare; no texture is
// read. The front end's world fills the parameters every frame.
#include "planet_noise.glsl"

layout(std140, set = 3, binding = 0) readonly buffer PlanetParams {
    vec4 gRes;  // width, height, time, fade
    vec4 gCamPos;
    vec4 gCamFwd;
    vec4 gCamRight;
    vec4 gCamUp;
    vec4 gSun;
    vec4 gSun2;
    vec4 gStar2;
    vec4 gSpin0;
    vec4 gSpin1;
    vec4 gSpin2;
    vec4 gSunScreen;
    vec4 gSeedV;
    vec4 gSea;
    vec4 gDeep;
    vec4 gShallow;
    vec4 gL0;
    vec4 gL1;
    vec4 gL2;
    vec4 gL3;
    vec4 gA0;
    vec4 gA1;
    vec4 gIceCol;
    vec4 gRelief;
    vec4 gCityAt;
    vec4 gCityCol;
    vec4 gCityDay;
    vec4 gScarCol;
    vec4 gCreepCol;
    vec4 gCreepGlow;
    vec4 gLavaCol;
    vec4 gCloud;
    vec4 gCloudCol;
    vec4 gHaze;
    vec4 gAtmo;
    vec4 gStar;
    vec4 gNebA;
    vec4 gNebB;
    vec4 gMoon[3];
    vec4 gMoonCol[3];
    vec4 gMoonGas;
};
layout(location = 0) out vec4 oColour;

// The nearest hit of the ray with a sphere, or -1.
float sphere_hit(vec3 o, vec3 d, vec3 centre, float radius) {
    vec3  oc   = o - centre;
    float b    = dot(oc, d);
    float disc = b * b - (dot(oc, oc) - radius * radius);
    if (disc <= 0.0) {
        return -1.0;
    }
    float s = sqrt(disc);
    float t = -b - s;
    return t > 0.0 ? t : (-b + s > 0.0 ? -b + s : -1.0);
}

vec3 spin(vec3 n) {
    return gSpin0.xyz * n.x + gSpin1.xyz * n.y + gSpin2.xyz * n.z;
}

float height_at(vec3 p) {
    vec3 w    = 1.6 * p;
    vec3 warp = vec3(planet_fbm3(w + 7.0), planet_fbm3(w + 2.0), planet_fbm3(w - 4.0));
    return 0.78 * planet_fbm5(2.1 * p + 1.2 * (warp - 0.5) + 3.1) + 0.26 * planet_fbm3(9.0 * p - 1.3);
}

float clouds_at(vec3 r, float k) {
    vec3 c = (r + vec3(6.0 * gCamFwd.w, 0.0, 0.0) + 0.7 * gSeedV.xyz) * 2.6;
    c.y *= mix(1.0, 7.0, gCloud.y);
    return smoothstep(0.62 - 0.32 * k, 0.86 - 0.30 * k, planet_fbm5(c + 1.6 * planet_fbm3(1.7 * c + 5.0)));
}

vec3 moon_colour(int i, vec3 n, vec3 sun) {
    vec3 colour;
    if (gMoonGas[i] > 0.5) {
        float b = planet_fbm3(vec3(1.4 * n.x, 16.0 * n.y, 1.4 * n.z) + 1.5 * planet_fbm3(n * 3.0));
        colour  = gMoonCol[i].rgb * (0.62 + 0.55 * b);
    } else {
        float w = gMoonCol[i].w;
        vec2  k = planet_craters(n * 5.0 + gMoon[i].xyz);
        float g = planet_fbm3(n * 6.0);
        colour  = gMoonCol[i].rgb * (0.8 + 0.35 * g) * (1.0 - 0.4 * k.x * w) + 0.08 * k.y * w;
    }
    return colour * (sun * (0.01 + 1.1 * max(dot(n, gSun.xyz), 0.0)) + gStar2.rgb * max(dot(n, gSun2.xyz), 0.0));
}

vec3 planet_colour(vec3 n, vec3 dir, vec3 sun, bool star2) {
    vec3  r = spin(n);
    vec3  P = r * gSunScreen.z + gSeedV.xyz;
    vec3  Q = r + gSeedV.xyz;
    float h = height_at(P);
    vec3  tilted = normalize(n + 0.012 * gSun.xyz);
    float h2     = height_at(spin(tilted) * gSunScreen.z + gSeedV.xyz);
    float a      = planet_step(-0.1, 0.4, dot(n, gSun.xyz)) *
              clamp(1.0 + clamp(9.0 * (h2 - h) * gRelief.x, -0.6, 0.6) * step(gSea.x, h), 0.3, 1.6);
    float b = star2 ? planet_step(-0.1, 0.4, dot(n, gSun2.xyz)) : 0.0;

    // Land.
    float m  = planet_fbm3(3.0 * Q + 11.0);
    float s  = max(gSea.x, 0.2);
    float t  = clamp((h - s) / (1.0 - s) * 1.6, 0.0, 1.0);
    vec3  colour;
    if (t < 0.33) {
        colour = mix(gL0.rgb, gL1.rgb, t * 3.0303);
    } else if (t < 0.66) {
        colour = mix(gL1.rgb, gL2.rgb, (t - 0.33) * 3.0303);
    } else {
        colour = mix(gL2.rgb, gL3.rgb, (t - 0.66) * 2.9412);
    }
    colour = mix(colour, mix(gA0.rgb, gA1.rgb, t), smoothstep(0.42, 0.62, m) * gSea.y);
    float strata = 0.0;
    if (gSea.w != 0.0) {
        strata = 0.12 * gSea.w * sin(110.0 * dot(Q, vec3(0.6, 0.2, 0.77)) + 16.0 * planet_fbm3(5.0 * Q)) *
                 smoothstep(0.35, 0.65, planet_fbm3(4.0 * Q - 9.0)) * (1.0 - t);
    }
    colour *= (0.88 + 0.24 * planet_fbm3(40.0 * Q)) * (1.0 + strata);
    if (gIceCol.w > 0.0) {
        vec2 k = planet_craters(7.0 * Q);
        colour *= (1.0 - 0.35 * k.x * gIceCol.w) * (1.0 + 0.12 * k.y * gIceCol.w);
    }
    float wet = 0.0;
    if (h < gSea.x) {
        colour = mix(gDeep.rgb, gShallow.rgb, smoothstep(gSea.x - 0.16, gSea.x, h));
        wet    = 1.0;
    }
    vec3  night = vec3(0.0);
    vec3  glow  = vec3(0.0);
    float gloss = wet;
    if (wet == 0.0 && gRelief.y > 0.0) {
        float c     = gRelief.y;
        float reach = gCityAt.w;
        float focus = reach > 0.0 ? planet_step(reach, 0.25 * reach, length(r - gCityAt.xyz)) : 1.0;
        float city  = focus * smoothstep(0.66 - 0.32 * c, 0.8 - 0.26 * c, planet_fbm3(6.0 * Q + 21.0)) *
                     min(1.0, 1.6 * c);
        colour = mix(colour, gCityDay.rgb * (0.8 + 0.4 * planet_vn(90.0 * Q)), 0.7 * city);
        night += gCityCol.rgb *
                 (smoothstep(0.62, 0.86, planet_vn(260.0 * Q)) + 0.6 * smoothstep(0.7, 0.9, planet_vn(610.0 * Q))) *
                 city * 2.4 * gStar2.w;
    }
    if (wet == 0.0 && gRelief.z > 0.0) {
        float k = gRelief.z;
        float v = max(smoothstep(0.64 - 0.16 * k, 0.72 - 0.12 * k, planet_fbm3(2.4 * Q + 40.0)) * min(1.0, 1.3 * k),
                      planet_craters(3.2 * Q + 9.0).x * k * 0.9);
        colour = mix(colour, gScarCol.rgb * (0.7 + 0.6 * planet_vn(70.0 * Q)), 0.85 * v);
        gloss  = max(wet, v * gSun2.w);
    }
    if (wet == 0.0 && gRelief.w > 0.0) {
        float k    = gRelief.w;
        float c    = smoothstep(0.5, 0.6, planet_fbm3(2.2 * Q + 70.0) + 0.45 * k - 0.2) * min(1.0, 1.6 * k);
        vec3  vein = gCreepGlow.rgb * pow(1.0 - abs(2.0 * planet_fbm3(22.0 * Q + 5.0) - 1.0), 6.0);
        colour     = mix(colour, gCreepCol.rgb * (0.75 + 0.5 * planet_vn(55.0 * Q)) + 0.15 * vein, 0.9 * c);
        night += 1.2 * vein * c;
    }
    if (gLavaCol.w > 0.0) {
        float k = gLavaCol.w;
        float l = (pow(1.0 - abs(2.0 * planet_fbm3(4.0 * Q + 2.0) - 1.0), 8.0) +
                   0.5 * pow(1.0 - abs(2.0 * planet_fbm3(11.0 * Q - 6.0) - 1.0), 12.0)) *
                  smoothstep(0.3, 0.55, planet_fbm3(1.5 * Q + 30.0)) * k;
        colour = mix(colour, 0.45 * gLavaCol.rgb, clamp(l, 0.0, 1.0));
        night += 3.0 * gLavaCol.rgb * l;
        glow = 0.35 * gLavaCol.rgb * l;
    }
    float i        = gSea.z;
    float ice_edge = 0.0;
    if (i > 0.001) {
        ice_edge = smoothstep(1.0 - i, 1.04 - i,
                              abs(r.y) + 0.3 * (m - 0.5) + 0.3 * (planet_fbm3(5.0 * Q - 3.0) - 0.5));
    }
    colour = mix(colour, gIceCol.rgb, ice_edge);
    float cloud = 0.0;
    float shade = 1.0;
    if (gCloud.x > 0.0) {
        cloud = clouds_at(r, gCloud.x);
        shade = 1.0 - 0.5 * clouds_at(spin(normalize(n + 0.02 * gSun.xyz)), gCloud.x);
    }

    // Light.
    float day = planet_step(-0.28, 0.08, max(dot(n, gSun.xyz), dot(n, gSun2.xyz) * (star2 ? 1.0 : 0.0)));
    float rim = 1.0 - max(dot(n, -dir), 0.0);
    vec3  lit = colour * (sun * (0.012 + 1.05 * a * shade) + gStar2.rgb * b * shade) +
               0.6 * sun * pow(max(dot(n, normalize(gSun.xyz - dir)), 0.0), 80.0) * a * (1.0 - cloud) *
                   max(gloss, 0.6 * ice_edge) +
               night * (0.04 + 0.96 * (1.0 - day)) * (1.0 - 0.75 * cloud) + glow * day * (1.0 - 0.6 * cloud);
    lit = mix(lit, gHaze.rgb * (sun * (0.02 + a) + gStar2.rgb * b), gHaze.w * (0.4 + 0.6 * pow(rim, 1.5)));
    lit = mix(lit, gCloudCol.rgb * (0.02 * sun + 1.1 * sun * a + gStar2.rgb * b), clamp(0.92 * cloud, 0.0, 1.0));
    float ns = dot(n, gSun.xyz);
    lit += 0.08 * gAtmo.rgb * vec3(1.0, 0.6, 0.4) * exp(-30.0 * ns * ns) * (1.0 - 0.4 * cloud);
    lit = mix(lit, 1.2 * gAtmo.rgb * sun, 0.75 * pow(rim, 2.6) * smoothstep(-0.35, 0.5, ns) * gCloud.z);
    lit += 0.6 * gAtmo.rgb * pow(rim, 2.6) * smoothstep(-0.35, 0.5, dot(n, gSun2.xyz)) * gCloud.z * gStar2.rgb;
    lit += 1.8 * gAtmo.rgb * pow(rim, 6.0) *
           (sun * pow(max(dot(dir, gSun.xyz), 0.0), 3.0) + gStar2.rgb * pow(max(dot(dir, gSun2.xyz), 0.0), 3.0)) *
           gCloud.z;
    return lit;
}

vec3 star_layer(vec3 dir, float scale, float threshold, bool near) {
    vec3 p = dir * scale;
    vec3 c = floor(p);
    if (planet_hash(c) < threshold) {
        return vec3(0.0);
    }
    float beta   = planet_hash(c + 7.7);
    float tau    = planet_hash(c + 26.89);
    float kappa  = planet_hash(c + 55.01);
    vec3  colour = kappa < 0.18 ? vec3(1.0, 0.8, 0.6) : (kappa > 0.8 ? vec3(0.72, 0.82, 1.0) : vec3(0.92, 0.94, 1.0));
    vec3  at     = 0.25 + 0.5 * vec3(planet_hash(c + 3.1), planet_hash(c + 22.29), planet_hash(c + 50.41));
    float rho    = length(p - c - at);
    float size   = mix(0.4, 0.55, beta);
    float bright = mix(0.45, 1.25, beta * beta);
    vec3  star   = near ? colour * planet_step(size, 0.0, rho) * 0.9 * bright
                        : colour * (planet_step(0.6 * size, 0.0, rho) + 0.3 * exp(-14.0 * rho * rho)) * 1.5 * bright;
    return star * (1.0 - 0.35 * tau * tau * (0.5 + 0.5 * sin(gRes.z * mix(0.25, 1.1, kappa) + 43.9824 * tau)));
}

vec3 halo_light(vec3 qn, vec3 sun_dir, float c, vec3 light) {
    return light * (1.1 * smoothstep(-0.4, 0.55, dot(qn, sun_dir)) + 2.8 * pow(c, 5.0) + 4.0 * pow(c, 40.0));
}

void main() {
    float W    = gRes.x;
    float H    = gRes.y;
    vec2  px   = vec2(gl_FragCoord.x, H - gl_FragCoord.y);
    vec2  ndc  = px / vec2(W, H) * 2.0 - 1.0;
    vec3  dir  = normalize(gCamFwd.xyz + (gCamRight.xyz * ndc.x * W / H + gCamUp.xyz * ndc.y) * gCamPos.w);
    vec3  o    = gCamPos.xyz;
    vec3  sun  = gStar.rgb * gCloud.w;
    bool  star2 = any(greaterThan(gStar2.rgb, vec3(0.0)));
    float c1   = max(dot(dir, gSun.xyz), 0.0);
    float c2   = max(dot(dir, gSun2.xyz), 0.0);

    float tp      = sphere_hit(o, dir, vec3(0.0), 1.0);
    float nearest = 1e30;
    int   moon    = -1;
    for (int i = 0; i < 3; ++i) {
        if (gMoon[i].w > 0.0) {
            float t = sphere_hit(o, dir, gMoon[i].xyz, gMoon[i].w);
            if (t > 0.0 && t < nearest) {
                nearest = t;
                moon    = i;
            }
        }
    }
    bool planet = tp > 0.0 && tp < nearest;
    vec3 colour;
    if (planet) {
        colour = planet_colour(normalize(o + tp * dir), dir, sun, star2);
    } else {
        if (moon >= 0) {
            colour = moon_colour(moon, normalize(o + nearest * dir - gMoon[moon].xyz), sun);
        } else {
            colour = 1.3 * gNebA.rgb * smoothstep(0.42, 0.8, planet_fbm5(2.2 * dir + 13.0)) +
                     1.2 * gNebB.rgb * smoothstep(0.45, 0.82, planet_fbm5(3.7 * dir - 8.0)) +
                     star_layer(dir, 420.0, 0.9972, true) + star_layer(dir, 150.0, 0.9988, false);
        }
        if (0.5 - dot(o, dir) >= 0.0) {
            vec3  q  = o + dir * max(-dot(o, dir), 0.0);
            float z  = max(length(q) - 1.0, 0.0);
            vec3  qn = normalize(q);
            colour += gAtmo.rgb * (exp(-35.714 * z) + 0.25 * exp(-8.333 * z)) * gCloud.z *
                      (halo_light(qn, gSun.xyz, c1, sun) + halo_light(qn, gSun2.xyz, c2, gStar2.rgb));
        }
    }
    float occlusion = planet ? 0.35 : 1.0;
    float I         = gCloud.w;
    vec2  delta     = px - gSunScreen.xy;
    vec3  total     = colour +
                 sun * (30.0 * pow(c1, 4000.0) + 1.6 * pow(c1, 400.0) + 0.28 * I * pow(c1, 40.0) + 0.08 * I * pow(c1, 8.0)) *
                     gCamRight.w * occlusion +
                 gStar2.rgb * (18.0 * pow(c2, 4000.0) + 0.96 * pow(c2, 400.0) + 0.1008 * pow(c2, 40.0) + 0.0288 * pow(c2, 8.0)) *
                     gSun.w * occlusion +
                 gStar.rgb * vec3(1.0, 0.8, 0.6) * exp(-abs(delta.y) / (0.0035 * H)) * exp(-abs(delta.x) / (0.3 * W)) *
                     0.55 * gCamRight.w * I * I;
    oColour = vec4((1.0 - exp(-1.25 * total)) * gCamUp.w * gRes.w, 1.0);
}

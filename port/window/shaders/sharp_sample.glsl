// Pixel art without blur: each texel a flat block whose edge is blended over w texels, w being one window
// pixel when magnified; the art filter (soft, 0 to 1) widens the blend to the whole texel.
vec4 sharp_sample(sampler2D tex, vec2 size, vec2 p, vec2 ratio, float soft) {
    vec2 w = mix(clamp(ratio, vec2(0.00001), vec2(1.0)), vec2(1.0), soft);
    vec2 t = p * size - w * 0.5;
    vec2 f = fract(t);
    vec2 s = vec2(smoothstep(1.0 - w.x, 1.0, f.x), smoothstep(1.0 - w.y, 1.0, f.y));
    return textureLod(tex, (floor(t) + 0.5 + s) / size, 0.0);
}

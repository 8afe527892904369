// The scale passes' uniform block (ScaleParams in port_present_view.h, the same for PSScale and
// PSScaleFlat) and their sampling of pixel art.
layout(std140, set = 3, binding = 0) readonly buffer ScaleParams {
    vec4  gDst;
    vec2  gTexSize;
    float gHasCover;
    float gCoverScale;
    float gMoved;
    float gHudShift;
    float gHudAlpha;
    float gHasGround;
    vec4  gMapAt;
    vec4  gFrameAt;
    float gHasHud;
    float gArtSoft;
    vec2  gScaleUnused;
};

// Pixel art without blur: each texel a flat block whose edge is blended over w texels, w being one window
// pixel when magnified; the art filter widens the blend to the whole texel.
vec4 sharp(sampler2D tex, vec2 size, vec2 p, vec2 ratio) {
    vec2 w = mix(clamp(ratio, vec2(0.00001), vec2(1.0)), vec2(1.0), gArtSoft);
    vec2 t = p * size - w * 0.5;
    vec2 f = fract(t);
    vec2 s = vec2(smoothstep(1.0 - w.x, 1.0, f.x), smoothstep(1.0 - w.y, 1.0, f.y));
    return textureLod(tex, (floor(t) + 0.5 + s) / size, 0.0);
}

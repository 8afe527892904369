#version 450
// The effects pass over an item's layer: the meter's cut, the tint, the added colour, the scan (a sweep or
// scrolling lines) and the wipe, from the scratch texture the content was drawn into. Premultiplied in and
// out.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(std140, set = 3, binding = 0) readonly buffer HudFxParams {
    layout(offset = 0) vec4 gFxBox;        // w, h, m (units), 1 / V
    layout(offset = 16) vec4 gFxUv;        // the source's part: left, top, right, bottom
    layout(offset = 32) vec4 gTint;        // straight RGBA
    layout(offset = 48) vec4 gAddColor;    // straight RGBA
    layout(offset = 64) vec4 gScanColor;   // straight RGBA
    layout(offset = 80) vec4 gAddScan;     // add, the scan's position (-2: none), strength, 1 for lines
    layout(offset = 96) vec4 gScanShape;   // angle (radians), width, spacing, the lines' phase
    layout(offset = 112) vec4 gWipe;       // wipe, angle (radians), softness
    layout(offset = 128) vec4 gMeter;      // meter, from (0 left, 1 right, 2 top, 3 bottom)
};
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

// The smallest and largest projections of the item box's corners onto d.
vec2 box_span(vec2 d, float w, float h) {
    float a = 0.0, b = w * d.x, c = h * d.y, e = w * d.x + h * d.y;
    return vec2(min(min(a, b), min(c, e)), max(max(a, b), max(c, e)));
}

void main() {
    float w = gFxBox.x, h = gFxBox.y, m = gFxBox.z;
    vec4  c = texture(gSource, mix(gFxUv.xy, gFxUv.zw, vUv));
    vec2  p = vUv * vec2(w + 2.0 * m, h + 2.0 * m) - vec2(m);
    float f = gMeter.x;
    if (f < 1.0) {
        f          = max(f, 0.0);
        int  from  = int(gMeter.y + 0.5);
        bool keep  = p.x >= 0.0 && p.y >= 0.0 && p.x < w && p.y < h;
        bool inbar = from == 0 ? p.x < w * f : from == 1 ? p.x >= w * (1.0 - f) : from == 2 ? p.y < h * f
                                                                                           : p.y >= h * (1.0 - f);
        if (!(keep && inbar)) {
            c = vec4(0.0);
        }
    }
    float a0 = c.a;
    if (gTint != vec4(1.0)) {
        c.rgb = mix(c.rgb, c.rgb * gTint.rgb, gTint.a);
    }
    if (gAddScan.x > 0.0) {
        float k = min(gAddScan.x, 1.0) * gAddColor.a * a0;
        c.rgb += gAddColor.rgb * k;
        c.a = clamp(c.a + k, 0.0, 1.0);
    }
    if (gAddScan.y > -1.0 && gAddScan.z > 0.0) {
        vec2  d        = vec2(cos(gScanShape.x), sin(gScanShape.x));
        vec2  span     = box_span(d, w, h);
        float strength = 0.0;
        if (gAddScan.w > 0.5) {
            float s  = max(gScanShape.z, 2.0);
            float t  = dot(p - vec2(w, h) / 2.0, d) + length(vec2(w, h)) / 2.0 + s - gScanShape.w;
            strength = (t >= 0.0 && mod(t, s) < max(1.0, 0.4 * s) ? 1.0 : 0.0) * gScanColor.a;
        } else {
            float ww    = max(gScanShape.y, 1.0);
            float start = span.x - ww + gAddScan.y * ((span.y - span.x) + 2.0 * ww);
            float u     = (dot(p, d) - start) / ww;
            strength    = u >= 0.0 && u <= 1.0 ? 1.0 - abs(2.0 * u - 1.0) : 0.0;
        }
        float k = strength * a0 * min(gAddScan.z, 1.0);
        c.rgb += gScanColor.rgb * k;
        c.a = clamp(c.a + k, 0.0, 1.0);
    }
    if (gWipe.x < 1.0) {
        vec2  d    = vec2(cos(gWipe.y), sin(gWipe.y));
        vec2  span = box_span(d, w, h);
        float soft = max(gWipe.z, 0.01);
        float edge = span.x + max(gWipe.x, 0.0) * ((span.y - span.x) + soft);
        c *= clamp((edge - dot(p, d)) / soft, 0.0, 1.0);
    }
    oColour = c;
}

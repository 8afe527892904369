// The shape and effects shaders worked out on the CPU, in the same single-precision steps, for the tests to
// hold lavapipe's pixels against: the signed distance d(p) with all its steps, the cast shadow, the effects
// pass, and the shading steps of a plain shape (fill, bevel slope with the plain relief, stroke, energy,
// outer glow, the plain reveal) with the output's composition. Within a tolerance of a few 8-bit levels:
// the GPU's transcendental functions are not exact.
#pragma once

#include <array>

#include "port/hud/port_hud_layers.h"

namespace hud_ref {

using Rgba = std::array<float, 4>;

float hash(float x, float y);
float vn(float x, float y);
float fbm(float x, float y);

// d(p) of the block at the item point (x, y) from the box's centre.
float distance(const HudShapeParams& s, float x, float y);

// The item point of a texture coordinate over the layer.
void point(const HudShapeParams& s, float u, float v, float& x, float& y);

// PSHudShadow's premultiplied colour at a texture coordinate.
Rgba shadow(const HudShapeParams& s, float u, float v);

// PSHudShape's premultiplied colour at a texture coordinate, for a look without a surface, glass, pattern,
// scratches, wear, seams, bolts, inlay, inner shadow, rim, inner glow, lines or holo.
Rgba plain_shape(const HudShapeParams& s, float u, float v);

// PSHudFx's premultiplied colour at a texture coordinate of a source colour c (premultiplied).
Rgba fx(const HudFxParams& f, Rgba c, float u, float v);

}  // namespace hud_ref

// The painter's build of the frame's paint items: the design's bound values evaluated over the frame's
// HUD snapshot, the animation overrides laid over the looks, every layer placed inside its panel, shake
// and flicker applied, repeated layers tiled; one item per drawable and one place per panel.
//
// The item list is what the renderer draws, in list order, with each item's look and matrices; it keys
// what it renders per item with hash_hud_look. The list and the looks it points at stay valid until the
// next build or set-up of the painter.
#pragma once

#include <vector>

#include "port/hud/port_hud_look.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_snapshot.h"

// The most copies one tiled layer makes.
inline constexpr int kHudMaxTileCopies = 400;
// The most room around a shape's box that its effects get, in units.
inline constexpr double kHudMaxShapeMargin = 72;

// A look's shake offset and flicker factor at a moment.
struct PortHudNoise {
    double dx   = 0;
    double dy   = 0;
    double fade = 1;
};

// build_panel_items
// The painter's item list for the snapshot: empty without a layout.
const std::vector<PortHudPaintItem>& build_panel_items(PortHudPainter&        painter,
                                                       const PortHudSnapshot& snapshot);

// hud_look_noise
// The shake (a new offset every 33 ms) and flicker (a new draw every 45 ms) of a look with the element's
// seed at `clock` ms.
PortHudNoise hud_look_noise(const PortHudLook& look, double seed, double clock);

// hud_look_matrix
// Scale and rotation about the look's origin point of a w × h box, then its offsets and the shake.
PortHudMatrix hud_look_matrix(const PortHudLook& look, double w, double h, double dx, double dy);

// hud_shape_margin
// The units of room a shape's glow, energy, spines, bow, wobble and cast shadow reach beyond its box.
double hud_shape_margin(const PortHudLook& look);

// The home screen's look: the painters of the navigation bar, its emblem, dividers and tabs, the profile
// card's tab and avatar, the clock and menu buttons and the notes shown as toasts, and the emblem's two
// pictures in the picture atlas.
//
// The emblem is our own shape, four polygons (7, 39, 5 and 99 points) in a plane where it spans about
// -1..1 across and -0.54..0.54 up. Its pictures are made from the signed distance to that shape: the outer
// rim 0.06 deep is opaque and the inside shows at 28 %, so it reads as an outlined badge at any size; the
// glows are that picture blurred twice, a soft one and a wide one, so that a hover can widen the light
// without another picture. They are made once per run, on first use.
//
// Painters carry their amounts in the paint record: the first in the paint's value, a second one (the
// tab's active amount, the emblem's hover) in the style's radius, which none of them uses for corners.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "port/front/port_ui_kit.h"

// --- the emblem ----------------------------------------------------------------------------------------
inline constexpr int32_t kEmblemSharpSlot   = 32;
inline constexpr int32_t kEmblemGlowSlot    = 33;
inline constexpr int32_t kEmblemSharpWidth  = 322;
inline constexpr int32_t kEmblemSharpHeight = 173;
inline constexpr int32_t kEmblemGlowWidth   = 144;
inline constexpr int32_t kEmblemGlowHeight  = 100;  // each half of slot 33
inline constexpr float   kEmblemSoftSigma   = 3.5733f;
inline constexpr float   kEmblemWideSigma   = 7.1467f;

struct EmblemPoint {
    float x = 0, y = 0;
};
// emblem_polygons: the shape's four outlines, of 7, 39, 5 and 99 points.
const std::vector<std::vector<EmblemPoint>>& emblem_polygons();
// emblem_distance: the signed distance to the nearest edge of the shape, negative inside (by the crossing
// rule over all four outlines).
float emblem_distance(float x, float y);
// emblem_value: the picture's value 0..1 at a point for a picture of scale k (pixels per unit).
float emblem_value(float x, float y, float k);
// emblem_blur: a separable Gaussian of the grid (weights over +-ceil(3 sigma) samples normalised over the
// whole kernel; samples outside the grid are skipped), horizontal then vertical.
std::vector<float> emblem_blur(const std::vector<float>& grid, int32_t width, int32_t height, float sigma);
// emblem_glow_grid: the unblurred 144 x 100 grid that slot 33's glows are made from.
std::vector<float> emblem_glow_grid();
// emblem_pictures_make: the two pictures into slots 32 and 33, once per run (true when they were made by
// this call); emblem_pictures_made answers whether they are there. The atlas keeps them for the run.
bool emblem_pictures_make();
bool emblem_pictures_made();

// --- the painters ----------------------------------------------------------------------------------------
// bar: the planet frosted behind it, a dark face with its gradients and line, and two light streaks on an
// 8-second cycle whose phase comes from the monotonic clock.
void paint_home_bar(float x, float y, float w, float h, const PortUiPaint& paint);
// emblem: value the brightness, radius the eased hover.
void paint_home_emblem(float x, float y, float w, float h, const PortUiPaint& paint);
void paint_home_divider(float x, float y, float w, float h, const PortUiPaint& paint);
// tab: value the eased hover, radius the eased active amount.
void paint_home_tab(float x, float y, float w, float h, const PortUiPaint& paint);
// card tab and avatar: value the eased hover.
void paint_home_card_tab(float x, float y, float w, float h, const PortUiPaint& paint);
void paint_home_avatar(float x, float y, float w, float h, const PortUiPaint& paint);
// task: value the amount, flags the kind (0 clock, 1 menu).
void paint_home_task(float x, float y, float w, float h, const PortUiPaint& paint);
void paint_home_note(float x, float y, float w, float h, const PortUiPaint& paint);

// The seconds the painters' moving lights follow: the monotonic clock, never the game's random. A test
// may put its own clock in place (null: the system's again).
void   set_home_look_clock(double (*clock)());
double home_look_seconds();

// Where a streak of the bar is: its share of the bar's travel (0..1) and its opacity, for the phase
// (seconds into the bar's 8-second cycle); the bottom one runs 6 s later in phase.
struct HomeStreak {
    float travel  = 0;
    float opacity = 0;
};
HomeStreak home_top_streak(double seconds);
HomeStreak home_bottom_streak(double seconds);

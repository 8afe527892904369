// The sixteen GRP frame blitters: eight ways of changing the current surface's palette indexes under a
// frame's opaque pixels, each in a plain and a left-right mirrored form.
//
// A frame is run-length coded per line (skip, fill, literal). The blitters walk a line's codes once: the
// left clip and the end of the visible width are handled per code, never per pixel, and the codes of a
// line's hidden right part are not read. They do not clip against the surface: the caller places the
// rectangle where it fits. Each draw is first told as the sprites' event (sprites/sprite_draw_events.h
// GrpFrameBlitting), which the GPU scene recorder hears; when the GPU draws it (base/scene_marks.h
// screen_area_drawn_on_gpu), nothing is written.
#pragma once

#include <cstdint>

#include "sprites/grp.h"

// The part of a frame to draw, in frame pixels. For a mirrored draw `left` counts from the frame's right
// edge in its data, i.e. the left edge as it appears on the surface.
struct FrameRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// The current remap that the plain and cloak blitters draw through (identity once the tileset's lights are
// set up; entries 8 to 15 hold the drawn player's colours).
extern uint8_t draw_remap[256];

// The blits' kinds as the event tells them; the mirrored forms add kSceneMirrored.
inline constexpr int kSceneRemap    = 1;
inline constexpr int kSceneShadow   = 2;
inline constexpr int kSceneBlend    = 3;
inline constexpr int kSceneRecolour = 4;
inline constexpr int kSceneCloak    = 5;
inline constexpr int kSceneTexture  = 6;
inline constexpr int kSceneDistort  = 8;
inline constexpr int kSceneMirrored = 256;

// surface <- draw_remap[frame value]
void draw_grp_frame(int x, int y, const GrpFrame* frame, const FrameRect* rect);
void draw_grp_frame_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect);
// surface <- row 18 of the tileset's dark table [surface]; nothing without a dark table.
void draw_grp_frame_shadow(int x, int y, const GrpFrame* frame, const FrameRect* rect);
void draw_grp_frame_shadow_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect);
// surface <- blend[frame value x 256 + surface] (65,536 entries)
void draw_grp_frame_blend(int x, int y, const GrpFrame* frame, const FrameRect* rect, const uint8_t* blend);
void draw_grp_frame_blend_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                                  const uint8_t* blend);
// surface <- recolour[surface] (256 entries)
void draw_grp_frame_recolour(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                             const uint8_t* recolour);
void draw_grp_frame_recolour_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                                     const uint8_t* recolour);
// c = draw_remap[frame value]; surface <- c where the tileset's brightness of c (brightness_levels,
// world/light_tables.h) > level (low byte, signed): level -1 draws every covered pixel, 8 or more none.
void draw_grp_frame_cloak(int x, int y, const GrpFrame* frame, const FrameRect* rect, int level);
void draw_grp_frame_cloak_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect, int level);
// surface <- the next texture byte, one per rectangle pixel in drawing order (transparent ones included).
void draw_grp_frame_texture(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                            const uint8_t* texture);
void draw_grp_frame_texture_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                                    const uint8_t* texture);
// surface[P] <- surface[P +- brightness_levels[frame value]], wrapping at the surface's size.
void draw_grp_frame_warp(int x, int y, const GrpFrame* frame, const FrameRect* rect);
void draw_grp_frame_warp_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect);
// surface[P] <- surface[P +- frame value], wrapping at the surface's size.
void draw_grp_frame_shift(int x, int y, const GrpFrame* frame, const FrameRect* rect);
void draw_grp_frame_shift_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect);

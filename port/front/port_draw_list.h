// The draw list: one frame's 2-D items (rounded rectangles, outlines, gradients, lines, glyphs, pictures,
// backdrop windows) in painter's order, rebuilt from empty every frame and handed whole to the GPU
// presenter, which copies it into one buffer of 96-byte records as it stands.
//
// Beside the list lives the state every drawing call reads without being told: the drawing area and its UI
// scale (screens are designed at 1920 x 1080), the clip stack and the current rotation. The picture atlas
// is one RGBA image of 44 slots of 384 x 384 that screens fill with pictures and draw from; only its
// changed rows go to the GPU. Main thread only.
#pragma once

#include <cstdint>

#include "port/front/port_ui_gpu.h"

// --- the frame ---------------------------------------------------------------------------------------------
// ui_draw_begin: starts a frame for an area of width x height pixels: the list and the clip stack empty
// (the list keeps its capacity), no rotation, and the glyph atlas emptied when it filled during the frame
// before.
void    ui_draw_begin(int32_t width, int32_t height);
int32_t ui_screen_width();
int32_t ui_screen_height();
// ui_scale_factor: min(height / 1080, width / 1920) of the area; ui_scaled: x times it.
float ui_scale_factor();
float ui_scaled(float x);

// draw_items: the frame's items (null when there are none) and their count.
const PortDrawItem* draw_items(int32_t* count);
// draw_item_is_glow: a filled item drawn additively.
bool draw_item_is_glow(const PortDrawItem& item);

// draw_set_rotation: rectangles and outlines pushed afterwards turn by `angle` radians about the centre;
// an angle of 0 ends it. Glyphs and pictures never turn (their uv holds atlas coordinates).
void draw_set_rotation(float angle, float centre_x, float centre_y);
// draw_push_clip: pushes the rectangle's intersection with the current clip; an empty intersection stays
// and hides everything until it is popped. draw_pop_clip on an empty stack does nothing.
void draw_push_clip(float x0, float y0, float x1, float y1);
void draw_pop_clip();

// --- drawing -----------------------------------------------------------------------------------------------
// Sizes in pixels, colours RGBA 0..1 with straight alpha. Calls skip a rectangle whose width or height is
// not above 0 and, where said, a colour whose alpha is not above 0.
struct PortColour {
    float r = 0, g = 0, b = 0, a = 0;
};
// rgb_colour: a colour of 0xRRGGBB and an alpha.
PortColour rgb_colour(uint32_t rgb, float alpha);

// draw_push_item: the primitive every other call goes through: appends an item of the kind with its
// rectangle, colour, the current clip and (for kinds other than glyphs and pictures) the current rotation,
// and returns it for the caller to finish. Pushes whatever it is given.
PortDrawItem* draw_push_item(float x, float y, float w, float h, const PortColour& colour, float kind);
// Filled (alpha tested), glow (additive; alpha tested) and outline (alpha and thickness tested).
void draw_fill_rect(float x, float y, float w, float h, const PortColour& colour, float radius);
void draw_rect_alt(float x, float y, float w, float h, const PortColour& colour, float radius);
void draw_frame_rect(float x, float y, float w, float h, const PortColour& colour, float radius,
                     float thickness);
// Gradients: vertical or horizontal, and the band (colour2 at both sides, colour in the middle). Not alpha
// tested: a gradient may fade in from nothing.
void draw_gradient_rect(float x, float y, float w, float h, const PortColour& colour,
                        const PortColour& colour2, bool horizontal, float radius);
void draw_gradient_band(float x, float y, float w, float h, const PortColour& colour,
                        const PortColour& colour2);
// Lines as rectangles of the thickness; slanted ones turn about their midpoint.
void draw_line(float x0, float y0, float x1, float y1, const PortColour& colour, float thickness);
void draw_glow_line(float x0, float y0, float x1, float y1, const PortColour& colour, float thickness);
void draw_line_ex(float x0, float y0, float x1, float y1, const PortColour& colour, float thickness,
                  bool glow);
// Windows onto the planet backdrop, sharp or blurred by `blur` pixels.
void draw_backdrop_rect(float x, float y, float w, float h);
void draw_frost_rect(float x, float y, float w, float h, float radius, float blur);

// --- the picture atlas -------------------------------------------------------------------------------------
inline constexpr int32_t kPictureSlots       = 44;
inline constexpr int32_t kPictureSlotSide    = 384;
inline constexpr int32_t kPictureSlotsAcross = 4;

// picture_slot_set: stores tightly packed RGBA rows in the slot; a picture wider than a slot runs on into
// the next slots of its row (up to the atlas's edge), one taller is cut at 384 rows. Ignored for a slot
// above 43, missing pixels or a size not above 0.
void picture_slot_set(int32_t slot, const uint8_t* pixels, int32_t width, int32_t height);
// picture_slot_write: the number of the last write that covered the slot, its own or a wider picture's
// running on from a slot to its left, counted over all slots from 1; 0 when none has (or no such slot). A
// screen that keeps a picture in a shared slot compares it with the number its own write got.
uint64_t picture_slot_write(int32_t slot);
// picture_slot_size: the stored width and height (0 x 0: empty or no such slot).
void picture_slot_size(int32_t slot, int32_t* width, int32_t* height);
// draw_picture_slot: the slot's whole picture stretched over the rectangle; draw_picture_slot_part: the part
// between pixel corners (px0, py0) and (px1, py1) of the slot. Both skip on alpha, a slot above 43 and an
// empty slot; `nearest` samples exact texels.
void draw_picture_slot(float x, float y, float w, float h, int32_t slot, const PortColour& colour,
                       float radius, bool nearest);
void draw_picture_slot_part(float x, float y, float w, float h, int32_t slot, float px0, float py0, float px1,
                            float py1, const PortColour& colour, bool nearest);
// For the presenter: the atlas (allocated zero-filled on the first call), its changed rows (false when none)
// and the mark that they were uploaded.
const uint8_t* picture_atlas_pixels(int32_t* width, int32_t* height);
bool           picture_atlas_dirty_rows(int32_t* first, int32_t* count);
void           picture_atlas_uploaded();

// --- transitions and easing --------------------------------------------------------------------------------
// A screen transition's transform of a run of items: alpha factor, offset, scale about the box's centre.
struct PortDrawZoom {
    float alpha   = 1;
    float offsetX = 0;
    float offsetY = 0;
    float scale   = 1;
    float box[4]  = {};  // x, y, w, h
};
// draw_scale_items: applies the zoom to every item from `first` to the end of the list. Glyphs and pictures
// keep their radius; a clip reaching beyond the box (the screen's own edges) stays where it is.
void draw_scale_items(const PortDrawZoom& zoom, int32_t first);
// ease_cubic_bezier: the timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1) at time t.
float ease_cubic_bezier(float t, float x1, float y1, float x2, float y2);
float ease_standard(float t);
float ease_gentle(float t);
// ramp_between: (value - start) / width clamped to 0..1; a width not above 0 steps at start.
float ramp_between(float value, float start, float width);

// The front end's atlases as the presenter's drawing reads them: the glyph atlas and the picture atlas.
PortUiAtlasLayer& front_atlases();
// front_atlases_reset: the next upload sends both atlases whole (their textures were made anew).
void front_atlases_reset();

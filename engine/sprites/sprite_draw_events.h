// What the sprites' drawing tells the screen, the game's checks and the modern layer's effects above it as a
// frame's sprites are drawn: one record per happening and one list of listeners each (base/event_list.h). The
// sprites raise them and never name who hears; the screen, the checks and the lights place their listeners at
// start. Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CImage;
struct CSprite;
struct FrameRect;
struct GrpFrame;

// A frame's sprites begin to be drawn, or all of them (the deferred status bars included) have been.
struct SpriteDrawPass {
    enum class Stage : uint8_t { begins, ends };
    Stage stage = Stage::begins;
};
enum class SpriteDrawPassPlace {
    areas,   // as the pass begins, the map areas find the crossings of their edges and paint the ground
             // under the sprites
    lights,  // the frame's lights begin, or end and are handed on
    looks,   // as the pass begins, the looks gather this frame's looked units
    count
};
extern EventList<SpriteDrawPass, SpriteDrawPassPlace> sprite_draw_pass;

// An image that is not hidden is shown this frame, at its map position.
struct ImageShown {
    int     image = 0;
    int32_t x     = 0;
    int32_t y     = 0;
};
enum class ImageShownPlace {
    lights,  // the image's light, if it has one, is queued
    count
};
extern EventList<ImageShown, ImageShownPlace> image_shown;

// An image's frame is at or past its picture's frame count as it is to be drawn: nothing is drawn.
struct BadFrameReached {
    int image_id    = 0;
    int frame       = 0;
    int frame_count = 0;
};
enum class BadFrameReachedPlace {
    memory_map,  // a memory-address game's log says which images the map broke, once per image
    checks,      // the check runs' report, once per image
    count
};
extern EventList<BadFrameReached, BadFrameReachedPlace> bad_frame_reached;

// An image's frame is due on the current surface, at the image's screen position and cut to its visible
// bounds: an image that is not hidden, whose area is marked for a redraw and whose draw filter lets it show.
struct ImageFrameDrawn {
    const CImage*   image = nullptr;
    const GrpFrame* frame = nullptr;
};
enum class ImageFrameDrawnPlace {
    screen,  // the render routine that the image's draw function and flip choose paints the frame
    count
};
extern EventList<ImageFrameDrawn, ImageFrameDrawnPlace> image_frame_drawn;

// An image's frame is about to be drawn (raised just before ImageFrameDrawn), or its draw is over: the image
// and frame it comes from and its picture's size, so that whatever is drawn in between can be named by them.
struct ImageFrameDrawing {
    enum class Stage : uint8_t { begins, ends };
    Stage stage      = Stage::begins;
    int   image_id   = 0;
    int   frame      = 0;
    int   grp_width  = 0;
    int   grp_height = 0;
};
enum class ImageFrameDrawingPlace {
    scene,  // the scene recorder names the draws it records by the image and frame, until the draw ends
    count
};
extern EventList<ImageFrameDrawing, ImageFrameDrawingPlace> image_frame_drawing;

// A GRP picture block the drawing read from is freed; a later block may be given its address.
struct PictureBlockFreed {
    const void* block = nullptr;
};
enum class PictureBlockFreedPlace {
    scene,  // the scene recorder drops the block's decoded frames, so a new block there is decoded anew
    count
};
extern EventList<PictureBlockFreed, PictureBlockFreedPlace> picture_block_freed;

// An image of a looked sprite (looked_sprites.h) is about to be drawn: the sprite, the look word the looks
// wrote for it this pass and the image.
struct LookedImageDrawing {
    const CSprite* sprite   = nullptr;
    uint32_t       look     = 0;
    int            image_id = 0;
};
enum class LookedImageDrawingPlace {
    looks,  // the look recolours the draw's remap when it takes the image (its images, circles and auras)
    count
};
extern EventList<LookedImageDrawing, LookedImageDrawingPlace> looked_image_drawing;

// An image of a looked sprite told by LookedImageDrawing is drawn.
struct LookedImageDrawn {};
enum class LookedImageDrawnPlace {
    looks,  // the look's recolour of the remap, if it made one, is put back
    count
};
extern EventList<LookedImageDrawn, LookedImageDrawnPlace> looked_image_drawn;

// A looked unit's sprite has drawn its images; `look` is the look's word the looks gave for the sprite.
struct LookedSpriteDrawn {
    const CSprite* sprite = nullptr;
    uint32_t       look   = 0;
};
enum class LookedSpriteDrawnPlace {
    looks,  // the look's plumes rise over the sprite's pictures, from the vents of its main image
    count
};
extern EventList<LookedSpriteDrawn, LookedSpriteDrawnPlace> looked_sprite_drawn;

// One of the GRP blitters (sprites/grpblit.h) is about to draw a frame onto the current surface: its kind
// (kSceneRemap to kSceneDistort, plus kSceneMirrored), the surface point, the frame and the part of it, the
// table the blit reads with its length in bytes (none for a shift), and for a cloak the brightness levels its
// level is compared with. The blitter then leaves out of its own picture what the GPU draws of it
// (base/scene_marks.h screen_area_drawn_on_gpu), as the recorder has it in the recording by then.
struct GrpFrameBlitting {
    int              kind         = 0;
    int              x            = 0;
    int              y            = 0;
    const GrpFrame*  frame        = nullptr;
    const FrameRect* rect         = nullptr;
    const uint8_t*   table        = nullptr;
    uint32_t         table_length = 0;
    const uint8_t*   brightness   = nullptr;
    int              level        = 0;
};
enum class GrpFrameBlittingPlace {
    scene,  // while a recording runs, the scene recorder records the blit for the GPU to draw the same
    count
};
extern EventList<GrpFrameBlitting, GrpFrameBlittingPlace> grp_frame_blitting;

/*
 * Defines the single instance of each event list that the header declares extern, so the code that
 * raises an event and its listeners share one object.
 */
#include "sprites/sprite_draw_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<SpriteDrawPass, SpriteDrawPassPlace>         sprite_draw_pass;
constinit EventList<ImageShown, ImageShownPlace>                 image_shown;
constinit EventList<ImageFrameDrawn, ImageFrameDrawnPlace>       image_frame_drawn;
constinit EventList<BadFrameReached, BadFrameReachedPlace>       bad_frame_reached;
// This one list carries both the start and the end of a draw, told apart by the record's stage,
// while a looked image has a separate list for each.
constinit EventList<ImageFrameDrawing, ImageFrameDrawingPlace>   image_frame_drawing;
constinit EventList<PictureBlockFreed, PictureBlockFreedPlace>   picture_block_freed;
constinit EventList<LookedImageDrawing, LookedImageDrawingPlace> looked_image_drawing;
constinit EventList<LookedImageDrawn, LookedImageDrawnPlace>     looked_image_drawn;
constinit EventList<LookedSpriteDrawn, LookedSpriteDrawnPlace>   looked_sprite_drawn;
constinit EventList<GrpFrameBlitting, GrpFrameBlittingPlace>     grp_frame_blitting;

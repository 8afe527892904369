// What the engine's images use of the window, presenter and view subsystem: the dirty-area bookkeeping of
// the screen and the blitters that draw a frame.
#pragma once

#include <cstdint>

struct CImage;
struct GrpFrame;

// invalidate_screen_rect: the screen area must be redrawn.
void invalidate_screen_rect(int x, int y, int width, int height);
// blit_image_frame: draws the image's frame through the render routine it has chosen.
void blit_image_frame(const CImage* image, const GrpFrame* frame);

// --- the drawing primitives' questions to the presenter ---
/*
 record_scene_bitmap: offers a bitmap copy to the GPU scene recorder (mode 0 plain, 1 index 0 transparent,
 2 and 3 through a translation table); true when the recorder took it and nothing must be drawn.
*/
bool record_scene_bitmap(uint8_t* destination, const uint8_t* source, int width, int height,
                         int destination_pitch, int source_pitch, const uint8_t* table, int mode);

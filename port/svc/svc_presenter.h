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

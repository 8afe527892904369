// The images' render routines: per draw function (and flip) the blitters and the temporary changes of the
// current remap that one image's draw needs. Every change of the remap is put back before the routine
// returns, so that one image's colours never leak into the next.
#pragma once

struct CImage;
struct GrpFrame;

// blit_image_frame: draws the image's frame at its screen position, cut to its visible bounds, onto the
// current surface through the render routine its draw function and flip choose. Draw function 11 (status
// bars) tells the console, which draws them (view_draw_events.h StatusBarsDrawn).
void blit_image_frame(const CImage* image, const GrpFrame* frame);

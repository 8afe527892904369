// The video player's side of the GPU presenter's video overlay: a decoded picture handed over as the
// presenter's frame record.
#pragma once

#include <cstdint>

#include "port/video/port_yuv.h"
#include "port/window/port_gpu_video.h"

// video_frame_of: the picture's planes as the overlay takes them (chroma that is missing or marked absent
// makes a luma-only frame; the alpha plane is not shown, the overlay being opaque).
PortVideoFrame video_frame_of(const YuvPicture& picture);
// show_video_picture: the picture for the next present at the display size whose aspect it keeps; none ends
// the overlay.
void show_video_picture(const YuvPicture* picture, uint32_t display_width, uint32_t display_height);

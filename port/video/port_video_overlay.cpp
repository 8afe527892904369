/*
 * Describes a decoded picture to the GPU overlay by copying its plane pointers, strides and format
 * fields, never its pixels, then submits that record with a display size. A null picture submits a
 * null frame instead.
 */
#include "port/video/port_video_overlay.h"

#include <algorithm>
#include <limits>

PortVideoFrame video_frame_of(const YuvPicture& picture) {
    PortVideoFrame f;
    f.width        = picture.width;
    f.height       = picture.height;
    f.chromaShiftX = picture.chroma_x_shift;
    f.chromaShiftY = picture.chroma_y_shift;
    f.bitDepth     = picture.bit_depth;
    f.matrix       = picture.matrix;
    f.fullRange    = picture.full_range;
    f.planes[0]    = picture.y_plane;
    f.strides[0]   = picture.y_stride;
    // One missing chroma plane is enough to fall back to luma only, and the chroma pointers and
    // strides then keep their defaults.
    f.onePlane     = picture.monochrome || picture.u_plane == nullptr || picture.v_plane == nullptr;
    if (!f.onePlane) {
        f.interleaved = picture.interleaved_chroma;
        // Interleaved chroma is one plane of pairs that starts at the first Cb sample.
        f.planes[1]  = picture.u_plane;
        f.strides[1] = picture.u_stride;
        if (!f.interleaved) {
            f.planes[2]  = picture.v_plane;
            f.strides[2] = picture.v_stride;
        }
    }
    return f;
}

void show_video_picture(const YuvPicture* picture, uint32_t display_width, uint32_t display_height) {
    if (picture == nullptr) {
        submit_video_frame(nullptr, 0, 0);
        return;
    }
    const PortVideoFrame frame = video_frame_of(*picture);
    // Sizes above 2147483647 are capped before the cast, so 3000000000 becomes 2147483647 rather
    // than a negative number.
    constexpr uint32_t   kMax  = std::numeric_limits<int32_t>::max();
    submit_video_frame(&frame, static_cast<int32_t>(std::min(display_width, kMax)),
                       static_cast<int32_t>(std::min(display_height, kMax)));
}

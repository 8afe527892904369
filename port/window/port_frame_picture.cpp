/*
 * Shrinks the last shown 8-bit frame to a small RGB picture, cropped around its centre to the
 * picture's shape. For each picture pixel the palette colours of the frame pixels behind it are
 * summed and divided by their number, so the mean is one of colours and not of palette indexes.
 */
#include "port/window/port_frame_picture.h"

#include <algorithm>

#include "port/window/port_present.h"

bool game_frame_picture(std::vector<uint8_t>& rgb, int width, int height) {
    uint8_t* pixels  = nullptr;
    int      pitch   = 0;
    int      frame_w = 0, frame_h = 0;
    frame_pixels(&pixels, &pitch);
    frame_size(&frame_w, &frame_h);
    uint8_t palette[768];
    if (pixels == nullptr || width <= 0 || height <= 0 || frame_w <= 0 || frame_h <= 0 || pitch < frame_w ||
        get_palette_rgb(palette) == nullptr) {
        return false;
    }
    // The widest or tallest centred part of the frame that has the picture's aspect.
    int part_w = frame_w, part_h = frame_h;
    // Cross products in 64 bits stand in for the two ratios, which integer division would cut. A
    // 640 x 480 frame for a 192 x 108 picture gives 69120 against 92160: the width stays, the
    // height becomes 640 * 108 / 192 = 360, and 60 rows are left out above and below.
    if (int64_t{frame_w} * height > int64_t{frame_h} * width) {
        part_w = static_cast<int>(int64_t{frame_h} * width / height);
    } else {
        part_h = static_cast<int>(int64_t{frame_w} * height / width);
    }
    const int left = (frame_w - part_w) / 2;
    const int top  = (frame_h - part_h) / 2;
    rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        const int y0 = top + static_cast<int>(int64_t{y} * part_h / height);
        // A box keeps at least one row, even where the picture has more rows than the part and
        // both edges fall on the same one.
        const int y1 = std::max(y0 + 1, top + static_cast<int>(int64_t{y + 1} * part_h / height));
        for (int x = 0; x < width; ++x) {
            const int x0     = left + static_cast<int>(int64_t{x} * part_w / width);
            const int x1     = std::max(x0 + 1, left + static_cast<int>(int64_t{x + 1} * part_w / width));
            uint32_t  sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1 && sy < frame_h; ++sy) {
                const uint8_t* row = pixels + static_cast<size_t>(sy) * pitch;
                for (int sx = x0; sx < x1 && sx < frame_w; ++sx) {
                    const uint8_t* colour = palette + size_t{row[sx]} * 3;
                    sum[0] += colour[0];
                    sum[1] += colour[1];
                    sum[2] += colour[2];
                }
            }
            const uint32_t count =
                static_cast<uint32_t>((std::min(y1, frame_h) - y0) * (std::min(x1, frame_w) - x0));
            uint8_t* out = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<uint8_t>(count > 0 ? sum[c] / count : 0);
            }
        }
    }
    return true;
}

// What a frame painted as a QR code, read back by a real decoder: the frame's black squares inside a box
// drawn onto white as a grey PNG, which zbarimg (zbar-tools) reads. The text read, or empty when it found
// no code.
#pragma once

#include <gtest/gtest.h>

// The test includes this once; its PNG writer is its own.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_layout.h"
#include "tests/support/outside_tool.h"

namespace test_support {

inline bool zbarimg_present() {
    return std::system("command -v zbarimg >/dev/null 2>&1") == 0;
}

// zbarimg's reading of a PNG: the text of its one code, or empty when it read none.
inline std::string zbar_read(const std::string& png) {
    // zbarimg exits 4 when it finds no code: that is an answer here, not a fault of the tool.
    const std::string          command = "zbarimg -q --raw -Sbinary '" + png + "' 2>/dev/null; true";
    const std::vector<uint8_t> out     = command_output(command);
    return std::string(out.begin(), out.end());
}

// The black filled squares this frame drew inside the box, on a white page with a margin, written to png;
// how many there were.
inline void write_painted_box(const PortLayoutBox& box, const std::string& png, int* squares) {
    *squares                    = 0;
    constexpr int        margin = 16;
    const int            w      = static_cast<int>(std::ceil(box.w)) + 2 * margin;
    const int            h      = static_cast<int>(std::ceil(box.h)) + 2 * margin;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    int32_t              count = 0;
    const PortDrawItem*  items = draw_items(&count);
    for (int32_t i = 0; i < count; ++i) {
        const PortDrawItem& item  = items[i];
        const bool          black = item.color[0] == 0 && item.color[1] == 0 && item.color[2] == 0 &&
                           item.color[3] == 1 && item.shape[2] == kUiFilled;
        if (!black || item.rect[0] < box.x - 0.5f || item.rect[1] < box.y - 0.5f ||
            item.rect[0] + item.rect[2] > box.x + box.w + 1 ||
            item.rect[1] + item.rect[3] > box.y + box.h + 1) {
            continue;
        }
        ++*squares;
        const int x0 = static_cast<int>(std::lround(item.rect[0] - box.x)) + margin;
        const int y0 = static_cast<int>(std::lround(item.rect[1] - box.y)) + margin;
        const int x1 =
            std::min(w, static_cast<int>(std::lround(item.rect[0] + item.rect[2] - box.x)) + margin);
        const int y1 =
            std::min(h, static_cast<int>(std::lround(item.rect[1] + item.rect[3] - box.y)) + margin);
        for (int y = std::max(0, y0); y < y1; ++y) {
            for (int x = std::max(0, x0); x < x1; ++x) {
                pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 0;
            }
        }
    }
    ASSERT_NE(stbi_write_png(png.c_str(), w, h, 1, pixels.data(), w), 0) << png;
}

}  // namespace test_support

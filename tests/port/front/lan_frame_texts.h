// The texts a frame of the front end drew, read from the render commands of its last layout pass: each
// text with its font slot, its size in pixels and its colour, a wrapped text joined back into one.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_layout.h"
#include "port/front/port_ui_kit.h"

namespace test_support {

struct DrawnText {
    std::string text;
    int32_t     font = 0;
    int32_t     size = 0;
    uint32_t    rgb  = 0;
};

inline uint32_t drawn_rgb(const PortUiColour& c) {
    return (static_cast<uint32_t>(std::lround(c.r)) << 16) | (static_cast<uint32_t>(std::lround(c.g)) << 8) |
           static_cast<uint32_t>(std::lround(c.b));
}

// The last pass's texts in drawing order. The lines of one wrapped text are slices of one string, each
// starting where the one before ended (give or take the blank it broke at), drawn alike: they join again.
inline std::vector<DrawnText> frame_texts() {
    std::vector<DrawnText>   out;
    const PortLayoutCommands commands = ui_last_commands();
    const char*              end      = nullptr;
    for (int32_t i = 0; i < commands.count; ++i) {
        const PortLayoutCommand& c = commands.items[i];
        if (c.kind != kLayoutText || c.text == nullptr) {
            continue;
        }
        DrawnText  drawn{std::string(c.text, static_cast<size_t>(c.textLength)), c.textSettings.fontId,
                        c.textSettings.fontSize, drawn_rgb(c.colour)};
        const bool follows = end != nullptr && c.text >= end && c.text <= end + 1 && !out.empty() &&
                             out.back().font == drawn.font && out.back().size == drawn.size &&
                             out.back().rgb == drawn.rgb;
        end = c.text + c.textLength;
        if (follows) {
            out.back().text += " " + drawn.text;
        } else {
            out.push_back(std::move(drawn));
        }
    }
    return out;
}

// The first drawn text that equals `text`; a text of none when the frame drew no such text.
inline DrawnText drawn(const std::string& text) {
    for (DrawnText& d : frame_texts()) {
        if (d.text == text) {
            return d;
        }
    }
    return {};
}
inline bool drew(const std::string& text) {
    return drawn(text).text == text && !text.empty();
}
// The size a design size is drawn at in the test's 1920 x 1080 frames.
inline int32_t drawn_size(float design) {
    return static_cast<int32_t>(std::lround(design * ui_scale_factor()));
}

}  // namespace test_support

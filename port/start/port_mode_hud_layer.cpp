/*
 * Turns the mode HUD's items into measured text runs and an optional bar, then paints them over
 * the game view. Each draw walks the list once: the frames an item has left decide whether it is
 * skipped and how faded it is, layout_hud_item measures it, and draw_hud_item paints it from those
 * measurements. Items sharing an anchor stack downwards, since the height of one sets the start of
 * the next. The activity test uses the same frame arithmetic as the draw, so both agree on which
 * items still show.
 */
#include "port/start/port_mode_hud_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/base/frame_counter.h"
#include "port/data/port_mode_run.h"
#include "port/front/port_fonts.h"
#include "port/start/port_layers.h"

namespace {

constexpr uint32_t kToneColours[4]   = {0xFFFFFF, 0x8FD98A, 0xF2C14E, 0xE8573F};
constexpr uint32_t kLabelColour      = 0x9ECCF3;
constexpr uint32_t kBannerLineColour = 0xF2F0E6;
constexpr int64_t  kFadeFrames       = 12;

constexpr int32_t kStyleBar  = 2;
constexpr int32_t kStyleBoth = 3;

// A tone outside 0 to 3 takes the first colour, so a bad value cannot read past the table.
PortColour tone_colour(int32_t tone, float alpha) {
    return rgb_colour(kToneColours[tone >= 0 && tone < 4 ? tone : 0], alpha);
}

// The text calls take a 32-bit length, so a longer text is capped instead of wrapping to a
// negative number.
int32_t text_length(const std::string& text) {
    return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
}

// The frames an item has left to show now; none for an item shown until it is taken away.
std::optional<int64_t> frames_left(const PortModeHudItem& item, uint32_t frame) {
    if (item.shows <= 0) {
        return std::nullopt;
    }
    // Widened to 64 bits first, so the unsigned frame count cannot wrap and an item past its end
    // gives a negative result. With shows 100 set at frame 500, frame 590 leaves 10.
    return int64_t(item.shows) + int64_t(item.set_frame) - int64_t(frame);
}

struct AnchorPlace {
    int32_t alignment;
    float   x, y;
};

// Where an anchor's first item goes in a view, by the table of the six anchors; an anchor below 0 counts as
// the top, one above 5 as the middle.
AnchorPlace anchor_place(int32_t anchor, float vx, float vy, float w, float h, float f) {
    // The fixed offsets are for a view 480 high and need f; the 0.34 and 0.3 shares use the real
    // height and do not. In a view 960 high f is 2, so the top anchor starts 52 pixels down.
    switch (std::clamp(anchor, 0, 5)) {
        case 0:
            return {1, vx + w / 2, vy + 26 * f};
        case 1:
            return {0, vx + 8 * f, vy + 64 * f};
        case 2:
            return {2, vx + w - 8 * f, vy + 30 * f};
        case 3:
            return {0, vx + 8 * f, vy + 0.34f * h};
        case 4:
            return {2, vx + w - 8 * f, vy + 0.34f * h};
        default:
            return {1, vx + w / 2, vy + 0.3f * h};
    }
}

float aligned_left(float x, float width, int32_t alignment) {
    return alignment == 1 ? x - width / 2 : alignment == 2 ? x - width : x;
}

}  // namespace

PortModeHudLayout layout_hud_item(const PortModeHudItem& item, float a, float b) {
    PortModeHudLayout out;
    const PortColour  tone = tone_colour(item.tone, b);
    if (item.kind == kModeHudBanner) {
        if (!item.label.empty()) {
            out.runs.push_back({item.label, kFontWide, 14 * a, 0.6f * a, tone});
        }
        for (const std::string& line : item.lines) {
            out.runs.push_back({line, kFontText, 9.5f * a, 0, rgb_colour(kBannerLineColour, b)});
        }
        out.progress = 1;
    } else {
        if (!item.label.empty()) {
            out.runs.push_back({item.label, kFontWide, 6.5f * a, 0.5f * a, rgb_colour(kLabelColour, b)});
        }
        const bool    timer   = item.kind == kModeHudTimer;
        const int64_t elapsed = int64_t(game_frame_count()) - int64_t(item.set_frame);
        // Negative frames count up from set_frame; otherwise the timer counts down and stops at 0.
        // With frames 240 and 100 elapsed, 140 are shown.
        const int64_t shown =
            item.frames < 0 ? elapsed : std::max<int64_t>(int64_t(item.frames) - elapsed, 0);
        std::string value;
        if (timer) {
            value = format_hud_time(shown);
        } else {
            value = format_mode_hud_number(item.value);
            if (item.of != 0) {
                value += " / " + format_mode_hud_number(item.of);
            }
        }
        // Only a timer can drop its text for the bar; a counter keeps its number in every style.
        if (!(timer && item.style == kStyleBar)) {
            out.runs.push_back({value, kFontMono, (timer ? 12.0f : 10.0f) * a, 0, tone});
        }
        out.bar = item.style == kStyleBar || item.style == kStyleBoth;
        if (timer) {
            // A timer counting up without a full has no whole to measure against and shows a full
            // bar. With 140 shown of 280 the bar is half full.
            const int32_t whole = item.full > 0 ? item.full : item.frames;
            out.progress = whole > 0 ? float(std::clamp(double(shown) / double(whole), 0.0, 1.0)) : 1.0f;
        } else {
            // A NaN share shows an empty bar rather than a bar of no size the clamp would let through.
            const double share = item.of > 0 ? item.value / item.of : 1.0;
            out.progress       = std::isnan(share) ? 0.0f : float(std::clamp(share, 0.0, 1.0));
        }
        out.bar_colour = tone;
    }
    // A run takes 1.25 times its size in height. draw_hud_item steps by the same factor, and the
    // two must stay equal or the panel no longer fits its text.
    for (PortModeHudRun& run : out.runs) {
        run.width = text_width(run.font, run.size, run.spacing, run.text.c_str(), text_length(run.text));
        out.width = std::max(out.width, run.width);
        out.height += run.size * 1.25f;
    }
    if (out.bar) {
        out.width = std::max(out.width, 90 * a);
        out.height += 6 * a;
    }
    return out;
}

// The layout must come from the same scale and alpha: its sizes and colours already carry them,
// while the panel, shadows and bar track take them from f and d here.
void draw_hud_item(const PortModeHudLayout& layout, float x, float y, int32_t alignment, float f, float d) {
    const float left = aligned_left(x, layout.width, alignment);
    draw_fill_rect(left - 5 * f, y - 5 * f, layout.width + 10 * f, layout.height + 10 * f,
                   {0, 0, 0, 0.5f * d}, 3 * f);
    for (const PortModeHudRun& run : layout.runs) {
        const float run_x  = aligned_left(x, run.width, alignment);
        float       ascent = 0, descent = 0, gap = 0;
        font_vmetrics(run.font, run.size, &ascent, &descent, &gap);
        const float baseline = y + 0.95f * ascent;
        const auto  length   = text_length(run.text);
        draw_text(run_x + f, baseline + f, run.font, run.size, run.spacing, {0, 0, 0, 0.7f * d},
                  run.text.c_str(), length, -1);
        draw_text(run_x, baseline, run.font, run.size, run.spacing, run.colour, run.text.c_str(), length, -1);
        y += run.size * 1.25f;
    }
    if (layout.bar) {
        draw_fill_rect(left, y + 1.5f * f, layout.width, 3 * f, {1, 1, 1, 0.2f * d}, 1.5f * f);
        if (layout.progress > 0) {
            draw_fill_rect(left, y + 1.5f * f, layout.progress * layout.width, 3 * f, layout.bar_colour,
                           1.5f * f);
        }
    }
}

// Items left in the list without a game mode do not activate the layer. An item with exactly 0
// frames left no longer counts, as in the draw.
bool layer_mode_active() {
    const std::span<const PortModeHudItem> items = mode_hud_items();
    if (items.empty() || game_mode_id().empty()) {
        return false;
    }
    const uint32_t frame = game_frame_count();
    return std::any_of(items.begin(), items.end(), [&](const PortModeHudItem& item) {
        const std::optional<int64_t> left = frames_left(item, frame);
        return !left || *left > 0;
    });
}

bool layer_mode_draw(uint32_t, uint32_t, float vx, float vy, float w, float h) {
    const std::span<const PortModeHudItem> items = mode_hud_items();
    if (items.empty()) {
        return false;
    }
    const float                         f     = h / 480.0f;
    const uint32_t                      frame = game_frame_count();
    // The next free y of each anchor, empty until its first item is drawn.
    std::array<std::optional<float>, 6> running;
    bool                                drawn = false;
    for (const PortModeHudItem& item : items) {
        float                        alpha = 1;
        const std::optional<int64_t> left  = frames_left(item, frame);
        if (left) {
            if (*left <= 0) {
                continue;
            }
            // Six frames left give an alpha of 0.5, and the last visible frame, with 1 left, about
            // 0.08.
            if (*left < kFadeFrames) {
                alpha = float(*left) / float(kFadeFrames);
            }
        }
        // Clamped here too, because it also indexes the six places of `running`.
        const int32_t           anchor = std::clamp(item.anchor, 0, 5);
        const AnchorPlace       place  = anchor_place(anchor, vx, vy, w, h, f);
        const float             y      = running[anchor].value_or(place.y);
        const PortModeHudLayout layout = layout_hud_item(item, f, alpha);
        draw_hud_item(layout, place.x, y, place.alignment, f, alpha);
        // The panels reach 5 units beyond their layouts, so the 16 added here leave 6 clear
        // between two of them.
        running[anchor] = y + layout.height + 16 * f;
        drawn           = true;
    }
    return drawn;
}

// The function's static keeps the descriptor at one address, so the returned pointer stays good
// while the program runs.
const LayerDescriptor* mode_layer_descriptor() {
    static const LayerDescriptor layer = {"mode",          280,     0,       layer_mode_active, nullptr,
                                          layer_mode_draw, nullptr, nullptr, nullptr,           nullptr,
                                          nullptr};
    return &layer;
}

/*
 * Builds what is drawn over one presented frame: black and front-end layers outside a game, or the
 * corner box and the layers inside one. A static initialiser registers game_overlay_source with
 * the presenter; it runs draw_layers_and_overlay and copies the draw items across when that
 * returns true. A pass asks the layers which are active, measures its text lines, tests the box
 * for cover and then draws. The switches, the action ring and the lines last shown outlive a pass,
 * and reload_overlay_settings merely marks the switches as unread.
 */
#include "port/start/port_game_overlay.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "port/base/port_settings.h"
#include "port/base/port_string.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frame_rate.h"
#include "port/front/port_motion.h"
#include "port/front/port_ui_gpu.h"
#include "port/hud/port_hud_queries.h"
#include "port/start/port_layers.h"
#include "port/view/port_frame_clock.h"

bool (*overlay_transition_pending)() = nullptr;

namespace {

// The actions of the last minute of game time at the fastest speed (1,429 frames of 42 ms) make up the
// figure; fewer than 240 frames of counting (about ten seconds) give too jumpy a figure to show.
constexpr uint32_t kApmWindow   = 1429;
constexpr uint32_t kApmShortest = 240;
constexpr uint32_t kNoBase      = 0xFFFFFFFFu;
constexpr uint32_t kLabelColour = 0x9ECCF3;

struct Switches {
    bool read  = false;
    bool timer = true;
    bool apm   = false;
    bool fps   = false;
};

Switches                 switches;
std::vector<OverlayLine> lines_drawn;

// Any number but 0 turns a switch on, so 0.5 and -1 count as on; the fallback serves when the
// store gives no number.
bool switch_on(const char* key, bool absent) {
    double value = 0;
    if (!settings_get_number("vantrell", key, value)) {
        return absent;
    }
    return value != 0;
}

void read_switches() {
    switches.timer = switch_on("gameTimer", true);
    switches.apm   = switch_on("apm", false);
    switches.fps   = switch_on("fps", false);
    switches.read  = true;
}

// One pass's answers from the layers, so that the flag tests, the cover test and draw_flagged
// agree even if a layer's state changes meanwhile.
struct ActiveLayers {
    bool active[kMaxLayers] = {};
    bool any                = false;
    bool flagged(uint32_t flag) const {
        for (int i = 0; i < layer_count(); ++i) {
            if (active[i] && (layer_at(i)->flags & flag) != 0) {
                return true;
            }
        }
        return false;
    }
};

ActiveLayers ask_layers() {
    ActiveLayers layers;
    for (int i = 0; i < layer_count() && i < kMaxLayers; ++i) {
        const LayerDescriptor* l = layer_at(i);
        layers.active[i]         = l->active != nullptr && l->active();
        layers.any               = layers.any || layers.active[i];
    }
    return layers;
}

// Calls the frame hook of each active layer carrying the flag; true when one drew.
bool draw_flagged(const ActiveLayers& layers, uint32_t flag, int32_t w, int32_t h, float x, float y, float vw,
                  float vh) {
    bool drew = false;
    for (int i = 0; i < layer_count() && i < kMaxLayers; ++i) {
        const LayerDescriptor* l = layer_at(i);
        if (layers.active[i] && (l->flags & flag) != 0 && l->draw != nullptr) {
            // The call has to stand left of the ||: the other way round, the first layer that drew
            // would keep the later ones from being called.
            drew = l->draw(uint32_t(w), uint32_t(h), x, y, vw, vh) || drew;
        }
    }
    return drew;
}

// Part seconds are cut: 100 frames of 42 ms make 4200 ms, shown as 4 seconds. A negative frame
// length counts as 0, since the unsigned cast would turn it into a huge factor.
std::string timer_text(uint32_t frame, int32_t frame_ms) {
    // Frames times milliseconds pass 32 bits after about 28 hours at the slowest speed.
    return clock_text(uint64_t(frame) * uint64_t(std::max(frame_ms, 0)) / 1000u);
}

// Drops expired actions from the shared ring, then scales the rest to a full window: 50 actions in
// the first 300 frames give 50 * 1429 / 300 = 238. Once 1429 frames have passed since first_frame,
// the figure is the plain count.
std::string apm_text(uint32_t frame) {
    ActionRing& r = action_ring;
    // Relies on the entries lying oldest first from head, as it stops at the first one inside the
    // window. At frame 2000 an action of frame 571 is 1429 frames old and goes; one of frame 572
    // stays.
    while (r.count != 0 && frame - r.frames[r.head] >= kApmWindow) {
        r.head = (r.head + 1) % kActionRingSize;
        --r.count;
    }
    const uint32_t span = std::min(frame - r.first_frame, kApmWindow);
    if (span < kApmShortest) {
        return "-";
    }
    const uint32_t value = uint32_t(r.count) * kApmWindow / span;
    if (int32_t(value) < 0) {
        return "-";
    }
    return std::to_string(value);
}

struct Line {
    OverlayLine text;
    float       size  = 0;
    float       width = 0;
};

// True when a HUD slot or a layer taking the pointer lies under one of the box's 25 sample points.
bool box_covered(const ActiveLayers& layers, float left, float top, float w, float h, float vx, float vy,
                 float vh) {
    // The HUD is asked in units of a view 1080 high, from the view's corner, while the pointer
    // hooks get target pixels. With vh 2160, s is 2 and a point 100 pixels in becomes 50. A view
    // without height skips the HUD test and its division by zero.
    const float s = vh / 1080.0f;
    for (int k = 0; k < 25; ++k) {
        // The points form a 5 by 5 grid that includes the box's edges: k = 7 is column 2 of row 1,
        // half the width across and a quarter of the height down.
        const float x = left + float(k % 5) * w / 4;
        const float y = top + float(k / 5) * h / 4;
        if (s > 0 && hud_point_over_panel((x - vx) / s, (y - vy) / s)) {
            return true;
        }
        for (int i = 0; i < layer_count() && i < kMaxLayers; ++i) {
            const LayerDescriptor* l = layer_at(i);
            if (layers.active[i] && l->pointer != nullptr && l->pointer(x, y)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void reload_overlay_settings() {
    switches.read = false;
}

const std::vector<OverlayLine>& overlay_lines_drawn() {
    return lines_drawn;
}

bool draw_layers_and_overlay(int32_t width, int32_t height, float vx, float vy, float vw, float vh) {
    // Cleared before any return, so that a pass without a box leaves the list empty.
    lines_drawn.clear();
    if (!switches.read) {
        read_switches();
    }
    const ActiveLayers layers = ask_layers();
    // State 3 is one game running.
    if (program_state != 3) {
        // A held match start covers what is shown outside a game as a screen transition does.
        if ((overlay_transition_pending != nullptr && overlay_transition_pending()) || motion_pending()) {
            ui_draw_begin(width, height);
            if (layers.flagged(kLayerOverFrontEnd)) {
                draw_fill_rect(vx, vy, vw, vh, {0, 0, 0, 1}, 0);
                draw_flagged(layers, kLayerOverFrontEnd, width, height, vx, vy, vw, vh);
            } else {
                draw_fill_rect(0, 0, float(width), float(height), {0, 0, 0, 1}, 0);
            }
            return true;
        }
        bool any_hook = false;
        for (int i = 0; i < layer_count() && i < kMaxLayers; ++i) {
            any_hook = any_hook || (layers.active[i] && (layer_at(i)->flags & kLayerOutsideGame) != 0 &&
                                    layer_at(i)->draw != nullptr);
        }
        if (!any_hook) {
            return false;
        }
        ui_draw_begin(width, height);
        return draw_flagged(layers, kLayerOutsideGame, width, height, vx, vy, vw, vh);
    }

    if (!switches.timer && !switches.apm && !switches.fps && !layers.any) {
        return false;
    }
    const uint32_t f    = game_frame_count();
    ActionRing&    ring = action_ring;
    // A count below the base means the frame counter went back. Without a new base, frame -
    // first_frame in apm_text would wrap round to a huge span.
    if (ring.first_frame == kNoBase || f < ring.first_frame) {
        ring.first_frame = f;
        ring.count       = 0;
    }
    // Box sizes are written for a view 480 high: at 960, u is 2 and the timer's text is 22 pixels.
    const float       u          = vh / 480.0f;
    // The lines obey different conditions: a kLayerHidesTimer layer removes the timer and FPS but
    // not APM, while a replay layout without a clock removes the timer and APM but not FPS.
    const bool        hide_timer = layers.flagged(kLayerHidesTimer);
    const bool        no_slots   = hud_replay_layout_without_clock();
    std::vector<Line> lines;
    if (switches.timer && !hide_timer && !no_slots) {
        lines.push_back({{"", timer_text(f, speed_frame_ms())}, 11 * u});
    }
    if (switches.apm && !no_slots && !replay_playing) {
        lines.push_back({{"APM", apm_text(f)}, 8 * u});
    }
    if (switches.fps && !hide_timer) {
        const int32_t fps = frames_per_second();
        lines.push_back({{"FPS", fps < 0 ? "-" : std::to_string(fps)}, 8 * u});
    }

    ui_draw_begin(width, height);
    if (lines.empty()) {
        return draw_layers(uint32_t(width), uint32_t(height), vx, vy, vw, vh);
    }
    float widest = 0, tall = 0;
    for (Line& line : lines) {
        line.width = text_width(kFontBold, line.size, 0, line.text.value.c_str(), -1);
        if (!line.text.label.empty()) {
            line.width += text_width(kFontWide, 6 * u, 0.5f * u, line.text.label.c_str(), -1) + 3 * u;
        }
        widest = std::max(widest, line.width);
        // With u = 1 and three lines, tall is 1.15 * (11 + 8 + 8) = 31.05, and the padding makes
        // the box 39.05 high.
        tall += 1.15f * line.size;
    }
    const float box_w = 4 * u + widest + 4 * u;
    const float box_h = 4 * u + tall + 4 * u;
    const float left  = vx + 6 * u;
    const float top   = vy + 6 * u;
    if (box_covered(layers, left, top, box_w, box_h, vx, vy, vh)) {
        return draw_layers(uint32_t(width), uint32_t(height), vx, vy, vw, vh);
    }
    draw_fill_rect(left, top, box_w, box_h, {0, 0, 0, 0.55f}, 3 * u);
    float line_top = top + 4 * u;
    for (const Line& line : lines) {
        float ascent = 0, descent = 0, gap = 0;
        font_vmetrics(kFontBold, line.size, &ascent, &descent, &gap);
        // Label and value share this baseline, taken from the value's larger font, so that the
        // small label lines up with it.
        const float baseline = line_top + 0.95f * ascent;
        float       x        = left + 4 * u;
        if (!line.text.label.empty()) {
            x += draw_text(x, baseline, kFontWide, 6 * u, 0.5f * u, rgb_colour(kLabelColour, 1),
                           line.text.label.c_str(), -1, -1);
            x += 3 * u;
        }
        draw_text(x, baseline, kFontBold, line.size, 0, {1, 1, 1, 1}, line.text.value.c_str(), -1, -1);
        line_top += 1.15f * line.size;
        lines_drawn.push_back(line.text);
    }
    // Drawn after the box, so the layers lie above it; their result is not needed, as the box is
    // already in the list.
    draw_layers(uint32_t(width), uint32_t(height), vx, vy, vw, vh);
    return true;
}

namespace {

// The presenter's source of what goes over the game: this frame's draw list.
bool game_overlay_source(PortUiList* list, float width, float height, const float game_rect[4]) {
    const bool drew = draw_layers_and_overlay(int32_t(width), int32_t(height), game_rect[0], game_rect[1],
                                              game_rect[2], game_rect[3]);
    if (drew) {
        int32_t             count = 0;
        const PortDrawItem* items = draw_items(&count);
        for (int32_t i = 0; i < count; ++i) {
            ui_list_add(list, items[i]);
        }
    }
    return drew;
}

// Setting this constant is what registers the source, while statics are initialised; no other code
// here has to call it.
[[maybe_unused]] const bool kOverlaySourceSet = (set_ui_overlay_source(&game_overlay_source), true);

}  // namespace

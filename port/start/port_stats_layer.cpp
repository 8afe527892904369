/*
 * Shows the statistics side view and popup over a running replay and feeds them keys, mouse and
 * wheel. The callbacks share one view state: keys and clicks switch views on or off there, and
 * drawing and hit tests read it. Drawing also records where each view was placed and when, and the
 * pointer code trusts only that record, so a view must have been drawn before it takes the mouse.
 * The last mouse position and tooltip text are kept here between calls, because the wheel and the
 * tooltip both need them.
 */
#include "port/start/port_stats_layer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/textbox.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/start/port_layers.h"
#include "port/window/port_present.h"

namespace {

using plat::kKeyControl;
using plat::kKeyEscape;
using plat::kKeyF1;
using plat::kKeyShift;
using plat::kKeyTab;

// The game area is 1080 design units high whatever its pixels.
constexpr double   kDesignHeight = 1080;
constexpr double   kViewTop      = 112;
// An F1 press longer than this only peeks at the popup, which closes on release; a shorter tap
// leaves it open.
constexpr uint64_t kF1HoldMs     = 300;
// A view not drawn for this long is gone from the screen, whatever its flag says: it takes no input.
constexpr uint64_t kStaleMs   = 500;
constexpr double   kSideWidth = 300;
constexpr double   kSideBack  = 0.38;

constexpr uint32_t kMouseMove   = 0x200;
constexpr uint32_t kLeftDown    = 0x201;
constexpr uint32_t kLeftDouble  = 0x203;
constexpr double   kWheelStep   = 120;
// Design units scrolled for one kWheelStep of delta.
constexpr double   kWheelPixels = 60;

// The theme's panel, line and text colours.
const PortColour kPanel = rgb_colour(0x080B10, 1);
const PortColour kLine  = rgb_colour(0x8CA0B4, 0.28f);
const PortColour kText  = rgb_colour(0xD9E3EA, 1);

struct StatsLayer {
    // In window pixels, as the last message gave them; -1 until the first one arrives.
    float       mouseX = -1;
    float       mouseY = -1;
    std::string tooltip;  // of the views' hover id, which the popup's close cross reads too
};

StatsLayer layer;

bool replay_game() {
    return program_state == 3 && replay_playing;
}

bool key_down(uint32_t key) {
    return key_state[key] != 0;
}

// Does nothing outside a replay, so a caller that depends on the view being open must check the
// state afterwards.
void open_view(int view) {
    if (!replay_game()) {
        return;
    }
    set_stats_view(view, true);
}

void close_view(int view) {
    set_stats_view(view, false);
}

bool view_on(int view) {
    const StatsViewState& s = stats_view_state();
    return view == 0 ? s.sideOn : s.popupOn;
}

// under_point: the view's design point under a window point, by the shared hit rules.
bool under_point(int view, float px, float py, double* fx, double* fy) {
    const StatsViewPlacement& p = stats_view_placement(view);
    // Rejects a view that is off, drawn elsewhere, never drawn (drawnAt 0) or stale. The scale
    // test must come before the divisions below.
    if (!view_on(view) || !replay_game() || design_shows_stats_view(view) || !p.drawnByLayer ||
        p.drawnAt == 0 || stats_view_clock() - p.drawnAt > kStaleMs || p.box.scale <= 0) {
        return false;
    }
    *fx = (px - p.box.x0) / p.box.scale;
    *fy = (py - p.box.y0) / p.box.scale;
    // The right and bottom edges lie outside: with a width of 300, 299.9 hits and 300 misses.
    return *fx >= 0 && *fx < p.box.width && *fy >= 0 && *fy < p.box.height;
}

// Uses the box and limits saved by the last draw, so a hit matches what is on screen rather than
// newer limits.
StatsHit hit_in(int view, double fx, double fy, const PortHudSnapshot& s) {
    const StatsViewPlacement& p = stats_view_placement(view);
    if (view == 1) {
        return hit_test_stats_popup(p.box.width, p.box.height, p.limits, fx, fy, s);
    }
    return hit_test_stats_side_view(p.box.height, p.limits, fx, fy, s, p.box.width);
}

void draw_tooltip(float ox, float w, float s) {
    const float width = text_width(0, 12 * s, 0, layer.tooltip.c_str(), -1);
    // Sits right of the pointer, but slides left when it would pass the right edge of the game
    // area.
    const float left  = std::min(ox + w - width - 16 * s, layer.mouseX + 14 * s);
    const float top   = layer.mouseY + 20 * s;
    draw_fill_rect(left, top, width + 16 * s, 26 * s,
                   PortColour{kPanel.r, kPanel.g, kPanel.b, kPanel.a * 0.97f}, 3 * s);
    draw_frame_rect(left, top, width + 16 * s, 26 * s, kLine, 3 * s, s);
    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(0, 12 * s, &ascent, &descent, &gap);
    // 13 is the middle of the 26 unit box; half of ascent plus descent, descent being negative,
    // goes from there to the baseline and centres the text.
    draw_text(left + 8 * s, top + 13 * s + (ascent + descent) / 2, 0, 12 * s, 0, kText, layer.tooltip.c_str(),
              -1, -1);
}

// The entries are positional, so their order must follow LayerDescriptor's members.
const LayerDescriptor kStatsLayer = {
    "stats",           750,     kLayerPumpedKeys,     &layer_stats_active, nullptr,
    &layer_stats_draw, nullptr, &layer_stats_message, &layer_stats_key,    &layer_stats_pointer,
    &layer_stats_wheel};

}  // namespace

const LayerDescriptor* stats_layer_descriptor() {
    return &kStatsLayer;
}

StatsLayerPlace stats_layer_place(int view, double width, double height) {
    const double s = height / kDesignHeight;
    const double W = s > 0 ? width / s : 0;
    if (view == 0) {
        return {W - 16 - kSideWidth, kViewTop, kSideWidth, 540};
    }
    const double w = std::min(W - 32, 1000.0);
    return {(W - w) / 2, kViewTop, w, 640};
}

int32_t stats_layer_hover() {
    return stats_view_state().hover;
}

// Keeps the last text after the hover ends, so read it together with stats_layer_hover. The
// pointer holds only until the text next changes.
const char* stats_layer_tooltip() {
    return layer.tooltip.c_str();
}

// More than a query: it also polls for the release of F1, since layer_stats_key ignores key-up
// events. It must be called regularly while F1 is down, or a hold goes unnoticed. With F1 down for
// 400 ms, a call after 300 ms marks it held and the first call after release closes the popup;
// after 100 ms the popup stays.
bool layer_stats_active() {
    StatsViewState& s = stats_view_state();
    if (s.f1Down) {
        if (!key_down(kKeyF1)) {
            const bool held = s.f1Held;
            s.f1Down        = false;
            s.f1Held        = false;
            if (held) {
                s.touched = true;
                // Escape or the close cross may have closed the popup while F1 was still down.
                if (s.popupOn) {
                    close_view(1);
                }
            }
        } else if (!s.f1Held && stats_view_clock() - s.f1PressTime > kF1HoldMs) {
            s.f1Held = true;
        }
    }
    return replay_game() && (s.sideOn || s.popupOn);
}

// Returns true when the key is used up. Ctrl+F1 is left alone, and Tab and Escape are taken only
// while the popup is open.
bool layer_stats_key(uint32_t key, bool down, bool repeat) {
    if (!down || program_state != 3 || !replay_playing || chat_state() != kChatClosed ||
        layer_flag_active(kLayerMenuOverGame)) {
        return false;
    }
    StatsViewState& s    = stats_view_state();
    const bool      ctrl = key_down(kKeyControl);
    if (key == kKeyF1 && !ctrl) {
        // Auto-repeat is swallowed without toggling; otherwise a held F1 would open and close the
        // popup over and over.
        if (repeat) {
            return true;
        }
        s.touched = true;
        if (key_down(kKeyShift)) {
            s.sideOn ? close_view(0) : open_view(0);
        } else if (s.popupOn) {
            close_view(1);
        } else {
            open_view(1);
            // Timing starts only for a press that really opened the popup, so the press that
            // closes it never counts as a hold.
            if (s.popupOn) {
                s.f1Down      = true;
                s.f1Held      = false;
                s.f1PressTime = stats_view_clock();
            }
        }
        return true;
    }
    if (!s.popupOn) {
        return false;
    }
    if (key == kKeyTab) {
        if (!repeat) {
            set_stats_page(s.statsPage + (key_down(kKeyShift) ? -1 : 1));
        }
        return true;
    }
    if (key == kKeyEscape) {
        s.touched = true;
        close_view(1);
        return true;
    }
    return false;
}

bool layer_stats_draw(uint32_t, uint32_t, float ox, float oy, float w, float h) {
    const double s = h / kDesignHeight;
    if (s <= 0) {
        return false;
    }
    bool            placed = false;
    bool            taken  = false;
    PortHudSnapshot snapshot;
    // The side view is drawn first, so the popup lies on top; layer_stats_message tests them in
    // the reverse order to match.
    for (int v = 0; v < 2; ++v) {
        StatsViewPlacement& p = stats_view_placement(v);
        // Cleared before the checks, so a view skipped in this frame stops taking input at once.
        p.drawnByLayer        = false;
        if (!view_on(v) || !replay_game() || design_shows_stats_view(v)) {
            continue;
        }
        // Both views share one snapshot, so they show the same moment.
        if (!taken) {
            take_hud_snapshot(&snapshot);
            taken = true;
        }
        const StatsLayerPlace place = stats_layer_place(v, w, h);
        const float           left  = static_cast<float>(ox + place.x * s);
        const float           top   = static_cast<float>(oy + place.y * s);
        const float           fs    = static_cast<float>(s);
        if (v == 1) {
            draw_fill_rect(left - 6 * fs, top + 6 * fs, static_cast<float>(place.width * s) + 12 * fs,
                           static_cast<float>(place.height * s) + 12 * fs, PortColour{0, 0, 0, 0.35f},
                           12 * fs);
            draw_fill_rect(left, top, static_cast<float>(place.width * s),
                           static_cast<float>(place.height * s),
                           PortColour{kPanel.r, kPanel.g, kPanel.b, kPanel.a * 0.95f}, 4 * fs);
            draw_frame_rect(left, top, static_cast<float>(place.width * s),
                            static_cast<float>(place.height * s), kLine, 4 * fs, fs);
        }
        const uint8_t flag = v == 0 ? snapshot.sideShown : snapshot.popupShown;
        // Without players or a shown flag the popup's panel is still drawn, but box and drawnAt
        // keep their old values, so input stops once they are older than kStaleMs.
        if (flag != 0 && snapshot.player_count > 0 && place.width > 0 && place.height > 0) {
            StatsViewBox box;
            box.x0     = left;
            box.y0     = top;
            box.scale  = s;
            box.width  = place.width;
            box.height = place.height;
            p.box      = box;
            p.limits   = stats_view_limits(v);
            p.drawnAt  = stats_view_clock();
            const StatsColours colours;
            if (v == 1) {
                draw_stats_popup(box, colours, p.limits, snapshot);
            } else {
                draw_stats_side(box, colours, kSideBack, p.limits, snapshot);
            }
            upload_unit_icons();
        }
        p.drawnByLayer = true;
        placed         = true;
    }
    if (placed && stats_view_state().hover >= 0 && !layer.tooltip.empty()) {
        draw_tooltip(ox, w, static_cast<float>(s));
    }
    return placed;
}

bool layer_stats_message(uint32_t message, uint64_t, int64_t lparam) {
    // The cast to int16_t keeps the sign of positions left of or above the window: 0xFFFB becomes
    // -5, not 65531.
    layer.mouseX = static_cast<int16_t>(lparam & 0xFFFF);
    layer.mouseY = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    if (!replay_game() || (!view_on(0) && !view_on(1))) {
        stats_view_state().hover = -1;
        return false;
    }
    StatsHit        hit;
    bool            found = false;
    PortHudSnapshot snapshot;
    for (int v : {1, 0}) {
        double fx = 0, fy = 0;
        if (!under_point(v, layer.mouseX, layer.mouseY, &fx, &fy)) {
            continue;
        }
        take_hud_snapshot(&snapshot);
        hit   = hit_in(v, fx, fy, snapshot);
        // The popup claims its whole box, while the side view claims only the spot that opens the
        // popup; elsewhere on it the mouse passes through.
        found = v == 1 || hit.kind == kStatsHitOpenPopup;
        if (v == 0 && !found) {
            hit = StatsHit{};
        }
        // The topmost view under the pointer decides, so a click on the popup never reaches the
        // side view beneath.
        break;
    }
    int32_t id = -1;
    if (found) {
        std::string text, key;
        id            = stats_hover_text(hit, snapshot, &text, &key);
        layer.tooltip = key.empty() ? text : text + " (" + key + ")";
    }
    // Asks for a new frame only when the hovered item changes, not on every mouse move.
    if (id != stats_view_state().hover) {
        stats_view_state().hover = id;
        request_present();
    }
    // A quick second press arrives as a double-click message instead of a button-down, so both
    // count as a click.
    if (found && (message == kLeftDown || message == kLeftDouble)) {
        switch (hit.kind) {
            case kStatsHitOpenPopup:
                stats_view_state().touched = true;
                if (!view_on(1)) {
                    open_view(1);
                }
                break;
            case kStatsHitPage:
                set_stats_page(hit.value);
                break;
            case kStatsHitClose:
                stats_view_state().touched = true;
                if (view_on(1)) {
                    close_view(1);
                }
                break;
            case kStatsHitEye:
                apply_stats_hit(hit, snapshot);
                break;
            default:
                break;
        }
    }
    // Moves are never used up, so other layers still see them.
    return found && message != kMouseMove;
}

// Claims the same areas as layer_stats_message, so the two must be changed together.
bool layer_stats_pointer(float x, float y) {
    double fx = 0, fy = 0;
    if (under_point(0, x, y, &fx, &fy)) {
        PortHudSnapshot snapshot;
        take_hud_snapshot(&snapshot);
        if (hit_in(0, fx, fy, snapshot).kind == kStatsHitOpenPopup) {
            return true;
        }
    }
    return under_point(1, x, y, &fx, &fy);
}

bool layer_stats_wheel(int32_t delta) {
    double fx = 0, fy = 0;
    if (!replay_game() || !view_on(1) || !under_point(1, layer.mouseX, layer.mouseY, &fx, &fy)) {
        return false;
    }
    StatsViewState& s    = stats_view_state();
    // A positive delta scrolls towards the top: from 100, one step of 120 gives 40, and the next
    // gives -20, which is held at 0.
    double          next = s.scroll - delta / kWheelStep * kWheelPixels;
    if (!(next > 0)) {
        next = 0;
    }
    s.scroll = std::min(next, s.scrollMax);
    request_present();
    // The wheel is used up even at either end of the scroll range, so it doesn't pass on to what
    // lies behind the popup.
    return true;
}

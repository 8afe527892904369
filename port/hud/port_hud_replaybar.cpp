/*
 * Turns mouse points and keys on the seek control into replay frames. The hover and drag state is
 * one shared record: start_seek_drag opens a drag, seek_drag_event moves and ends it, and
 * drop_seek_input abandons it. The key layer counts as active from that same record, and the notes
 * about seeks read it to tell a drag from a single seek.
 */
#include "port/hud/port_hud_replaybar.h"

#include <algorithm>
#include <cmath>

#include "engine/base/input_events.h"
#include "engine/console/textbox.h"
#include "engine/game/game_loop.h"
#include "port/base/port_layer_record.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_seek.h"

namespace {

// Does nothing without a drag, so a second call records no second event.
void end_drag(bool record) {
    PortHudSeekState& s = hud_seek_state();
    if (!s.dragging) {
        return;
    }
    s.dragging = false;
    s.layer    = nullptr;
    set_replay_seeking(false);
    if (record) {
        note_replay_seek();
    }
}

bool seek_layer_active() {
    return layer_hudseek_active();
}

bool seek_layer_key(uint32_t virtual_key, bool down, bool) {
    return layer_hudseek_key(virtual_key, down);
}

const LayerDescriptor kHudSeekLayer      = {"hudseek",      740,     kLayerPumpedKeys, seek_layer_active,
                                            nullptr,        nullptr, nullptr,          nullptr,
                                            seek_layer_key, nullptr, nullptr};
// The constant exists for its initializer, which registers the layer during static initialization.
const bool            kHudSeekRegistered = register_layer(&kHudSeekLayer);

}  // namespace

PortHudSeekState& hud_seek_state() {
    static PortHudSeekState state;
    return state;
}

// Direction 1 runs from the right edge, 2 from the top, 3 from the bottom and anything else from
// the left. With direction 1, width 200 and x 50, f is 1 - 0.25 = 0.75. Sizes below 1 count as 1,
// which avoids a division by zero.
bool seek_replay_at(const PortHudHit& hit, double x, double y) {
    double f = 0;
    switch (hit.direction) {
        case 1:
            f = 1 - x / std::max(1.0, hit.width);
            break;
        case 2:
            f = y / std::max(1.0, hit.height);
            break;
        case 3:
            f = 1 - y / std::max(1.0, hit.height);
            break;
        default:
            f = x / std::max(1.0, hit.width);
            break;
    }
    // f == f fails only for NaN, which becomes the start of the replay; points beyond the ends are
    // clamped to them.
    f                   = f == f ? std::clamp(f, 0.0, 1.0) : 0.0;
    const double frames = double(replay_frame_count());
    return seek_replay(static_cast<int64_t>(frames * f + 0.5));
}

void start_seek_drag(const PortHudHit& hit, double x, double y) {
    PortHudSeekState& s = hud_seek_state();
    s.layer             = hit.layer;
    // Set before the first seek, so that note_seek_taken already sees a drag and leaves the event
    // to its end.
    s.dragging          = true;
    set_replay_seeking(true);
    seek_replay_at(hit, x, y);
}

void seek_drag_event(const DialogEvent& event) {
    // The hit is looked up by layer for every event; when it is gone or the point cannot be
    // mapped, moves are ignored but the drag can still end.
    const PortHudHit* hit = hud_hit_by_layer(hud_seek_state().layer);
    double            X = 0, Y = 0;
    const bool        mapped = hit != nullptr && hud_design_point(event.x, event.y, &X, &Y);
    double            x = 0, y = 0;
    if (mapped) {
        x = hit->ia * X + hit->ic * Y + hit->ie;
        y = hit->ib * X + hit->id * Y + hit->iff;
    }
    if (event.type == kEventMouseMove) {
        if (mapped) {
            seek_replay_at(*hit, x, y);
        }
        return;
    }
    if (event.type == kEventLeftUp && mapped) {
        seek_replay_at(*hit, x, y);
    }
    // Every event other than a move ends the drag, but only a left release seeks once more first.
    end_drag(true);
}

// Unlike end_drag this also clears the hover, which makes the key layer inactive.
void drop_seek_input() {
    PortHudSeekState& s = hud_seek_state();
    if (s.dragging) {
        s.dragging = false;
        s.layer    = nullptr;
        set_replay_seeking(false);
    }
    s.hover = false;
}

void note_seek_taken() {
    if (!hud_seek_state().dragging) {
        note_replay_seek();
    }
}

void note_seek_running(bool running) {
    // One seek finishing in mid-drag must not clear the flag, hence the second operand.
    set_replay_seeking(running || hud_seek_state().dragging);
}

// Speeds outside the table use entry 6: at 42 ms a frame that is 1000 / 42, about 23.8 frames.
double seek_frames_per_second(int speed) {
    const int ms = speed >= 0 && speed < kGameSpeeds ? kClassicFrameTimeMs[speed] : kClassicFrameTimeMs[6];
    return 1000.0 / ms;
}

double seek_frames_per_second() {
    return seek_frames_per_second(replay_game_speed());
}

bool layer_hudseek_active() {
    const PortHudSeekState& s = hud_seek_state();
    return s.hover || s.dragging;
}

bool layer_hudseek_key(uint32_t virtual_key, bool down) {
    if (!down || !layer_hudseek_active() || ingame_text_box_open() || !replay_seek_possible() ||
        layer_flag_active(kLayerMenuOverGame)) {
        return false;
    }
    const double second   = seek_frames_per_second();
    const double position = double(replay_position());
    double       target   = 0;
    switch (virtual_key) {
        // Virtual key codes: Page Up and Page Down move a minute forward and back, End and Home go
        // to the ends, and the arrows move ten seconds, with up as forward.
        case 0x21:
            target = position + 60 * second;
            break;
        case 0x22:
            target = position - 60 * second;
            break;
        case 0x23:
            target = double(replay_frame_count());
            break;
        case 0x24:
            target = 0;
            break;
        case 0x25:
        case 0x28:
            target = position - 10 * second;
            break;
        case 0x26:
        case 0x27:
            target = position + 10 * second;
            break;
        default:
            return false;
    }
    // Only the lower end is clamped here: ten seconds back from frame 100 at 23.8 frames a second
    // gives -138, so 0.
    seek_replay(static_cast<int64_t>(std::max(0.0, target)));  // an accepted seek notes its own event
    return true;
}

// The replay bar's position control: a click or a drag on any layer whose action is replay.seek moves the
// replay to the frame under the point, and while the mouse rests on the control (or drags it) the arrow,
// page and Home/End keys move through the replay. The keys come through the "hudseek" layer, active only
// then, so they reach the game normally at all other times. Main thread only.
#pragma once

#include <cstdint>

struct DialogEvent;
struct PortHudHit;

struct PortHudSeekState {
    bool        hover    = false;  // the hit under the mouse seeks
    bool        dragging = false;
    const void* layer    = nullptr;  // the dragged hit's
};
PortHudSeekState& hud_seek_state();

// seek_replay_at: seeks to the frame at the local point along the control's direction.
bool seek_replay_at(const PortHudHit& hit, double x, double y);
// start_seek_drag / seek_drag_event: the drag from a left press on the control; every mouse event during
// it goes to seek_drag_event and is taken.
void start_seek_drag(const PortHudHit& hit, double x, double y);
void seek_drag_event(const DialogEvent& event);
// drop_seek_input: the HUD stopped being drawn: drag, flag and hover cleared, no event recorded.
void drop_seek_input();

// note_seek_taken / note_seek_running: the replays' notes of an accepted seek and of its run: a
// "replay.seek" event for each seek but those of a drag, whose end records one; the seeking flag stays on
// for the whole drag.
void note_seek_taken();
void note_seek_running(bool running);

// seek_frames_per_second: the frames of a second at a game speed (42 ms a frame outside speeds 0 to 6), by
// default the replay's recorded one.
double seek_frames_per_second(int speed);
double seek_frames_per_second();

// The layer "hudseek" (order 740, the pumped keys' flag).
bool layer_hudseek_active();
bool layer_hudseek_key(uint32_t virtual_key, bool down);

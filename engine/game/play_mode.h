// What the local player's game input is in the middle of: plain play, a building placement, or an order
// waiting for its target, with the orders its target decides between. The console begins and ends the
// modes (console/placebox.h, console/textbox.h) and keeps them in this record, which the game's input reads
// to choose its click handlers and the order a target's click gives, so it never asks the console. Only
// this machine's input: nothing here is game state.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct DialogEvent;

struct PlayMode {
    bool placing   = false;  // a building placement is under way
    bool targeting = false;  // an order waits for its target
    // The waiting order's orders: for a unit hit, for the ground, and for a remembered building.
    int unit_order   = 0;
    int ground_order = 0;
    int other_order  = 0;
};
extern PlayMode play_mode;

// The unit type a click finds no unit or remembered building of.
inline constexpr int kNoTargetUnitType = 228;

// target_order_for: the waiting order for what a target's click hit: a unit, else the ground (no unit type)
// or a remembered building.
int target_order_for(bool unit_hit, int unit_type);

// The game's input ends a mode the console began without carrying it out (a right click, a click over the
// console, the selection emptied, a pause ended, a target's click that gives its order itself).
struct PlayModeCancelled {
    enum class Mode : uint8_t { placing, targeting };
    Mode mode = Mode::placing;
};
enum class PlayModeCancelledPlace {
    console,  // the placement's pictures, or the target's prompt, cursor and card, go
    count
};
extern EventList<PlayModeCancelled, PlayModeCancelledPlace> play_mode_cancelled;

// The left button went down on the screen while a building placement is under way.
struct PlacementClicked {
    DialogEvent* event = nullptr;
};
enum class PlacementClickedPlace {
    console,  // a good site sends the build command, a refused one tells why
    count
};
extern EventList<PlacementClicked, PlacementClickedPlace> placement_clicked;

// What the front end's navigation tells the skirmish set-up screen above it while it runs that screen in the
// frame loop: the screen was entered, and one of its frames is due. The screen places its listeners at start,
// where it hands the navigation the record its answer is read through (port_front_nav.h).
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// The skirmish set-up was entered from the classic set-up, with that set-up's game speed.
struct SkirmishScreenEntered {
    int32_t speed = 0;
};
enum class SkirmishScreenEnteredPlace {
    setup,  // the set-up's state opens afresh with the speed
    count
};
extern EventList<SkirmishScreenEntered, SkirmishScreenEnteredPlace> skirmish_screen_entered;

// A frame of the skirmish set-up screen is due in the frame loop.
struct SkirmishFrameDue {};
enum class SkirmishFrameDuePlace {
    setup,  // the screen's keys, then its layout
    count
};
extern EventList<SkirmishFrameDue, SkirmishFrameDuePlace> skirmish_frame_due;

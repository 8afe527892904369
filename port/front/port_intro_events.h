// What the countdown before a skirmish tells the parts above it: each digit's tick as it comes, and that its
// game has begun for the HUD. The countdown raises these and never names who hears; the program's start
// places the sound's and the HUD's listeners.
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// A digit of the countdown came, once per digit however many a slow pass crossed: its interface sound.
struct CountdownTicked {
    uint32_t sound = 0;
};
enum class CountdownTickedPlace {
    sound,  // the sound plays at the options' volume
    count
};
extern EventList<CountdownTicked, CountdownTickedPlace> countdown_ticked;

// The countdown's first second is over: told at every pass of the countdown from then on, before the pass's
// tick.
struct CountdownPastItsFirstSecond {};
enum class CountdownPastItsFirstSecondPlace {
    hud,  // the HUD's game.start and console.in events, recorded once per game
    count
};
extern EventList<CountdownPastItsFirstSecond, CountdownPastItsFirstSecondPlace>
    countdown_past_its_first_second;

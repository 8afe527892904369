// Lookups the game code shares with the object layers below it.
#pragma once

#include <cstdint>

// bad_frame_checks_on: whether a frame past its picture's frame count is reported (in check runs, which look
// for faults in the game's data).
bool bad_frame_checks_on();
// set_bad_frame_checks: turns the reports on or off (tests; the check runs turn them on).
void set_bad_frame_checks(bool on);
// report_bad_frame: a frame at or past its picture's frame count was asked to be drawn, as the sprites tell
// (sprites/sprite_draw_events.h BadFrameReached).
void report_bad_frame(int image_id, int frame, int frame_count);

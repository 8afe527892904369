// The console's portrait panel: what of it is built so far is the unit portraits option, which the video
// options dialog and the settings set: 0 no video, 1 a still first frame, 2 animated with random clips.
#pragma once

inline constexpr int kPortraitsNone     = 0;
inline constexpr int kPortraitsStill    = 1;
inline constexpr int kPortraitsAnimated = 2;

int get_unit_portraits_mode();
// set_unit_portraits_mode: 0, 1 or 2; larger values count as 2 and negative ones as 0.
void set_unit_portraits_mode(int mode);

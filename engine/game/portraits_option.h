// The portraits option of the video dialog: no portraits, a still first frame, or animated clips. The option
// is the video dialog's, read and stored with the other video options; it is kept here, below the dialogs,
// so that the console's portrait panel and the Settings dialog read it without asking them (the panel reads
// it as it plays and hears when it changes).
#pragma once

#include "base/event_list.h"

inline constexpr int kPortraitsNone     = 0;
inline constexpr int kPortraitsStill    = 1;
inline constexpr int kPortraitsAnimated = 2;

int get_unit_portraits_mode();
// set_unit_portraits_mode: 0, 1 or 2; larger values count as 2 and negative ones as 0. Told to the listeners
// below every time, the same mode again included.
void set_unit_portraits_mode(int mode);

// The portraits option was set (the dialog, a cancel putting it back, the stored options read at start).
struct PortraitsModeSet {
    int mode = kPortraitsAnimated;
};
enum class PortraitsModeSetPlace {
    portrait_panel,  // the console: the shown unit's idle portrait starts again at once, unless it talks
    count
};
extern EventList<PortraitsModeSet, PortraitsModeSetPlace> portraits_mode_set;

// What the dialogs tell the folders above them as a dialog opens (base/event_list.h): the console, which
// places its own panels on a wide frame, places its listener at start.
#pragma once

#include "base/event_list.h"

struct DialogControl;

// A dialog opens: its left edge has moved right by the wide frame's standard shift (dialog_wide_shift), and
// its right and bottom edges still hold its width and height less one, as its file gives them. A folder
// that places dialogs of its own elsewhere on a wide frame moves their left edge on from there.
struct DialogOpening {
    DialogControl* dialog = nullptr;
};
enum class DialogOpeningPlace {
    console,  // the console's panels: the resource line, the status list box and a spread console's groups
    count
};
extern EventList<DialogOpening, DialogOpeningPlace> dialog_opening;

// dialog_wide_shift: how far a dialog of the classic 640-pixel layout moves right on the screen at its
// current width, half the width beyond 640 (0 before the screen has a size).
int dialog_wide_shift();

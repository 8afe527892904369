// What the dialogs' drawing tells the folders above them (base/event_list.h): the console, which draws the
// cursor, places its listener at start.
#pragma once

#include "base/event_list.h"

struct CBitmap;

// A dialog composed its back buffer, whose top-left lies at (x, y) on the screen, and is about to copy it to
// the screen with the cursor's rows saved.
struct DialogBufferComposed {
    CBitmap* buffer = nullptr;
    int      x      = 0;
    int      y      = 0;
};
enum class DialogBufferComposedPlace {
    console,  // the cursor's frame goes into the buffer
    count
};
extern EventList<DialogBufferComposed, DialogBufferComposedPlace> dialog_buffer_composed;

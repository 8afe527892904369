/*
 * Works out the classic layout's shift and defines the opening event's list.
 */
#include "dialogs/dialog_open_events.h"

#include "base/screen.h"

constinit EventList<DialogOpening, DialogOpeningPlace> dialog_opening;

int dialog_wide_shift() {
    constexpr int kClassicWidth = 640;
    const int     width         = screen_bitmap.width != 0 ? screen_bitmap.width : kClassicWidth;
    // A width of 1280 gives 320.
    return (width - kClassicWidth) / 2;
}

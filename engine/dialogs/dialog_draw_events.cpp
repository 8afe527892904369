#include "dialogs/dialog_draw_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<DialogBufferComposed, DialogBufferComposedPlace> dialog_buffer_composed;

#include "base/play_shown_changes.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<PlayShownChanged, PlayShownChangedPlace> play_shown_changed;

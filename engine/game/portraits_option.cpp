#include "game/portraits_option.h"

#include <algorithm>

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<PortraitsModeSet, PortraitsModeSetPlace> portraits_mode_set;

namespace {

int portraits_mode = kPortraitsAnimated;

}  // namespace

int get_unit_portraits_mode() {
    return portraits_mode;
}

void set_unit_portraits_mode(int mode) {
    portraits_mode = std::clamp(mode, kPortraitsNone, kPortraitsAnimated);
    portraits_mode_set.raise({portraits_mode});
}

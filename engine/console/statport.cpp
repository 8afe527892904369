#include "console/statport.h"

#include <algorithm>

namespace {

int portraits_mode = kPortraitsAnimated;

}  // namespace

int get_unit_portraits_mode() {
    return portraits_mode;
}

void set_unit_portraits_mode(int mode) {
    portraits_mode = std::clamp(mode, kPortraitsNone, kPortraitsAnimated);
}

// The console's side of the sprites' table of calls: each entry the routine of the same name.
#include "sprites/sprite_draw_calls.h"

#include "console/classic_code.h"
#include "console/statbars.h"
#include "dialogs/dlg.h"

namespace {

// Looked up at each draw, as classic data names the routine by its address.
ImageRoutine status_bar_routine() {
    return classic_routine_as<ImageRoutine>(kStatusBarRoutine, RoutineKind::kImageRoutine);
}

}  // namespace

// Constant-initialised: the entries are in place before any sprite is drawn, start-up included.
constinit const SpriteConsoleCalls sprite_console_calls = {
    .status_bar_routine   = status_bar_routine,
    .unit_bar_has_shields = unit_bar_has_shields,
    .unit_bar_has_energy  = unit_bar_has_energy,
    .interface_colour     = interface_colour,
};

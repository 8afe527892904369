// The console's side of the sprites' table of calls, its entry the routine of the same name, and the
// console's listener of the status bars the screen draws.
#include "sprites/sprite_draw_calls.h"

#include "console/classic_code.h"
#include "console/statbars.h"
#include "video/view_draw_events.h"

// Constant-initialised: the entry is in place before any sprite is drawn, start-up included.
constinit const SpriteConsoleCalls sprite_console_calls = {
    .status_bar_rows = status_bar_rows,
};

namespace {

// The routine is looked up at each draw, as classic data names it by its address; none draws nothing.
void draw_bars(const StatusBarsDrawn& drawn, void*) {
    if (const auto bars = classic_routine_as<ImageRoutine>(kStatusBarRoutine, RoutineKind::kImageRoutine)) {
        bars(drawn.image);
    }
}

[[maybe_unused]] const bool kConsoleHearsTheBars =
    (status_bars_drawn.listen(StatusBarsDrawnPlace::console, draw_bars), true);

}  // namespace

// The countdown's listeners of the game's run and loop, and what the countdown asks of the parts above it.
#include "engine/game/game_events.h"
#include "engine/sound/snd.h"
#include "port/front/port_intro.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_observe_mode.h"
#include "port/shell/port_front_nav.h"

namespace {

[[maybe_unused]] const bool kCountdownHears =
    (game_run_beginning.listen(GameRunBeginningPlace::intro,
                               [](const GameRunBeginning&, void*) { intro_arm(); }),
     game_loop_pass_pumped.listen(
         GameLoopPassPumpedPlace::intro,
         [](const GameLoopPassPumped&, void*) { game_hold_record.held = intro_frame(); }),
     true);

}  // namespace

IntroCalls intro_calls = {
    .skirmish_from_front      = skirmish_from_front,
    .is_observe_making        = is_observe_making,
    .record_game_start_events = record_hud_game_start,
    .play_ui_sfx              = play_ui_sfx,
};

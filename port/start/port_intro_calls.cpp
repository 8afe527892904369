// The countdown's listeners of the game's run and loop, and what the countdown asks of the parts above it.
#include "engine/game/game_events.h"
#include "engine/sound/snd.h"
#include "port/front/port_intro.h"
#include "port/front/port_intro_events.h"
#include "port/hud/port_hud_state.h"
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
    .skirmish_from_front = skirmish_from_front,
};

// The countdown's sound and the HUD hear it from before anything runs, as the table above is filled.
[[maybe_unused]] const bool countdown_heard = [] {
    countdown_ticked.listen(CountdownTickedPlace::sound,
                            [](const CountdownTicked& e, void*) { play_ui_sfx(e.sound); });
    countdown_past_its_first_second.listen(
        CountdownPastItsFirstSecondPlace::hud,
        [](const CountdownPastItsFirstSecond&, void*) { record_hud_game_start(); });
    return true;
}();

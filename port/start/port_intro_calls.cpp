// The countdown's side of the game's table of calls, and what the countdown asks of the parts above it.
#include "engine/game/game_intro_calls.h"
#include "engine/sound/snd.h"
#include "port/front/port_intro.h"
#include "port/front/port_intro_events.h"
#include "port/hud/port_hud_state.h"
#include "port/shell/port_front_nav.h"

constinit const GameIntroCalls game_intro_calls = {
    .intro_arm   = intro_arm,
    .intro_frame = intro_frame,
};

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

// The countdown's side of the game's table of calls, and what the countdown asks of the parts above it.
#include "engine/game/game_intro_calls.h"
#include "engine/sound/snd.h"
#include "port/front/port_intro.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_observe_mode.h"
#include "port/shell/port_front_nav.h"

constinit const GameIntroCalls game_intro_calls = {
    .intro_arm   = intro_arm,
    .intro_frame = intro_frame,
};

IntroCalls intro_calls = {
    .skirmish_from_front      = skirmish_from_front,
    .is_observe_making        = is_observe_making,
    .record_game_start_events = record_hud_game_start,
    .play_ui_sfx              = play_ui_sfx,
};

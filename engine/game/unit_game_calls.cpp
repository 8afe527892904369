// The game's side of the units' table of calls: each entry the routine of the same name.
#include "units/unit_game_calls.h"

#include "game/game_loop.h"
#include "game/gamepics.h"
#include "game/gametype.h"

namespace {

// The table's entry asks about the game being played, which the routine reads without a settings record.
bool uses_this_games_map_settings() {
    return uses_map_settings();
}

}  // namespace

// Constant-initialised: the entries are in place before any code of the units runs, start-up included.
constinit const UnitGameCalls unit_game_calls = {
    .uses_map_settings    = uses_this_games_map_settings,
    .request_vision_frame = request_vision_frame,
    .load_pcx_fatal       = load_pcx_fatal,
};

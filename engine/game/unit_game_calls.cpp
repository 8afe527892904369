// The game's side of the units' table of calls, with the network layer's routines it names: each entry the
// routine of the same name.
#include "units/core/unit_game_calls.h"

#include "game/game_loop.h"
#include "game/gametype.h"
#include "net/TurnBuffer.h"
#include "units/core/unit_events.h"

namespace {

// The table's entry asks about the game being played, which the routine reads without a settings record.
bool uses_this_games_map_settings() {
    return uses_map_settings();
}

// A selection the local player chose goes to the other machines as a command; one refused (the turn is
// full) leaves the local selection as it stands.
void selection_heard(const SelectionChanged& change, void*) {
    if (change.kind == SelectionChanged::Kind::replaced && change.send) {
        send_selection_change(change.count, change.units);
    }
}
[[maybe_unused]] const bool kSelectionHeard =
    (selection_changed.listen(SelectionChangedPlace::command_stream, selection_heard), true);

}  // namespace

// Constant-initialised: the entries are in place before any code of the units runs, start-up included.
constinit const UnitGameCalls unit_game_calls = {
    .uses_map_settings          = uses_this_games_map_settings,
    .request_vision_frame       = request_vision_frame,
    .send_cmd_hotkey            = send_cmd_hotkey,
    .remove_from_sent_selection = remove_from_sent_selection,
    .clear_sent_selection       = clear_sent_selection,
    .forget_hotkey_recall       = forget_hotkey_recall,
    .command_turn_counter       = command_turn_counter,
};

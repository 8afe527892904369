// The command stream's and the vision frame's places on what the units tell of the selections, the hotkey
// groups and a blinding.
#include "game/command_stream_listeners.h"

#include "game/game_loop.h"
#include "game/gametype.h"
#include "net/TurnBuffer.h"
#include "units/events/unit_events.h"

namespace {

// A selection the local player chose goes to the other machines as a command; one refused (the turn is
// full) leaves the local selection as it stands.
void selection_heard(const SelectionChanged& change, void*) {
    if (change.kind == SelectionChanged::Kind::replaced && change.send) {
        send_selection_change(change.count, change.units);
    }
}
// A recall of the local player goes to the other machines; its units become the sent selection.
void recall_heard(const HotkeyGroupRecalled& recall, void*) {
    send_cmd_hotkey(1, recall.group, recall.units, recall.count);
}
void left_selections_heard(const UnitLeftSelections& left, void*) {
    remove_from_sent_selection(left.unit);
}
void selections_reset_heard(const SelectionsReset&, void*) {
    clear_sent_selection();
}
void groups_cleared_heard(const HotkeyGroupsCleared&, void*) {
    forget_hotkey_recall();
}
// A blinded unit sees less at once: the fog does not wait for the vision frame's turn.
void blinding_heard(const UnitSightBlinded&, void*) {
    request_vision_frame();
}
}  // namespace

void place_command_stream_listeners() {
    selection_changed.listen(SelectionChangedPlace::command_stream, selection_heard);
    hotkey_group_recalled.listen(HotkeyGroupRecalledPlace::command_stream, recall_heard);
    unit_left_selections.listen(UnitLeftSelectionsPlace::command_stream, left_selections_heard);
    selections_reset.listen(SelectionsResetPlace::command_stream, selections_reset_heard);
    hotkey_groups_cleared.listen(HotkeyGroupsClearedPlace::command_stream, groups_cleared_heard);
    unit_sight_blinded.listen(UnitSightBlindedPlace::vision_frame, blinding_heard);
}

// The game's listeners to what the map and its reader tell as a map loads and its view scrolls.
#include "game/map_listeners.h"

#include "game/game_input.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/selection_box.h"
#include "game/victory.h"
#include "map/map_events.h"
#include "net/game_settings.h"
#include "scenario/scenario_events.h"

namespace {

void take_forces(const MapForcesRead& read, void*) {
    load_forces(read.forces);
    copy_slot_forces();
}
void take_extended_masks(const MapExtendedTriggerMasksRead& read, void*) {
    keep_extended_trigger_masks(read.masks, read.count);
}
void take_triggers(const MapTriggersRead& read, void*) {
    read_triggers_section(read.body, read.size);  // a whole number of records: the reader checked
}
void go_to_start(const MapViewStartChosen& chosen, void*) {
    go_to_view_start(chosen.column, chosen.row);
}
void erase_box(const ScrollAnimationPassing&, void*) {
    erase_selection_box();
}
}  // namespace

void place_map_listeners() {
    map_forces_read.listen(MapForcesReadPlace::game, take_forces);
    map_extended_trigger_masks_read.listen(MapExtendedTriggerMasksReadPlace::game, take_extended_masks);
    map_triggers_read.listen(MapTriggersReadPlace::game, take_triggers);
    map_view_start_chosen.listen(MapViewStartChosenPlace::game, go_to_start);
    scroll_animation_passing.listen(ScrollAnimationPassingPlace::selection_box, erase_box);
}

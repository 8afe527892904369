#include "game/play_mode.h"

PlayMode play_mode;

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<PlayModeCancelled, PlayModeCancelledPlace> play_mode_cancelled;
constinit EventList<PlacementClicked, PlacementClickedPlace>   placement_clicked;

int target_order_for(bool unit_hit, int unit_type) {
    if (unit_hit) {
        return play_mode.unit_order;
    }
    return unit_type == kNoTargetUnitType ? play_mode.ground_order : play_mode.other_order;
}

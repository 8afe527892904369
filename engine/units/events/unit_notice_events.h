// What the local player may hear of the units: the sounds they make and the notices their work gives, one
// record per happening and one list of listeners each (base/event_list.h). The units raise these and never
// name the game's sounds; the game's sounds place their listeners at start. Until then a raise reaches
// nobody, so units stepped without the folders above (a test of the units alone) go on silently. Nothing
// that hears these may change the game state. The words for the message lines are base/player_messages.h's.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CUnit;

// A unit made a sound where it stands; `unit` null: a sound of no place, heard alike wherever the view is.
struct UnitSounded {
    int          sound = 0;
    const CUnit* unit  = nullptr;
};
enum class UnitSoundedPlace {
    sounds,  // the game's sounds play it at the unit
    count
};
extern EventList<UnitSounded, UnitSoundedPlace> unit_sounded;

// A sound rose at a map point with no unit there (a recall's arrival).
struct MapPointSounded {
    int     sound = 0;
    int32_t x     = 0;
    int32_t y     = 0;
};
enum class MapPointSoundedPlace {
    sounds,  // the game's sounds play it at the point
    count
};
extern EventList<MapPointSounded, MapPointSoundedPlace> map_point_sounded;

// The local player chose units whose choice is announced: `leader` (null: none was left) answers for them.
struct SelectionAnnounced {
    const CUnit* leader = nullptr;
};
enum class SelectionAnnouncedPlace {
    sounds,  // the leader's click sound, and its talk
    count
};
extern EventList<SelectionAnnounced, SelectionAnnouncedPlace> selection_announced;

// A unit was rescued: it passed to the player who found it, and the panel is yet to be rebuilt.
struct UnitRescued {
    CUnit* unit = nullptr;
};
enum class UnitRescuedPlace {
    sounds,  // the alert: the unit flashes and speaks where its new owner hears it
    count
};
extern EventList<UnitRescued, UnitRescuedPlace> unit_rescued;

// A player's state called for a notice: `sound` (0: none) and the game text `text` (a resource gone, the
// supply used up or short).
struct PlayerNoticeDue {
    int player = 0;
    int sound  = 0;
    int text   = 0;
};
enum class PlayerNoticeDuePlace {
    sounds,  // the HUD's notice event, then the sound and the status line on the player's own machine
    count
};
extern EventList<PlayerNoticeDue, PlayerNoticeDuePlace> player_notice_due;

// A unit could not do what it was about to: `cannot`, an order its race's notice answers (a spell on a
// target it may not take, a morph without the building it needs; `text` names why, `player` is who hears);
// `placement_refused`, a building or add-on could not be placed where it was to stand; `site_blocked`, a
// site or an add-on's place was taken (`text` is the status line's game text).
struct UnitActionRefused {
    enum class Why : uint8_t { cannot, placement_refused, site_blocked };
    Why          why    = Why::cannot;
    const CUnit* unit   = nullptr;
    int          text   = 0;
    int          player = 0;
};
enum class UnitActionRefusedPlace {
    sounds,  // the race's refusal sound, and for `site_blocked` the status line
    count
};
extern EventList<UnitActionRefused, UnitActionRefusedPlace> unit_action_refused;

// A flag of a capture game moved: picked up (`kind` 125), back home (127) or captured (129), in `player`'s
// name (the flag's side for a capture).
struct CaptureFlagMoved {
    int kind   = 0;
    int player = 0;
};
enum class CaptureFlagMovedPlace {
    sounds,  // the flag's sound and the system line naming the side
    count
};
extern EventList<CaptureFlagMoved, CaptureFlagMovedPlace> capture_flag_moved;

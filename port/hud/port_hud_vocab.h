// The numbered vocabularies that a HUD design's documents, its in-memory layout and the painter share: the
// property names, the button actions, the slot each action's button stands for, the triggers that start a
// timeline and the easings with their curves.
//
// Each table's order is the numbering that records and settings store, so the orders are fixed.
#pragma once

#include <cstdint>
#include <string_view>

// The kinds of a button's action. Records that keep an action store kHudActionUnknown for a text that names
// no action and -1 for no action at all.
enum PortHudActionKind : int32_t {
    kHudActionNone         = -1,
    kHudActionMenu         = 0,
    kHudActionDiplomacy    = 1,
    kHudActionMessaging    = 2,
    kHudActionTerrain      = 3,
    kHudActionIdle         = 4,
    kHudActionArmy         = 5,
    kHudActionGroup        = 6,  // argument: the group's digit
    kHudActionReplayPlay   = 7,
    kHudActionReplaySlower = 8,
    kHudActionReplayFaster = 9,
    kHudActionReplayTv     = 10,
    kHudActionReplayFollow = 11,
    kHudActionReplaySeek   = 12,
    kHudActionStatsPopup   = 13,
    kHudActionStatsSide    = 14,
    kHudActionStatsPage    = 15,  // argument: -1 next, -2 previous, else the page's number
    kHudActionVision       = 16,
    kHudActionVisionPlayer = 17,  // argument: the player's digit, 0 to 7
    kHudActionUnknown      = 18,
};

inline constexpr int kHudPropertyCount = 231;

enum PortHudEasing : int32_t {
    kHudEaseLinear = 0,
    kHudEaseIn     = 1,
    kHudEaseOut    = 2,
    kHudEaseInOut  = 3,
    kHudEaseBack   = 4,
    kHudEaseStep   = 5,
    kHudEaseSpring = 6,
};

// hud_property_name
// The name of a property number; the empty text outside 0 to 230.
std::string_view hud_property_name(int index);

// hud_property_index
// The number of a property name, or -1. The lookup map is built on first use and kept for the run.
int hud_property_index(std::string_view text);

// parse_hud_action
// The kind of an action text (0 to 17) or -1; `argument` is set to the table's argument, else 0.
int parse_hud_action(std::string_view text, int& argument);

// hud_action_list
// The actions as messages list them.
std::string_view hud_action_list();

// hud_button_slot_kind
// The slot kind that shows the same control as a button of this action kind, or -1.
int hud_button_slot_kind(int action_kind);

// hud_trigger_index / hud_easing_index
// The number of a timeline's trigger or of an easing, or -1.
int hud_trigger_index(std::string_view text);
int hud_easing_index(std::string_view text);

// hud_ease
// The eased progress of x under an easing; linear for any number that names no easing. x is not clamped.
double hud_ease(int easing, double x);

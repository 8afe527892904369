// What the units tell the folders above them: the sounds and notices the local player hears. The units never
// name the game's sounds; they call this table, which those folders fill before main (each beside the
// routine it hands over). Until then every entry does nothing, so units stepped without the folders above (a
// test of the units alone) go on silently. Nothing reached through here may change the game state: the
// sounds use the classic random numbers. The words for the message lines, the units' and the computer
// players' alike, and a change of what the panel shows are the events of base/player_messages.h and
// base/play_shown_changes.h; a unit forgotten, a building placement's ground and a change of the local
// selection are unit_events.h's.
#pragma once

#include <cstdint>

struct CUnit;

struct UnitNotices {
    // The sounds of units and the local player's notices.
    void (*play_sound_at_unit)(int sound, const CUnit* unit);
    void (*play_sound_at_point)(int sound, int32_t x, int32_t y);
    void (*play_unit_click_sound)(const CUnit* unit);
    void (*play_unit_select_sound)(const CUnit* unit);
    // A unit that changed hands (a rescue) sounds the alert: it flashes where the local player hears it.
    void (*notice_alert)(CUnit* unit);
    void (*player_notice)(int player, int sound, int text);
    void (*player_race_notice)(const CUnit* unit, int text, int player);
    void (*notice_placement_refused)(const CUnit* unit);
    void (*show_unit_error_text)(const CUnit* unit, int text);
    // A flag of a capture game picked up (125), back home (127) or captured (129), in the player's name.
    void (*announce_flag_event)(int kind, int player);
};
extern UnitNotices unit_notices;

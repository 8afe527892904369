// What the scenario reader tells the folders above it as it reads a map's sections: one record per happening
// and one list of listeners each (base/event_list.h). The reader raises them when a section is read and never
// names who hears; the menus and the game place their listeners at start, in the places below, which are the
// order they hear in. The game's listeners (the forces, the triggers and their masks, the view start) change
// the game; the menus' keep what they show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/event_list.h"

// The map's briefing section was read: `count` trigger records of `record_bytes` each, in the map's order.
struct MapBriefingRead {
    const uint8_t* triggers     = nullptr;
    size_t         count        = 0;
    size_t         record_bytes = 0;
};
enum class MapBriefingReadPlace {
    ready_room,  // the ready room keeps the triggers that name a local player, in order, until it is full
    count
};
extern EventList<MapBriefingRead, MapBriefingReadPlace> map_briefing_read;

// The map's colours of its eight player slots were read (and applied to the players).
struct MapColoursRead {
    std::array<uint8_t, 8> colours{};  // slot 0 first
};
enum class MapColoursReadPlace {
    score_screen,  // the score screen draws each player in its map colour
    count
};
extern EventList<MapColoursRead, MapColoursReadPlace> map_colours_read;

// The header of a map loaded for a game gave its FORC section (20 bytes: 8 slot forces, 4 name strings, 4
// flags); the map's player slots are already set from its header.
struct MapForcesRead {
    const uint8_t* forces = nullptr;
};
enum class MapForcesReadPlace {
    game,  // the force table takes them, then the slots that can receive a player take their force
    count
};
extern EventList<MapForcesRead, MapForcesReadPlace> map_forces_read;

// The map's VQTE section was read, before its triggers: `count` extended slot masks of the triggers, 8
// little-endian bytes each, trigger i's at masks + 8 i.
struct MapExtendedTriggerMasksRead {
    const uint8_t* masks = nullptr;
    uint32_t       count = 0;
};
enum class MapExtendedTriggerMasksReadPlace {
    game,  // the game keeps them for the extended players' trigger lists
    count
};
extern EventList<MapExtendedTriggerMasksRead, MapExtendedTriggerMasksReadPlace>
    map_extended_trigger_masks_read;

// The map's TRIG section was read: `size` bytes, a whole number of trigger records.
struct MapTriggersRead {
    const uint8_t* body = nullptr;
    uint32_t       size = 0;
};
enum class MapTriggersReadPlace {
    game,  // the game's triggers: each record goes to the players it names
    count
};
extern EventList<MapTriggersRead, MapTriggersReadPlace> map_triggers_read;

// The start units of a new game (not a restored one) are placed, and the map gave its view start tile
// (0xFFFF in either when the viewer has no start location).
struct MapViewStartChosen {
    uint16_t column = 0xFFFF;
    uint16_t row    = 0xFFFF;
};
enum class MapViewStartChosenPlace {
    game,  // the screen goes to the tile (0, 0 without one)
    count
};
extern EventList<MapViewStartChosen, MapViewStartChosenPlace> map_view_start_chosen;

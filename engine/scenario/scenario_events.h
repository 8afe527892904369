// What the scenario reader tells the folders above it as it reads a map's sections: one record per happening
// and one list of listeners each (base/event_list.h). The reader raises them when a section is read and never
// names who hears; the menus place their listeners at start, in the places below, which are the order they
// hear in.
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

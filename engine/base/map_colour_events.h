// What reading a map tells the players' colours above it: the map's game data begins to be read (the slots'
// colours as they stand are the defaults a map's colours replace), and its custom colour section (the slots'
// colours in red, green and blue) was read. The map and the scenario's sections raise it; the looks place
// their listener at start.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct MapColourReading {
    enum class Stage : uint8_t { map_data_begins, custom_section_read };
    Stage          stage   = Stage::map_data_begins;
    const uint8_t* section = nullptr;  // `custom_section_read`: the section's 32 bytes, valid during the call
};
enum class MapColourReadingPlace {
    looks,  // the default colours kept (`map_data_begins`), the section kept for the set-up's colours
    count
};
extern EventList<MapColourReading, MapColourReadingPlace> map_colour_reading;

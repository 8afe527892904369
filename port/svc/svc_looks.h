// What the map loader uses of HD art, looks, lights and colours: the map's player colours.
#pragma once

#include <cstdint>

// remember_player_colours: keeps the players' colour choice before a map's game data changes it.
void remember_player_colours();
// store_map_colours: the map's 32 bytes of custom colours ("CRGB").
void store_map_colours(const uint8_t* colours);

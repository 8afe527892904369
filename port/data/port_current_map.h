// The map that is current now, kept here beside the mode's analysis of a map, which reads it when it is given
// no path: the map's load, a saved game's load and the menus above write it as it changes.
#pragma once

inline constexpr int kMapPathRoom = 260;

// The current map's whole path (empty when no map is chosen).
extern char current_map_path[kMapPathRoom];

// The mod tilesets' table of calls (port/data/port_modtileset.h): the mod folder's case-blind file lookup
// and the picture decoder of the formats layer, and the engine's colour-cycling ranges of each tileset.
#include "map/Gamemap.h"
#include "port/data/port_modtileset.h"
#include "port/formats/port_modsheet.h"
#include "port/formats/port_picture.h"

const ModTilesetCalls mod_tileset_calls = {&mod_image_file, &decode_picture, &tileset_cycle_ranges};

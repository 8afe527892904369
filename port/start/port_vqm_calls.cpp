// The engine's side of the .vqm converter's table: each entry the routine it names.
#include "engine/map/mapstr.h"
#include "port/data/port_vqm_convert.h"

// Constant-initialised: in place before any map converts.
constinit const VqmCalls vqm_calls = {
    .map_vcod_block = get_map_vcod_block,
};

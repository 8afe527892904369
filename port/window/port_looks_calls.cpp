// The window's side of the looks' table of calls: each entry the routine of the same name, the scene
// recorder's and the present's.
#include "port/looks/port_looks_calls.h"

#include "port/scene/port_scene_recorder.h"
#include "port/window/port_present.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const LooksCalls looks_calls = {
    .record_scene_look_effect = record_scene_look_effect,
    .request_present          = request_present,
};

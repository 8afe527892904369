// The lights' side of the HD art's table of light calls: each entry the routine of the same name.
#include "port/hd/port_hd_light.h"

#include "port/effects/port_lights.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const HdLightCalls hd_light_calls = {
    .fill_frame_lights = fill_frame_lights,
};

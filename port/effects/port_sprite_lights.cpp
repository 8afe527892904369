// The lights' side of the sprites' table of light calls: each entry the routine of the same name.
#include "engine/sprites/sprite_draw_calls.h"

#include "port/effects/port_lights.h"

// Constant-initialised: the entries are in place before any sprite is drawn, start-up included.
constinit const SpriteLightCalls sprite_light_calls = {
    .begin_frame_lights = begin_frame_lights,
    .queue_image_light  = queue_image_light,
    .end_frame_lights   = end_frame_lights,
};

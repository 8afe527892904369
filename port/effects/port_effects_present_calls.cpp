// The post effects' side of the GPU presenter's table of calls: each entry the routine of the same name.
#include "port/window/port_present_effects_calls.h"

#include "port/effects/port_post_effects.h"

// Constant-initialised: the entries are in place before any code of the program runs, start-up included.
constinit const PresentEffectsCalls present_effects_calls = {
    .register_effect_tunables = register_effect_tunables,
    .release_bloom_targets    = release_bloom_targets,
    .release_post_pipelines   = release_post_pipelines,
    .effects_active           = effects_active,
    .ensure_post_effects      = ensure_post_effects,
    .run_post_effects         = run_post_effects,
    .draw_post_frame          = draw_post_frame,
    .draw_post_screenshot     = draw_post_screenshot,
};

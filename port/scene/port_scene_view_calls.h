// What the scene recorder asks of the modern view above it: after a zoomed view's frame is published, its
// cover keeps only the pixels that still show the resampled view. The view owns the zoom picture and draws on
// what the scene records, so the scene never names it: it calls this table, which the view defines with its
// routine (the entry carries the routine's own name). The entry is constant from the start, and the call does
// exactly what the routine called by name did.
#pragma once

#include <cstdint>

struct SceneViewCalls {
    // While a software zoom picture is valid: narrows the scene's cover `mask` (`width` x `height`) to the
    // pixels still showing it; false when it changes nothing (port_game_view.h).
    bool (*narrow_scene_mask_for_zoom)(const uint8_t* mask, int width, int height);
};

// Defined by the view (port/view/port_game_view_calls.cpp).
extern const SceneViewCalls scene_view_calls;

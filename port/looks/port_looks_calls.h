// What the looks ask of the scene recorder and the present above them: a look effect's area recorded into
// the frame's scene, and a present asked for once a live command changed a look. The scene and the window
// draw what the looks give them, so the looks never name them: they call this table, which the window
// defines with the routines (each entry carries the routine's own name). The entries are constant from the
// start, and every call does exactly what the routine called by name did.
#pragma once

#include <cstdint>

struct LooksCalls {
    // A look effect area (kind 13) at (x, y) of the size, with its anchor point (x | y << 16), look values
    // and param (variant in bits 8-15, look id in bits 0-7).
    void (*record_scene_look_effect)(int x, int y, int width, int height, uint32_t anchor, uint32_t values,
                                     uint32_t param);
    // The next pass presents even when the game's frame did not change.
    void (*request_present)();
};
extern const LooksCalls looks_calls;

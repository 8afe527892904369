// The lights as the HD sprite pass takes them: one light as the shaders read it (their `Light` record, 32
// bytes), at most kMostFrameLights of them a frame, and the table through which the HD renderer asks the
// lights above it for the drawn frame's records. The lights fill them from the spots the sprite drawing
// placed, so the HD art never names them: it calls this table, which the lights define with their routine
// of the same name. The entry is constant from the start, and every call does exactly what the routine
// called by name did.
#pragma once

inline constexpr int kMostFrameLights = 512;  // spots kept per frame, and GPU records per frame

struct HdLight {
    float x         = 0;  // pixels from the drawn frame's view origin
    float y         = 0;
    float radius    = 0;
    float intensity = 0;  // with the flicker applied
    float color[3]  = {0, 0, 0};
    float pad       = 0;
};
static_assert(sizeof(HdLight) == 32, "the shaders' light record is 32 bytes");

struct HdLightCalls {
    // Up to `capacity` records of the drawn frame with their flicker at the tick count now; 0 unless a game
    // runs and the lights' table is loaded.
    int (*fill_frame_lights)(HdLight* records, int capacity);
};
extern const HdLightCalls hd_light_calls;

// The HD art's live tunables (`hd`, `hd.fade`, `hd.kinds`, ...) and the art mix, the share of HD art on
// screen, which moves toward `hd` over `hd.fade` seconds. The presenter sets `hd` and `hd.lighting` from
// the settings at its start; tools change them all live. Registered once per process, so that a restarted
// presenter keeps what a tool set.
#pragma once

#include <cstdint>

struct PortHdTunables {
    float hd             = 0.0f;  // the target of the art mix: 1 HD art, 0 the classic frames
    float fog            = 1.0f;
    float debug          = 0.0f;
    float terrain        = 1.0f;
    float mods           = 1.0f;
    float console        = 1.0f;
    float lighting       = 0.0f;
    float light_strength = 0.5f;
    float fade           = 0.5f;  // seconds from 0 to 1 or back; 0 jumps
    float water          = 1.0f;
    float kinds = 63.0f;  // bit mask: 1 sprites, 2 shadows, 4 translucent, 8 cloaked, 16 cloaking, 32 warp
};

// The process's values (defaults until the presenter or a tool sets them).
PortHdTunables& hd_tunables();

// register_hd_tunables
// Registers the HD tunables with the live channel; later calls do nothing.
void register_hd_tunables();

// A long frame moves the mix by at most this many seconds' worth, so that a stall does not skip the fade.
inline constexpr double kHdMostFadeStep = 1.0 / 30.0;

// step_hd_art_mix
// The mix after `seconds` more: toward the target (1 when `hd` is at least 0.5, else 0) by at most
// min(seconds, 1/30) / fade; at once when fade is 0 or below or when HD art cannot be drawn.
float step_hd_art_mix(float mix, double seconds, float hd, float fade, bool can_draw);

// The share of HD art on screen (0 to 1), the value `step_hd_art_mix` moves each frame; hd_art_fading: it
// lies strictly between 0 and 1, so the presenter cross-fades the classic and the HD picture.
float& hd_art_mix();
bool   hd_art_fading();
// hd_art_moving: HD art can be drawn and the mix has not reached its target yet (a fade under way, or one
// the art key just asked for). The mix moves only when a frame's scene is prepared, so a view that stays
// still must be recorded again meanwhile.
bool hd_art_moving();

// start_hd_switches
// The presenter's start: registers the tunables; `hd` and the art mix are 1 when the setting `art` (section
// "vantrell") is present and non-zero and the HD art store is open, else 0; `hd.lighting` is 1 when the
// setting `hdLighting` is present and non-zero, else 0. The store is asked only when the setting asks for
// HD art, so that a classic start never opens it.
void start_hd_switches();
// start_hd_switches_with: the same with the store's answer from `store_open` (tests, tools).
void start_hd_switches_with(bool (*store_open)());

// --- the switches of other subsystems ---------------------------------------------------------------------
// set_hd_pipelines_ready: the presenter tells whether it made the HD renderer's core pipelines (its start and
// stop). hd_can_draw: they exist and the GPU scene runs in its screen mode.
void set_hd_pipelines_ready(bool ready);
bool hd_pipelines_ready();
bool hd_can_draw();

// toggle_hd_art
// The art key (F5): when HD art can be drawn and the store is open, `hd` flips (1 when it was below 0.5,
// else 0) and the setting `art` of section "vantrell" keeps the new value; otherwise nothing.
void toggle_hd_art();
// toggle_hd_art_when: the same with the two conditions given (the key's rule, for tests and tools).
void toggle_hd_art_when(bool can_draw, bool store_open);

// hd_console_shown: `hd` at least 0.5, the art mix at 1, `hd.console` at least 0.5 and HD art drawable; the
// console panel then leaves the console's own art to the HD console.
bool hd_console_shown();

// set_hd_art: `hd` = 1 when the flag is set, HD art can be drawn and the store is open; else 0.
// set_hd_lighting: `hd.lighting` = 1 or 0.
void set_hd_art(bool on);
void set_hd_lighting(bool on);

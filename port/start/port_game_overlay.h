// What goes over the game view once per present: the layers' own frame drawings and, in a game, a small box
// at the view's top left with up to three lines: the game timer, the local player's actions per minute and
// the presented frames per second. The GPU presenter asks for it through its overlay source and draws the
// draw list over the frame when something was put into it.
//
// The three switches are the settings "gameTimer" (on when absent), "apm" and "fps" of the "vantrell"
// section, read on the first present and again after reload_overlay_settings. The box steps aside, for
// that frame, wherever a HUD design's shown slot or a layer taking the pointer lies under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// draw_layers_and_overlay: fills the draw list for a target of width x height pixels with the game view at
// (view_x, view_y, view_w, view_h) inside it; true when it put something there.
bool draw_layers_and_overlay(int32_t width, int32_t height, float view_x, float view_y, float view_w,
                             float view_h);
// reload_overlay_settings: the switches are read again at the next present.
void reload_overlay_settings();

// The lines of the last box drawn, top to bottom (none when the last present drew no box).
struct OverlayLine {
    std::string label;  // "APM", "FPS" or empty for the timer
    std::string value;
};
const std::vector<OverlayLine>& overlay_lines_drawn();

// The front end's screen transition, while one is pending outside a game, or a held match start (the motion
// clock's hold flag): black covers the target (or the view, under layers that draw over the front end, which
// then draw). Filled by the front end; none: no transition.
extern bool (*overlay_transition_pending)();

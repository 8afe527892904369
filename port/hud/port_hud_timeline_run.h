// The painter's player of a layout's timelines: each listens to one design event, and when it comes plays
// its tracks (keyframed values of one property of a panel or layer) and its cues (sounds at given times).
//
// Events start timelines, the design's clock steps them once a frame, a step hands out the cues that came
// due, and every build lays the tracks' sampled values over the looks as override lists. A timeline that
// started later wins a property both animate. Times are milliseconds. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_painter.h"

// The events whose timelines filter on more than the event itself (the numbers hud_trigger_index gives).
enum PortHudTrigger : int32_t {
    kHudOnGameStart   = 0,
    kHudOnPanelHover  = 10,
    kHudOnPanelLeave  = 11,
    kHudOnPanelPress  = 12,
    kHudOnGroupRecall = 17,
    kHudOnGroupSet    = 18,
    kHudOnTipShow     = 19,
    kHudOnTipHide     = 20,
    kHudOnStatsShow   = 25,
    kHudOnStatsHide   = 26,
};

// trigger_hud_timelines
// Starts (or restarts from 0) every timeline of the event whose filters pass: the panel events by the
// panel's id, presses also by slot and action, the group events by group, the stats events by view. A
// started timeline stops the ones it lists. game.start first stops everything. Returns how many started.
int trigger_hud_timelines(PortHudPainter& painter, int event, std::string_view panel_id, int slot, int group,
                          int view, int action, int action_argument);

// step_hud_animations
// Advances the clock and every playing timeline by `step` ms: the cues that come due are in the painter's
// fired cues until the next step; a timeline at its end loops, holds its last values or is dropped. A
// tooltip whose hide has run its course is hidden.
void step_hud_animations(PortHudPainter& painter, double step);

// apply_hud_tracks
// Fills the panel and layer override lists from the playing timelines, oldest first, so that a property's
// last writer is the timeline started last.
void apply_hud_tracks(PortHudPainter& painter);

// sample_hud_track
// The keys' value at `time`: the first key before it, the last after it, eased between numbers or colours;
// a text switches to the next key once the eased progress reaches 1.
PortHudKey sample_hud_track(const std::vector<PortHudKey>& keys, double time);

// collect_hud_cues
// Appends to the fired cues every cue of the timeline with from ≤ time < to.
void collect_hud_cues(PortHudPainter& painter, int timeline, double from, double to);

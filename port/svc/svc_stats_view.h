// What the replays call of the HUD's stats views before those views are built.
#pragma once

// set_stats_view: shows (on) or hides the stats view `view` (0 the side view, 1 the popup).
void set_stats_view(int view, bool on);

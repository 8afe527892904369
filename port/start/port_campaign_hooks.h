// The campaign screen's ties to the classic menus above it, filled once at the program's start.
#pragma once

// install_campaign_hooks: the classic campaign tables handed to the campaign screen, and the menus' listeners
// of its choices (the data set switched, the mission's game set up, the cinematic queued, the Load Game
// dialog opened); and its place among the listeners of the profile store's changes.
void install_campaign_hooks();

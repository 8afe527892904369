// The rich bases of the loaded game: the analysis filled from the map's terrain, units and starts, the
// choice made at map load, and its announcement shown with the game's steps. The rules, the flags and the
// report are the mutators' own (port/data/port_rich_bases.h).
#pragma once

#include "port/data/port_rich_analysis.h"

// build_walk_grid: the loaded terrain's mini-tiles, 1 where bit 0 of the megatile's flag word is set; false
// without a loaded terrain.
bool build_walk_grid(RichBaseAnalysis* analysis);
// collect_rich_resources: the game's mineral fields holding at least the threshold and its geysers, sorted,
// and the start of every slot that has one.
void collect_rich_resources(RichBaseAnalysis* analysis);
// choose_rich_bases: the decision at map load; a restored game keeps what its save brought.
void choose_rich_bases(bool saved_game);
// show_rich_announcement: the pending announcement as a text line for 8 seconds, unless the rules hide it.
void show_rich_announcement();

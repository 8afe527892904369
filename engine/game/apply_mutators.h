// What the game's mutator set does to a game once its map has loaded, and again every 100th frame.
//
// The set itself, its flag and the hooks the units ask are port/data/port_mutator_game.h's; this is the
// part that writes the engine's tables: build, research and upgrade times scaled, everything researched, and
// the fog lifted. A loaded saved game brought its scaled classic rows back with its tables, so only the
// rows a mod adds (which the save does not keep) are scaled again, and nothing is researched or lifted at
// the load: the save holds that state already.
#pragma once

// apply_mutators: at map load (saved_game: the map of a saved game being loaded), with the game's set fixed.
void apply_mutators(bool saved_game);
// apply_fog_mutator: the explored bits (fog 1) or the explored and visible bits (fog 2) of every player
// cleared on every tile; nothing while mutators are off or before a map is loaded.
void apply_fog_mutator();

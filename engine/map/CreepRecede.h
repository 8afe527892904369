// Creep recession: when its sources are gone, creep does not vanish at once. Its tiles wait in a fixed pool
// of nodes, listed by their count of creep neighbours and hashed by position, and recede one by one, the most
// exposed first, at a pace set by how many wait. A tile is registered exactly when its TileFlags bit
// 0x10000000 is set. The pool holds 1,024 nodes on a classic map and grows with larger maps, so that the
// creep of a 1,024 x 1,024 map can still recede; the pace follows the pool's free share.
//
// This file also holds the creep layer's callbacks on the map: tile changes, the viewer's creep test and
// the hidden-tile test. The shown megatiles and the 0x40000000 bit follow what the local viewer sees and
// differ between copies of a game: they stay out of the synchronised state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "map/los.h"

#include "map/Creep.h"

struct CUnit;

inline constexpr uint32_t kTileCreepReceding = 0x10000000;
inline constexpr uint32_t kTileBlocksCreep   = 0x20000000;

// reset_creep_recession: every node free, the timer and pacing counter 0; the pool sized for the map.
void reset_creep_recession();
void creep_recession_tick();
int  register_receding_creep_tile(int col, int row);
int  unregister_receding_creep_tile(int col, int row);
void recede_one_creep_tile();
// register_creep_area_for_recession: the uncovered creep of the area waits to recede; 0 when the pool ran
// full before the walk ended.
int  register_creep_area_for_recession(int type, int x, int y, int completed);
int  creep_source_covers_tile(int col, int row, const CreepRect& pixels);
void update_receding_neighbour_counts(int col, int row);

// What the recession keeps, for tests and the saved game: nodes waiting per list (0..8), free nodes, the
// pool's size and the timer.
int      receding_list_count(int list);
int      free_receding_nodes();
int      receding_pool_size();
uint32_t creep_recession_timer();

/*
==========
save_creep_recession / load_creep_recession

The saved state: the pool's nodes (saved layout 10, links as 1-based node numbers, 0 for none), the 1,024
hash heads and the 10 list heads as blocks of 32-bit node numbers, the 10 counts as a block of 16-bit values,
then the recession timer and the creep layer's random source as plain 32-bit values. The pool's size
follows the map, which is loaded first. Loading checks everything before it replaces anything: a block that
is short or damaged, a link past the pool, a list that loops, breaks its back links or miscounts, a waiting
tile outside the map or missing from its hash chain is refused with a plain text, and the running state
stays as it was. A loaded tile that waits carries its TileFlags bit again.
==========
*/
bool save_creep_recession(FILE* file, std::string* error = nullptr);
bool load_creep_recession(FILE* file, std::string* error = nullptr);

// The map around the creep layer: creep_tile_changed brings the map's megatile, flags and minimap up to a
// tile the layer changed (kind: the rule applied); the edges count a neighbour as creep when it shows
// creep, and a hidden tile keeps its old edges.
void creep_tile_changed(int col, int row, int kind, uint16_t new_value);
bool creep_shown_at(int col, int row);
bool creep_tile_hidden(int col, int row);

bool tile_blocks_creep(int col, int row);
bool tile_has_creep_flag(int col, int row);

// --- the unit forms
void spread_creep_for_building(CUnit* unit);
void spread_initial_creep(CUnit* unit);
void creep_unmark_footprint(CUnit* unit);
// creep_footprint_released: the removed unit's creep is registered to recede (false: the pool was full, the
// unit asks again later).
bool creep_footprint_released(CUnit* unit);

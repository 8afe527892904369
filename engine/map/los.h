// Sight and fog of the classic players 0..7.
//
// Each tile's `TileFlags` word (map_tile_flags) holds, per classic player, a not-visible bit (0..7) and a
// never-explored bit (8..15). Units clear them through precomputed sight shapes (world/sight_shapes.h), one
// per sight range, whose nodes walk outward from the unit's tile and stop behind higher ground. Every vision
// frame sets the visible bits back to "not visible" before every unit applies its sight again, so that tiles
// left behind fall back into fog; exploration, once gained, stays for the game. Slots 8..64 live in the
// 128-bit grids of port/game/port_vision.h, which the same frame resets.
#pragma once

#include <cstdint>

#include "world/map_state.h"
#include "world/sight_shapes.h"

// Cheat-flag bits that reveal the map: all explored and visible, or all visible.
inline constexpr uint32_t kRevealExplored = 0x1;
inline constexpr uint32_t kRevealVisible  = 0x4000;

// Terrain bits of TileFlags that sight reads.
inline constexpr uint32_t kTileSightBlocked = 0x01000000;
inline constexpr uint32_t kTileCreepShown   = 0x40000000;

// --- the fog shading's data, made by init_fog_data and freed with it ---
// Brightness levels: 0 black (never explored), the full level shifted right by one (explored, not seen),
// the full level (seen).
extern uint8_t fog_full_level;
// fog_blend_table[L][R]: the four levels from L toward R at quarter steps, byte k = L + floor(k (R - L) / 4).
extern uint8_t fog_blend_table[32][32][4];
void           build_fog_blend_table();

// The grids the view's fog is built in: per tile of the view's cache window plus a border, the raw levels,
// their blur and the blur at the last comparison (coarse, one byte per tile), and one level per 8 x 8
// pixels (fine). Made for the map's size at map load; the view asks fog_grids_fit_view before it lays a
// window of its own size over them, so that a wide or zoomed view never writes past their ends.
struct FogShadeGrids {
    uint8_t* raw;
    uint8_t* blurred;
    uint8_t* previous;
    uint8_t* fine;
    uint32_t coarse_size;  // bytes of each of the three coarse grids
    uint32_t fine_size;
};
extern FogShadeGrids fog_shade_grids;
// fog_grids_fit_view: true when the grids hold a cache window of `columns` x `rows` tiles ((columns + 3) x
// (rows + 3) coarse bytes, (4 columns + 4) x 4 rows fine bytes), growing them when they are too small
// (grown grids start again from zero, as after a map load); false for a window of no tiles or before the
// map's grids exist.
bool fog_grids_fit_view(int columns, int rows);

// init_fog_data: at map load, after the tileset: nothing visible or explored in the whole room, the
// extended grids reset, the blend table and the shapes built for the map's width, the full level 31 and
// the shading grids made for the map's size.
void init_fog_data();
void free_fog_data();

// apply_unit_sight: reveals shape `range` around the map pixel (x, y) for the classic players in `players`
// (bit n = player n); nothing for players of 256 or more, or a range outside 0..11.
void apply_unit_sight(int x, int y, bool in_air, uint32_t players, int range);

// The vision frame's two passes: the remembered terrain of the tiles the viewer sees, then every visible
// bit set back (unless a reveal switch is on).
void refresh_fog_tiles();
// viewer_sees_tile: whether the local viewer (or, in a replay, the replay's viewers) sees tile `index`, whose
// flag word is `word`, now.
bool viewer_sees_tile(int index, uint32_t word);
// take_live_megatile: the shown megatile of tile `index` (at column, row) takes its live one, with the creep
// bit and edges following; true when it changed.
bool take_live_megatile(int index, int column, int row);
void refresh_reveal_flags();
// apply_reveal_flags: applies the cheat-flag word's reveal switches at once.
void apply_reveal_flags();

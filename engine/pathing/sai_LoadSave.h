// The pathfinder's state in saved games: the region map with its split tiles, regions and neighbour pool,
// the obstacle contours and the table of unit path records, so that a restored game steers exactly as the
// saved one would have. The region map is not rebuilt on load.
//
// Two forms: format 14 for a classic map (tile-map stride 256, the first 25,000 split records, 5,000
// regions and 10,000 pool entries, 16-bit contour values) and format 270 for a large map (everything at full
// size). A chunk is checked whole before anything of the running game is replaced: counts, cursors, every
// tile value, neighbour list and path record must stay inside their tables, or the chunk is refused.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kPathingFormatClassic = 14;
inline constexpr uint16_t kPathingFormatLarge   = 270;

inline constexpr uint32_t kPathingClassicDataSize = 621088;
inline constexpr uint32_t kPathingLargeDataSize   = 3125510;

// pathing_save_size: bytes of the chunk body for the current block and path records; 0 when nothing exists.
uint32_t pathing_save_size();
// pathing_save_size_limit: the largest chunk body a save of the current map may hold: its form's region
// block, the path records of this game's capacity and contour lists at their largest counts.
uint64_t pathing_save_size_limit();

/*
==========
save_pathing

Writes the chunk body (pathing_save_size bytes) into the buffer. Returns false, writing nothing of use, when
no block exists or the classic form cannot hold the block (a classic map whose split records, pool entries
or contours go past what that form keeps); the reason is in pathing_save_error.
==========
*/
bool save_pathing(uint8_t* buffer, size_t size);

/*
==========
load_pathing

Restores the block, its contours and the path records from a chunk body. Returns false for a chunk that is
short, of another map size, or whose values point outside their tables; the running path records are then
untouched and no pathing block is left behind.
==========
*/
bool load_pathing(const uint8_t* bytes, size_t size);

// The reason of the last refused save or load.
const char* pathing_save_error();

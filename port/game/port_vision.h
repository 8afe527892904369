// Vision of the extended player slots (8..64) of games with more than the classic players.
//
// The classic 8-bit fields that say who sees what cannot hold players past 7, so each gets a 128-bit
// extension beside it: two per-tile grids beside the TileFlags fog bytes (kept with the viewers' mask in the
// world's record below the movers, engine/world/extended_fog.h, which this vision makes and writes), a mask
// per sprite beside its
// visibility byte, masks per unit beside its detection word and its watcher and blind bytes, and a mask per
// player beside the 32-bit shared-vision word. Every accessor combines the classic field with its
// extension, so the rest of the engine asks one question (does player p see this) whatever p is. With
// extended players off nothing here is allocated or read and the accessors answer from the classic fields.
//
// Bit n of every mask is player n; bits 0..7 of the grid, sprite, watcher and blind extensions stay 0
// (the classic players live in the classic fields).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/world/extended_fog.h"
#include "port/data/port_record_extent.h"

struct CSprite;
struct CUnit;
class PortWorkerPool;

// The mask of one player (none outside 0..127).
inline VisionMask128 vision_bit(int player) {
    if (player < 0 || player >= 128) {
        return {};
    }
    return player < 64 ? VisionMask128{uint64_t{1} << player, 0}
                       : VisionMask128{0, uint64_t{1} << (player - 64)};
}

inline constexpr int kVisionSpriteRoom  = 385506;
inline constexpr int kVisionUnitRoom    = 262145;  // table indices 1 .. 262,144
inline constexpr int kVisionPlayerCount = 65;

// --- grids and tiles (a tile is x + y x map width) ---
// The not-visible and not-explored grids, or null while extended players are off or before first use.
VisionMask128* extended_fog_grid();
VisionMask128* extended_unexplored_grid();
// extended_grids_made: whether the grids above are made.
bool extended_grids_made();

// reset_extended_vision: at map load: every sprite, unit and seen entry zeroed (not the players' shared
// vision, which the alliances set before the map); with extended players on the
// grids made (once, registered for snapshots) and every tile of their room set to "not visible, not
// explored" for players 8..127.
void reset_extended_vision();
// reset_extended_visibility: the vision frame's reset of the not-visible grid over the map's tiles.
void reset_extended_visibility();
// reveal_extended_grids: the reveal switches: everything visible, and explored too when asked.
void reveal_extended_grids(bool explored_too);
// apply_unit_sight_extended: the extended half of a unit's sight (players 8..127 of `players`).
void apply_unit_sight_extended(int x, int y, bool in_air, const VisionMask128& players, int range);
// hold_extended_sights: from now on the sights above are kept back, to be laid down together by
// apply_held_sights on the worker pool, for a stretch of the frame that does not read the grids between
// them (the unit step's movement walk). Nothing is held without grids or on a pool of one thread: the
// sights are then laid down one by one as they come. The grids and their changed blocks come out the same
// either way.
void hold_extended_sights();
void apply_held_sights();
// use_sight_pool: the pool the held sights are laid down on; null (the start) is the program's.
void use_sight_pool(PortWorkerPool* pool);

// Whether the player sees or has explored the tile; the viewers' questions are the world's
// (tile_visible_to_viewers, tile_explored_by_viewers).
bool tile_visible_to(int tile, int player);
bool tile_explored_by(int tile, int player);
// tile_rect_hidden_players: the players 8..127 for whom at least one tile of the rectangle is visible
// (explored, with `explored`); none for an empty rectangle or without grids.
VisionMask128 tile_rect_hidden_players(int rect_x, int rect_y, int rect_w, int rect_h, bool explored);

// --- what the state hash reads of the grids ---
// Each grid is read by the state hash in blocks of this many tiles (tile t in block t / kGridBlockTiles).
inline constexpr int kGridBlockTiles = 1024;
inline constexpr int kGridBlocks     = kVisionGridTiles / kGridBlockTiles;
// extended_grid_changed_blocks: one byte per block of a grid (0 the not-visible grid, 1 the not-explored
// one; null for any other), set by every write to the block's tiles since its reader cleared it. The state
// hash keeps each block's digest and reads again only the blocks set here, clearing them; nothing of the
// game reads them. Not game state: a rewind, which lays the grids down again, sets them all.
uint8_t* extended_grid_changed_blocks(int grid);
// note_extended_grid_change: tiles first .. end - 1 of both grids were written by code that writes them
// through extended_fog_grid or extended_unexplored_grid (the writes of this file note their own).
void note_extended_grid_change(size_t first_tile, size_t end_tile);
// mark_extended_grids_changed: every block of both grids, after something laid the grids down whole.
void mark_extended_grids_changed();

// --- sprites ---
bool          sprite_visible_to(const CSprite* sprite, int player);
VisionMask128 get_sprite_vision_mask(const CSprite* sprite);
void          set_sprite_vision_mask(CSprite* sprite, const VisionMask128& mask);
// set_sprite_extended_vision: the sprite's mask set to every player or to none; set_sprite_vision_over_tiles:
// to tile_rect_hidden_players of the rectangle (as the sprites and the movers tell of a reset and of a
// measured sight).
void set_sprite_extended_vision(CSprite* sprite, bool seen_by_all);
void set_sprite_vision_over_tiles(CSprite* sprite, int left, int top, int columns, int rows, bool explored);
// sprite_seen_by_viewers: the cached answer. With VANTRELL_VIEW_SEEN_CHECK set (read once, presence only)
// every call also recomputes it from the viewer mask and the sprite's mask, and logs the counts to
// "vantrell_view_seen.log" on every difference and every 1,048,576th call; the cached byte is still returned.
bool sprite_seen_by_viewers(const CSprite* sprite);
// The per-sprite masks as the snapshots and the state walks see them (entry i = 1-based sprite index i).
VisionMask128* extended_sprite_masks();
// refresh_sprite_seen_flags: every sprite's seen byte recomputed from the viewer mask and its mask.
void refresh_sprite_seen_flags();
// set_extended_viewers: every extended slot in use (8 up to the slot count, 11 excepted) or none.
void          set_extended_viewers(bool all);
VisionMask128 extended_viewer_mask();

// --- units ---
VisionMask128 get_unit_visibility_mask(const CUnit* unit);
void          set_unit_visibility_mask(CUnit* unit, const VisionMask128& mask);
VisionMask128 get_unit_blind_mask(const CUnit* unit);
void          set_unit_blind_bit(CUnit* unit, int player);
VisionMask128 get_unit_parasite_mask(const CUnit* unit);
void          set_unit_parasite_bit(CUnit* unit, int player);
VisionMask128 get_unit_parasite_ext(const CUnit* unit);
void          clear_unit_vision_marks(CUnit* unit);
// The units' extension masks as the state hash reads them: entry i of each is the unit of 1-based index i.
struct UnitVisionTables {
    const VisionMask128* watcher;
    const VisionMask128* blind;
    const VisionMask128* visibility;
};
UnitVisionTables unit_vision_tables();
// unit_vision_extent: the entries of the three tables above that may be other than zero. Every write that
// can set a bit widens it to its entry, clearing the tables (a new map) empties it and a load finds it
// again; it is kept with the tables as game state, so that a rewind brings it back with them. Two games
// with the same masks may have different extents: only the entries inside it are read, never the extent.
const RecordExtent& unit_vision_extent();
void                merge_unit_vision_marks(CUnit* unit, const CUnit* from);
bool                unit_detected_by_viewers(const CUnit* unit);
bool                unit_seen_by_viewers(const CUnit* unit);

// --- players ---
// player_vision_entry: a player's 32-bit shared-vision word (bit p: player p receives this player's vision);
// slots 12..64 live in the extended table. Bits 32..64 of a player's receivers live in the masks below.
uint32_t* player_vision_entry(int player);
uint32_t* extended_vision_table();
// reset_shared_vision: a new game's: every classic player shares only with itself, the extended slots'
// words and every player's receivers 32..64 are cleared (the alliances then give each extended player its
// own). The map's load (reset_extended_vision) leaves them as the alliances set them.
void          reset_shared_vision();
VisionMask128 get_shared_vision_mask(int player);
void          set_shared_vision(int player, int receiver);
void          clear_shared_vision(int player, int receiver);
void          reset_shared_vision(int player);

// --- the view-seen self-check ---
struct ViewSeenCheckCounts {
    uint64_t asked;
    uint64_t differ;
};
bool                view_seen_check_mode();
void                view_seen_check_init();             // reads the environment again
void                set_view_seen_check_mode(bool on);  // tests
ViewSeenCheckCounts view_seen_check_counts();
void                reset_view_seen_check_counts();

// --- saved games ---
// save_extended_vision: with the grids made, seven compressed blocks: the not-visible and the not-explored
// grid over the map's tiles, the sprite masks (the sprite table's capacity), the units' watcher, blind and
// detection extensions (the unit table's capacity each) and the players' shared-vision extensions (65).
// 1 when all were written; 0 at the first failure, and 0 with nothing written without grids.
int save_extended_vision(FILE* file);
// load_extended_vision: the same seven blocks. Nothing of the running game changes unless every block reads
// whole (a short, damaged or differently sized block is refused with its name in *error); the seen bytes are
// recomputed in either case. 1 on success, else 0.
int load_extended_vision(FILE* file, std::string* error = nullptr);

// The number of player slots in use in an extended game (the viewer mask's bound); 65 by default.
void set_extended_slot_count(int count);

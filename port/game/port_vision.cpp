/*
 * Keeps what players 8 to 127 can see, beside the classic bits for players 0 to 7: two tile grids,
 * a mask per sprite, three masks per unit and the shared vision. reset_extended_vision starts a
 * map and makes the grids, without which the grid functions do nothing. Unit sights clear bits in
 * the grids, at once or held between hold_extended_sights and apply_held_sights. Masks taken over
 * tile rectangles then go to the sprites, and their overlap with the current viewers is cached as
 * one flag per sprite. Saving and loading pass the same tables through one ordered list of blocks.
 */
#include "port/game/port_vision.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/saved_values.h"

#include "engine/base/local_player.h"
#include "engine/base/state_regions.h"
#include "engine/motion/motion_events.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/sprite_vision_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/extended_fog.h"
#include "engine/world/map_state.h"
#include "engine/world/sight_shapes.h"
#include "platform/threads.h"
#include "port/base/port_log.h"
#include "port/base/port_workers.h"
#include "port/game/port_vision_map_calls.h"
#include "port/svc/svc_modes.h"

namespace {

// One word per player, with a bit for each receiver 0 to 31. Receivers from 32 up are in
// player_shared_ext, so a player's full shared vision is the union of the two.
uint32_t classic_vision[kClassicPlayerSlots];
uint32_t extended_vision[kExtendedPlayerSlots];

// Players 8..127 not visible / not explored; the classic players are never set here.
constexpr VisionMask128 kResetTile = {kExtendedLowBits, ~uint64_t{0}};

// One byte per node of a sight shape. apply_unit_sight_extended refuses a shape with more nodes
// than this, and that check is what keeps the walks inside their scratch.
constexpr int      kSightScratchRoom   = 16384;
// While a unit's visibility field holds exactly this value, get_unit_visibility_mask leaves the
// extension bits out.
constexpr uint32_t kUnsettledDetection = 0x80000000u;
// With either of these status bits set, a viewer must also detect the unit, not just see its
// sprite.
constexpr uint32_t kUnitCloakedBits    = 0x300;

// A set bit hides the tile from that player, so a zero mask means visible to everyone. Sights can
// therefore work by clearing bits alone.
std::unique_ptr<VisionMask128[]> unseen_grid;
std::unique_ptr<VisionMask128[]> unexplored_grid;
plat::InitOnce                   grids_once;

// A set bit here means the player sees the sprite, the opposite sense of the tile grids.
VisionMask128  sprite_masks[kVisionSpriteRoom];
// Derived from sprite_masks and the viewers: 1 where the two overlap. It is not registered with
// the snapshot tables, and whatever changes masks or viewers without set_sprite_vision_mask has to
// be followed by refresh_sprite_seen_flags.
uint8_t        sprite_seen[kVisionSpriteRoom];
VisionMask128  unit_visibility_ext[kVisionUnitRoom];
VisionMask128  unit_watcher_ext[kVisionUnitRoom];
VisionMask128  unit_blind_ext[kVisionUnitRoom];
VisionMask128  player_shared_ext[kVisionPlayerCount];
// Covers the unit slots whose extension masks may hold a set bit. It may be wider than needed but
// must not be narrower.
RecordExtent   unit_masks_extent;
plat::InitOnce tables_once;

// The grids' blocks written since the state hash last read them (grid 0 not visible, 1 not explored).
uint8_t changed_blocks[2][kGridBlocks];

// Upper bound of the slots that set_extended_viewers turns into viewers.
int slot_count = kVisionPlayerCount;

// Scratch for the walks done one by one on the calling thread. The pooled walks must not share it,
// which is why each SightPiece has its own.
uint8_t sight_revealed[kSightScratchRoom];

// The saved blocks hold the masks as they lie in memory: two little-endian 64-bit words, low word first.
static_assert(sizeof(VisionMask128) == 16 && std::endian::native == std::endian::little);

const PortLogChannel kViewSeenLog = {"vantrell_view_seen.log", kLogAppend, ""};

constexpr uint64_t kViewSeenReportEvery = 1048576;

// kUnread lasts until the first question, when the environment is read, or until a mode is set by
// hand.
enum class SeenCheck : uint8_t { kUnread, kOff, kOn };

SeenCheck seen_check        = SeenCheck::kUnread;
uint64_t  seen_check_asked  = 0;
uint64_t  seen_check_differ = 0;

// The grids outlive the game they were made for, so the pointer alone does not tell whether this
// game uses them; the flag must be on as well.
bool grids_on() {
    return extended_players_enabled && unseen_grid != nullptr;
}

// Registration happens once per process because these arrays are static and their addresses stay
// the same. The grids are registered separately, when they are allocated.
void register_tables() {
    // Snapshots copy the per-unit and per-player extensions like any other synchronised table.
    tables_once.run([] {
        register_state_region(sprite_masks, sizeof sprite_masks);
        register_state_region(unit_visibility_ext, sizeof unit_visibility_ext);
        register_state_region(unit_watcher_ext, sizeof unit_watcher_ext);
        register_state_region(unit_blind_ext, sizeof unit_blind_ext);
        register_state_region(player_shared_ext, sizeof player_shared_ext);
        register_state_region(&unit_masks_extent, sizeof unit_masks_extent);
    });
}

// Capped at the grids' room, so fills and saved blocks sized by it stay within the allocation.
size_t map_tiles() {
    return std::min<size_t>(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles,
                            kVisionGridTiles);
}

// The sprite's slot in the per-sprite tables, or -1 outside the table's used capacity.
int sprite_slot(const CSprite* sprite) {
    if (sprite == nullptr) {
        return -1;
    }
    const int index = sprite_index(sprite);
    // The capacity itself is a valid index, since sprite records are counted from 1 up to it.
    return index >= 0 && index < kVisionSpriteRoom && index <= sprite_table_capacity() ? index : -1;
}

int unit_slot(const CUnit* unit) {
    if (unit == nullptr) {
        return -1;
    }
    const uint32_t index = unit_index(unit);
    // Index 0 is no record, so it gives -1 like a null unit does.
    return index >= 1 && index < kVisionUnitRoom && index < static_cast<uint32_t>(unit_table.room)
               ? static_cast<int>(index)
               : -1;
}

// Every write of a unit's extension masks that can set a bit goes through here first.
void widen_unit_masks(int slot) {
    widen_record_extent(&unit_masks_extent, slot);
}

// Marks the blocks touched by the half-open range first_tile to end_tile. With B tiles per block,
// first B - 1 and end B + 1 give blocks 0 and 1, as (B + 1 - 1) / B is 1. An empty range marks
// nothing; without the early return, end - 1 would wrap at 0.
void mark_blocks(int grid, size_t first_tile, size_t end_tile) {
    const size_t end = std::min<size_t>(end_tile, kVisionGridTiles);
    if (first_tile >= end) {
        return;
    }
    const size_t last = (end - 1) / kGridBlockTiles;
    for (size_t b = first_tile / kGridBlockTiles; b <= last; ++b) {
        changed_blocks[grid][b] = 1;
    }
}

// Drops players 0 to 7, whose vision is kept in the classic fields, so that the two stores cannot
// disagree about them.
VisionMask128 without_classic(VisionMask128 mask) {
    mask.low &= kExtendedLowBits;
    return mask;
}

}  // namespace

// Null when the game has no extended players, even if an earlier game left the grids allocated.
VisionMask128* extended_fog_grid() {
    return extended_players_enabled ? unseen_grid.get() : nullptr;
}

VisionMask128* extended_unexplored_grid() {
    return extended_players_enabled ? unexplored_grid.get() : nullptr;
}

uint8_t* extended_grid_changed_blocks(int grid) {
    return grid == 0 || grid == 1 ? changed_blocks[grid] : nullptr;
}

// For writers that change both grids directly: without the marks the state hash would go on using
// what it read before.
void note_extended_grid_change(size_t first_tile, size_t end_tile) {
    mark_blocks(0, first_tile, end_tile);
    mark_blocks(1, first_tile, end_tile);
}

void mark_extended_grids_changed() {
    note_extended_grid_change(0, kVisionGridTiles);
}

UnitVisionTables unit_vision_tables() {
    return {unit_watcher_ext, unit_blind_ext, unit_visibility_ext};
}

const RecordExtent& unit_vision_extent() {
    return unit_masks_extent;
}

void set_extended_slot_count(int count) {
    slot_count = std::clamp(count, 0, kVisionPlayerCount);
}

// Starts a map with no sprite or unit marks and every tile hidden and unexplored for players 8 to
// 127. The sprite and unit tables are cleared even without extended players, so nothing of an
// earlier game stays in them; the shared vision is left alone.
void reset_extended_vision() {
    register_tables();
    std::memset(static_cast<void*>(sprite_masks), 0, sizeof sprite_masks);
    std::memset(sprite_seen, 0, sizeof sprite_seen);
    std::memset(static_cast<void*>(unit_visibility_ext), 0, sizeof unit_visibility_ext);
    std::memset(static_cast<void*>(unit_watcher_ext), 0, sizeof unit_watcher_ext);
    std::memset(static_cast<void*>(unit_blind_ext), 0, sizeof unit_blind_ext);
    // The unit masks are all zero now, so an empty extent covers them.
    unit_masks_extent = {};
    if (!extended_players_enabled) {
        return;
    }
    // Made once, on the first map with extended players, and kept for later games.
    grids_once.run([] {
        unseen_grid.reset(new VisionMask128[kVisionGridTiles]);
        unexplored_grid.reset(new VisionMask128[kVisionGridTiles]);
        // The same grids are also reached through extended_fog, so these pointers must be set
        // together with the owners above.
        extended_fog.unseen     = unseen_grid.get();
        extended_fog.unexplored = unexplored_grid.get();
        register_state_region(unseen_grid.get(), sizeof(VisionMask128) * kVisionGridTiles);
        register_state_region(unexplored_grid.get(), sizeof(VisionMask128) * kVisionGridTiles);
    });
    // Fills the whole room rather than this map's tiles, so no part of the grids keeps values of a
    // larger map played earlier.
    std::fill_n(unseen_grid.get(), kVisionGridTiles, kResetTile);
    std::fill_n(unexplored_grid.get(), kVisionGridTiles, kResetTile);
    mark_extended_grids_changed();
}

// Hides every tile again and leaves the explored grid as it is. Sights applied afterwards uncover
// what is currently seen.
void reset_extended_visibility() {
    if (!grids_on()) {
        return;
    }
    std::fill_n(unseen_grid.get(), map_tiles(), kResetTile);
    mark_blocks(0, 0, map_tiles());
}

// Zero masks make each tile of the map visible to all extended players at once, and explored too
// when asked.
void reveal_extended_grids(bool explored_too) {
    if (!grids_on()) {
        return;
    }
    std::fill_n(unseen_grid.get(), map_tiles(), VisionMask128{});
    mark_blocks(0, 0, map_tiles());
    if (explored_too) {
        std::fill_n(unexplored_grid.get(), map_tiles(), VisionMask128{});
        mark_blocks(1, 0, map_tiles());
    }
}

namespace {

// The walk of one sight over the map's tiles, from its centre ring by ring: reveal(at) for every tile it
// reaches. On the ground a ring's tile is reached through a reached parent whose tile does not stand above
// the sight's level (block); in the air the outer nodes are reached wherever they lie on the map. revealed
// is the walk's scratch, one byte per node.
template <typename Reveal>
void walk_extended_sight(const SightShape& shape, int tile_x, int tile_y, bool in_air, uint32_t block,
                         uint8_t* revealed, Reveal&& reveal) {
    const int        total = shape.inner_count + shape.extra_count;
    const int        width = map_size.width_tiles, height = map_size.height_tiles;
    const SightNode* base  = shape.nodes;
    // Gives the map index of a node's tile, or -1 off the map. The scratch byte is zeroed in that
    // case, so that a child node later finds this parent unreached rather than a value from an
    // earlier walk.
    auto             place = [&](int i) -> int {
        const SightNode& node = base[i];
        const int        nx = tile_x + node.dx, ny = tile_y + node.dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
            revealed[i] = 0;
            return -1;
        }
        return ny * width + nx;
    };
    if (in_air) {
        for (int i = 0; i < shape.extra_count; ++i) {
            const int at = place(i);
            if (at >= 0) {
                revealed[i] = 1;
                reveal(at);
            }
        }
        return;
    }
    for (int i = 0; i < total; ++i) {
        const int at = place(i);
        if (at < 0) {
            continue;
        }
        // Inner nodes are reached whatever the height of the ground around them; the others need a
        // parent.
        bool passes = i < shape.inner_count;
        if (!passes) {
            const SightNode& node = base[i];
            // One open parent is enough. The walk relies on parents standing before their children
            // in the node list, as revealed[p] must already belong to this walk.
            for (const SightNode* parent : {node.parent_b, node.parent_a}) {
                const int p = static_cast<int>(parent - base);
                // The scratch byte is tested first for a reason: a parent off the map has 0 there,
                // so its tile index is never used to read the flags.
                if (revealed[p] && (map_tile_flags[static_cast<size_t>((tile_y + parent->dy) * width +
                                                                       tile_x + parent->dx)] &
                                    block) == 0) {
                    passes = true;
                    break;
                }
            }
        }
        // Written for unreached nodes too, because the scratch still holds the previous walk's
        // bytes.
        revealed[i] = passes;
        if (passes) {
            reveal(at);
        }
    }
}

// Clears the seeing players' bits in both grids, so a tile seen is also explored. If player 9
// sees, keep has every bit but 9, and the AND takes 9 out and leaves the others. Doing it twice
// changes nothing, which lets sights overlap freely.
void reveal_extended_tile(int at, const VisionMask128& keep) {
    unseen_grid[at]                         = unseen_grid[at] & keep;
    unexplored_grid[at]                     = unexplored_grid[at] & keep;
    changed_blocks[0][at / kGridBlockTiles] = 1;
    changed_blocks[1][at / kGridBlockTiles] = 1;
}

// --- the held sights
// While the unit step moves its units nothing of the frame reads the extended grids, and a sight only
// clears bits: the sights of that walk can be walked apart, each into tiles of its own, and their tiles laid
// into the grids afterwards in any order with the same grids as the sights one by one. The walks are split
// by sight, the laying by bands of whole hash blocks, so no two pieces write the same tile or block byte.
struct HeldSight {
    int32_t       tile_x;
    int32_t       tile_y;
    // Worked out when the sight is held, so the worker threads need no elevation lookup.
    uint32_t      block;
    // Index into sight_shapes, checked before the sight is held and not checked again.
    int32_t       range;
    bool          in_air;
    VisionMask128 keep;
};

struct SightTile {
    int32_t tile;
    int32_t sight;  // its index among the held sights
};

// One piece's walks: its scratch, and the tiles it reached by band.
struct SightPiece {
    std::unique_ptr<uint8_t[]>          revealed;
    std::vector<std::vector<SightTile>> bands;
};

constexpr int32_t kSightsPerPiece = 32;
// Fewer sights are laid down on the calling thread, one by one: waking the workers twice takes longer.
constexpr int32_t kPooledSightsFrom = 256;
constexpr int32_t kSightBands       = 32;

// When null, the jobs go to the shared workers through worker_count and run_jobs.
PortWorkerPool*         sight_pool     = nullptr;
bool                    holding_sights = false;
std::vector<HeldSight>  held_sights;
// Grows to the largest number of pieces needed so far and keeps its buffers for the next step.
std::vector<SightPiece> sight_pieces;

int sight_pool_size() {
    return sight_pool != nullptr ? sight_pool->size() : worker_count();
}

// The work object is taken by reference and shared by the jobs, so it must only write data that
// belongs to its job number.
template <typename F>
void run_sight_jobs(int32_t count, F& work) {
    if (sight_pool != nullptr) {
        sight_pool->run_jobs(count, work);
    } else {
        run_jobs(count, work);
    }
}

}  // namespace

// Uncovers the tiles that a unit at pixel x, y sees for the extended players in the mask. Classic
// players are dropped first, and with no one left, a range without a shape or no grids, nothing
// happens. While sights are held the call is just queued, so the grids do not show it until
// apply_held_sights.
void apply_unit_sight_extended(int x, int y, bool in_air, const VisionMask128& players, int range) {
    const VisionMask128 seeing = without_classic(players);
    if (!grids_on() || !seeing.any() || range < 0 || range >= kSightShapeCount ||
        sight_shapes[range].nodes == nullptr) {
        return;
    }
    const SightShape& shape = sight_shapes[range];
    const int         total = shape.inner_count + shape.extra_count;
    // Checked here for held sights as well, since apply_held_sights walks them without repeating
    // it.
    if (total > kSightScratchRoom || map_tile_flags.size() < map_tiles()) {
        return;
    }
    const VisionMask128 keep  = ~seeing;
    const int           level = in_air ? -1 : vision_map_calls.get_elevation_at(x, y);
    // The flags that make a tile stop the sight, with more of them the lower the viewer stands.
    // Level 2 is stopped by 0x01000000, level 1 by that and 0x04000000, and any other ground level
    // by 0x02000000 as well. In the air level is -1 and nothing blocks.
    const uint32_t block  = level < 0 ? 0 : level == 2 ? 0x01000000 : level == 1 ? 0x05000000 : 0x07000000;
    // Tiles are 32 pixels wide, so x = 100 lies in tile 3.
    const int      tile_x = x >> 5, tile_y = y >> 5;
    if (holding_sights) {
        held_sights.push_back({tile_x, tile_y, block, range, in_air, keep});
        return;
    }
    walk_extended_sight(shape, tile_x, tile_y, in_air, block, sight_revealed,
                        [&keep](int at) { reveal_extended_tile(at, keep); });
}

void use_sight_pool(PortWorkerPool* pool) {
    sight_pool = pool;
}

// Begins holding when there is more than one worker; otherwise each sight is still laid at once.
// Until apply_held_sights is called, nothing may read the extended grids and expect the new sights
// in them.
void hold_extended_sights() {
    holding_sights = grids_on() && sight_pool_size() > 1;
}

// Lays the held sights into the grids and ends the holding. The pooled way has two rounds: pieces
// of sights are walked into lists of tiles, then the bands of tiles are written. It may be called
// with nothing held.
void apply_held_sights() {
    holding_sights = false;
    if (held_sights.empty()) {
        return;
    }
    const int32_t count = static_cast<int32_t>(held_sights.size());
    if (count < kPooledSightsFrom) {
        for (const HeldSight& h : held_sights) {
            walk_extended_sight(sight_shapes[h.range], h.tile_x, h.tile_y, h.in_air, h.block, sight_revealed,
                                [&h](int at) { reveal_extended_tile(at, h.keep); });
        }
        held_sights.clear();
        return;
    }
    // Rounded up: 300 sights give (300 + 31) / 32 = 10 pieces, the last of them with 12 sights.
    const int32_t pieces = (count + kSightsPerPiece - 1) / kSightsPerPiece;
    // All allocation of pieces is done before the jobs start, since growing the vector would move
    // pieces in use by other threads.
    if (sight_pieces.size() < static_cast<size_t>(pieces)) {
        sight_pieces.resize(static_cast<size_t>(pieces));
        for (SightPiece& piece : sight_pieces) {
            if (piece.revealed == nullptr) {
                piece.revealed.reset(new uint8_t[kSightScratchRoom]);
                piece.bands.resize(kSightBands);
            }
        }
    }
    const size_t blocks     = (map_tiles() + kGridBlockTiles - 1) / kGridBlockTiles;
    // A band is a whole number of blocks, so no block byte is shared by two bands. A map of 100
    // blocks gives (100 + 31) / 32 = 4 blocks per band, which fills 25 bands and leaves 7 empty.
    // The minimum of 1 keeps the division by band_tiles valid on a map of no tiles.
    const size_t band_tiles = std::max<size_t>(1, (blocks + kSightBands - 1) / kSightBands) * kGridBlockTiles;
    auto         walk_sights = [&](int32_t k) {
        SightPiece& piece = sight_pieces[static_cast<size_t>(k)];
        // The lists still hold the tiles of an earlier step, which must not be laid again.
        for (std::vector<SightTile>& band : piece.bands) {
            band.clear();
        }
        const int32_t end = std::min(count, (k + 1) * kSightsPerPiece);
        for (int32_t s = k * kSightsPerPiece; s < end; ++s) {
            const HeldSight& h = held_sights[static_cast<size_t>(s)];
            // This round records tiles and leaves the grids untouched, because sights of different
            // pieces may reach the same tile.
            walk_extended_sight(sight_shapes[h.range], h.tile_x, h.tile_y, h.in_air, h.block,
                                        piece.revealed.get(), [&piece, band_tiles, s](int at) {
                                    piece.bands[static_cast<size_t>(at) / band_tiles].push_back({at, s});
                                });
        }
    };
    // Must be finished before the bands are laid, as each band reads the lists of all the pieces.
    run_sight_jobs(pieces, walk_sights);
    // Collects one band from every piece. Tiles reached by several sights are written once per
    // sight, each time with that sight's own mask.
    auto lay_band = [&](int32_t b) {
        for (int32_t k = 0; k < pieces; ++k) {
            for (const SightTile& t : sight_pieces[static_cast<size_t>(k)].bands[static_cast<size_t>(b)]) {
                reveal_extended_tile(t.tile, held_sights[static_cast<size_t>(t.sight)].keep);
            }
        }
    };
    run_sight_jobs(kSightBands, lay_band);
    held_sights.clear();
}

// Players 0 to 7 are answered from the low eight bits of the tile's flags, the others from the
// grid; in both a clear bit means visible. A tile off the map, or an extended player without
// grids, gives false.
bool tile_visible_to(int tile, int player) {
    if (tile < 0 || static_cast<size_t>(tile) >= map_tile_flags.size()) {
        return false;
    }
    if (player >= 0 && player < 8) {
        return ((map_tile_flags[tile] >> player) & 1) == 0;
    }
    return grids_on() && tile < kVisionGridTiles && player >= 8 && player < 128 &&
           !unseen_grid[tile].has(player);
}

bool tile_explored_by(int tile, int player) {
    if (tile < 0 || static_cast<size_t>(tile) >= map_tile_flags.size()) {
        return false;
    }
    if (player >= 0 && player < 8) {
        // The explored bits lie above the visible ones: player 3 has bit 11.
        return ((map_tile_flags[tile] >> (8 + player)) & 1) == 0;
    }
    return grids_on() && tile < kVisionGridTiles && player >= 8 && player < 128 &&
           !unexplored_grid[tile].has(player);
}

// An empty rectangle, or one that leaves the map at any side, gives an empty mask instead of being
// clipped.
VisionMask128 tile_rect_hidden_players(int rect_x, int rect_y, int rect_w, int rect_h, bool explored) {
    if (!grids_on() || rect_w <= 0 || rect_h <= 0 || rect_x < 0 || rect_y < 0 ||
        rect_x + rect_w > map_size.width_tiles || rect_y + rect_h > map_size.height_tiles) {
        return {};
    }
    return grid_rect_players(explored ? unexplored_grid.get() : unseen_grid.get(), map_size.width_tiles,
                             rect_x, rect_y, rect_w, rect_h);
}

// --- sprites

bool sprite_visible_to(const CSprite* sprite, int player) {
    if (sprite == nullptr) {
        return false;
    }
    // Classic players are answered from the sprite itself, even when it has no slot in the tables.
    if (player >= 0 && player < 8) {
        return ((sprite->visibility >> player) & 1) != 0;
    }
    const int slot = sprite_slot(sprite);
    return extended_players_enabled && slot >= 0 && player >= 8 && sprite_masks[slot].has(player);
}

VisionMask128 get_sprite_vision_mask(const CSprite* sprite) {
    const int slot = sprite_slot(sprite);
    return slot < 0 ? VisionMask128{} : sprite_masks[slot];
}

// Stores the mask for players 8 to 127 and keeps the cached flag in step with it. Changing
// sprite_masks in another way leaves the flag stale.
void set_sprite_vision_mask(CSprite* sprite, const VisionMask128& mask) {
    const int slot = sprite_slot(sprite);
    if (slot < 0) {
        return;
    }
    const VisionMask128 stored   = without_classic(mask);
    // Taken before the flag is overwritten, as the redraw below depends on the change.
    const bool          was_seen = sprite_seen[slot] != 0;
    sprite_masks[slot]           = stored;
    sprite_seen[slot]            = (extended_fog.viewers & stored).any();
    // Asks for a redraw when the flag flips while there are extended viewers. If the sprite's
    // classic bits already show it to the replay viewer, the flip changes nothing on the screen.
    if (extended_fog.viewers.any() && (sprite->visibility & replay_viewer_bits) == 0 &&
        was_seen != (sprite_seen[slot] != 0)) {
        sprite_redraw_for_viewers(sprite, sprite_seen[slot] != 0);
    }
}

void set_sprite_extended_vision(CSprite* sprite, bool seen_by_all) {
    // The all-ones mask ends up as players 8 to 127, since set_sprite_vision_mask strips the
    // classic bits.
    set_sprite_vision_mask(sprite, seen_by_all ? VisionMask128{~0ull, ~0ull} : VisionMask128{0, 0});
}

void set_sprite_vision_over_tiles(CSprite* sprite, int left, int top, int columns, int rows, bool explored) {
    set_sprite_vision_mask(sprite, tile_rect_hidden_players(left, top, columns, rows, explored));
}

bool extended_grids_made() {
    return extended_fog_grid() != nullptr;
}

namespace {

// The sprites and the movers below tell of a sprite's visibility reset and of the tiles its sight was
// measured over: its mask of the extended players follows, the second once the grids are made.
void reset_sprite_vision(const SpriteVisibilityReset& reset, void*) {
    set_sprite_extended_vision(reset.sprite, reset.seen_by_all);
}
void measure_sprite_vision(const SpriteSightMeasured& measured, void*) {
    if (extended_grids_made()) {
        set_sprite_vision_over_tiles(measured.sprite, measured.left, measured.top, measured.columns,
                                     measured.rows, measured.explored);
    }
}
// The initialiser exists for its side effect: it registers both listeners during static
// initialisation, and the comma expression yields true for the constant.
[[maybe_unused]] const bool kSpriteVisionListenersPlaced =
    (sprite_visibility_reset.listen(SpriteVisibilityResetPlace::vision, reset_sprite_vision),
     sprite_sight_measured.listen(SpriteSightMeasuredPlace::vision, measure_sprite_vision), true);

}  // namespace

// Answers from the cached flag, so it costs no mask arithmetic per sprite. In check mode the
// answer is also worked out afresh and compared; the cached one is returned either way, so
// checking does not alter what is drawn.
bool sprite_seen_by_viewers(const CSprite* sprite) {
    const int  slot   = sprite_slot(sprite);
    const bool cached = slot >= 0 && sprite_seen[slot] != 0;
    if (view_seen_check_mode()) {
        const bool recomputed = slot >= 0 && (extended_fog.viewers & sprite_masks[slot]).any();
        const bool differs    = recomputed != cached;
        ++seen_check_asked;
        seen_check_differ += differs;
        // Each difference is logged, and the totals once every 1048576 questions even when nothing
        // differs.
        if (differs || seen_check_asked % kViewSeenReportEvery == 0) {
            log_printf(kViewSeenLog, "asked %lu, differ %lu%s", static_cast<unsigned long>(seen_check_asked),
                       static_cast<unsigned long>(seen_check_differ), differs ? " (sprite differs)" : "");
        }
    }
    return cached;
}

// Gives direct access to the masks. After writing through it, call refresh_sprite_seen_flags.
VisionMask128* extended_sprite_masks() {
    return sprite_masks;
}

void refresh_sprite_seen_flags() {
    for (int i = 0; i < kVisionSpriteRoom; ++i) {
        sprite_seen[i] = (extended_fog.viewers & sprite_masks[i]).any();
    }
}

void view_seen_check_init() {
    // The variable's presence turns the check on, whatever its value, even an empty one.
    seen_check = std::getenv("VANTRELL_VIEW_SEEN_CHECK") != nullptr ? SeenCheck::kOn : SeenCheck::kOff;
}

// Reads the environment on the first call at the latest; a mode set earlier by
// set_view_seen_check_mode stands.
bool view_seen_check_mode() {
    if (seen_check == SeenCheck::kUnread) {
        view_seen_check_init();
    }
    return seen_check == SeenCheck::kOn;
}

void set_view_seen_check_mode(bool on) {
    seen_check = on ? SeenCheck::kOn : SeenCheck::kOff;
}

ViewSeenCheckCounts view_seen_check_counts() {
    return {seen_check_asked, seen_check_differ};
}

void reset_view_seen_check_counts() {
    seen_check_asked  = 0;
    seen_check_differ = 0;
}

// Makes the extended slots in use the viewers, or nobody. With a slot count of 16 the viewers are
// 8, 9, 10 and 12 to 15, as slot 11 is left out. The flags of all sprites depend on the viewers
// and are recomputed at the end, without asking for a redraw.
void set_extended_viewers(bool all) {
    extended_fog.viewers = {};
    if (all) {
        for (int slot = 8; slot < slot_count; ++slot) {
            if (slot != 11) {
                extended_fog.viewers = extended_fog.viewers | vision_bit(slot);
            }
        }
    }
    refresh_sprite_seen_flags();
}

VisionMask128 extended_viewer_mask() {
    return extended_fog.viewers;
}

// --- units

VisionMask128 get_unit_visibility_mask(const CUnit* unit) {
    if (unit == nullptr) {
        return {};
    }
    // Bits 0 to 31 come from the unit's own field and the extension adds those from 32 up. The low
    // half of the stored mask is ignored, so a direct write to the field takes effect.
    VisionMask128 mask = {unit->visibility, 0};
    const int     slot = unit_slot(unit);
    if (extended_players_enabled && slot >= 0 && unit->visibility != kUnsettledDetection) {
        mask.low |= unit_visibility_ext[slot].low & ~uint64_t{0xFFFFFFFF};
        mask.high |= unit_visibility_ext[slot].high;
    }
    return mask;
}

void set_unit_visibility_mask(CUnit* unit, const VisionMask128& mask) {
    if (unit == nullptr) {
        return;
    }
    // The cast keeps players 0 to 31; the extension receives the whole mask.
    unit->visibility = static_cast<uint32_t>(mask.low);
    if (const int slot = unit_slot(unit); slot >= 0) {
        widen_unit_masks(slot);
        unit_visibility_ext[slot] = mask;
    }
}

VisionMask128 get_unit_blind_mask(const CUnit* unit) {
    if (unit == nullptr) {
        return {};
    }
    const int slot = unit_slot(unit);
    return VisionMask128{unit->blind, 0} |
           (extended_players_enabled && slot >= 0 ? unit_blind_ext[slot] : VisionMask128{});
}

// Players 0 to 7 fit the unit's own byte. Higher ones go to the extension, and are dropped when
// extended players are off or the unit has no slot.
void set_unit_blind_bit(CUnit* unit, int player) {
    if (unit == nullptr || player < 0) {
        return;
    }
    if (player < 8) {
        unit->blind |= static_cast<uint8_t>(1u << player);
    } else if (const int slot = unit_slot(unit); extended_players_enabled && slot >= 0) {
        widen_unit_masks(slot);
        unit_blind_ext[slot] = unit_blind_ext[slot] | vision_bit(player);
    }
}

VisionMask128 get_unit_parasite_mask(const CUnit* unit) {
    if (unit == nullptr) {
        return {};
    }
    return VisionMask128{unit->watcher_players, 0} | get_unit_parasite_ext(unit);
}

void set_unit_parasite_bit(CUnit* unit, int player) {
    if (unit == nullptr || player < 0) {
        return;
    }
    if (player < 8) {
        unit->watcher_players |= static_cast<uint8_t>(1u << player);
    } else if (const int slot = unit_slot(unit); extended_players_enabled && slot >= 0) {
        widen_unit_masks(slot);
        unit_watcher_ext[slot] = unit_watcher_ext[slot] | vision_bit(player);
    }
}

VisionMask128 get_unit_parasite_ext(const CUnit* unit) {
    const int slot = unit_slot(unit);
    return extended_players_enabled && slot >= 0 ? unit_watcher_ext[slot] : VisionMask128{};
}

// Clears the extension's watcher and blind marks; the unit's own bytes and its detection mask
// stay. The extent need not change, because clearing cannot put a set bit outside it.
void clear_unit_vision_marks(CUnit* unit) {
    if (const int slot = unit_slot(unit); slot >= 0) {
        unit_watcher_ext[slot] = {};
        unit_blind_ext[slot]   = {};
    }
}

// Adds the extension marks of one unit to another's and leaves the source as it is. The units' own
// bytes are not merged here.
void merge_unit_vision_marks(CUnit* unit, const CUnit* from) {
    const int to = unit_slot(unit), source = unit_slot(from);
    if (to >= 0 && source >= 0) {
        widen_unit_masks(to);
        unit_watcher_ext[to] = unit_watcher_ext[to] | unit_watcher_ext[source];
        unit_blind_ext[to]   = unit_blind_ext[to] | unit_blind_ext[source];
    }
}

bool unit_detected_by_viewers(const CUnit* unit) {
    return extended_fog.viewers.any() && (extended_fog.viewers & get_unit_visibility_mask(unit)).any();
}

// True when one and the same viewer passes every test. With viewers 8 and 9, a cloaked unit whose
// sprite 9 sees but which 8 alone detects gives false: the sprite leaves 9, and detection then
// removes it.
bool unit_seen_by_viewers(const CUnit* unit) {
    if (!extended_fog.viewers.any() || unit == nullptr) {
        return false;
    }
    VisionMask128 seen = extended_fog.viewers & get_sprite_vision_mask(unit->sprite);
    if (unit->status & kUnitCloakedBits) {
        seen = seen & get_unit_visibility_mask(unit);
    }
    return seen.any();
}

// --- players

VisionMask128 get_shared_vision_mask(int player) {
    if (player < 0 || player >= kVisionPlayerCount) {
        return {};
    }
    return VisionMask128{*player_vision_entry(player), 0} | player_shared_ext[player];
}

void set_shared_vision(int player, int receiver) {
    if (player < 0 || player >= kVisionPlayerCount || receiver < 0) {
        return;
    }
    // Receiver 9 sets bit 9 of the player's word, receiver 40 sets bit 40 of the extension mask.
    // clear_shared_vision has to split them the same way, or a bit set here could not be taken
    // back.
    if (receiver >= 32 && receiver < kVisionPlayerCount) {
        player_shared_ext[player] = player_shared_ext[player] | vision_bit(receiver);
    } else {
        *player_vision_entry(player) |= 1u << (receiver % 32);
    }
}

void clear_shared_vision(int player, int receiver) {
    if (player < 0 || player >= kVisionPlayerCount || receiver < 0) {
        return;
    }
    if (receiver >= 32 && receiver < kVisionPlayerCount) {
        player_shared_ext[player] = player_shared_ext[player] & ~vision_bit(receiver);
    } else {
        *player_vision_entry(player) &= ~(1u << (receiver % 32));
    }
}

void reset_shared_vision(int player) {
    if (player < 0 || player >= kVisionPlayerCount) {
        return;
    }
    *player_vision_entry(player) = 0;
    player_shared_ext[player]    = {};
    // A player shares vision with itself, and the clearing above removed that bit too.
    set_shared_vision(player, player);
}

// --- saved games

namespace {

// One saved block: where it lives and how many masks of it the running game has.
struct VisionBlock {
    // Names the block in the message when loading fails.
    const char*    name;
    VisionMask128* masks;
    size_t         count;
};

// Sprites and units are saved from index 1 (index 0 is no record) up to their tables' capacities.
std::vector<VisionBlock> vision_blocks() {
    // The blocks start at index 1, so at most room - 1 records fit behind it.
    const size_t sprites = static_cast<size_t>(std::clamp(sprite_table_capacity(), 0, kVisionSpriteRoom - 1));
    const size_t units   = static_cast<size_t>(std::clamp(unit_table.capacity, 0, kVisionUnitRoom - 1));
    // The order is part of the saved format: the blocks carry no name in the file, and the loader
    // takes them in this same sequence.
    return {
        {"the not-visible grid", unseen_grid.get(), map_tiles()},
        {"the not-explored grid", unexplored_grid.get(), map_tiles()},
        {"the sprite masks", sprite_masks + 1, sprites},
        {"the units' watcher masks", unit_watcher_ext + 1, units},
        {"the units' blind masks", unit_blind_ext + 1, units},
        {"the units' detection masks", unit_visibility_ext + 1, units},
        {"the players' shared vision", player_shared_ext, kVisionPlayerCount},
    };
}

}  // namespace

// Returns 1 when all blocks are written. On a failure it returns 0 and the blocks already written
// stay in the file.
int save_extended_vision(FILE* file) {
    if (file == nullptr || !grids_on()) {
        return 0;
    }
    for (const VisionBlock& block : vision_blocks()) {
        // An empty table (a map of no tiles) still writes its block, so that the reader finds seven.
        const VisionMask128 none = {};
        const void*         data = block.count != 0 ? static_cast<const void*>(block.masks) : &none;
        // At least one mask is written; load_extended_vision sizes its buffer by the same rule.
        const size_t        size = std::max<size_t>(block.count, 1) * sizeof(VisionMask128);
        if (write_compressed_block(data, size, file) == 0) {
            return 0;
        }
    }
    return 1;
}

// Replaces the running game's extended vision with the saved one and returns 1, or returns 0 with
// a reason in error. The map and the sprite and unit tables must have their capacities before the
// call, because the expected block sizes are taken from them.
int load_extended_vision(FILE* file, std::string* error) {
    int result = 1;
    if (file == nullptr || !grids_on()) {
        save_refusal(error, "extended vision: this game has no extended players' grids to load into");
        result = 0;
    } else {
        // Everything is read aside first: a block that fails leaves the running game's vision as it was.
        const std::vector<VisionBlock>          blocks = vision_blocks();
        std::vector<std::vector<VisionMask128>> read(blocks.size());
        for (size_t i = 0; i < blocks.size() && result == 1; ++i) {
            read[i].resize(std::max<size_t>(blocks[i].count, 1));
            if (read_compressed_block(read[i].data(), read[i].size() * sizeof(VisionMask128), file) != 1) {
                save_refusal(error, std::string("extended vision: ") + blocks[i].name +
                                        " is short, damaged or of another size than this game's");
                result = 0;
            }
        }
        for (size_t i = 0; i < blocks.size() && result == 1; ++i) {
            // Copies count masks, so the filler of an empty block is read but not stored.
            std::copy_n(read[i].begin(), blocks[i].count, blocks[i].masks);
        }
        if (result == 1) {
            mark_extended_grids_changed();
            // The extent is not in the file, so it is rebuilt from the loaded masks. An extent
            // left from before could miss units that now have marks.
            unit_masks_extent = {};
            for (int slot = 1; slot < kVisionUnitRoom; ++slot) {
                if (unit_watcher_ext[slot].any() || unit_blind_ext[slot].any() ||
                    unit_visibility_ext[slot].any()) {
                    widen_unit_masks(slot);
                }
            }
        }
    }
    // The sprite masks were written past set_sprite_vision_mask, so the cached flags are worked
    // out again. After a failed load this repeats them from the unchanged masks.
    refresh_sprite_seen_flags();
    return result;
}

uint32_t* extended_vision_table() {
    return extended_vision;
}

// Finds a player's shared vision word in the classic or the extended table. A player outside both
// gets the entry of player 0, so the result is not null, and callers that must not touch player 0
// check the range first.
uint32_t* player_vision_entry(int player) {
    if (player >= kClassicPlayerSlots && player < kMaxPlayerSlots) {
        return &extended_vision[player - kClassicPlayerSlots];
    }
    return &classic_vision[player >= 0 && player < kClassicPlayerSlots ? player : 0];
}

// Starts each classic player seeing for itself alone and gives the extended players no vision at
// all, not even their own. reset_shared_vision(player) sets that bit for a single player.
void reset_shared_vision() {
    for (int p = 0; p < kClassicPlayerSlots; ++p) {
        classic_vision[p] = 1u << p;
    }
    for (uint32_t& w : extended_vision) {
        w = 0;
    }
    std::memset(static_cast<void*>(player_shared_ext), 0, sizeof player_shared_ext);
}

#include "port/game/port_vision.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/sprites/CSprite.h"
#include "engine/svc/svc_map.h"
#include "engine/svc/svc_net.h"
#include "engine/units/CUnit.h"
#include "engine/units/CUnitDetection.h"
#include "platform/threads.h"
#include "port/svc/svc_modes.h"
#include "port/svc/svc_replay.h"

namespace {

// Players 8..127 not visible / not explored; the classic players are never set here.
constexpr VisionMask128 kResetTile = {kExtendedLowBits, ~uint64_t{0}};

constexpr int      kSightScratchRoom   = 16384;
constexpr uint32_t kUnsettledDetection = 0x80000000u;
constexpr uint32_t kUnitCloakedBits    = 0x300;

std::unique_ptr<VisionMask128[]> unseen_grid;
std::unique_ptr<VisionMask128[]> unexplored_grid;
plat::InitOnce                   grids_once;

VisionMask128  sprite_masks[kVisionSpriteRoom];
uint8_t        sprite_seen[kVisionSpriteRoom];
VisionMask128  unit_visibility_ext[kVisionUnitRoom];
VisionMask128  unit_watcher_ext[kVisionUnitRoom];
VisionMask128  unit_blind_ext[kVisionUnitRoom];
VisionMask128  player_shared_ext[kVisionPlayerCount];
plat::InitOnce tables_once;

VisionMask128 viewer_mask = {};
int           slot_count  = kVisionPlayerCount;

uint8_t sight_revealed[kSightScratchRoom];

bool grids_on() {
    return extended_players_enabled && unseen_grid != nullptr;
}

void register_tables() {
    // Snapshots copy the per-unit and per-player extensions like any other synchronised table.
    tables_once.run([] {
        register_state_region(unit_visibility_ext, sizeof unit_visibility_ext);
        register_state_region(unit_watcher_ext, sizeof unit_watcher_ext);
        register_state_region(unit_blind_ext, sizeof unit_blind_ext);
        register_state_region(player_shared_ext, sizeof player_shared_ext);
    });
}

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
    return index >= 0 && index < kVisionSpriteRoom && index <= sprite_table_capacity() ? index : -1;
}

int unit_slot(const CUnit* unit) {
    if (unit == nullptr) {
        return -1;
    }
    const uint32_t index = unit_index(unit);
    return index >= 1 && index < kVisionUnitRoom && index < static_cast<uint32_t>(unit_table.room)
               ? static_cast<int>(index)
               : -1;
}

VisionMask128 without_classic(VisionMask128 mask) {
    mask.low &= kExtendedLowBits;
    return mask;
}

}  // namespace

VisionMask128* extended_fog_grid() {
    return extended_players_enabled ? unseen_grid.get() : nullptr;
}

VisionMask128* extended_unexplored_grid() {
    return extended_players_enabled ? unexplored_grid.get() : nullptr;
}

void set_extended_slot_count(int count) {
    slot_count = std::clamp(count, 0, kVisionPlayerCount);
}

void reset_extended_vision() {
    register_tables();
    std::memset(static_cast<void*>(sprite_masks), 0, sizeof sprite_masks);
    std::memset(sprite_seen, 0, sizeof sprite_seen);
    std::memset(static_cast<void*>(unit_visibility_ext), 0, sizeof unit_visibility_ext);
    std::memset(static_cast<void*>(unit_watcher_ext), 0, sizeof unit_watcher_ext);
    std::memset(static_cast<void*>(unit_blind_ext), 0, sizeof unit_blind_ext);
    std::memset(static_cast<void*>(player_shared_ext), 0, sizeof player_shared_ext);
    if (!extended_players_enabled) {
        return;
    }
    // Made once, on the first map with extended players, and kept for later games.
    grids_once.run([] {
        unseen_grid.reset(new VisionMask128[kVisionGridTiles]);
        unexplored_grid.reset(new VisionMask128[kVisionGridTiles]);
        register_state_region(unseen_grid.get(), sizeof(VisionMask128) * kVisionGridTiles);
        register_state_region(unexplored_grid.get(), sizeof(VisionMask128) * kVisionGridTiles);
    });
    std::fill_n(unseen_grid.get(), kVisionGridTiles, kResetTile);
    std::fill_n(unexplored_grid.get(), kVisionGridTiles, kResetTile);
}

void reset_extended_visibility() {
    if (!grids_on()) {
        return;
    }
    std::fill_n(unseen_grid.get(), map_tiles(), kResetTile);
}

void reveal_extended_grids(bool explored_too) {
    if (!grids_on()) {
        return;
    }
    std::fill_n(unseen_grid.get(), map_tiles(), VisionMask128{});
    if (explored_too) {
        std::fill_n(unexplored_grid.get(), map_tiles(), VisionMask128{});
    }
}

void apply_unit_sight_extended(int x, int y, bool in_air, const VisionMask128& players, int range) {
    const VisionMask128 seeing = without_classic(players);
    if (!grids_on() || !seeing.any() || range < 0 || range >= kSightShapeCount ||
        sight_shapes[range].nodes == nullptr) {
        return;
    }
    const SightShape& shape = sight_shapes[range];
    const int         total = shape.inner_count + shape.extra_count;
    if (total > kSightScratchRoom || map_tile_flags.size() < map_tiles()) {
        return;
    }
    const VisionMask128 keep  = ~seeing;
    uint32_t            block = 0;
    const int           level = in_air ? -1 : get_elevation_at(x, y);
    block                   = level < 0 ? 0 : level == 2 ? 0x01000000 : level == 1 ? 0x05000000 : 0x07000000;
    const int        tile_x = x >> 5, tile_y = y >> 5;
    const int        width = map_size.width_tiles, height = map_size.height_tiles;
    const SightNode* base   = shape.nodes;
    auto             reveal = [&](int i) -> int {
        const SightNode& node = base[i];
        const int        nx = tile_x + node.dx, ny = tile_y + node.dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
            sight_revealed[i] = 0;
            return -1;
        }
        return ny * width + nx;
    };
    VisionMask128* unseen     = unseen_grid.get();
    VisionMask128* unexplored = unexplored_grid.get();
    if (in_air) {
        for (int i = 0; i < shape.extra_count; ++i) {
            const int at = reveal(i);
            if (at >= 0) {
                unseen[at]        = unseen[at] & keep;
                unexplored[at]    = unexplored[at] & keep;
                sight_revealed[i] = 1;
            }
        }
        return;
    }
    for (int i = 0; i < total; ++i) {
        const int at = reveal(i);
        if (at < 0) {
            continue;
        }
        bool passes = i < shape.inner_count;
        if (!passes) {
            const SightNode& node = base[i];
            for (const SightNode* parent : {node.parent_b, node.parent_a}) {
                const int p = static_cast<int>(parent - base);
                if (sight_revealed[p] && (map_tile_flags[static_cast<size_t>((tile_y + parent->dy) * width +
                                                                             tile_x + parent->dx)] &
                                          block) == 0) {
                    passes = true;
                    break;
                }
            }
        }
        sight_revealed[i] = passes;
        if (passes) {
            unseen[at]     = unseen[at] & keep;
            unexplored[at] = unexplored[at] & keep;
        }
    }
}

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
        return ((map_tile_flags[tile] >> (8 + player)) & 1) == 0;
    }
    return grids_on() && tile < kVisionGridTiles && player >= 8 && player < 128 &&
           !unexplored_grid[tile].has(player);
}

bool tile_visible_to_viewers(int tile) {
    return grids_on() && viewer_mask.any() && tile >= 0 && tile < kVisionGridTiles &&
           (viewer_mask & ~unseen_grid[tile]).any();
}

bool tile_explored_by_viewers(int tile) {
    return grids_on() && viewer_mask.any() && tile >= 0 && tile < kVisionGridTiles &&
           (viewer_mask & ~unexplored_grid[tile]).any();
}

VisionMask128 tile_rect_hidden_players(int rect_x, int rect_y, int rect_w, int rect_h, bool explored) {
    if (!grids_on() || rect_w <= 0 || rect_h <= 0 || rect_x < 0 || rect_y < 0 ||
        rect_x + rect_w > map_size.width_tiles || rect_y + rect_h > map_size.height_tiles) {
        return {};
    }
    const VisionMask128* grid  = explored ? unexplored_grid.get() : unseen_grid.get();
    const int            width = map_size.width_tiles;
    uint64_t             low = ~uint64_t{0}, high = ~uint64_t{0};
    for (int row = rect_y; row < rect_y + rect_h; ++row) {
        const VisionMask128* at = grid + static_cast<size_t>(row) * width + rect_x;
        for (int column = 0; column < rect_w; ++column) {
            low &= at[column].low;
            high &= at[column].high;
        }
    }
    return without_classic({~low, ~high});
}

// --- sprites

bool sprite_visible_to(const CSprite* sprite, int player) {
    if (sprite == nullptr) {
        return false;
    }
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

void set_sprite_vision_mask(CSprite* sprite, const VisionMask128& mask) {
    const int slot = sprite_slot(sprite);
    if (slot < 0) {
        return;
    }
    const VisionMask128 stored   = without_classic(mask);
    const bool          was_seen = sprite_seen[slot] != 0;
    sprite_masks[slot]           = stored;
    sprite_seen[slot]            = (viewer_mask & stored).any();
    if (viewer_mask.any() && (sprite->visibility & replay_viewer_bits) == 0 &&
        was_seen != (sprite_seen[slot] != 0)) {
        sprite_redraw_for_viewers(sprite, sprite_seen[slot] != 0);
    }
}

bool sprite_seen_by_viewers(const CSprite* sprite) {
    const int slot = sprite_slot(sprite);
    return slot >= 0 && sprite_seen[slot] != 0;
}

void set_extended_viewers(bool all) {
    viewer_mask = {};
    if (all) {
        for (int slot = 8; slot < slot_count; ++slot) {
            if (slot != 11) {
                viewer_mask = viewer_mask | vision_bit(slot);
            }
        }
    }
    for (int i = 0; i < kVisionSpriteRoom; ++i) {
        sprite_seen[i] = (viewer_mask & sprite_masks[i]).any();
    }
}

VisionMask128 extended_viewer_mask() {
    return viewer_mask;
}

// --- units

VisionMask128 get_unit_visibility_mask(const CUnit* unit) {
    if (unit == nullptr) {
        return {};
    }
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
    unit->visibility = static_cast<uint32_t>(mask.low);
    if (const int slot = unit_slot(unit); slot >= 0) {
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

void set_unit_blind_bit(CUnit* unit, int player) {
    if (unit == nullptr || player < 0) {
        return;
    }
    if (player < 8) {
        unit->blind |= static_cast<uint8_t>(1u << player);
    } else if (const int slot = unit_slot(unit); extended_players_enabled && slot >= 0) {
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
        unit_watcher_ext[slot] = unit_watcher_ext[slot] | vision_bit(player);
    }
}

VisionMask128 get_unit_parasite_ext(const CUnit* unit) {
    const int slot = unit_slot(unit);
    return extended_players_enabled && slot >= 0 ? unit_watcher_ext[slot] : VisionMask128{};
}

void clear_unit_vision_marks(CUnit* unit) {
    if (const int slot = unit_slot(unit); slot >= 0) {
        unit_watcher_ext[slot] = {};
        unit_blind_ext[slot]   = {};
    }
}

void merge_unit_vision_marks(CUnit* unit, const CUnit* from) {
    const int to = unit_slot(unit), source = unit_slot(from);
    if (to >= 0 && source >= 0) {
        unit_watcher_ext[to] = unit_watcher_ext[to] | unit_watcher_ext[source];
        unit_blind_ext[to]   = unit_blind_ext[to] | unit_blind_ext[source];
    }
}

bool unit_detected_by_viewers(const CUnit* unit) {
    return viewer_mask.any() && (viewer_mask & get_unit_visibility_mask(unit)).any();
}

bool unit_seen_by_viewers(const CUnit* unit) {
    if (!viewer_mask.any() || unit == nullptr) {
        return false;
    }
    VisionMask128 seen = viewer_mask & get_sprite_vision_mask(unit->sprite);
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
    set_shared_vision(player, player);
}

// The fog of the extended player slots (8..127), beside the classic players' bits of the tile flags: per tile
// a mask of the players who do not see it and one of those who have not explored it, and the mask of the
// extended players the local viewers watch. The classic 8-bit fields cannot hold players past 7, so the
// vision of the extended players (port/game/port_vision.h) makes the grids on the first map with extended
// players, writes them as sight is applied and sets the viewers; the movers read here, below that vision,
// whether the viewers see or have explored a tile.
//
// Bit n of a mask is player n; bits 0..7 stay 0 (the classic players live in the tile flags).
#pragma once

#include <cstddef>
#include <cstdint>

struct VisionMask128 {
    uint64_t low;
    uint64_t high;

    bool operator==(const VisionMask128&) const = default;
    bool any() const { return (low | high) != 0; }
    bool has(int player) const {
        return player >= 0 && player < 128 &&
               ((player < 64 ? low >> player : high >> (player - 64)) & 1) != 0;
    }
    VisionMask128 operator&(const VisionMask128& o) const { return {low & o.low, high & o.high}; }
    VisionMask128 operator|(const VisionMask128& o) const { return {low | o.low, high | o.high}; }
    VisionMask128 operator~() const { return {~low, ~high}; }
};

// The grids' room in tiles (a tile is x + y x map width), the largest map's.
inline constexpr int kVisionGridTiles = 1024 * 1024;
// The extended players' bits of a mask's low word (players 8..63).
inline constexpr uint64_t kExtendedLowBits = ~uint64_t{0xFF};

// grid_rect_players: the extended players for whom at least one tile of a rectangle of a not-visible (or
// not-explored) grid `width` a row is not set, the rectangle cut to the grid already (columns and rows at
// least 1): the complement of the masks' AND, without the classic players' bits.
inline VisionMask128 grid_rect_players(const VisionMask128* grid, size_t width, int left, int top,
                                       int columns, int rows) {
    uint64_t low = ~uint64_t{0}, high = ~uint64_t{0};
    for (int row = top; row < top + rows; ++row) {
        const VisionMask128* at = grid + static_cast<size_t>(row) * width + left;
        for (int column = 0; column < columns; ++column) {
            low &= at[column].low;
            high &= at[column].high;
        }
    }
    return {~low & kExtendedLowBits, ~high};
}

struct ExtendedFog {
    // kVisionGridTiles masks each once the vision made them, kept for later games; none before.
    VisionMask128* unseen     = nullptr;
    VisionMask128* unexplored = nullptr;
    // The extended players whose sight the local viewers share (a replay's or a watching seat's: all of
    // them), none in a player's own game.
    VisionMask128 viewers = {};
};
extern ExtendedFog extended_fog;

// tile_visible_to_viewers, tile_explored_by_viewers: one of the viewers sees, or has explored, the tile;
// never while extended players are off, before the grids are made or without viewers.
bool tile_visible_to_viewers(int tile);
bool tile_explored_by_viewers(int tile);

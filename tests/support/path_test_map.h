// A map made in code for the pathfinder's tests: a walkability grid of mini-tiles (8 pixels) from which the
// tile flags, the megatiles and their mini-tile flags are derived the way a map loader would, published as
// the current map's terrain.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/world/map_state.h"

namespace test_support {

class PathTestMap {
public:
    PathTestMap(int width, int height)
        : width_(width),
          height_(height),
          walk_(static_cast<size_t>(width) * height * 16, 1),
          ground_(static_cast<size_t>(width) * height, 0) {}
    ~PathTestMap() { set_map_terrain(nullptr); }

    int width() const { return width_; }
    int height() const { return height_; }

    // Mini-tile rectangle [mx0, mx1) x [my0, my1) becomes walkable or not.
    void set_minis(int mx0, int my0, int mx1, int my1, bool walkable) {
        for (int my = my0; my < my1; ++my) {
            for (int mx = mx0; mx < mx1; ++mx) {
                walk_[static_cast<size_t>(my) * width_ * 4 + mx] = walkable ? 1 : 0;
            }
        }
    }
    // Tile rectangle [tx0, tx1) x [ty0, ty1).
    void set_tiles(int tx0, int ty0, int tx1, int ty1, bool walkable) {
        set_minis(tx0 * 4, ty0 * 4, tx1 * 4, ty1 * 4, walkable);
    }
    // Ground flags (middle 0x02000000, high 0x04000000) of a tile rectangle.
    void set_ground(int tx0, int ty0, int tx1, int ty1, uint32_t bits) {
        for (int ty = ty0; ty < ty1; ++ty) {
            for (int tx = tx0; tx < tx1; ++tx) {
                ground_[static_cast<size_t>(ty) * width_ + tx] = bits;
            }
        }
    }
    bool mini_walkable(int mx, int my) const { return walk_[static_cast<size_t>(my) * width_ * 4 + mx] != 0; }

    // Derives the terrain and publishes it.
    const MapTerrain& publish() {
        flags_.assign(static_cast<size_t>(width_) * height_, 0);
        entries_.assign(flags_.size(), 0);
        minis_.clear();
        std::map<uint16_t, uint16_t> megatile_of_pattern;
        for (int ty = 0; ty < height_; ++ty) {
            for (int tx = 0; tx < width_; ++tx) {
                uint16_t pattern = 0;
                int      count   = 0;
                for (int k = 0; k < 16; ++k) {
                    if (mini_walkable(tx * 4 + k % 4, ty * 4 + k / 4)) {
                        pattern = static_cast<uint16_t>(pattern | (1u << k));
                        ++count;
                    }
                }
                auto found = megatile_of_pattern.find(pattern);
                if (found == megatile_of_pattern.end()) {
                    uint16_t index = static_cast<uint16_t>(megatile_of_pattern.size());
                    found          = megatile_of_pattern.emplace(pattern, index).first;
                    for (int k = 0; k < 16; ++k) {
                        minis_.push_back((pattern >> k) & 1);
                    }
                }
                size_t   i     = static_cast<size_t>(ty) * width_ + tx;
                uint32_t flags = ground_[i];
                if (count >= 13) {
                    flags |= kTileWalkable;
                }
                if (count >= 1 && count <= 15) {
                    flags |= kTilePartlyWalking;
                }
                entries_[i] = found->second;
                flags_[i]   = flags;
            }
        }
        // What the map loader does before the build: the bottom row and the bottom corners are off limits.
        for (int ty = height_ - 2; ty < height_; ++ty) {
            for (int tx = 0; tx < width_; ++tx) {
                bool bottom = ty == height_ - 1;
                bool corner = tx < 5 || tx >= width_ - 5;
                if (ty >= 0 && (bottom || corner)) {
                    size_t i  = static_cast<size_t>(ty) * width_ + tx;
                    flags_[i] = (flags_[i] & ~0x20410000u) | kTileEdgeBlocked;
                }
            }
        }
        terrain_.width          = width_;
        terrain_.height         = height_;
        terrain_.tile_flags     = flags_.data();
        terrain_.tile_entries   = entries_.data();
        terrain_.minitile_flags = minis_.data();
        terrain_.megatile_count = static_cast<int32_t>(megatile_of_pattern.size());
        set_map_terrain(&terrain_);
        return terrain_;
    }

    const std::vector<uint32_t>& flags() const { return flags_; }

private:
    int                   width_;
    int                   height_;
    std::vector<uint8_t>  walk_;
    std::vector<uint32_t> ground_;
    std::vector<uint32_t> flags_;
    std::vector<uint16_t> entries_;
    std::vector<uint16_t> minis_;
    MapTerrain            terrain_{};
};

// The large map of the path benchmarks: 1,024 tiles a side, 1,500 scattered blocks with ragged mini-tile
// edges (each its own obstacle region: past about 2,400 the regions cannot be merged below 2,500 and the map
// is refused) and a long wall with one gap, the kind of terrain that makes the build carve, merge and split
// and makes searches detour.
inline void add_large_map_terrain(PathTestMap& m) {
    for (int k = 0; k < 1500; ++k) {
        int tx = (k * 131) % 1000 + 8;
        int ty = (k * 173) % 990 + 8;
        m.set_tiles(tx, ty, tx + 1 + k % 6, ty + 1 + k % 4, false);
        m.set_minis(tx * 4 + 5, ty * 4 + 6, tx * 4 + 7, ty * 4 + 7, false);
    }
    m.set_tiles(500, 0, 504, 1000, false);
    m.set_tiles(500, 700, 504, 706, true);
}

// Over 2,500 walkable one-tile pockets in blocked ground, 5 tiles apart, that no merge can join: a classic
// map that keeps more regions than the classic 2,500.
inline void add_pocket_terrain(PathTestMap& m) {
    m.set_tiles(0, 0, m.width(), m.height(), false);
    for (int ty = 2; ty < m.height() - 6; ty += 5) {
        for (int tx = 2; tx < m.width(); tx += 5) {
            m.set_tiles(tx, ty, tx + 1, ty + 1, true);
        }
    }
}

// Walls one mini-tile thick every 32 pixels from the top, their 48-pixel gaps alternating between the right
// and the left end: a way far longer than one local search can walk.
inline void add_serpentine_walls(PathTestMap& m, int walls) {
    int right = m.width() * 4;
    for (int k = 1; k <= walls; ++k) {
        int my = k * 4;
        if (k % 2) {
            m.set_minis(0, my, right - 6, my + 1, false);
        } else {
            m.set_minis(6, my, right, my + 1, false);
        }
    }
}

// Publishes the map and builds its regions; the block is freed when the guard goes.
struct BuiltPathMap {
    explicit BuiltPathMap(PathTestMap& map) {
        const MapTerrain& t = map.publish();
        built               = build_path_regions_for_test(t);
    }
    ~BuiltPathMap() { free_pathing_data(); }
    static bool build_path_regions_for_test(const MapTerrain& t);
    bool        built = false;
};

}  // namespace test_support

#include "engine/pathing/sai_PathCreate.h"

inline bool test_support::BuiltPathMap::build_path_regions_for_test(const MapTerrain& t) {
    return build_path_regions(t.width, t.height, t.tile_flags);
}

// The map read for the rich bases: its resource clusters ("bases"), which of them is a start's main base or
// natural expansion, and how far every base lies from every start, on the ground and in a straight line.
//
// Positions are pixels (32 a tile, 8 a mini-tile); the distances between bases and starts are tenths of a
// tile. The analysis only reads its inputs: a loaded game's (filled by the game's folder) or a preview's.
// Every sum is taken in 64 bits, since maps are anyone's files and reach 1,024 tiles a side.
#pragma once

#include <cstdint>
#include <vector>

class PortWorkerPool;

struct RichResource {
    int32_t x      = 0;
    int32_t y      = 0;
    int32_t unit   = 0;  // the unit table's index in a loaded game, the given list's index in a preview
    bool    geyser = false;
};

struct RichBase {
    std::vector<int32_t> resources;  // indexes into the analysis' resources
    int32_t              fields  = 0;
    int32_t              geysers = 0;
    int32_t              x = 0, y = 0;        // the resources' integer mean, pixels
    int32_t              at_x = 0, at_y = 0;  // the mean's mini-tile moved onto a walkable one
    int32_t              start   = -1;        // the start whose main base this is
    bool                 natural = false;
    std::vector<int32_t> distance;  // per start: on the ground when reachable, else straight
    std::vector<uint8_t> ground;    // per start: 1 when reachable on the ground
    // The choice's values (port_rich_bases.h).
    int32_t near     = 0;
    int32_t r        = 0;
    int32_t even     = 0;
    int32_t straight = 0;
    bool    eligible = false;
    int32_t chance   = 0;
    int32_t set      = -1;
    bool    rich     = false;
};

struct RichStart {
    int32_t x = 0;
    int32_t y = 0;
};

struct RichBaseAnalysis {
    int32_t                   width  = 0;  // tiles
    int32_t                   height = 0;
    std::vector<uint8_t>      walk;  // 4 width x 4 height mini-tiles, row by row, 1 walkable
    std::vector<RichStart>    starts;
    std::vector<RichResource> resources;  // sorted by sort_rich_resources
    std::vector<RichBase>     bases;      // by y, then x; the index is the base's id
};

inline constexpr int32_t kRichUnreached = 0x3FFFFFFF;
inline constexpr int32_t kRichSnapRings = 64;
// A resource this near a start (squared pixels, under 448) is of its main base.
inline constexpr int64_t kRichStartReach2 = 200705;
// Two loose fields this near (squared, 288 pixels) are of one cluster.
inline constexpr int64_t kRichClusterReach2 = 82944;
// A cluster wider than this (squared, 512 pixels) is split.
inline constexpr int64_t kRichSplitWidth2 = 262144;
// A loose geyser joins a base holding a field nearer than this (squared).
inline constexpr int64_t kRichGeyserReach2 = 262145;
inline constexpr int32_t kRichNaturalReach = 600;

// rich_mineral_threshold: the least amount of a counted mineral field: 50, scaled by the minerals percent
// unless it is 0 or 100, held within 1..65,535.
int32_t rich_mineral_threshold(int32_t minerals_percent);
// sort_rich_resources: by y, then x, then unit index.
void sort_rich_resources(std::vector<RichResource>* resources);
// find_bases: the resources grouped into bases (every start's main first, then the loose clusters split to
// at most 512 pixels across, then lone geysers), the ones kept sorted by place.
void find_bases(RichBaseAnalysis* analysis);
// split_mineral_group: the group of fields (indexes into `resources`) split by two-means until no part is
// wider than 512 pixels, each final part appended to `out`.
void split_mineral_group(const std::vector<RichResource>& resources, const std::vector<int32_t>& group,
                         std::vector<std::vector<int32_t>>* out);
// measure_bases: per start, every base's distance and ground flag, and the start's natural expansion. One
// ground field per start, computed on the pool (null: the program's), each held only while it is read.
void measure_bases(RichBaseAnalysis* analysis, PortWorkerPool* pool = nullptr);
// snap_to_walkable: the mini-tile clamped into the grid, then moved onto the first walkable one in rings 0
// to 64 round it; kept clamped when none is found.
void snap_to_walkable(const RichBaseAnalysis& analysis, int32_t* x, int32_t* y);
// ground_distance_field: the cost of the way from the pixel place's snapped mini-tile to every mini-tile, 10
// a straight step and 14 a diagonal one (40 a tile), kRichUnreached where none leads; empty when the grid
// does not fit the size.
std::vector<int32_t> ground_distance_field(const RichBaseAnalysis& analysis, int32_t x, int32_t y);
// isqrt64: the largest whole number whose square is at most n, for every 64-bit n.
uint64_t isqrt64(uint64_t n);

// The vision read-ahead: who sees each unit, worked out on the worker pool while the unit step goes on.
//
// In every logic frame each unit's sprite learns which players see a tile of its tile rectangle; with
// thousands of units that query over the tile words and the 128-bit grids is the costly part of the frame.
// The unit step records every unit's rectangle in its first pass, starts the jobs once the frame's sight is
// applied (the grids no longer change), takes finished answers in its second pass and joins before it
// ends. An answer is used only for the same unit, the same rectangle and the same frame, so the game runs
// the same with and without it; the check mode computes every answer again and logs any difference.
//
// Only the main thread collects, starts, looks up and finishes. Workers fill the items from the end of the
// list while the main thread consumes them from the start; the progress mark tells them where the main
// thread is, so they stop at items it has already answered itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "port/base/port_event_list.h"
#include "port/game/port_vision.h"

class PortWorkerPool;
struct PortJob;

inline constexpr int kVisionAheadOff   = 0;
inline constexpr int kVisionAheadOn    = 1;
inline constexpr int kVisionAheadCheck = 2;

// The tile rectangle of a unit's visibility query.
struct VisionAheadRect {
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;

    bool operator==(const VisionAheadRect&) const = default;
};

// vision_ahead_rect: the rectangle of a placement box of width x height pixels around (x, y), cut to a map
// of map_width x map_height tiles; false when nothing of it lies on the map. Inline: the unit step's first
// walk asks it for every unit.
inline bool vision_ahead_rect(int x, int y, int width, int height, int map_width, int map_height,
                              VisionAheadRect* rect) {
    // The same rectangle the visibility refresh asks for, so that an unmoved unit finds its answer.
    int       left    = (x - width / 2) / 32;
    int       top     = (y - height / 2) / 32;
    int       columns = (width + 31) / 32;
    int       rows    = (height + 31) / 32;
    const int right   = left + columns;
    const int bottom  = top + rows;
    left              = std::max(left, 0);
    top               = std::max(top, 0);
    columns           = std::min(right, map_width) - left;
    rows              = std::min(bottom, map_height) - top;
    if (columns <= 0 || rows <= 0) {
        return false;
    }
    *rect = {static_cast<uint16_t>(left), static_cast<uint16_t>(top), static_cast<uint16_t>(columns),
             static_cast<uint16_t>(rows)};
    return true;
}

// The mode and the fewest candidates from the variables' values (null when unset) and the pool's size.
struct VisionAheadSettings {
    int      mode;
    uint32_t fewest;
};
VisionAheadSettings vision_ahead_settings(const char* ahead, const char* check, const char* fewest,
                                          int workers);

// The map a frame's answers are read from, handed to the start: its flag words (map_state.h; null while no
// map's words are loaded: nobody sees a tile) and, while extended players are on and the grids are made,
// the not-visible grid (port_vision.h), both `width` tiles a row. Neither may change from the start to the
// finish.
struct VisionAheadMap {
    const uint32_t*      tile_words = nullptr;
    const VisionMask128* unseen     = nullptr;  // null: no extended answers
    int                  width      = 0;
};

class VisionAhead;

// The check mode's lookup found its own answer unlike the one worked out ahead; told for the first
// kVisionAheadToldDiffers differences of a read-ahead.
inline constexpr uint64_t kVisionAheadToldDiffers = 50;
struct VisionAheadDiffered {
    const VisionAhead* ahead;
    uint32_t           unit;
    VisionAheadRect    rect;
    uint8_t            seen;        // the lookup's own
    uint8_t            seen_ahead;  // worked out ahead
};
// The check mode's counts, at every 1,000th finish.
struct VisionAheadWalksCounted {
    const VisionAhead* ahead;
    uint64_t           walks;
    uint64_t           comparisons;
    uint64_t           differences;
};
// The places, in the order they hear: the program's read-ahead log (port_vision_step.cpp), which writes
// them to "vantrell_vision_ahead.log".
enum class VisionAheadDifferedPlace { log, count };
enum class VisionAheadWalksCountedPlace { log, count };
extern EventList<VisionAheadDiffered, VisionAheadDifferedPlace>         vision_ahead_differed;
extern EventList<VisionAheadWalksCounted, VisionAheadWalksCountedPlace> vision_ahead_walks_counted;

class VisionAhead {
public:
    // pool: the pool to run on, null for the program's.
    VisionAhead(VisionAheadSettings settings, PortWorkerPool* pool);
    ~VisionAhead();
    VisionAhead(const VisionAhead&)            = delete;
    VisionAhead& operator=(const VisionAhead&) = delete;

    int mode() const { return settings_.mode; }
    // collecting: this frame's first pass records rectangles (the last frame had enough candidates); when
    // not, a collect only counts, so the caller need not work out the rectangle.
    bool collecting() const { return collecting_; }
    // ready: the jobs are started and a lookup can find an answer.
    bool ready() const { return ready_; }

    // collect: a unit of the first pass; recorded when collecting is on and the unit has a rectangle
    // (recordable: its sprite exists and is not hidden, and the rectangle is on the map).
    // Inline, the record apart: the unit step's first walk collects every unit, and most frames only count.
    void collect(uint32_t unit, bool recordable, const VisionAheadRect& rect) {
        if (settings_.mode == kVisionAheadOff) {
            return;
        }
        ++candidates_;
        if (!collecting_ || !recordable || unit == 0 || unit > INT32_MAX) {
            return;
        }
        record(unit, rect);
    }
    // start: the jobs over the rectangles collected, answered from the map given.
    void start(const VisionAheadMap& map);
    // lookup: the answer for this unit and rectangle when the read-ahead has it (never in check mode).
    bool lookup(uint32_t unit, const VisionAheadRect& rect, uint8_t* seen, VisionMask128* extended);
    void finish();

    // For tests and the counters' log.
    uint32_t candidates() const { return candidates_; }
    size_t   items() const { return item_units_.size(); }
    bool     jobs_started() const { return started_; }
    uint64_t comparisons() const { return comparisons_; }
    uint64_t differences() const { return differences_; }
    uint32_t generation() const { return generation_; }
    void     set_generation(uint32_t generation) { generation_ = generation; }

private:
    struct Result {
        std::atomic<uint32_t> generation{0};
        uint8_t               seen = 0;
        VisionMask128         extended{};
    };

    static void   run_piece(void* context, int32_t index);
    uint8_t       seen_over(const VisionAheadRect& rect) const;
    VisionMask128 extended_over(const VisionAheadRect& rect) const;
    void          record(uint32_t unit, const VisionAheadRect& rect);
    void          clear_items();

    VisionAheadSettings settings_;
    PortWorkerPool*     pool_;

    uint32_t candidates_ = 0;
    bool     collecting_ = false;

    std::vector<int32_t>         index_;  // unit table index -> item number, -1 for none
    std::vector<uint32_t>        item_units_;
    std::vector<VisionAheadRect> item_rects_;
    std::unique_ptr<Result[]>    results_;
    size_t                       result_room_ = 0;

    uint32_t             generation_ = 0;
    std::atomic<int32_t> mark_{-1};
    int32_t              last_raise_ = -1;
    bool                 ready_      = false;
    bool                 started_    = false;
    PortJob*             job_        = nullptr;  // null when the pool ran every piece inline

    // What every job reads; fixed from the start to the finish.
    uint32_t       job_generation_ = 0;
    int32_t        job_items_      = 0;
    int32_t        job_count_      = 0;
    bool           job_extended_   = false;
    VisionAheadMap job_map_;

    uint64_t finishes_    = 0;
    uint64_t comparisons_ = 0;
    uint64_t differences_ = 0;
};

// --- the unit step's read-ahead (the program's one, on the program's pool) ---
struct CUnit;
struct UnitPlacementBox;
// vision_ahead_mode: 0 off, 1 on, 2 check, from the environment (read once).
int vision_ahead_mode();
// collect_vision_ahead: placement_sizes is the unit types' placement boxes in pixels.
void collect_vision_ahead(CUnit* unit, const UnitPlacementBox* placement_sizes);
void start_vision_ahead();
bool lookup_vision_ahead(CUnit* unit, int rect_x, int rect_y, int rect_w, int rect_h, uint8_t* seen,
                         VisionMask128* extended);
void finish_vision_ahead();

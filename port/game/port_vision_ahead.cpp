/*
 * Works out on worker jobs which players see each recorded tile rectangle, so that the main thread
 * can pick up finished answers instead of computing them. A frame runs collect, then start, then
 * lookup, then finish; the rectangles and the map given to start stay fixed until finish has
 * joined the jobs. Results outlive the frame in a reused array, and a generation number tells this
 * frame's answers from older ones. A lookup that finds nothing ready returns false and leaves the
 * answer to its caller, so no lookup waits for a worker.
 */
#include "port/game/port_vision_ahead.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/world/map_state.h"
#include "port/base/port_workers.h"

namespace {

// Items per job piece.
constexpr int32_t kChunk           = 128;
constexpr int32_t kRaiseStep       = 32;
constexpr int     kFinishesPerLine = 1000;

// The first character must be a digit because strtoull would also take blanks and a sign, and
// would turn "-1" into a huge value.
bool parse_unsigned(const char* text, uint64_t* value) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    char*              end    = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    if (*end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

// "reads as the number n": a decimal number, with its sign.
bool reads_as_number(const char* text, long long* value) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char*     end    = nullptr;
    long long parsed = std::strtoll(text, &end, 10);
    // Text without digits leaves end at the start, and trailing characters leave it short of the
    // terminator; both are refused, so "0x" is not read as 0.
    if (end == text || *end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

}  // namespace

constinit EventList<VisionAheadDiffered, VisionAheadDifferedPlace>         vision_ahead_differed;
constinit EventList<VisionAheadWalksCounted, VisionAheadWalksCountedPlace> vision_ahead_walks_counted;

// Unset or non-numeric `ahead` leaves the feature on; only a value reading as 0, or a pool of one
// worker, turns it off, and that goes before the check mode. Check mode needs just one candidate,
// so that small games are compared too.
VisionAheadSettings vision_ahead_settings(const char* ahead, const char* check, const char* fewest,
                                          int workers) {
    long long number = 0;
    if ((reads_as_number(ahead, &number) && number == 0) || workers <= 1) {
        return {kVisionAheadOff, 0};
    }
    if (reads_as_number(check, &number) && number != 0) {
        return {kVisionAheadCheck, 1};
    }
    uint64_t least = 0;
    if (!parse_unsigned(fewest, &least)) {
        least = 4096;
    }
    return {kVisionAheadOn, static_cast<uint32_t>(std::min<uint64_t>(least, UINT32_MAX))};
}

VisionAhead::VisionAhead(VisionAheadSettings settings, PortWorkerPool* pool)
    : settings_(settings), pool_(pool) {}

VisionAhead::~VisionAhead() {
    finish();
}

void VisionAhead::record(uint32_t unit, const VisionAheadRect& rect) {
    // At least doubles, so rising unit indices do not resize on every call; new entries are -1,
    // meaning no item.
    if (unit >= index_.size()) {
        index_.resize(std::max<size_t>(unit + 1, index_.size() * 2), -1);
    }
    if (index_[unit] >= 0) {
        return;  // a unit is stepped once per pass; a second record would only shadow the first
    }
    index_[unit] = static_cast<int32_t>(item_units_.size());
    item_units_.push_back(unit);
    item_rects_.push_back(rect);
}

void VisionAhead::clear_items() {
    // Resets only the entries that were used, which costs the number of items and not the size of
    // the unit table.
    for (uint32_t unit : item_units_) {
        index_[unit] = -1;
    }
    item_units_.clear();
    item_rects_.clear();
}

void VisionAhead::start(const VisionAheadMap& map) {
    ready_                    = false;
    const uint32_t this_frame = candidates_;
    // This frame's count decides whether the next one records. With fewest at 4096, a first frame
    // of 5000 candidates only counts, the second records and starts jobs, and a later one of 4000
    // drops its records and turns recording off.
    collecting_               = settings_.mode != kVisionAheadOff && this_frame >= settings_.fewest;
    candidates_               = 0;
    if (settings_.mode == kVisionAheadOff || item_units_.empty() || this_frame < settings_.fewest ||
        started_) {
        clear_items();
        return;
    }
    const size_t count = item_units_.size();
    if (count > result_room_) {
        // New entries carry generation 0, which no start hands out.
        const size_t              room = std::max(count, result_room_ * 2);
        // Atomics cannot be moved, so entries are copied by hand; relaxed order is enough, as no
        // job is running here.
        std::unique_ptr<Result[]> grown(new Result[room]);
        for (size_t i = 0; i < result_room_; ++i) {
            grown[i].generation.store(results_[i].generation.load(std::memory_order_relaxed),
                                      std::memory_order_relaxed);
            grown[i].seen     = results_[i].seen;
            grown[i].extended = results_[i].extended;
        }
        results_     = std::move(grown);
        result_room_ = room;
    }
    // Before the number wraps, every stamp is cleared, else a very old result could match a reused
    // generation.
    if (generation_ == UINT32_MAX) {
        for (size_t i = 0; i < result_room_; ++i) {
            results_[i].generation.store(0, std::memory_order_relaxed);
        }
        generation_ = 1;
    } else {
        ++generation_;
    }
    // Below every item number, so workers skip nothing until a lookup raises it.
    mark_.store(-1, std::memory_order_relaxed);
    last_raise_     = -1;
    job_generation_ = generation_;
    job_items_      = static_cast<int32_t>(count);
    // Rounds up: 300 items make (300 + 127) / 128 = 3 pieces.
    job_count_      = static_cast<int32_t>((count + kChunk - 1) / kChunk);
    job_map_        = map;
    job_extended_   = map.unseen != nullptr;
    const PortWork work{&VisionAhead::run_piece, this};
    started_ = true;
    job_     = pool_ != nullptr ? pool_->start_jobs(job_count_, work) : start_jobs(job_count_, work);
    ready_   = true;
}

uint8_t VisionAhead::seen_over(const VisionAheadRect& r) const {
    if (job_map_.tile_words == nullptr) {
        return 0;
    }
    return rect_seen_players(job_map_.tile_words, size_t(job_map_.width), r.x, r.y, r.width, r.height, false);
}

VisionMask128 VisionAhead::extended_over(const VisionAheadRect& r) const {
    return job_extended_
               ? grid_rect_players(job_map_.unseen, size_t(job_map_.width), r.x, r.y, r.width, r.height)
               : VisionMask128{};
}

// Piece 0 takes the end of the list. With 300 items in 3 pieces, piece 0 does 299 down to 256 (cut
// from 383), piece 1 does 255 to 128 and piece 2 does 127 to 0.
void VisionAhead::run_piece(void* context, int32_t k) {
    auto*         self  = static_cast<VisionAhead*>(context);
    const int32_t n     = self->job_count_;
    const int32_t first = std::min((n - k) * kChunk, self->job_items_) - 1;
    const int32_t last  = (n - k) * kChunk - kChunk;
    for (int32_t i = first; i >= last; --i) {
        if (i <= self->mark_.load(std::memory_order_relaxed)) {
            return;  // the main thread has passed it and answered it itself
        }
        const VisionAheadRect& r      = self->item_rects_[i];
        Result&                result = self->results_[i];
        result.seen                   = self->seen_over(r);
        result.extended               = self->extended_over(r);
        // Stored last with release order: whoever reads this generation with acquire also sees the
        // two answers written above.
        result.generation.store(self->job_generation_, std::memory_order_release);
    }
}

bool VisionAhead::lookup(uint32_t unit, const VisionAheadRect& rect, uint8_t* seen, VisionMask128* extended) {
    if (!ready_ || unit >= index_.size() || index_[unit] < 0) {
        return false;
    }
    const int32_t item = index_[unit];
    if (item_units_[item] != unit) {
        return false;
    }
    // Raised only every 32 items or more, to keep writes to the shared mark rare: items 0 to 30
    // leave it at -1, item 31 raises it, then item 63. It moves before the answer is checked, so
    // misses count as progress too.
    if (item >= last_raise_ + kRaiseStep) {
        mark_.store(item, std::memory_order_relaxed);
        last_raise_ = item;
    }
    // The unit's rectangle may have changed since it was recorded, and then the answer is for
    // other tiles.
    if (!(item_rects_[item] == rect)) {
        return false;
    }
    Result& result = results_[item];
    if (result.generation.load(std::memory_order_acquire) != generation_) {
        return false;
    }
    if (settings_.mode != kVisionAheadCheck) {
        *seen     = result.seen;
        *extended = result.extended;
        return true;
    }
    // The check mode answers every query itself and only compares.
    ++comparisons_;
    const uint8_t       own_seen = seen_over(rect);
    const VisionMask128 own_ext  = extended_over(rect);
    if (own_seen != result.seen || !(own_ext == result.extended)) {
        // Every difference is counted, but only the first ones are raised.
        if (++differences_ <= kVisionAheadToldDiffers) {
            vision_ahead_differed.raise({this, unit, rect, own_seen, result.seen});
        }
    }
    return false;
}

void VisionAhead::finish() {
    if (started_) {
        ready_ = false;
        // Above every item number, so the remaining pieces return at their next item and the join
        // below is short.
        mark_.store(INT32_MAX, std::memory_order_relaxed);
        if (pool_ != nullptr) {
            pool_->finish_jobs(job_);
        } else {
            finish_jobs(job_);
        }
        job_     = nullptr;
        started_ = false;
        // Only after the join, since workers read the rectangles until then.
        clear_items();
    }
    // Counts finishes without started jobs as well.
    if (settings_.mode == kVisionAheadCheck && ++finishes_ % kFinishesPerLine == 0) {
        vision_ahead_walks_counted.raise({this, finishes_, comparisons_, differences_});
    }
}

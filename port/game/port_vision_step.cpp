// The unit step's read-ahead: the program's one VisionAhead, on the program's worker pool, asking the map.
#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include "engine/motion/CThingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/base/port_log.h"
#include "port/base/port_workers.h"
#include "port/base/port_workers_settings.h"
#include "port/game/port_vision_ahead.h"

namespace {

const PortLogChannel kVisionAheadLog = {"vantrell_vision_ahead.log", kLogAppend, ""};

void log_difference(const VisionAheadDiffered& d, void*) {
    log_printf(kVisionAheadLog, "differ: unit %d at tiles %d,%d %dx%d: seen %02X ahead %02X\n",
               static_cast<int>(d.unit), d.rect.x, d.rect.y, d.rect.width, d.rect.height, d.seen,
               d.seen_ahead);
}

void log_counts(const VisionAheadWalksCounted& c, void*) {
    log_printf(kVisionAheadLog, "walks %llu, read ahead and checked %llu, differ %llu\n",
               static_cast<unsigned long long>(c.walks), static_cast<unsigned long long>(c.comparisons),
               static_cast<unsigned long long>(c.differences));
}

// The read-ahead once made, for the unit step's lookups: one not made yet has started nothing, and a lookup
// that had to make it saved every argument around the call that might.
std::atomic<VisionAhead*> made_vision_ahead{nullptr};

// Made on first use, in a call of its own: made in line, its setting up made every caller save the registers
// it needs, on the unit step's calls for every unit too.
[[gnu::noinline]] VisionAhead& make_program_vision_ahead() {
    vision_ahead_differed.listen(VisionAheadDifferedPlace::log, &log_difference);
    vision_ahead_walks_counted.listen(VisionAheadWalksCountedPlace::log, &log_counts);
    static VisionAhead ahead(
        vision_ahead_settings(std::getenv("VANTRELL_VISION_AHEAD"),
                              std::getenv("VANTRELL_VISION_AHEAD_CHECK"),
                              std::getenv("VANTRELL_VISION_AHEAD_FEWEST"), worker_count()),
        nullptr);
    made_vision_ahead.store(&ahead, std::memory_order_release);
    return ahead;
}

VisionAhead& program_vision_ahead() {
    static VisionAhead& ahead = make_program_vision_ahead();
    return ahead;
}

// The record of a unit's rectangle: a call of its own, so that the unit step's calls of a frame that only
// counts return without saving the registers the rectangle needs.
[[gnu::noinline]] void collect_unit_rect(VisionAhead& ahead, CUnit* unit,
                                         const UnitPlacementBox* placement_sizes) {
    const CSprite*  sprite     = unit->sprite;
    const uint32_t  index      = unit_index(unit);
    VisionAheadRect rect       = {};
    bool            recordable = sprite != nullptr && !(sprite->flags & kSpriteHidden) && index != 0 &&
                      index < static_cast<uint32_t>(unit_table.room);
    if (recordable) {
        const UnitPlacementBox box = placement_sizes[unit->unit_type];
        recordable = vision_ahead_rect(sprite->x, sprite->y, box.width, box.height, map_size.width_tiles,
                                       map_size.height_tiles, &rect);
    }
    ahead.collect(index, recordable, rect);
}

// The lookup of a started read-ahead, apart for the same reason.
[[gnu::noinline]] bool lookup_started(VisionAhead& ahead, CUnit* unit, int rect_x, int rect_y, int rect_w,
                                      int rect_h, uint8_t* seen, VisionMask128* extended) {
    const VisionAheadRect rect = {static_cast<uint16_t>(rect_x), static_cast<uint16_t>(rect_y),
                                  static_cast<uint16_t>(rect_w), static_cast<uint16_t>(rect_h)};
    return ahead.lookup(unit_index(unit), rect, seen, extended);
}

}  // namespace

int vision_ahead_mode() {
    return program_vision_ahead().mode();
}

void collect_vision_ahead(CUnit* unit, const UnitPlacementBox* placement_sizes) {
    VisionAhead& ahead = program_vision_ahead();
    if (ahead.mode() == kVisionAheadOff || unit == nullptr) {
        return;
    }
    if (!ahead.collecting()) {
        ahead.collect(0, false, {});  // a candidate counted: a frame with enough of them collects the next
        return;
    }
    collect_unit_rect(ahead, unit, placement_sizes);
}

void start_vision_ahead() {
    // A map whose flag words are not (or no longer) loaded answers that nobody sees its tiles, as the
    // map's own answer does: its words are not handed on.
    const size_t    tiles = size_t(map_size.width_tiles) * size_t(map_size.height_tiles);
    const uint32_t* words = map_tile_flags.size() >= tiles && tiles > 0 ? map_tile_flags.data() : nullptr;
    program_vision_ahead().start({words, extended_fog_grid(), map_size.width_tiles});
}

bool lookup_vision_ahead(CUnit* unit, int rect_x, int rect_y, int rect_w, int rect_h, uint8_t* seen,
                         VisionMask128* extended) {
    VisionAhead* ahead = made_vision_ahead.load(std::memory_order_acquire);
    if (ahead == nullptr || !ahead->ready() || unit == nullptr) {
        return false;
    }
    return lookup_started(*ahead, unit, rect_x, rect_y, rect_w, rect_h, seen, extended);
}

void finish_vision_ahead() {
    program_vision_ahead().finish();
}

// The units' path records: one fixed table with a free list, saved byte for byte in saved games.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/engine_capacities.h"
#include "base/frame_counter.h"
#include "base/state_regions.h"
#include "base/step_times.h"
#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"
#include "pathing/path_events.h"
#include "pathing/path_units.h"
#include "port/base/port_alloc.h"
#include "sprites/direction.h"
#include "units/record/CUnit.h"

// Record numbers start at 1, so record n lives at path_records[n - 1] and 0 can mean "no record",
// both for a unit and for the end of the free list.
PathRecord* path_records         = nullptr;
int32_t     path_record_capacity = 0;
int32_t     path_free_head       = 0;

namespace {

// A free record keeps the next free number in its first word and its own number in its second, as the
// saved form has always had it.
void link_free(int32_t number, int32_t next) {
    // The whole record is cleared before the two words go in, so nothing of its last use stays
    // behind. The index is not checked here: callers pass a number within the table.
    PathRecord& r = path_records[number - 1];
    std::memset(&r, 0, sizeof(r));
    uint32_t n    = static_cast<uint32_t>(next);
    uint32_t self = static_cast<uint32_t>(number);
    std::memcpy(&r, &n, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + 4, &self, 4);
}

// Meaningful only for a record on the free list. Once a record is taken, the same four bytes
// belong to its path fields.
int32_t next_free_of(int32_t number) {
    uint32_t n;
    std::memcpy(&n, &path_records[number - 1], 4);
    return static_cast<int32_t>(n);
}

bool position_of(const CUnit* unit, int32_t* x, int32_t* y) {
    return unit_path_position(unit, x, y);
}

PathRecord* record_of(const CUnit* unit) {
    return path_record_at(unit_path_record_number(unit));
}

void store_point(PathRecord& r, int i, uint32_t p) {
    std::memcpy(r.data + i * 4, &p, 4);
}

// The regions lie straight after the points, so point_count must be final before the first region
// is stored. With 3 points, region 2 goes to byte 3 * 4 + 2 * 2 = 16.
void store_region(PathRecord& r, int i, uint16_t region) {
    std::memcpy(r.data + r.point_count * 4 + i * 2, &region, 2);
}

}  // namespace

uint32_t path_record_point(const PathRecord& r, int i) {
    uint32_t p;
    std::memcpy(&p, r.data + i * 4, 4);
    return p;
}

// Finds the region through the record's current point_count, so changing that count later would
// make every stored region read from the wrong place. The index is not checked against
// region_count.
uint16_t path_record_region(const PathRecord& r, int i) {
    uint16_t v;
    std::memcpy(&v, r.data + r.point_count * 4 + i * 2, 2);
    return v;
}

// Drops the old table before looking at the capacity, so a refused capacity leaves no table at
// all, and a success makes all earlier record numbers void.
bool alloc_path_records() {
    free_path_records();
    int32_t capacity = engine_capacities.path_records;
    // The saved form counts records in 32 bits of bytes; anything near that is a broken capacity.
    if (capacity <= 0 || capacity > (1 << 20)) {
        return false;
    }
    path_records = static_cast<PathRecord*>(
        kovel_alloc(static_cast<uint32_t>(capacity) * sizeof(PathRecord), "Sai_path", __LINE__, 0));
    path_record_capacity = capacity;
    // Chains the records in ascending order with 0 at the end: a capacity of 3 gives 1, 2, 3, 0.
    for (int32_t n = 1; n <= capacity; ++n) {
        link_free(n, n < capacity ? n + 1 : 0);
    }
    path_free_head = 1;
    return true;
}

// Keeps the table and its paths while the capacity is unchanged. A different capacity builds a new
// table and loses every stored path.
bool ensure_path_records() {
    if (path_records != nullptr && path_record_capacity == engine_capacities.path_records) {
        return true;
    }
    return alloc_path_records();
}

bool init_path_records() {
    return alloc_path_records();
}

void free_path_records() {
    if (path_records != nullptr) {
        kovel_free(path_records, "Sai_path", __LINE__, 0);
    }
    path_records         = nullptr;
    path_record_capacity = 0;
    path_free_head       = 0;
}

// The common range check. Zero, a negative number, one past the capacity or a missing table all
// give null, which callers read as "no record".
PathRecord* path_record_at(int32_t number) {
    if (path_records == nullptr || number <= 0 || number > path_record_capacity) {
        return nullptr;
    }
    return &path_records[number - 1];
}

// Takes the head of the free list and returns its number, or 0 when there is none. Both counts are
// cut down in place to what a record can hold, so the caller must store by the changed counts, not
// by its own.
int32_t take_path_record(int* region_count, int* point_count) {
    // The 96 data bytes hold 4 per point and 2 per region.
    if (*point_count < 24) {
        *region_count = std::min(*region_count, 48 - 2 * *point_count);
    } else {
        *point_count  = 23;
        *region_count = std::min(*region_count, 1);
    }
    int32_t head = path_free_head;
    if (head == 0 || path_record_at(head) == nullptr) {
        return 0;
    }
    // The link has to be read before the record is cleared below, since it is stored inside the
    // record.
    int32_t next = next_free_of(head);
    // A corrupted free list (say from a crafted save) must not send the head outside the table.
    path_free_head = (next >= 0 && next <= path_record_capacity) ? next : 0;
    std::memset(&path_records[head - 1], 0, sizeof(PathRecord));
    return head;
}

// The freed record becomes the new head and is the next one taken. A number must be freed only
// once: freeing the head again would link it to itself.
void free_path_record(int32_t number) {
    if (path_record_at(number) == nullptr) {
        return;
    }
    link_free(number, path_free_head);
    path_free_head = number;
}

// Setting the unit's number to 0 keeps it from reaching a record that may soon belong to another
// unit, and makes a second release harmless.
void release_path_record(CUnit* unit) {
    int32_t number = unit_path_record_number(unit);
    if (number == 0) {
        return;
    }
    free_path_record(number);
    set_unit_path_record(unit, 0);
}

// Returns 1 once the delay has run out and goes on doing so until a new delay is set. A delay of 2
// gives 0, 0, 1. Without a record the answer is 0, the same as for a unit still waiting.
int path_delay_tick(CUnit* unit) {
    PathRecord* r = record_of(unit);
    if (r == nullptr) {
        return 0;
    }
    if (r->delay == 0) {
        return 1;
    }
    --r->delay;
    return 0;
}

void set_path_delay(CUnit* unit, int n) {
    if (PathRecord* r = record_of(unit)) {
        // Only the low eight bits are kept, so 255 is the longest delay and 256 would become 0.
        r->delay = static_cast<uint8_t>(n);
    }
}

// True means the unit keeps its present waypoint, false that unit_path_step has to ask for one.
// The target is not looked at.
bool path_waypoint_still_valid(CUnit* unit, int32_t, int32_t) {
    PathRecord* r = record_of(unit);
    int32_t     x;
    int32_t     y;
    if (r == nullptr || !position_of(unit, &x, &y)) {
        return false;
    }
    // A unit still on its record's start is sent to unit_path_update, which hands out the same
    // waypoint again unless the unit already stands on it.
    if (x == r->start_x && y == r->start_y) {
        return false;
    }
    int32_t d = point_distance(x, y, point_x(r->waypoint), point_y(r->waypoint));
    // A unit standing on its waypoint needs the next one, even while it is still heading for it. The classic
    // rules kept such a unit on the spot for good: 0 is at least an angle of 0, and at a stretch's last point
    // a unit already in the next region kept the waypoint it stood on.
    if (d == 0) {
        return false;
    }
    if (pack_point(unit->next_waypoint_x, unit->next_waypoint_y) == r->waypoint) {
        return true;
    }
    int angle = direction_difference(unit->facing, unit->velocity_direction);
    // Far from the waypoint, or near it with little turning left, the unit carries on. At distance
    // 10 an angle of 20 keeps the waypoint (20 >= 20), while an angle of 30 lets the checks below
    // decide.
    if (d > 16 || 2 * d >= angle) {
        return true;
    }
    if (r->point_index + 1 < r->point_count) {
        return false;
    }
    if (r->region_index >= r->region_count) {
        return false;
    }
    // At the last point the waypoint holds until the unit has entered the region at region_index.
    return region_at(x, y) != path_record_region(*r, r->region_index);
}

namespace {

// The counts are those cut down by take_path_record and may be smaller than the search's own.
// point_count is set before the regions are stored because their place depends on it.
void fill_record(PathRecord& r, CUnit* unit, const PathSearch& s, int regions, int points, int32_t dest_x,
                 int32_t dest_y) {
    int32_t x = 0;
    int32_t y = 0;
    position_of(unit, &x, &y);
    r.delay        = 0;
    r.frame        = game_frame_count();
    // The full chain's length is kept beside the possibly shortened region_count, so that
    // unit_path_update can tell whether the record holds the whole chain. At most 48 regions fit,
    // so the cap of 255 cannot make a shortened chain look whole.
    r.chain_length = static_cast<uint8_t>(std::min(s.chain_length, 255));
    r.region_count = static_cast<uint8_t>(regions);
    int index      = std::max<int>(0, s.region_index);
    // May equal the number of regions, meaning that no stored region is left;
    // path_waypoint_still_valid checks for this before reading one.
    r.region_index = static_cast<uint8_t>(std::min(index, regions));
    r.point_count  = static_cast<uint8_t>(points);
    r.point_index  = 0;
    for (int i = 0; i < points; ++i) {
        store_point(r, i, s.points[i]);
    }
    for (int i = 0; i < regions; ++i) {
        store_region(r, i, s.regions[i]);
    }
    r.start_x       = static_cast<int16_t>(x);
    r.start_y       = static_cast<int16_t>(y);
    r.destination_x = static_cast<int16_t>(dest_x);
    r.destination_y = static_cast<int16_t>(dest_y);
    r.waypoint      = points > 0 ? s.points[0] : pack_point(dest_x, dest_y);
}

}  // namespace

namespace {

// The unit's waypoint from its record, with the path flags that the movement code reads.
bool hand_out_waypoint(CUnit* unit, const PathRecord& r, int32_t* waypoint_x, int32_t* waypoint_y) {
    *waypoint_x = point_x(r.waypoint);
    *waypoint_y = point_y(r.waypoint);
    // A unit already heading for this waypoint loses the following flag and skips the near-end
    // test. Otherwise a waypoint less than 16 pixels from the destination marks the path as near
    // its end.
    if (unit->next_waypoint_x == *waypoint_x && unit->next_waypoint_y == *waypoint_y) {
        unit->path_flags = static_cast<uint8_t>(unit->path_flags & ~kPathFollowing);
    } else if (point_distance(*waypoint_x, *waypoint_y, r.destination_x, r.destination_y) < 16) {
        unit->path_flags = static_cast<uint8_t>(unit->path_flags | kPathNearEnd);
    }
    return true;
}

}  // namespace

// Tries three sources in turn: the next point of the unit's record, a continued search along its
// stored regions, then a new search. While a record exists its own destination counts, and the
// target passed in is ignored.
bool unit_path_update(CUnit* unit, int32_t* waypoint_x, int32_t* waypoint_y, int32_t target_x,
                      int32_t target_y) {
    unit->path_flags = static_cast<uint8_t>((unit->path_flags & ~kPathNearEnd) | kPathFollowing);
    int32_t x;
    int32_t y;
    if (!position_of(unit, &x, &y)) {
        return false;
    }
    PathSearch s{};
    bool       have_points = false;
    if (PathRecord* r = record_of(unit)) {
        // A unit that has not left its record's start has not reached the waypoint it was given, whoever asks
        // again (the movement code asks twice in the frame a fresh record is made): moving past it would
        // send the unit straight at the next point, across whatever the path went round.
        if (x == r->start_x && y == r->start_y && (x != point_x(r->waypoint) || y != point_y(r->waypoint))) {
            return hand_out_waypoint(unit, *r, waypoint_x, waypoint_y);
        }
        // With 3 points, the index moves to 1 and 2 and hands those points out; on reaching 3 the
        // stretch is finished.
        ++r->point_index;
        if (r->point_index < r->point_count) {
            r->waypoint = path_record_point(*r, r->point_index);
            return hand_out_waypoint(unit, *r, waypoint_x, waypoint_y);
        }
        // The stretch is used up: carry on along the kept chain of regions.
        init_search_for_points(&s, x, y, r->destination_x, r->destination_y, nullptr);
        // Everything needed is copied into the search before the record is released, because
        // releasing wipes it.
        s.unit         = unit;
        s.point_count  = r->point_count;
        s.point_index  = r->point_index;
        s.region_count = r->region_count;
        s.region_index = r->region_index;
        s.chain_length = r->chain_length;
        for (int i = 0; i < r->region_count; ++i) {
            s.regions[i] = path_record_region(*r, i);
        }
        for (int i = 0; i < r->point_count; ++i) {
            s.points[i] = path_record_point(*r, i);
        }
        target_x = r->destination_x;
        target_y = r->destination_y;
        release_path_record(unit);
        int next = s.region_index + 1;
        // Continues only if a region follows the current one and the stored chain is either whole
        // or still long enough. With 28 of 40 regions stored, index 23 continues (5 left), while
        // index 24 starts a new search (4 left).
        if (next < s.region_count &&
            (s.region_count == s.chain_length || s.region_count - s.region_index > 4)) {
            have_points = continue_path_search(&s) && s.point_count > 0;
        }
    }
    if (!have_points) {
        init_search_for_points(&s, x, y, target_x, target_y, nullptr);
        s.unit = unit;
        // A failure here leaves the unit without a record, since any old one was released above.
        if (!start_path_search(&s) || s.region_count == 0 || s.point_count == 0) {
            return false;
        }
    }
    // The path stops short of the target, so its end becomes the destination written to the
    // record. The gave-up bit is cleared first and set again only when the destination is
    // unreachable.
    if (s.take_path_end && (s.waypoint_x != target_x || s.waypoint_y != target_y)) {
        path_ended_short.raise(PathEndedShort{unit, s.waypoint_x, s.waypoint_y});
        uint32_t status = unit->status & ~kUnitMoveGaveUp;
        if (s.destination_unreachable) {
            status |= kUnitMoveGaveUp;
        }
        unit->status = status;
        target_x     = s.waypoint_x;
        target_y     = s.waypoint_y;
    }
    // Copies, because take_path_record may lower them.
    int     regions = s.region_count;
    int     points  = s.point_count;
    int32_t number  = take_path_record(&regions, &points);
    if (number == 0) {
        set_unit_path_record(unit, 0);
        return false;
    }
    PathRecord& r = path_records[number - 1];
    fill_record(r, unit, s, regions, points, target_x, target_y);
    set_unit_path_record(unit, number);
    return hand_out_waypoint(unit, r, waypoint_x, waypoint_y);
}

// Gives the unit a one-point path without a search. The old record is released first, so its slot
// can be reused even when the table is otherwise full. The delay and frame stay at the zeros
// take_path_record left.
void set_straight_path(CUnit* unit, int32_t waypoint_x, int32_t waypoint_y, int32_t destination_x,
                       int32_t destination_y) {
    release_path_record(unit);
    int     regions = 1;
    int     points  = 1;
    int32_t number  = take_path_record(&regions, &points);
    set_unit_path_record(unit, number);
    if (number == 0) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    position_of(unit, &x, &y);
    PathRecord& r   = path_records[number - 1];
    r.chain_length  = 1;
    r.region_count  = 1;
    r.region_index  = 0;
    r.point_count   = 1;
    r.point_index   = 0;
    r.start_x       = static_cast<int16_t>(x);
    r.start_y       = static_cast<int16_t>(y);
    r.waypoint      = pack_point(waypoint_x, waypoint_y);
    r.destination_x = static_cast<int16_t>(destination_x);
    r.destination_y = static_cast<int16_t>(destination_y);
    store_point(r, 0, r.waypoint);
    store_region(r, 0, region_at(x, y));
}

// True means the unit has somewhere to go. Units outside ground collision head straight for the
// target, and for them the result is true even if no record was free.
bool unit_path_step(CUnit* unit, int32_t target_x, int32_t target_y) {
    if (path_waypoint_still_valid(unit, target_x, target_y)) {
        return true;
    }
    // A unit taking part in ground collision walks the pathfinder's paths among the other units.
    if (unit->status & kUnitGroundCollision) {
        int32_t        wx;
        int32_t        wy;
        const uint64_t begun = step_time_begin();
        const bool     found = unit_path_update(unit, &wx, &wy, target_x, target_y);
        step_time_end(kStepPathing, begun);
        if (!found) {
            // An update can fail with the record still in place, as when the unit's position
            // cannot be read; the recorded waypoint is then used again.
            if (unit_path_record_number(unit) == 0) {
                return false;
            }
            PathRecord* r = record_of(unit);
            wx            = point_x(r->waypoint);
            wy            = point_y(r->waypoint);
        }
        set_unit_next_waypoint(unit, wx, wy);
        path_waypoint_still_valid(unit, target_x, target_y);
        return true;
    }
    set_unit_next_waypoint(unit, target_x, target_y);
    set_straight_path(unit, target_x, target_y, target_x, target_y);
    return true;
}

// Clips the segment to the rectangle (left, top, right, bottom, edges included) by moving its ends
// in place. On false the ends may already have been moved, so the caller should not go on using
// them as the original segment.
bool clip_segment_to_rect(int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by, const int32_t rect[4]) {
    // Outcodes: bit 0 left, 1 right, 2 below, 3 above.
    auto code = [&](int32_t x, int32_t y) {
        int c = 0;
        if (x < rect[0])
            c |= 1;
        if (x > rect[2])
            c |= 2;
        if (y > rect[3])
            c |= 4;
        if (y < rect[1])
            c |= 8;
        return c;
    };
    int ca = code(*ax, *ay);
    int cb = code(*bx, *by);
    for (int rounds = 0; rounds < 8; ++rounds) {
        if ((ca | cb) == 0) {
            return true;
        }
        // Both ends lie beyond the same side, so the segment cannot touch the rectangle.
        if ((ca & cb) != 0) {
            return false;
        }
        int     c  = ca != 0 ? ca : cb;
        // 64-bit values keep the products below from overflowing. The divisors cannot be zero: the
        // end being moved is beyond a side that the other end is not beyond, so they differ on
        // that axis.
        int64_t x0 = *ax, y0 = *ay, x1 = *bx, y1 = *by;
        int64_t x = 0, y = 0;
        if (c & 8) {
            y = rect[1];
            x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
        } else if (c & 4) {
            y = rect[3];
            x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
        } else if (c & 2) {
            x = rect[2];
            y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        } else {
            // For left 0, a segment from (-10, 10) to (30, 50) gets y = 10 + 40 * 10 / 40 = 20, so
            // its first end moves to (0, 20).
            x = rect[0];
            y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
        int32_t nx = normalise_coordinate(static_cast<int32_t>(x));
        int32_t ny = normalise_coordinate(static_cast<int32_t>(y));
        if (c == ca) {
            *ax = nx;
            *ay = ny;
            ca  = code(nx, ny);
        } else {
            *bx = nx;
            *by = ny;
            cb  = code(nx, ny);
        }
    }
    // After eight rounds the segment counts as inside only if both ends ended up there.
    return (ca | cb) == 0;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&path_free_head, sizeof path_free_head);

}  // namespace

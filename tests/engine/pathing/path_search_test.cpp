#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/path_units.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

// Every step of a local path stays clear of the widened contours.
void expect_free_steps(const PathSearch& s) {
    set_contour_offsets(-s.unit_extents[0], -s.unit_extents[1], s.unit_extents[2], s.unit_extents[3]);
    int32_t x = s.source_x;
    int32_t y = s.source_y;
    for (int i = 0; i < s.point_count; ++i) {
        int32_t px = point_x(s.points[i]);
        int32_t py = point_y(s.points[i]);
        EXPECT_TRUE(contour_box_is_free(x, y, px, py))
            << "step " << i << " from " << x << "," << y << " to " << px << "," << py;
        x = px;
        y = py;
    }
}

const int32_t kSmallUnit[4] = {-8, -8, 7, 7};

TEST(PathLocalSearch, OpenGroundWithinTheWindowIsOnePoint) {
    PathTestMap  map(32, 24);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    PathSearch s;
    init_search_for_points(&s, 300, 300, 340, 330, kSmallUnit);
    ASSERT_TRUE(start_path_search(&s));
    ASSERT_EQ(s.point_count, 1);
    EXPECT_EQ(point_x(s.points[0]), 340);
    EXPECT_EQ(point_y(s.points[0]), 330);
    EXPECT_TRUE(s.take_path_end);
    EXPECT_FALSE(s.destination_unreachable);
}

TEST(PathLocalSearch, WalksAroundAWallWithFreeSteps) {
    PathTestMap map(32, 24);
    map.set_tiles(10, 2, 12, 18, false);
    // A ragged face at mini-tile resolution on the wall's west side.
    map.set_minis(39, 20, 40, 30, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    struct Case {
        int32_t sx, sy, dx, dy;
    } cases[] = {{200, 300, 460, 300}, {200, 100, 460, 500}, {460, 560, 200, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sx * 1000 + c.dx);
        PathSearch s;
        init_search_for_points(&s, c.sx, c.sy, c.dx, c.dy, kSmallUnit);
        ASSERT_TRUE(start_path_search(&s));
        ASSERT_GT(s.point_count, 0);
        expect_free_steps(s);
        // Follow the stretches to the end, as a unit would.
        int guard = 0;
        while (!s.take_path_end && guard++ < 40) {
            s.source_x = point_x(s.points[s.point_count - 1]);
            s.source_y = point_y(s.points[s.point_count - 1]);
            ASSERT_TRUE(continue_path_search(&s)) << "stretch " << guard;
            expect_free_steps(s);
        }
        EXPECT_TRUE(s.take_path_end);
        EXPECT_FALSE(s.destination_unreachable);
        EXPECT_EQ(point_x(s.points[s.point_count - 1]), c.dx);
        EXPECT_EQ(point_y(s.points[s.point_count - 1]), c.dy);
    }
}

TEST(PathRegionSearch, IslandTargetEndsInTheClosestReachableRegion) {
    PathTestMap map(48, 40);
    map.set_tiles(24, 8, 40, 24, false);
    map.set_tiles(28, 12, 36, 20, true);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    int32_t    dx = 32 * 32, dy = 16 * 32;
    PathSearch s;
    init_search_for_points(&s, 100, 100, dx, dy, kSmallUnit);
    ASSERT_TRUE(start_path_search(&s));
    uint16_t home = region_at(100, 100);
    EXPECT_NE(region_group(home), region_group(region_at(dx, dy)));
    ASSERT_GT(s.region_count, 0);
    uint16_t last = s.regions[s.region_count - 1];
    EXPECT_EQ(region_group(last), region_group(home));
    for (int guard = 0; !s.take_path_end && guard < 40; ++guard) {
        expect_free_steps(s);
        s.source_x = point_x(s.points[s.point_count - 1]);
        s.source_y = point_y(s.points[s.point_count - 1]);
        ASSERT_TRUE(continue_path_search(&s)) << "stretch " << guard;
    }
    expect_free_steps(s);
    EXPECT_TRUE(s.take_path_end);
    EXPECT_TRUE(s.destination_unreachable);
    uint32_t end = s.points[s.point_count - 1];
    EXPECT_EQ(region_group(region_at(point_x(end), point_y(end))), region_group(home));
    EXPECT_EQ(region_at(s.waypoint_x, s.waypoint_y), last);
    // The chain leads towards the island, ending on the shore beside the water ring.
    int32_t cx, cy;
    region_center_xy(last, &cx, &cy);
    EXPECT_LT(point_distance(cx, cy, dx, dy), point_distance(100, 100, dx, dy));
    EXPECT_EQ(unit_path_distance(nullptr, dx, dy), 0x7FFE);
    EXPECT_EQ(region_path_tiles(100, 100, dx, dy), 9999);
    EXPECT_EQ(region_path_tiles(100, 100, 120, 100), 0);
    EXPECT_GT(region_path_tiles(100, 100, 20 * 32, 35 * 32), 10);
}

TEST(PathRegionSearch, LongChainIsCutAtFiftyAndSearchedAgain) {
    // A serpentine corridor three tiles wide: far more than 50 regions from one end to the other.
    PathTestMap map(128, 64);
    for (int row = 0; row < 14; ++row) {
        int ty = 4 + row * 4;
        map.set_tiles(0, ty, 128, ty + 1, false);
        if (row % 2 == 0) {
            map.set_tiles(124, ty, 128, ty + 1, true);
        } else {
            map.set_tiles(0, ty, 4, ty + 1, true);
        }
    }
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    int32_t sx = 40, sy = 40;
    int32_t dx = 40, dy = 58 * 32 + 16;
    ASSERT_EQ(region_group(region_at(sx, sy)), region_group(region_at(dx, dy)));
    PathSearch s;
    init_search_for_points(&s, sx, sy, dx, dy, kSmallUnit);
    s.source_region      = region_at(sx, sy);
    s.destination_region = region_at(dx, dy);
    ASSERT_TRUE(region_search(&s));
    EXPECT_EQ(s.region_count, kPathChainMax);
    EXPECT_GT(s.chain_length, kPathChainMax);
    EXPECT_FALSE(s.partial);
    for (int i = 1; i < s.region_count; ++i) {
        const uint16_t* list;
        int             n = region_neighbor_list(s.regions[i - 1], &list);
        EXPECT_NE(std::find(list, list + n, s.regions[i]), list + n) << "chain entry " << i;
    }
    // Past the 50th entry GetClosestReachable gives up; a search from there reaches further.
    s.region_index = kPathChainMax - 1;
    EXPECT_FALSE(GetClosestReachable(&s));
    PathSearch again;
    region_center_xy(s.regions[kPathChainMax - 1], &sx, &sy);
    init_search_for_points(&again, sx, sy, dx, dy, kSmallUnit);
    again.source_region      = s.regions[kPathChainMax - 1];
    again.destination_region = s.destination_region;
    ASSERT_TRUE(region_search(&again));
    EXPECT_EQ(again.regions[0], s.regions[kPathChainMax - 1]);
    EXPECT_EQ(again.chain_length, s.chain_length - kPathChainMax + 1);
}

// A chain cut to its first fifty regions ends far short of the destination: a stretch near the cut end
// aims at the chain's next regions, not at the destination a search's budget cannot walk to, and the cut
// end itself is no answer (a fresh search from there goes on). Neither calls the destination unreachable.
TEST(PathRegionSearch, TheEndOfACutChainIsNotTheDestination) {
    PathTestMap  map(1024, 1024);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    const int32_t dx = 980 * 32;
    const int32_t dy = 980 * 32;
    PathSearch    whole;
    init_search_for_points(&whole, 50 * 32, 50 * 32, dx, dy, kSmallUnit);
    whole.source_region      = region_at(whole.source_x, whole.source_y);
    whole.destination_region = region_at(dx, dy);
    ASSERT_TRUE(region_search(&whole));
    ASSERT_EQ(whole.region_count, kPathChainMax);
    ASSERT_GT(whole.chain_length, kPathChainMax + 4);
    struct Case {
        int  ahead;  // the chain's kept regions past the unit's
        bool answers;
    } cases[] = {{3, true}, {1, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        PathSearch s  = whole;
        const int  at = kPathChainMax - 1 - c.ahead;
        region_center_xy(s.regions[at], &s.source_x, &s.source_y);
        s.source_region = s.regions[at];
        s.region_index  = static_cast<int16_t>(at - 1);
        s.waypoint_x    = dx;
        s.waypoint_y    = dy;
        EXPECT_EQ(GetClosestReachable(&s), c.answers);
        EXPECT_FALSE(s.destination_unreachable);
        if (c.answers) {
            ASSERT_GT(s.point_count, 0);
            EXPECT_FALSE(s.take_path_end) << "a stretch of a cut chain is not the path's end";
        }
    }
}

TEST(PathRegionSearch, SameRegionNeedsNoSearch) {
    PathTestMap  map(32, 24);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    PathSearch s;
    init_search_for_points(&s, 100, 100, 110, 104, kSmallUnit);
    s.source_region = s.destination_region = region_at(100, 100);
    EXPECT_FALSE(region_search(&s));
    ASSERT_TRUE(start_path_search(&s));
    EXPECT_EQ(s.region_count, 1);
    EXPECT_EQ(s.chain_length, 1);
    EXPECT_EQ(region_path_next_region(nullptr, 100, 100, 110, 104), region_at(110, 104));
}

// --- unit path records, with unit records of the test's own ------------------------------------------------

// The walker's type: its box as the loaded unit-type table gives it, set for the test and put back after.
constexpr int kWalkerType = 0;

struct RecordUnits {
    UnitBounds kept_bounds = units_dat.bounds[kWalkerType];
    int32_t    kept_count  = unit_type_count_value;
    RecordUnits() {
        unit_type_count_value         = std::max(kept_count, kWalkerType + 1);
        units_dat.bounds[kWalkerType] = UnitBounds{8, 8, 7, 7};
        finder_reset();  // no unit of an earlier test stands in the finder
        EXPECT_TRUE(init_path_records());
    }
    ~RecordUnits() {
        free_path_records();
        units_dat.bounds[kWalkerType] = kept_bounds;
        unit_type_count_value         = kept_count;
    }
    RecordUnits(const RecordUnits&)            = delete;
    RecordUnits& operator=(const RecordUnits&) = delete;
};

// A ground unit taking part in collision at the point, with no waypoint yet.
void make_walker(CUnit& u, int32_t x, int32_t y) {
    u                 = CUnit{};
    u.unit_type       = kWalkerType;
    u.position_x      = x;
    u.position_y      = y;
    u.move_target_x   = x;
    u.move_target_y   = y;
    u.status          = kUnitGroundCollision;
    u.path_flags      = 0x1;
    u.next_waypoint_x = -1;
    u.next_waypoint_y = -1;
}

TEST(PathRecords, TakingTrimsToTheRecordAndRunsOut) {
    RecordUnits units;
    struct Case {
        int regions, points, kept_regions, kept_points;
    } cases[] = {{50, 30, 1, 23}, {50, 10, 28, 10}, {3, 10, 3, 10}, {50, 24, 1, 23}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        int     regions = c.regions;
        int     points  = c.points;
        int32_t n       = take_path_record(&regions, &points);
        EXPECT_NE(n, 0);
        EXPECT_EQ(regions, c.kept_regions);
        EXPECT_EQ(points, c.kept_points);
        EXPECT_LE(regions * 2 + points * 4, 96);
        free_path_record(n);
    }
    std::vector<int32_t> taken;
    for (int i = 0; i < path_record_capacity; ++i) {
        int r = 1, p = 1;
        taken.push_back(take_path_record(&r, &p));
        ASSERT_NE(taken.back(), 0);
    }
    int r = 1, p = 1;
    EXPECT_EQ(take_path_record(&r, &p), 0);
    free_path_record(taken[17]);
    EXPECT_EQ(take_path_record(&r, &p), taken[17]);
    free_path_record(0);
    free_path_record(path_record_capacity + 1);
    EXPECT_EQ(take_path_record(&r, &p), 0);
}

TEST(PathRecords, UnitsStepAlongTheirPaths) {
    PathTestMap map(32, 24);
    map.set_tiles(10, 2, 12, 18, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    RecordUnits units;
    CUnit       walker;
    make_walker(walker, 200, 300);
    CUnit* unit = &walker;
    ASSERT_TRUE(unit_path_step(unit, 460, 300));
    ASSERT_NE(unit_path_record_number(&walker), 0);
    const PathRecord* rec = path_record_at(unit_path_record_number(&walker));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->start_x, 200);
    EXPECT_EQ(point_x(rec->waypoint), walker.next_waypoint_x);
    EXPECT_GT(rec->point_count, 0);
    // Not moved since: always a fresh waypoint.
    EXPECT_FALSE(path_waypoint_still_valid(unit, 460, 300));
    // Moved a little, with the waypoint far ahead: keep it without a search.
    int32_t next_x = walker.next_waypoint_x;
    int32_t next_y = walker.next_waypoint_y;
    walker.position_x += 2;
    walker.next_waypoint_x = walker.next_waypoint_y = -1;
    if (point_distance(walker.position_x, walker.position_y, point_x(rec->waypoint), point_y(rec->waypoint)) >
        16) {
        EXPECT_TRUE(path_waypoint_still_valid(unit, 460, 300));
    }
    walker.next_waypoint_x = next_x;
    walker.next_waypoint_y = next_y;
    // Walk the unit from waypoint to waypoint until it arrives.
    int steps = 0;
    while ((walker.position_x != 460 || walker.position_y != 300) && steps++ < 60) {
        // The movement code arrives and has no waypoint until it asks for the next.
        const PathRecord* current = path_record_at(unit_path_record_number(&walker));
        ASSERT_NE(current, nullptr);
        walker.position_x      = point_x(current->waypoint);
        walker.position_y      = point_y(current->waypoint);
        walker.next_waypoint_x = walker.next_waypoint_y = -1;
        if (walker.position_x == 460 && walker.position_y == 300) {
            break;
        }
        ASSERT_TRUE(unit_path_step(unit, 460, 300)) << "step " << steps;
    }
    EXPECT_EQ(walker.position_x, 460);
    EXPECT_EQ(walker.position_y, 300);
    release_path_record(unit);
    EXPECT_EQ(unit_path_record_number(&walker), 0);
    EXPECT_EQ(path_delay_tick(unit), 0);
}

// The movement code asks for the waypoint again in the frame a fresh record is made, while the unit still
// stands on the record's start: the unit keeps the first point, the corner round the wall, and is not sent
// straight at the second one through the wall. A unit standing on its waypoint still moves on.
TEST(PathRecords, AUnitHeldOnItsStartKeepsTheWaypointRoundTheCorner) {
    PathTestMap map(32, 24);
    map.set_tiles(10, 2, 12, 18, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    RecordUnits units;
    struct Case {
        int32_t sx, sy, dx, dy;
    } cases[] = {{200, 100, 460, 500}, {440, 200, 150, 260}, {300, 560, 400, 560}, {420, 580, 300, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sx * 1000 + c.dx);
        CUnit walker;
        make_walker(walker, c.sx, c.sy);
        CUnit* unit = &walker;
        ASSERT_TRUE(unit_path_step(unit, c.dx, c.dy));
        const PathRecord* rec = path_record_at(unit_path_record_number(&walker));
        ASSERT_NE(rec, nullptr);
        ASSERT_GT(rec->point_count, 1) << "the path goes round the wall";
        const uint32_t first = path_record_point(*rec, 0);
        for (int asked = 0; asked < 3; ++asked) {
            ASSERT_TRUE(unit_path_step(unit, c.dx, c.dy)) << "asked again " << asked;
            rec = path_record_at(unit_path_record_number(&walker));
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->point_index, 0);
            EXPECT_EQ(rec->waypoint, first);
            EXPECT_EQ(pack_point(walker.next_waypoint_x, walker.next_waypoint_y), first);
        }
        set_contour_offsets(-kSmallUnit[0], -kSmallUnit[1], kSmallUnit[2], kSmallUnit[3]);
        EXPECT_TRUE(contour_box_is_free(c.sx, c.sy, walker.next_waypoint_x, walker.next_waypoint_y))
            << "the step to " << walker.next_waypoint_x << "," << walker.next_waypoint_y
            << " is clear of the wall";
        release_path_record(unit);
    }
    // Standing on its start and on its waypoint alike, the unit needs the next one.
    CUnit walker;
    make_walker(walker, 200, 300);
    CUnit* unit = &walker;
    set_straight_path(unit, walker.position_x, walker.position_y, 460, 300);
    int32_t wx = -1;
    int32_t wy = -1;
    ASSERT_TRUE(unit_path_update(unit, &wx, &wy, 460, 300));
    EXPECT_NE(pack_point(wx, wy), pack_point(200, 300));
    release_path_record(unit);
}

TEST(PathRecords, StraightLineUnitsGetAPlainRecord) {
    PathTestMap  map(16, 12);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    RecordUnits units;
    CUnit       flyer;
    make_walker(flyer, 0, 0);
    flyer.status     = 0;
    flyer.path_flags = 0;
    CUnit* unit      = &flyer;
    EXPECT_TRUE(unit_can_reach_point(unit, 5000, 5000));
    ASSERT_TRUE(unit_path_step(unit, 300, 200));
    EXPECT_EQ(flyer.next_waypoint_x, 300);
    const PathRecord* rec = path_record_at(unit_path_record_number(&flyer));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->point_count, 1);
    EXPECT_EQ(rec->region_count, 1);
    EXPECT_EQ(path_record_point(*rec, 0), pack_point(300, 200));
    set_path_delay(unit, 2);
    EXPECT_EQ(path_delay_tick(unit), 0);
    EXPECT_EQ(path_delay_tick(unit), 0);
    EXPECT_EQ(path_delay_tick(unit), 1);
    EXPECT_EQ(unit_path_distance(unit, 300, 200), point_distance(0, 0, 300, 200));
}

// A unit walked from waypoint to waypoint as the movement code walks it, the step to each waypoint clear of
// the widened contours; the number of waypoints it was given, or -1 when it gave up on the way or stopped.
int walk_to(CUnit& walker, int32_t dx, int32_t dy, int most_steps) {
    set_contour_offsets(-kSmallUnit[0], -kSmallUnit[1], kSmallUnit[2], kSmallUnit[3]);
    int steps = 0;
    while (walker.position_x != dx || walker.position_y != dy) {
        if (++steps > most_steps || !unit_path_step(&walker, dx, dy)) {
            ADD_FAILURE() << "stopped at " << walker.position_x << "," << walker.position_y;
            return -1;
        }
        const PathRecord* r = path_record_at(unit_path_record_number(&walker));
        if (r == nullptr || (walker.status & kUnitMoveGaveUp) != 0) {
            ADD_FAILURE() << "gave up at " << walker.position_x << "," << walker.position_y << " towards "
                          << (r != nullptr ? r->destination_x : -1) << ","
                          << (r != nullptr ? r->destination_y : -1);
            return -1;
        }
        const int32_t wx = point_x(r->waypoint);
        const int32_t wy = point_y(r->waypoint);
        EXPECT_TRUE(contour_box_is_free(walker.position_x, walker.position_y, wx, wy))
            << "the step from " << walker.position_x << "," << walker.position_y << " to " << wx << "," << wy;
        walker.position_x      = wx;
        walker.position_y      = wy;
        walker.next_waypoint_x = walker.next_waypoint_y = -1;
    }
    return steps;
}

// A large map's regions are merged to a few thousand, each many times a classic map's, so that the last
// regions of a chain lie far further from the destination than one local search walks. Aimed at the
// destination while four regions were left, the search ran out of nodes on the way and called a destination
// the regions reach unreachable: the soldiers of the sixty-four-computer game gave up every charge across
// their open heath. Across open ground, and through the one narrow gap of a wall between two halves, the unit
// walks all the way.
TEST(PathRecords, AUnitCrossesALargeMapToADestinationFarAcross) {
    struct Case {
        const char* name;
        bool        wall;
        int32_t     sx, sy, dx, dy;
    } cases[] = {
        {"open heath, a charge three thousand pixels long", false, 14192, 6408, 14016, 9308},
        {"open heath, corner to corner", false, 50 * 32, 50 * 32, 980 * 32, 980 * 32},
        {"wall with one gap, across it", true, 100 * 32, 100 * 32, 900 * 32, 120 * 32},
        {"wall with one gap, back", true, 980 * 32, 960 * 32, 20 * 32, 900 * 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathTestMap map(1024, 1024);
        if (c.wall) {
            map.set_tiles(500, 0, 504, 1024, false);
            map.set_tiles(500, 700, 504, 703, true);
        }
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built) << path_build_refusal();
        ASSERT_EQ(region_group(region_at(c.sx, c.sy)), region_group(region_at(c.dx, c.dy)));
        RecordUnits units;
        CUnit       walker;
        make_walker(walker, c.sx, c.sy);
        const int steps = walk_to(walker, c.dx, c.dy, 2000);
        EXPECT_GT(steps, 0);
        release_path_record(&walker);
    }
}

TEST(PathRecords, SegmentClipping) {
    const int32_t rect[4] = {0, 0, 100, 100};
    struct Case {
        int32_t ax, ay, bx, by;
        bool    inside;
        int32_t cax, cay, cbx, cby;
    } cases[] = {
        {10, 10, 20, 20, true, 10, 10, 20, 20},
        {-50, 50, 150, 50, true, 0, 50, 100, 50},
        {-10, -10, -5, 200, false, 0, 0, 0, 0},
        {50, -100, 50, 300, true, 50, 0, 50, 100},
    };
    for (const Case& c : cases) {
        int32_t ax = c.ax, ay = c.ay, bx = c.bx, by = c.by;
        EXPECT_EQ(clip_segment_to_rect(&ax, &ay, &bx, &by, rect), c.inside);
        if (c.inside) {
            EXPECT_EQ(ax, c.cax);
            EXPECT_EQ(ay, c.cay);
            EXPECT_EQ(bx, c.cbx);
            EXPECT_EQ(by, c.cby);
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/Sai_path_spots.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/orders/CUnitAddonOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

constexpr int kPlayer      = 1;
constexpr int kFactory     = 113;  // a building that takes an add-on at its right
constexpr int kTownBuilder = 143;
constexpr int kSmallSite   = 109;  // a one-tile building of no kind the filters name
constexpr int kSpacedSite  = 124;  // a one-tile building kept apart from the town buildings

// The top-left tile of a placement position of the type.
struct Tile {
    int32_t x;
    int32_t y;
    bool    operator==(const Tile& o) const { return x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& os, const Tile& t) {
    return os << "(" << t.x << ", " << t.y << ")";
}
Tile top_left(int type, int32_t x, int32_t y) {
    const UnitPlacementBox b = unit_placement_box(type);
    return Tile{(x - b.width / 2) / 32, (y - b.height / 2) / 32};
}

class BuildSpots : public ::testing::Test {
public:
    void SetUp() override {
        scene_.start();
        make_types();
        clone_type(kHall, kFactory);
        units_dat.flags[kFactory] = kTypeBuilding | kTypeProducesUnits;
        set_box(kFactory, 48, 32);
        clone_type(kHall, kTownBuilder);
        units_dat.flags[kTownBuilder] = kTypeBuilding;
        set_box(kTownBuilder, 32, 32);
        for (int type : {kSmallSite, kSpacedSite}) {
            clone_type(kHall, type);
            units_dat.flags[type] = kTypeBuilding;
            set_box(type, 16, 16);
        }
        slots_.set(kPlayer, 1);
        for (uint32_t& f : map_tile_flags) {
            f |= kTileWalkable;
        }
        std::memset(ai_player(kPlayer), 0, sizeof(AiPlayer));
        ai_target_regions.count = 0;
        // Every player keeps a captain per region, which says whether the AI accepts building there.
        init_captains(0);
        init_captains(1);
    }
    void TearDown() override {
        ai_target_regions.count = 0;
        free_captains();
    }
    // A wall the ground cannot cross, where nothing can be built either.
    void wall(int x1, int y1, int x2, int y2) {
        scene_.block_tiles(x1, y1, x2, y2);
        init_captains(1);  // the regions changed
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                uint32_t& f = map_tile_flags[static_cast<size_t>(y) * map_size.width_tiles + x];
                f           = (f & ~kTileWalkable) | kTileFlagNoBuild;
            }
        }
    }
    static void no_build(int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                map_tile_flags[static_cast<size_t>(y) * map_size.width_tiles + x] |= kTileFlagNoBuild;
            }
        }
    }
    CUnit* worker_at(int tx, int ty) {
        CUnit* w = put(kWorker, tx * 32 + 16, ty * 32 + 16, kPlayer);
        EXPECT_NE(w, nullptr);
        return w;
    }

    Scene     scene_;
    SlotTypes slots_;
};

// The sites the filters choose: each case builds its ground, then asks for a spot near a point.
TEST_F(BuildSpots, TableOfSitesGivesTheSpotTheFiltersChoose) {
    struct Case {
        const char* what;
        void (*ground)(BuildSpots&);
        int  type;
        Tile point;
        int  limit;
        Tile spot;  // the top-left tile chosen
        bool worker_on_point = false;
    };
    const Case cases[] = {
        // Within a 3 x 3 square every lane would leave nothing, so no lane is kept; a barracks keeps only
        // cells ringed by candidates, here the middle one.
        {"open ground, a small square", [](BuildSpots&) {}, kBarracks, {20, 20}, 3, {20, 20}},
        // The worker asking never stands in its own way.
        {"the worker on the spot", [](BuildSpots&) {}, kBarracks, {20, 20}, 3, {20, 20}, true},
        // The island across the wall is nearer in a line (5 tiles) than any spot on the point's side, which
        // cannot build near the wall (11 tiles): it is never chosen. The lanes keep the point's rows free.
        {"an island across a wall",
         [](BuildSpots& t) {
             t.wall(30, 0, 31, 63);
             no_build(20, 0, 29, 63);
         },
         kBarracks,
         {28, 20},
         24,
         {17, 22}},
        // The nearest spots lie three tiles off the point; of those the first row wins.
        {"beside a wall", [](BuildSpots& t) { t.wall(30, 0, 31, 63); }, kBarracks, {28, 20}, 12, {25, 17}},
        // A crowded base: the hall and its fields keep two tiles of room, the lanes stay open.
        {"a crowded base",
         [](BuildSpots&) {
             put(kHall, 20 * 32 + 48, 20 * 32 + 48, kPlayer);
             put(kMinerals, 16 * 32 + 32, 24 * 32 + 16, kNeutralPlayer);
             put(kMinerals, 24 * 32 + 32, 16 * 32 + 16, kNeutralPlayer);
         },
         kBarracks,
         {21, 21},
         16,
         {26, 23}},
        // The tiles right of a factory are its add-on's: another building keeps off them, so the spot at the
        // point (23, 20) gives way to the one above it.
        {"an add-on slot",
         [](BuildSpots&) {
             CUnit* f = put(kFactory, 20 * 32 + 48, 20 * 32 + 32, kPlayer);
             ASSERT_NE(f, nullptr);
             f->status |= kUnitCompleted;
             no_build(0, 0, 63, 17);
             no_build(0, 23, 63, 63);
             no_build(0, 0, 21, 63);
             no_build(27, 0, 63, 63);
         },
         kTownBuilder,
         {23, 20},
         8,
         {23, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.ground(*this);
        CUnit* worker = c.worker_on_point ? worker_at(c.point.x + 1, c.point.y) : worker_at(2, 60);
        ASSERT_NE(worker, nullptr);
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_EQ(find_build_spot_for_unit(worker, c.type, c.point.x * 32 + 16, c.point.y * 32 + 16, &x, &y,
                                           false, c.limit),
                  1);
        EXPECT_EQ(top_left(c.type, x, y), c.spot);
        const Tile t = top_left(c.type, x, y);
        EXPECT_EQ(check_build_site(worker, kPlayer, t.x, t.y, c.type, 0, false, true, false), kSiteFine);
        EXPECT_EQ(region_group(region_at(x, y)),
                  region_group(region_at(c.point.x * 32 + 16, c.point.y * 32 + 16)));
    }
}

// A 3 x 3 square where every cell fails: the checked search marks the player, and a later checked search
// gives up at once even where a spot exists; an unchecked one still finds it.
TEST_F(BuildSpots, FailedCheckedSearchMarksThePlayer) {
    no_build(17, 17, 23, 23);
    CUnit* worker = worker_at(20, 20);
    ASSERT_NE(worker, nullptr);
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_EQ(find_build_spot_near_worker(worker, kBarracks, &x, &y, true), 0);
    EXPECT_TRUE(ai_build_failed(kPlayer));
    EXPECT_EQ(find_build_spot_for_unit(worker, kBarracks, 40 * 32, 40 * 32, &x, &y, true, 3), 0);
    EXPECT_EQ(find_build_spot_for_unit(worker, kBarracks, 40 * 32, 40 * 32, &x, &y, false, 3), 1);
    EXPECT_EQ(top_left(kBarracks, x, y), (Tile{40, 40}));
    ai_player(kPlayer)->placement_countdown = 0;
    EXPECT_EQ(find_build_spot_for_unit(worker, kBarracks, 40 * 32, 40 * 32, &x, &y, true, 3), 1);
    EXPECT_FALSE(ai_build_failed(kPlayer));
}

// An add-on whose place beside its building is free goes there without a grid search.
TEST_F(BuildSpots, AddonTakesItsPlaceBesideTheBuilding) {
    units_dat.addon_position[kAddonShed] = UnitPlacementBox{96, 32};
    CUnit* hall                          = put(kHall, 20 * 32 + 48, 20 * 32 + 48, kPlayer);
    ASSERT_NE(hall, nullptr);
    int32_t cx;
    int32_t cy;
    addon_centre(kHall, kAddonShed, hall->position_x, hall->position_y, &cx, &cy);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_EQ(find_build_spot(hall, kAddonShed, hall->position_x, hall->position_y, &x, &y, 3), 1);
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
}

// The grid and its discs stay inside the grid and the map whatever the limit and the point: near the map's
// corner, with a limit past the grid, and with a town building whose disc reaches past the grid's edge.
TEST_F(BuildSpots, GridIsClippedToTheGridAndTheMap) {
    put(kTownBuilder, 62 * 32, 62 * 32, kPlayer);
    CUnit* worker = worker_at(10, 10);
    ASSERT_NE(worker, nullptr);
    struct Case {
        int  type;
        Tile point;
        int  limit;
    };
    const Case cases[] = {{kBarracks, {0, 0}, 200}, {kBarracks, {63, 63}, 64}, {kSpacedSite, {60, 61}, 90}};
    for (const Case& c : cases) {
        BuildGrid grid;
        uint16_t  region = 0;
        fill_build_grid(c.type, &grid, kPlayer, c.point.x * 32, c.point.y * 32, c.limit, &region);
        int32_t x = 0;
        int32_t y = 0;
        if (find_build_spot_for_unit(worker, c.type, c.point.x * 32, c.point.y * 32, &x, &y, false,
                                     c.limit)) {
            const Tile             t = top_left(c.type, x, y);
            const UnitPlacementBox b = unit_placement_box(c.type);
            EXPECT_GE(t.x, 0);
            EXPECT_GE(t.y, 0);
            EXPECT_LE(t.x * 32 + b.width, map_size.width_pixels);
            EXPECT_LE(t.y * 32 + b.height, map_size.height_pixels);
        }
    }
}

// Of equally near spots the first in row order wins: a point between two free cells above and left of it.
TEST_F(BuildSpots, TiesGoInRowOrder) {
    no_build(0, 0, 63, 63);
    // Only two single-tile sites stay buildable, one above the point and one left of it, equally far.
    auto open = [](int x, int y) {
        map_tile_flags[static_cast<size_t>(y) * map_size.width_tiles + x] &= ~kTileFlagNoBuild;
    };
    open(30, 28);
    open(28, 30);
    CUnit* worker = worker_at(2, 2);
    ASSERT_NE(worker, nullptr);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_EQ(find_build_spot_for_unit(worker, kSmallSite, 30 * 32 + 16, 30 * 32 + 16, &x, &y, false, 8), 1);
    EXPECT_EQ(top_left(kSmallSite, x, y), (Tile{30, 28}));
}

}  // namespace

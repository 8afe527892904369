// Soldier movement, safe routes and detectors: the safe-route map over a chain of more regions than the
// classic 2,500 (reached, ended at but not crossed, reused for 10 game seconds), a soldier's move order over
// a table of ways (reachable, blocked, an enemy on the way, air), the spread's three draws and which side it
// takes, the idle soldier's step, lent detectors, waiting places and the better of two targets; and builds
// from many origins, each giving the map a plain search of the graph gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/ai/AiSoldierMoves.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/compress.h"
#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/combat/CUnitTargeting.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/memory_file.h"
#include "tests/support/path_test_map.h"
#include "tests/support/unit_scene.h"

namespace {

// Switches the synced generator on, seeded, for one test.
class SyncedRandom {
public:
    explicit SyncedRandom(uint32_t seed) : was_(enable_game_random(true)) { seed_game_random(seed); }
    ~SyncedRandom() { enable_game_random(was_); }

private:
    bool was_;
};

// --- safe routes over a chain of regions ---

// Regions 1 .. count-1 in a row, each the walkable neighbour of the one before and after it, all in one
// group: a map of more regions than the classic 2,500, built in code over a real pathing block.
class RegionChain : public ::testing::Test {
protected:
    static constexpr int kCount = 4000;

    void SetUp() override {
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}});
        extended_players_enabled = false;
        reset_ai_players();
        ASSERT_TRUE(built_.built);
        pathing_data->region_count = kCount;
        for (int i = 0; i < kCount; ++i) {
            PathRegion& r = pathing_data->regions[i];
            r             = PathRegion{};
            r.group       = i == 0 ? 0 : 1;
            int n         = 0;
            for (int next : {i - 1, i + 1}) {
                if (i != 0 && next >= 1 && next < kCount) {
                    r.inline_neighbors[n++] = static_cast<uint16_t>(next);
                }
            }
            r.walkable_neighbor_count = static_cast<uint8_t>(n);
            r.neighbor_count          = static_cast<uint8_t>(n);
        }
        init_captains(0);
        init_captains(1);
        reset_safe_route_maps();
        elapsed_game_seconds = 100;
    }
    void TearDown() override {
        free_captains();
        reset_safe_route_maps();
        reset_ai_players();
    }

    test_support::PathTestMap  map_{256, 256};
    test_support::BuiltPathMap built_{map_};
    test_support::SeatTables   slots_;
    CUnit                      threat_{};  // only its address is held, as a captain's threat slot
};

// The map reaches the far end of the chain past region 2,500; a threat ends the route at its region and
// cuts off what lies beyond, once the map is rebuilt (it is reused for 10 game seconds while the origin stays
// the same, and rebuilt at once from another origin).
TEST_F(RegionChain, RoutesReachPastTheClassicRegionsAndStopAtThreats) {
    ASSERT_EQ(captain_count(), kCount);
    EXPECT_EQ(safe_route_map_room(), pathing_limits.region_capacity);
    EXPECT_TRUE(safe_route_exists(0, 1, kCount - 1));
    EXPECT_EQ(safe_route_map_byte(0, kCount - 1), kSafeRouteOn);
    for (int r = 1; r < kCount; ++r) {
        ASSERT_EQ(safe_route_map_byte(0, static_cast<uint16_t>(r)), kSafeRouteOn) << r;
    }

    captain_at(0, 3000)->ground_threat = &threat_;
    elapsed_game_seconds               = 109;
    EXPECT_TRUE(safe_route_exists(0, 1, kCount - 1)) << "the map of 9 seconds ago is kept";
    elapsed_game_seconds = 110;
    EXPECT_FALSE(safe_route_exists(0, 1, kCount - 1)) << "rebuilt after 10 seconds";
    struct Case {
        uint16_t to;
        bool     safe;
    } cases[] = {{2999, true}, {3000, true}, {3001, false}, {kCount - 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(safe_route_exists(0, 1, c.to), c.safe) << c.to;
    }

    captain_at(0, 3000)->ground_threat = nullptr;
    EXPECT_FALSE(safe_route_exists(0, 1, kCount - 1)) << "still the same origin within 10 seconds";
    EXPECT_TRUE(safe_route_exists(0, 2, kCount - 1)) << "another origin: rebuilt at once";

    // Beyond the map's own rules: a neighbour is always safe, another group never, a slot out of play always.
    captain_at(0, 3000)->ground_threat = &threat_;
    elapsed_game_seconds               = 200;
    EXPECT_TRUE(safe_route_exists(0, 3001, 3000));
    EXPECT_FALSE(safe_route_exists(0, 2999, 3001)) << "the threat's region is never crossed";
    EXPECT_FALSE(safe_route_exists(0, 1, 0)) << "region 0 lies in another group";
    EXPECT_TRUE(safe_route_exists(8, 1, kCount - 1)) << "player 8 is not in play";
    EXPECT_TRUE(safe_route_exists(0, 5, 5));
}

// The maps go into the saved game: a loaded game keeps answering from the map of before the save for the
// rest of its 10 seconds, and saving again gives the same bytes. A block holding a byte no finished map has,
// or one cut short, is refused and the maps stay as they were.
TEST_F(RegionChain, SavedMapsKeepTheirAnswers) {
    EXPECT_TRUE(safe_route_exists(0, 1, kCount - 1));
    test_support::File saved(std::tmpfile());
    ASSERT_EQ(save_safe_routes(saved.get()), 1);
    const std::vector<uint8_t> bytes = test_support::file_bytes(saved.get());

    captain_at(0, 3000)->ground_threat = &threat_;
    reset_safe_route_maps();
    test_support::File in = test_support::file_with(bytes);
    ASSERT_EQ(load_safe_routes(3, in.get()), 1);
    elapsed_game_seconds = 105;
    EXPECT_TRUE(safe_route_exists(0, 1, kCount - 1)) << "the loaded map, not one rebuilt past the threat";
    test_support::File again(std::tmpfile());
    ASSERT_EQ(save_safe_routes(again.get()), 1);
    EXPECT_EQ(test_support::file_bytes(again.get()), bytes);

    std::vector<uint8_t> block(kSavedSafeRouteHeader + static_cast<size_t>(safe_route_map_room()), 0);
    block[6]                         = 1;
    block[kSavedSafeRouteHeader + 5] = kSafeRouteFront;
    test_support::File damaged(std::tmpfile());
    for (int p = 0; p < 8; ++p) {
        ASSERT_NE(write_compressed_block(block.data(), block.size(), damaged.get()), 0);
    }
    std::rewind(damaged.get());
    EXPECT_EQ(load_safe_routes(3, damaged.get()), 0);
    test_support::File cut =
        test_support::file_with(std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    EXPECT_EQ(load_safe_routes(3, cut.get()), 0);
    EXPECT_EQ(safe_route_map_byte(0, kCount - 1), kSafeRouteOn) << "a refused load loses nothing";
}

// --- safe-route maps answered again ---

// A few regions with the lists of a table, some ways one way only, for builds from many origins compared with
// a plain search of the same graph: a build may hand on the map of the build before it only where a search
// would give the same bytes.
class RegionWeb : public ::testing::Test {
protected:
    static constexpr int kCount = 12;

    void SetUp() override {
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}});
        extended_players_enabled = false;
        reset_ai_players();
        ASSERT_TRUE(built_.built);
        elapsed_game_seconds = 100;
    }
    void TearDown() override {
        free_captains();
        reset_safe_route_maps();
        reset_ai_players();
    }

    // Regions 1 .. kCount - 1 with the walkable lists given (region 0 and the rest list nothing).
    void set_lists(const std::vector<std::vector<uint16_t>>& lists) {
        pathing_data->region_count = kCount;
        for (int i = 0; i < kCount; ++i) {
            PathRegion& r = pathing_data->regions[i];
            r             = PathRegion{};
            r.group       = i == 0 ? 0 : 1;
            int n         = 0;
            if (i < static_cast<int>(lists.size())) {
                for (uint16_t next : lists[static_cast<size_t>(i)]) {
                    r.inline_neighbors[n++] = next;
                }
            }
            r.walkable_neighbor_count = static_cast<uint8_t>(n);
            r.neighbor_count          = static_cast<uint8_t>(n);
        }
        init_captains(0);
        init_captains(1);
        reset_safe_route_maps();
    }

    // The map a search of the lists gives from the origin with the threats as they stand.
    static std::vector<uint8_t> searched_map(uint16_t origin) {
        std::vector<uint8_t>  bytes(static_cast<size_t>(safe_route_map_room()), kSafeRouteOutside);
        std::vector<uint16_t> front = {origin};
        bytes[origin]               = kSafeRouteOn;
        while (!front.empty()) {
            const uint16_t r = front.back();
            front.pop_back();
            const uint16_t* list  = nullptr;
            const int       count = region_neighbor_list(r, &list);
            for (int i = 0; i < count; ++i) {
                const AiCaptain* c = captain_at(0, list[i]);
                if (bytes[list[i]] == kSafeRouteOutside) {
                    bytes[list[i]] = kSafeRouteOn;
                    if (c == nullptr || (c->air_threat == nullptr && c->ground_threat == nullptr)) {
                        front.push_back(list[i]);
                    }
                }
            }
        }
        return bytes;
    }

    static std::vector<uint8_t> built_map(uint16_t origin) {
        build_safe_route_map(0, origin);
        std::vector<uint8_t> bytes(static_cast<size_t>(safe_route_map_room()));
        for (size_t r = 0; r < bytes.size(); ++r) {
            bytes[r] = safe_route_map_byte(0, static_cast<uint16_t>(r));
        }
        return bytes;
    }

    void set_threat(uint16_t region, bool on) {
        captain_at(0, region)->ground_threat = on ? &threat_ : nullptr;
    }

    test_support::PathTestMap  map_{256, 256};
    test_support::BuiltPathMap built_{map_};
    test_support::SeatTables   slots_;
    CUnit                      threat_{};
};

// Each step sets the threats, then builds from its origin: the same origin with a threat moved, another
// origin of the same stretch, an origin holding a threat itself, one no list names, and the far side of a
// way that leads one way only. Both graphs then take a long run of origins and threats drawn at random.
TEST_F(RegionWeb, EveryBuildGivesTheSearchedMap) {
    struct Step {
        uint16_t              origin;
        std::vector<uint16_t> threats;
    };
    // 1-2-3-4-5 and 6-7 both ways, 5 leads to 6 one way, 8 leads to 1 and nothing leads to 8; 9-10-11 apart.
    const std::vector<std::vector<uint16_t>> one_way = {{},  {2}, {1, 3}, {2, 4}, {3, 5},  {4, 6},
                                                        {7}, {6}, {1},    {10},   {9, 11}, {10}};
    // The same without the one-way lead: every way walks back.
    const std::vector<std::vector<uint16_t>> both_ways = {{},  {2}, {1, 3}, {2, 4}, {3, 5},  {4},
                                                          {7}, {6}, {1},    {10},   {9, 11}, {10}};
    const Step                               steps[]   = {
                                        {1, {}},  {3, {}},    {3, {4}},  {1, {4}}, {5, {4}}, {2, {}},  {4, {4}}, {1, {}},  {8, {}},
                                        {2, {}},  {8, {}},    {4, {}},   {6, {}},  {7, {}},  {4, {6}}, {5, {6}}, {6, {6}}, {9, {}},
                                        {11, {}}, {10, {10}}, {9, {10}}, {1, {3}}, {3, {3}}, {2, {3}}, {3, {}},
    };
    for (const auto* lists : {&one_way, &both_ways}) {
        set_lists(*lists);
        int at = 0;
        for (const Step& step : steps) {
            for (uint16_t r = 1; r < kCount; ++r) {
                set_threat(r, std::find(step.threats.begin(), step.threats.end(), r) != step.threats.end());
            }
            ASSERT_EQ(built_map(step.origin), searched_map(step.origin))
                << "step " << at << " from " << step.origin
                << (lists == &one_way ? ", one way" : ", both ways");
            ++at;
        }
        uint32_t draw = 12345;
        for (int i = 0; i < 400; ++i) {
            draw                  = draw * 1103515245u + 12345u;
            const uint16_t origin = static_cast<uint16_t>(1 + (draw >> 16) % (kCount - 1));
            if ((draw >> 8) % 4 == 0) {
                const uint16_t r = static_cast<uint16_t>(1 + (draw >> 20) % (kCount - 1));
                set_threat(r, captain_at(0, r)->ground_threat == nullptr);
            }
            ASSERT_EQ(built_map(origin), searched_map(origin)) << "draw " << i << " from " << origin;
        }
    }
}

// --- soldiers on the unit scene ---

class SoldierMoves : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        extended_players_enabled = false;
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}});
        reset_ai_players();
        weapons_dat.damage[0]        = 6;
        weapons_dat.damage_factor[0] = 1;
        weapons_dat.cooldown[0]      = 15;
        weapons_dat.max_range[0]     = 128;
        build_strength_tables();
        // Every order may be replaced by the next, as the orders table of a game has most of them.
        std::memcpy(interruptible_, orders_dat.interruptible, sizeof interruptible_);
        std::memset(orders_dat.interruptible, 1, sizeof orders_dat.interruptible);
        scene_.block_tiles(30, 0, 31, 63);  // a wall down the middle: two region groups
        init_captains(0);
        init_captains(1);
        reset_safe_route_maps();
        elapsed_game_seconds = 100;
        west_                = region_at(100, 100);
        east_                = region_at(1500, 100);
        ASSERT_NE(region_group(west_), region_group(east_));
    }
    void TearDown() override {
        free_captains();
        reset_safe_route_maps();
        reset_ai_players();
        std::memcpy(orders_dat.interruptible, interruptible_, sizeof interruptible_);
    }

    // soldier: a completed unit of the player serving the captain of the region it stands in.
    static CUnit* soldier(int type, int x, int y, int player = 0) {
        CUnit* u = create_unit(type, x, y, player);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            u->status |= kUnitCompleted;
            set_unit_order(u, kOrderNothing);  // a unit put on the scene starts in no order of a game
            assign_soldier(captain_of_unit(u), u, true);
            EXPECT_NE(soldier_of(u), nullptr);
        }
        return u;
    }
    // hold_still: the unit's move target is where it stands.
    static void hold_still(CUnit* u) {
        u->move_target_x = u->position_x;
        u->move_target_y = u->position_y;
    }
    // far_region: a region of the west group that is not the origin nor one of its neighbours, and its
    // centre.
    static uint16_t far_region(uint16_t origin, int32_t* x, int32_t* y) {
        const uint16_t*          list  = nullptr;
        const int                count = region_neighbor_list_all(origin, &list);
        const std::set<uint16_t> near(list, list + count);
        for (int r = region_count() - 1; r >= 1; --r) {
            if (r != origin && near.count(static_cast<uint16_t>(r)) == 0 &&
                region_group(static_cast<uint16_t>(r)) == region_group(origin) &&
                !region_is_inaccessible(r)) {
                region_center_xy(static_cast<uint16_t>(r), x, y);
                return static_cast<uint16_t>(r);
            }
        }
        return 0;
    }

    test_support::SeatTables slots_;
    unit_scene::Scene        scene_;
    uint16_t                 west_ = 0;
    uint16_t                 east_ = 0;
    uint8_t                  interruptible_[kOrderRoom];
};

// A soldier's move: spread (three draws of use id 56) only along a safe route; blocked by a wall, or with
// every way out of its region held by an enemy threat, it goes to the very point without a draw, unless the
// threat in its own region can be fought from the air. An attacking army's soldiers move with order 158.
TEST_F(SoldierMoves, TheMoveOrderSpreadsOnlyAlongSafeRoutes) {
    SyncedRandom random(7);
    CUnit*       enemy_flyer = create_unit(unit_scene::kFlyer, 1500, 1500, 1);
    ASSERT_NE(enemy_flyer, nullptr);
    units_dat.air_weapon[unit_scene::kFlyer] = 0;
    int32_t        far_x                     = 0;
    int32_t        far_y                     = 0;
    CUnit*         walker                    = soldier(unit_scene::kSoldier, 100, 100);
    const uint16_t origin                    = unit_region(walker);
    const uint16_t far                       = far_region(origin, &far_x, &far_y);
    ASSERT_NE(far, 0);

    enum Setup { kOpen, kThreatsAround, kThreatsAroundAirAtHome, kAcrossTheWall };
    struct Case {
        const char* name;
        Setup       setup;
        int         captain_state;
        int         draws;
        int         order;
    } cases[] = {
        {"reachable", kOpen, kCaptainIdle, 3, 157},
        {"attacking army", kOpen, kCaptainAttack, 3, 158},
        {"enemy on the way", kThreatsAround, kCaptainIdle, 0, 157},
        {"air threat at home", kThreatsAroundAirAtHome, kCaptainIdle, 3, 157},
        {"blocked", kAcrossTheWall, kCaptainIdle, 0, 157},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        elapsed_game_seconds += kSafeRouteMapLifetime;  // every case builds its own map
        const uint16_t* list  = nullptr;
        const int       count = region_neighbor_list_all(origin, &list);
        for (int i = 0; i < count; ++i) {
            captain_at(0, list[i])->ground_threat =
                c.setup == kThreatsAround || c.setup == kThreatsAroundAirAtHome ? enemy_flyer : nullptr;
        }
        captain_at(0, origin)->air_threat  = c.setup == kThreatsAroundAirAtHome ? enemy_flyer : nullptr;
        soldier_of(walker)->captain->state = static_cast<uint8_t>(c.captain_state);
        const int32_t x                    = c.setup == kAcrossTheWall ? 1500 : far_x;
        const int32_t y                    = c.setup == kAcrossTheWall ? 100 : far_y;
        const int32_t before               = get_random_call_count(56);
        order_soldier_to_region(walker, 157, x, y);
        EXPECT_EQ(get_random_call_count(56) - before, c.draws);
        EXPECT_EQ(walker->order_id, c.order);
        if (c.draws == 0) {
            EXPECT_EQ(walker->order_target_x, x);
            EXPECT_EQ(walker->order_target_y, y);
        } else {
            EXPECT_EQ(region_group(region_at(walker->order_target_x, walker->order_target_y)),
                      region_group(region_at(x, y)));
        }
    }
    soldier_of(walker)->captain->state = kCaptainIdle;

    // A flyer soldier across the wall: no route on the ground between the groups, so no spread either.
    CUnit*        flyer  = soldier(unit_scene::kFlyer, 200, 200);
    const int32_t before = get_random_call_count(56);
    order_soldier_to_region(flyer, 157, 1500, 300);
    EXPECT_EQ(get_random_call_count(56), before);
    EXPECT_EQ(flyer->order_target_x, 1500);

    // Not a soldier, or not completed: no order at all.
    CUnit* loose = create_unit(unit_scene::kSoldier, 300, 300, 0);
    loose->status |= kUnitCompleted;
    set_unit_order(loose, kOrderNothing);
    const int loose_order = loose->order_id;
    order_soldier_to_region(loose, 157, far_x, far_y);
    EXPECT_EQ(loose->order_id, loose_order);
}

// Two soldiers sent to one place get different points, each the same in a rerun with the same seed; the
// first draw's bit 0x8 puts the spread on the right of the way from the region's centre (clear: on the left).
TEST_F(SoldierMoves, TheSpreadDrawsThreeNumbersAndPicksASideByBit8) {
    int32_t cx = 0;
    int32_t cy = 0;
    region_center_xy(west_, &cx, &cy);
    const int32_t x = cx + 400;  // due east of the centre: the left is up (smaller y), the right down
    const int32_t y = cy;
    ASSERT_EQ(region_group(region_at(x, y)), region_group(west_));
    bool seen[2] = {false, false};
    for (uint32_t seed = 1; seed < 200 && !(seen[0] && seen[1]); ++seed) {
        SyncedRandom random(seed);
        const int    first  = game_random(56);
        const int    second = game_random(56);
        seed_game_random(seed);
        if ((second & 0x7F) < 16) {
            continue;  // too short a push to see the side
        }
        int32_t sx = 0;
        int32_t sy = 0;
        spread_destination(west_, x, y, &sx, &sy);
        EXPECT_EQ(get_random_call_count(56), 3);
        const bool right = (first & 0x8) != 0;
        seen[right]      = true;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " first draw " << first);
        if (right) {
            EXPECT_GT(sy, cy);
        } else {
            EXPECT_LT(sy, cy);
        }
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both sides came up";

    CUnit*  a = soldier(unit_scene::kSoldier, 100, 100);
    CUnit*  b = soldier(unit_scene::kSoldier, 140, 100);
    int32_t first_run[4];
    for (int run = 0; run < 2; ++run) {
        SyncedRandom random(99);
        order_soldier_to_region(a, 157, x, y);
        order_soldier_to_region(b, 157, x, y);
        const int32_t points[4] = {a->order_target_x, a->order_target_y, b->order_target_x,
                                   b->order_target_y};
        EXPECT_TRUE(points[0] != points[2] || points[1] != points[3]) << "two soldiers, two points";
        if (run == 0) {
            std::memcpy(first_run, points, sizeof points);
        } else {
            EXPECT_EQ(std::vector<int32_t>(points, points + 4),
                      std::vector<int32_t>(first_run, first_run + 4));
        }
    }
}

// An idle soldier with nothing to fight walks back to its captain's region, and holds once it stands there.
TEST_F(SoldierMoves, AnIdleSoldierWalksBackToItsCaptain) {
    CUnit*         u      = soldier(unit_scene::kSoldier, 100, 100);
    AiSoldier*     s      = soldier_of(u);
    int32_t        far_x  = 0;
    int32_t        far_y  = 0;
    const uint16_t origin = unit_region(u);
    const uint16_t far    = far_region(origin, &far_x, &far_y);
    release_soldier(s->captain, s);
    u->ai = nullptr;
    assign_soldier(captain_at(0, far), u, true);
    ASSERT_EQ(soldier_of(u)->captain->region, far);
    order_unit(u, 2);
    soldier_step(u);
    EXPECT_EQ(u->order_id, 14) << "sent to the captain's region";

    assign_soldier(captain_at(0, origin), u, true);
    order_unit(u, 2);
    soldier_step(u);
    EXPECT_EQ(u->order_id, 2) << "at its captain's region it holds";
    EXPECT_EQ(u->move_target_x, u->position_x);
    EXPECT_EQ(u->move_target_y, u->position_y);
}

// A unit that must leave its place goes to the last neighbour (first list) held by its player (defended,
// watched, staging or assaulting), else the last idle one, else the last one, and moves there to unload.
// A neighbour ground units cannot enter sends it to the nearest defended region with a building instead;
// with none, it is left as it was.
TEST_F(SoldierMoves, AUnitLeavingItsPlaceGoesToAFriendlyNeighbour) {
    CUnit*          u     = soldier(unit_scene::kSoldier, 100, 100);
    const uint16_t  own   = unit_region(u);
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list(own, &list);
    ASSERT_GE(count, 3);
    const uint16_t first = list[0];
    const uint16_t mid   = list[1];
    const uint16_t last  = list[count - 1];
    struct Case {
        const char*                           what;
        int                                   others;  // the state of every neighbour not named
        std::vector<std::pair<uint16_t, int>> states;
        uint16_t                              goes_to;
    } cases[] = {
        {"all idle: the last idle one", kCaptainIdle, {}, last},
        {"one defended", kCaptainIdle, {{first, kCaptainDefend}}, first},
        {"the last held one", kCaptainIdle, {{first, kCaptainWatch}, {mid, kCaptainStage}}, mid},
        {"assaulting counts as held", kCaptainIdle, {{first, kCaptainDefend}, {last, kCaptainAssault}}, last},
        {"attacking is neither held nor idle", kCaptainIdle, {{last, kCaptainAttack}}, list[count - 2]},
        {"none idle or held: the last", kCaptainFight, {{first, kCaptainLost}, {mid, kCaptainHelp}}, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < count; ++i) {
            captain_at(0, list[i])->state = static_cast<uint8_t>(c.others);
        }
        for (const auto& [region, state] : c.states) {
            captain_at(0, region)->state = static_cast<uint8_t>(state);
        }
        set_unit_order(u, kOrderNothing);
        move_to_friendly_neighbour(u);
        int32_t x = 0;
        int32_t y = 0;
        region_center_xy(c.goes_to, &x, &y);
        EXPECT_EQ(u->order_id, 112);
        EXPECT_EQ(u->order_target_x, x);
        EXPECT_EQ(u->order_target_y, y);
    }

    // The chosen neighbour is closed to ground units: the flight to safety decides.
    for (int i = 0; i < count; ++i) {
        captain_at(0, list[i])->state = kCaptainIdle;
    }
    captain_at(0, first)->state = kCaptainDefend;
    PathRegion&    closed       = pathing_data->regions[first];
    const uint16_t kind         = closed.kind;
    closed.kind                 = kKindInaccessible;
    set_unit_order(u, kOrderNothing);
    move_to_friendly_neighbour(u);
    EXPECT_EQ(u->order_id, kOrderNothing) << "no defended region holds a building: nowhere to flee";
    int32_t        far_x      = 0;
    int32_t        far_y      = 0;
    const uint16_t far        = far_region(own, &far_x, &far_y);
    captain_at(0, far)->state = kCaptainDefend;
    ASSERT_NE(create_unit(unit_scene::kHall, far_x, far_y, 0), nullptr);
    move_to_friendly_neighbour(u);
    closed.kind = kind;
    EXPECT_EQ(u->order_id, 6) << "it runs to the defended region with a building";
    EXPECT_EQ(u->order_target_x, far_x);
    EXPECT_EQ(u->order_target_y, far_y);
    EXPECT_EQ(soldier_of(u)->captain->region, far) << "and serves that region's captain";
}

// The group move's rules: a member behind its army's lead unit (more than 128 away, and far from its
// captain's region) goes to the lead; the lead waits while such a member lags; a member that arrived outside
// its captain's region is sent on with order 158; with the army together nothing is decided.
TEST_F(SoldierMoves, AttackGroupsKeepWithTheirLead) {
    // The army's captain is of a region far from both: more than 384 from the member.
    int32_t cx = 0;
    int32_t cy = 0;
    region_center_xy(east_, &cx, &cy);
    CUnit* lead = soldier(unit_scene::kSoldier, 200, 1000);
    ASSERT_GT(region_size(unit_region(lead)), 59) << "the scene's open ground makes large regions";
    AiCaptain* c = captain_at(0, east_);
    assign_soldier(c, lead, true);
    c->state        = kCaptainAttack;
    c->lead_soldier = lead;
    CUnit* member   = create_unit(unit_scene::kSoldier, 200, 1000 - 350, 0);
    member->status |= kUnitCompleted;
    set_unit_order(member, kOrderNothing);
    assign_soldier(c, member, true);
    ASSERT_TRUE(safe_route_exists(0, unit_region(member), unit_region(lead)));

    hold_still(member);
    EXPECT_FALSE(soldier_near_lead(member));
    EXPECT_TRUE(soldier_group_step(member)) << "the member goes to its lead";
    EXPECT_EQ(member->move_target_x, lead->position_x);
    EXPECT_EQ(member->move_target_y, lead->position_y);
    EXPECT_TRUE(soldier_should_regroup(lead));
    EXPECT_TRUE(soldier_group_step(lead)) << "the lead waits";

    c->state = kCaptainAttackLarge;  // a large army no longer keeps together
    EXPECT_TRUE(soldier_near_lead(member));
    EXPECT_FALSE(soldier_should_regroup(lead));
    hold_still(lead);
    EXPECT_TRUE(soldier_group_step(lead)) << "arrived outside its captain's region: sent on";
    EXPECT_EQ(lead->order_id, 158);
    EXPECT_EQ(lead->order_target_x, cx);
    EXPECT_EQ(lead->order_target_y, cy);
    c->state        = kCaptainAttack;
    c->lead_soldier = nullptr;
    EXPECT_TRUE(soldier_near_lead(member)) << "an army without a lead";
    EXPECT_FALSE(soldier_group_step(create_unit(unit_scene::kSoldier, 300, 300, 0))) << "not a soldier";
}

// Order 158 runs through the unit step with the computer players' handler: on its way to its point, every
// 15 frames, a member behind its army's lead goes to the lead; a member of an army without a lead goes on
// to the point.
TEST_F(SoldierMoves, TheGroupMoveOrderKeepsAMemberWithItsLeadInTheUnitStep) {
    int32_t cx = 0;
    int32_t cy = 0;
    region_center_xy(east_, &cx, &cy);
    CUnit* lead = soldier(unit_scene::kSoldier, 200, 1000);
    ASSERT_NE(lead, nullptr);
    AiCaptain* c = captain_at(0, east_);
    assign_soldier(c, lead, true);
    c->state      = kCaptainAttack;
    CUnit* member = create_unit(unit_scene::kSoldier, 200, 1000 - 350, 0);
    member->status |= kUnitCompleted;
    assign_soldier(c, member, true);
    for (const bool with_lead : {true, false}) {
        SCOPED_TRACE(with_lead ? "an army with a lead" : "an army without a lead");
        c->lead_soldier = with_lead ? lead : nullptr;
        set_unit_order_at_point(member, 158, cx, cy);
        member->order_state         = 0;
        member->order_timer         = 0;
        member->order_process_timer = 0;
        run_unit_order(member);
        EXPECT_EQ(member->order_id, 158);
        EXPECT_EQ(member->order_timer, 15) << "its next look comes 15 frames on";
        EXPECT_EQ(member->move_target_x, with_lead ? lead->position_x : cx);
        EXPECT_EQ(member->move_target_y, with_lead ? lead->position_y : cy);
    }
    c->lead_soldier = nullptr;
}

// A detector is lent only while the player allows it, to the first army that attacks and has none; once that
// army is idle again the detector's step frees the slot.
TEST_F(SoldierMoves, DetectorsServeAttackingArmiesOnly) {
    CUnit*     army     = soldier(unit_scene::kSoldier, 100, 100);
    AiCaptain* c        = soldier_of(army)->captain;
    CUnit*     detector = create_unit(unit_scene::kFlyer, 600, 900, 0);
    ASSERT_NE(detector, nullptr);
    set_unit_order(detector, kOrderNothing);
    c->state = kCaptainAttack;
    EXPECT_EQ(lend_detector(detector), 0) << "the player has not allowed it";
    ai_player(0)->flags |= kAiLendDetector;
    EXPECT_EQ(lend_detector(detector), 1);
    EXPECT_EQ(c->detector, detector);
    EXPECT_EQ(detector_step(detector), 1);
    CUnit* second = create_unit(unit_scene::kFlyer, 700, 900, 0);
    EXPECT_EQ(lend_detector(second), 0) << "the only army has its detector";

    c->state = kCaptainIdle;
    EXPECT_EQ(detector_step(detector), 0);
    EXPECT_EQ(c->detector, nullptr) << "the slot is free again";
    EXPECT_EQ(detector->move_target_x, detector->position_x) << "it stops where it is";
    EXPECT_EQ(detector_step(detector), 0);
}

// An idle unit waits in a neighbouring region its player defends, a base region before others, with one draw
// of use id 55, and marks it picked; with none around, the nearest defended region; with none at all, its
// own.
TEST_F(SoldierMoves, IdleUnitsWaitInDefendedRegions) {
    CUnit*          u     = create_unit(unit_scene::kSoldier, 100, 100, 0);
    const uint16_t  own   = unit_region(u);
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list_all(own, &list);
    ASSERT_GE(count, 2);
    SyncedRandom random(3);
    int32_t      x = 0;
    int32_t      y = 0;
    choose_wait_region(u, &x, &y);
    EXPECT_EQ(region_at(x, y), own) << "nothing defended: its own region";

    captain_at(0, list[0])->state = kCaptainDefend;
    captain_at(0, list[1])->state = kCaptainWatch;
    captain_at(0, list[1])->flags = kCaptainBase;
    const int32_t before          = get_random_call_count(55);
    choose_wait_region(u, &x, &y);
    int32_t bx = 0;
    int32_t by = 0;
    region_center_xy(list[1], &bx, &by);
    EXPECT_EQ(x, bx);
    EXPECT_EQ(y, by);
    EXPECT_EQ(get_random_call_count(55) - before, 1);
    EXPECT_NE(captain_at(0, list[1])->flags & kCaptainPicked, 0);

    for (int i = 0; i < count; ++i) {
        captain_at(0, list[i])->state = kCaptainIdle;
    }
    int32_t        far_x      = 0;
    int32_t        far_y      = 0;
    const uint16_t far        = far_region(own, &far_x, &far_y);
    captain_at(0, far)->state = kCaptainDefend;
    choose_wait_region(u, &x, &y);
    EXPECT_EQ(region_at(x, y), far) << "the nearest defended region";
}

// A spot in a defended base region: one draw of use ids 44, 45 and 46 each, within 256 of the region's
// centre; none without such a region.
TEST_F(SoldierMoves, SpotsInDefendedRegions) {
    CUnit*       u = create_unit(unit_scene::kSoldier, 100, 100, 0);
    SyncedRandom random(5);
    int32_t      x = -1;
    int32_t      y = -1;
    EXPECT_FALSE(choose_spot_in_defended_region(u, &x, &y));
    int32_t        far_x      = 0;
    int32_t        far_y      = 0;
    const uint16_t far        = far_region(unit_region(u), &far_x, &far_y);
    captain_at(0, far)->state = kCaptainDefend;
    EXPECT_FALSE(choose_spot_in_defended_region(u, &x, &y)) << "defended, but not a base";
    captain_at(0, far)->flags = kCaptainBase;
    for (uint8_t id : {44, 45, 46}) {
        EXPECT_EQ(get_random_call_count(id), 0);
    }
    if (choose_spot_in_defended_region(u, &x, &y)) {
        EXPECT_LE(std::abs(x - far_x), 256);
        EXPECT_LE(std::abs(y - far_y), 256);
        EXPECT_EQ(region_group(region_at(x, y)), region_group(unit_region(u)));
    }
    for (uint8_t id : {44, 45, 46}) {
        EXPECT_EQ(get_random_call_count(id), 1) << int{id};
    }
}

// The better of two targets: what the unit cannot attack drops out; an armed target beats an unarmed one.
TEST_F(SoldierMoves, TheBetterTargetIsTheArmedOne) {
    CUnit* u       = soldier(unit_scene::kSoldier, 100, 100);
    CUnit* armed   = create_unit(unit_scene::kSoldier, 200, 100, 1);
    CUnit* unarmed = create_unit(unit_scene::kWorker, 180, 140, 1);
    CUnit* flyer   = create_unit(unit_scene::kFlyer, 160, 160, 1);
    ASSERT_NE(unarmed, nullptr);
    units_dat.ground_weapon[unit_scene::kWorker] = kNoWeapon;
    units_dat.air_weapon[unit_scene::kWorker]    = kNoWeapon;
    EXPECT_EQ(pick_better_target(u, unarmed, armed), armed);
    EXPECT_EQ(pick_better_target(u, armed, unarmed), armed);
    EXPECT_EQ(pick_better_target(u, nullptr, unarmed), unarmed);
    EXPECT_EQ(pick_better_target(u, nullptr, nullptr), nullptr);
    EXPECT_EQ(pick_better_target(u, flyer, nullptr), nullptr) << "a ground weapon cannot reach a flyer";
}

}  // namespace

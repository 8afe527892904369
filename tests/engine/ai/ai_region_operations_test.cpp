// The region and unit operations of the computer players: growing the defended area, alerts, standing down,
// settling lone regions, allies defending bases, the base marks a unit's region gets, defended approaches,
// and units handed to a captain or an attack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/ai/AiRegionOperations.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/unit_scene.h"

namespace {

std::vector<uint16_t> neighbours_of(uint16_t region) {
    const uint16_t* list = nullptr;
    const int       n    = region_neighbor_list_all(region, &list);
    return std::vector<uint16_t>(list, list + n);
}

class RegionOperations : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        extended_players_enabled = false;
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}, {2, kSlotComputerGame}});
        reset_ai_players();
        // A wall down the middle with a one-tile gap: the only way between the halves is a choke.
        scene_.block_tiles(30, 0, 31, 19);
        scene_.block_tiles(30, 21, 31, 63);
        for (const auto& [x, y] : {std::pair{10, 10}, {44, 26}}) {
            scene_.block_tiles(x, y, x + 1, y + 1);
        }
        init_captains(0);
        init_captains(1);
        ASSERT_GT(region_count(), 4);
    }
    void TearDown() override {
        free_captains();
        reset_ai_players();
    }

    // Every captain of every player back to an idle, unmarked record.
    void all_idle() {
        for (int p = 0; p < 8; ++p) {
            for (int r = 1; r < region_count(); ++r) {
                AiCaptain* c = captain_at(p, r);
                c->state     = kCaptainIdle;
                c->flags     = 0;
            }
        }
    }

    // A region with at least two neighbours and one with none of them in common (for the ring tests).
    uint16_t inner_region() const {
        for (int r = 1; r < region_count(); ++r) {
            if (!region_is_inaccessible(static_cast<uint16_t>(r)) &&
                neighbours_of(static_cast<uint16_t>(r)).size() >= 2) {
                return static_cast<uint16_t>(r);
            }
        }
        return 0;
    }

    test_support::SeatTables seats_;
    unit_scene::Scene        scene_;
};

// The first pass clears every base mark and makes bases of the idle neighbours of regions whose captains
// defend or fight; a non-idle neighbour keeps its state but not its mark. With the script flag the keep-need
// bit goes and comes with the base mark.
TEST_F(RegionOperations, DefendedAreaGrowsOneRingAroundDefendedRegions) {
    const uint16_t centre = inner_region();
    ASSERT_NE(centre, 0);
    const std::vector<uint16_t> ring = neighbours_of(centre);
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "script flag" : "no script flag");
        all_idle();
        ai_player(0)->flags = script ? kAiScriptFlag : 0;
        AiCaptain* fight    = captain_at(0, centre);
        fight->state        = kCaptainFight;
        fight->flags        = kCaptainBase | kCaptainKeepNeed;
        AiCaptain* busy     = captain_at(0, ring[0]);
        busy->state         = kCaptainAttack;
        busy->flags         = kCaptainBase | kCaptainKeepNeed;
        // A far base region no defender touches loses its mark.
        uint16_t far = 0;
        for (int r = region_count() - 1; r > 0 && far == 0; --r) {
            bool near = r == centre;
            for (uint16_t n : ring) {
                near = near || n == r;
                for (uint16_t m : neighbours_of(n)) {
                    near = near || m == r;
                }
            }
            far = near ? 0 : static_cast<uint16_t>(r);
        }
        ASSERT_NE(far, 0);
        captain_at(0, far)->flags = kCaptainBase;

        mark_defend_regions(0);

        EXPECT_EQ(fight->state, kCaptainFight);
        EXPECT_EQ(fight->flags & kCaptainBase, 0) << "a fighting region loses its own mark";
        EXPECT_EQ(busy->state, kCaptainAttack);
        EXPECT_EQ(busy->flags & kCaptainBase, 0);
        EXPECT_EQ((busy->flags & kCaptainKeepNeed) != 0, !script) << "keep-need goes only with the flag";
        for (size_t i = 1; i < ring.size(); ++i) {
            const AiCaptain* c = captain_at(0, ring[i]);
            EXPECT_EQ(c->state, kCaptainDefend) << ring[i];
            EXPECT_NE(c->flags & kCaptainBase, 0) << ring[i];
            EXPECT_EQ((c->flags & kCaptainKeepNeed) != 0, script) << ring[i];
        }
        EXPECT_EQ(captain_at(0, far)->flags & kCaptainBase, 0);
        EXPECT_EQ(captain_at(0, far)->state, kCaptainIdle);
        EXPECT_EQ(captain_at(1, ring[1])->state, kCaptainIdle) << "only the player's own captains change";
    }
}

// An alert watches a quiet or defended region with needs of at least 200 and leaves fighting captains alone;
// a point off every region changes nothing.
TEST_F(RegionOperations, AnAlertWatchesQuietRegionsAndLeavesFightsAlone) {
    struct Case {
        int      state;
        uint16_t ground;
        uint16_t air;
        int      state_after;
        uint16_t ground_after;
        uint16_t air_after;
    } cases[] = {
        {kCaptainIdle, 500, 500, kCaptainWatch, 200, 200},  // leaving idle resets the needs first
        {kCaptainDefend, 300, 10, kCaptainWatch, 300, 200}, {kCaptainAttack, 0, 0, kCaptainWatch, 200, 200},
        {kCaptainWatch, 0, 900, kCaptainWatch, 0, 900},     {kCaptainFight, 0, 0, kCaptainFight, 0, 0},
        {kCaptainAssault, 1, 1, kCaptainAssault, 1, 1},
    };
    const uint16_t region = region_at(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        AiCaptain* captain   = captain_at(0, region);
        captain->state       = static_cast<uint8_t>(c.state);
        captain->need_ground = c.ground;
        captain->need_air    = c.air;
        alert_region_at(0, 100, 100);
        EXPECT_EQ(captain->state, c.state_after);
        EXPECT_EQ(captain->need_ground, c.ground_after);
        EXPECT_EQ(captain->need_air, c.air_after);
    }
}

// Standing down takes the captains whose region centres lie in the rectangle, its edges included.
TEST_F(RegionOperations, StandingDownTakesCentresOnTheEdges) {
    const uint16_t region = region_at(100, 100);
    int32_t        cx     = 0;
    int32_t        cy     = 0;
    region_center_xy(region, &cx, &cy);
    struct Case {
        int32_t rect[4];
        bool    idle;
    } cases[] = {
        {{cx, cy, cx, cy}, true},           {{cx - 50, cy - 50, cx + 50, cy + 50}, true},
        {{cx + 1, cy, cx + 50, cy}, false}, {{cx - 50, cy - 50, cx - 1, cy + 50}, false},
        {{cx, cy + 1, cx, cy + 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect[0] - cx << " " << c.rect[1] - cy);
        all_idle();
        for (int r = 1; r < region_count(); ++r) {
            captain_at(0, r)->state = kCaptainFight;
        }
        idle_captains_in_area(0, c.rect);
        EXPECT_EQ(captain_at(0, region)->state == kCaptainIdle, c.idle);
        int idle = 0;
        for (int r = 1; r < region_count(); ++r) {
            idle += captain_at(0, r)->state == kCaptainIdle ? 1 : 0;
        }
        EXPECT_LE(idle, c.idle ? 3 : 2) << "only regions whose centres are inside";
    }
}

// A quiet or attacking captain with at most one quiet or attacking neighbour defends at priority 40 with its
// attacked mark cleared; a region among quiet ones stays as it is, and a fighting one is never touched.
TEST_F(RegionOperations, LoneRegionsSettleIntoDefence) {
    const uint16_t centre = inner_region();
    ASSERT_NE(centre, 0);
    const std::vector<uint16_t> ring = neighbours_of(centre);
    ASSERT_GE(ring.size(), 2u);
    for (const int own : {kCaptainIdle, kCaptainAttack, kCaptainAttackLarge, kCaptainLost}) {
        for (const int quiet_neighbours : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "state " << own << " quiet neighbours " << quiet_neighbours);
            // Everyone fights, so that only the centre and the chosen neighbour are candidates.
            for (int r = 1; r < region_count(); ++r) {
                captain_at(0, r)->state = kCaptainFight;
            }
            AiCaptain* c = captain_at(0, centre);
            c->state     = static_cast<uint8_t>(own);
            c->flags     = kCaptainAttacked;
            c->priority  = 0;
            if (quiet_neighbours == 1) {
                captain_at(0, ring[0])->state = kCaptainIdle;
            }
            settle_isolated_regions(0);
            EXPECT_EQ(c->state, kCaptainDefend);
            EXPECT_EQ(c->priority, 40);
            EXPECT_EQ(c->flags & kCaptainAttacked, 0);
            EXPECT_EQ(captain_at(0, ring.back())->state, kCaptainFight);
        }
    }
    // With the whole map quiet, a region whose neighbours all have quiet neighbours of their own stays.
    all_idle();
    uint16_t among = 0;
    for (int r = 1; r < region_count() && among == 0; ++r) {
        bool crowded = neighbours_of(static_cast<uint16_t>(r)).size() >= 3;
        for (uint16_t n : neighbours_of(static_cast<uint16_t>(r))) {
            crowded = crowded && neighbours_of(n).size() >= 3;
        }
        among = crowded ? static_cast<uint16_t>(r) : 0;
    }
    ASSERT_NE(among, 0);
    settle_isolated_regions(0);
    EXPECT_EQ(captain_at(0, among)->state, kCaptainIdle);
}

// Allies both ways defend the regions where the player's captains act, with their idle captains only; a
// one-way alliance does not count.
TEST_F(RegionOperations, AlliesDefendWhereThePlayerActs) {
    const uint16_t acting = region_at(100, 100);
    const uint16_t quiet  = region_at(1500, 1500);
    struct Case {
        uint8_t to_ally;
        uint8_t from_ally;
        int     ally_state;
        int     expected;
    } cases[] = {
        {1, 1, kCaptainIdle, kCaptainDefend}, {2, 1, kCaptainIdle, kCaptainDefend},
        {1, 0, kCaptainIdle, kCaptainIdle},   {0, 1, kCaptainIdle, kCaptainIdle},
        {1, 1, kCaptainFight, kCaptainFight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.to_ally) << "/" << int(c.from_ally) << " " << c.ally_state);
        all_idle();
        player_alliances[0][1]       = c.to_ally;
        player_alliances[1][0]       = c.from_ally;
        captain_at(0, acting)->state = kCaptainWatch;
        captain_at(1, acting)->state = static_cast<uint8_t>(c.ally_state);
        help_allied_bases(0);
        EXPECT_EQ(captain_at(1, acting)->state, c.expected);
        EXPECT_EQ(captain_at(1, quiet)->state, kCaptainIdle) << "where the player is idle, nothing";
    }
}

// A strong base keeps its need and asks for 1,000 ground strength; a weak one keeps its need only for a
// player with the script flag; a captain that is not idle is left as it is.
TEST_F(RegionOperations, DefendingARegionMakesItABase) {
    const uint16_t region = region_at(100, 100);
    struct Case {
        bool     strong;
        bool     script;
        int      state;
        int      state_after;
        uint8_t  flags_after;
        uint16_t ground_after;
    } cases[] = {
        {true, false, kCaptainIdle, kCaptainDefend, kCaptainBase | kCaptainKeepNeed, 1000},
        {false, false, kCaptainIdle, kCaptainDefend, kCaptainBase, 0},
        {false, true, kCaptainIdle, kCaptainDefend, kCaptainBase | kCaptainKeepNeed, 100},
        {true, false, kCaptainAttack, kCaptainAttack, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strong << c.script << c.state);
        AiCaptain* captain   = captain_at(0, region);
        captain->state       = static_cast<uint8_t>(c.state);
        captain->flags       = 0;
        captain->need_ground = 7;
        ai_player(0)->flags  = c.script ? kAiScriptFlag : 0;
        defend_region(0, region, c.strong);
        EXPECT_EQ(captain->state, c.state_after);
        EXPECT_EQ(captain->flags, c.flags_after);
        EXPECT_EQ(captain->need_ground, c.ground_after);
    }
    defend_region(0, 0, true);
    EXPECT_EQ(captain_at(0, 0)->state, kCaptainIdle) << "record 0 belongs to no region";
}

// A unit's region becomes a watched base; allies without the script flag whose entry toward the player is
// not 0 defend it; a main building makes it a fought-for base with high needs.
TEST_F(RegionOperations, AUnitsRegionBecomesABaseAndADepotsAFoughtForOne) {
    struct Case {
        int      type;
        bool     script;
        int      state_after;
        uint8_t  keep;
        uint16_t ground;
        uint16_t air;
    } cases[] = {
        {unit_scene::kSoldier, false, kCaptainWatch, kCaptainKeepNeed, 0, 0},
        {unit_scene::kSoldier, true, kCaptainWatch, 0, 100, 0},
        {unit_scene::kHall, false, kCaptainFight, kCaptainKeepNeed, 1500, 1000},
        {unit_scene::kHall, true, kCaptainFight, 0, 600, 600},
    };
    player_slots[0].race = 1;  // the human race: its main hall is the scene's hall
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " script " << c.script);
        all_idle();
        ai_player(0)->flags        = c.script ? kAiScriptFlag : 0;
        ai_player(0)->default_need = 100;
        player_alliances[1][0]     = 1;  // player 1 counts the player as an ally
        player_alliances[2][0]     = 0;
        CUnit* unit                = create_unit(c.type, 300, 300, 0);
        ASSERT_NE(unit, nullptr);
        const uint16_t region = unit_region(unit);
        mark_base_region_of_unit(0, unit);
        const AiCaptain* captain = captain_at(0, region);
        EXPECT_EQ(captain->state, c.state_after);
        EXPECT_NE(captain->flags & kCaptainBase, 0);
        EXPECT_EQ(captain->flags & kCaptainKeepNeed, c.keep);
        EXPECT_EQ(captain->need_ground, c.ground);
        EXPECT_EQ(captain->need_air, c.air);
        EXPECT_EQ(captain->hold_steps, c.state_after == kCaptainFight ? 45 : 0);
        EXPECT_EQ(captain_at(1, region)->state, kCaptainDefend);
        EXPECT_EQ(captain_at(2, region)->state, kCaptainIdle);
        captain_at(0, region)->hold_steps = 0;
        remove_unit(unit);
    }
    // A captain that attacks keeps its state for a plain unit.
    all_idle();
    CUnit* soldier                             = create_unit(unit_scene::kSoldier, 300, 300, 0);
    captain_at(0, unit_region(soldier))->state = kCaptainAttack;
    mark_base_region_of_unit(0, soldier);
    EXPECT_EQ(captain_at(0, unit_region(soldier))->state, kCaptainAttack);
    EXPECT_EQ(captain_at(1, unit_region(soldier))->state, kCaptainIdle);
}

// The approaches toward the nearest enemy unit are defended as strong bases: each region of the answer gets
// the base mark, keep-need and the ground need of 1,000; without an enemy nothing changes.
TEST_F(RegionOperations, ApproachesTowardTheEnemyAreDefended) {
    all_idle();
    defend_approaches(0, 100, 1000);
    for (int r = 1; r < region_count(); ++r) {
        EXPECT_EQ(captain_at(0, r)->state, kCaptainIdle) << "no enemy unit: no approach";
    }
    ASSERT_NE(create_unit(unit_scene::kSoldier, 1500, 1000, 1), nullptr);
    defend_approaches(0, 100, 1000);
    int defended = 0;
    for (int r = 1; r < region_count(); ++r) {
        const AiCaptain* c = captain_at(0, r);
        if (c->state == kCaptainIdle) {
            continue;
        }
        ++defended;
        EXPECT_EQ(c->state, kCaptainDefend);
        EXPECT_EQ(c->flags & (kCaptainBase | kCaptainKeepNeed), kCaptainBase | kCaptainKeepNeed);
        EXPECT_EQ(c->need_ground, 1000);
        // The way's waypoint is beside the gap in the wall (x 960..1023, y 640..671).
        int32_t x = 0;
        int32_t y = 0;
        region_center_xy(static_cast<uint16_t>(r), &x, &y);
        EXPECT_LT(std::abs(x - 992), 160);
        EXPECT_LT(std::abs(y - 656), 160);
    }
    EXPECT_EQ(defended, 1) << "the only way passes the choke";
}

// A unit handed to the captain at a point serves that captain whatever link it had; a unit sent to attack
// makes the idle captain of its region attack, and an attacking captain stays as it is.
TEST_F(RegionOperations, UnitsJoinTheCaptainOfAPointOrAnAttack) {
    CUnit* unit = create_unit(unit_scene::kSoldier, 100, 100, 0);
    ASSERT_NE(unit, nullptr);
    const uint16_t there = region_at(1500, 1500);
    assign_to_captain_at(unit, 1500, 1500);
    ASSERT_NE(soldier_of(unit), nullptr);
    EXPECT_EQ(soldier_of(unit)->captain, captain_at(0, there));
    assign_to_captain_at(unit, 100, 100);
    EXPECT_EQ(soldier_of(unit)->captain, captain_at(0, unit_region(unit))) << "the old link is left";

    CUnit* other = create_unit(unit_scene::kSoldier, 1500, 1500, 0);
    ASSERT_NE(other, nullptr);
    captain_at(0, there)->state = kCaptainIdle;
    assign_to_attack_at(unit, other);
    EXPECT_EQ(captain_at(0, there)->state, kCaptainAttack);
    ASSERT_NE(soldier_of(other), nullptr);
    EXPECT_EQ(soldier_of(other)->captain, captain_at(0, there));
}

}  // namespace

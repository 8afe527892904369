// Reinforcing captains: which units are borrowed from which captains, what is asked of the banker and at
// which priority, the closing transport requests, and the shelter and type-124 requests of base regions.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/ai/AiReinforce.h"
#include "engine/ai/AiRequests.h"
#include "engine/ai/AiTowns.h"
#include "engine/motion/approx_distance.h"
#include "engine/units/orders/CUnitCargo.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/captain_scene.h"
#include "tests/support/production_scene.h"

namespace {

class Reinforce : public test_support::CaptainScene {
protected:
    void SetUp() override {
        CaptainScene::SetUp();
        AiPlayer* r                              = ai_player(0);
        r->defence_lists[kDefenceUseGround][0]   = unit_scene::kSoldier + 1;
        r->defence_lists[kDefenceBuildGround][0] = unit_scene::kSoldier + 1;
        r->priority_bonus                        = 9;
        soldier_strength_                        = type_ground_strength(unit_scene::kSoldier);
        ASSERT_GT(soldier_strength_, 0u);
    }
    // The player's queued requests of a kind and id.
    static std::vector<AiRequest> requests_of(int player, int kind, int id) {
        std::vector<AiRequest> found;
        const AiPlayer*        r = ai_player(player);
        for (int i = 0; i < r->request_count; ++i) {
            if (r->requests[i].kind == kind && r->requests[i].id == id) {
                found.push_back(r->requests[i]);
            }
        }
        return found;
    }
    CUnit* soldier_in(uint16_t region, int dx = 0) {
        int32_t x = 0;
        int32_t y = 0;
        centre_of(region, &x, &y);
        CUnit* u = unit_at(unit_scene::kSoldier, x + dx, y, 0);
        EXPECT_EQ(unit_region(u), region);
        return u;
    }
    uint32_t soldier_strength_ = 0;
};

// Which lender gives up a soldier to a fighting captain (priority 100): an idle army with strength to
// spare gives its nearest soldier; a staging army gives none; a lone defender that its own needs would
// miss still goes through the lower-priority search; a captain whose needs the loan would break, at the
// same priority, keeps its soldiers.
TEST_F(Reinforce, BorrowingTakesTheNearestSpareSoldierOfALowerCaptain) {
    struct Case {
        const char* name;
        int         lender_state;
        int         soldiers;
        uint16_t    lender_need;
        bool        via_soldier_search;  // find_soldier_to_borrow finds it (else only the wider search)
        bool        taken;
    } cases[] = {
        {"idle with soldiers to spare", kCaptainIdle, 2, 0, true, true},
        {"attacking with soldiers to spare", kCaptainAttack, 2, 0, true, true},
        {"staging", kCaptainStage, 2, 0, false, false},
        {"lone defender", kCaptainDefend, 1, 0, false, true},
        {"fighting at the same priority, needs it", kCaptainFight, 2, 60000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiCaptain* needy = captain_at(0, east_);
        set_captain_state(needy, kCaptainFight);
        needy->need_ground = 60000;
        AiCaptain* lender  = captain_at(0, beside_);
        lender->state      = kCaptainIdle;
        set_captain_state(lender, c.lender_state);
        std::vector<CUnit*> units;
        for (int i = 0; i < c.soldiers; ++i) {
            units.push_back(soldier_in(beside_, i * 24));
            assign_soldier(lender, units.back(), true);
        }
        recount_captain_strength(lender);
        lender->need_ground = c.lender_need;
        int32_t x           = 0;
        int32_t y           = 0;
        centre_of(east_, &x, &y);
        const CUnit* found = find_soldier_to_borrow(needy, unit_scene::kSoldier, x, y, nullptr);
        EXPECT_EQ(found != nullptr, c.via_soldier_search);
        EXPECT_EQ(borrow_soldier_of_type(needy, unit_scene::kSoldier, needy->priority), c.taken);
        CUnit* nearest = units[0];
        for (CUnit* u : units) {
            if (approx_distance(x, u->position_x, y, u->position_y) <
                approx_distance(x, nearest->position_x, y, nearest->position_y)) {
                nearest = u;
            }
        }
        EXPECT_EQ(soldier_of(nearest)->captain, c.taken ? needy : lender);
        if (c.via_soldier_search) {
            EXPECT_EQ(found, nearest);
        }
        for (CUnit* u : units) {
            remove_unit(u);
        }
        needy->state = lender->state = kCaptainIdle;
        set_captain_state(needy, kCaptainIdle);
        set_captain_state(lender, kCaptainIdle);
    }
}

// A defending captain never borrows: it asks the banker for its build list at its priority plus the
// player's bonus, over and over until the asked strength covers the gap, and lowers the bonus once. A
// region too small to defend asks for nothing.
TEST_F(Reinforce, ADefenderAsksTheBankerAndNeverBorrows) {
    CUnit* spare = soldier_in(beside_);
    assign_soldier(captain_at(0, beside_), spare, true);
    AiCaptain* defend = captain_at(0, east_);
    set_captain_state(defend, kCaptainDefend);
    ASSERT_GE(region_size(east_), 16);
    defend->need_ground = static_cast<uint16_t>(soldier_strength_ * 3);
    request_captain_units(0);
    EXPECT_EQ(soldier_of(spare)->captain, captain_at(0, beside_)) << "nothing borrowed";
    const std::vector<AiRequest> asked = requests_of(0, kRequestUnit, unit_scene::kSoldier);
    ASSERT_EQ(asked.size(), 3u) << "one soldier per pass until three cover the gap";
    for (const AiRequest& q : asked) {
        EXPECT_EQ(q.priority, 40 + 9);
        EXPECT_EQ(q.data, defend);
    }
    EXPECT_EQ(ai_player(0)->priority_bonus, 8);
    EXPECT_EQ(ai_player(0)->flags & kAiCaptainRequestsMade, 0);

    // A pocket of nine tiles walled in: a region below 16 tiles, which a defender does not ask for.
    for (const auto& [x1, y1, x2, y2] :
         {std::array<int, 4>{40, 40, 44, 40}, std::array<int, 4>{40, 44, 44, 44},
          std::array<int, 4>{40, 40, 40, 44}, std::array<int, 4>{44, 40, 44, 44}}) {
        scene_.block_tiles(x1, y1, x2, y2);
    }
    init_captains(0);
    init_captains(1);
    const uint16_t pocket = region_at(42 * 32 + 16, 42 * 32 + 16);
    ASSERT_LT(region_size(pocket), 16);
    ai_player(0)->request_count = 0;
    AiCaptain* small            = captain_at(0, pocket);
    set_captain_state(small, kCaptainDefend);
    small->need_ground = 500;
    EXPECT_EQ(request_captain_strength(small, small, false, 500), kNoStrengthToHave);
    request_captain_units(0);
    EXPECT_EQ(ai_player(0)->request_count, 0);
}

// Types 5 and 30: the soldier search never lends type 5, the wider search lends both.
TEST_F(Reinforce, TypeFiveIsBorrowedOnlyThroughTheWiderSearch) {
    int32_t x = 0;
    int32_t y = 0;
    centre_of(beside_, &x, &y);
    CUnit* tank = unit_at(unit_scene::kTank, x, y, 0);
    assign_soldier(captain_at(0, beside_), tank, true);
    AiCaptain* needy = captain_at(0, east_);
    set_captain_state(needy, kCaptainFight);
    EXPECT_EQ(find_soldier_to_borrow(needy, unit_scene::kTank, x, y, nullptr), nullptr);
    EXPECT_EQ(find_unit_to_borrow(needy, needy->priority, unit_scene::kTank, x, y, nullptr), tank);
    EXPECT_TRUE(unit_may_join_army(tank, unit_scene::kTank, true));
    EXPECT_FALSE(unit_may_join_army(tank, unit_scene::kSoldier, true)) << "another type";
    tank->hit_points = 256 * 10;
    EXPECT_FALSE(unit_may_join_army(tank, unit_scene::kTank, true)) << "below half its life";
}

// A staging captain borrows each missing unit of the attack list where it can and asks for the rest at
// priority 60, forced (they stay while the player's army is the stronger) and without clearing the
// captains-content flag.
TEST_F(Reinforce, AStagingArmyBorrowsThenAsksForWhatIsMissing) {
    AiPlayer* r = ai_player(0);
    for (int i = 0; i < 3; ++i) {
        r->attack_force[i] = unit_scene::kSoldier + 1;
    }
    r->flags        = kAiArmyStronger | kAiCaptainsContent;
    CUnit* lendable = soldier_in(beside_);
    assign_soldier(captain_at(0, beside_), lendable, true);
    AiCaptain* stage = captain_at(0, east_);
    set_captain_state(stage, kCaptainStage);
    stage->target_region = west_;
    request_captain_units(0);
    EXPECT_EQ(soldier_of(lendable)->captain, stage);
    const std::vector<AiRequest> asked = requests_of(0, kRequestUnit, unit_scene::kSoldier);
    ASSERT_EQ(asked.size(), 2u);
    for (const AiRequest& q : asked) {
        EXPECT_EQ(q.priority, 60);
        EXPECT_EQ(q.data, stage);
    }
    EXPECT_NE(r->flags & kAiCaptainsContent, 0) << "kept";

    // Defence requests are plain: while the army is the stronger they are dropped.
    r->request_count = 0;
    set_captain_state(stage, kCaptainIdle);
    AiCaptain* defend = captain_at(0, west_);
    set_captain_state(defend, kCaptainDefend);
    defend->need_ground = 500;
    request_captain_units(0);
    EXPECT_TRUE(requests_of(0, kRequestUnit, unit_scene::kSoldier).empty());
}

// The closing requests by race: the Aurelic race asks for its type-84 unit for the player as a whole and
// for transports for the last defending captain, five for a plain player; the Skor race asks for none,
// and script opcode 43's flag turns them off.
TEST_F(Reinforce, TheClosingRequestsAskForTheRacesTransports) {
    struct Case {
        int      race;
        uint16_t flags;
        size_t   observers;
        size_t   transports;
    } cases[] = {{2, 0, 1, 5}, {2, kAiScriptFlag, 1, 2}, {2, kAiNoClosingRequests, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "race " << c.race << " flags " << c.flags);
        player_slots[0].race        = static_cast<uint8_t>(c.race);
        ai_player(0)->flags         = c.flags;
        ai_player(0)->request_count = 0;
        AiCaptain* defend           = captain_at(0, east_);
        defend->state               = kCaptainIdle;
        set_captain_state(defend, kCaptainWatch);
        defend->need_ground = 0;
        defend->need_air    = 0;
        request_captain_units(0);
        EXPECT_EQ(requests_of(0, kRequestFree, 84).size(), c.observers);
        const std::vector<AiRequest> transports = requests_of(0, kRequestUnit, 69);
        EXPECT_EQ(transports.size(), c.transports);
        for (const AiRequest& q : transports) {
            EXPECT_EQ(q.priority, 80) << "the player owns none yet";
            EXPECT_EQ(q.data, defend);
        }
    }
}

// Base regions come to want a shelter (where the player has a building or worker, three a call) or a
// type-124 building (six a call); the town step then asks for one at priority 80 for the town, and the
// build placement takes the first wanted region's centre, once.
TEST_F(Reinforce, BaseRegionsWantShelterAndType124Buildings) {
    std::vector<uint16_t> bases;
    for (int r = 1; r < captain_count() && bases.size() < 8; ++r) {
        if (!region_is_inaccessible(static_cast<uint16_t>(r)) && region_size(static_cast<uint16_t>(r)) > 0) {
            bases.push_back(static_cast<uint16_t>(r));
            captain_at(0, r)->flags |= kCaptainBase;
        }
    }
    ASSERT_EQ(bases.size(), 8u);
    for (size_t i = 0; i < 5; ++i) {
        int32_t x = 0;
        int32_t y = 0;
        centre_of(bases[i], &x, &y);
        unit_at(unit_scene::kWorker, x, y, 0);
    }
    EXPECT_TRUE(defence_builds_done(0, 125));
    mark_defence_build_regions(0, 125);
    mark_defence_build_regions(0, 124);
    int shelters = 0;
    int sites    = 0;
    for (int r = 1; r < captain_count(); ++r) {
        shelters += (captain_at(0, r)->flags & kCaptainWantsType125) != 0 ? 1 : 0;
        sites += (captain_at(0, r)->flags & kCaptainWantsType124) != 0 ? 1 : 0;
    }
    EXPECT_EQ(shelters, 3);
    EXPECT_EQ(sites, 6);
    EXPECT_NE(captain_at(0, bases[0])->flags & kCaptainWantsType125, 0) << "first regions first";
    EXPECT_FALSE(defence_builds_done(0, 125));

    AiTown* town = &ai_towns[0];
    fill_shelters(0, town);
    request_type124_building(0, town);
    for (int type : {125, 124}) {
        const std::vector<AiRequest> asked = requests_of(0, kRequestBuilding, type);
        ASSERT_EQ(asked.size(), 1u) << type;
        EXPECT_EQ(asked[0].priority, 80);
        EXPECT_EQ(asked[0].data, town);
    }

    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(next_wanted_building_spot(0, 125, &x, &y));
    int32_t cx = 0;
    int32_t cy = 0;
    centre_of(bases[0], &cx, &cy);
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
    EXPECT_EQ(captain_at(0, bases[0])->flags & kCaptainWantsType125, 0) << "taken once";
    EXPECT_TRUE(next_wanted_building_spot(0, 125, &x, &y));
    EXPECT_TRUE(next_wanted_building_spot(0, 125, &x, &y));
    EXPECT_FALSE(next_wanted_building_spot(0, 125, &x, &y));
    EXPECT_TRUE(defence_builds_done(0, 125));
    EXPECT_FALSE(defence_builds_done(0, 124));
}

// Two shelters (type 125) in one region and the ground use list [32, 0]: the shelter the walk meets first
// borrows a type-32 unit when one can be had, and while the completed type-32 count is below the shelter
// count the next shelter asks for one too; a shelter that holds its type-32 unit asks for type 0; a request
// at priority 100 ends the walk.
TEST_F(Reinforce, SheltersAskForOneHeavyGunnerEachThenForGunners) {
    constexpr int kShelter = 125;
    constexpr int kGunner  = 32;
    production_scene::clone_type(unit_scene::kHall, kShelter);
    units_dat.space_provided[kShelter] = 8;
    production_scene::clone_type(unit_scene::kSoldier, kGunner);
    units_dat.space_required[kGunner]      = 1;
    AiPlayer* r                            = ai_player(0);
    r->defence_lists[kDefenceUseGround][0] = kGunner + 1;
    r->defence_lists[kDefenceUseGround][1] = unit_scene::kSoldier + 1;
    // Two spots of the east region, a shelter's width apart.
    std::vector<int32_t> spots;
    for (int32_t x = 1056; x < 2000 && spots.size() < 2; x += 8) {
        if (region_at(x, 100) == east_ && region_at(x - 48, 100) == east_ &&
            region_at(x + 48, 100) == east_ && (spots.empty() || x - spots.back() >= 112)) {
            spots.push_back(x);
        }
    }
    ASSERT_EQ(spots.size(), 2u);
    for (int32_t x : spots) {
        unit_at(kShelter, x, 100, 0);
    }
    std::vector<CUnit*> met;  // the shelters in the order the walk meets them
    for (CUnit* u = first_player_unit(0); u != nullptr; u = u->player_next) {
        if (u->unit_type == kShelter) {
            met.push_back(u);
        }
    }
    ASSERT_EQ(met.size(), 2u);
    ASSERT_NE(met[0]->status & kUnitCompleted, 0u);
    ASSERT_EQ(unit_region(met[0]), unit_region(met[1]));
    ASSERT_EQ(player_completed_count(kShelter, 0), 2u);
    AiCaptain* const shelters = captain_of_unit(met[0]);
    AiTown* const    town     = &ai_towns[0];

    fill_shelters(0, town);
    std::vector<AiRequest> asked = requests_of(0, kRequestUnit, kGunner);
    ASSERT_EQ(asked.size(), 1u) << "the first request at 100 ends the walk";
    EXPECT_EQ(asked[0].priority, 100);
    EXPECT_EQ(asked[0].data, shelters);

    // One type-32 unit stands idle far off: the first shelter's captain borrows it, the second shelter
    // asks for one more.
    r->request_count = 0;
    CUnit* gunner    = unit_at(kGunner, 100, 100, 0);
    assign_soldier(captain_at(0, west_), gunner, true);
    ASSERT_EQ(player_completed_count(kGunner, 0), 1u);
    fill_shelters(0, town);
    ASSERT_NE(soldier_of(gunner), nullptr);
    EXPECT_EQ(soldier_of(gunner)->captain, shelters);
    EXPECT_EQ(requests_of(0, kRequestUnit, kGunner).size(), 1u);
    EXPECT_TRUE(requests_of(0, kRequestUnit, unit_scene::kSoldier).empty());

    // Once it sits in the first shelter, that shelter asks for type 0 and the walk ends there.
    r->request_count = 0;
    unit_load_into(gunner, met[0]);
    fill_shelters(0, town);
    EXPECT_TRUE(requests_of(0, kRequestUnit, kGunner).empty());
    asked = requests_of(0, kRequestUnit, unit_scene::kSoldier);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].priority, 100);
    EXPECT_TRUE(requests_of(0, kRequestBuilding, kShelter).empty()) << "no region wants a shelter";
}

}  // namespace

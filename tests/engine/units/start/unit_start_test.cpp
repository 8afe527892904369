/*
 * Fills the global slot, start location and game setting tables by hand, runs the start placement
 * functions, and checks which units appear, who owns them and where they stand. The fixture resets
 * those globals before the scene starts and again after each test, because placement reads its
 * input from them and not from arguments. A test seats its slots, sets the start units choice,
 * calls a placement function, then groups the visible units by owner and type to count them. Tests
 * that loop over cases restart the scene each time, so that units of one case are not counted in
 * the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "engine/ai/Teams.h"
#include "engine/base/local_player.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/net/game_settings.h"
#include "engine/net/net_slots.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/start/CUnitStartUnits.h"
#include "engine/world/map_state.h"
#include "port/data/port_modraces.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// One row for seat(): the slot is the index into the global tables, and the position is in map
// pixels, narrowed to 16 bits when stored.
struct Seat {
    int     slot;
    uint8_t type;
    uint8_t race;
    uint8_t force;
    int     x, y;  // start location
};

// The slots, start locations and template choice of a game; everything is put back at the end.
class StartUnits : public ::testing::Test {
protected:
    void SetUp() override {
        clear();
        scene_.start();
    }
    void        TearDown() override { clear(); }
    // Static and callable in the middle of a test; the mod race test uses it to empty the tables
    // between cases. It does not touch the slots' mod races, which that test clears itself.
    static void clear() {
        std::memset(player_slots, 0, sizeof player_slots);
        std::memset(start_locations, 0, sizeof start_locations);
        // Filled with 255 and not 0, since 0 would name slot 0, a real seat, as a leader.
        std::memset(team_leaders, 255, sizeof team_leaders);
        std::memset(kept_slot_types, 0, sizeof kept_slot_types);
        std::memset(kept_slot_races, 0, sizeof kept_slot_races);
        // The whole struct is reset first; the melee entry of the template set below would be lost
        // if this came after it.
        game_settings                  = {};
        multiplayer_game               = false;
        game_settings.game_template[8] = 1;  // melee
        game_start_units_choice        = 0;
        clear_slot_units_removed();
    }
    // Writes only the slots listed, so a second call can change one seat and leave the others as
    // they were.
    static void seat(std::initializer_list<Seat> seats) {
        for (const Seat& s : seats) {
            player_slots[s.slot].slot_id = s.slot;
            player_slots[s.slot].type    = s.type;
            player_slots[s.slot].race    = s.race;
            player_slots[s.slot].force   = s.force;
            start_locations[s.slot]      = MapPoint16{static_cast<uint16_t>(s.x), static_cast<uint16_t>(s.y)};
        }
    }
    // (owner, type) -> the units, in the order of the visible list.
    static std::map<std::pair<int, int>, std::vector<CUnit*>> units_by_owner_and_type() {
        std::map<std::pair<int, int>, std::vector<CUnit*>> out;
        // Walks the visible list alone, so a unit that is not linked there is missing from every
        // count.
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            out[{u->owner, u->unit_type}].push_back(u);
        }
        return out;
    }
    // A missing key gets an empty list, so asking for units that do not exist gives size 0 and no
    // failure. The empty entry stays in the map, and later loops over the map meet its key too.
    static std::vector<CUnit*>& of(std::map<std::pair<int, int>, std::vector<CUnit*>>& by, int owner,
                                   int type) {
        return by[{owner, type}];
    }
    // Tests the two placement boxes with both edges included, so sharing one pixel column already
    // counts. A hall at x 592 with bounds 48 and 47 covers 544..639; a second one at 688 covers
    // 640..735 and does not overlap it.
    static bool overlap(const CUnit* a, const CUnit* b) {
        const UnitBounds& p = units_dat.bounds[a->unit_type];
        const UnitBounds& q = units_dat.bounds[b->unit_type];
        return a->sprite->x - p.left <= b->sprite->x + q.right &&
               a->sprite->x + p.right >= b->sprite->x - q.left &&
               a->sprite->y - p.up <= b->sprite->y + q.down && a->sprite->y + p.down >= b->sprite->y - q.up;
    }

    Scene scene_;
};

TEST_F(StartUnits, EachRaceGetsItsBuildingAndWorkers) {
    seat({{0, kSlotHumanOccupied, kRaceVelkar, 1, 600, 600},
          {1, kSlotComputerGame, kRaceAurelic, 2, 1400, 600},
          {2, kSlotHumanOccupied, kRaceSkor, 3, 600, 1400},
          {3, kSlotComputerGame, kRaceSkor, 4, 1400, 1400}});
    seat({{3, kSlotClosed, kRaceSkor, 4, 1400, 1400}});  // a closed seat gets nothing
    // Choice 2 gives a main building and four workers to each seated slot; the swarm race gets one
    // supply unit on top.
    game_start_units_choice = 2;
    place_start_units(uses_map_settings());
    auto by = units_by_owner_and_type();
    // These three stop the test on failure, because the first element of two of these lists is
    // read further down.
    ASSERT_EQ(of(by, 0, kHall).size(), 1u);
    ASSERT_EQ(of(by, 1, kPsionicHall).size(), 1u);
    ASSERT_EQ(of(by, 2, kSwarmHall).size(), 1u);
    EXPECT_EQ(of(by, 0, kWorker).size(), 4u);
    EXPECT_EQ(of(by, 1, kPsionicWorker).size(), 4u);
    EXPECT_EQ(of(by, 2, kSwarmWorker).size(), 4u);
    EXPECT_EQ(of(by, 2, kSwarmSupply).size(), 1u);
    EXPECT_EQ(of(by, 1, kSwarmSupply).size(), 0u);
    size_t total = 0;
    for (auto& [key, list] : by) {
        total += list.size();
        // Holds for the empty entries as well, since no lookup above asks for owner 3.
        EXPECT_NE(key.first, 3);
    }
    // Three halls, four workers for each of three slots and one supply unit: 16. The total catches
    // a unit of a type that no line above asks for.
    EXPECT_EQ(total, 3u + 12u + 1u);
    // The 96-pixel halls stand with their placement boxes' corners on the tile grid at or before the start:
    // 600 - 48 = 552 rounds down to 544, so the centre is 592; 1400 - 48 = 1352 gives 1344 + 48.
    const CUnit* hall = of(by, 0, kHall)[0];
    EXPECT_EQ(hall->sprite->x, 592);
    EXPECT_EQ(hall->sprite->y, 592);
    EXPECT_TRUE(hall->status & kUnitCompleted);
    EXPECT_EQ(of(by, 1, kPsionicHall)[0]->sprite->x, 1344 + 48);
    // The workers stand near the start, completed, on nothing else.
    std::vector<CUnit*> all;
    for (auto& [key, list] : by) {
        all.insert(all.end(), list.begin(), list.end());
    }
    for (CUnit* w : of(by, 0, kWorker)) {
        EXPECT_TRUE(w->status & kUnitCompleted);
        // The distance is the sum of both axes, so a worker 120 pixels across and 80 down is just
        // within the limit.
        EXPECT_LE(std::abs(w->sprite->x - 600) + std::abs(w->sprite->y - 600), 200);
    }
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
            // Only pairs that both stand on the ground must keep apart; a unit in the air may
            // hover over another.
            if (!(all[i]->status & kUnitInAir) && !(all[j]->status & kUnitInAir)) {
                EXPECT_FALSE(overlap(all[i], all[j])) << all[i]->unit_type << " and " << all[j]->unit_type;
            }
        }
    }
}

TEST_F(StartUnits, WhatTheGameGivesEachSlot) {
    seat({{0, kSlotHumanOccupied, kRaceVelkar, 1, 600, 600}});
    // The expected value decides the rest: 2 means hall and workers, 1 workers without a hall, 0
    // nothing. Choice 3 gives 0 like choice 0. Under map rules choice 0 still gives 2 once the
    // slot is marked as having had its units removed.
    struct Case {
        uint8_t choice;
        bool    map_rules, race_chosen;
        int     value, halls, workers;
    };
    const Case cases[] = {
        {2, false, false, 2, 1, 4}, {1, false, false, 1, 0, 4}, {0, false, false, 0, 0, 0},
        {3, false, false, 0, 0, 0}, {0, true, false, 0, 0, 0},  {0, true, true, 2, 1, 4},
    };
    for (const Case& c : cases) {
        // The restart drops the units of the case before; without it the four workers of the
        // second case would still be counted in the third, which expects none. The seat is set
        // once before the loop and outlasts the restarts.
        scene_.start();
        game_start_units_choice        = c.choice;
        game_settings.game_template[8] = c.map_rules ? 0 : 1;
        // Cleared on each pass so that a mark never carries over; the mark is what sets the last
        // case apart from the fifth.
        clear_slot_units_removed();
        if (c.race_chosen) {
            mark_slot_units_removed(0);
        }
        // Checked before anything is placed, so a failure shows whether the decision or the
        // placement went wrong. The choice is cast to int because a uint8_t would print as a
        // character.
        EXPECT_EQ(start_units_value(0, uses_map_settings()), c.value)
            << int(c.choice) << c.map_rules << c.race_chosen;
        place_start_units(uses_map_settings());
        auto by = units_by_owner_and_type();
        EXPECT_EQ(of(by, 0, kHall).size(), static_cast<size_t>(c.halls)) << int(c.choice);
        EXPECT_EQ(of(by, 0, kWorker).size(), static_cast<size_t>(c.workers)) << int(c.choice);
    }
}

TEST_F(StartUnits, TheBuildingClearsItsBoxSilently) {
    seat({{0, kSlotHumanOccupied, kRaceVelkar, 1, 600, 600}});
    CUnit* in_box  = create_unit(kMinerals, 580, 580, 11);
    CUnit* outside = create_unit(kMinerals, 800, 800, 11);
    ASSERT_NE(in_box, nullptr);
    ASSERT_NE(outside, nullptr);
    ASSERT_EQ(finish_and_place_unit(in_box), 1);
    ASSERT_EQ(finish_and_place_unit(outside), 1);
    // Read from the sprite after placing, so it confirms where the unit really stands and not
    // merely where it was asked for.
    ASSERT_LT(in_box->sprite->x, 544 + 96);  // inside the hall's box to come, x 544..639
    CUnit* hall = place_start_building(kHall, 0);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->sprite->x, 592);
    // It goes with the Die order, without a death shown; the one outside the box stays.
    EXPECT_EQ(in_box->order_id, kOrderDie);
    EXPECT_TRUE(in_box->user_action_flags & kUserRemoveSilently);
    EXPECT_NE(outside->order_id, kOrderDie);
    EXPECT_FALSE(outside->user_action_flags & kUserRemoveSilently);
}

TEST_F(StartUnits, TheSupplyUnitGoesTowardTheMapCentre) {
    // The 2,048-pixel map: beside the swarm hall's box (bounds 48 + 47 + 1 = 96 pixels a side).
    const int32_t side = units_dat.bounds[kSwarmHall].left + units_dat.bounds[kSwarmHall].right + 1;
    struct Case {
        int x, y, wx, wy;
    };
    // One start in each quarter of the map, whose centre is at 1024. From (1600, 400) the centre
    // lies left and down, so the unit goes to 1600 - 96 = 1504 and 400 + 96 = 496.
    const Case cases[] = {{400, 400, 400 + side, 400 + side},
                          {1600, 400, 1600 - side, 400 + side},
                          {400, 1600, 400 + side, 1600 - side},
                          {1600, 1600, 1600 - side, 1600 - side}};
    for (const Case& c : cases) {
        scene_.start();
        seat({{0, kSlotHumanOccupied, kRaceSkor, 1, c.x, c.y}});
        CUnit* s = place_start_supply_unit(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sprite->x, c.wx) << c.x << ", " << c.y;
        EXPECT_EQ(s->sprite->y, c.wy) << c.x << ", " << c.y;
        EXPECT_TRUE(s->status & kUnitCompleted);
    }
}

TEST_F(StartUnits, TeamsGetTheirMembersWorkersAtTheLeadersStart) {
    // Two teams of four: team 1 seats slots 0..3 (leader 1), team 2 slots 4..7 (no one seated: nothing).
    seat({{0, kSlotHumanOccupied, kRaceVelkar, 1, 600, 600},
          {1, kSlotHumanOccupied, kRaceAurelic, 1, 1400, 600},
          {2, kSlotComputerGame, kRaceSkor, 1, 600, 1400},
          {3, kSlotHumanOccupied, kRaceVelkar, 1, 1400, 1400}});
    multiplayer_game                = true;
    game_settings.game_template[16] = 2;
    // Index 0 is team 1, and its leader is slot 1, not the first member, so the test can tell the
    // leader's part from the first member's.
    team_leaders[0]                 = 1;
    // Copies the types and races of the seats, so it has to follow seat(); called earlier it would
    // keep the zeros left by clear().
    save_slot_types_and_races();
    EXPECT_EQ(kept_slot_races[2], kRaceSkor);
    EXPECT_EQ(kept_slot_types[2], kSlotComputerGame);
    game_start_units_choice = 2;
    place_team_start_units(team_start_layout());
    auto by = units_by_owner_and_type();
    // The main building of the first member's race, owned by the leader, at the leader's start; the workers
    // cycle through the members' races.
    ASSERT_EQ(of(by, 1, kHall).size(), 1u);
    EXPECT_EQ(of(by, 1, kHall)[0]->sprite->x, 1344 + 48);
    // Four workers are dealt over members 0 to 3, one each: Velkar, Aurelic, Skor, Velkar. That
    // makes two of the Velkar kind and one of each other.
    EXPECT_EQ(of(by, 1, kWorker).size(), 2u);  // members 0 and 3
    EXPECT_EQ(of(by, 1, kPsionicWorker).size(), 1u);
    EXPECT_EQ(of(by, 1, kSwarmWorker).size(), 1u);
    size_t total = 0;
    for (auto& [key, list] : by) {
        EXPECT_EQ(key.first, 1);
        total += list.size();
    }
    // One hall and four workers. The Skor member adds no supply unit here, unlike a Skor slot that
    // starts on its own.
    EXPECT_EQ(total, 5u);
}

TEST_F(StartUnits, ATeamMemberOfAModRaceBringsTheRacesStartUnitsInPlaceOfItsShare) {
    // A Velkar-based race that starts with a hall, two workers and two soldiers.
    const PortModRaceState before = save_mod_races();
    PortModRaceState       races;
    PortModRace            fen;
    fen.id          = "fen";
    fen.name        = "Fen";
    fen.base        = kRaceVelkar;
    fen.start_given = 1;
    fen.start_units = {{kHall, 1}, {kWorker, 2}, {kSoldier, 2}};
    races.races     = {fen};
    restore_mod_races(races);

    struct Case {
        const char*        what;
        int                member;  // the slot of the team that plays the race
        // The whole map is compared, so a type that is not listed here fails the case as well.
        std::map<int, int> units;   // the leader's, by type
    };
    const Case cases[] = {
        // The first member's hall is the team's; the others bring their classic workers.
        {"the first member",
         0,
         {{kHall, 1}, {kWorker, 2 + 1}, {kSoldier, 2}, {kPsionicWorker, 1}, {kSwarmWorker, 1}}},
        // A later member's units join the classic team start; the team keeps one start building.
        {"a later member",
         3,
         {{kHall, 1}, {kWorker, 1 + 2}, {kSoldier, 2}, {kPsionicWorker, 1}, {kSwarmWorker, 1}}},
    };
    for (const Case& c : cases) {
        scene_.start();
        clear();
        seat({{0, kSlotHumanOccupied, kRaceVelkar, 1, 600, 600},
              {1, kSlotHumanOccupied, kRaceAurelic, 1, 1400, 600},
              {2, kSlotComputerGame, kRaceSkor, 1, 600, 1400},
              {3, kSlotHumanOccupied, kRaceVelkar, 1, 1400, 1400}});
        multiplayer_game                = true;
        game_settings.game_template[16] = 2;
        team_leaders[0]                 = 1;
        save_slot_types_and_races();
        // Not part of clear(), so without this slot 0 would still play the mod race in the second
        // case.
        clear_slot_mod_races();
        // The 1 refers to the single race installed above.
        set_slot_mod_race(c.member, 1);
        game_start_units_choice = 2;
        place_team_start_units(team_start_layout());
        std::map<int, int> leader;
        // Goes over the map directly and never through of(), whose empty entries would put zero
        // counts into the result and break the comparison.
        for (auto& [key, list] : units_by_owner_and_type()) {
            EXPECT_EQ(key.first, 1) << c.what << ": the leader owns them all";
            leader[key.second] += static_cast<int>(list.size());
        }
        EXPECT_EQ(leader, c.units) << c.what;
    }
    clear_slot_mod_races();
    restore_mod_races(before);
}

}  // namespace

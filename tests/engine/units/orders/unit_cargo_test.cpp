/*
 * Checks who may board a transport, how passengers are kept in its slots, how they leave, and what
 * becomes of them when the transport or the passenger dies. The fixture builds a ground carrier, a
 * sheltering building and an upgrade-dependent ship by copying types and filling in their space
 * values. Most tests load units directly with unit_load_into and then let step_units run the
 * orders frame by frame. Loading writes a unit id into a slot of the transport and links the
 * passenger back to it through connected_unit, and the tests read both sides.
 */
#include <gtest/gtest.h>

#include "engine/base/player_slot.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/orders/CUnitCargo.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/TechState.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

inline constexpr int kCarrier              = 9;    // a ground carrier with room for eight
inline constexpr int kBunker               = 125;  // a building that shelters soldiers
inline constexpr int kUpgradedShip         = 42;   // a carrier only with upgrade 24
inline constexpr int kTransportOrderUnload = 111;

class Cargo : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        // Each copy is made before its entries are changed, since copying afterwards would put the
        // source type's values back.
        clone_type(kTank, kCarrier);
        units_dat.space_provided[kCarrier] = 8;
        // The copied tank type brings a turret with it, which the carrier must not have.
        units_dat.subunit[kCarrier]        = kNoUnitType;
        clone_type(kHall, kBunker);
        // Replaces the flags taken over from the hall as a whole, leaving only the one that marks
        // a building.
        units_dat.flags[kBunker] = kTypeBuilding;
        set_box(kBunker, 32, 32);
        units_dat.space_provided[kBunker] = 4;
        clone_type(kFlyer, kUpgradedShip);
        units_dat.space_provided[kUpgradedShip]  = 8;
        // With these sizes the carrier holds eight soldiers or two tanks, and the bunker four
        // soldiers.
        units_dat.space_required[kSoldier]       = 1;
        units_dat.space_required[kWorker]        = 1;
        units_dat.space_required[kTank]          = 4;
        // The unload test ends by looking for this order, so the idle order has to be a known one.
        units_dat.return_to_idle_order[kCarrier] = kOrderNothing;
        units_dat.return_to_idle_order[kBunker]  = kOrderNothing;
    }
    Scene scene_;
};

TEST_F(Cargo, WhoMayBoardATransport) {
    CUnit* carrier = put(kCarrier, 20 * 32, 20 * 32, 0);
    CUnit* bunker  = put(kBunker, 30 * 32, 20 * 32, 0);
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(bunker, nullptr);
    CUnit* soldier = put(kSoldier, 22 * 32, 24 * 32, 0);
    CUnit* tank    = put(kTank, 26 * 32, 24 * 32, 0);
    CUnit* foe     = put(kSoldier, 24 * 32, 26 * 32, 1);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(foe, nullptr);
    units_dat.group_flags[kTank] = kGroupPsionic | kGroupUnit;
    EXPECT_TRUE(unit_can_load_into(soldier, carrier));
    EXPECT_TRUE(unit_can_load_into(tank, carrier)) << "four space units fit in eight";
    EXPECT_FALSE(unit_can_load_into(foe, carrier)) << "another player's transport";
    EXPECT_TRUE(unit_can_load_into(soldier, bunker));
    // Space alone would allow it, as the tank needs four and the bunker has four free; the refusal
    // comes from the stricter rule for buildings.
    EXPECT_FALSE(unit_can_load_into(tank, bunker))
        << "a building shelters only race-1 units of one space unit";
    // With a need of 0 a plain comparison of need and free space would pass, so this shows that a
    // transport without any space is turned down separately.
    units_dat.space_required[kSoldier] = 0;
    EXPECT_FALSE(unit_can_load_into(foe, put(kSoldier, 28 * 32, 28 * 32, 1)))
        << "a type without cargo space takes not even a passenger of none";
    units_dat.space_required[kSoldier] = 1;
    EXPECT_TRUE(transport_can_ever_carry(tank, carrier));
    // Nine is more than the carrier's eight even when it is empty, so both the lasting check and
    // the one for this moment refuse.
    units_dat.space_required[kTank] = 9;
    EXPECT_FALSE(transport_can_ever_carry(tank, carrier));
    EXPECT_FALSE(unit_can_load_into(tank, carrier));
    units_dat.space_required[kTank] = 4;

    struct Case {
        const char* what;
        // Breaks one condition on either unit; everything else stays as in the accepted case.
        void (*spoil)(CUnit* transport, CUnit* passenger);
    };
    const Case cases[] = {
        {"an unfinished transport", [](CUnit* t, CUnit*) { t->status &= ~kUnitCompleted; }},
        {"a disabled transport", [](CUnit* t, CUnit*) { t->status |= kUnitDisabled; }},
        {"a locked transport", [](CUnit* t, CUnit*) { t->lock_timer = 5; }},
        {"a frozen transport", [](CUnit* t, CUnit*) { t->freeze_timer = 5; }},
        {"a stunned transport", [](CUnit* t, CUnit*) { t->stun_timer = 5; }},
        {"a burrowed passenger", [](CUnit*, CUnit* p) { p->status |= kUnitBurrowed; }},
    };
    for (const Case& c : cases) {
        // Both records are copied whole and put back after the check, so no case carries into the
        // next. The second check then proves that the refusal came from the spoiled field alone.
        const CUnit kept_t = *carrier;
        const CUnit kept_p = *soldier;
        c.spoil(carrier, soldier);
        EXPECT_FALSE(unit_can_load_into(soldier, carrier)) << c.what;
        *carrier = kept_t;
        *soldier = kept_p;
        EXPECT_TRUE(unit_can_load_into(soldier, carrier)) << c.what;
    }

    unit_load_into(tank, carrier);
    EXPECT_EQ(transport_space_used(carrier), 4);
    EXPECT_TRUE(transport_has_room(carrier));
    // The tank takes four of eight, so a need of five no longer fits although the carrier still
    // reports room.
    units_dat.space_required[kSoldier] = 5;
    EXPECT_FALSE(unit_can_load_into(soldier, carrier)) << "only four space units are left";
}

TEST_F(Cargo, TheUpgradedShipCarriesOnlyWithItsUpgrade) {
    CUnit* ship    = put(kUpgradedShip, 20 * 32, 20 * 32, 0);
    CUnit* soldier = put(kSoldier, 22 * 32, 22 * 32, 0);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(soldier, nullptr);
    soldier->order_target_x = 40 * 32;
    soldier->order_target_y = 40 * 32;
    CUnit* found            = nullptr;
    EXPECT_FALSE(unit_is_transport(ship));
    EXPECT_FALSE(find_transport_for_unit(soldier, &found));
    EXPECT_EQ(found, nullptr);
    // Gives player 0 the first level of upgrade 24. The ship had its eight space units before as
    // well, so the upgrade alone makes the difference.
    set_upgrade_level(0, 24, 1);
    EXPECT_TRUE(unit_is_transport(ship));
    EXPECT_TRUE(find_transport_for_unit(soldier, &found));
    EXPECT_EQ(found, ship);
    ship->status |= kUnitHallucination;
    EXPECT_FALSE(unit_is_transport(ship)) << "a hallucination never carries";
}

TEST_F(Cargo, LoadingHidesThePassengerInTheFirstFreeSlot) {
    CUnit* carrier = put(kCarrier, 20 * 32, 20 * 32, 0);
    CUnit* a       = put(kSoldier, 22 * 32, 24 * 32, 0);
    CUnit* b       = put(kSoldier, 24 * 32, 24 * 32, 0);
    CUnit* c       = put(kWorker, 26 * 32, 24 * 32, 0);
    ASSERT_NE(carrier, nullptr);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    unit_load_into(a, carrier);
    unit_load_into(b, carrier);
    // Slots hold unit ids and not pointers, so a slot whose unit is gone can be recognised; 0
    // marks an empty one.
    EXPECT_EQ(carrier->loaded_units[0], unit_to_id(a));
    EXPECT_EQ(carrier->loaded_units[1], unit_to_id(b));
    EXPECT_TRUE(a->status & kUnitInTransport);
    EXPECT_EQ(a->connected_unit, carrier);
    EXPECT_TRUE(a->sprite->flags & kSpriteHidden) << "a passenger is off the map";
    EXPECT_FALSE(a->status & kUnitInBuilding) << "only a building holds its passengers at its position";
    EXPECT_EQ(a->sprite->x, 22 * 32) << "a carrier's passenger keeps where it was picked up";

    // Empties slot 0 while b stays in slot 1, which leaves the gap that the next passenger should
    // fill.
    unit_leave_transport(a, false);
    EXPECT_EQ(carrier->loaded_units[0], 0u);
    unit_load_into(c, carrier);
    EXPECT_EQ(carrier->loaded_units[0], unit_to_id(c))
        << "slots are never compacted: the first empty is taken";
    EXPECT_EQ(transport_first_cargo_unit(carrier), c);
    EXPECT_TRUE(transport_has_cargo(carrier));

    // A stale id in a slot is no passenger.
    carrier->loaded_units[5] = unit_to_id(a) + (1u << unit_table.id_shift);
    // The made-up id has the same unit index as a, but one more in the part above id_shift, so it
    // no longer matches the living unit.
    EXPECT_EQ(transport_cargo_unit(carrier, 5), nullptr);
    // One each for b and c; the stale slot adds nothing.
    EXPECT_EQ(transport_space_used(carrier), 2);
    carrier->loaded_units[5] = 0;
}

TEST_F(Cargo, ACarrierUnloadsOnePassengerEachRunAndTheyCannotFireAtOnce) {
    // Gives the soldier a weapon with a cooldown of 22, so that the check for a waiting weapon
    // after unloading has something to find.
    units_dat.ground_weapon[kSoldier] = 0;
    weapons_dat.cooldown[0]           = 22;
    CUnit* carrier                    = put(kCarrier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(carrier, nullptr);
    CUnit* passengers[3] = {};
    for (int i = 0; i < 3; ++i) {
        passengers[i] = put(kSoldier, (22 + 2 * i) * 32, 26 * 32, 0);
        ASSERT_NE(passengers[i], nullptr);
        unit_load_into(passengers[i], carrier);
    }
    order_unit(carrier, kTransportOrderUnload);
    int unloaded_at[3] = {-1, -1, -1};
    // Stops as soon as the carrier is empty; the limit of 200 frames leaves ample time for three
    // unloads 15 frames apart.
    for (int frame = 0; frame < 200 && transport_has_cargo(carrier); ++frame) {
        step_units();
        for (int i = 0; i < 3; ++i) {
            // -1 means still aboard. The cooldowns are read in the very frame the passenger
            // leaves, before later frames can count them down.
            if (unloaded_at[i] < 0 && !(passengers[i]->status & kUnitInTransport)) {
                unloaded_at[i] = frame;
                EXPECT_EQ(passengers[i]->spell_cooldown, 30) << "no spell right after leaving";
                EXPECT_GT(passengers[i]->ground_cooldown, 0);
            }
        }
    }
    ASSERT_FALSE(transport_has_cargo(carrier));
    EXPECT_LT(unloaded_at[0], unloaded_at[1]) << "slot order";
    EXPECT_LT(unloaded_at[1], unloaded_at[2]);
    EXPECT_GE(unloaded_at[1] - unloaded_at[0], 15) << "the 15-frame timer between unloads";
    EXPECT_GE(unloaded_at[2] - unloaded_at[1], 15);
    for (CUnit* p : passengers) {
        EXPECT_FALSE(p->sprite->flags & kSpriteHidden);
        EXPECT_EQ(p->connected_unit, nullptr);
        EXPECT_NE(p->sprite->x == carrier->sprite->x && p->sprite->y == carrier->sprite->y, true)
            << "placed on a free spot beside the carrier";
    }
    // Twenty frames outlast the 15-frame timer, so the unload order gets another run, finds nobody
    // aboard and ends.
    for (int frame = 0; frame < 20; ++frame) {
        step_units();
    }
    EXPECT_EQ(carrier->order_id, kOrderNothing) << "an empty carrier returns to idle";
}

TEST_F(Cargo, ABunkerHoldsPassengersAtItsPositionAndUnloadsThemAllAtOnce) {
    CUnit* bunker = put(kBunker, 20 * 32, 20 * 32, 0);
    ASSERT_NE(bunker, nullptr);
    CUnit* passengers[3] = {};
    for (int i = 0; i < 3; ++i) {
        passengers[i] = put(kSoldier, (24 + 2 * i) * 32, 26 * 32, 0);
        ASSERT_NE(passengers[i], nullptr);
        unit_load_into(passengers[i], bunker);
        EXPECT_TRUE(passengers[i]->status & kUnitInBuilding);
        EXPECT_FALSE(passengers[i]->status & kUnitCanMove);
        // Each soldier was put at a different place, so equal coordinates show that loading moved
        // it to the bunker.
        EXPECT_EQ(passengers[i]->sprite->x, bunker->sprite->x);
        EXPECT_EQ(passengers[i]->sprite->y, bunker->sprite->y);
    }
    bunker->order_timer = 15;
    order_unit(bunker, kTransportOrderUnload);
    int frames = 0;
    // Leaving one by one, 15 frames apart, three passengers would need at least 30 frames, so the
    // limit of 20 fails a bunker that unloads like a carrier.
    while (transport_has_cargo(bunker) && frames < 20) {
        step_units();
        ++frames;
    }
    EXPECT_FALSE(transport_has_cargo(bunker)) << "one run empties a building, its timer notwithstanding";
    for (CUnit* p : passengers) {
        EXPECT_FALSE(p->status & (kUnitInBuilding | kUnitInTransport));
        EXPECT_TRUE(p->status & kUnitCanMove) << "free to move again";
        EXPECT_EQ(p->spell_cooldown, 0) << "leaving a building keeps the weapons ready";
    }
}

TEST_F(Cargo, AKilledTransportKillsOrDropsItsCargo) {
    CUnit* carrier = put(kCarrier, 20 * 32, 20 * 32, 0);
    CUnit* bunker  = put(kBunker, 40 * 32, 20 * 32, 0);
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(bunker, nullptr);
    CUnit* riders[3];
    for (int i = 0; i < 3; ++i) {
        riders[i] = put(kSoldier, (22 + 2 * i) * 32, 26 * 32, 0);
        ASSERT_NE(riders[i], nullptr);
        unit_load_into(riders[i], carrier);
    }
    // Passengers in the later slots only: the first two slots emptied.
    unit_leave_transport(riders[0], false);
    unit_leave_transport(riders[1], false);
    // Ids are kept for the checks after the deaths, because a record may be gone by then;
    // unit_from_id gives null for a unit that no longer exists.
    const UnitId last      = unit_to_id(riders[2]);
    CUnit*       sheltered = put(kSoldier, 44 * 32, 26 * 32, 0);
    ASSERT_NE(sheltered, nullptr);
    unit_load_into(sheltered, bunker);
    const UnitId kept = unit_to_id(sheltered);

    // The killing is followed by a few frames, since the units' own steps carry out the death and
    // settle the cargo.
    kill_unit(carrier);
    kill_unit(bunker);
    for (int frame = 0; frame < 4; ++frame) {
        step_units();
    }
    // Either result will do: the passenger may already be gone or still be in its dying phase.
    EXPECT_TRUE(unit_from_id(last) == nullptr || unit_is_dying(unit_from_id(last)))
        << "a carrier's passenger dies with it, in whichever slot";
    CUnit* survivor = unit_from_id(kept);
    ASSERT_NE(survivor, nullptr) << "a bunker's passenger is put beside it";
    EXPECT_FALSE(unit_is_dying(survivor));
    EXPECT_FALSE(survivor->status & kUnitInTransport);
    EXPECT_FALSE(survivor->sprite->flags & kSpriteHidden);
}

// The carrier itself survives here. The dead rider's id must leave slot 0, or the slot would stay
// taken.
TEST_F(Cargo, APassengerDyingInsideLeavesItsSlot) {
    CUnit* carrier = put(kCarrier, 20 * 32, 20 * 32, 0);
    CUnit* rider   = put(kSoldier, 22 * 32, 26 * 32, 0);
    ASSERT_TRUE(carrier != nullptr && rider != nullptr);
    unit_load_into(rider, carrier);
    kill_unit(rider);
    for (int frame = 0; frame < 4; ++frame) {
        step_units();
    }
    EXPECT_EQ(carrier->loaded_units[0], 0u);
    EXPECT_FALSE(transport_has_cargo(carrier));
}

TEST_F(Cargo, TheNearestSoundTransportIsChosen) {
    CUnit* soldier = put(kSoldier, 20 * 32, 20 * 32, 0);
    CUnit* near    = put(kCarrier, 24 * 32, 20 * 32, 0);
    CUnit* far     = put(kCarrier, 40 * 32, 20 * 32, 0);
    ASSERT_TRUE(soldier != nullptr && near != nullptr && far != nullptr);
    // The halt position counts in 1/256 of a pixel, so the pixel value is shifted: 640 becomes
    // 163840. It is set by hand because the soldier has not moved.
    soldier->halt_x = soldier->sprite->x << 8;
    soldier->halt_y = soldier->sprite->y << 8;
    CUnit* found    = nullptr;
    // One carrier is 128 pixels away and the other 640, both whole, so distance decides.
    EXPECT_TRUE(find_transport_for_unit(soldier, &found));
    EXPECT_EQ(found, near);

    near->hit_points = units_dat.hit_points[kCarrier] / 2;
    EXPECT_TRUE(find_transport_for_unit(soldier, &found));
    EXPECT_EQ(found, far) << "a transport below three quarters of its hit points is skipped";
    units_dat.shields_enabled[kCarrier] = 1;
    units_dat.shields[kCarrier]         = 20;
    // Current shields are kept in 1/256 steps and the table in whole points, so 20 << 8 is exactly
    // full. The hit points stay at half, which leaves the shields as the only reason to accept it.
    near->shields                       = 20 << 8;
    EXPECT_TRUE(find_transport_for_unit(soldier, &found));
    EXPECT_EQ(found, near) << "unless its shields are full";

    // The nearer carrier is still acceptable, so this shows that an approaching transport comes
    // before distance.
    far->order_target_unit = soldier;
    EXPECT_TRUE(find_transport_for_unit(soldier, &found));
    EXPECT_EQ(found, far) << "a transport already coming for the unit is taken at once";
}

TEST_F(Cargo, APassengerWalksAboardOnItsOrder) {
    CUnit* carrier = put(kCarrier, 20 * 32, 20 * 32, 0);
    CUnit* soldier = put(kSoldier, 26 * 32, 20 * 32, 0);
    ASSERT_TRUE(carrier != nullptr && soldier != nullptr);
    player_slots[0].type = 2;
    // Nothing is loaded by hand here: the boarding order has to bring the soldier across 192
    // pixels and load it, within 600 frames.
    order_unit_at_unit(soldier, 92, carrier);
    for (int frame = 0; frame < 600 && !(soldier->status & kUnitInTransport); ++frame) {
        step_units();
    }
    EXPECT_TRUE(soldier->status & kUnitInTransport);
    EXPECT_EQ(transport_cargo_unit(carrier, 0), soldier);
}

}  // namespace

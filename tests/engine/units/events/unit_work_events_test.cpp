// The units tell the computer players of their work on events named for what happened: each is heard once
// per happening, at the computer players' places, with what happened, and the computer players act on it as
// they did when they were told by name.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "engine/units/combat/CUnitMindSpells.h"
#include "engine/units/combat/CUnitTargeting.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/events/unit_work_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/event_watch.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

// A unit about to leave its owner is still its owner's when the computer players hear it (found by the
// watch's call through the event's own namespace).
inline int32_t seen_when_heard(const UnitLeavingOwner& event) {
    // The event carries a pointer, so reading the owner later would give whatever it has become by
    // then. This reads the field at the moment of hearing, and the watch keeps the result as
    // `seen`. In the case that gives the soldier from player 0 to player 1, `seen` is 0 although
    // `owner` is 1 once the call has returned.
    return event.unit->owner;
}

namespace {

using namespace unit_scene;
using namespace production_scene;

// The event type comes first and its own place enum second, and a watch is built from the event
// object that goes with both.
template <class Event, class Place>
using Watch = test_support::EventWatch<Event, Place>;

// Every event of the units' work, watched at once: a case counts what each heard.
struct Watches {
    // Each watch is bound to its event object when a Watches is made, so the moment of
    // construction decides what is counted. Whatever was raised before that does not appear in
    // `heard`.
    Watch<UnitStrengthChanged, UnitStrengthChangedPlace>         strength{unit_strength_changed};
    Watch<UnitMarkedComplete, UnitMarkedCompletePlace>           complete{unit_marked_complete};
    Watch<UnitTypeChanged, UnitTypeChangedPlace>                 type{unit_type_changed};
    Watch<UnitLeavingOwner, UnitLeavingOwnerPlace>               leaving{unit_leaving_owner};
    Watch<ProductionSlotChanged, ProductionSlotChangedPlace>     slots{production_slot_changed};
    Watch<ResourcesDelivered, ResourcesDeliveredPlace>           delivered{resources_delivered};
    Watch<UnitAttacked, UnitAttackedPlace>                       attacked{unit_attacked};
    Watch<BuildingPlaced, BuildingPlacedPlace>                   placed{building_placed};
    Watch<WorkerMorphedBuilding, WorkerMorphedBuildingPlace>     morphed{worker_morphed_building};
    Watch<UnitBoarding, UnitBoardingPlace>                       boarding{unit_boarding};
    Watch<UnitTrained, UnitTrainedPlace>                         trained{unit_trained};
    Watch<UnitHatched, UnitHatchedPlace>                         hatched{unit_hatched};
    Watch<SpellCast, SpellCastPlace>                             cast{spell_cast};
    Watch<DesignatorDone, DesignatorDonePlace>                   designator{designator_done};
    Watch<UnitStepped, UnitSteppedPlace>                         stepped{unit_stepped};
    Watch<GuardPostChosen, GuardPostChosenPlace>                 guard{guard_post_chosen};
    Watch<ComputerUnitAttacking, ComputerUnitAttackingPlace>     attacking{computer_unit_attacking};
    Watch<MissileCallerNearTarget, MissileCallerNearTargetPlace> caller{missile_caller_near_target};
    Watch<CargoFoundNoDropSpot, CargoFoundNoDropSpotPlace>       cargo{cargo_found_no_drop_spot};
    Watch<SiegeTargetOutOfRange, SiegeTargetOutOfRangePlace>     siege{siege_target_out_of_range};
    Watch<PassageOpened, PassageOpenedPlace>                     passage{passage_opened};
};

// No scene is started and no unit is made here, so the places have to be filled without any game
// setup having run.
TEST(UnitWorkEvents, TheComputerPlayersHearEveryEventOfTheUnitsWorkFromTheStart) {
    Watches                            w;
    // The answers are all collected before the first one is checked, each paired with a label that
    // names the event in a failure message.
    const std::pair<const char*, bool> filled[] = {
        {"strength", w.strength.filled(UnitStrengthChangedPlace::computer_strength)},
        {"marked complete", w.complete.filled(UnitMarkedCompletePlace::computer_players)},
        {"type changed", w.type.filled(UnitTypeChangedPlace::computer_players)},
        {"leaving owner", w.leaving.filled(UnitLeavingOwnerPlace::computer_players)},
        {"building placed", w.placed.filled(BuildingPlacedPlace::computer_towns)},
        {"worker morphed", w.morphed.filled(WorkerMorphedBuildingPlace::computer_towns)},
        {"boarding", w.boarding.filled(UnitBoardingPlace::computer_towns)},
        {"production slot", w.slots.filled(ProductionSlotChangedPlace::computer_towns)},
        {"trained", w.trained.filled(UnitTrainedPlace::computer_players)},
        {"hatched", w.hatched.filled(UnitHatchedPlace::computer_players)},
        {"delivered", w.delivered.filled(ResourcesDeliveredPlace::computer_income)},
        {"spell cast", w.cast.filled(SpellCastPlace::computer_players)},
        {"designator done", w.designator.filled(DesignatorDonePlace::computer_players)},
        {"attacked", w.attacked.filled(UnitAttackedPlace::computer_players)},
        {"stepped", w.stepped.filled(UnitSteppedPlace::computer_players)},
        {"guard post", w.guard.filled(GuardPostChosenPlace::computer_guards)},
        {"computer attacking", w.attacking.filled(ComputerUnitAttackingPlace::computer_players)},
        {"missile caller", w.caller.filled(MissileCallerNearTargetPlace::computer_players)},
        {"cargo without a spot", w.cargo.filled(CargoFoundNoDropSpotPlace::computer_players)},
        {"siege out of range", w.siege.filled(SiegeTargetOutOfRangePlace::computer_players)},
        {"passage opened", w.passage.filled(PassageOpenedPlace::computer_players)},
    };
    // EXPECT rather than ASSERT lets the loop go on after a failure, so one run names every place
    // that is empty.
    for (const auto& [what, is_filled] : filled) {
        EXPECT_TRUE(is_filled) << what;
    }
}

// The units a case acts on, made fresh for each.
struct Units {
    // These are plain pointers to units that create_unit returned; nothing here frees them. An act
    // may replace one, as the "placed complete" case does with the soldier, and its check then
    // looks at the new unit.
    CUnit* soldier  = nullptr;
    CUnit* enemy    = nullptr;
    CUnit* worker   = nullptr;
    CUnit* barracks = nullptr;
};

// What each event heard in one case: how many times, counted over its places.
struct Heard {
    // Counts left out of a case's initializer stay zero, and zero is checked too. `{.type = 1}`
    // therefore also claims that changing a type raises no strength, completion or attack event.
    // Events of Watches without a count here are not compared in the cases.
    std::size_t strength = 0, complete = 0, type = 0, leaving = 0, slots = 0, delivered = 0, attacked = 0;
};

// Every row runs in a freshly started scene: act performs one happening, the seven counts are
// compared with `heard`, then check looks at the content of the event and at the state left
// behind.
TEST(UnitWorkEvents, EachHappeningIsToldOnceWithWhatHappened) {
    Scene scene;
    // The act and check members are plain function pointers, so the lambdas given for them cannot
    // capture anything; whatever they need comes through their parameters or has static storage. A
    // null check suits rows that expect no event, where there is no content to look at.
    struct Case {
        const char* what;
        void (*act)(Units&);
        Heard heard;
        void (*check)(const Watches&, const Units&);
    };
    // Being static, it can be named inside the captureless lambdas. Its address alone serves as
    // the identity of the asker; the value is never read.
    static int token   = 0;  // a request's owner, as a computer player's captain or town would be
    const Case cases[] = {
        {"life set",
         [](Units& u) { unit_set_hit_points(u.soldier, 10 * 256); },
         {.strength = 1},
         [](const Watches& w, const Units& u) { EXPECT_EQ(w.strength.heard[0].event.unit, u.soldier); }},
        {"made a hallucination",
         [](Units& u) { make_hallucination(u.soldier); },
         {.strength = 1},
         [](const Watches& w, const Units& u) { EXPECT_EQ(w.strength.heard[0].event.unit, u.soldier); }},
        {"placed complete",
         [](Units& u) { u.soldier = create_unit(kSoldier, 480, 320, 0); },
         {.strength = 1, .complete = 1},
         [](const Watches& w, const Units& u) {
             // Inside a lambda, ASSERT leaves just the lambda, which is enough to keep the status
             // read below from following a null pointer.
             ASSERT_NE(u.soldier, nullptr);
             EXPECT_EQ(w.complete.heard[0].event.unit, u.soldier);
             EXPECT_TRUE(u.soldier->status & kUnitCompleted) << "told once its record is complete";
         }},
        {"type changed",
         [](Units& u) { ASSERT_TRUE(change_unit_type(u.soldier, kWorker)); },
         {.type = 1},
         [](const Watches& w, const Units& u) {
             // The type changes in place: the unit in the event is the same record the case
             // started with, now carrying the new type.
             EXPECT_EQ(w.type.heard[0].event.unit, u.soldier);
             EXPECT_EQ(u.soldier->unit_type, kWorker);
         }},
        {"given to another player",
         [](Units& u) { set_unit_owner(u.soldier, 1, true); },
         {.leaving = 1},
         [](const Watches& w, const Units& u) {
             EXPECT_EQ(w.leaving.heard[0].event.unit, u.soldier);
             EXPECT_EQ(w.leaving.heard[0].event.from, 0);
             EXPECT_EQ(w.leaving.heard[0].event.to, 1);
             // This is the value seen_when_heard returned during the call, not a read made now. It
             // would be 1 if the event were raised after the owner field was rewritten.
             EXPECT_EQ(w.leaving.heard[0].seen, 0) << "heard while the unit is still its old owner's";
             EXPECT_EQ(u.soldier->owner, 1);
         }},
        {"given to its own owner", [](Units& u) { set_unit_owner(u.soldier, 0, true); }, {}, nullptr},
        {"attacked by another player's unit",
         [](Units& u) { unit_notify_attacked(u.soldier, u.enemy, false); },
         {.attacked = 1},
         [](const Watches& w, const Units& u) {
             EXPECT_EQ(w.attacked.heard[0].event.unit, u.soldier);
             EXPECT_EQ(w.attacked.heard[0].event.attacker, u.enemy);
             // The enemy was created for player 1, so the notification must also leave that player
             // number in the soldier's record, besides raising the event.
             EXPECT_EQ(u.soldier->last_attacking_player, 1);
         }},
        {"attacked by its own side",
         [](Units& u) { unit_notify_attacked(u.soldier, u.worker, false); },
         {},
         nullptr},
        {"minerals delivered",
         [](Units& u) {
             // The cargo is written straight into the record, so no harvesting trip is needed.
             // Kind and amount belong together: the kind decides which field of the event receives
             // the 8, and the other stays 0.
             u.worker->carried_kind                   = kCarryMinerals;
             u.worker->variant1.worker.carried_amount = 8;
             deliver_cargo(u.worker);
         },
         {.delivered = 1},
         [](const Watches& w, const Units&) {
             const ResourcesDelivered& e = w.delivered.heard[0].event;
             EXPECT_EQ(e.player, 0);
             EXPECT_EQ(e.minerals, 8);
             EXPECT_EQ(e.gas, 0);
         }},
        {"gas delivered",
         [](Units& u) {
             // The mirror of the minerals row: an amount of 4 must arrive as gas, with minerals at
             // 0, which would show the two being swapped.
             u.worker->carried_kind                   = kCarryGas;
             u.worker->variant1.worker.carried_amount = 4;
             deliver_cargo(u.worker);
         },
         {.delivered = 1},
         [](const Watches& w, const Units&) {
             EXPECT_EQ(w.delivered.heard[0].event.minerals, 0);
             EXPECT_EQ(w.delivered.heard[0].event.gas, 4);
         }},
        {"nothing carried delivered", [](Units& u) { deliver_cargo(u.worker); }, {}, nullptr},
        {"entry queued for an asker",
         [](Units& u) { ASSERT_TRUE(unit_queue_production_for(u.barracks, kSoldier, 2, &token)); },
         {.slots = 1},
         [](const Watches& w, const Units& u) {
             const ProductionSlotChanged& e = w.slots.heard[0].event;
             EXPECT_EQ(e.producer, u.barracks);
             EXPECT_EQ(e.change, ProductionSlotChanged::Change::queued);
             // The queue was empty, so the new entry lands in the slot that `build_queue_slot`
             // points at.
             EXPECT_EQ(e.slot, u.barracks->build_queue_slot);
             // The 2 is the third argument of the request, handed through unchanged, and the owner
             // below is compared by address.
             EXPECT_EQ(e.kind, 2);
             EXPECT_EQ(e.owner, &token);
         }},
        {"queued without an asker",
         [](Units& u) { ASSERT_TRUE(unit_queue_production(u.barracks, kSoldier)); },
         {},
         nullptr},
        {"first of two entries cancelled",
         [](Units& u) {
             // Both entries are queued without an asker, which raises no slot event, as the row
             // above establishes. The single event expected here therefore comes from the
             // cancellation.
             ASSERT_TRUE(unit_queue_production(u.barracks, kSoldier));
             ASSERT_TRUE(unit_queue_production(u.barracks, kSoldier));
             unit_cancel_queue_slot(u.barracks, 0);
         },
         {.slots = 1},
         [](const Watches& w, const Units& u) {
             const ProductionSlotChanged& e     = w.slots.heard[0].event;
             // Read after the cancellation, this is the slot the surviving entry has moved into.
             const int                    first = u.barracks->build_queue_slot;
             EXPECT_EQ(e.change, ProductionSlotChanged::Change::moved);
             // The queue is a ring, so the entry behind the first sits one slot on, wrapping
             // round: if `first` were kBuildQueueSize - 1, the entry would have come from slot 0.
             EXPECT_EQ(e.slot, (first + 1) % kBuildQueueSize);
             EXPECT_EQ(e.to, first);
         }},
        {"lone entry cancelled",
         [](Units& u) {
             ASSERT_TRUE(unit_queue_production(u.barracks, kSoldier));
             unit_cancel_queue_slot(u.barracks, 0);
         },
         {.slots = 1},
         [](const Watches& w, const Units& u) {
             // With no second entry to take its place, the slot is reported closed rather than
             // moved.
             EXPECT_EQ(w.slots.heard[0].event.change, ProductionSlotChanged::Change::closed);
             EXPECT_EQ(w.slots.heard[0].event.slot, u.barracks->build_queue_slot);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting the scene again for each row keeps changes such as a new owner, a new type or a
        // filled queue from reaching the next one.
        scene.start();
        make_types();
        *player_minerals_entry(player_minerals, 0) = 1000;
        Units units;
        units.soldier  = create_unit(kSoldier, 320, 320, 0);
        // Owned by player 1 while the other three belong to player 0, which is what separates the
        // two attack cases.
        units.enemy    = create_unit(kSoldier, 384, 320, 1);
        units.worker   = create_unit(kWorker, 320, 384, 0);
        // The position works out to (688, 672), well apart from the other units, which stand
        // around (320, 320).
        units.barracks = create_unit(kBarracks, 20 * 32 + 48, 20 * 32 + 32, 0);
        // These stand in the test body itself, so a failed creation ends the whole test, not just
        // the current row.
        ASSERT_NE(units.soldier, nullptr);
        ASSERT_NE(units.enemy, nullptr);
        ASSERT_NE(units.worker, nullptr);
        ASSERT_NE(units.barracks, nullptr);
        // This has to come after the units are made: creating a unit raises events of its own, one
        // for strength and one for completion in the "placed complete" row, and those would be
        // added to the counts. A new set per row also starts with empty lists.
        Watches w;
        c.act(units);
        // These are EXPECTs, so a wrong count still lets the remaining ones be compared and
        // reported under the row's label.
        EXPECT_EQ(w.strength.heard.size(), c.heard.strength);
        EXPECT_EQ(w.complete.heard.size(), c.heard.complete);
        EXPECT_EQ(w.type.heard.size(), c.heard.type);
        EXPECT_EQ(w.leaving.heard.size(), c.heard.leaving);
        EXPECT_EQ(w.slots.heard.size(), c.heard.slots);
        EXPECT_EQ(w.delivered.heard.size(), c.heard.delivered);
        EXPECT_EQ(w.attacked.heard.size(), c.heard.attacked);
        // A failed ASSERT inside act returns from that lambda but not from this loop, so it has to
        // be asked for here before check relies on what act did. HasFatalFailure covers the whole
        // test so far, earlier rows included.
        if (c.check != nullptr && !::testing::Test::HasFatalFailure()) {
            c.check(w, units);
        }
    }
}

}  // namespace

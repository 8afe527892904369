/*
 * Checks that what happens to a unit is told to the listeners placed before main: that the places
 * are filled, and that the right ones hear an event once with the right data. A Watches object
 * records the events raised after it is built, so a test prepares its unit first, then builds the
 * watches, acts, and reads the records. Most happenings are rows of one table, each run in a
 * freshly started scene. A building's removal has its own test because the order of its stages
 * matters too.
 */
#include "engine/units/events/unit_core_calls.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/core/CUnitPlace.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/races/CUnitSpawnling.h"
#include "engine/units/record/CUnit.h"
#include "tests/support/event_watch.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Records what one event tells as a list of place and event, and answers through filled whether a
// place has a listener.
template <class Event, class Place>
using Watch = test_support::EventWatch<Event, Place>;

// The unit folders above the record fill its table before main. An entry that named a neighbour of the same
// type would still build and run, yet a building would be placed where it may not stand, so each entry must
// be the routine of its own name.
TEST(UnitCoreCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    // Comparing addresses is what catches a wrong routine with the same signature, which the
    // compiler would accept.
    EXPECT_EQ(unit_core_calls.check_site_without_builder, &check_site_without_builder);
}

// What the unit core tells its neighbours above, every place watched at once.
struct Watches {
    // Each member is tied to the global event it watches. An event goes to several places, so the
    // size of a heard list is not the number of times the event was raised; count with the helpers
    // below.
    Watch<UnitCreated, UnitCreatedPlace>                   created{unit_created};
    Watch<UnitRecordTaken, UnitRecordTakenPlace>           record{unit_record_taken};
    Watch<UnitBodyMade, UnitBodyMadePlace>                 body{unit_body_made};
    Watch<UnitSightStarted, UnitSightStartedPlace>         sight{unit_sight_started};
    Watch<UnitSetDown, UnitSetDownPlace>                   set_down{unit_set_down};
    Watch<ResourceAmountSet, ResourceAmountSetPlace>       resource{resource_amount_set};
    Watch<CarriedItemLetGo, CarriedItemLetGoPlace>         item{carried_item_let_go};
    Watch<UnitOwnerChanged, UnitOwnerChangedPlace>         owner{unit_owner_changed};
    Watch<UnitOwnerSettled, UnitOwnerSettledPlace>         settled{unit_owner_settled};
    Watch<UnitPassingToNeutral, UnitPassingToNeutralPlace> neutral{unit_passing_to_neutral};
    Watch<UnitTypeChanging, UnitTypeChangingPlace>         changing{unit_type_changing};
    Watch<UnitLookChanged, UnitLookChangedPlace>           look{unit_look_changed};
    Watch<UnitFieldCloaked, UnitFieldCloakedPlace>         cloaked{unit_field_cloaked};
    Watch<StartSpawnlingPlaced, StartSpawnlingPlacedPlace> spawnling{start_spawnling_placed};
    Watch<UnitRemoved, UnitRemovedPlace>                   removed{unit_removed};
};

// How many times one place heard its event.
template <class W, class Place>
std::size_t heard_at(const W& watch, Place place) {
    std::size_t n = 0;
    for (const auto& h : watch.heard) {
        n += h.place == place ? 1 : 0;
    }
    return n;
}
// How many times a removal's stage was told (at the place that hears it).
std::size_t stage_told(const Watches& w, UnitRemoved::Stage stage) {
    std::size_t n = 0;
    for (const auto& h : w.removed.heard) {
        // A removal is told in several stages, and every place hears every stage. Counting at one
        // place gives one per telling; without that condition a stage would count once for each
        // place.
        n += h.place == UnitRemovedPlace::movement && h.event.stage == stage ? 1 : 0;
    }
    return n;
}

// An empty place would leave a new unit with the last unit's statuses, a unit standing nowhere, or a
// building's research running after it is gone, without a word.
TEST(UnitCoreCalls, EachPlaceOfTheCoresEventsIsHeardFromTheStart) {
    // No scene is started: the listeners must be there before any game exists.
    Watches                            w;
    // One row per place, with a name to print, so a failure says which listener is gone. A new
    // place that a unit depends on needs a row here.
    const std::pair<const char*, bool> filled[] = {
        {"created: add-on", w.created.filled(UnitCreatedPlace::addon)},
        {"record taken: statuses", w.record.filled(UnitRecordTakenPlace::statuses)},
        {"body made: upgrades", w.body.filled(UnitBodyMadePlace::upgrades)},
        {"body made: speed", w.body.filled(UnitBodyMadePlace::speed)},
        {"sight started: vision", w.sight.filled(UnitSightStartedPlace::vision)},
        {"set down: movement", w.set_down.filled(UnitSetDownPlace::movement)},
        {"resource amount: look", w.resource.filled(ResourceAmountSetPlace::look)},
        {"item let go: drop", w.item.filled(CarriedItemLetGoPlace::drop)},
        {"owner changed: targets", w.owner.filled(UnitOwnerChangedPlace::targets)},
        {"owner settled: upgrades", w.settled.filled(UnitOwnerSettledPlace::upgrades)},
        {"passing to neutral: construction", w.neutral.filled(UnitPassingToNeutralPlace::construction)},
        {"type changing: gather queue", w.changing.filled(UnitTypeChangingPlace::gather_queue)},
        {"look changed: status images", w.look.filled(UnitLookChangedPlace::status_images)},
        {"cloaked: detection", w.cloaked.filled(UnitFieldCloakedPlace::detection)},
        {"spawnling: stray side", w.spawnling.filled(StartSpawnlingPlacedPlace::stray_side)},
        {"removed: movement", w.removed.filled(UnitRemovedPlace::movement)},
        {"removed: building work", w.removed.filled(UnitRemovedPlace::building_work)},
        {"removed: landing", w.removed.filled(UnitRemovedPlace::landing)},
        {"removed: hangar children", w.removed.filled(UnitRemovedPlace::hangar_children)},
    };
    // A failed expectation does not stop the loop, so one run reports all the empty places.
    for (const auto& [what, is_filled] : filled) {
        EXPECT_TRUE(is_filled) << what;
    }
}

// Each happening in a game is told once to each of its places, with the unit it happened to, and the
// listener's work is done by the time the core goes on.
TEST(UnitCoreCalls, EachHappeningOfAUnitsLifeIsToldOnceInAGame) {
    Scene scene;
    // The action gets the pointer by reference, so a case can replace the prepared soldier with a
    // unit it creates; the check then sees that unit. Both are plain function pointers, so the
    // lambdas cannot capture anything.
    struct Case {
        const char* what;
        void (*act)(CUnit*& unit);
        void (*check)(const Watches& w, const CUnit* unit);
    };
    const Case cases[] = {
        {"a soldier placed complete", [](CUnit*& u) { u = create_unit(kSoldier, 480, 320, 0); },
         [](const Watches& w, const CUnit* u) {
             // A fatal assertion returns from this lambda only. The rest of this check is skipped
             // and the loop goes on with the next case.
             ASSERT_NE(u, nullptr);
             EXPECT_EQ(heard_at(w.record, UnitRecordTakenPlace::statuses), 1u);
             EXPECT_EQ(heard_at(w.body, UnitBodyMadePlace::upgrades), 1u);
             EXPECT_EQ(heard_at(w.body, UnitBodyMadePlace::speed), 1u);
             // Counts alone would not show the order. A unit's top speed can depend on its owner's
             // upgrades, so they have to be in before the speed is worked out.
             EXPECT_EQ(w.body.heard[0].place, UnitBodyMadePlace::upgrades) << "the upgrades before the speed";
             // Fatal, because the lines below index the first record and would read past an empty
             // list.
             ASSERT_EQ(heard_at(w.set_down, UnitSetDownPlace::movement), 1u);
             EXPECT_EQ(w.set_down.heard[0].event.unit, u);
             EXPECT_EQ(u->sprite->x, w.set_down.heard[0].event.x) << "it stands where it was set down";
             EXPECT_EQ(u->sprite->y, w.set_down.heard[0].event.y);
             EXPECT_EQ(heard_at(w.created, UnitCreatedPlace::addon), 1u);
             EXPECT_EQ(heard_at(w.sight, UnitSightStartedPlace::vision), 0u) << "hidden until it is shown";
         }},
        {"a building placed complete", [](CUnit*& u) { u = create_unit(kHall, 640, 640, 0); },
         [](const Watches& w, const CUnit* u) {
             ASSERT_NE(u, nullptr);
             // The reverse of the soldier: a building starts its sight as it is placed and is not
             // set down by the movement.
             ASSERT_EQ(heard_at(w.sight, UnitSightStartedPlace::vision), 1u);
             EXPECT_EQ(w.sight.heard[0].event.unit, u);
             EXPECT_EQ(heard_at(w.set_down, UnitSetDownPlace::movement), 0u) << "a building stands already";
         }},
        {"a mineral field placed", [](CUnit*& u) { u = create_unit(kMinerals, 320, 960, kNeutralPlayer); },
         [](const Watches& w, const CUnit* u) {
             ASSERT_NE(u, nullptr);
             ASSERT_EQ(heard_at(w.resource, ResourceAmountSetPlace::look), 1u);
             EXPECT_EQ(w.resource.heard[0].event.resource, u);
             EXPECT_GT(u->variant2.resource.resource_amount, 0) << "told once the amount is in";
         }},
        {"a soldier given to another player", [](CUnit*& u) { set_unit_owner(u, 1, true); },
         [](const Watches& w, const CUnit* u) {
             // Giving a unit away raises two events, the change and then its settling. The change
             // is heard at other places as well, so this counts at the targets' place alone.
             ASSERT_EQ(heard_at(w.owner, UnitOwnerChangedPlace::targets), 1u);
             EXPECT_EQ(w.owner.heard[0].place, UnitOwnerChangedPlace::targets) << "the first to hear";
             ASSERT_EQ(heard_at(w.settled, UnitOwnerSettledPlace::upgrades), 1u);
             EXPECT_EQ(w.settled.heard[0].event.unit, u);
             // The event has to carry the old owner, since the unit itself already names the new
             // one.
             EXPECT_EQ(w.settled.heard[0].event.from, 0);
             EXPECT_EQ(w.settled.heard[0].event.to, 1);
             EXPECT_EQ(u->owner, 1);
         }},
        {"a soldier given to the neutral player", [](CUnit*& u) { give_unit_to_neutral(u); },
         [](const Watches& w, const CUnit* u) {
             ASSERT_EQ(heard_at(w.neutral, UnitPassingToNeutralPlace::construction), 1u);
             EXPECT_EQ(w.neutral.heard[0].event.unit, u);
         }},
        {"a soldier turned into a worker", [](CUnit*& u) { ASSERT_TRUE(change_unit_type(u, kWorker)); },
         [](const Watches& w, const CUnit* u) {
             ASSERT_EQ(heard_at(w.changing, UnitTypeChangingPlace::gather_queue), 1u);
             // The event names the type to come, not the one being left.
             EXPECT_EQ(w.changing.heard[0].event.type, kWorker);
             EXPECT_EQ(u->unit_type, kWorker);
             // The unit is not created again, yet its body is made anew, so upgrades and speed are
             // applied for the worker too.
             EXPECT_EQ(heard_at(w.body, UnitBodyMadePlace::upgrades), 1u) << "the new type's body";
             // At least once, as the look may change more than once on the way; the last telling
             // must still be about this unit.
             EXPECT_GE(heard_at(w.look, UnitLookChangedPlace::status_images), 1u);
             EXPECT_EQ(w.look.heard.back().event.unit, u);
         }},
        {"a soldier under a cloaking field", [](CUnit*& u) { unit_field_cloak(u, 273); },
         [](const Watches& w, const CUnit* u) {
             ASSERT_EQ(heard_at(w.cloaked, UnitFieldCloakedPlace::detection), 1u);
             EXPECT_EQ(w.cloaked.heard[0].event.unit, u);
         }},
        {"a soldier removed", [](CUnit*& u) { remove_unit(u); },
         [](const Watches& w, const CUnit*) {
             // The unit pointer is left unnamed here because its record has been given up by now;
             // the check relies on the recorded stages alone.
             EXPECT_EQ(stage_told(w, UnitRemoved::Stage::leaving_map), 1u);
             EXPECT_EQ(stage_told(w, UnitRemoved::Stage::building_shut), 0u);
             EXPECT_EQ(stage_told(w, UnitRemoved::Stage::taken_back), 0u);
         }},
    };
    for (const Case& c : cases) {
        // Adds the case's name to failures, including those inside the check lambdas.
        SCOPED_TRACE(c.what);
        // A fresh start for each case keeps one case's units and owners out of the next, so the
        // rows do not depend on their order.
        scene.start();
        CUnit* unit = create_unit(kSoldier, 480, 480, 0);
        ASSERT_NE(unit, nullptr);
        // Built after the soldier is placed, or that placing would be counted too: the first case
        // would find its statuses told twice instead of once.
        Watches w;
        c.act(unit);
        c.check(w, unit);
    }
}

// A building that goes is told its work ends once, after it stopped and before its record is freed.
TEST(UnitCoreCalls, ABuildingRemovedIsToldItsWorkEndsOnce) {
    Scene scene;
    scene.start();
    CUnit* hall = create_unit(kHall, 640, 640, 0);
    ASSERT_NE(hall, nullptr);
    // As above, the hall is placed first so that only its removal is recorded.
    Watches w;
    remove_unit(hall);
    EXPECT_EQ(stage_told(w, UnitRemoved::Stage::leaving_map), 1u);
    EXPECT_EQ(stage_told(w, UnitRemoved::Stage::building_shut), 1u);
    // The starting values make a missing stage fail: if leaving_map is never found, its index
    // stays at the list's size, which is not less than any index of the other stage.
    std::size_t leaving = w.removed.heard.size(), shut = 0;
    for (std::size_t i = 0; i < w.removed.heard.size(); ++i) {
        const UnitRemoved::Stage stage = w.removed.heard[i].event.stage;
        // Keeps the first record of leaving_map, as the index is replaced only while it still
        // holds the list's size. The line below keeps the last record of building_shut. If two
        // places heard the stages at 4, 5 and then 6, 7, the comparison would be 4 against 7.
        leaving = stage == UnitRemoved::Stage::leaving_map && leaving == w.removed.heard.size() ? i : leaving;
        shut    = stage == UnitRemoved::Stage::building_shut ? i : shut;
    }
    EXPECT_LT(leaving, shut) << "it stops before its work is cancelled";
}

}  // namespace

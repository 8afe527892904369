/*
 * Places a few units on a small map, gives them orders by number, runs whole frames of the unit
 * step and the bullet step, and then reads the outcome back from the unit records. The fixture
 * first copies the soldier's data onto the type numbers the tests need, so a scene differs from a
 * plain soldier just in what is set afterwards and in rules the engine ties to the number. Many
 * orders wait for a signal from the unit's animation script; the tests raise those bits in
 * `order_signal` by hand, which lets them check both that the order waits and that it then goes
 * on. Unit data, map flags and player stocks are global tables, so a test that bends them for one
 * case either puts them back or relies on the fixture's setup.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/game_setup.h"
#include "engine/game/victory.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitAttackOrders.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitHangar.h"
#include "engine/units/combat/CUnitMissile.h"
#include "engine/units/core/CUnitDeath.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/economy/CUnitWorkerCargo.h"
#include "engine/units/events/unit_notice_events.h"
#include "engine/units/events/unit_work_events.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/orders/CUnitDoodads.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "tests/support/event_watch.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using fight_scene::load_fight_data;
using fight_scene::place;

// Type numbers that index `units_dat`. `SetUp` fills the ten of them from the soldier, so a new
// constant here must also join the list there, or its row keeps whatever the scene loaded for it.
constexpr int kCarrier  = 72;
constexpr int kChild    = 73;
constexpr int kLauncher = 81;
constexpr int kShell    = 85;
constexpr int kDoor     = 205;
constexpr int kTrap     = 209;
constexpr int kCritter  = 89;
constexpr int kHopper   = 94;  // the critter that walks long legs
constexpr int kFlag     = 215;
constexpr int kSilo     = 108;

// A type of our own shaped like the scene's soldier: its picture, box, speed and orders.
void clone_type(int type, int from, uint32_t extra_flags = 0) {
    units_dat.flingy[type]               = units_dat.flingy[from];
    // The copy stands alone: even when the source type has a turret, units of the new type get
    // none.
    units_dat.subunit[type]              = kNoUnitType;
    // The building bit is taken out before `extra_flags` goes in, so the copy is a mobile unit
    // unless the caller hands that bit back explicitly.
    units_dat.flags[type]                = (units_dat.flags[from] & ~kTypeBuilding) | extra_flags;
    units_dat.hit_points[type]           = units_dat.hit_points[from];
    units_dat.shields[type]              = 0;
    units_dat.elevation[type]            = 4;
    units_dat.bounds[type]               = units_dat.bounds[from];
    units_dat_placement_box[type]        = units_dat_placement_box[from];
    units_dat.editor_flags[type]         = 0x2;
    units_dat.group_flags[type]          = units_dat.group_flags[from];
    units_dat.sight_range[type]          = 7;
    units_dat.target_range[type]         = units_dat.target_range[from];
    units_dat.size[type]                 = 1;
    // An idle copy does nothing, where the soldier falls back to `fight_scene::kGuard`. This keeps
    // doors, silos and hangar children from starting orders of their own while a test watches
    // another one.
    units_dat.idle_order[type]           = kOrderNothing;
    units_dat.return_to_idle_order[type] = kOrderNothing;
    units_dat.attack_unit_order[type]    = units_dat.attack_unit_order[from];
    units_dat.ground_weapon[type]        = units_dat.ground_weapon[from];
    units_dat.air_weapon[type]           = units_dat.air_weapon[from];
    // Short enough for a test to sit through: the training test runs 1 and then 40 frames, which
    // covers a build time of 30 with some to spare.
    units_dat.build_time[type]           = 30;
}

// Counts by walking the active list. Tests take the number before an event and compare afterwards,
// because other effects may already be on the map.
int active_thingies() {
    int n = 0;
    for (CThingy* t = thingy_table.active_list.head; t != nullptr; t = t->next) {
        ++n;
    }
    return n;
}

// Shared scene for the tests. The order inside `SetUp` matters: the scene and the fight data have
// to be loaded before types are copied from the soldier, and the single values are changed last,
// since `clone_type` overwrites flags, hit points and shields.
struct WorldOrders : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        scene.start();
        // One word per tile of a 64 by 64 map. With the words at zero no tile is hidden; the test
        // of the obscured order sets bit 0x1 on one tile to hide it from player 0.
        map_tile_flags.assign(64 * 64, 0);
        reset_bullets();
        reset_shared_vision();
        // A failed load ends `SetUp` here and gtest then skips the test body, so no test runs on
        // missing data. `TearDown` still runs.
        ASSERT_TRUE(load_fight_data());
        reset_thingies();
        for (int t : {kCarrier, kChild, kLauncher, kShell, kDoor, kTrap, kCritter, kHopper, kFlag, kSilo}) {
             clone_type(t, kSoldier);
        }
        units_dat.flags[kCarrier] |= kTypeFlyer;
        units_dat.flags[kChild] |= kTypeFlyer;
        // Hit points are stored in 256ths, so this is 100 whole points. The shields below are
        // given in whole points, and a unit's record holds them in 256ths: 40 here is read back as
        // 40 * 256 in the carrier test.
        units_dat.hit_points[kChild] = 100 * 256;
        units_dat.shields[kChild]    = 40;
        sprites_dat.image[374]       = 0;
    }
    void TearDown() override { release_bullet_table(); }
    // One count is one game frame: the units move first and the bullets after them, so a shot
    // fired in a frame is already stepped in that same frame.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            step_units();
            step_bullets();
        }
    }
    // A finished child in the parent's hangar with the given whole hit points.
    CUnit* child_inside(CUnit* parent, int type, int hit_points) {
        CUnit* c = create_unit(type, parent->sprite->x, parent->sprite->y, parent->owner);
        EXPECT_NE(c, nullptr);
        finish_unit(c);
        hangar_add_child(parent, c);
        // Set last, so that the wanted value stands whatever creating and finishing the unit gave
        // it. The argument is in whole points, the record in 256ths.
        c->hit_points = hit_points * 256;
        return c;
    }
};

//======================================================================================================
// hangars
//======================================================================================================
TEST_F(WorldOrders, ALaunchTakesTheLastChildHealthierThanTheFirstAndNeverAWeakCarrierChild) {
    struct Case {
        std::vector<int> hit_points;  // from the head of the inside list
        int              launched;    // index into hit_points, -1 none
    };
    // The choice starts at the head of the list, and each later child is compared with that first
    // one, not with the best found so far. For 60, 80, 70 the 80 replaces the 60 and then the 70
    // does too, as 70 > 60, so index 2 flies although index 1 is healthier. A running maximum
    // would give index 1 and fail here.
    const Case cases[] = {
        {{80, 60, 70}, 0},
        {{60, 80, 70}, 2},  // both beat the first's 60: the last of them wins
        {{40, 100, 100}, 2},
        {{45, 30, 20}, -1},  // the choice stays on the weak first child: nothing flies
    };
    for (const Case& c : cases) {
        CUnit*              parent = place(kCarrier, 600, 400, 0);
        std::vector<CUnit*> children(c.hit_points.size());
        // Children are pushed at the head, so the last one added heads the list.
        for (size_t i = c.hit_points.size(); i-- > 0;) {
            // The loop tests `i` and then lowers it, so for three children the body sees 2, 1, 0
            // and the unsigned index is never used below zero. `children` thus has the same order
            // as the inside list.
            children[i] = child_inside(parent, kChild, c.hit_points[i]);
        }
        ASSERT_EQ(parent->variant1.hangar.inside_head, children[0]);
        CUnit* launched = hangar_launch_child(parent);
        if (c.launched < 0) {
            EXPECT_EQ(launched, nullptr);
            EXPECT_EQ(parent->variant1.hangar.inside_count, c.hit_points.size());
        } else {
            ASSERT_EQ(launched, children[c.launched]);
            EXPECT_EQ(parent->variant1.hangar.outside_head, launched);
            EXPECT_EQ(parent->variant1.hangar.inside_count, c.hit_points.size() - 1);
            EXPECT_EQ(parent->variant1.hangar.outside_count, 1);
            EXPECT_EQ(launched->variant1.hangar_child.outside, 1);
            EXPECT_FALSE(unit_sprite_hidden(launched));
        }
        // The next case places its carrier on the same spot, so this one is killed and given three
        // frames to go, along with the children it still holds.
        kill_unit(parent);
        steps(3);
    }
}

// Facing runs over 256 steps to the full circle, so 64 points right. The shell appears 25 pixels
// along that line, at 600 + 25 = 625 with y unchanged, and takes over the launcher's facing.
TEST_F(WorldOrders, ALauncherShellStartsAheadOfItsParentAlongItsFacing) {
    CUnit* parent  = place(kLauncher, 600, 400, 0);
    parent->facing = 64;  // right
    CUnit* shell   = child_inside(parent, kShell, 20);
    ASSERT_EQ(hangar_launch_child(parent), shell);
    EXPECT_EQ(shell->sprite->x, 625);
    EXPECT_EQ(shell->sprite->y, 400);
    EXPECT_EQ(shell->facing, 64);
}

TEST_F(WorldOrders, WhenTheParentDiesChildrenInsideDieAtOnceAndThoseOutsideSoon) {
    CUnit* parent = place(kCarrier, 600, 400, 0);
    CUnit* inside = child_inside(parent, kChild, 100);
    CUnit* out    = child_inside(parent, kChild, 100);
    // Both children have 100 points, so neither beats the head of the list. `out` was added last
    // and heads it, which is why it flies and `inside` stays.
    ASSERT_EQ(hangar_launch_child(parent), out);
    // The release is called directly on a living parent, so the effects below come from this call
    // alone and not from the rest of a death.
    hangar_release_children(parent);
    // The die order may still wait in the queue or may have become the current order already, so
    // the check reads the queue's head if there is one and the running order otherwise.
    EXPECT_EQ(inside->order_queue_head != nullptr ? inside->order_queue_head->order_id : inside->order_id,
              kOrderDie);
    EXPECT_EQ(out->variant1.hangar_child.parent, nullptr);
    // Tested as a range, since the exact time may differ from child to child. Both ends count as
    // valid.
    EXPECT_GE(out->death_timer, 15);
    EXPECT_LE(out->death_timer, 45);
    EXPECT_EQ(parent->variant1.hangar.outside_count, 0);

    // A shorter timer already running is kept; launcher shells outside are left alone.
    CUnit* launcher = place(kLauncher, 800, 400, 0);
    CUnit* shell    = child_inside(launcher, kShell, 20);
    ASSERT_EQ(hangar_launch_child(launcher), shell);
    hangar_release_children(launcher);
    EXPECT_EQ(shell->death_timer, 0);
    CUnit* parent2 = place(kCarrier, 600, 700, 0);
    CUnit* out2    = child_inside(parent2, kChild, 100);
    ASSERT_EQ(hangar_launch_child(parent2), out2);
    // Five frames lie below the 15 a release gives at least, so a timer that had been overwritten
    // would show at once.
    out2->death_timer = 5;
    hangar_release_children(parent2);
    EXPECT_EQ(out2->death_timer, 5);
}

// Follows secondary order 63 through its states: 2 while a child is being built, 3 when a carrier
// has nothing left to build and mends the children inside, 4 when a launcher has nothing to build.
// The finished slot is emptied and the slot index moves on from 0 to 1.
TEST_F(WorldOrders, TrainingBuildsQueuedChildrenThenCarriersRepairAndLaunchersRest) {
    CUnit* carrier            = place(kCarrier, 600, 400, 0);
    carrier->build_queue[0]   = kChild;
    carrier->build_queue[1]   = kNoUnitType;
    carrier->build_queue_slot = 0;
    unit_force_secondary_order(carrier, 63);
    steps(1);
    ASSERT_NE(carrier->current_build_unit, nullptr);
    EXPECT_EQ(carrier->secondary_order_state, 2);
    steps(40);
    EXPECT_EQ(carrier->variant1.hangar.inside_count, 1);
    EXPECT_EQ(carrier->build_queue[0], kNoUnitType);
    EXPECT_EQ(carrier->build_queue_slot, 1);
    EXPECT_EQ(carrier->secondary_order_state, 3) << "nothing more queued: the carrier repairs";
    CUnit* child = carrier->variant1.hangar.inside_head;
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->status & kUnitCompleted);
    EXPECT_TRUE(unit_sprite_hidden(child));
    child->hit_points = 50 * 256;
    // Four frames at 128 each make 512, which is two whole points: the child goes from 50 to 52.
    steps(4);
    EXPECT_EQ(child->hit_points, 50 * 256 + 4 * 128) << "half a point per frame";

    CUnit* launcher = place(kLauncher, 800, 400, 0);
    // With no entry naming a type, the launcher has nothing to train and goes to its resting state
    // within two frames.
    for (uint16_t& entry : launcher->build_queue) {
        entry = kNoUnitType;
    }
    unit_force_secondary_order(launcher, 63);
    steps(2);
    EXPECT_EQ(launcher->secondary_order_state, 4);
}

TEST_F(WorldOrders, ACarrierSendsAChildAtAnEnemyAndTheChildComesBackWhenRecalled) {
    CUnit* carrier = place(kCarrier, 600, 400, 0);
    child_inside(carrier, kChild, 100);
    CUnit* enemy      = place(kSoldier, 700, 400, 1);
    // Far more than the child can take off in 30 frames, so the enemy is still there as a target
    // when the orders are checked.
    enemy->hit_points = 5000 * 256;
    order_unit_at_unit(carrier, 53, enemy);
    steps(30);
    EXPECT_EQ(carrier->order_id, 56);
    ASSERT_EQ(carrier->variant1.hangar.outside_count, 1);
    CUnit* child = carrier->variant1.hangar.outside_head;
    // The carrier does not pass on its own order number: the child gets the attack order of its
    // own type, with the carrier's target.
    EXPECT_EQ(child->order_id, units_dat.attack_unit_order[kChild]);
    EXPECT_EQ(child->order_target_unit, enemy);
    EXPECT_EQ(child->shields, 40 * 256);

    kill_unit(enemy);
    steps(2);
    // The enemy is dead by now, so nothing keeps the child away. Order 52 turns into 50 on the
    // carrier, and the long run after it leaves the child time to fly back and be put inside
    // again, hidden.
    order_unit(carrier, 52);
    steps(10);
    EXPECT_EQ(carrier->order_id, 50);
    steps(400);
    EXPECT_EQ(carrier->variant1.hangar.outside_count, 0);
    EXPECT_EQ(carrier->variant1.hangar.inside_head, child);
    EXPECT_TRUE(unit_sprite_hidden(child));
}

TEST_F(WorldOrders, HitPointsStayWithinTheMaximumAndKillsClimbToTheCarrier) {
    CUnit* u = place(kSoldier, 600, 400, 0);
    unit_set_hit_points(u, 1000 * 256);
    EXPECT_EQ(u->hit_points, units_dat.hit_points[kSoldier]);
    unit_set_hit_points(u, 10 * 256);
    unit_add_hit_points(u, 256);
    EXPECT_EQ(u->hit_points, 11 * 256);

    CUnit* carrier      = place(kCarrier, 800, 400, 0);
    CUnit* child        = child_inside(carrier, kChild, 100);
    // The carrier's count already stands at 255. The credit must leave it there instead of
    // wrapping round to 0, while the child's own count still rises from 0 to 1.
    carrier->kill_count = 255;
    credit_kill_to_parent(child);
    EXPECT_EQ(child->kill_count, 1);
    EXPECT_EQ(carrier->kill_count, 255);

    // The call returns the bits as they were before the change, so the result shows none of them
    // although the record already carries both on the next line. A caller that wants the new state
    // has to read `status`.
    EXPECT_EQ(unit_set_cloak_bits(u, 3) & kUnitCloakBits, 0u);
    EXPECT_EQ(u->status & kUnitCloakBits, kUnitCloakBits);
    // Cleared so that the next check proves `unit_cloak_now` sets the bits by itself and does not
    // just find them left over.
    unit_set_cloak_bits(u, 0);
    unit_cloak_now(u);
    EXPECT_EQ(u->status & kUnitCloakBits, kUnitCloakBits);
    EXPECT_EQ(u->secondary_order_id, 109);
    EXPECT_EQ(u->visibility, 0x80000000u);
}

//======================================================================================================
// doodads, traps, doors, critters
//======================================================================================================
TEST_F(WorldOrders, ADisabledDoorOpensAndPassesAndAnEnabledOneCloses) {
    // Walks the door through a full round. A request only starts the matching order, 168 to open
    // or 169 to close; the order then waits for the animation's signal before it changes whether
    // the door blocks the ground. The elevation follows the same way, 1 for the open door and back
    // to the type's own 4 when it is closed.
    CUnit* door = place(kDoor, 600, 400, 11);
    // The computer players hear once that the ground passes, when the door stands open.
    test_support::EventWatch<PassageOpened, PassageOpenedPlace> opened(passage_opened);
    EXPECT_TRUE(opened.filled(PassageOpenedPlace::computer_players));
    request_doodad_enable(door);  // enabled already: nothing
    EXPECT_NE(door->order_id, 172);
    request_doodad_disable(door);
    steps(10);
    EXPECT_EQ(door->order_id, 168) << "the door opens";
    EXPECT_EQ(door->sprite->elevation, 1);
    EXPECT_TRUE(opened.heard.empty()) << "not open yet";
    // Until this bit is set the order would keep waiting, however many frames run, which is what
    // the empty `heard` list above shows.
    door->order_signal |= 0x1;  // the opening animation's end
    steps(10);
    ASSERT_EQ(opened.heard.size(), 1u);
    EXPECT_EQ(opened.heard[0].event.door, door);
    EXPECT_TRUE(door->status & kUnitDisabled);
    EXPECT_TRUE(door->status & kUnitNeverObstacle);
    EXPECT_EQ(door->order_id, kOrderNothing);

    request_doodad_enable(door);
    // The disabled bit falls with the request itself, before a single frame has run. The bit that
    // lets units pass stays until the closing animation has signalled, so in between the door is
    // enabled but does not block yet.
    EXPECT_FALSE(door->status & kUnitDisabled);
    steps(10);
    EXPECT_EQ(door->order_id, 169);
    door->order_signal |= 0x1;
    steps(10);
    EXPECT_FALSE(door->status & kUnitNeverObstacle);
    EXPECT_EQ(door->sprite->elevation, 4);
    EXPECT_EQ(opened.heard.size(), 1u) << "a door that closes opens no passage";

    request_doodad_toggle(door);
    steps(10);
    EXPECT_EQ(door->order_id, 168);
}

// A hidden trap searches at intervals of 15 frames, so each run of 40 frames holds at least two
// searches: the first finds nobody, the second finds the soldier 80 pixels away.
TEST_F(WorldOrders, ATrapWaitsHiddenAndShowsItselfOnlyForATargetInRange) {
    // Gives the trap an attack order with a number that can be recognised in its queue further
    // down.
    units_dat.attack_unit_order[kTrap] = 10;
    CUnit* trap                        = place(kTrap, 600, 400, 1);
    order_unit(trap, 167);
    steps(40);
    EXPECT_EQ(trap->order_id, 167);
    EXPECT_EQ(trap->status & kUnitCloakBits, kUnitCloakBits);
    EXPECT_EQ(trap->sprite->elevation, 0);
    EXPECT_LE(trap->order_timer, 15) << "it searches again every 15 frames";

    place(kSoldier, 680, 400, 0);
    steps(40);
    EXPECT_EQ(trap->order_id, 171) << "it reveals itself";
    EXPECT_EQ(trap->status & kUnitCloakBits, 0u);
    // Revealing is the running order and the rest is queued behind it: the attack first, then
    // order 170. The attack must not come up before the reveal has ended.
    ASSERT_NE(trap->order_queue_head, nullptr);
    EXPECT_EQ(trap->order_queue_head->order_id, 10);
    ASSERT_NE(trap->order_queue_head->next, nullptr);
    EXPECT_EQ(trap->order_queue_head->next->order_id, 170);
}

// Each leg is drawn at random, so six fresh critters of each type are tried and checked against
// bounds, not against fixed points.
TEST_F(WorldOrders, CrittersWalkShortLegsAndRestButTheLongWalkerNeverRests) {
    for (int type : {kCritter, kHopper}) {
        for (int leg = 0; leg < 6; ++leg) {
            CUnit* critter = place(type, 1000, 1000, 11);
            order_unit(critter, 166);
            steps(1);
            ASSERT_EQ(critter->order_state, 1);
            const int32_t dx = critter->move_target_x - 1000;
            const int32_t dy = critter->move_target_y - 1000;
            // Compared as squares, which avoids a root: a short leg may measure 30 to 33 pixels,
            // so `d2` lies between 900 and 1089. The slack takes up the rounding to whole pixels.
            const int32_t d2 = dx * dx + dy * dy;
            if (type == kCritter) {
                EXPECT_LE(d2, 33 * 33);
                EXPECT_GE(d2, 30 * 30);
            } else {
                EXPECT_GE(d2, 158 * 158);
                EXPECT_LE(d2, 642 * 642);
            }
            // Arrived: the long walker goes on at once, the others rest up to 75 frames.
            move_unit_to(critter, critter->move_target_x, critter->move_target_y);
            steps(1);
            if (type == kHopper) {
                EXPECT_EQ(critter->order_state, 0);
            } else {
                EXPECT_EQ(critter->order_state, 2);
                EXPECT_LE(critter->order_timer, 75);
                // Either no rest at all or one of at least 15 frames; a timer of 1 to 14 would be
                // wrong here.
                EXPECT_TRUE(critter->order_timer == 0 || critter->order_timer >= 15);
            }
            kill_unit(critter);
            steps(2);
        }
    }
}

TEST_F(WorldOrders, AWandererThatFindsNothingWalksToANewPointOnArrival) {
    CUnit* u = place(kSoldier, 1000, 1000, 0);
    order_unit(u, 187);
    steps(1);
    EXPECT_EQ(u->spell_cooldown, 255);
    const int32_t first_x = u->move_target_x;
    const int32_t first_y = u->move_target_y;
    // Packs x and y into one number so that a change in either shows. Map coordinates stay below
    // 10000, so two different points cannot give the same value.
    EXPECT_NE(first_x * 10000 + first_y, 1000 * 10000 + 1000);
    move_unit_to(u, first_x, first_y);
    // The target is written again after the move, so that the unit stands exactly on it and counts
    // as arrived. With the timer at zero the order need not wait before it acts on that.
    u->move_target_x = first_x;
    u->move_target_y = first_y;
    u->order_timer   = 0;
    steps(20);
    EXPECT_EQ(u->order_id, 187);
    EXPECT_TRUE(u->move_target_x != first_x || u->move_target_y != first_y);
}

//======================================================================================================
// deaths, missiles, beacons
//======================================================================================================
TEST_F(WorldOrders, AHallucinationVanishesAtOnceWithAPuffAndASilentRemovalLeavesNothing) {
    const int before_puffs = active_thingies();
    CUnit*    ghost        = place(kSoldier, 600, 400, 0);
    ghost->status |= kUnitHallucination;
    kill_unit(ghost);
    steps(1);
    EXPECT_EQ(ghost->sprite, nullptr) << "gone at once, no death animation";
    EXPECT_EQ(active_thingies(), before_puffs + 1);

    CUnit* quiet = place(kSoldier, 700, 400, 0);
    quiet->user_action_flags |= kUserRemoveSilently;
    kill_unit(quiet);
    steps(1);
    EXPECT_EQ(quiet->sprite, nullptr);
    // Still the one puff of the hallucination. Had the silent removal made its own, the count
    // would be two above the start.
    EXPECT_EQ(active_thingies(), before_puffs + 1);
}

// First without a silo, then with a loaded one. The first call still makes the caller walk, and it
// gives up once the point is in range.
TEST_F(WorldOrders, AMissileCallWalksIntoSightAndTakesTheMissileOfALoadedSilo) {
    CUnit* caller = place(kSoldier, 400, 400, 0);
    order_unit_at_point(caller, 128, 1200, 400);
    steps(200);
    EXPECT_NE(caller->order_id, 128) << "no loaded silo: back to idle once in range";
    // Seven tiles of 32 pixels and half a tile of slack make 240, so the caller, which started at
    // 400, must have come to x = 960 or beyond.
    EXPECT_LE(1200 - caller->sprite->x, 7 * 32 + 16);

    CUnit* silo                       = place(kSilo, 300, 700, 0);
    CUnit* missile                    = create_unit(kSoldier, 300, 700, 0);
    // The silo is loaded by hand, which spares the test the building of a missile. Both fields are
    // needed: the link names the missile and the flag says that it may be launched.
    silo->variant2.link.linked        = missile;
    silo->variant2.link.missile_ready = 1;
    order_unit_at_point(caller, 128, caller->sprite->x + 20, 400);
    steps(40);
    EXPECT_EQ(caller->order_id, 129);
    EXPECT_EQ(caller->connected_unit, missile);
    EXPECT_EQ(caller->button_set, 237);
    EXPECT_EQ(missile->order_id, 125);
    EXPECT_EQ(missile->connected_unit, caller);
    // The missile has changed hands: it and its caller now name each other as `connected_unit`,
    // and the silo has let go, so the same missile cannot be called a second time.
    EXPECT_EQ(silo->variant2.link.linked, nullptr);
}

TEST_F(WorldOrders, ASiloReadiesItsMissileOnceBuiltAndOnlyFreeOnesServeAnExclusiveCall) {
    constexpr int kMissile = 14;
    clone_type(kMissile, kSoldier);
    CUnit* silo    = place(kSilo, 300, 700, 0);
    CUnit* missile = create_unit(kMissile, 300, 700, 0);
    ASSERT_TRUE(silo != nullptr && missile != nullptr);
    // Takes the missile back to the state of one still being built, so that the silo links it but
    // must not yet report it as ready.
    missile->status &= ~kUnitCompleted;
    silo->current_build_unit = missile;
    order_unit(silo, 124);
    steps(2);
    EXPECT_EQ(silo->variant2.link.linked, missile);
    EXPECT_EQ(missile->connected_unit, silo);
    EXPECT_EQ(silo->variant2.link.missile_ready, 0) << "not ready before the missile is complete";
    EXPECT_EQ(find_loaded_missile_building(silo, false, nullptr), nullptr);
    finish_unit(missile);
    steps(2);
    EXPECT_EQ(silo->variant2.link.missile_ready, 1);
    EXPECT_EQ(find_loaded_missile_building(silo, false, nullptr), silo);

    CUnit* caller = place(kSoldier, 400, 400, 0);
    CUnit* other  = place(kSoldier, 420, 400, 0);
    struct Case {
        const char*  what;
        CUnit*       designator;
        const CUnit* user;
        bool         found;
    };
    // The third argument is the unit that asks. An exclusive search passes over a missile that
    // another caller already guides, but a launch building in `connected_unit` does not count as a
    // caller. In the third row `caller` holds the missile and `other` asks, so the exclusive
    // search finds nothing, while the plain one still returns the silo.
    const Case cases[] = {
        {"no designator yet", nullptr, other, true},
        {"the asking unit designates it", caller, caller, true},
        {"another unit designates it", caller, other, false},
        {"a launch building designates it", silo, other, true},
    };
    for (const Case& c : cases) {
        missile->connected_unit = c.designator;
        EXPECT_EQ(find_loaded_missile_building(caller, true, c.user) != nullptr, c.found) << c.what;
        EXPECT_EQ(find_loaded_missile_building(caller, false, c.user), silo) << c.what;
    }
    EXPECT_EQ(find_loaded_missile_building(place(kSoldier, 500, 400, 1), false, nullptr), nullptr)
        << "another player's silo";
}

// Runs the unit's order step until its order state is the one awaited (or gives up after `frames`).
bool step_until_state(CUnit* u, int order, int state, int frames, void (*steps)(int)) {
    // The state is tested before each step, so a unit already there costs no frame, and once more
    // after the last step, so a state reached in the final frame counts too. States that come and
    // go within a single frame would be missed.
    for (int i = 0; i < frames; ++i) {
        if (u->order_id == order && u->order_state == state) {
            return true;
        }
        steps(1);
    }
    return u->order_id == order && u->order_state == state;
}

// Follows order 125 through its states: 1 climbing, 4 hidden off the map, 5 diving, 6 at the
// target. At 4 and 6 it waits for a signal, which the test gives by hand.
TEST_F(WorldOrders, ALaunchedMissileClimbsVanishesReappearsAboveItsTargetAndDives) {
    constexpr int kMissile = 14;
    clone_type(kMissile, kSoldier);
    // The second value is how far the missile reaches above its centre. It sets the highest place
    // it can take on the map, y = 24, which the checks on the climb and on the reappearance both
    // use.
    units_dat.bounds[kMissile] = UnitBounds{16, 24, 15, 23};
    // Lets the missile cover its way within the frames allowed below. The copied type shares the
    // soldier's flingy entry, so the caller gets the higher speed as well.
    flingy_dat.top_speed[units_dat.flingy[kMissile]] *= 4;
    CUnit* caller  = place(kSoldier, 600, 500, 0);
    CUnit* missile = place(kMissile, 300, 700, 0);
    ASSERT_TRUE(caller != nullptr && missile != nullptr);
    const int markers = active_thingies();
    // The target lies 100 pixels below the map's top: the missile reappears as high as its size allows.
    order_unit_at_point(missile, 125, 640, 100);
    missile->connected_unit = caller;
    order_unit_at_point(caller, 129, 600, 500);
    caller->connected_unit = missile;
    // `step_until_state` takes a plain function pointer, and a lambda converts to one only when it
    // captures nothing. The fixture is therefore reached through a static pointer, which has to be
    // set again in each test.
    static WorldOrders* self;
    self         = this;
    auto stepper = [](int n) { self->steps(n); };
    ASSERT_TRUE(step_until_state(missile, 125, 1, 20, stepper));
    EXPECT_EQ(missile->move_target_y, 24) << "it climbs out of the top of the map";
    EXPECT_EQ(active_thingies(), markers + 1) << "the designator marks the target";
    ASSERT_TRUE(step_until_state(missile, 125, 4, 200, stepper));
    EXPECT_TRUE(unit_sprite_hidden(missile)) << "off the map while it turns round";
    missile->order_signal |= 0x2;  // its script's signal to come down
    ASSERT_TRUE(step_until_state(missile, 125, 5, 20, stepper));
    EXPECT_FALSE(unit_sprite_hidden(missile));
    EXPECT_EQ(missile->sprite->x, 640);
    EXPECT_EQ(missile->sprite->y, 24) << "100 - 320 is above the highest place it may take";
    EXPECT_EQ(missile->facing, 128) << "it faces down";
    steps(20);
    EXPECT_NE(caller->order_id, 129) << "the designator lets go once the missile dives";
    EXPECT_EQ(caller->button_set, kSoldier) << "its type's own card again";
    ASSERT_TRUE(step_until_state(missile, 125, 6, 300, stepper));
    EXPECT_EQ(missile->order_target_unit, missile);
    missile->order_signal |= 0x1;
    steps(10);
    EXPECT_EQ(missile->sprite, nullptr) << "removed; the explosion is its script's";
}

// The order state is forced, so the three stages before the missile reappears are tried without
// flying through them. Each must notice within 12 frames that its designator is gone.
TEST_F(WorldOrders, AMissileWhoseDesignatorDiesBeforeItComesBackDiesAtOnce) {
    constexpr int kMissile = 14;
    clone_type(kMissile, kSoldier);
    for (int state : {0, 2, 4}) {
        CUnit* caller  = place(kSoldier, 600, 500, 0);
        CUnit* missile = place(kMissile, 300, 700, 0);
        ASSERT_TRUE(caller != nullptr && missile != nullptr);
        order_unit_at_point(missile, 125, 640, 400);
        missile->connected_unit = caller;
        missile->order_state    = static_cast<uint8_t>(state);
        kill_unit(caller);
        steps(12);
        EXPECT_TRUE(unit_is_dying(missile)) << "state " << state;
    }
}

// Order 20 runs through its states in turn: 2 burrowing, 3 waiting cloaked, 4 rising, 5 chasing, 6
// about to explode. Burrowing and rising end at signal 0x4, the explosion at 0x1. On entering
// state 6 the mine drops its target, so nothing the victim does afterwards can send it back.
TEST_F(WorldOrders, AMineBuriesItselfRisesAtAnEnemyAndExplodesOnlyWithinReach) {
    constexpr int kMine = 13;
    clone_type(kMine, kSoldier);
    static WorldOrders* self;
    self         = this;
    auto stepper = [](int n) { self->steps(n); };
    // Buries: 60 frames, then its script's signal ends the burrowing; it waits cloaked.
    CUnit* mine = place(kMine, 600, 600, 0);
    ASSERT_NE(mine, nullptr);
    order_unit(mine, 20);
    ASSERT_TRUE(step_until_state(mine, 20, 2, 120, stepper));
    EXPECT_TRUE(mine->status & 0x200000) << "no obstacle while it buries itself";
    mine->order_signal |= 0x4;
    ASSERT_TRUE(step_until_state(mine, 20, 3, 20, stepper));
    EXPECT_TRUE(mine->status & kUnitCloaked);

    // An enemy within its seek range: it rises, chases and, within 30 pixels, explodes.
    CUnit* victim = place(kSoldier, 600 + 5 * 32, 600, 1);
    ASSERT_NE(victim, nullptr);
    ASSERT_TRUE(step_until_state(mine, 20, 4, 20, stepper));
    EXPECT_EQ(mine->order_target_unit, victim);
    mine->order_signal |= 0x4;
    ASSERT_TRUE(step_until_state(mine, 20, 5, 20, stepper));
    EXPECT_FALSE(mine->status & 0x200000);
    ASSERT_TRUE(step_until_state(mine, 20, 6, 400, stepper)) << "it reaches its victim";
    EXPECT_EQ(mine->order_target_unit, nullptr);
    EXPECT_FALSE(unit_is_dying(mine)) << "it dies only at its script's signal";
    mine->order_signal |= 0x1;
    steps(10);
    EXPECT_TRUE(unit_is_dying(mine));

    // A victim that gets beyond 576 pixels sends the mine back to burying itself.
    CUnit* other = place(kMine, 300, 300, 0);
    CUnit* far   = place(kSoldier, 300 + 32, 300, 1);
    ASSERT_TRUE(other != nullptr && far != nullptr);
    order_unit(other, 20);
    // Puts the second mine straight into the chase. Its victim then jumps to x = 1000, 700 pixels
    // away and past the limit of 576, so the mine returns to state 1 and does not die.
    other->order_state       = 5;
    other->order_target_unit = far;
    move_unit_to(far, 300 + 700, 300);
    ASSERT_TRUE(step_until_state(other, 20, 1, 20, stepper));
    EXPECT_FALSE(unit_is_dying(other));
}

// Facing is a byte, so the difference to the base has to be taken round the circle and then held
// within 32 either way. For base 20 and turret 220 the plain difference is 200, which is 56 the
// short way back; held at 32 this gives 20 - 32 = -12, stored as 244.
TEST_F(WorldOrders, TurretsStayWithinAQuarterTurnOfTheirBase) {
    CUnit* base   = place(kSoldier, 600, 500, 0);
    CUnit* turret = place(kSoldier, 640, 500, 0);
    ASSERT_TRUE(base != nullptr && turret != nullptr);
    // `turret_follow_base` finds the base through the turret's own `subunit` field, so linking two
    // plain soldiers this way is enough for the test.
    turret->subunit = base;
    struct Case {
        uint8_t base_facing;
        uint8_t turret_facing;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 128, 32},     // exactly opposite: the turret turns by 96
        {10, 50, 42},     // 40 ahead of its base: held at base + 32
        {50, 10, 18},     // 40 behind: held at base - 32
        {100, 120, 120},  // within 32: unchanged
        {250, 20, 20},    // across the wrap: 26 behind, unchanged
        {20, 220, 244},   // 56 behind across the wrap
    };
    for (const Case& c : cases) {
        base->facing = c.base_facing;
        flingy_set_direction(unit_flingy(turret), c.turret_facing);
        turret_follow_base(turret);
        EXPECT_EQ(turret->facing, c.expected) << int(c.base_facing) << " / " << int(c.turret_facing);
    }
    // Unlinked again, so that neither soldier is taken for a part of the other when the scene is
    // cleared.
    turret->subunit = nullptr;
}

// The limit of 32 applies here to types 4 and 18 but not to the scene's own turret. With the base
// at 10 and the turret at 80 it is 70 ahead: the two types are pulled back to 10 + 32 = 42, the
// third stays at 80.
TEST_F(WorldOrders, AWeaponTurretOfTheTwoAimingTypesIsHeldNearItsBaseEachStep) {
    CUnit* tank = place(kTank, 600, 500, 0);
    ASSERT_TRUE(tank != nullptr && tank->subunit != nullptr);
    CUnit* turret = tank->subunit;
    // A target keeps the turret from simply following; only the aiming rule brings it back.
    turret->order_target_unit = tank;
    const uint32_t kept[2]    = {units_dat.flags[4], units_dat.flags[18]};
    // The turret's record is about to pass for types 4 and 18, so both rows need the flags of a
    // turret while the step runs. The old values are put back at the end, because the table is
    // shared.
    units_dat.flags[4] = units_dat.flags[18] = units_dat.flags[kTurret];
    for (const int type : {kTurret, 4, 18}) {
        turret->unit_type = static_cast<uint16_t>(type);
        tank->facing      = 10;
        flingy_set_direction(unit_flingy(turret), 80);
        step_unit_movement_and_turret(tank);
        EXPECT_EQ(turret->facing, type == kTurret ? 80 : 42) << type;
    }
    // The record gets its true type back before the scene is cleared, so that it is taken down as
    // the turret it was created as.
    turret->unit_type         = kTurret;
    turret->order_target_unit = nullptr;
    units_dat.flags[4]        = kept[0];
    units_dat.flags[18]       = kept[1];
}

// Order 153 stays put, since stepping units does not move the game time on. Order 154 is then
// given directly to test the capture without that wait.
TEST_F(WorldOrders, ABeaconWaitsForTheGameTimeAndCapturesFlagsBroughtToIt) {
    constexpr int kBeacon = 194;
    clone_type(kBeacon, kSoldier);
    CUnit* beacon = place(kBeacon, 600, 400, 0);
    order_unit(beacon, 153);
    steps(30);
    EXPECT_EQ(beacon->order_id, 153) << "no game time has passed";

    order_unit(beacon, 154);
    CUnit* flag = place(kFlag, 600, 400, 1);
    // The capture is told once on the flag's event, in the name of the flag's side.
    std::vector<std::pair<int, int>>                                  announced;
    test_support::EventWatch<CaptureFlagMoved, CaptureFlagMovedPlace> moved(capture_flag_moved);
    EXPECT_TRUE(moved.filled(CaptureFlagMovedPlace::sounds)) << "the game's sounds announce it";
    steps(20);
    for (const auto& heard : moved.heard) {
        announced.emplace_back(heard.event.kind, heard.event.player);
    }
    EXPECT_EQ(flag->sprite, nullptr) << "another side's flag on the beacon is taken away";
    // The whole list is compared, so a second announcement would fail the test as surely as a
    // missing one. The player named is 1, the flag's owner, and not the beacon's.
    EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{129, 1}}));
}

//======================================================================================================
// basic orders, cargo
//======================================================================================================
TEST_F(WorldOrders, AWorkerThatTouchesAPowerupDropsItsLoadAndCarriesThePowerup) {
    // The flag's own order 97 finds the worker next to it, so the worker needs no order to pick it
    // up. The load it carried is lost: player 0's minerals stay at 0.
    CUnit* worker = place(kWorker, 600, 400, 0);
    start_carrying_cargo(worker, 394, 8, true);
    EXPECT_EQ(worker->carried_kind, kCarryMinerals);
    CUnit* flag                   = place(kFlag, 610, 400, 1);
    flag->variant2.powerup.home_x = 1200;
    flag->variant2.powerup.home_y = 1200;
    order_unit(flag, 97);
    steps(2);
    EXPECT_EQ(worker->variant1.worker.carried_powerup, flag);
    EXPECT_EQ(worker->carried_kind, kCarryPowerup) << "the minerals were dropped, not delivered";
    EXPECT_TRUE(unit_sprite_hidden(flag));
    EXPECT_EQ(*player_minerals_entry(player_minerals, 0), 0);
    EXPECT_TRUE(unit_carries_flag_powerup(worker));

    // Dropped where it can stand, a flag lies there and goes home after 337 runs of its order (every 9th
    // frame while it lies on the map).
    drop_carried_powerup(worker);
    EXPECT_EQ(worker->carried_kind, 0);
    EXPECT_EQ(worker->variant1.worker.carried_powerup, nullptr);
    EXPECT_EQ(flag->order_id, 17);
    // Moved well away, so that the flag does not go straight back to the worker that dropped it.
    move_unit_to(worker, 300, 300);
    steps(1);
    EXPECT_FALSE(unit_sprite_hidden(flag));
    // 337 runs at every 9th frame come to 3033 frames. After 2700 the flag must still lie there;
    // the next 360 bring the total to 3060, just past the limit, and it stands at its home again.
    steps(300 * 9);
    EXPECT_EQ(flag->order_id, 17);
    steps(40 * 9);
    EXPECT_EQ(flag->order_id, 97);
    EXPECT_EQ(flag->sprite->x, 1200);
}

// Four units tell the cases apart: a carried flag is set down, while a loose flag and a soldier of
// the same side die. `unit_release_linked` returns false for a flag without a carrier and for a
// unit that is no powerup, which leaves them to the normal death.
TEST_F(WorldOrders, ACarriedFlagIsReleasedInsteadOfDyingWhenItsSideIsTakenOut) {
    units_dat.flags[kFlag] |= kTypeSingleEntity;
    CUnit* worker = place(kWorker, 600, 400, 0);
    CUnit* flag   = place(kFlag, 900, 400, 1);
    CUnit* loose  = place(kFlag, 1200, 400, 1);
    CUnit* guard  = place(kSoldier, 1000, 600, 1);
    ASSERT_TRUE(worker != nullptr && flag != nullptr && loose != nullptr && guard != nullptr);
    EXPECT_FALSE(unit_release_linked(flag)) << "nobody carries it yet";
    EXPECT_FALSE(unit_release_linked(worker)) << "not a powerup";
    pick_up_powerup(worker, flag);
    ASSERT_EQ(worker->variant1.worker.carried_powerup, flag);

    // Player 1 leaves a capture game: its units die, but the flag player 0 carries drops to the map.
    game_settings.game_template[8] = 4;
    remove_player_from_game(1);
    // The settings are global, so they go back to their defaults before the checks, and a failed
    // check cannot leave the capture game switched on.
    game_settings = {};
    EXPECT_EQ(worker->variant1.worker.carried_powerup, nullptr);
    EXPECT_EQ(flag->variant2.powerup.carrier, nullptr);
    EXPECT_FALSE(unit_is_dying(flag)) << "released, not killed";
    EXPECT_TRUE(unit_is_dying(loose)) << "a flag nobody carries dies with its side";
    EXPECT_TRUE(unit_is_dying(guard));
}

// Five trips of 8 minerals and 4 gas give 40 and 20, both in the stock and in the running total.
// If the second load of 99 were taken instead of ignored, the minerals would be far off. The last
// argument picks minerals when true and gas when false.
TEST_F(WorldOrders, DeliveredLoadsAddToTheStockAndToTheTotals) {
    CUnit* worker = place(kWorker, 600, 400, 0);
    for (int trip = 0; trip < 5; ++trip) {
        start_carrying_cargo(worker, 394, 8, true);
        start_carrying_cargo(worker, 394, 99, false);  // already carrying: ignored
        deliver_cargo(worker);
        start_carrying_cargo(worker, 392, 4, false);
        deliver_cargo(worker);
    }
    EXPECT_EQ(*player_minerals_entry(player_minerals, 0), 40);
    EXPECT_EQ(*player_minerals_total_entry(player_minerals_total, 0), 40);
    EXPECT_EQ(*player_gas_entry(player_gas, 0), 20);
    EXPECT_EQ(*player_gas_total_entry(player_gas_total, 0), 20);
    EXPECT_EQ(worker->carried_kind, 0);
    // With nothing carried there is nothing to throw away, and the call reports 0.
    EXPECT_EQ(discard_cargo(worker), 0);
}

TEST_F(WorldOrders, AMoveEndsInIdleOnArrivalAndStopEndsItAtOnce) {
    CUnit* walker = place(kSoldier, 600, 400, 0);
    order_unit_at_point(walker, 6, 700, 400);
    steps(5);
    EXPECT_EQ(walker->order_id, 6);
    EXPECT_EQ(walker->order_state, 1);
    steps(60);
    EXPECT_EQ(walker->sprite->x, 700);
    EXPECT_EQ(walker->order_id, fight_scene::kGuard);

    order_unit_at_point(walker, 6, 1200, 400);
    steps(10);
    order_unit(walker, 1);
    steps(10);
    EXPECT_EQ(walker->order_id, fight_scene::kGuard);
    // The order alone does not prove a stop, since a unit could still glide on. The place is
    // therefore read again 30 frames later and must be the same.
    const int32_t stopped = walker->sprite->x;
    steps(30);
    EXPECT_EQ(walker->sprite->x, stopped);
}

// The order names a type and a point, not a unit, so the target has to be looked up at that point.
// This may happen only once the player sees the tile: for 30 frames the seeker keeps order 9, and
// after the bit is cleared it attacks the soldier found there.
TEST_F(WorldOrders, AnObscuredOrderWaitsUntilTheTileIsSeenAndAUnitOfTheTypeStandsThere) {
    CUnit*    seeker = place(kSoldier, 600, 400, 0);
    CUnit*    target = place(kSoldier, 900, 400, 1);
    // Row first, then column: 400 / 32 = 12 and 900 / 32 = 28, so the index is 12 * 64 + 28 = 796,
    // the tile the target stands on.
    const int tile   = (400 / 32) * 64 + 900 / 32;
    map_tile_flags[tile] |= 0x1;  // player 0 does not see it
    orders_dat.obscured[9] = 8;
    set_unit_order_with_type_at_point(seeker, 9, kSoldier, 900, 400);
    steps(30);
    EXPECT_EQ(seeker->order_id, 9);
    map_tile_flags[tile] &= ~0x1u;
    steps(10);
    EXPECT_EQ(seeker->order_id, units_dat.attack_unit_order[kSoldier]);
    EXPECT_EQ(seeker->order_target_unit, target);
}

}  // namespace

namespace {

// Orders 134, at a unit, and 135, at a point, both end in state 2, where the unit waits for its
// animation. From then on the bomber has itself as target and cannot be interrupted, so the death
// depends on signal 0x1 alone.
TEST_F(WorldOrders, SuicideAttacksNeverKillTheirUnitBeforeTheAnimationSignals) {
    weapons_dat.outer_splash[54]      = 40;
    units_dat.ground_weapon[kCritter] = kNoWeapon;  // a target that does not shoot back
    CUnit* bomber                     = place(kSoldier, 600, 400, 0);
    CUnit* target                     = place(kCritter, 700, 400, 1);
    target->hit_points                = 5000 * 256;
    order_unit_at_unit(bomber, 134, target);
    steps(120);
    EXPECT_EQ(bomber->order_id, 134);
    EXPECT_EQ(bomber->order_state, 2) << "it reached the target and started its animation";
    EXPECT_EQ(bomber->order_target_unit, bomber);
    EXPECT_TRUE(bomber->status & kUnitUninterruptible);
    // Sixty more frames without the signal show that no timer ends the wait.
    steps(60);
    EXPECT_EQ(bomber->order_id, 134) << "no signal, no death";
    bomber->order_signal |= 0x1;
    steps(10);
    EXPECT_TRUE(bomber->status & kUnitSuicideAttacker);
    EXPECT_TRUE(unit_is_dying(bomber));

    CUnit* runner = place(kSoldier, 600, 800, 0);
    order_unit_at_point(runner, 135, 700, 800);
    steps(120);
    EXPECT_EQ(runner->order_state, 2);
    EXPECT_FALSE(unit_is_dying(runner));
    runner->order_signal |= 0x1;
    steps(10);
    EXPECT_TRUE(unit_is_dying(runner));

    // Sent at a target it cannot attack, the unit walks to it instead.
    CUnit* flag = place(kFlag, 900, 1000, 1);
    // Makes the flag a target that cannot be attacked, so order 134 turns into the plain move,
    // order 6.
    flag->status |= kUnitInvincible;
    CUnit* walker = place(kSoldier, 600, 1000, 0);
    order_unit_at_unit(walker, 134, flag);
    steps(10);
    EXPECT_EQ(walker->order_id, 6);
}

// Orders 163 and 160 are meant for units with a computer player's record, which this soldier
// lacks. The first walks to its point and then stays as it is; the second falls through to the
// computer idle order and must settle there without looping.
TEST_F(WorldOrders, ComputerGuardOrdersWithoutAComputerRecordStayInert) {
    // The type's computer idle order is the idle order itself, as the tables give it to fighting units: a
    // unit without a record that lands in it stays there.
    units_dat.ai_idle_order[kSoldier] = kOrderComputerIdle;
    CUnit* u                          = place(kSoldier, 600, 400, 0);
    order_unit_at_point(u, 163, 700, 400);
    steps(60);
    EXPECT_EQ(u->order_id, 163) << "without a record the return order only walks";
    EXPECT_EQ(u->sprite->x, 700);
    order_unit(u, 160);
    steps(30);
    EXPECT_EQ(u->order_id, kOrderComputerIdle);
}

// A hangar removed lets its children go as it hears its own removal: a child inside dies with it, one
// outside runs out its death timer, and none keeps a parent that names the freed record.
TEST_F(WorldOrders, AHangarRemovedLetsItsChildrenGo) {
    CUnit* parent = place(kCarrier, 600, 400, 0);
    ASSERT_NE(parent, nullptr);
    CUnit* inside = child_inside(parent, kChild, 100);
    CUnit* out    = child_inside(parent, kChild, 100);
    ASSERT_TRUE(inside != nullptr && out != nullptr);
    ASSERT_NE(hangar_launch_child(parent), nullptr);
    ASSERT_EQ(parent->variant1.hangar.outside_count, 1);
    CUnit* launched = parent->variant1.hangar.outside_head;
    // Which of the two flew is read from the outside list, so the checks below hold even if the
    // choice of child changes.
    CUnit* kept     = launched == inside ? out : inside;
    // Removed directly, without a death order or a frame in between, so the children must be let
    // go within this one call.
    remove_unit(parent);
    for (CUnit* c : {inside, out}) {
        EXPECT_EQ(c->variant1.hangar_child.parent, nullptr);
    }
    EXPECT_TRUE(unit_is_dying(kept)) << "a child inside its removed hangar dies with it";
    EXPECT_GT(launched->death_timer, 0) << "a child outside runs out its time";
    EXPECT_EQ(parent->variant1.hangar.outside_head, nullptr);
}

}  // namespace

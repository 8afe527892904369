// A mod's statuses acting on units of a unit scene: where a status lands, the six slots, stacking, the
// ticks' damage and life, shared overlays, the speed and cooldown modifiers through the engine's own
// computations, armour and damage through a weapon's hit, and the auras' cadence.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitDisplay.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/economy/CUnitResearch.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/mods/status_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/base/port_rules.h"
#include "port/data/port_statuses.h"
#include "tests/support/event_watch.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using fight_scene::place;

// The row of the weapon tables that the hit test fills in itself and ties a status to. The
// cooldown test asks the soldier for its ground weapon instead.
constexpr int kTestWeapon = 40;

// The key doubles as the display name. Every field besides these three keeps the default of
// PortStatus, so a test sets just the modifiers it is about.
PortStatus declared(const std::string& key, int32_t frames) {
    PortStatus s;
    s.key      = key;
    s.name     = key;
    s.duration = frames;
    return s;
}

// Each test starts from empty status tables with the rules switched on, and the teardown undoes
// both, so no declaration or rule leaks into the next test.
struct UnitStatuses : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        scene.start();
        reset_statuses();
        mod_rules_on = 1;
    }
    void TearDown() override {
        reset_statuses();
        mod_rules_on = 0;
    }
    // setup: the declarations made the game's tables, as a game's set-up makes them.
    static void setup(const std::vector<PortStatus>& statuses) {
        // This replaces the list of statuses but leaves the declared weapons and auras alone. A
        // test may therefore push an aura before calling setup; whatever is pushed afterwards
        // needs another statuses_game_setup.
        status_declarations().statuses = statuses;
        statuses_game_setup();
        // A fatal assertion in a helper leaves the helper alone: the calling test records the
        // failure but runs on.
        ASSERT_TRUE(status_tables().live);
    }
    static int32_t               index(const std::string& key) { return status_index(key); }
    // Gives the unit's live slot for a key, or null when the unit has no status record or no slot
    // holds that status. It reads the record of the very unit passed, without going from a turret
    // to its carrier.
    static const PortStatusSlot* slot_of(const CUnit* u, const std::string& key) {
        const PortUnitStatuses* r = unit_statuses(u);
        for (int i = 0; r != nullptr && i < kStatusSlots; ++i) {
            // A slot stores the table index plus one, so the first declared status, index 0, is
            // found as 1.
            if (r->slots[i].index == index(key) + 1) {
                return &r->slots[i];
            }
        }
        return nullptr;
    }
    // Advances the statuses alone; nothing else of a game frame runs, so a change in hit points
    // between two calls comes from the statuses.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            statuses_frame();
        }
    }
};

TEST_F(UnitStatuses, ATurretsStatusLandsOnItsCarrierAndASeventhIsRefused) {
    std::vector<PortStatus> statuses;
    // Seven statuses, a to g, one more than a unit has slots for.
    for (char c = 'a'; c <= 'g'; ++c) {
        statuses.push_back(declared(std::string(1, c), 100));
    }
    setup(statuses);
    CUnit* tank = place(kTank, 300, 300, 0);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(tank->subunit, nullptr);
    CUnit* turret = tank->subunit;
    // Both the application and the stack count go from the turret to the tank, while
    // unit_status_views below reads exactly the unit it is given.
    apply_status(turret, index("a"), 1);
    EXPECT_EQ(status_stacks(tank, "a"), 1);
    EXPECT_EQ(status_stacks(turret, "a"), 1);
    std::vector<PortStatusView> views;
    unit_status_views(turret, views);
    EXPECT_TRUE(views.empty()) << "the turret's own record is never used";
    unit_status_views(tank, views);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].key, "a");
    EXPECT_EQ(views[0].frames_left, 100);

    CUnit* soldier = place(kSoldier, 400, 300, 0);
    for (const PortStatus& s : statuses) {
        // The result tells whether the name is a declared status, not whether it landed: g gives
        // true here although all six slots are taken, and the undeclared name below gives false.
        EXPECT_TRUE(apply_status_by_name(soldier, s.key, 0));
    }
    unit_status_views(soldier, views);
    // The vector still held the tank's one view, so a size of 6 also shows that the call replaces
    // the contents rather than adding to them.
    ASSERT_EQ(views.size(), 6u);
    EXPECT_EQ(views.back().key, "f");
    EXPECT_EQ(status_stacks(soldier, "g"), 0);
    EXPECT_FALSE(apply_status_by_name(soldier, "nothing", 0));
}

TEST_F(UnitStatuses, AStackGrowsToItsMostAndEachApplicationRefreshesItsTimeAndPlayer) {
    PortStatus s       = declared("stack", 48);
    s.stacking         = kStackingStack;
    s.max_stacks       = 3;
    PortStatus ignored = declared("ignored", 48);
    ignored.stacking   = kStackingIgnore;
    setup({s, ignored});
    CUnit* u = place(kSoldier, 300, 300, 0);
    for (int player = 1; player <= 5; ++player) {
        // The frames run before each application, so the first five pass with no status on the
        // unit and none pass after the last one. The refreshed time is therefore still the full
        // 48.
        frames(5);
        apply_status(u, index("stack"), player);
        apply_status(u, index("ignored"), player);
    }
    const PortStatusSlot* slot = slot_of(u, "stack");
    ASSERT_NE(slot, nullptr);
    // Five applications count 1, 2, 3, 3, 3: at the limit the stacks stop growing, yet the time
    // and the player are still taken from the newest one.
    EXPECT_EQ(slot->stacks, 3);
    EXPECT_EQ(slot->frames_left, 48);
    EXPECT_EQ(slot->player, 5);
    const PortStatusSlot* kept = slot_of(u, "ignored");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->stacks, 1);
    EXPECT_EQ(kept->player, 1);
    // The first application alone counted, and four rounds of 5 frames have run since: 48 - 20 =
    // 28.
    EXPECT_EQ(kept->frames_left, 48 - 20);
}

TEST_F(UnitStatuses, TicksDealDamageEveryEighthFrameAndDrainLifeDownToTheirFloor) {
    PortStatus rot        = declared("rot", 10);
    // Hit points are kept in 256ths. At 24 frames a second this is 256 a frame, so a tick of eight
    // frames takes 8 * 256 = 2048.
    rot.damage_per_second = 24 * 256;
    PortStatus drain      = declared("drain", 2400);
    // A single tick would take about 333 hit points, far more than either unit below has, so the
    // first one already runs into the floor.
    drain.life_per_second = -1000 * 256;
    setup({rot, drain});
    CUnit* u      = place(kSoldier, 300, 300, 0);
    u->hit_points = 100 * 256;
    apply_status(u, index("rot"), 1);
    std::vector<int32_t> lost;
    for (int f = 0; f < 12; ++f) {
        // The loss is recorded frame by frame, because a total would not show on which frames the
        // ticks fall. They follow the frames left, not the frames since the application: a
        // duration of 10 ticks at 8 and at 0, each time for the full 2048.
        const int32_t before = u->hit_points;
        statuses_frame();
        lost.push_back(before - u->hit_points);
    }
    // Frames left 9, 8 (a tick), 7 .. 1, 0 (a tick and the end).
    const std::vector<int32_t> expected = {0, 2048, 0, 0, 0, 0, 0, 0, 0, 2048, 0, 0};
    EXPECT_EQ(lost, expected);
    EXPECT_EQ(slot_of(u, "rot"), nullptr);

    // A drain stops at one whole hit point, 256. A unit already below that, here at 128, is
    // neither drained further nor lifted up to the floor.
    const struct { int32_t life, floor; } cases[] = {{128, 128}, {50 * 256, 256}};
    for (const auto& c : cases) {
        CUnit* v      = place(kSoldier, 360, 300, 0);
        v->hit_points = c.life;
        apply_status(v, index("drain"), 1);
        frames(100);
        EXPECT_EQ(v->hit_points, c.floor) << c.life;
    }
}

// The game hears the statuses in its places from the start: each frame of live statuses begins with the
// effect runs, and a status that names a function of the scripts is told once when it ends, its slot free.
TEST_F(UnitStatuses, EachFrameBeginsWithTheEffectRunsAndANamedEndIsToldOnce) {
    // The watches stand before setup runs, so that the set-up event can be heard too. The places
    // are checked first, before any status has been declared by this test.
    test_support::EventWatch<StatusFrameBegun, StatusFrameBegunPlace>     begun(status_frame_begun);
    test_support::EventWatch<StatusEnded, StatusEndedPlace>               ended(status_ended);
    test_support::EventWatch<StatusesFirstSetUp, StatusesFirstSetUpPlace> first(statuses_first_set_up);
    EXPECT_TRUE(begun.filled(StatusFrameBegunPlace::effect_runs));
    EXPECT_TRUE(ended.filled(StatusEndedPlace::scripts));
    EXPECT_TRUE(first.filled(StatusesFirstSetUpPlace::live_channel));

    CUnit*     u     = place(kSoldier, 300, 300, 0);
    PortStatus named = declared("named", 16);
    named.on_end     = "on_named";
    setup({named, declared("plain", 16)});
    apply_status(u, index("named"), 0);
    apply_status(u, index("plain"), 0);
    int played = 0;
    // The limit of 400 frames, far above the declared 16, turns a status that never ends into a
    // failed assertion below instead of an endless loop.
    for (; played < 400 && (status_stacks(u, "named") != 0 || status_stacks(u, "plain") != 0); ++played) {
        frames(1);
    }
    ASSERT_EQ(status_stacks(u, "named"), 0) << "the statuses never ended";
    ASSERT_EQ(status_stacks(u, "plain"), 0);
    EXPECT_EQ(begun.heard.size(), static_cast<std::size_t>(played)) << "once a frame";
    ASSERT_EQ(ended.heard.size(), 1u) << "only the status that names a function";
    EXPECT_EQ(ended.heard[0].event.unit, u);
    EXPECT_EQ(*ended.heard[0].event.function, "on_named");
    EXPECT_EQ(*ended.heard[0].event.status, "named");
    // The count depends on the order of the tests: 0 when an earlier one in the same process has
    // already made the first set-up, 1 when this test makes it.
    EXPECT_LE(first.heard.size(), 1u) << "told at the first set-up of the program only";
}

TEST_F(UnitStatuses, ASharedOverlayStaysUntilTheLastStatusShowingItEnds) {
    // An image of the table that no soldier carries (the scene's types all show image 0).
    CUnit*    u       = place(kSoldier, 300, 300, 0);
    const int overlay = 1;
    // If the unit carried the image already, the checks below would pass or fail for reasons that
    // have nothing to do with the statuses.
    ASSERT_FALSE(unit_has_image(u, overlay));
    PortStatus one = declared("one", 100);
    PortStatus two = declared("two", 100);
    one.overlay = two.overlay = overlay;
    PortStatus past           = declared("past", 100);
    past.overlay              = image_count + 5;
    // Valid images run from 0 to image_count - 1, so this is the first index past the table, and
    // the overlay above lies further out still.
    past.start_image          = image_count;
    setup({one, two, past});
    apply_status(u, index("one"), 0);
    apply_status(u, index("two"), 0);
    EXPECT_TRUE(unit_has_image(u, overlay));
    remove_statuses(u, index("one"));
    EXPECT_TRUE(unit_has_image(u, overlay));
    remove_statuses(u, index("two"));
    EXPECT_FALSE(unit_has_image(u, overlay));
    // Images past the table are never added: the status still lands.
    apply_status(u, index("past"), 0);
    EXPECT_EQ(status_stacks(u, "past"), 1);
    remove_statuses_by_name(u, "");
    EXPECT_EQ(status_stacks(u, "past"), 0);
}

TEST_F(UnitStatuses, SpeedAndCooldownGoThroughTheEnginesOwnComputations) {
    // The expected percentage is 100 plus the modifier times its stacks, never below 0: 100 - 2 *
    // 25 = 50 and 100 + 400 = 500. It is 64 bits wide so that the product with the base speed
    // cannot overflow before the division.
    const struct {
        const char* what;
        int32_t     move_speed;
        bool        cannot_move;
        int         stacks;
        int64_t     percent;
    } cases[] = {
        {"-100 stops it", -100, false, 1, 0},
        {"cannot_move stops it whatever the sum", 400, true, 1, 0},
        {"+400 is five times", 400, false, 1, 500},
        {"two stacks of -25", -25, false, 2, 50},
    };
    std::vector<PortStatus> statuses;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The number in the key ties each status to its row of cases; the loop below builds the
        // same key again.
        PortStatus s  = declared("speed" + std::to_string(i), 1000);
        s.move_speed  = cases[i].move_speed;
        s.cannot_move = cases[i].cannot_move;
        s.stacking    = kStackingStack;
        s.max_stacks  = 5;
        statuses.push_back(s);
    }
    PortStatus haste      = declared("haste", 1000);
    haste.attack_cooldown = -50;
    haste.stacking        = kStackingStack;
    haste.max_stacks      = 2;
    statuses.push_back(haste);
    setup(statuses);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        CUnit*        u    = place(kSoldier, 300 + 40 * static_cast<int>(i), 300, 0);
        // Read before any status lands, as the application changes top_speed at once, without a
        // frame having to run.
        const int32_t base = u->top_speed;
        ASSERT_GT(base, 0);
        for (int k = 0; k < cases[i].stacks; ++k) {
            apply_status(u, index("speed" + std::to_string(i)), 0);
        }
        EXPECT_EQ(u->top_speed, static_cast<int32_t>(base * cases[i].percent / 100));
        // An index of -1 takes off whatever statuses the unit carries.
        remove_statuses(u, -1);
        EXPECT_EQ(u->top_speed, base) << "the end refreshes the speed";
    }
    CUnit*    u      = place(kSoldier, 300, 400, 0);
    const int weapon = unit_ground_weapon(u);
    // Guards the table write below, which would index out of bounds with a negative weapon.
    ASSERT_GE(weapon, 0);
    weapons_dat.cooldown[weapon] = 30;
    apply_status(u, index("haste"), 0);
    EXPECT_EQ(unit_weapon_cooldown(u, weapon), 15);
    apply_status(u, index("haste"), 0);
    // Two stacks of -50 would leave 0 percent. The percentage is held at 10, which gives 3 frames,
    // and the cooldown itself is then held at 5.
    EXPECT_EQ(unit_weapon_cooldown(u, weapon), 5) << "10 percent of 30, held at 5";
}

TEST_F(UnitStatuses, AWeaponsHitScalesByBothSidesStatusesSubtractsTheirArmourAndPutsItsStatusOn) {
    weapons_dat.damage[kTestWeapon]      = 20;
    weapons_dat.damage_type[kTestWeapon] = 3;
    units_dat.armor[kSoldier]            = 1;
    // Without shields the whole hit comes off the hit points, where the test measures it.
    units_dat.shields_enabled[kSoldier]  = 0;
    units_dat.size[kSoldier]             = 1;
    PortStatus might                     = declared("might", 1000);
    might.damage_dealt                   = 100;
    PortStatus frail                     = declared("frail", 1000);
    frail.damage_taken                   = 50;
    frail.armor                          = -1;
    PortStatus mired                     = declared("mired", 1000);
    setup({might, frail, mired});
    status_declarations().weapons.push_back(PortWeaponStatus{kTestWeapon, 0, "mired"});
    // The weapon's row was added after setup had built the tables, so they are built again;
    // without this the hit would put no status on.
    statuses_game_setup();

    CUnit* a = place(kSoldier, 300, 300, 0);
    CUnit* t = place(kSoldier, 340, 300, 1);
    // Scaling comes before armour: 20 * 2 - 1 = 39, where the other order would give 38. The two
    // sides multiply, 20 * 2 * 1.5 = 60, where adding their percentages would give 50. The frail
    // status brings the armour of 1 down to 0.
    const struct {
        const char* what;
        bool        might, frail;
        int32_t     lost;
    } cases[] = {
        {"none: 20 less 1 armour", false, false, 19 * 256},
        {"the attacker's might doubles it", true, false, 39 * 256},
        {"the target's frailty takes half as much again and its armour", false, true, 30 * 256},
        {"both", true, true, 60 * 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remove_statuses(a, -1);
        // This also takes off the mired status of the previous case, so the one found after the
        // hit was put on by that hit.
        remove_statuses(t, -1);
        if (c.might) {
            apply_status(a, index("might"), 0);
        }
        if (c.frail) {
            apply_status(t, index("frail"), 0);
        }
        // Refilled for each case, since the losses would add up; 200 is well above the largest
        // loss of 60, so the target survives.
        t->hit_points = 200 * 256;
        unit_take_weapon_damage(t, weapons_dat.damage[kTestWeapon] * 256, kTestWeapon, 1, 0, a, 0);
        EXPECT_EQ(200 * 256 - t->hit_points, c.lost);
        EXPECT_EQ(status_stacks(t, "mired"), 1) << "the weapon's status";
        EXPECT_EQ(slot_of(t, "mired")->player, 0);
    }
}

TEST_F(UnitStatuses, AnAuraPulsesOnTheFirstFrameItsUnitIsSeenThenEveryPeriodAndNotWhileHidden) {
    PortStatus s = declared("calm", 2400);
    s.stacking   = kStackingStack;
    // With room for 255 stacks and a duration far longer than the 97 frames run here, no stack is
    // refused or runs out, and the stack count equals the number of pulses.
    s.max_stacks = 255;
    PortAura aura;
    aura.unit_type = kWorker;
    aura.status    = "calm";
    aura.radius    = 96;
    aura.every     = 24;
    status_declarations().auras.push_back(aura);
    setup({s});
    // The ally and the enemy both stand 40 pixels from the source, inside the radius of 96, so the
    // owner alone tells them apart. The far soldier is on the right side but 200 pixels away.
    CUnit* source = place(kWorker, 300, 300, 0);
    CUnit* ally   = place(kSoldier, 340, 300, 0);
    CUnit* far    = place(kSoldier, 500, 300, 0);
    CUnit* enemy  = place(kSoldier, 300, 340, 1);
    // The 49 frames are numbered 0 to 48, which takes in the third pulse; 48 frames would stop
    // just short of it.
    frames(49);
    EXPECT_EQ(status_stacks(ally, "calm"), 3) << "frames 0, 24 and 48";
    EXPECT_EQ(status_stacks(source, "calm"), 3) << "self is a target by default";
    EXPECT_EQ(status_stacks(far, "calm"), 0);
    EXPECT_EQ(status_stacks(enemy, "calm"), 0);
    // A hidden unit (one carried in a transport) pulses no more.
    source->sprite->flags |= kSpriteHidden;
    // These frames, 49 to 96, would hold the pulses of 72 and 96, so an unchanged count of 3 means
    // both were left out.
    frames(48);
    EXPECT_EQ(status_stacks(ally, "calm"), 3);
    source->sprite->flags &= static_cast<uint16_t>(~kSpriteHidden);
}

}  // namespace

/*
 * Lands spell effects, area bursts and map-placed states on units in a small scene and reads the
 * outcome from the unit records, sprites and player counts. The fixture supplies a caster, and
 * bullet_at fills in a CBullet by hand, so spell_bullet_effect can be called with an effect number
 * without any projectile having to fly. The later tests leave bullets out and call the burst,
 * map-state and copy functions directly. The data tables are global and edited in place, so an
 * edit has to come before the call that reads it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/ai/MilitaryStrength.h"
#include "engine/motion/CBullet.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitEnergy.h"
#include "engine/units/combat/CUnitMindSpells.h"
#include "engine/units/combat/CUnitStatusEffects.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitShow.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/orders/CUnitBasicOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/start/CUnitMapStates.h"
#include "engine/units/tech/DatTables.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

constexpr int kSpawned = 40;   // what comes out of a unit the spawn effect takes
constexpr int kCover   = 202;  // the cover an area effect leaves
constexpr int kBurn    = 34;   // the weapon whose burn goes on over time

// Fixture with a spellcasting soldier of player 0 at tile (20, 20). Spell targets stand at tile 30
// or beyond on both axes, at least 320 pixels away each way, so a burst around them does not touch
// the caster.
class SpellEffects : public ::testing::Test {
protected:
    // The scene and its types must exist before a type can be cloned, and the clones must exist
    // before an effect tries to create a unit of type kSpawned or kCover.
    void SetUp() override {
        scene_.start();
        make_types();
        clone_type(kSoldier, kSpawned);
        clone_type(kSoldier, kCover);
        // Written after the cloning and only to the soldier's row, so this line does not turn the
        // spawned unit or the cover into a spellcaster.
        units_dat.flags[kSoldier] |= kTypeSpellcaster;
        caster_ = put(kSoldier, 20 * 32, 20 * 32, 0);
        ASSERT_NE(caster_, nullptr);
    }

    static bool dying(const CUnit* u) { return unit_is_dying(u); }

    // Builds a bullet that has already arrived: it lies on its target, or at the fixed point (960,
    // 960) when there is none. The player comes from the caster, so effects that credit or mark a
    // player act for player 0. All other fields are zero.
    CBullet bullet_at(CUnit* target) const {
        CBullet b{};
        b.source_unit = caster_;
        b.target_unit = target;
        b.player      = caster_->owner;
        b.x           = target != nullptr ? target->sprite->x : 30 * 32;
        b.y           = target != nullptr ? target->sprite->y : 30 * 32;
        return b;
    }

    Scene     scene_;
    SlotTypes slots_;
    CUnit*    caster_ = nullptr;
};

TEST_F(SpellEffects, TheSpawnEffectTakesTheTargetAndLeavesTwoTimedUnitsBesideIt) {
    CUnit* target = put(kWorker, 30 * 32, 30 * 32, 1);
    ASSERT_NE(target, nullptr);
    // Read before the effect, because the test checks the growth by one and not an absolute number
    // of kills.
    const uint8_t kills = caster_->kill_count;
    CBullet       b     = bullet_at(target);
    spell_bullet_effect(&b, 7);
    EXPECT_TRUE(dying(target));
    EXPECT_EQ(caster_->kill_count, kills + 1);
    ASSERT_EQ(player_unit_count(kSpawned, 0), 2u) << "two for the source's player";
    int found = 0;
    // Player 0's list also holds the caster, so units of other types are skipped. Counting the
    // matches again makes sure that the checks in the loop really ran for both units.
    for (CUnit* u = first_player_unit(0); u != nullptr; u = u->player_next) {
        if (u->unit_type != kSpawned) {
            continue;
        }
        ++found;
        EXPECT_EQ(u->death_timer, 1800) << "their timed life";
        EXPECT_TRUE(u->status & kUnitCompleted);
        EXPECT_FALSE(u->sprite->flags & kSpriteHidden) << "on the map";
        // Only the horizontal distance is bounded: the spawned units need not stand exactly where
        // the target died, but must be within 36 pixels of it.
        EXPECT_LE(std::abs(u->sprite->x - (30 * 32)), 36);
    }
    EXPECT_EQ(found, 2);

    // A copy of the caster's soldier that belongs to player 1, so it is an enemy target like the
    // worker before it.
    CUnit* copy = create_hallucination(caster_, 1);
    ASSERT_NE(copy, nullptr);
    b = bullet_at(copy);
    spell_bullet_effect(&b, 7);
    EXPECT_TRUE(dying(copy));
    // The two units from the first bullet are still alive, so an unchanged count of 2 means that
    // the second bullet added none.
    EXPECT_EQ(player_unit_count(kSpawned, 0), 2u) << "nothing comes out of a hallucination";
}

TEST_F(SpellEffects, TheCoverEffectLeavesANeutralUnitForNineHundredFrames) {
    struct Case {
        int32_t x;
        int32_t y;
        int32_t want_x;  // clamped into the map for the cover's box
        int32_t want_y;
    };
    // The first point lies well inside the map and is kept. At (1, 1) the cover's box would stick
    // out past the map's corner, so its centre is pushed to (8, 8).
    const Case cases[] = {{30 * 32, 30 * 32, 30 * 32, 30 * 32}, {1, 1, 8, 8}};
    for (const Case& c : cases) {
        // The cover of the previous case stays on the map, so each case compares against a fresh
        // count.
        const uint32_t before = player_unit_count(kCover, kNeutralPlayer);
        CBullet        b      = bullet_at(nullptr);
        b.x                   = c.x;
        b.y                   = c.y;
        spell_bullet_effect(&b, 13);
        ASSERT_EQ(player_unit_count(kCover, kNeutralPlayer), before + 1);
        // Relies on the newest unit standing at the head of the player's list: in the second case
        // the first cover is still alive at (960, 960), and the position checks below would fail
        // on it.
        CUnit* cover = first_player_unit(kNeutralPlayer);
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->unit_type, kCover);
        EXPECT_EQ(cover->death_timer, 900);
        EXPECT_TRUE(cover->status & kUnitNeverObstacle);
        EXPECT_EQ(cover->sprite->elevation, 11);
        EXPECT_EQ(cover->sprite->x, c.want_x);
        EXPECT_EQ(cover->sprite->y, c.want_y);
    }
}

TEST_F(SpellEffects, ConsumeTakesAnOwnSwarmUnitForEnergyButGivesNothingForAHallucination) {
    struct Case {
        const char* what;
        int         owner;
        bool        hallucination;
        uint16_t    energy_before;
        bool        taken;
        uint16_t    energy_after;
    };
    // Energy is stored in 256ths of a point, so the gain of 50 points is 50 * 256 = 12800. The
    // second case starts one point below the maximum, where the gain has to stop at full instead
    // of running over it.
    const uint16_t full    = unit_max_energy(caster_);
    const Case     cases[] = {
            {"an own swarm unit", 0, false, 0, true, 50 * 256},
            {"near the maximum", 0, false, static_cast<uint16_t>(full - 256), true, full},
            {"a hallucination", 0, true, 0, true, 0},
            {"an enemy", 1, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        CUnit* target = put(kSwarmWorker, 30 * 32, 30 * 32, c.owner);
        ASSERT_NE(target, nullptr) << c.what;
        if (c.hallucination) {
            make_hallucination(target);
        }
        caster_->energy = c.energy_before;
        CBullet b       = bullet_at(target);
        spell_bullet_effect(&b, 14);
        // The hallucination separates the two results: it dies like a real victim, yet the
        // caster's energy stays at 0. The enemy neither dies nor gives energy.
        EXPECT_EQ(dying(target), c.taken) << c.what;
        EXPECT_EQ(caster_->energy, c.energy_after) << c.what;
        // A taken target is already dying. Only a refused one is still alive and has to be cleared
        // from the shared spot by hand.
        if (!dying(target)) {
            remove_unit(target);
        }
    }
}

TEST_F(SpellEffects, BlindingMarksTheUnitForThePlayerAndKillsAHallucination) {
    CUnit* target = put(kWorker, 30 * 32, 30 * 32, 1);
    ASSERT_NE(target, nullptr);
    CBullet b = bullet_at(target);
    spell_bullet_effect(&b, 21);
    // The field holds one bit per player. The bit comes from the bullet's player, which bullet_at
    // took from the caster.
    EXPECT_TRUE(target->blind & 0x1) << "player 0's mark";
    EXPECT_NE(sprite_find_image(target->sprite, 976, 978), nullptr);
    EXPECT_FALSE(dying(target));

    CUnit* copy = create_hallucination(target, 1);
    ASSERT_NE(copy, nullptr);
    b = bullet_at(copy);
    spell_bullet_effect(&b, 21);
    EXPECT_TRUE(dying(copy));
}

TEST_F(SpellEffects, TheFreezeAndStunBurstsReachEveryUnitAroundTheirPoint) {
    // The near worker stands on the burst point, the far one 6 * 32 = 192 pixels from it, and the
    // hall's centre 80 pixels from it.
    CUnit* near = put(kWorker, 30 * 32, 30 * 32, 1);
    CUnit* far  = put(kWorker, 36 * 32, 30 * 32, 1);
    CUnit* hall = put(kHall, 30 * 32 + 80, 30 * 32, 1);
    ASSERT_TRUE(near != nullptr && far != nullptr && hall != nullptr);
    burst_freezing_effect(30 * 32, 30 * 32, caster_);
    EXPECT_EQ(near->freeze_timer, kFreezeSteps);
    EXPECT_EQ(far->freeze_timer, 0) << "beyond 48 pixels";
    EXPECT_EQ(hall->freeze_timer, 0) << "buildings are spared";
    EXPECT_EQ(caster_->freeze_timer, 0);

    CUnit* other = put(kWorker, 40 * 32, 40 * 32, 1);
    CUnit* copy  = create_hallucination(other, 1);
    ASSERT_TRUE(other != nullptr && copy != nullptr);
    // Brings the copy within 20 pixels of the second burst and shows it on the map, so the area
    // search can meet it. The real worker at the centre is stunned, while the copy dies.
    move_unit_to(copy, 40 * 32 + 20, 40 * 32);
    unit_unhide(copy);
    burst_ensnaring_effect(40 * 32, 40 * 32, caster_);
    EXPECT_EQ(other->stun_timer, kStunSteps);
    EXPECT_TRUE(dying(copy));
}

TEST_F(SpellEffects, AMapHallucinationKeepsItsCompletionAndTimesOut) {
    struct Case {
        const char* what;
        bool        completed;
        uint16_t    death_timer;
        uint16_t    expected_timer;
    };
    // A life of 0 means that none is set and gives the full hallucination life. A set life is only
    // ever cut down to that limit: 400 stays 400, while 5000 is reduced.
    const Case cases[] = {
        {"completed, no timed life", true, 0, kHallucinationLife},
        {"unfinished, a shorter life", false, 400, 400},
        {"a longer life", true, 5000, kHallucinationLife},
    };
    for (const Case& c : cases) {
        CUnit* tank = put(kTank, 30 * 32, 30 * 32, 2);
        ASSERT_TRUE(tank != nullptr && tank->subunit != nullptr) << c.what;
        if (!c.completed) {
            // Makes a finished tank unfinished: its completion is undone through the engine first,
            // and only then is the flag dropped.
            remove_completed_unit(tank, false);
            tank->status &= ~kUnitCompleted;
        }
        tank->death_timer       = c.death_timer;
        // Counted after the tank was prepared, so the drop by one can only come from
        // apply_map_unit_states.
        const uint32_t existing = player_unit_count(kTank, 2);
        apply_map_unit_states(tank, kMapStateHallucinated);
        EXPECT_TRUE(tank->status & kUnitHallucination) << c.what;
        // The tank's subunit is a unit record of its own and needs the mark as well.
        EXPECT_TRUE(tank->subunit->status & kUnitHallucination) << c.what;
        EXPECT_EQ((tank->status & kUnitCompleted) != 0, c.completed) << c.what;
        EXPECT_EQ(tank->button_set, kHallucinationButtons) << c.what;
        EXPECT_EQ(tank->secondary_order_id, 149) << c.what;
        EXPECT_EQ(tank->death_timer, c.expected_timer) << c.what;
        EXPECT_EQ(player_unit_count(kTank, 2), existing - 1) << c.what << ": a hallucination is not counted";
        remove_unit(tank);
    }
}

TEST_F(SpellEffects, BothKindsOfHallucinationRecomputeTheirStrengths) {
    for (const bool from_map : {false, true}) {
        CUnit* tank = put(kTank, 30 * 32, 30 * 32, 2);
        ASSERT_TRUE(tank != nullptr) << from_map;
        // Stale sums a missed recomputation would leave; a map's hallucination placed hurt is worth nothing.
        tank->air_strength = tank->ground_strength = 12345;
        if (from_map) {
            // Hurt before the state is applied, since the strength worked out at that moment
            // depends on the hit points. The lower bound of 1 keeps the tank from reaching zero.
            tank->hit_points = std::max<int32_t>(tank->hit_points / 2, 1);
            apply_map_unit_states(tank, kMapStateHallucinated);
            EXPECT_EQ(tank->ground_strength, 0) << "a hurt hallucination";
        } else {
            make_hallucination(tank);
        }
        // Compares the stored sums with freshly computed ones, so a 12345 left in place fails for
        // either kind.
        EXPECT_EQ(tank->air_strength, unit_strength(tank, kStrengthAir)) << from_map;
        EXPECT_EQ(tank->ground_strength, unit_strength(tank, kStrengthGround)) << from_map;
        remove_unit(tank);
    }
}

TEST_F(SpellEffects, AMapMayPlaceAFlyingBuildingInTheAir) {
    units_dat.flags[kBarracks] |= kTypeFlyingBuilding;
    orders_dat.requirements[72] =
        kRequirementOffsetUnbuilt;  // the program's own lift-off rule, not the scene's
    CUnit* hall = put(kHall, 20 * 32, 30 * 32, 0);
    CUnit* b    = put(kBarracks, 30 * 32 + 16, 30 * 32, 0);
    ASSERT_TRUE(hall != nullptr && b != nullptr);
    // The hall's type was not given the flying flag, so the state must be ignored for it, while
    // the barracks below takes off.
    apply_map_unit_states(hall, kMapStateLifted);
    EXPECT_TRUE(hall->status & kUnitGroundedBuilding) << "a building that cannot fly stays on the ground";
    apply_map_unit_states(b, kMapStateLifted);
    EXPECT_FALSE(b->status & kUnitGroundedBuilding);
    EXPECT_TRUE(b->status & kUnitInAir);
    EXPECT_EQ(b->sprite->elevation, 12);
}

TEST_F(SpellEffects, ATwinTakesTheStatesAndABurrowedTwinKeepsThemUnseen) {
    CUnit* first = put(kWorker, 30 * 32, 30 * 32, 1);
    CUnit* twin  = put(kWorker, 31 * 32, 30 * 32, 1);
    ASSERT_TRUE(first != nullptr && twin != nullptr);
    // The twin stands 32 pixels from the centre and is slowed along with the first worker. It is
    // therefore replaced below by one at tile (40, 40), whose effects can only come from the
    // copying.
    apply_slow_area(30 * 32, 30 * 32, nullptr);
    unit_apply_lock(first, 50);
    first->affliction_timer = 20;
    twin->slow_timer        = 0;
    remove_unit(twin);  // the twin hatches afterwards, away from the slowing
    twin = put(kWorker, 40 * 32, 40 * 32, 1);
    ASSERT_NE(twin, nullptr);
    CUnit* burner = put(kWorker, 34 * 32, 30 * 32, 2);
    ASSERT_NE(burner, nullptr);
    weapons_dat.target_flags[kBurn] = kTargetAir | kTargetGround;  // a burn the worker can bear
    first->dot_timer                = 12;
    first->dot_source_unit          = burner;
    first->dot_source_player        = 2;
    // The receiver comes first and the source second. All of the source's timers must be set by
    // now, because they are copied at this moment.
    copy_status_effects(twin, first);
    EXPECT_EQ(twin->slow_timer, first->slow_timer);
    EXPECT_EQ(twin->lock_timer, 50);
    EXPECT_EQ(twin->affliction_timer, 20);
    EXPECT_EQ(twin->dot_timer, 12);
    EXPECT_EQ(twin->dot_source_unit, burner) << "the burn goes on in the name of who set it";
    EXPECT_EQ(twin->dot_source_player, 2);
    EXPECT_NE(sprite_find_image(twin->sprite, 384, 386), nullptr) << "the slow image on the twin";
    EXPECT_NE(sprite_find_image(twin->sprite, 388, 390), nullptr) << "the affliction image on the twin";
    EXPECT_EQ(twin->button_set, kNoUnitType) << "a locked twin is disabled too";

    CUnit* burrowed = put(kWorker, 44 * 32, 40 * 32, 1);
    ASSERT_NE(burrowed, nullptr);
    // Only the flag is set, without a burrow order, which is enough for the copying to leave out
    // the images.
    burrowed->status |= kUnitBurrowed;
    copy_status_effects(burrowed, first);
    EXPECT_EQ(burrowed->slow_timer, first->slow_timer) << "the timers run on under the ground";
    // The range 384 to 390 spans the slow and the affliction images together, so one search rules
    // out both.
    EXPECT_EQ(sprite_find_image(burrowed->sprite, 384, 390), nullptr) << "but no image shows";

    unit_hide_effect_images(twin);
    for (int i = 0; i < 3; ++i) {
        sprite_step_images(twin->sprite);  // the images play their end
    }
    EXPECT_EQ(sprite_find_image(twin->sprite, 384, 390), nullptr) << "hidden when the twin goes under";
    // Hiding touches only the images. The timers must survive, or going under the ground would
    // cure the unit.
    EXPECT_EQ(twin->affliction_timer, 20);
    EXPECT_EQ(twin->slow_timer, first->slow_timer);
}

}  // namespace

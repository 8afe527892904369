// What the frame step of the units does to burning buildings and to the units in a neutral area effect, and
// what a designator's marker, a detection change and a parasite mark do, on the unit scene: each through the
// routine the running game calls (the frame step where it reaches the behaviour).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/player_slot.h"
#include "engine/console/status.h"
#include "engine/game/victory.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/motion/CThingy.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_slots.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/svc/svc_unit_parts.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitMissile.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/core/CUnitShow.h"
#include "engine/units/orders/CUnitBasicOrders.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using fight_scene::place;

constexpr int kAreaEffect = 105;
constexpr int kBeacon     = 215;

class UnitFrameEffects : public ::testing::Test {
protected:
    void SetUp() override {
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            saved_slots_[s] = player_slots[s];
        }
        scene_.start();
        // Every player sees every tile: the sight rules are not what these cases test.
        map_tile_flags.assign(64 * 64, 0);
        reset_shared_vision();
        clear_player_outcomes();
        for (int s = 0; s < 8; ++s) {
            player_slots[s].type = kSlotHumanOccupied;
        }
    }
    void TearDown() override {
        clear_player_outcomes();
        reset_shared_vision();
        for (int p = 0; p < kClassicPlayerSlots; ++p) {
            *player_vision_entry(p) = 0;
        }
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_slots[s] = saved_slots_[s];
        }
        map_tile_flags.clear();
    }

    // run: n frames of the unit step.
    static void run(int n) {
        for (int i = 0; i < n; ++i) {
            step_units();
        }
    }

    Scene      scene_;
    PlayerSlot saved_slots_[kClassicPlayerSlots];
};

// A heavily damaged building of the human race loses 20 (8.8) hit points every frame until it burns down,
// and its razing goes to whoever hit it last, unless that player no longer counts. A building of another
// race, or one above a third of its health, does not burn.
TEST_F(UnitFrameEffects, AHeavilyDamagedHumanBuildingBurnsDownAtItsRate) {
    struct Case {
        const char* what;
        int         type;
        int32_t     hit_points;  // 8.8
        int32_t     after_ten;   // 8.8, after ten frames
    };
    const int32_t max     = units_dat.hit_points[kHall];
    const Case    cases[] = {
           {"a human building below a third burns", kHall, 2000, 2000 - 10 * kBurningLoss},
           {"a human building at half its health does not", kHall, max / 2, max / 2},
           {"a swarm building below a third does not", kSwarmHall, 2000, 2000},
    };
    for (const Case& c : cases) {
        CUnit* b = place(c.type, 640, 480, 0);
        ASSERT_NE(b, nullptr) << c.what;
        b->hit_points = c.hit_points;
        run(10);
        EXPECT_EQ(b->hit_points, c.after_ten) << c.what;
        kill_unit(b);
        run(2);
    }

    // Burning on to the end: the last frame's 20 take the building down, razed by the last attacker.
    struct Razing {
        const char* what;
        uint8_t     attacker_outcome;
        uint32_t    razed;
    };
    const Razing razings[] = {
        {"a player still playing is credited", kOutcomeNone, 1},
        {"a defeated player is not", 2, 0},
    };
    for (const Razing& r : razings) {
        clear_player_outcomes();
        *player_outcome_entry(1) = r.attacker_outcome;
        const uint32_t before    = player_score(kScoreBuildingsRazed, 1);
        CUnit*         b         = place(kHall, 900, 900, 0);
        ASSERT_NE(b, nullptr);
        b->last_attacking_player = 1;
        b->hit_points            = 5 * kBurningLoss - 1;
        run(4);
        EXPECT_FALSE(unit_is_dying(b)) << r.what << ": it still stands after four frames";
        EXPECT_EQ(b->hit_points, kBurningLoss - 1) << r.what;
        run(1);
        EXPECT_TRUE(unit_is_dying(b)) << r.what << ": the fifth frame burns it down";
        EXPECT_EQ(player_score(kScoreBuildingsRazed, 1) - before, r.razed) << r.what;
        run(2);
    }
}

// A player no longer counts once its slot is of type 10 or 11, or it dropped or was defeated; never the
// neutral player or a number outside the slots.
TEST_F(UnitFrameEffects, APlayerNoLongerCountsOnceItsGameIsOver) {
    struct Case {
        const char* what;
        int         player;
        uint8_t     type;
        uint8_t     outcome;
        bool        gone;
    };
    const Case cases[] = {
        {"a human still playing", 2, kSlotHumanOccupied, 0, false},
        {"a human who dropped", 2, kSlotHumanOccupied, 1, true},
        {"a defeated computer", 3, 1, 2, true},
        {"a victorious human", 2, kSlotHumanOccupied, 3, false},
        {"a slot of type 10", 4, 10, 0, true},
        {"a slot of type 11", 4, 11, 0, true},
        {"an open slot whose byte says defeated", 5, 6, 2, false},
        {"the neutral player", kNeutralPlayer, 11, 2, false},
        {"a number past the slots", 40, 0, 0, false},
        {"a negative number", -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        clear_player_outcomes();
        if (c.player >= 0 && c.player < kClassicPlayerSlots) {
            player_slots[c.player].type     = c.type;
            *player_outcome_entry(c.player) = c.outcome;
        }
        EXPECT_EQ(player_no_longer_counts(c.player), c.gone) << c.what;
    }
}

// The neutral area effect marks every ground unit within its type's box for the frame, with the cargo; an
// air unit in the box and a ground unit outside it stay clear, and the marks go with the effect.
TEST_F(UnitFrameEffects, TheAreaEffectMarksTheGroundUnitsInItsBox) {
    units_dat.bounds[kAreaEffect] = UnitBounds{80, 60, 80, 60};
    CUnit* inside                 = place(kSoldier, 660, 500, 0);
    CUnit* edge                   = place(kSoldier, 640 + 80 + 6, 480, 1);  // its box meets the area's edge
    CUnit* outside                = place(kSoldier, 640, 480 + 60 + 40, 0);
    CUnit* flyer                  = place(kFlyer, 620, 470, 1);
    ASSERT_TRUE(inside != nullptr && edge != nullptr && outside != nullptr && flyer != nullptr);
    run(1);
    EXPECT_EQ(inside->status & kUnitInAreaEffect, 0u) << "no effect yet";

    create_area_effect_unit(640, 480, 0);
    ASSERT_EQ(player_completed_count(kAreaEffect, kNeutralPlayer), 1);
    run(1);
    EXPECT_NE(inside->status & kUnitInAreaEffect, 0u);
    EXPECT_NE(edge->status & kUnitInAreaEffect, 0u);
    EXPECT_EQ(outside->status & kUnitInAreaEffect, 0u);
    EXPECT_EQ(flyer->status & kUnitInAreaEffect, 0u) << "units in the air are not covered";

    // The effect ends with its timed life; the next frames clear the marks.
    for (CUnit* u = first_player_unit(kNeutralPlayer); u != nullptr; u = u->player_next) {
        if (u->unit_type == kAreaEffect) {
            kill_unit(u);
        }
    }
    run(3);
    EXPECT_EQ(inside->status & kUnitInAreaEffect, 0u);
    EXPECT_EQ(edge->status & kUnitInAreaEffect, 0u);
}

// A unit hidden while marked is out of the clearing's reach and keeps its mark after the effect has gone,
// however many frames pass, until it stands among the visible units again; a marked unit that stays
// visible loses its mark on the first frame without the effect. A game where nothing was marked any more
// must still clear a mark that comes back into view.
TEST_F(UnitFrameEffects, AMarkKeptOutOfSightGoesOnTheFirstFrameItsUnitIsSeenAgain) {
    units_dat.bounds[kAreaEffect] = UnitBounds{80, 60, 80, 60};
    CUnit* kept                   = place(kSoldier, 660, 500, 0);
    CUnit* seen                   = place(kSoldier, 620, 470, 1);
    ASSERT_TRUE(kept != nullptr && seen != nullptr);
    create_area_effect_unit(640, 480, 0);
    run(1);
    ASSERT_NE(kept->status & kUnitInAreaEffect, 0u);
    ASSERT_NE(seen->status & kUnitInAreaEffect, 0u);

    unit_hide(kept);
    for (CUnit* u = first_player_unit(kNeutralPlayer); u != nullptr; u = u->player_next) {
        if (u->unit_type == kAreaEffect) {
            kill_unit(u);
        }
    }
    for (int frame = 1; frame <= 40; ++frame) {
        run(1);
        ASSERT_NE(kept->status & kUnitInAreaEffect, 0u) << "frame " << frame << " after the effect";
    }
    EXPECT_EQ(seen->status & kUnitInAreaEffect, 0u);

    unit_show(kept);
    ASSERT_NE(kept->status & kUnitInAreaEffect, 0u) << "showing a unit changes no mark";
    run(1);
    EXPECT_EQ(kept->status & kUnitInAreaEffect, 0u);
    EXPECT_EQ(seen->status & kUnitInAreaEffect, 0u);

    // Marked again after every mark had gone: the clearing runs again.
    create_area_effect_unit(640, 480, 0);
    run(1);
    ASSERT_NE(kept->status & kUnitInAreaEffect, 0u);
    for (CUnit* u = first_player_unit(kNeutralPlayer); u != nullptr; u = u->player_next) {
        if (u->unit_type == kAreaEffect) {
            kill_unit(u);
        }
    }
    run(3);
    EXPECT_EQ(kept->status & kUnitInAreaEffect, 0u);
}

// A designating unit that goes leaves no marker standing on its target: the marker plays its death and the
// unit forgets it.
TEST_F(UnitFrameEffects, ARemovedDesignatorLetsItsMarkerGo) {
    units_dat.flags[1] = units_dat.flags[kSoldier];
    CUnit* designator  = place(kSoldier, 400, 400, 0);
    ASSERT_NE(designator, nullptr);
    designator->unit_type = 1;
    CThingy* marker       = create_thingy(0, 600, 600, 0);
    ASSERT_TRUE(marker != nullptr && marker->sprite != nullptr);
    CThingy* held = marker;
    std::memcpy(&designator->variant2.words[0], &held, sizeof held);
    release_effect_object(designator);
    CThingy* left = nullptr;
    std::memcpy(&left, &designator->variant2.words[0], sizeof left);
    EXPECT_EQ(left, nullptr) << "the unit keeps no marker";
    EXPECT_EQ(marker->sprite->primary->script.animation, 1) << "the marker plays its death";
}

// Detection: a unit with the beacon, or in a transport with the worker who carries it, is seen by every
// player; a change of detection reaches the local screen: the viewer's detector shows the cloak's detected
// look, and once it is gone the unit is hidden again and leaves the viewer's selection.
TEST_F(UnitFrameEffects, DetectionSeesTheBeaconAndReachesTheViewersScreen) {
    CUnit* worker = place(kWorker, 300, 300, 1);
    CUnit* beacon = place(kSoldier, 900, 900, kNeutralPlayer);
    ASSERT_TRUE(worker != nullptr && beacon != nullptr);
    beacon->unit_type = kBeacon;
    worker->status |= kUnitCloaked;
    worker->visibility = kVisibilityUnevaluated;
    update_unit_detection(worker);
    EXPECT_EQ(worker->visibility, 1u << 1) << "without the beacon only its own side detects it";
    worker->variant1.worker.carried_powerup = beacon;
    update_unit_detection(worker);
    EXPECT_EQ(worker->visibility, 0xFFu) << "the beacon shows it to everybody";
    worker->variant1.worker.carried_powerup = nullptr;

    // The viewer is player 0; its detector stands beside the cloaked enemy.
    units_dat.flags[kFlyer] |= kTypeDetector;
    units_dat.sight_range[kFlyer] = 7;
    const uint32_t saved_viewers  = view_unseen_bits;
    view_unseen_bits              = 1u << 0;
    CUnit* enemy                  = seen_unit(kSoldier, 500, 500, 1);
    ASSERT_NE(enemy, nullptr);
    enemy->status |= kUnitCloaked;
    enemy->visibility = 1u << 1;
    sprite_begin_cloak(enemy->sprite, 1, 768);
    ASSERT_EQ(enemy->sprite->primary->draw_function, 2);
    CUnit* detector = place(kFlyer, 560, 500, 0);
    ASSERT_NE(detector, nullptr);
    update_unit_detection(enemy);
    EXPECT_EQ(enemy->visibility, (1u << 0) | (1u << 1));
    EXPECT_EQ(enemy->sprite->primary->draw_function, 5) << "the viewer sees the detected cloak";

    // The viewer selects it; its detector is locked, and the enemy vanishes from its screen and selection.
    select_units(1, &enemy, false, false);
    ASSERT_EQ(local_selection_unit(0), enemy);
    detector->lock_timer = 20;
    update_unit_detection(enemy);
    EXPECT_EQ(enemy->visibility, 1u << 1);
    EXPECT_EQ(enemy->sprite->primary->draw_function, 2) << "back to the undetected look";
    EXPECT_EQ(local_selection_unit(0), nullptr) << "it left the viewer's selection";
    select_units(0, nullptr, false, false);
    view_unseen_bits = saved_viewers;
}

// A unit of an extended slot (player 9) that a parasite of player 2 marked lets player 2, and those who
// share player 2's vision, see around it; unmarked, it reveals nothing.
TEST_F(UnitFrameEffects, AParasitedUnitOfPlayerNineGivesItsMarkerVision) {
    map_tile_flags.assign(kMapTilesMax, 0);
    map_megatile_grid.assign(kMapTilesMax, 0);
    map_tile_grid.assign(kMapTilesMax, 0);
    tileset.minitile_flags.assign(16 * 4, 0);
    tileset.megatile_count = 4;
    init_fog_data();
    const auto sees = [](int column, int row, int player) {
        return ((map_tile_flags[static_cast<size_t>(row) * map_size.width_tiles + column] >> player) & 1) ==
               0;
    };
    CUnit* u = place(kSoldier, 20 * 32 + 16, 20 * 32 + 16, 9);
    ASSERT_NE(u, nullptr);
    apply_unit_vision(u);
    for (int p = 0; p < 8; ++p) {
        EXPECT_FALSE(sees(20, 20, p)) << "an unmarked unit of player 9 reveals nothing to player " << p;
    }
    *player_vision_entry(2) = (1u << 2) | (1u << 5);  // player 5 shares player 2's vision
    u->watcher_players      = 1u << 2;
    apply_unit_vision(u);
    EXPECT_TRUE(sees(20, 20, 2));
    EXPECT_TRUE(sees(22, 20, 2)) << "as far as the unit's sight";
    EXPECT_TRUE(sees(20, 20, 5)) << "through player 2's shared vision";
    EXPECT_FALSE(sees(20, 20, 3));
    free_fog_data();
    map_megatile_grid.clear();
    map_tile_grid.clear();
    tileset.minitile_flags.clear();
    tileset.megatile_count = 0;
}

}  // namespace

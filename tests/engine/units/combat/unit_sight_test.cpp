// What the local viewer is left with when a unit passes out of his sight: no selection, no marks, and a
// remembered copy of a building.
#include <gtest/gtest.h>

#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "port/game/port_vision.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Fixture with player 0 as the local viewer on a map that starts dark for everybody. Tests light
// or darken tiles with sight, then call update_unit_sight_state themselves, because no frame step
// runs here.
class LostSight : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        reset_thingies();
        local_player_slot = 0;
        set_local_viewer(0);
        set_selection_maximum(12);
        reset_selections();
        // Nobody sees or has explored anything yet.
        map_tile_flags.assign(64 * 64, 0xFFFF);
    }
    void TearDown() override {
        reset_selections();
        release_thingies();
        map_tile_flags.clear();
        set_local_viewer(0);
    }

    // EXPECT records a failure but does not stop the test, so the result can be null and callers
    // check it before use.
    CUnit* make(int type, int x, int y, int player) {
        CUnit* u = create_unit(type, x, y, player);
        EXPECT_NE(u, nullptr);
        return u;
    }

    // Players in `players` see (or stop seeing) the whole map.
    static void sight(uint32_t players, bool seen) {
        // The low byte holds who does not see a tile, the next byte who has not explored it.
        // Gaining sight clears both bits, losing it sets the first alone: for player 0, 0xFFFF
        // becomes 0xFEFE and then 0xFEFF, still explored.
        for (uint32_t& word : map_tile_flags) {
            word = seen ? word & ~(players | players << 8) : word | players;
        }
    }

    static std::vector<FogThingy*> fog_copies() {
        std::vector<FogThingy*> copies;
        for (FogThingy* fog = first_fog_thingy(); fog != nullptr; fog = fog->next) {
            copies.push_back(fog);
        }
        return copies;
    }

    Scene scene_;
};

TEST_F(LostSight, TheViewerLosingAUnitDeselectsItClearsItsMarksAndRemembersBuildings) {
    CUnit* hall    = make(kHall, 640, 640, 1);
    CUnit* soldier = make(kSoldier, 320, 320, 1);
    CUnit* mine    = make(kSoldier, 1200, 1200, 0);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(soldier, nullptr);
    // Players 0 and 1 both see the map, so that later the loss of one can be told from the loss of
    // both.
    sight(0x03, true);
    for (CUnit* u : {hall, soldier, mine}) {
        update_unit_sight_state(u);
        // The sprite's bits run the other way from the tile flags: here a set bit means that the
        // player sees it.
        EXPECT_EQ(u->sprite->visibility & 0x03, 0x03);
    }
    CUnit* picked[] = {hall, soldier, mine};
    select_units(3, picked, false, false);
    ASSERT_TRUE(unit_locally_selected(hall));
    // The scene's sprites have no selection-circle picture to attach: the flag stands for the circle.
    hall->sprite->flags |= kSpriteSelectionCircle;
    soldier->sprite->flags |= kSpriteSelectionCircle;
    EXPECT_TRUE(fog_copies().empty()) << "seeing a unit leaves no copy";

    // Player 1 still sees: only the viewer's loss counts. The viewer keeps the tiles round his own soldier.
    sight(0x01, false);
    // The soldier at (1200, 1200) stands on tile 37, 37, as 1200 / 32 = 37.5; the loops clear
    // player 0's bit on that tile and its eight neighbours.
    for (int row = 36; row <= 38; ++row) {
        for (int column = 36; column <= 38; ++column) {
            map_tile_flags[row * 64 + column] &= ~1u;
        }
    }
    for (CUnit* u : {hall, soldier, mine}) {
        update_unit_sight_state(u);
    }
    EXPECT_EQ(hall->sprite->visibility, 0x02);
    EXPECT_FALSE(unit_locally_selected(hall));
    EXPECT_FALSE(unit_locally_selected(soldier));
    EXPECT_EQ(hall->sprite->flags & kSpriteSelectionCircle, 0);
    EXPECT_EQ(soldier->sprite->flags & kSpriteSelectionCircle, 0);
    EXPECT_EQ(local_selection_count(), 1);
    EXPECT_TRUE(unit_locally_selected(mine)) << "a unit still in sight stays selected";

    std::vector<FogThingy*> copies = fog_copies();
    ASSERT_EQ(copies.size(), 1u) << "a building is remembered, a soldier is not";
    // The copy keeps the building's unit type in the low 16 bits of this field.
    EXPECT_EQ(copies[0]->hit_points & 0xFFFF, kHall);
    ASSERT_NE(copies[0]->sprite, nullptr);
    EXPECT_EQ(copies[0]->sprite->x, hall->sprite->x);
    EXPECT_EQ(copies[0]->sprite->y, hall->sprite->y);
    EXPECT_EQ(copies[0]->sprite->flags & kSpriteSelectionCircle, 0) << "the copy shows no selection";
    EXPECT_NE(copies[0]->sprite->visibility & view_unseen_bits, 0) << "the viewer sees the copy";

    // Out of sight already: nothing more happens, and a unit that was never seen has nothing to lose.
    update_unit_sight_state(hall);
    // Made while the viewer's tiles are dark, so its first update is no change from seen to unseen
    // and leaves no copy.
    CUnit* unseen = make(kHall, 1600, 320, 1);
    update_unit_sight_state(unseen);
    EXPECT_EQ(fog_copies().size(), 1u);
}

TEST_F(LostSight, WhoLeavesACopy) {
    struct Case {
        const char* what;
        int         type;
        bool        dead;
        bool        copy;
    };
    const Case cases[] = {
        {"a building", kHall, false, true},
        {"a dying building's last frame", kHall, true, false},
        {"a walker", kSoldier, false, false},
        {"a flyer", kFlyer, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts dark and with no copies, so the count at its end is its own.
        map_tile_flags.assign(64 * 64, 0xFFFF);
        reset_thingies();
        CUnit* u = make(c.type, 640, 640, 1);
        ASSERT_NE(u, nullptr);
        sight(0x01, true);
        // The unit has to be seen once first: a copy comes from the change to unseen, not from
        // being unseen.
        update_unit_sight_state(u);
        if (c.dead) {
            // Order 0 in state 1 is how the test presents a building that is already dying.
            u->order_id    = 0;
            u->order_state = 1;
        }
        sight(0x01, false);
        update_unit_sight_state(u);
        EXPECT_EQ(fog_copies().size(), c.copy ? 1u : 0u);
        // The next case builds on the same spot, so this unit has to go first.
        remove_unit(u);
    }
}

TEST_F(LostSight, ReplayViewersOfExtendedSlotsRedrawASpriteThatTurnsSeen) {
    CUnit* u = make(kSoldier, 640, 640, 12);
    ASSERT_NE(u, nullptr);
    CSprite* sprite = u->sprite;
    ASSERT_NE(sprite->first_image, nullptr);
    set_replay_viewers(0xFF, false);  // the classic viewers of a replay's start
    reset_extended_vision();          // no sprite seen by anybody yet
    set_extended_slot_count(20);
    set_extended_viewers(true);
    // Starts from true and demands the flag on each image; the assertion above that there is a
    // first image keeps an empty list from passing.
    auto redrawn = [&] {
        bool all = true;
        for (CImage* image = sprite->first_image; image != nullptr; image = image->next) {
            all = all && (image->flags & kImageRedraw) != 0;
        }
        return all;
    };
    // Clears the redraw flags, so that the next check sees just what the following mask change
    // sets.
    auto settle = [&] {
        for (CImage* image = sprite->first_image; image != nullptr; image = image->next) {
            image->flags &= ~kImageRedraw;
        }
    };
    // No classic viewer sees the sprite, which leaves slot 12 as the one that can turn it seen.
    sprite->visibility = 0;
    settle();
    set_sprite_vision_mask(sprite, vision_bit(12));
    EXPECT_TRUE(sprite_seen_by_viewers(sprite));
    EXPECT_TRUE(redrawn()) << "turned seen by a viewer of slot 12";
    settle();
    // Slot 12 stays in the mask, so adding 30 is no change from unseen to seen.
    set_sprite_vision_mask(sprite, vision_bit(12) | vision_bit(30));
    EXPECT_FALSE(redrawn()) << "still seen: nothing to draw again";
    set_sprite_vision_mask(sprite, {});
    set_sprite_vision_mask(sprite, vision_bit(13));
    sprite->visibility = 0x01;  // a classic viewer already shows it
    settle();
    // Leaves and re-enters the extended viewers' sight while the classic bit stays set. To the
    // viewers as a whole the sprite was seen throughout, so no redraw is due.
    set_sprite_vision_mask(sprite, {});
    set_sprite_vision_mask(sprite, vision_bit(13));
    EXPECT_FALSE(redrawn());
    // TearDown does not touch the extended viewers or the slot count, so the test puts these
    // globals back itself.
    set_extended_viewers(false);
    set_extended_slot_count(kVisionPlayerCount);
    reset_extended_vision();
}

}  // namespace

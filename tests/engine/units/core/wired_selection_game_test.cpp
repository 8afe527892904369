// A whole fight set up by start_game, stepped frame by frame, for what the unit life cycle tells the local
// interface: a selected soldier that dies leaves the local selection, its player's selection row and its
// hotkey group, and the unit the game makes next in its record is not selected; a selected enemy's circle
// takes the enemy colour; a unit type is named by the game's text table; a worker told to build on a site
// another unit stands on puts its refusal on the status line above the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/console/msglines.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/unit_scene_data.h"

namespace {

using unit_scene::kHall;
using unit_scene::kSoldier;
using unit_scene::kWorker;

constexpr int kGroup       = 3;
constexpr int kMostFrames  = 2400;
constexpr int kOrderPlace  = 30;  // a worker placing a building
constexpr int kSiteRefused = 856;

class WiredSelectionGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        fight_game::FightGame::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        started_ = start_stepped_game();
        ASSERT_TRUE(started_);
    }
    void TearDown() override {
        if (started_) {
            clear_acting_player();
            stop_game_loop(4);
            set_game_clock(nullptr);
            end_game(1);
        }
        init_message_lines();
        fight_game::FightGame::TearDown();
    }

    // live_soldiers_of: the player's soldiers, their sprites given the first sprite id that has selection
    // marks (the fixture's sprites lie below the sprite table's selection columns).
    static std::vector<CUnit*> live_soldiers_of(int player) {
        std::vector<CUnit*> found;
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->owner == player && u->unit_type == kSoldier && !unit_is_dead(u)) {
                u->sprite->sprite_id = kSpriteDatSelectedBase;
                found.push_back(u);
            }
        }
        return found;
    }

    // select_and_group: what the local player's click and key do once their commands have run: the units
    // locally selected, in the player's selection row, and assigned to a hotkey group.
    static void select_and_group(const std::vector<CUnit*>& units) {
        select_units(static_cast<int>(units.size()), units.data(), false, false);
        set_acting_player(0);
        clear_player_selection(0);
        for (size_t i = 0; i < units.size(); ++i) {
            put_in_selection(units[i], 0, static_cast<int>(i));
        }
        assign_hotkey_group_command(kGroup, true);
        clear_acting_player();
    }

    static bool group_holds(UnitId id) {
        const UnitId* g = hotkey_group(0, kGroup);
        return std::find(g, g + selection_maximum(), id) != g + selection_maximum();
    }

    static bool row_holds(const CUnit* u) {
        for (int i = 0; i < selection_maximum(); ++i) {
            if (player_selection_unit(0, i) == u) {
                return true;
            }
        }
        return false;
    }

    static bool on_free_list(const CUnit* u) {
        for (const CUnit* f = unit_table.free_list.head; f != nullptr; f = f->next) {
            if (f == u) {
                return true;
            }
        }
        return false;
    }

    // run_until: headless frames until the test holds or the frame cap; false at the cap.
    template <class Test>
    static bool run_until(Test test) {
        for (int frame = 0; frame < kMostFrames; ++frame) {
            if (test()) {
                return true;
            }
            if (run_headless_frames(1) != 1) {
                return false;
            }
        }
        return test();
    }

    bool started_ = false;
};

TEST_F(WiredSelectionGame,
       ASelectedSoldierThatDiesLeavesTheSelectionsAndItsGroupAndItsRecordComesBackUnselected) {
    const std::vector<CUnit*> soldiers = live_soldiers_of(0);
    ASSERT_EQ(soldiers.size(), 6u);
    select_and_group(soldiers);
    ASSERT_EQ(local_selection_count(), 6);
    std::vector<UnitId> ids;
    for (CUnit* s : soldiers) {
        ids.push_back(unit_to_id(s));
        ASSERT_TRUE(group_holds(ids.back()));
        // An own unit's marks: the circle in the own colour and the health bar.
        EXPECT_NE(s->sprite->flags & kSpriteSelectionCircle, 0) << "a selected unit shows its circle";
        EXPECT_NE(s->sprite->flags & kSpriteBars, 0) << "a selected unit shows its health bar";
    }

    CUnit* victim = nullptr;
    ASSERT_TRUE(run_until([&] {
        for (CUnit* s : soldiers) {
            if (unit_is_dead(s)) {
                victim = s;
                return true;
            }
        }
        return false;
    })) << "no soldier of player 0 died in the fight";
    const UnitId victim_id = unit_to_id(victim);
    EXPECT_FALSE(unit_locally_selected(victim)) << "a dead unit stays in the local selection";
    EXPECT_EQ(local_selection_count(), 5);
    EXPECT_FALSE(row_holds(victim)) << "a dead unit stays in its player's selection row";
    const size_t at =
        static_cast<size_t>(std::find(soldiers.begin(), soldiers.end(), victim) - soldiers.begin());
    EXPECT_FALSE(group_holds(ids[at])) << "a dead unit stays in its hotkey group";
    for (size_t i = 0; i < soldiers.size(); ++i) {
        if (i != at && !unit_is_dead(soldiers[i])) {
            EXPECT_TRUE(group_holds(ids[i])) << "a living soldier left the group with the dead one";
        }
    }
    EXPECT_EQ(victim->sprite != nullptr ? victim->sprite->flags & (kSpriteSelectionCircle | kSpriteBars) : 0,
              0)
        << "a dead unit keeps its selection marks";
    EXPECT_NE(console_shown_unit(), victim);

    // Once the record is back on the free list, the next units take it: none of them is selected.
    ASSERT_TRUE(run_until([&] { return on_free_list(victim); }))
        << "the dead soldier's record was never freed";
    CUnit* reused = nullptr;
    for (int i = 0; i < 8 && reused == nullptr; ++i) {
        CUnit* made = create_unit(kSoldier, 300 + 40 * i, 1700, 0);
        ASSERT_NE(made, nullptr);
        if (made == victim) {
            reused = made;
        }
    }
    ASSERT_NE(reused, nullptr) << "the freed record was not reused";
    EXPECT_NE(unit_to_id(reused), victim_id);
    EXPECT_FALSE(unit_locally_selected(reused)) << "a new unit in a dead selected unit's record is selected";
    EXPECT_FALSE(row_holds(reused));
    EXPECT_FALSE(group_holds(unit_to_id(reused)));
    for (int i = 0; i < local_selection_count(); ++i) {
        EXPECT_FALSE(unit_is_dead(local_selection_unit(i)));
    }
}

TEST_F(WiredSelectionGame, AnEnemyUnitSelectedShowsTheEnemyCircleColour) {
    const std::vector<CUnit*> mine   = live_soldiers_of(0);
    const std::vector<CUnit*> theirs = live_soldiers_of(1);
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    // The relation bytes as the game's start left them: the local player's own units 0, an enemy's 2.
    ASSERT_EQ(player_relation(0), 0);
    ASSERT_EQ(player_relation(1), 2);
    for (CUnit* u : {mine[0], theirs[0]}) {
        select_units(1, &u, false, false);
        const CImage* circle = nullptr;
        for (const CImage* image = u->sprite->first_image; image != nullptr; image = image->next) {
            if (image->image_id >= 561 && image->image_id <= 570) {
                circle = image;
            }
        }
        ASSERT_NE(circle, nullptr) << "player " << int{u->owner} << "'s selected unit shows no circle";
        EXPECT_EQ(static_cast<int>(circle->colouring), player_relation(u->owner))
            << "the circle of player " << int{u->owner} << "'s unit";
    }
    select_units(0, nullptr, false, false);
}

// The circle of another owner's selected unit takes the colour of the relation in force each time the
// alliances change; the local player's own unit keeps the circle it has.
TEST_F(WiredSelectionGame, AnAllianceChangeRecoloursTheCirclesOfOtherOwnersUnits) {
    const std::vector<CUnit*> mine   = live_soldiers_of(0);
    const std::vector<CUnit*> theirs = live_soldiers_of(1);
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    const auto circle_of = [](const CUnit* u) -> const CImage* {
        const CImage* circle = nullptr;
        for (const CImage* image = u->sprite->first_image; image != nullptr; image = image->next) {
            if (image->image_id >= 561 && image->image_id <= 570) {
                circle = image;
            }
        }
        return circle;
    };
    const uint8_t saved_alliance = player_alliances[0][1];
    CUnit*        both[]         = {mine[0], theirs[0]};
    select_units(2, both, false, false);
    ASSERT_NE(circle_of(mine[0]), nullptr);
    ASSERT_NE(circle_of(theirs[0]), nullptr);
    ASSERT_EQ(circle_of(theirs[0])->colouring, 2u) << "an enemy's circle";
    const CImage*  own_circle = circle_of(mine[0]);
    const uint64_t own_colour = own_circle->colouring;

    struct Step {
        uint8_t     alliance;
        uint64_t    colour;
        const char* what;
    };
    const Step steps[] = {{1, 1u, "allied"}, {0, 2u, "enemies again"}};
    for (const Step& step : steps) {
        player_alliances[0][1] = step.alliance;
        refresh_alliance_view();
        ASSERT_NE(circle_of(theirs[0]), nullptr) << step.what;
        EXPECT_EQ(circle_of(theirs[0])->colouring, step.colour) << step.what;
        EXPECT_EQ(circle_of(mine[0]), own_circle) << step.what << ": the own unit's circle is left as it is";
        EXPECT_EQ(circle_of(mine[0])->colouring, own_colour) << step.what;
        EXPECT_EQ(local_selection_unit(1), theirs[0]) << step.what << ": the selection itself is unchanged";
    }
    select_units(0, nullptr, false, false);
    player_alliances[0][1] = saved_alliance;
    refresh_alliance_view();
}

TEST_F(WiredSelectionGame, AUnitTypeWithoutAMapNameIsNamedByTheGamesTextTable) {
    // The fixture's text table names text n "Status text n": a type's name is text type + 1.
    for (const int type : {kSoldier, kWorker, kHall}) {
        EXPECT_EQ(unit_type_name(type), "Status text " + std::to_string(type + 1)) << "type " << type;
    }
    const std::vector<CUnit*> soldiers = live_soldiers_of(0);
    ASSERT_FALSE(soldiers.empty());
    EXPECT_EQ(unit_display_name(soldiers[0]), "Status text " + std::to_string(kSoldier + 1));
    EXPECT_EQ(unit_type_name(240), "") << "a type past the classic ones has no text of the table";
}

TEST_F(WiredSelectionGame, AWorkerToldToBuildOnATakenSiteShowsItsRefusalOnTheStatusLine) {
    // A hall's site far from the fight, a mineral field inside its box (the worker's own soldiers would make
    // way for it).
    constexpr int32_t kSiteX = 1008;
    constexpr int32_t kSiteY = 1616;
    ASSERT_NE(create_unit(unit_scene::kMinerals, kSiteX - 32, kSiteY - 32, kNeutralPlayer), nullptr);
    CUnit* worker = create_unit(kWorker, kSiteX, kSiteY - 140, 0);
    ASSERT_NE(worker, nullptr);
    *player_minerals_entry(player_minerals, 0) = 1000;
    init_message_lines();
    worker->build_queue[worker->build_queue_slot] = kHall;
    order_unit_at_point(worker, kOrderPlace, kSiteX, kSiteY);

    const std::string refusal = "Status text " + std::to_string(kSiteRefused);
    EXPECT_TRUE(run_until([&] { return refusal == message_lines.text[kStatusLineSlot]; }))
        << "the status line holds \"" << message_lines.text[kStatusLineSlot] << "\"";
    EXPECT_EQ(*player_minerals_entry(player_minerals, 0), 1000) << "a refused site is not paid for";
}

}  // namespace

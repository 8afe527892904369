// The units' events in a game played in process: the fight map's two blocks of soldiers shoot at each other
// for a while, and every hit and every death is raised once, heard by each listener in its documented place,
// with the program's own listeners in the places that change the game.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/units/events/unit_events.h"
#include "engine/units/record/CUnit.h"
#include "tests/support/event_watch.h"
#include "tests/support/fight_game.h"

namespace {

constexpr int kFrameLimit = 3000;

class UnitEventsGame : public fight_game::FightGame {};

// Each raise is heard by every place once, in the places' order: the records come in whole rounds.
template <class Watch>
void expect_whole_rounds_in_order(const Watch& watch, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(watch.heard.size() % Watch::kPlaces, 0u);
    for (std::size_t i = 0; i < watch.heard.size(); ++i) {
        ASSERT_EQ(static_cast<std::size_t>(watch.heard[i].place), i % Watch::kPlaces) << "record " << i;
        const std::size_t first = i - i % Watch::kPlaces;
        ASSERT_EQ(watch.heard[i].event.unit, watch.heard[first].event.unit) << "one event per round";
    }
}

TEST_F(UnitEventsGame, EveryHitAndDeathOfAFightIsRaisedOnceAndHeardInTheDocumentedOrder) {
    test_support::DamageWatch damages(unit_damaged);
    test_support::KilledWatch deaths(unit_killed);
    // The places that change the game carry the program's own listeners from the start.
    EXPECT_TRUE(damages.filled(UnitDamagedPlace::computer_strength));
    EXPECT_TRUE(damages.filled(UnitDamagedPlace::attack_notice));
    EXPECT_TRUE(damages.filled(UnitDamagedPlace::mod_statuses));
    EXPECT_TRUE(damages.filled(UnitDamagedPlace::scripts));
    EXPECT_TRUE(deaths.filled(UnitKilledPlace::scripts));
    EXPECT_TRUE(deaths.filled(UnitKilledPlace::computer_players));

    choose_map();
    const fight_game::PlayedGame played = fight_game::play_set_up_game(kFrameLimit);
    EXPECT_GT(played.frames, 0);

    expect_whole_rounds_in_order(damages, "damages");
    expect_whole_rounds_in_order(deaths, "deaths");
    ASSERT_FALSE(damages.heard.empty());
    ASSERT_FALSE(deaths.heard.empty());

    // What the hits told: weapon hits of both sides, those on the local player's soldiers by the enemy
    // noticed, the last one on a soldier its death.
    int                    noticed = 0;
    std::set<int>          hit_owners;
    std::set<const CUnit*> fatal;
    for (const auto& h : damages.heard) {
        if (h.place != UnitDamagedPlace::computer_strength) {
            continue;
        }
        EXPECT_EQ(h.event.kind, UnitDamaged::Kind::weapon_hit);
        // A shot still flying when its shooter died hits without an attacker, in its player's name.
        // The owners as the hit was heard: the records are freed once the game has ended.
        EXPECT_NE(h.event.attacking_player, h.owners.unit) << "the blocks shoot only at each other";
        if (h.event.attacker != nullptr) {
            EXPECT_EQ(h.owners.attacker, h.event.attacking_player);
        }
        EXPECT_GT(h.event.amount, 0);
        hit_owners.insert(h.owners.unit);
        noticed += h.event.noticed ? 1 : 0;
        if (h.event.killed) {
            fatal.insert(h.event.unit);
        }
        EXPECT_FALSE(h.event.noticed && h.event.killed) << "a dead unit sounds no alert";
    }
    EXPECT_EQ(hit_owners, (std::set<int>{0, 1}));
    EXPECT_GT(noticed, 0);
    EXPECT_FALSE(fatal.empty());

    // Every soldier killed is told first once, and any later kill of it (already dying) after that.
    std::map<const CUnit*, int> firsts;
    for (const auto& h : deaths.heard) {
        if (h.place != UnitKilledPlace::scripts) {
            continue;
        }
        if (h.event.first) {
            ++firsts[h.event.unit];
        } else {
            EXPECT_EQ(firsts.count(h.event.unit), 1u) << "a second kill comes after the first";
        }
    }
    for (const auto& [unit, count] : firsts) {
        EXPECT_EQ(count, 1);
    }
    for (const CUnit* unit : fatal) {
        EXPECT_EQ(firsts.count(unit), 1u) << "a fatal hit's unit was killed";
    }
}

}  // namespace

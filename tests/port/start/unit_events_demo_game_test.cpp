// The units' events in the demo install's game, played in the program's own process with every listener of
// the program in place (the HUD's too): the computers build, train, fight and lose units, and each kind of
// event is raised, every raise heard once by each place in the documented order.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/units/events/unit_events.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_watch.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kSeed     = 3;
constexpr uint32_t kFrameCap = 9000;  // past the first attacks of the seed's game

// Every raise is heard by each place once, in the places' order: the records come in whole rounds of one
// event each.
template <class Watch>
void expect_whole_rounds_in_order(const Watch& watch) {
    ASSERT_EQ(watch.heard.size() % Watch::kPlaces, 0u);
    for (std::size_t i = 0; i < watch.heard.size(); ++i) {
        ASSERT_EQ(static_cast<std::size_t>(watch.heard[i].place), i % Watch::kPlaces) << "record " << i;
        ASSERT_EQ(watch.heard[i].event.unit, watch.heard[i - i % Watch::kPlaces].event.unit)
            << "record " << i;
    }
}

TEST(UnitEventsDemoGame, EachKindOfEventIsRaisedAndHeardByEveryPlaceInTheDocumentedOrder) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;

    test_support::DamageWatch    damages(unit_damaged);
    test_support::KilledWatch    deaths(unit_killed);
    test_support::CompletedWatch completions(unit_completed);
    // Every place has the program's own listener.
    for (std::size_t p = 0; p < test_support::DamageWatch::kPlaces; ++p) {
        EXPECT_TRUE(damages.filled(static_cast<UnitDamagedPlace>(p))) << "damage place " << p;
    }
    for (std::size_t p = 0; p < test_support::KilledWatch::kPlaces; ++p) {
        EXPECT_TRUE(deaths.filled(static_cast<UnitKilledPlace>(p))) << "death place " << p;
    }
    for (std::size_t p = 0; p < test_support::CompletedWatch::kPlaces; ++p) {
        EXPECT_TRUE(completions.filled(static_cast<UnitCompletedPlace>(p))) << "completion place " << p;
    }

    DemoGameOptions options;
    options.map               = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    options.seed              = kSeed;
    options.frame_cap         = kFrameCap;
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;

    {
        SCOPED_TRACE("damages");
        expect_whole_rounds_in_order(damages);
    }
    {
        SCOPED_TRACE("deaths");
        expect_whole_rounds_in_order(deaths);
    }
    {
        SCOPED_TRACE("completions");
        expect_whole_rounds_in_order(completions);
    }
    std::set<UnitDamaged::Kind> damage_kinds;
    for (const auto& h : damages.heard) {
        damage_kinds.insert(h.event.kind);
    }
    EXPECT_EQ(damage_kinds.count(UnitDamaged::Kind::weapon_hit), 1u) << "the soldiers' shots hit";
    EXPECT_FALSE(deaths.heard.empty()) << "units died";
    std::set<UnitCompleted::Kind> completion_kinds;
    for (const auto& h : completions.heard) {
        completion_kinds.insert(h.event.kind);
    }
    EXPECT_EQ(completion_kinds.count(UnitCompleted::Kind::building), 1u) << "the workers put buildings up";
    EXPECT_EQ(completion_kinds.count(UnitCompleted::Kind::unit), 1u) << "the halls trained workers";
}

}  // namespace

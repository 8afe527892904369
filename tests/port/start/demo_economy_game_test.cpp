// The economy of the demo install's large map, played in the program's own process: eight computers of the
// three races start from a hall and four workers each, and every race grows its town, works its geyser and
// trains soldiers, the swarm race through the spawnlings its hall keeps on its creep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/base/player_slot.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kSeed = 7;
// The map's towns play the grand plan, which grows a town's producers and workers before it arms: the Skor
// towns' first soldiers and the first second bases come after frame 9,000.
constexpr uint32_t kFrameCap       = 20000;
constexpr int      kSampleEvery    = 16;
constexpr int      kStartWorkers   = 4;
constexpr int      kSecondBaseAway = 16 * 32;  // pixels, along x and y together

// What one computer showed, sampled every few frames.
struct Side {
    int race          = -1;
    int most_workers  = 0;
    int most_soldiers = 0;
    int gas_buildings = 0;
    int gas_gathered  = 0;
    int most_halls    = 0;
    int farthest_hall = 0;   // pixels from its start hall to the farthest hall it had
    int start_x       = -1;  // its start hall
    int start_y       = -1;
};

int count_of(int slot, int type) {
    int n = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        n += u->owner == slot && !unit_is_dead(u) && u->unit_type == type ? 1 : 0;
    }
    return n;
}

TEST(DemoEconomyGame, EveryRaceGrowsItsTownAndTrainsSoldiers) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;

    Side            sides[8];
    DemoGameOptions options;
    options.map         = plat::classic_to_native(install + "/" + fixture::kEightMapName);
    options.watcher     = false;
    options.seed        = kSeed;
    options.frame_cap   = kFrameCap;
    options.after_frame = [&sides](uint32_t frame) {
        if (frame % kSampleEvery != 0) {
            return;
        }
        for (int slot = 1; slot < 8; ++slot) {
            Side&       s    = sides[slot];
            const auto& race = fixture::demo_race(player_slots[slot].race);
            s.race           = player_slots[slot].race;
            s.most_workers   = std::max(s.most_workers, count_of(slot, race.worker));
            s.most_soldiers  = std::max(s.most_soldiers, count_of(slot, race.soldier));
            s.gas_buildings = std::max<int>(s.gas_buildings, player_completed_count(race.gas_building, slot));
            s.gas_gathered  = player_gas_total[slot];
            s.most_halls    = std::max(s.most_halls, count_of(slot, race.hall));
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->owner != slot || unit_is_dead(u) || u->unit_type != race.hall) {
                    continue;
                }
                if (s.start_x < 0) {
                    s.start_x = u->position_x;
                    s.start_y = u->position_y;
                }
                const int d     = std::abs(u->position_x - s.start_x) + std::abs(u->position_y - s.start_y);
                s.farthest_hall = std::max(s.farthest_hall, d);
            }
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;

    int races_seen[3] = {};
    for (int slot = 1; slot < 8; ++slot) {
        const Side& s = sides[slot];
        SCOPED_TRACE("player " + std::to_string(slot + 1) + " of race " + std::to_string(s.race));
        ASSERT_GE(s.race, 0);
        ++races_seen[s.race];
        EXPECT_GT(s.most_workers, kStartWorkers + 4) << "its hall trained workers";
        EXPECT_GT(s.most_soldiers, 0) << "it trained soldiers";
        EXPECT_GT(s.gas_buildings, 0) << "it built its gas building on the geyser";
        EXPECT_GT(s.gas_gathered, 0) << "and its workers brought gas home";
    }
    for (int race = 0; race < 3; ++race) {
        EXPECT_GT(races_seen[race], 0) << "the map seats every race, race " << race;
    }
    // Computers found a second base in another area: its hall stands well away from the start, outside the
    // first town's fields.
    int expanded = 0;
    for (int slot = 1; slot < 8; ++slot) {
        expanded += sides[slot].most_halls >= 2 && sides[slot].farthest_hall > kSecondBaseAway ? 1 : 0;
    }
    EXPECT_GE(expanded, 2) << "computers that founded a second base";
}

}  // namespace

// The local player's own game on the demo install, played in the program's own process as the custom game
// screen starts one: a melee game against a computer, the player's orders sent as its clicks send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_slots.h"
#include "engine/units/CUnit.h"
#include "engine/units/CUnitHarvest.h"
#include "engine/units/PlayerTables.h"
#include "engine/units/UnitsDat.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kSeed       = 4;
constexpr uint32_t kOrderFrame = 8;
// Long enough for every worker to make a few trips from the field to the hall.
constexpr uint32_t kFrames = 2400;
// The classic melee start: every player begins with this many minerals.
constexpr int32_t kStartMinerals = 50;
constexpr int32_t kLoad          = 8;

std::vector<CUnit*> own_workers(int slot) {
    std::vector<CUnit*> out;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == slot && !unit_is_dead(u) && (units_dat.flags[u->unit_type] & kTypeWorker)) {
            out.push_back(u);
        }
    }
    return out;
}

CUnit* nearest_field(const CUnit* to) {
    CUnit* best = nullptr;
    int    near = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!is_mineral_field(u)) {
            continue;
        }
        const int d = std::abs(u->position_x - to->position_x) + std::abs(u->position_y - to->position_y);
        if (best == nullptr || d < near) {
            best = u;
            near = d;
        }
    }
    return best;
}

// What the local player had at the start and what its workers brought home.
struct Economy {
    int32_t minerals_at_start = -1;
    int32_t computer_at_start = -1;
    int32_t gathered          = 0;
    int     workers           = 0;
    bool    ordered           = false;
};

class DemoPlayerGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        install_ = tmp_ / "install";
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_;
    DemoInstallSession           session_;
};

// The player's four workers, right-clicked onto a mineral field, mine it and carry every load home to the
// hall, each race's as the computers' do; and the melee game starts every player with the classic minerals.
TEST_F(DemoPlayerGame, RightClickedWorkersOfEveryRaceBringMineralsHome) {
    for (const char* race : {"skor", "velkar", "aurelic"}) {
        SCOPED_TRACE(race);
        Economy         seen;
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = race;
        options.seed            = kSeed;
        options.frame_cap       = kFrames;
        options.after_frame     = [&seen](uint32_t frame) {
            const int me = local_player_slot;
            if (seen.minerals_at_start < 0) {
                seen.minerals_at_start = *player_minerals_entry(player_minerals, me);
                for (int slot = 0; slot < 8; ++slot) {
                    if (slot != me && player_slots[slot].type == kSlotComputerGame) {
                        seen.computer_at_start = *player_minerals_entry(player_minerals, slot);
                    }
                }
            }
            if (frame == kOrderFrame) {
                std::vector<CUnit*> workers = own_workers(me);
                seen.workers                = static_cast<int>(workers.size());
                if (workers.empty()) {
                    return;
                }
                const CUnit* field = nearest_field(workers.front());
                if (field == nullptr) {
                    return;
                }
                // As the player's drag box and right-click send them: the selection, then the click.
                seen.ordered =
                    send_selection_change(static_cast<int>(workers.size()), workers.data()) &&
                    send_cmd_right_click(field->position_x, field->position_y, field, kNoUnitType, false);
            }
            seen.gathered = *player_minerals_total_entry(player_minerals_total, me) - seen.minerals_at_start;
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_EQ(seen.minerals_at_start, kStartMinerals);
        EXPECT_EQ(seen.computer_at_start, kStartMinerals);
        ASSERT_EQ(seen.workers, 4) << "the melee start gives the player its hall and four workers";
        ASSERT_TRUE(seen.ordered);
        EXPECT_EQ(seen.gathered % kLoad, 0);
        EXPECT_GE(seen.gathered, seen.workers * kLoad * 3) << "every worker made a few trips home";
    }
}

// The outcome lines name each seat by who plays it, and the seat of this copy by how it takes part here: a
// person playing is not said to be watching, a watcher is, and a computer's seat is the computer's.
TEST_F(DemoPlayerGame, TheOutcomeLinesNameEachSeatByWhoPlaysItAndHowItTakesPartHere) {
    const struct {
        const char*              name;
        int                      melee_computers;
        bool                     watcher;
        const char*              map;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"a person playing against a computer",
         1,
         true,
         fixture::kDemoMapName,
         {"(Velkar, human, playing here): playing, ", ", computer): playing, "},
         {"watching"}},
        {"a person watching the computers",
         0,
         true,
         fixture::kDemoFightMapName,
         {", human, watching here): watching\n", ", computer): playing, "},
         {"playing here"}},
        {"computers alone",
         0,
         false,
         fixture::kDemoFightMapName,
         {", computer): playing, "},
         {"here", "human"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoGameOptions options;
        options.map               = plat::classic_to_native(install_ + "/" + c.map);
        options.melee_computers   = c.melee_computers;
        options.watcher           = c.watcher;
        options.race              = "velkar";
        options.seed              = kSeed;
        options.frame_cap         = 24;
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        for (const std::string& words : c.present) {
            EXPECT_NE(game.outcome.find(words), std::string::npos) << words << "\n" << game.outcome;
        }
        for (const std::string& words : c.absent) {
            EXPECT_EQ(game.outcome.find(words), std::string::npos) << words << "\n" << game.outcome;
        }
    }
}

}  // namespace

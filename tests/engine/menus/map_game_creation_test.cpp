// A game made from a map file by the program's own start (start_created_game), alone on this copy or as a
// multiplayer game on the active provider, and the game's set-up naming its computer players by race and
// colour: the fight game's data, our network texts ("net 1" ...) and the fixture's game types.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/menus/gluMap.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/wndproc.h"
#include "engine/units/record/PlayerTables.h"
#include "port/data/port_kovelfile.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/game_types.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

constexpr int kSkorBase    = 37;
constexpr int kAurelicBase = 45;
constexpr int kVelkarBase  = 29;
constexpr int kExpansion   = 116;

// The stage's archives: network texts 1 to 200 and the fixture's game types, written and opened before the
// fight game's data opens.
class NetworkTextsStage : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> texts;
        for (int n = 1; n <= 200; ++n) {
            texts.push_back("net " + std::to_string(n));
        }
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(stage_tmp_ / "Net.mpq",
                                       {{"rez\\network.tbl", fixture::write_tbl(texts)}}, &error))
            << error;
        ASSERT_EQ(kovel_archive_open((stage_tmp_ / "Net.mpq").c_str(), 2500, 0, &net_), 1);
        ASSERT_TRUE(test_support::open_melee_game_type(stage_tmp_ / "types.mpq", &types_));
        load_network_texts();
    }
    void TearDown() override {
        free_network_texts();
        free_game_templates(0);
        kovel_archive_close(types_);
        kovel_archive_close(net_);
    }
    test_support::TempFolder stage_tmp_;
    KovelArchive*            net_   = nullptr;
    KovelArchive*            types_ = nullptr;
};

class MapGameCreation : public fight_game::FightGameOn<NetworkTextsStage> {
protected:
    // The name every computer of the set-up must carry, by its race and colour (the expansion is on).
    static std::string expected_name(int slot) {
        const PlayerSlot& p    = player_slots[slot];
        const int         base = p.race == kRaceSkor      ? kSkorBase
                                 : p.race == kRaceAurelic ? kAurelicBase
                                                          : kVelkarBase;
        return "net " + std::to_string(base + kExpansion + player_color_of_slot(slot));
    }

    // Every computer of the slots 0 to 7 carries its name; at least one computer plays.
    static void expect_computers_named(const char* what) {
        int computers = 0;
        for (int s = 0; s < 8; ++s) {
            if (player_slots[s].type == kSlotComputerGame || player_slots[s].type == kSlotComputer) {
                ++computers;
                EXPECT_EQ(std::string(player_slots[s].name), expected_name(s)) << what << ": slot " << s;
            }
        }
        EXPECT_GT(computers, 0) << what << ": no computer plays";
    }

    static void end_stepped_game() {
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
    }
};

// The game of this copy from the map with a computer slot: once set up, the computer carries its race's
// name of its colour, whatever name the slot had before.
TEST_F(MapGameCreation, AGameFromAMapStartsWithItsComputersNamed) {
    for (int s = 0; s < 8; ++s) {
        std::snprintf(player_slots[s].name, sizeof player_slots[s].name, "left over %d", s);
    }
    ASSERT_TRUE(start_stepped_game(four_open_path_));
    expect_computers_named("a game of this copy");
    EXPECT_NE(std::string(player_slots[0].name).rfind("net ", 0), 0u) << "the local human is not renamed";
    end_stepped_game();
}

// In a multiplayer game the same start creates the game on the active provider, advertised with its
// statistics text for the joiners' lists; a game name too long for the lists is refused.
TEST_F(MapGameCreation, AMultiplayerGameIsCreatedFromAMapOnTheActiveProvider) {
    const uint32_t saved_id = local_network_id;
    set_local_player_name("Ilsabet");
    ASSERT_EQ(start_network_provider(kProviderSingleMachine), 1);
    multiplayer_game = true;
    EXPECT_EQ(start_created_game(four_open_path_.c_str(), "A name longer than any game may have",
                                 game_type_word(2, 0, 1), 4),
              kGameDescMissing)
        << "a game name of more than 24 characters is refused";
    EXPECT_EQ(start_created_game(four_open_path_.c_str(), "Marsh Night", game_type_word(2, 0, 1), 4),
              kGameDescStarted);
    char     stats[160] = {};
    uint32_t length     = 0;
    EXPECT_TRUE(netapi_game_info(kGameInfoStats, stats, sizeof stats, &length)) << "the game is advertised";
    EXPECT_NE(std::strstr(stats, "Ilsabet"), nullptr) << stats;
    EXPECT_STREQ(game_settings.game_name, "Marsh Night");

    multiplayer_game = false;
    leave_network_game(0);
    set_game_creator(false);
    set_local_player_name("");
    local_network_id = saved_id;
}

}  // namespace

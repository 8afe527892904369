// A skirmish started from the set-up page and played in the test's process on the demo install: the set-up's
// choices reach the game's seats (race, computer level, handicap, colour), its replay plays back to the same
// state hash frame for frame with those seats again, and a map of twelve starts seats eleven computers, the
// ones past the classic eight in the program's own slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/base/game_archives.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/game/game_launch.h"
#include "engine/net/game_settings.h"
#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_handicaps.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modraces.h"
#include "port/data/port_players.h"
#include "port/front/port_profiles.h"
#include "port/looks/port_player_colours.h"
#include "port/replay/port_observe_mode.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_texts.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_map.h"

namespace {

constexpr uint32_t kFrames      = 480;
constexpr uint32_t kShade       = 0x3366CC;
constexpr int      kLevel       = 5;
constexpr int      kHandicap    = 70;
constexpr int      kAurelic     = 2;
constexpr int      kSkor        = 0;
constexpr int      kNeutralSlot = 11;

std::vector<std::string> log_lines;

void keep_line(const char* line) {
    log_lines.emplace_back(line);
}

bool logged(const std::string& part) {
    for (const std::string& line : log_lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// What the game made of one seat.
struct Seat {
    int      slot     = -1;
    int      type     = 0;
    int      race     = 0;
    int      level    = 0;
    int      handicap = 100;
    uint32_t rgb      = 0;  // 0: no colour of its own

    bool operator==(const Seat&) const = default;
};

// The playing seats of the running game in slot order (the neutral slot passed over).
std::vector<Seat> seats_of_game() {
    std::vector<Seat> seats;
    const int         end = extended_players_enabled ? kMaxPlayerSlots : 8;
    for (int s = 0; s < end; ++s) {
        const PlayerSlot* slot = s != kNeutralSlot ? get_player_slot(player_slots, s) : nullptr;
        if (slot == nullptr || (slot->type != kSlotComputerGame && slot->type != kSlotHumanOccupied)) {
            continue;
        }
        Seat seat;
        seat.slot      = s;
        seat.type      = slot->type;
        seat.race      = slot->race;
        seat.level     = ai_level_of(s);
        seat.handicap  = game_handicaps()[static_cast<size_t>(s)];
        uint8_t rgb[3] = {};
        if (get_slot_custom_colour(s, rgb)) {
            seat.rgb = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
        }
        seats.push_back(seat);
    }
    return seats;
}

class SkirmishGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string             error;
        fixture::ClassicInstall install = fixture::demo_install();
        fixture::use_demo_texts(install);  // the menus' texts, which the game's creation names
        ASSERT_TRUE(fixture::write_classic_install(install_, install, &error)) << error;
        // Beside the demo's maps, twelve starts of our own.
        ASSERT_TRUE(fixture::write_map_archive(install_ + "/maps/(12)Dozen.kxm", fixture::dozen_scenario(),
                                               {}, &error))
            << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        // As the program's start sets it from the install, whatever an earlier test's game left: the
        // set-up's game records it and its replay must find the same.
        expansion_mode = expansion_data_present() ? 1 : 0;
        // The map browser lists the maps below the game's folder, as the program's start sets it.
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        old_base_ = base;
        kovel_set_base_path(install_.c_str());
        profile_store_reset();
        PlayerProfile record{};
        ASSERT_TRUE(create_player_profile("Wren", &record));
        settings_set_text("vantrell", "profile", "Wren");
        profile_set_last_race("velkar");
        std::snprintf(local_player_name, sizeof local_player_name, "%s", "Wren");
        log_lines.clear();
        set_front_log_listener(&keep_line);
        skirmish_reset();
        skirmish_open(6, nullptr);
    }
    void TearDown() override {
        if (observe_state() != 0) {
            observe_game_ended();
        }
        multiplayer_setup = 0;
        std::memset(chosen_races, kNoRace, sizeof chosen_races);
        clear_mod_race_choices();
        reset_game_setup_extras();
        reset_game_handicaps();
        skirmish_reset();
        set_front_log_listener(nullptr);
        profile_store_reset();
        kovel_set_base_path(old_base_.c_str());
    }

    // The map chosen on the map page, which makes its slots and shows the set-up page.
    void choose(const char* map) {
        map_browser_choose_named(map);
        ASSERT_EQ(skirmish_state().page, 1) << map;
    }
    PortSetupSlot& slot(size_t i) { return skirmish_state_mutable().slots.at(i); }

    // The set-up page's Start, then the prepared game played as the classic menus hand it over.
    DemoGameResult start_and_play(uint32_t frames, std::vector<Seat>* seen) {
        skirmish_start();
        EXPECT_EQ(skirmish_error_line(), "");
        EXPECT_EQ(skirmish_result(), kSkirmishPrepared);
        DemoGameOptions options;
        options.prepared    = true;
        options.seed        = 7;
        options.frame_cap   = frames;
        options.hash_frames = true;
        options.after_frame = [seen](uint32_t frame) {
            if (frame == 1) {
                *seen = seats_of_game();
            }
        };
        return play_demo_game(options);
    }

    test_support::TempFolder        tmp_;
    test_support::TestSettingsStore settings_;
    std::string                     install_ = tmp_ / "install";
    DemoInstallSession              session_;
    std::string                     old_base_;
};

TEST_F(SkirmishGame, AGameStartedFromTheSetUpPlaysBackFromItsReplayWithTheSeatsTheSetUpChose) {
    choose("demo\\(2)Fen Crossing.kxm");
    ASSERT_EQ(skirmish_state().slots.size(), 2u);
    slot(0).race          = kSkor;
    slot(1).race          = kAurelic;
    slot(1).level         = kLevel;
    slot(1).handicap      = kHandicap;
    slot(1).colour        = kSlotColourCustom;
    slot(1).custom_colour = kShade;
    std::vector<Seat>    played;
    const DemoGameResult game = start_and_play(kFrames, &played);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(game.frames, kFrames) << "the game ended early: " << game.outcome;
    ASSERT_EQ(played.size(), 2u);
    const Seat& you      = played[0].type == kSlotHumanOccupied ? played[0] : played[1];
    const Seat& computer = played[0].type == kSlotHumanOccupied ? played[1] : played[0];
    EXPECT_EQ(you.race, kSkor);
    EXPECT_EQ(you.handicap, 100);
    EXPECT_EQ(computer.type, kSlotComputerGame);
    EXPECT_EQ(computer.race, kAurelic);
    EXPECT_EQ(computer.level, kLevel);
    EXPECT_EQ(computer.handicap, kHandicap);
    EXPECT_EQ(computer.rgb, kShade);

    // Nothing of the set-up's record is left for the replay to borrow: it plays what it holds.
    reset_game_setup_extras();
    reset_game_handicaps();
    std::vector<Seat>    replayed_seats;
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true, [&](uint32_t frame) {
            if (frame == 1) {
                replayed_seats = seats_of_game();
            }
        });
    ASSERT_TRUE(replayed.ready) << replayed.error;
    ASSERT_EQ(replayed.hashes.size(), game.hashes.size());
    EXPECT_EQ(replayed.hashes.back(), game.hashes.back()) << "the final state hash";
    test_support::expect_same_digests(game.hashes, replayed.hashes, "the replay of the set-up's game");
    ASSERT_EQ(replayed_seats.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(played[i].slot);
        EXPECT_EQ(replayed_seats[i], played[i]);
    }
}

TEST_F(SkirmishGame, TwelveStartsSeatElevenComputersThePastEightInTheProgramsOwnSlots) {
    choose("(12)Dozen.kxm");
    ASSERT_EQ(skirmish_state().slots.size(), 12u);
    for (size_t i = 1; i < 12; ++i) {
        slot(i).kind     = kSetupSlotComputer;
        slot(i).race     = static_cast<int32_t>(i % 3);
        slot(i).level    = static_cast<int32_t>(i % 4);
        slot(i).handicap = 100 - 10 * static_cast<int32_t>(i % 5);
    }
    PortGameLaunch launch;
    skirmish_build_launch(&launch, 11);
    ASSERT_EQ(launch.players.size(), 12u) << "the launch holds every player";
    EXPECT_EQ(launch.players[11].race, 11 % 3);
    game_launch_free(&launch);

    std::vector<Seat>    seats;
    const DemoGameResult game = start_and_play(48, &seats);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(logged("skirmish: (12)Dozen.kxm, Melee, speed 6, 11 computers, "));
    ASSERT_EQ(seats.size(), 12u) << "every slot of the set-up plays";
    // Each computer plays with its row's race, level and handicap, those past the eighth too.
    std::vector<std::array<int, 3>> chosen;
    for (size_t i = 1; i < 12; ++i) {
        chosen.push_back({slot(i).race, slot(i).level, slot(i).handicap});
    }
    std::vector<std::array<int, 3>> seated;
    int                             extended = 0;
    for (const Seat& seat : seats) {
        SCOPED_TRACE(seat.slot);
        EXPECT_NE(seat.slot, kNeutralSlot);
        extended += seat.slot >= 8 ? 1 : 0;
        if (seat.type == kSlotComputerGame) {
            seated.push_back({seat.race, seat.level, seat.handicap});
        }
    }
    EXPECT_EQ(extended, 4) << "slots 8, 9, 10 and 12";
    std::sort(chosen.begin(), chosen.end());
    std::sort(seated.begin(), seated.end());
    EXPECT_EQ(seated, chosen);
    ASSERT_EQ(game.units_at_start.size(), static_cast<size_t>(kMaxPlayerSlots));
    for (int s : {8, 9, 10, 12}) {
        EXPECT_GT(game.units_at_start[static_cast<size_t>(s)], 0) << "slot " << s << " has its town";
    }
}

}  // namespace

// The observe mode's parts over a fight game's players: the end text's winners, the sides left, the
// watch's settings and a watch that never started. The whole watch runs through the engine's states in
// tests/engine/menus/observe_watch_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/teams_left.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluMain.h"
#include "platform/files.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/fight_game.h"
#include "tests/support/recorded_game.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using fight_game::kSoldier;
using fight_game::still_clock;

constexpr int kTeamCountByte = 16;

std::string front_log() {
    std::vector<uint8_t> bytes;
    plat::read_file(plat::with_trailing_separator(get_data_folder()) + "vantrell_front.log", bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A map where each listed player has one soldier, far apart from the others: nobody fights.
std::vector<uint8_t> lone_soldiers_map(const std::array<uint8_t, 12>& owners, int players,
                                       const std::vector<uint8_t>& triggers = {}) {
    fixture::ScenarioPlan plan;
    plan.width    = 64;
    plan.height   = 64;
    plan.owners   = owners;
    plan.triggers = triggers;
    for (int p = 0; p < players; ++p) {
        plan.units.push_back({static_cast<uint32_t>(p + 1), static_cast<uint16_t>(300 + 400 * (p % 4)),
                              static_cast<uint16_t>(300 + 800 * (p / 4)), static_cast<uint16_t>(kSoldier), 0,
                              0, static_cast<uint8_t>(p)});
    }
    return fixture::write_scenario(plan);
}

class ObserveMode : public fight_game::FightGame {
protected:
    void SetUp() override {
        // Written before the fight's archives open. The fight's maps are the expansion's, whose data a
        // replay of them asks to find.
        std::string error;
        four_path_ = tmp_ / "four_posts.kxm";
        ASSERT_TRUE(fixture::write_map_archive(
            four_path_, lone_soldiers_map({6, 6, 6, 6, 6, 0, 0, 0, 0, 0, 0, 7}, 4), {}, &error))
            << error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "Expansion.mpq", {{kExpansionCampaigns, {1}}}, &error))
            << error;
        FightGame::SetUp();
        ASSERT_EQ(kovel_archive_open((tmp_ / "Expansion.mpq").c_str(), 900, 0, &expansion_), 1);
    }
    void TearDown() override {
        replay_playing = false;
        free_replay_map_data();
        std::memset(game_settings.game_template, 0, sizeof game_settings.game_template);
        kovel_archive_close(expansion_);
        FightGame::TearDown();
    }

    // The four-post map's game started and `frames` frames asked of it: four players with a soldier each,
    // slot 4 a person without one. The frames run.
    int start_four_posts(int frames = 2) {
        choose_map(four_path_);
        for (int s = 0; s < 5; ++s) {
            player_slots[s].type = 2;
        }
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        EXPECT_EQ(ready, 1);
        set_game_clock(&still_clock);
        game_running       = true;
        periodic_countdown = 1;
        return run_headless_frames(frames);
    }

    void end_four_posts() {
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(1);
    }

    std::string   four_path_;
    KovelArchive* expansion_ = nullptr;
};

void set_name(int slot, const std::string& bytes) {
    std::memset(player_slots[slot].name, 0, sizeof player_slots[slot].name);
    std::memcpy(player_slots[slot].name, bytes.data(),
                std::min(bytes.size(), sizeof player_slots[slot].name));
}

TEST_F(ObserveMode, TheEndTextNamesTheWinningSideAndTheTimeOfTheEnd) {
    ASSERT_EQ(start_four_posts(), 2);
    set_name(0, "Ansel");
    set_name(1, "Brisa");
    set_name(2, "\xC7\xD1\xB1\xDB");  // two Hangul syllables in the Korean code page
    // 25 bytes and no NUL: the name ends where the record's field does.
    set_name(3, "Wrenna Holloway-Brightfen");
    set_name(4, "Nobody Here");
    const struct Case {
        int         teams;      // the template's team count
        uint8_t     forces[5];  // per slot 0..4
        int         winner;
        uint32_t    seconds;
        const char* line;
    } cases[] = {
        // Without teams the winner stands alone, whoever shares a force with them.
        {0, {1, 1, 1, 1, 1}, 2, 65, "\xED\x95\x9C\xEA\xB8\x80 wins at 1:05."},
        {0, {1, 2, 3, 4, 1}, 3, 7, "Wrenna Holloway-Brightfen wins at 0:07."},
        // Counted by teams, the winner's whole force among those with a unit on the map; slot 4 has none.
        {2, {1, 1, 2, 2, 1}, 0, 600, "Ansel and Brisa win at 10:00."},
        {2, {1, 1, 1, 2, 1}, 1, 3599, "Ansel, Brisa and \xED\x95\x9C\xEA\xB8\x80 win at 59:59."},
        {2,
         {2, 1, 2, 2, 2},
         3,
         61,
         "Ansel, \xED\x95\x9C\xEA\xB8\x80 and Wrenna Holloway-Brightfen win at 1:01."},
        {2, {2, 1, 3, 3, 1}, 1, 0, "Brisa wins at 0:00."},
        // Nobody left.
        {0, {1, 2, 3, 4, 1}, -1, 125, "No one is left at 2:05."},
        {2, {1, 1, 1, 1, 1}, -1, 3600, "No one is left at 60:00."},
    };
    for (const Case& c : cases) {
        game_settings.game_template[kTeamCountByte] = static_cast<uint8_t>(c.teams);
        for (int s = 0; s < 5; ++s) {
            player_slots[s].force = c.forces[s];
        }
        EXPECT_EQ(observe_end_line(c.winner, c.seconds), c.line) << c.line;
    }
    // Names of Windows-1252 euro bytes become U+20AC, three bytes each: the text outgrows its 159 bytes and
    // is cut before the character that would not fit whole, not inside it.
    set_name(0, "Anse");
    set_name(1, std::string(25, '\x80'));
    set_name(3, std::string(25, '\x80'));
    game_settings.game_template[kTeamCountByte] = 2;
    const uint8_t forces[5]                     = {1, 1, 2, 1, 2};
    for (int s = 0; s < 5; ++s) {
        player_slots[s].force = forces[s];
    }
    std::string replaced;
    for (int i = 0; i < 25; ++i) {
        replaced += "\xE2\x82\xAC";
    }
    const std::string cut = observe_end_line(0, 65);
    EXPECT_EQ(cut, "Anse, " + replaced + " and " + replaced.substr(0, 72));
    EXPECT_EQ(cut.size(), 158u);
    end_four_posts();
}

TEST_F(ObserveMode, TheSidesLeftAreCountedByForceInATeamGameAndByPlayerOtherwise) {
    ASSERT_EQ(start_four_posts(), 2);
    const struct Case {
        int     teams;
        uint8_t forces[5];
        uint8_t out;  // bits of slots 0..4 the game has taken out (types 10 and 11)
        int     count;
        int     winner;
    } cases[] = {
        {0, {1, 1, 1, 1, 1}, 0x00, 5, -1},  // slot 4 is a person too: five players, five sides
        {2, {1, 1, 2, 2, 1}, 0x00, 2, -1},
        {2, {1, 1, 2, 2, 1}, 0x0C, 1, 0},  // the second force is out: the first player of the first wins
        {2, {1, 2, 2, 2, 2}, 0x01, 1, 1},
        {0, {1, 2, 3, 4, 5}, 0x1B, 1, 2},
        {0, {1, 2, 3, 4, 5}, 0x1F, 0, -1},
    };
    for (const Case& c : cases) {
        game_settings.game_template[kTeamCountByte] = static_cast<uint8_t>(c.teams);
        for (int s = 0; s < 5; ++s) {
            player_slots[s].force = c.forces[s];
            player_slots[s].type  = (c.out >> s) & 1 ? (s % 2 == 0 ? 10 : 11) : (s == 1 ? 1 : 2);
        }
        int winner = -2;
        EXPECT_EQ(count_teams_left(&winner), c.count) << int(c.out);
        EXPECT_EQ(winner, c.winner) << int(c.out);
    }
    for (int s = 0; s < 5; ++s) {
        player_slots[s].type = 2;
    }
    end_four_posts();
}

// The watch's settings as its start says them, and a watch left before its first frame.
TEST_F(ObserveMode, TheWatchTakesTheSpeedsItCanPlayAndAWatchLeftAtItsStartWritesNoReplay) {
    // In a copy of its own: the front end's log is opened once per process, in the data folder of the
    // first test that writes it.
    test_support::run_in_child([this] {
        const struct {
            int         speed;
            int         factor;
            const char* said;
        } cases[] = {
            {9, 3, "speed 6 x1"}, {4, 16, "speed 4 x16"}, {-2, 8, "speed 0 x8"}, {6, 0, "speed 6 x1"},
            {5, 2, "speed 5 x2"}, {6, 32, "speed 6 x1"},  {0, 4, "speed 0 x4"},
        };
        for (const auto& c : cases) {
            observe_make_game(c.speed, c.factor);
            EXPECT_TRUE(is_observe_making());
            EXPECT_NE(front_log().find(std::string("observe: the game to watch is made, ") + c.said + "\n"),
                      std::string::npos)
                << c.said;
        }
        // Made without a last replay to move: the mode ends, saying why.
        observe_game_ended();
        EXPECT_EQ(observe_state(), 0);
        EXPECT_NE(front_log().find("observe: the made game's replay "), std::string::npos);
        EXPECT_FALSE(observe_start_watching()) << "nothing waits to be watched";

        // A made game's replay moves aside; a watch that ends before its first frame writes no last replay.
        observe_make_game(6, 1);
        const std::string last = test_support::last_replay_path();
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(last)));
        ASSERT_TRUE(plat::write_file_atomic(last, std::string_view("not watched")));
        observe_game_ended();
        EXPECT_EQ(observe_state(), 2);
        EXPECT_FALSE(plat::file_exists(last));
        EXPECT_TRUE(plat::file_exists(observe_watch_path()));
        EXPECT_FALSE(observe_start_watching()) << "a file that is no replay does not start";
        EXPECT_EQ(observe_state(), 0);
        EXPECT_NE(front_log().find("observe: the replay " + observe_watch_path() + " did not start\n"),
                  std::string::npos);
        EXPECT_FALSE(plat::file_exists(last));

        // A made game: its replay holds no command and a computer in the local slot, and it keeps no dated
        // copy; the watch of it left before its first frame writes no last replay.
        observe_make_game(6, 1);
        EXPECT_EQ(start_four_posts(5), 1) << "the made game ends after its first frame";
        EXPECT_FALSE(game_running);
        end_four_posts();
        EXPECT_FALSE(plat::directory_exists(plat::parent_folder(last) + "AutoSave"));
        observe_game_ended();
        ASSERT_EQ(observe_state(), 2);
        PortReplayInfo info;
        ASSERT_TRUE(read_replay_info(observe_watch_path().c_str(), info, nullptr)) << info.text;
        EXPECT_EQ(uint32_t{info.header.frame_count}, kObserveFrameCount);
        EXPECT_EQ(info.header.slots[0].type, 1);
        EXPECT_TRUE(observe_start_watching());
        EXPECT_EQ(program_state, 1);
        EXPECT_TRUE(is_observe_watching());
        observe_game_ended();
        EXPECT_EQ(observe_state(), 0);
        EXPECT_NE(front_log().find("observe: the watch is over at frame 0, no replay written\n"),
                  std::string::npos);
        EXPECT_FALSE(plat::file_exists(last));
        program_state = 4;
    });
}

}  // namespace

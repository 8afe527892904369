// Recording runs: a game that ends at its frame count, its replay copied where the run asked, and the
// process ended with the run's code; one seed gives one file, and a failed copy is never reported as a
// success.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/net/GameCommand.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_record.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/TechState.h"
#include "engine/units/tech/research_bits.h"
#include "platform/files.h"
#include "port/data/port_modcards.h"
#include "port/replay/port_replay.h"
#include "port/start/port_record_run.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/fight_game.h"
#include "tests/support/recorded_game.h"
#include "tests/support/rules_kept.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRecordFrames = 90;
constexpr int      kChecksFailed = 99;

TEST(RecordRunOptions, TheFramesComeBeforeTheCommaAndThePathAfterIt) {
    const struct {
        const char* record;
        const char* orders;
        uint32_t    frames;
        const char* path;
        uint32_t    interval;
        bool        queued;
    } cases[] = {
        {"600,/tmp/fen.rep", "", 600, "/tmp/fen.rep", 0, false},
        {"600", "24", 600, "", 24, false},
        {"", "24,queue", 0, "", 24, true},
        {"x600,a", "q", 0, "a", 0, false},
        {"12,a,b", "8,noqueue", 12, "a,b", 8, false},
    };
    for (const auto& c : cases) {
        const RecordRunOptions o = read_record_run_options(c.record, c.orders);
        EXPECT_EQ(o.frames, c.frames) << c.record;
        EXPECT_EQ(o.replay_path, c.path) << c.record;
        EXPECT_EQ(o.order_interval, c.interval) << c.orders;
        EXPECT_EQ(o.queued, c.queued) << c.orders;
    }
    EXPECT_EQ(read_record_run_options("5," + std::string(300, 'p'), "").replay_path.size(), 259u);
}

class RecordRun : public fight_game::FightGame {
protected:
    // The folder the runs copy their replays into: the outer test's, also in the copies it starts.
    std::string out_folder() {
        const std::string mine = tmp_ / "runs/";
        EXPECT_TRUE(plat::create_directories(mine));
        ::setenv("VANTRELL_RECORD_OUT", mine.c_str(), 0);
        return plat::with_trailing_separator(std::getenv("VANTRELL_RECORD_OUT"));
    }

    // A game played as the program plays one, with a recording run of `record`; the run ends it.
    void play_recording(const std::string& record) {
        set_record_run_options(read_record_run_options(record, ""));
        choose_map();
        ASSERT_EQ(test_support::start_recorded_game(), 1);
        test_support::start_frames(&fight_game::still_clock);
        EXPECT_EQ(run_headless_frames(static_cast<int>(kRecordFrames) * 2), static_cast<int>(kRecordFrames));
        EXPECT_FALSE(game_running);
        EXPECT_EQ(frame_counter, kRecordFrames);
        EXPECT_EQ(next_game_state, 4) << "back to the menus";
        set_game_clock(nullptr);
        end_game(1);
    }

    // In a copy of the test program: the run, then its end, which must end the process.
    void run_and_finish(const std::string& record) {
        play_recording(record);
        if (HasFailure()) {
            std::exit(kChecksFailed);
        }
        // The process ends inside finish_record_run: nothing after it cleans up this copy's own folder.
        std::filesystem::remove_all(tmp_.path());
        finish_record_run();
        ADD_FAILURE() << "the recording run did not end the process";
        std::exit(kChecksFailed);
    }
};

TEST_F(RecordRun, ARunEndsAtItsFrameWithCodeZeroAndOneSeedGivesOneFile) {
    const std::string out = out_folder();
    const struct {
        const char* what;
        std::string record;
        int         code;
        std::string copy;  // empty: no copy is made
    } runs[] = {
        {"a run with a path", std::to_string(kRecordFrames) + "," + out + "first.rep", 0, out + "first.rep"},
        {"the same run again", std::to_string(kRecordFrames) + "," + out + "second.rep", 0,
         out + "second.rep"},
        {"a run without a path", std::to_string(kRecordFrames), 0, ""},
        {"a copy into a folder that is not there",
         std::to_string(kRecordFrames) + "," + out + "absent/third.rep", 1, ""},
    };
    for (const auto& run : runs) {
        const std::optional<int> code =
            test_support::run_in_child_for_code([&] { run_and_finish(run.record); });
        if (!code) {
            continue;
        }
        EXPECT_EQ(*code, run.code) << run.what;
        if (!run.copy.empty()) {
            PortReplayInfo info;
            EXPECT_TRUE(read_replay_info(run.copy.c_str(), info, nullptr)) << run.what << ": " << info.text;
            EXPECT_EQ(uint32_t{info.header.frame_count}, kRecordFrames) << run.what;
        }
    }
    if (std::getenv("VANTRELL_TEST_CHILD") != nullptr) {
        return;
    }
    Bytes first;
    Bytes second;
    ASSERT_TRUE(plat::read_file(out + "first.rep", first));
    ASSERT_TRUE(plat::read_file(out + "second.rep", second));
    EXPECT_EQ(first, second) << "two runs with one seed give identical files";
    EXPECT_FALSE(plat::file_exists(out + "absent/third.rep"));
    EXPECT_EQ(test_support::entries_below(out).size(), 2u) << "a run without a path copies nothing";
    ::unsetenv("VANTRELL_RECORD_OUT");
}

TEST_F(RecordRun, UnderLoadedToolsARunReturnsToTheMenusInsteadOfEndingTheProcess) {
    ::setenv("VANTRELL_DLLS", "tools", 1);
    const std::string copy = tmp_ / "kept.rep";
    play_recording(std::to_string(kRecordFrames) + "," + copy);
    finish_record_run();
    ::unsetenv("VANTRELL_DLLS");
    EXPECT_TRUE(plat::file_exists(copy));
    // The run's frames are cleared: the next game runs as long as it likes.
    choose_map();
    enable_game_random(true);
    ASSERT_EQ(start_game(), 1);
    enable_game_random(false);
    set_game_clock(&fight_game::still_clock);
    game_running       = true;
    periodic_countdown = 1;
    EXPECT_EQ(run_headless_frames(static_cast<int>(kRecordFrames) + 10),
              static_cast<int>(kRecordFrames) + 10);
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
}

TEST_F(RecordRun, AnOrderStreamSendsTheLocalPlayersCommandsEveryFewFrames) {
    struct Order {
        uint32_t frame;
        uint8_t  opcode;
        bool     queued;
        bool     operator==(const Order&) const = default;
    };
    // A command queued in frame f's step runs in the next turn, recorded at frame f + 1; step s = f / 5. The
    // steps come before the fight has taken a soldier, so that every step finds its target.
    const std::vector<Order> want = {
        {6, kCmdTargetedOrder, true},   // s 1: odd, a move order at the target
        {11, kCmdRightClick, true},     // s 2: a right click on the target
        {16, kCmdRightClick, true},     // s 3: a right click on the ground beside it
        {21, kCmdRightClick, true},     // s 4
        {26, kCmdTargetedOrder, true},  // s 5
    };
    // Classic games: their selections and orders go out in the classic commands counted here.
    const test_support::ClassicGames classic;
    for (const bool queued : {true, false}) {
        set_record_run_options(read_record_run_options("", queued ? "5,queue" : "5"));
        choose_map();
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1);
        enable_game_random(false);
        set_game_clock(&fight_game::still_clock);
        game_running       = true;
        periodic_countdown = 1;
        set_game_started();
        EXPECT_EQ(run_headless_frames(28), 28);
        const uint8_t*     bytes = nullptr;
        int                open  = 0;
        int                frame = 0;
        const int          used  = get_recorded_stream(&bytes, &open, &frame);
        std::vector<Order> orders;
        int                selections = 0;
        for (int at = 0; at + 5 <= used;) {
            const uint32_t block_frame = static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8);
            const int      end         = at + 5 + bytes[at + 4];
            for (at += 5; at < end;) {
                const uint8_t* command = bytes + at + 1;
                const int      length  = measure_command(command, end - at - 1);
                ASSERT_GT(length, 0);
                if (command[0] == kCmdRightClick || command[0] == kCmdTargetedOrder) {
                    orders.push_back(
                        {block_frame, command[0], command[command[0] == kCmdRightClick ? 9 : 10] != 0});
                }
                selections += command[0] == kCmdSelect || command[0] == kCmdSelectAdd;
                at += 1 + length;
            }
        }
        std::vector<Order> expected = want;
        for (Order& o : expected) {
            o.queued = queued;
        }
        EXPECT_EQ(orders, expected) << (queued ? "queued" : "not queued");
        EXPECT_GE(selections, 1) << "the soldiers to use are selected first";
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
    }
    set_record_run_options({});
}

// The mods' cards the order stream presses. A research card counts while its tech is neither researched
// nor in research, an upgrade card while its upgrade is below the player's maximum and not in research;
// the first such card of the unit's type wins. Order cards are those of a mod type that make no unit and
// research nothing, nine at most.
TEST(RecordRunCards, TheResearchStepPressesTheFirstCardStillOpenToThePlayer) {
    constexpr int      kPlayer = 1;
    constexpr uint16_t kTech = 3, kUpgrade = 2, kType = 260;
    const auto         research = [](uint16_t owner) {
        PortModCard c{};
        c.owner = owner, c.unit = 0xFFFF, c.tech = kTech, c.research = 1;
        return c;
    };
    const auto upgrade = [](uint16_t owner) {
        PortModCard c{};
        c.owner = owner, c.unit = 0xFFFF, c.tech = kUpgrade, c.upgrade = 1;
        return c;
    };
    const std::vector<PortModCard> cards           = {research(kType + 1), research(kType), upgrade(kType)};
    const uint8_t                  kept_researched = get_tech_researched(kPlayer, kTech);
    const uint8_t                  kept_level      = get_upgrade_level(kPlayer, kUpgrade),
                  kept_max                         = get_upgrade_max(kPlayer, kUpgrade);
    const struct {
        const char* why;
        uint8_t     researched, researching, level, maximum, upgrading;
        int         card;
    } cases[] = {
        {"the tech is open: its card, not another type's", 0, 0, 0, 3, 0, 1},
        {"the tech is researched: the upgrade", 1, 0, 0, 3, 0, 2},
        {"the tech is in research: the upgrade", 0, 1, 1, 3, 0, 2},
        {"the upgrade at its maximum too: none", 1, 0, 3, 3, 0, -1},
        {"the upgrade in research too: none", 0, 1, 0, 3, 1, -1},
        {"no level to raise: none", 1, 0, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        set_tech_researched(kPlayer, kTech, c.researched);
        clear_tech_in_progress(kTech, kPlayer);
        if (c.researching != 0) {
            set_tech_in_progress(kTech, kPlayer);
        }
        set_upgrade_max(kPlayer, kUpgrade, c.maximum);
        set_upgrade_level(kPlayer, kUpgrade, c.level);
        clear_upgrade_in_progress(kUpgrade, kPlayer);
        if (c.upgrading != 0) {
            set_upgrade_in_progress(kUpgrade, kPlayer);
        }
        EXPECT_EQ(record_research_card(cards.data(), cards.size(), kType, kPlayer), c.card);
    }
    EXPECT_EQ(record_research_card(nullptr, 0, kType, kPlayer), -1) << "no mod";
    set_tech_researched(kPlayer, kTech, kept_researched);
    clear_tech_in_progress(kTech, kPlayer);
    clear_upgrade_in_progress(kUpgrade, kPlayer);
    set_upgrade_max(kPlayer, kUpgrade, kept_max);
    set_upgrade_level(kPlayer, kUpgrade, kept_level);
}

TEST(RecordRunCards, TheOrderStepTakesAModTypesOrderCardsNineAtMost) {
    const int32_t kept_count = unit_type_count_value;
    unit_type_count_value    = 262;
    const auto card          = [](uint16_t owner, uint16_t unit, uint8_t research, uint8_t upgrade) {
        PortModCard c{};
        c.owner = owner, c.unit = unit, c.order = 190, c.research = research, c.upgrade = upgrade;
        return c;
    };
    std::vector<PortModCard> cards = {card(256, 256, 0, 0),    card(256, 0xFFFF, 1, 0),
                                      card(256, 0xFFFF, 0, 1), card(256, 0xFFFF, 0, 0),
                                      card(257, 0xFFFF, 0, 0), card(0, 0xFFFF, 0, 0)};
    for (int i = 0; i < 10; ++i) {
        cards.push_back(card(258, 0xFFFF, 0, 0));
    }
    const struct {
        const char*      why;
        int              type;
        std::vector<int> found;
    } cases[] = {
        {"only the card that makes and researches nothing", 256, {3}},
        {"another type's own", 257, {4}},
        {"nine of ten", 258, {6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"a classic type walks no cards", 0, {}},
        {"a type past the count", 262, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(record_order_cards(cards.data(), cards.size(), c.type), c.found) << c.why;
    }
    unit_type_count_value = kept_count;
}

}  // namespace

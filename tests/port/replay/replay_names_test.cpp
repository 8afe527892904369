// Kept replays: the end of each game copies its last replay to a dated name in the AutoSave folder while
// the setting asks for it, named after the map, never replacing an earlier copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/replay/port_replay_names.h"
#include "tests/support/settings_store.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 2026-03-04 05:06:07 local time, whatever the machine's zone.
std::time_t fixed_moment() {
    std::tm t{};
    t.tm_year  = 2026 - 1900;
    t.tm_mon   = 2;
    t.tm_mday  = 4;
    t.tm_hour  = 5;
    t.tm_min   = 6;
    t.tm_sec   = 7;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class KeptReplays : public ::testing::Test {
protected:
    void SetUp() override {
        set_kept_replay_clock(&fixed_moment);
        ASSERT_TRUE(plat::create_directories(settings_.folder() + "maps/replays"));
        last_ = Bytes{'r', 'e', 'p', 'l', 'a', 'y', 0, 1, 2};
        ASSERT_TRUE(plat::write_file_atomic(settings_.folder() + "maps/replays/LastReplay.rep", last_.data(),
                                            last_.size()));
    }
    void TearDown() override { set_kept_replay_clock(nullptr); }

    std::vector<std::string> kept() const {
        std::vector<std::string> names;
        for (const auto& e : plat::list_directory(settings_.folder() + "maps/replays/AutoSave")) {
            names.push_back(e.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::TestSettingsStore settings_;
    Bytes                           last_;
};

TEST_F(KeptReplays, TheGamesNameComesFromTheMapsFileName) {
    const struct {
        const char* path;
        std::string name;
    } cases[] = {
        {"C:\\maps\\Fen: Crossing.kxm", "Fen_ Crossing"},
        {"/home/wren/maps/Marsh.Delta.kxm", "Marsh"},
        {"maps\\.hidden.kxm", "game"},
        {"maps\\", "game"},
        {"", "game"},
        {nullptr, "game"},
        {"a<b>c\"d|e?f*g.kxm", "a_b_c_d_e_f_g"},
        {"maps/Lonely.kxm", "Lonely"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kept_replay_game_name(c.path), c.name) << (c.path != nullptr ? c.path : "(none)");
    }
    const std::string long_map = "maps\\" + std::string(70, 'w') + ".kxm";
    EXPECT_EQ(kept_replay_game_name(long_map.c_str()), std::string(63, 'w'));
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon  = 11;
    t.tm_mday = 28;
    t.tm_hour = 9;
    t.tm_min  = 5;
    t.tm_sec  = 0;
    EXPECT_EQ(kept_replay_file_name(t, "Marsh"), "2026-12-28 09.05.00 Marsh.rep");
}

TEST_F(KeptReplays, EachGameIsKeptOnceUnderItsOwnNameWhileTheSettingAsks) {
    // Absent: on.
    const std::string first = keep_replay("maps\\Fen Crossing.kxm");
    ASSERT_FALSE(first.empty());
    Bytes copy;
    ASSERT_TRUE(plat::read_file(first, copy));
    EXPECT_EQ(copy, last_);
    // A second game ended in the same second on the same map is kept beside the first.
    const std::string second = keep_replay("maps\\Fen Crossing.kxm");
    EXPECT_EQ(kept(), (std::vector<std::string>{"2026-03-04 05.06.07 Fen Crossing (2).rep",
                                                "2026-03-04 05.06.07 Fen Crossing.rep"}));
    ASSERT_TRUE(plat::read_file(first, copy));
    EXPECT_EQ(copy, last_) << "the first copy is never replaced";

    settings_.store().set_number("vantrell", "keepReplays", 0);
    EXPECT_EQ(keep_replay("maps\\Fen Crossing.kxm"), "");
    EXPECT_EQ(kept().size(), 2u) << "off: nothing kept";
    settings_.store().set_number("vantrell", "keepReplays", 1);
    EXPECT_FALSE(keep_replay("maps\\Marsh.kxm").empty());
    EXPECT_EQ(kept().size(), 3u);

    // No last replay: nothing to keep, nothing made.
    const std::string last = settings_.folder() + "maps/replays/LastReplay.rep";
    ASSERT_TRUE(plat::remove_file(last));
    EXPECT_EQ(keep_replay("maps\\Marsh.kxm"), "");
    EXPECT_EQ(kept().size(), 3u);

    // A folder that cannot be made is logged, and the game's end goes on.
    ASSERT_TRUE(plat::write_file_atomic(last, last_.data(), last_.size()));
    std::filesystem::remove_all(settings_.folder() + "maps/replays/AutoSave");
    ASSERT_TRUE(plat::write_file_atomic(settings_.folder() + "maps/replays/AutoSave", "not a folder"));
    EXPECT_EQ(keep_replay("maps\\Marsh.kxm"), "");
    Bytes log;
    ASSERT_TRUE(plat::read_file(settings_.folder() + "vantrell_replay.log", log));
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("keeping the replay failed: the folder "), std::string::npos) << text;
}

// Names are the user's input: each refused one changes nothing, inside the replay folder or outside it.
TEST_F(KeptReplays, ANameIsCopiedToAndDeletedOnlyInsideTheReplayFolder) {
    const std::string folder = settings_.folder() + "maps/replays/";
    const struct {
        std::string name;
        bool        accepted;
    } cases[] = {
        {std::string(27, 'n'), true},
        {std::string(28, 'n'), false},
        {"Marsh Duel", true},
        {"", false},
        {"../x", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"C:x", false},
        {"tab\there", false},
        {"bell\a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replay_name_refusal(c.name.c_str()) == nullptr, c.accepted);
        EXPECT_EQ(copy_last_replay_to(c.name.c_str()), c.accepted ? 1 : 0);
        if (c.accepted) {
            Bytes copy;
            ASSERT_TRUE(plat::read_file(folder + c.name + ".rep", copy));
            EXPECT_EQ(copy, last_);
            EXPECT_TRUE(named_replay_exists(c.name.c_str()));
            EXPECT_EQ(delete_named_replay(c.name.c_str()), 1);
            EXPECT_FALSE(named_replay_exists(c.name.c_str()));
        } else {
            EXPECT_EQ(delete_named_replay(c.name.c_str()), 0);
        }
    }
    // Nothing was written beside the folder or above it, and the last replay is untouched.
    EXPECT_FALSE(plat::file_exists(settings_.folder() + "maps/x.rep"));
    EXPECT_FALSE(plat::file_exists(settings_.folder() + "maps/replays/a/b.rep"));
    Bytes last;
    ASSERT_TRUE(plat::read_file(folder + "LastReplay.rep", last));
    EXPECT_EQ(last, last_);

    // A copy that cannot be made leaves the old file as it was.
    const Bytes old = {'o', 'l', 'd'};
    ASSERT_TRUE(plat::write_file_atomic(folder + "Kept.rep", old.data(), old.size()));
    ASSERT_TRUE(plat::remove_file(folder + "LastReplay.rep"));
    EXPECT_EQ(copy_last_replay_to("Kept"), 0);
    Bytes kept;
    ASSERT_TRUE(plat::read_file(folder + "Kept.rep", kept));
    EXPECT_EQ(kept, old);
}

TEST_F(KeptReplays, TheListShowsTheNamedReplaysOfTheFolder) {
    const std::string folder = settings_.folder() + "maps/replays/";
    for (const std::string& name : std::vector<std::string>{
             "Marsh Duel.rep", "lastreplay.rep", "Fen.REP", ".hidden.rep", "notes.txt", "Two.Dots.rep",
             std::string(28, 'l') + ".rep", std::string(27, 's') + ".rep"}) {
        ASSERT_TRUE(plat::write_file_atomic(folder + name, "x"));
    }
    ASSERT_TRUE(plat::create_directories(folder + "Folder.rep"));
    EXPECT_EQ(list_named_replays(),
              (std::vector<std::string>{"Fen", "Marsh Duel", "Two", "lastreplay", std::string(27, 's')}));
}

}  // namespace

// The new front end's replay names (the score screen's Save Replay, the Replays screen's rename): one rule,
// so a name one of them keeps the other takes.
TEST(ReplayNameAllowed, ANameTravelsToAnySystemAndNeverNamesTheFolderItself) {
    const struct {
        const char* name;
        bool        allowed;
    } cases[] = {
        {"first win", true},
        {"Fen 12.34", true},
        {"\xc3\xa9t\xc3\xa9", true},
        {"", false},
        {".", false},
        {"..", false},
        {" . ", false},
        {"win.", true},
        {"win ", true},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a*b", false},
        {"a?b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a\tb", false},
        {"a\x7f"
         "b",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replay_name_allowed(c.name), c.allowed) << c.name;
    }
    EXPECT_FALSE(replay_name_allowed(std::string_view("a\0b", 3))) << "a NUL byte inside";
}

// The replays screen in the program's process, frame by frame as the front end's loop runs it, over a
// replays folder of the test's own: the scan and its log line, the selection kept between openings, the
// profile filter's fall-back, the search, the keys, and the rows and verdict it lays out.
#include "port/front/port_front_replays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "tests/port/replay/replay_files.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"

namespace {

using replay_files::Player;
using replay_files::Replay;

constexpr int32_t kEscape   = 27;
constexpr int32_t kPageUp   = 33;
constexpr int32_t kDown     = 40;
constexpr int32_t kUp       = 38;
constexpr int64_t kBaseTime = 1700000000;

std::string front_lines;
void        note_front_line(const char* line) {
           front_lines += std::string(line) + "\n";
}

class ReplaysFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override { return replays_keys(); }
    void lay_out() override { replays_layout(); }
};

class ReplaysScreen : public ::testing::Test {
protected:
    void SetUp() override {
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        base_was_ = base;
        kovel_set_base_path(folder_.path().c_str());
        std::filesystem::create_directories(replays());
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        theme_palette()  = theme_designed_palette();
        replays_screen() = PortReplaysScreen{};
        front_lines.clear();
        set_front_log_listener(&note_front_line);
    }
    void TearDown() override {
        replays_keep_selection();
        replays_screen() = PortReplaysScreen{};
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        set_front_log_listener(nullptr);
        kovel_set_base_path(base_was_.c_str());
    }
    std::string replays() const { return folder_.path() + "maps/replays/"; }
    // A replay written newest first in the order of the calls: the n-th is n seconds older.
    // Without a map: the preview the selection reads is the front end's map previews' to test.
    void put(const std::string& name, Replay r = Replay{}) {
        r.map.clear();
        const std::string path = replays() + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(replay_files::write(path, r)) << name;
        ASSERT_TRUE(replay_files::set_write_time(path, kBaseTime - written_++));
    }
    std::string selected_name() const {
        const PortReplayEntry* e = replays_selected();
        return e != nullptr ? e->name : std::string("(none)");
    }
    std::vector<std::string> filtered_names() const {
        std::vector<std::string> names;
        for (int32_t i : replays_screen().filtered) {
            names.push_back(replays_screen().entries[static_cast<size_t>(i)].name);
        }
        return names;
    }

    test_support::TestDataFolder data_;  // the front log's lines land here
    test_support::ClassicRules   rules_;
    test_support::TempFolder     folder_;
    std::string                  base_was_;
    int64_t                      written_ = 0;
    ReplaysFrames                frames_;
};

TEST_F(ReplaysScreen, OpeningScansLogsAndKeepsTheSelectionByPath) {
    put("LastReplay.rep", Replay{.title = "Ridge", .players = {{"Orla", 0, 2, 0, 0}}});
    put("first.rep", Replay{.own = true, .title = "Ashfall", .players = {{"Brann", 1, 2, 0, 0}}});
    put("second.rep", Replay{.title = "Ridge", .players = {{"Orla", 2, 2, 0, 0}}});
    ASSERT_TRUE(replay_files::write_junk(replays() + "broken.rep"));
    ASSERT_TRUE(replay_files::set_write_time(replays() + "broken.rep", kBaseTime - 100));

    replays_open(true);
    EXPECT_EQ(front_lines, "replays: 4 in " + replays() + " (1 Vantrell, 1 unreadable)\n");
    EXPECT_EQ(filtered_names(), (std::vector<std::string>{"LastReplay", "first", "second", "broken"}));
    EXPECT_EQ(selected_name(), "LastReplay");
    EXPECT_EQ(replays_screen().names, (std::vector<std::string>{"Orla", "Brann"}));
    frames_.frame();
    frames_.frame();
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(frames_.shown("rprow", i)) << i;
    }
    EXPECT_TRUE(frames_.shown("rpside"));

    const struct {
        const char* what;
        const char* select;      // chosen before the screen closes
        const char* remove;      // removed while it is closed (null: none)
        const char* reselected;  // after it opens again
    } cases[] = {
        {"the same file again", "second", nullptr, "second"},
        {"the first filtered file when it is gone", "second", "second.rep", "LastReplay"},
        {"an unreadable file kept too", "broken", nullptr, "broken"},
    };
    for (const auto& c : cases) {
        replays_open(true);
        for (size_t i = 0; i < replays_screen().entries.size(); ++i) {
            if (replays_screen().entries[i].name == c.select) {
                replays_select(static_cast<int32_t>(i));
            }
        }
        ASSERT_EQ(selected_name(), c.select) << c.what;
        replays_keep_selection();
        EXPECT_TRUE(replays_screen().entries.empty() && replays_screen().filtered.empty()) << c.what;
        EXPECT_EQ(replays_selected(), nullptr) << c.what;
        if (c.remove != nullptr) {
            ASSERT_TRUE(std::filesystem::remove(replays() + c.remove));
        }
        replays_open(true);
        EXPECT_EQ(selected_name(), c.reselected) << c.what;
        replays_keep_selection();
    }
}

TEST_F(ReplaysScreen, FiltersAndTheSearchNarrowTheListAndAVanishedProfileFallsBackToEvery) {
    put("arena.rep", Replay{.title = "VVA Arena", .players = {{"Orla", 0, 2, 0, 0}}});
    put("plain.rep", Replay{.title = "Ridge", .players = {{"Vvan", 1, 2, 0, 0}}});
    put("own.rep",
        Replay{.own = true, .expansion = true, .title = "Ashfall", .players = {{"Orla", 1, 1, 0, 0}}});
    put("other.rep", Replay{.title = "Ridge", .players = {{"Brann", 1, 2, 0, 0}}});
    replays_open(true);
    PortReplaysScreen& s = replays_screen();
    const struct {
        const char*              what;
        int32_t                  format, game, profile;
        const char*              search;
        std::vector<std::string> listed;
    } cases[] = {
        {"everything", 0, 0, 0, "", {"arena", "plain", "own", "other"}},
        {"vva: a map title and a player, whatever the case", 0, 0, 0, "vva", {"arena", "plain"}},
        {"the search reads the file's name too", 0, 0, 0, "OTH", {"other"}},
        {"classic", 1, 0, 0, "", {"arena", "plain", "other"}},
        {"Vantrell's own", 2, 0, 0, "", {"own"}},
        {"Ashen Rim", 0, 2, 0, "", {"own"}},
        {"Dunmarrow alone", 0, 1, 0, "", {"arena", "plain", "other"}},
        {"a computer of that name is not the profile", 0, 0, 1, "", {"arena"}},
        {"every filter at once", 1, 1, 0, "ridge", {"plain", "other"}},
    };
    ASSERT_EQ(s.names, (std::vector<std::string>{"Orla", "Vvan", "Brann"}));
    for (const auto& c : cases) {
        s.format_filter          = c.format;
        s.game_filter            = c.game;
        s.profile_filter         = c.profile;
        s.search                 = c.search;
        const std::string before = selected_name();
        replays_apply_filters();
        EXPECT_EQ(filtered_names(), c.listed) << c.what;
        ASSERT_FALSE(c.listed.empty());
        // A selection the filters still pass stays; any other moves to the first listed.
        const bool stays = std::find(c.listed.begin(), c.listed.end(), before) != c.listed.end();
        EXPECT_EQ(selected_name(), stays ? before : c.listed.front()) << c.what;
    }
    // The profile of Brann kept over a scan that still finds Brann, dropped when the name is gone.
    s.format_filter = s.game_filter = 0;
    s.search.clear();
    s.profile_filter = 3;
    replays_scan();
    EXPECT_EQ(s.profile_filter, 3);
    EXPECT_EQ(filtered_names(), (std::vector<std::string>{"other"}));
    ASSERT_TRUE(std::filesystem::remove(replays() + "other.rep"));
    replays_scan();
    EXPECT_EQ(s.profile_filter, 0);
    EXPECT_EQ(filtered_names().size(), 3u);
}

TEST_F(ReplaysScreen, KeysMoveTheSelectionWithinTheListAndEscapeOrBGoesBack) {
    for (int i = 0; i < 30; ++i) {
        put("r" + std::to_string(10 + i) + ".rep");
    }
    replays_open(true);
    frames_.frame();
    PortReplaysScreen& s = replays_screen();
    s.rows_per_page      = 10;
    const struct {
        const char* what;
        const char* from;
        int32_t     key;
        const char* to;
    } cases[] = {
        {"Down", "r10", kDown, "r11"},
        {"Up on the first", "r10", kUp, "r10"},
        {"Down on the last", "r39", kDown, "r39"},
        {"Page Up on the third", "r12", kPageUp, "r10"},
        {"Page Down", "r10", 34, "r20"},
        {"Page Down near the end", "r35", 34, "r39"},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < s.entries.size(); ++i) {
            if (s.entries[i].name == c.from) {
                replays_select(static_cast<int32_t>(i));
            }
        }
        ui_frame_input().keys = {c.key};
        replays_keys();
        ui_frame_input().keys.clear();
        s.rows_per_page = 10;
        EXPECT_EQ(selected_name(), c.to) << c.what;
        EXPECT_EQ(replays_result(), kReplaysStay) << c.what;
    }
    // The list shows the selected row after a move past its page.
    replays_select(s.filtered.front());
    frames_.frame();
    EXPECT_TRUE(frames_.shown("rprow", 0));
    for (int i = 0; i < 30; ++i) {
        frames_.key(kDown);
    }
    EXPECT_EQ(selected_name(), "r39");
    EXPECT_TRUE(frames_.shown("rprow", static_cast<uint32_t>(s.selected)));
    EXPECT_FALSE(frames_.shown("rprow", 0));
    for (const int32_t back : {kEscape, int32_t('B')}) {
        replays_open(true);
        frames_.key(back);
        EXPECT_EQ(replays_result(), kReplaysBack) << back;
    }
}

TEST_F(ReplaysScreen, TheSearchFieldTakesTypingUntilEscapeAndTheSideShowsTheVerdict) {
    put("arena.rep", Replay{.expansion = true, .title = "VVA Arena"});
    put("plain.rep", Replay{.title = "Ridge"});
    replays_open(false);
    frames_.frame();
    frames_.frame();
    frames_.click("rpsearch");
    ASSERT_TRUE(replays_screen().search_focused);
    frames_.type("arena");
    EXPECT_EQ(replays_screen().search, "arena");
    EXPECT_EQ(filtered_names(), (std::vector<std::string>{"arena"}));
    // B and Escape are the field's while it is focused: B types, Escape leaves the field.
    frames_.key('B');
    EXPECT_EQ(replays_result(), kReplaysStay);
    frames_.key(kEscape);
    EXPECT_FALSE(replays_screen().search_focused);
    EXPECT_EQ(replays_result(), kReplaysStay);
    const PortReplayVerdict v = replay_verdict(*replays_selected(), replays_screen().expansion_installed);
    EXPECT_EQ(v.kind, kReplayCannotPlay);
    frames_.frame();
    EXPECT_TRUE(frames_.shown("rpside"));
    frames_.key(kEscape);
    EXPECT_EQ(replays_result(), kReplaysBack);
}

}  // namespace

// The real program under Xvfb on lavapipe, its home screen on the demo install with a played profile and a
// replays folder of five files (one unreadable, one of another simulation revision): R opens the replays
// screen, whose front log line counts them; a click on the search field and the typed "arena" narrow the
// list to the one replay of that map (the capture changes), Down is taken, the first Escape leaves the field
// and the second goes home; R opens the screen again on the same folder, where W on that replay (its map does
// not read) leaves it unstarted, N with typed text and Enter renames it, and Delete with D deletes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "port/front/port_front_replays.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "tests/port/replay/replay_files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/rules_kept.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using replay_files::Bytes;
using replay_files::Replay;

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 90000;

class ReplaysShown : public test_support::ShownProgramTest {
protected:
    ReplaysShown() : ShownProgramTest("1024x768x24") {}
    void TearDown() override {
        ShownProgramTest::TearDown();
        replays_screen() = PortReplaysScreen{};
        front_shell_reset();
        ui_layout_reset();
    }
    bool wait_for(const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(front_log(), text) >= count; }, limit_ms);
    }
    // An element's box in the screen's frame laid out here at the window's size: the search field and the
    // list's head band stand above the rows, wherever the rows are.
    PortLayoutBox laid_box(const char* name, int w, int h) {
        front_shell_reset();
        ui_layout_reset();
        theme_palette()  = theme_designed_palette();
        replays_screen() = PortReplaysScreen{};
        test_support::lay_out_twice(w, h, replays_layout);
        const PortLayoutElementData data = ui_element_box(ui_id(name, 0));
        EXPECT_TRUE(data.found);
        ui_layout_reset();
        return data.box;
    }
    void click_at(int x, int y) {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " + std::to_string(x) +
                " " + std::to_string(y) + " click 1");
    }
    // Sends a key and waits until the front end has taken it.
    void take_key(const char* name) {
        const size_t taken = count_of(front_log(), "front: key ");
        key(name);
        ASSERT_TRUE(wait_for("front: key ", taken + 1, kStepLimitMs)) << name << "\n" << said();
    }

    test_support::ChildLeakCheckOff no_leak_check_;
    test_support::ClassicRules      rules_;
};

TEST_F(ReplaysShown, TheReplaysTabListsTheFolderAndItsSearchNarrowsIt) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    const std::string folder = data_ + "maps/replays/";
    std::filesystem::create_directories(folder + "AutoSave");
    Bytes revision23 = replay_files::own_rules();
    plat::write_le32(revision23.data() + kRuleRevisionAt, 23);
    const struct {
        const char* name;
        Replay      replay;
    } files[] = {
        {"LastReplay.rep",
         Replay{.title = "Fen Crossing", .players = {{"Wren", 1, 2, 0, 0}, {"Ash", 2, 1, 1, 1}}}},
        {"arena duel.rep", Replay{.frames = 30000, .title = "VVA Arena", .players = {{"Wren", 0, 2, 0, 0}}}},
        {"AutoSave/kept.rep", Replay{.own = true, .title = "Ridge", .players = {{"Wren", 2, 2, 0, 0}}}},
        {"old build.rep", Replay{.own = true, .title = "Ridge", .rules = revision23}},
    };
    int64_t when = 1700000000;
    for (const auto& f : files) {
        ASSERT_TRUE(replay_files::write(folder + f.name, f.replay)) << f.name;
        ASSERT_TRUE(replay_files::set_write_time(folder + f.name, when -= 60));
    }
    ASSERT_TRUE(replay_files::write_junk(folder + "broken.rep"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides

    start_program({});
    ASSERT_TRUE(wait_for("front: frame 1: presented", 1, kShowLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const uint64_t after = plat::tick_count_ms() + 3000;  // the intro's end
    ASSERT_TRUE(wait_for_capture(
        "the home screen", test_support::test_output_path("replays-home.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= after && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("r");
    ASSERT_TRUE(wait_for("replays: 5 in " + folder + " (2 Vantrell, 1 unreadable)", 1, kStepLimitMs))
        << said();
    window_.clear();
    // The planet turns behind the panel, so the screen never holds still: the rows below the first show
    // their texts (light pixels) once the list is drawn, and none of them once the search leaves one row.
    const PortLayoutBox search    = laid_box("rpsearch", w, h);
    const PortLayoutBox head      = laid_box("rphead", w, h);
    const float         row       = head.h * 58 / 36;
    const auto          rows_text = [&](const test_support::Picture& p, float from, float to) {
        int n = 0;
        for (int y = static_cast<int>(head.y + head.h + from * row);
             y < std::min<int>(p.h, static_cast<int>(head.y + head.h + to * row)); ++y) {
            for (int x = static_cast<int>(search.x); x < static_cast<int>(search.x + search.w / 2); ++x) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 150 && c[1] > 150 && c[2] > 100 ? 1 : 0;
            }
        }
        return n;
    };
    const auto lower_rows_text = [&](const test_support::Picture& p) { return rows_text(p, 1.5f, 5.5f); };
    const auto one_row         = [&](const test_support::Picture& p) {
        return rows_text(p, 0.2f, 1.0f) > 30 && lower_rows_text(p) < 10;
    };
    ASSERT_TRUE(wait_for_capture(
        "the replays screen", test_support::test_output_path("replays-screen.png"), 60,
        [&](const test_support::Picture& p) { return p.w == w && lower_rows_text(p) > 100; },
        std::chrono::milliseconds(0), [this] { return said(); }));

    click_at(static_cast<int>(search.x + search.w / 2), static_cast<int>(search.y + search.h / 2));
    xdotool("type --window " + window_ + " --delay 60 arena");
    ASSERT_TRUE(wait_for_capture(
        "the narrowed list", test_support::test_output_path("replays-arena.png"), 60,
        [&](const test_support::Picture& p) { return p.w == w && one_row(p); }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    ASSERT_NO_FATAL_FAILURE(take_key("Down"));
    ASSERT_NO_FATAL_FAILURE(take_key("Escape"));
    // The second Escape leaves the screen for home, whose frames start again.
    size_t presented = count_of(front_log(), "front: frame 1: presented");
    key("Escape");
    ASSERT_TRUE(wait_for("front: frame 1: presented", presented + 1, kShowLimitMs)) << said();
    window_.clear();
    const uint64_t home_again = plat::tick_count_ms() + 1500;  // the entrance's slides
    ASSERT_TRUE(wait_for_capture(
        "home again", test_support::test_output_path("replays-home-again.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= home_again && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // The search stays between openings: the list opens again on the one replay of that map.
    key("r");
    ASSERT_TRUE(wait_for("replays: 5 in " + folder, 2, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the replays screen again", test_support::test_output_path("replays-again.png"), 60,
        [&](const test_support::Picture& p) { return p.w == w && one_row(p); }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    // W on a replay whose map does not read: it does not start, and the screen stays.
    ASSERT_NO_FATAL_FAILURE(take_key("w"));
    ASSERT_TRUE(wait_for("replays: arena duel.rep did not start", 1, kStepLimitMs)) << said();
    // N opens the rename dialog on the name, the typed text follows it, Enter renames.
    ASSERT_NO_FATAL_FAILURE(take_key("n"));
    xdotool("type --window " + window_ + " --delay 60 ' kept'");
    // The planet behind never holds still: the capture is taken a moment after the typing.
    uint64_t shown_after = plat::tick_count_ms() + 500;
    ASSERT_TRUE(wait_for_capture(
        "the rename dialog", test_support::test_output_path("replays-rename.png"), 60,
        [&](const test_support::Picture& p) { return p.w == w && plat::tick_count_ms() >= shown_after; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    ASSERT_NO_FATAL_FAILURE(take_key("Return"));
    ASSERT_TRUE(wait_for("replays: arena duel.rep renamed arena duel kept", 1, kStepLimitMs)) << said();
    EXPECT_TRUE(std::filesystem::exists(folder + "arena duel kept.rep"));
    EXPECT_FALSE(std::filesystem::exists(folder + "arena duel.rep"));
    // Delete asks; D answers it, and the file goes.
    ASSERT_NO_FATAL_FAILURE(take_key("Delete"));
    shown_after = plat::tick_count_ms() + 500;
    ASSERT_TRUE(wait_for_capture(
        "the delete question", test_support::test_output_path("replays-delete.png"), 60,
        [&](const test_support::Picture& p) { return p.w == w && plat::tick_count_ms() >= shown_after; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("d");
    ASSERT_TRUE(wait_for("replays: arena duel kept.rep deleted", 1, kStepLimitMs)) << said();
    EXPECT_FALSE(std::filesystem::exists(folder + "arena duel kept.rep"));
    presented = count_of(front_log(), "front: frame 1: presented");
    key("Escape");
    ASSERT_TRUE(wait_for("front: frame 1: presented", presented + 1, kShowLimitMs)) << said();
    window_.clear();
    key("x");
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
}

// The demo install's fight recorded by the program itself, then chosen on the Replays tab: W watches it, the
// game runs it, and its end leads to the score screen.
TEST_F(ReplaysShown, AReplayChosenOnTheReplaysTabPlays) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    const std::string folder = data_ + "maps/replays/";
    const std::string fight  = folder + "fight.rep";
    start_program({"--map", plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName), "--ums",
                   "--seed", "4", "--record", "240," + fight});
    ASSERT_TRUE(wait_for_end(kShowLimitMs * 3)) << said();
    ASSERT_EQ(exit_code_, 0) << said();
    ASSERT_TRUE(std::filesystem::exists(fight)) << said();
    // Only the recorded copy stays, so that it is the one selected.
    std::filesystem::remove(folder + "LastReplay.rep");
    std::filesystem::remove_all(folder + "AutoSave");
    ::setenv("VANTRELL_FRONT", "", 1);

    start_program({});
    ASSERT_TRUE(wait_for("front: frame 1: presented", 1, kShowLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const uint64_t after = plat::tick_count_ms() + 3000;  // the intro's end
    ASSERT_TRUE(wait_for_capture(
        "the home screen", test_support::test_output_path("replays-watch-home.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= after && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("r");
    ASSERT_TRUE(wait_for("replays: 1 in " + folder, 1, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_NO_FATAL_FAILURE(take_key("w"));
    ASSERT_TRUE(wait_for("replays: watching fight.rep", 1, kStepLimitMs)) << said();
    // The game runs the recorded rules, and the replay's end brings the game's end box, then the score.
    ASSERT_TRUE(wait_until([&] { return count_of(startup_log(), "game rules: own rules as recorded") >= 1; },
                           kShowLimitMs))
        << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the replay playing", test_support::test_output_path("replays-watch-game.png"), 60,
        [&](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 200; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    ASSERT_TRUE(wait_for("game menu: victory opened", 1, kShowLimitMs * 2)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the replay's end", test_support::test_output_path("replays-watch-end.png"), 60,
        [&](const test_support::Picture& p) { return p.w > 0; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    key("Return");
    ASSERT_TRUE(wait_for("score: ", 1, kShowLimitMs)) << said();
    // The game was taken down before the score step: the record still says it was a replay ("Replay").
    EXPECT_NE(said().find(", a replay watched"), std::string::npos) << said();
    const uint64_t score_after = plat::tick_count_ms() + 2500;  // its entrance's slides
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the score screen", test_support::test_output_path("replays-watch-score.png"), 60,
        [&](const test_support::Picture& p) { return p.w == w && plat::tick_count_ms() >= score_after; },
        std::chrono::milliseconds(0), [this] { return said(); }));
}

}  // namespace

// The real program under Xvfb, walked by keys through xdotool with the new front end on and the classic
// profile "Wren" as the front end's profile: S fades the front end out with the single-player code, the
// classic login passes with that profile, the skirmish's map page shows; a map chosen, the set-up page's
// Enter plays the game, whose quit from its menu comes back on the set-up page; Escape twice goes back to
// the classic main menu, which enters the front end again, and X there ends the program with code 0.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/replay/port_state_hash.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/shell/port_front_shell.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;
// The watched game's frame whose state is dumped before its quit, and the real time it may take to come.
constexpr unsigned long kDumpFrame    = 3000;
constexpr uint64_t      kWatchLimitMs = 300000;

class FrontNavShown : public test_support::ShownProgramTest {
protected:
    FrontNavShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
        ::unsetenv("VANTRELL_SYNC_DUMP");
    }

    // Waits until `text` shows `count` times in the data folder's log `file`, or the program ends.
    bool wait_for(const char* file, const std::string& text, size_t count, uint64_t limit_ms) {
        const uint64_t give_up = plat::tick_count_ms() + limit_ms;
        for (;;) {
            const std::string log   = test_support::read_text(data_ + file);
            size_t            found = 0;
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
                ++found;
            }
            if (found >= count) {
                return true;
            }
            if (ended() || plat::tick_count_ms() >= give_up) {
                return false;
            }
            plat::sleep_ms(20);  // the poll's interval, not a wait for the program
        }
    }

    // A key whose answer is the front log's line `text` (each only once in a walk). xdotool's keys carry no
    // time, so a release still queued when the next press of the same key comes reads as a held key's
    // repeat, which the game's menu ignores: a press left unanswered is sent again, at most twice more.
    void press(const char* name, const std::string& text) {
        const size_t before = count_of(front_log(), text);
        for (int i = 0; i < 3 && !ended(); ++i) {
            key(name);
            if (wait_for("vantrell_front.log", text, before + 1, 10000)) {
                return;
            }
        }
        ADD_FAILURE() << name << ": no \"" << text << "\"\n" << said();
    }

    // The centre of an element of the set-up page of a two-slot map (you and a computer) laid out here at the
    // window's size, with a drop-down open when one is named: the kit is deterministic, and the rows' places
    // do not hang on the texts in them.
    std::pair<int, int> setup_point(int w, int h, const char* name, uint32_t index,
                                    const char* open = nullptr, int32_t open_index = 0) {
        test_support::TestSettingsStore settings;
        front_shell_reset();
        ui_layout_reset();
        skirmish_reset();
        theme_palette()      = theme_designed_palette();
        PortSkirmishSetup& s = skirmish_state_mutable();
        s.page               = 1;
        s.map.path           = "(2)Fen Crossing.kxm";
        s.map.title          = "Fen Crossing";
        s.slots.assign(2, PortSetupSlot{});
        s.slots[0].kind = kSetupSlotYou;
        // as many game types as the demo install's list, so that the type list's items have their places
        skirmish_live().types.assign(5, PortGameTypeEntry{});
        skirmish_live().type_index = 0;
        front_open_dropdown()      = open != nullptr ? dropdown_key(open, open_index) : std::string();
        test_support::lay_out_twice(w, h, skirmish_setup_page);
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name << " " << index;
        front_open_dropdown().clear();
        skirmish_reset();
        ui_layout_reset();
        return {static_cast<int>(data.box.x + data.box.w / 2), static_cast<int>(data.box.y + data.box.h / 2)};
    }
    // The pointer moved first and left to rest there: a press counts for the element that a drawn frame put
    // under the pointer, so a press that comes with its move may count for the place the pointer left.
    void rest_then_click(std::pair<int, int> at) {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        xdotool("mousemove --window " + window_ + " " + std::to_string(at.first) + " " +
                std::to_string(at.second));
        plat::sleep_ms(300);  // the pointer's place is taken on a frame the program draws after the move
        click_at(at);
    }
    void click_at(std::pair<int, int> at) {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " +
                std::to_string(at.first) + " " + std::to_string(at.second) + " click 1");
    }
    // A drop-down's item chosen by two clicks: the row's answer in the front log, the clicks made again
    // (at most twice more) when a click came before the screen could take it.
    void choose(int w, int h, const char* name, uint32_t item, const std::string& answer,
                uint32_t index = 1) {
        const std::string items = std::string(name) + "_item";
        choose_at(setup_point(w, h, name, index),
                  setup_point(w, h, items.c_str(), static_cast<uint32_t>(item + kDropdownItemStride * index),
                              name, index),
                  name, answer);
    }
    void choose_at(std::pair<int, int> button, std::pair<int, int> item, const char* name,
                   const std::string& answer) {
        for (int i = 0; i < 3 && !ended(); ++i) {
            rest_then_click(button);
            plat::sleep_ms(300);  // the list opens on a frame the program draws after the click
            rest_then_click(item);
            if (wait_for("vantrell_front.log", answer, 1, 10000)) {
                return;
            }
        }
        ADD_FAILURE() << name << ": no \"" << answer << "\"\n" << said();
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(FrontNavShown, SkirmishByKeysFromTheMapPageToAGameAndBackThenQuit) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    start_program({});

    // the front end's home presents its frames
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: frame 1: presented", 1, kShowLimitMs)) << said();
    key("s");
    ASSERT_TRUE(wait_for("vantrell_front.log", "; chose 3\n", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: profile Wren, the screen passed", 1, kStepLimitMs))
        << said();
    // the front end's map page, its opening logged, kept as a capture
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: 2 maps and folders in maps", 1, kStepLimitMs))
        << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the map page", test_support::test_output_path("front-nav-map-page.png"), 60,
        // the planet turns behind it: the page never holds still
        [](const test_support::Picture& p) { return p.w > 0 && p.h > 0; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    // Down, Enter into the korean folder, Backspace back (the folder left selected), Up to the demo folder,
    // Enter into it and Enter on its first map: the choice's log line. Each key is pressed once the one
    // before it was taken. Then the set-up page's Enter starts the game.
    const auto keys_taken = [this] {
        const std::string log   = test_support::read_text(data_ + "vantrell_front.log");
        size_t            found = 0;
        for (size_t at = log.find("front: key "); at != std::string::npos;
             at        = log.find("front: key ", at + 1)) {
            ++found;
        }
        return found;
    };
    size_t taken = keys_taken();
    for (const char* name : {"Down", "Return", "BackSpace", "Up", "Return", "Return"}) {
        key(name);
        ASSERT_TRUE(wait_for("vantrell_front.log", "front: key ", ++taken, kStepLimitMs)) << name << said();
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kStepLimitMs)) << said();
    EXPECT_EQ(front_log().find("(1)Hangul Marsh"), std::string::npos) << "no map of the korean folder chosen";
    // Slot 1's race (Aurelic) and level (the fourth) by their drop-downs, then Start
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << said();
    ASSERT_NO_FATAL_FAILURE(choose(w, h, "skrace", 2, "skirmish: a race: 1 you "));
    EXPECT_NE(front_log().find(" 2 computer Blue race 2 "), std::string::npos) << front_log();
    ASSERT_NO_FATAL_FAILURE(choose(w, h, "sklevel", 3, "skirmish: a computer level: "));
    // the changed row as the window shows it a moment later (a capture may lag the last frame drawn)
    const uint64_t changed = plat::tick_count_ms();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the set-up page with slot 1 changed", test_support::test_output_path("front-nav-set-up.png"), 60,
        [&](const test_support::Picture& p) { return p.w > 0 && plat::tick_count_ms() >= changed + 1500; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    click_at(setup_point(w, h, "skstart", 0));
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "skirmish: (2)Fen Crossing.kxm, Melee, speed ", 1, kStepLimitMs))
        << said();
    EXPECT_NE(front_log().find(", 1 computers, race "), std::string::npos) << front_log();
    ASSERT_TRUE(wait_for("vantrell_startup.log", "game rules: ", 1, kShowLimitMs)) << said();
    // the computer plays at the level its row chose
    EXPECT_TRUE(wait_for("vantrell_ai.log", ": Medium, Its own script", 1, kStepLimitMs))
        << test_support::read_text(data_ + "vantrell_ai.log");
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the skirmish's game", tmp_ / "front_nav_game.png", 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended());

    // Its menu's quit, once the countdown that holds the game's input is over: the game ends and the
    // skirmish screen comes back on its set-up page
    ASSERT_TRUE(wait_for("vantrell_front.log", "intro: the game goes after ", 1, kShowLimitMs)) << said();
    for (const auto& [name, said_line] :
         {std::pair{"F10", "game menu: menu opened\n"}, std::pair{"e", "game menu: end shown\n"},
          std::pair{"q", "game menu: quit shown\n"}, std::pair{"q", "game menu: closed\n"}}) {
        press(name, said_line);
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", "a game ended, back to the skirmish\n", 1, kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", ", back on the set-up\n", 1, kStepLimitMs)) << said();
    taken = keys_taken();

    // Escape to the map page, Escape again leaves for the classic main menu, which enters the front end
    for (int i = 0; i < 2; ++i) {
        key("Escape");
        ASSERT_TRUE(wait_for("vantrell_front.log", "front: key ", ++taken, kStepLimitMs)) << said();
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: window ", 2, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: frame 1: presented", 2, kStepLimitMs)) << said();
    key("x");
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    EXPECT_NE(front_log().find("; chose 2\n"), std::string::npos) << front_log();
}

// Without input: VANTRELL_FRONT_OPEN navigates to the skirmish once the front end shows, and
// VANTRELL_FRONT_MAP chooses the demo folder's Fen Crossing on the map page, which makes its slots.
TEST_F(FrontNavShown, TheEnvironmentOpensTheSkirmishOnTheNamedMap) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
    start_program({});
    ::unsetenv("VANTRELL_FRONT_OPEN");
    ::unsetenv("VANTRELL_FRONT_MAP");
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "front: open skirmish, as VANTRELL_FRONT_OPEN asks", 1, kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: profile Wren, the screen passed", 1, kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the set-up page", test_support::test_output_path("front-nav-named-map.png"), 60,
        [](const test_support::Picture& p) {
            size_t lit = 0;
            for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
                lit += (p.rgb[i] | p.rgb[i + 1] | p.rgb[i + 2]) > 24 ? 1 : 0;
            }
            return lit > p.rgb.size() / 3 / 20;  // more than a twentieth of the window drawn
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
}

// Without input: VANTRELL_FRONT_WATCH on the named map makes slot 0 a computer and starts the game at once;
// the made game is watched with the replay's controls at 16 times Fastest. Quit from its menu a few thousand
// frames on, it leaves its replay in LastReplay, which the program plays to the watch's last frame through
// the same state: the state words of a frame both reached, dumped in each, are the same.
TEST_F(FrontNavShown, TheWatchSwitchStartsAWatchedGameWithoutInput) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    const std::string watched_dump = tmp_ / "watched-dump";
    ASSERT_TRUE(plat::create_directories(watched_dump));
    const std::string dump_switch = std::to_string(kDumpFrame) + ",";
    ::setenv("VANTRELL_SYNC_DUMP", (dump_switch + watched_dump).c_str(), 1);
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
    ::setenv("VANTRELL_FRONT_WATCH", "10", 1);
    start_program({});
    ::unsetenv("VANTRELL_SYNC_DUMP");
    ::unsetenv("VANTRELL_FRONT_OPEN");
    ::unsetenv("VANTRELL_FRONT_MAP");
    ::unsetenv("VANTRELL_FRONT_WATCH");
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "skirmish: VANTRELL_FRONT_WATCH: 1 computer ", 1, kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log",
                         "skirmish: (2)Fen Crossing.kxm, Free For All, speed 6, 1 computers, ", 1,
                         kStepLimitMs))
        << said();
    EXPECT_NE(front_log().find(", watched, mode none"), std::string::npos) << front_log();
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "observe: the game to watch is made, speed 6 x16", 1, kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "observe: watching ", 1, kShowLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the watched game", test_support::test_output_path("front-nav-watched.png"), 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();

    // The dumped frame passed (its list of capacities is the dump's last file), then the menu's Exit Replay
    // as a player quits the watch, well before the computer wins
    const std::string capacities = std::string("/replay") + kDumpCapacitiesSuffix;
    ASSERT_TRUE(wait_until([&] { return plat::file_exists(watched_dump + capacities); }, kWatchLimitMs))
        << said();
    ASSERT_EQ(front_log().find("observe: the game ended at frame "), std::string::npos) << said();
    for (const auto& [name, said_line] :
         {std::pair{"F10", "game menu: menu opened\n"}, std::pair{"e", "game menu: end shown\n"},
          std::pair{"e", "game menu: quit shown\n"}, std::pair{"e", "game menu: closed\n"}}) {
        press(name, said_line);
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", ", its replay in LastReplay\n", 1, kStepLimitMs)) << said();
    const std::string log     = front_log();
    const std::string over    = "observe: the watch is over at frame ";
    const size_t      over_at = log.find(over);
    ASSERT_NE(over_at, std::string::npos) << log;
    const unsigned long last = std::strtoul(log.c_str() + over_at + over.size(), nullptr, 10);
    EXPECT_GT(last, kDumpFrame) << log.substr(over_at);
    const std::string    kept = tmp_ / "watched.rep";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(data_ + "maps/replays/LastReplay.rep", bytes)) << said();
    ASSERT_TRUE(plat::write_file_atomic(kept, bytes.data(), bytes.size()));

    // The kept replay played by the program, hidden, on a data folder of its own, dumping the same frame
    const std::string replayed_dump = tmp_ / "replayed-dump";
    const std::string replay_data   = tmp_ / "replay-data/";
    const std::string out           = tmp_ / "replay-output.txt";
    ASSERT_TRUE(plat::create_directories(replayed_dump));
    ASSERT_TRUE(plat::create_directories(replay_data));
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_GAME -u VANTRELL_SYNC_DUMP VANTRELL_WINDOW=hidden "
        "timeout 600 '" +
        std::string(VANTRELL_PROGRAM) + "' --data '" + replay_data +
        "' --install classic --install-folder '" + install_ + "/' --replay '" + kept + "' --sync-dump '" +
        dump_switch + replayed_dump + "' > '" + out + "' 2>&1";
    const int         code   = std::system(command.c_str());
    const std::string output = test_support::read_text(out);
    ASSERT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << code << "\n" << output;
    EXPECT_NE(output.find("replay played: " + std::to_string(last) + " frames\n"), std::string::npos)
        << "the watch's last frame " << last << "\n"
        << output;
    for (int32_t domain = 0; domain < kStateDomainCount; ++domain) {
        const std::string name = std::string("/replay.") + state_dump_letter(domain);
        const std::string live = test_support::read_text(watched_dump + name);
        EXPECT_FALSE(live.empty()) << name;
        EXPECT_TRUE(live == test_support::read_text(replayed_dump + name))
            << state_domain_name(domain) << " differ at frame " << kDumpFrame;
    }
}

// The GAME OPTIONS panel by the mouse on the named map: Team Match from the game types, start positions by
// slot, the game speed Normal; the start's line names them all, and the game plays.
TEST_F(FrontNavShown, TheGameOptionsChosenByTheMouseAreTheGamesOptions) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
    start_program({});
    ::unsetenv("VANTRELL_FRONT_OPEN");
    ::unsetenv("VANTRELL_FRONT_MAP");
    ASSERT_TRUE(wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kShowLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << said();
    // Melee, Free For All, then Team Match
    ASSERT_NO_FATAL_FAILURE(choose(w, h, "sktype", 2, "skirmish: an option: game type Team Match", 0));
    // The start positions' list opens only on a map whose picture the program read, which this process has
    // not: its items lie where the speed list's lie from its button.
    const std::pair<int, int> speed      = setup_point(w, h, "skspeed", 0);
    const std::pair<int, int> speed_item = setup_point(w, h, "skspeed_item", 1, "skspeed", 0);
    const std::pair<int, int> starts     = setup_point(w, h, "skstarts", 0);
    ASSERT_NO_FATAL_FAILURE(choose_at(
        starts,
        {starts.first + speed_item.first - speed.first, starts.second + speed_item.second - speed.second},
        "skstarts", "skirmish: an option: starts by slot"));
    ASSERT_NO_FATAL_FAILURE(choose(w, h, "skspeed", 3, "skirmish: an option: speed 3\n", 0));
    const uint64_t changed = plat::tick_count_ms();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the set-up page with its options chosen", test_support::test_output_path("front-nav-options.png"),
        60,
        [&](const test_support::Picture& p) { return p.w > 0 && plat::tick_count_ms() >= changed + 1500; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    click_at(setup_point(w, h, "skstart", 0));
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: (2)Fen Crossing.kxm, Team Match, speed 3, ", 1,
                         kStepLimitMs))
        << said();
    EXPECT_NE(front_log().find(", Vantrell rules, 2 teams, starts by slot, "), std::string::npos)
        << front_log();
    ASSERT_TRUE(wait_for("vantrell_startup.log", "game rules: ", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "intro: the game goes after ", 1, kShowLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the Team Match game", test_support::test_output_path("front-nav-options-game.png"), 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace

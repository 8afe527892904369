// The real program under Xvfb joined from the command line to a real room (`vantrell --room` on a loopback
// port of the test's) and ready there, beside a copy without a window: the room's console (this test, with
// the room's key) seats both and a computer in its match on a map whose trigger decides the game at once and
// starts it. The copy on the screen takes the launch from the multiplayer screen, its front end ends with the
// room match's code, the game runs to its end box and score screen, and then the front end opens the
// multiplayer screen again, on the room lobby, with the copy back in the room.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "tests/port/front/lan_shown.h"
#include "tests/port/seat/quick_end_map.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/gpu_device.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_map.h"

namespace {

class LanLaunchShown : public test_support::LanShownTest {
protected:
    LanLaunchShown() : LanShownTest("1024x768x24") {}
    void TearDown() override {
        ShownProgramTest::TearDown();
        close_console();
        if (room_ > 0) {
            test_support::signal_child(room_, SIGKILL);
            ::waitpid(room_, nullptr, 0);
        }
        end_copies();
        end_network();
    }

    // The device of that number in a room state; nullptr when it lists none.
    static const PortJson* device_of(const PortJson& state, int32_t id) {
        const PortJson& devices = json_member(state, "devices");
        for (size_t i = 0; i < json_count(devices); ++i) {
            if (json_int32_or(json_member(json_element(devices, i), "id"), 0) == id) {
                return &json_element(devices, i);
            }
        }
        return nullptr;
    }
    static std::string state_of(const PortJson& state, int32_t id) {
        const PortJson* device = device_of(state, id);
        return device != nullptr ? json_string_or(json_member(*device, "state"), "") : "";
    }
    std::string told() const {
        return said() + "\n--- Tamsin\n" + test_support::read_text(data_ + "vantrell_lan.log") +
               "\n--- the room\n" + room_log() + copy_logs();
    }
};

TEST_F(LanLaunchShown, ACopyJoinedFromTheCommandLinePlaysTheRoomsMatchAndComesBackToTheMultiplayerScreen) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_room());
    const std::string landing = data_ + "../Quick Landing.kxm";
    std::string       error;
    ASSERT_TRUE(fixture::write_map_archive(landing, stream_test::quick_end_scenario(2, 2), {}, &error))
        << error;
    ASSERT_NO_FATAL_FAILURE(hello_as_console("Host"));
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    start_program({"--join", target, "--room-password", kPassword, "--lan-ready", "--lan-name", "Tamsin"});
    ASSERT_NO_FATAL_FAILURE(start_hidden_copy("Ann", kPassword));

    // Nobody pressed a key: the home screen opened the multiplayer screen by itself, on the room lobby.
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: joining the room at " + target + "\n") != std::string::npos; },
        kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_until([&] { return front_log().find("lan: open, the room\n") != std::string::npos; },
                           kStepLimitMs))
        << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const uint64_t shown = plat::tick_count_ms() + 1500;  // the screen's entrance
    ASSERT_TRUE(wait_for_capture(
        "the room lobby", test_support::test_output_path("lan-launch-room-lobby.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= shown && p.w == w; },
        std::chrono::milliseconds(0), [this] { return told(); }));
    const test_support::Picture lobby = last_;

    // The console's match on the quick map, which seats everyone in the room as it opens: seated afresh,
    // Ann makes the game in the first seat, this copy joins it in the second, and the map's computer plays
    // the third.
    const int32_t me  = device_named("Tamsin");
    const int32_t ann = device_named("Ann");
    ASSERT_TRUE(me > 0 && ann > 0) << told();
    say(R"({"t":"newmatch","play":false,"name":"Quick Landing"})");
    ASSERT_EQ(json_int32_or(json_member(next_of("made"), "match"), 0), 1) << told();
    say(R"({"t":"match","match":1,"map":)" + seat_match::json_text(landing) +
        R"(,"mapName":"Quick Landing","players":3,"key":)" + std::to_string(stream_test::kUseMapSettingsKey) +
        "}");
    for (int32_t slot = 0; slot < 3; ++slot) {
        say(R"({"t":"slot","match":1,"slot":)" + std::to_string(slot) + R"(,"owner":"open"})");
    }
    say(R"({"t":"slot","match":1,"slot":0,"owner":"player","dev":)" + std::to_string(ann) + "}");
    say(R"({"t":"slot","match":1,"slot":1,"owner":"player","dev":)" + std::to_string(me) + "}");
    // The computer plays the race the map gives its seat.
    say(R"({"t":"slot","match":1,"slot":2,"owner":"computer","race":"skor"})");
    // --lan-ready: seated, this copy says it is ready by itself; Ann, started without it, does not.
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        const PortJson* tamsin = device_of(state, me);
        return tamsin != nullptr && state_of(state, me) == "lobby" && json_member(*tamsin, "ready").flag &&
               state_of(state, ann) == "lobby";
    })) << json_write(state_)
        << told();
    EXPECT_FALSE(json_member(*device_of(state_, ann), "ready").flag) << json_write(state_);
    say(R"({"t":"start","match":1,"force":true})");

    // The multiplayer screen takes the launch: the front end ends with the room match's code, and the match
    // goes live at the room with both copies playing it.
    ASSERT_TRUE(wait_until(
        [&] {
            return front_log().find("lan: the room launched match 1; this copy joins it\n") !=
                   std::string::npos;
        },
        kStepLimitMs))
        << told();
    ASSERT_TRUE(
        wait_until([&] { return front_log().find("; chose 257\n") != std::string::npos; }, kStepLimitMs))
        << told();
    EXPECT_TRUE(room_until([&](const PortJson& state) {
        const PortJson& matches = json_member(state, "matches");
        return json_count(matches) == 1 &&
               json_string_or(json_member(json_element(matches, 0), "state"), "") == "live" &&
               state_of(state, me) == "playing" && state_of(state, ann) == "playing";
    })) << json_write(state_)
        << told();

    // The game runs: its map is coloured where the menus are grey, until its trigger's defeat box opens and
    // dims it, a window far from the room lobby's.
    const auto defeated = [&] { return front_log().find("game menu: defeat opened") != std::string::npos; };
    ASSERT_TRUE(wait_for_capture(
        "the game", test_support::test_output_path("lan-launch-game.png"), 90,
        [&](const test_support::Picture& p) {
            return test_support::coloured_thousandths(p) > 50 ||
                   (defeated() && test_support::changed_thousandths(p, lobby) > 300);
        },
        std::chrono::milliseconds(0), [this] { return told(); }));
    ASSERT_TRUE(wait_until(defeated, kStepLimitMs)) << told();
    // Its answer shows the score screen, whose OK leaves the game.
    ASSERT_TRUE(press("Return", "score: ")) << told();
    // The front end opens the multiplayer screen again by itself, on the room lobby, and the room has the
    // copy back among those in it.
    ASSERT_TRUE(press("o", "lan: open, the room\n")) << told();
    EXPECT_EQ(count_of(front_log(), "lan: the room launched match "), 1u) << front_log();
    EXPECT_TRUE(room_until([&](const PortJson& state) { return state_of(state, me) == "joined"; }))
        << json_write(state_) << told();
    const uint64_t back = plat::tick_count_ms() + 1500;
    ASSERT_TRUE(wait_for_capture(
        "the room lobby after the match", test_support::test_output_path("lan-launch-back.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= back && p.w == w; },
        std::chrono::milliseconds(0), [this] { return told(); }));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace

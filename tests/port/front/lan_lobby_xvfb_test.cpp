// Two copies of the real program under Xvfb in one room's match lobby: the host console of its own room
// (VANTRELL_FRONT_OPEN=lanhost, a room that asks no password) on one virtual screen, and a guest joined
// from the command line on a second one. The host's N and its map reach the guest's screen through the
// room with the map's file and the map's picture, the guest's R keeps it in the room lobby until its L,
// Start Match asks while the guest is not ready, the guest's chat line and Ready reach the room, and the
// host's Start Match launches the match, which both copies set up and play.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "tests/port/front/lan_shown.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

const PortJson* device_named_in(const PortJson& state, const std::string& name) {
    const PortJson& devices = json_member(state, "devices");
    for (size_t i = 0; i < json_count(devices); ++i) {
        if (json_string_or(json_member(json_element(devices, i), "name"), "") == name) {
            return &json_element(devices, i);
        }
    }
    return nullptr;
}

class LanLobbyShown : public test_support::LanShownTest {
protected:
    LanLobbyShown() : LanShownTest("1024x768x24") {}
    void TearDown() override {
        close_console();
        if (hosted_room_ > 0) {
            ::kill(hosted_room_, SIGTERM);
        }
        if (guest_.pid > 0) {
            ::kill(guest_.pid, SIGKILL);
            ::waitpid(guest_.pid, nullptr, 0);
        }
        ShownProgramTest::TearDown();
        if (hosted_room_ > 0) {
            const uint64_t until = plat::tick_count_ms() + 15000;
            while (::kill(hosted_room_, 0) == 0 && plat::tick_count_ms() < until) {
                ::waitpid(hosted_room_, nullptr, WNOHANG);
                plat::sleep_ms(20);  // the poll's interval, not a wait for the room
            }
            ::kill(-hosted_room_, SIGKILL);
            ::kill(hosted_room_, SIGKILL);
        }
        // A copy the room started for the match from the test's folders goes too.
        const std::string mine = tmp_.path();
        for (const plat::DirEntry& entry : plat::list_directory("/proc")) {
            const pid_t pid = std::atoi(entry.name.c_str());
            if (pid > 0 && pid != ::getpid() &&
                test_support::read_text("/proc/" + entry.name + "/cmdline").find(mine) != std::string::npos) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, WNOHANG);
            }
        }
        end_network();
    }

    // The copy the fixture does not drive now: its process, display, window, data folder and output,
    // traded with the fixture's by use(), so that the fixture's steps drive whichever copy is in.
    struct Copy {
        pid_t       pid = -1;
        std::string display, window, data, output;
        int         exit_code = -1;
    };
    void use(Copy& copy) {
        std::swap(pid_, copy.pid);
        std::swap(display_, copy.display);
        std::swap(window_, copy.window);
        std::swap(data_, copy.data);
        std::swap(output_, copy.output);
        std::swap(exit_code_, copy.exit_code);
    }
    // Runs the step with the guest's copy driven.
    template <typename Step>
    void as_guest(Step step) {
        use(guest_);
        step();
        use(guest_);
    }

    // The guest, Bo, on a second virtual screen in a data folder of its own, joined to the host's room.
    void start_guest() {
        ASSERT_TRUE(guest_display_.start("1024x768x24")) << "a second Xvfb";
        guest_.display = guest_display_.name();
        guest_.data    = tmp_ / "guest/";
        guest_.output  = tmp_ / "guest-output.txt";
        ASSERT_TRUE(plat::create_directories(guest_.data));
        as_guest([&] {
            keep_played_profile("Bo", R"({"vantrell": {"menus": 1, "profile": "Bo"}})");
            ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
            start_program({"--join", "127.0.0.1:" + std::to_string(port_), "--lan-name", "Bo"});
        });
    }

    // Sends the key until the front log counts the text once more (a key that came while the copy was busy
    // elsewhere may be lost); whether it did.
    bool press(const char* name, const std::string& text) {
        const size_t before = count_of(front_log(), text);
        for (int i = 0; i < 3 && !ended(); ++i) {
            key(name);
            if (wait_until([&] { return count_of(front_log(), text) > before; }, 10000)) {
                return true;
            }
        }
        return false;
    }
    // The key, once the copy took it: its front log counts one key more.
    bool taken(const char* name) { return press(name, "front: key "); }

    // The capture a second after the step, kept under the name (the planet behind the screen turns, so no
    // capture holds still); false when none came in time.
    bool settled(const char* what, const std::string& name) {
        int w = 0, h = 0;
        window_size(&w, &h);
        const uint64_t at = plat::tick_count_ms() + 1000;
        return wait_for_capture(
            what, test_support::test_output_path(name), 60,
            [&](const test_support::Picture& p) { return plat::tick_count_ms() >= at && p.w == w; },
            std::chrono::milliseconds(0), [this] { return said() + hosted_log(); });
    }

    // Reads the room's states as its console until one holds.
    bool room_holds(const std::function<bool(const PortJson&)>& holds) {
        return room_until(holds, kStepLimitMs);
    }
    std::string logs() {
        std::string text = said() + "\n--- room\n" + hosted_log();
        as_guest([&] { text += "\n--- guest\n" + said(); });
        return text;
    }

    Copy                         guest_;
    test_support::VirtualDisplay guest_display_;
};

TEST_F(LanLobbyShown, AHostAndAGuestSetUpARoomMatchAndStartIt) {
    test_support::pin_lavapipe();
    const char* opened = " maps and folders in ";  // the set-up screen opened
    std::ofstream(data_ + "lanroom.json") << R"({"name":"Fen Night","password":false})";
    ASSERT_NO_FATAL_FAILURE(start_hosting_program(0, true));
    ASSERT_NO_FATAL_FAILURE(wait_for_hosted_room(kShowLimitMs));
    ASSERT_NO_FATAL_FAILURE(start_guest());
    as_guest([&] {
        ASSERT_TRUE(wait_until([&] { return front_log().find("lan: open, the room\n") != std::string::npos; },
                               kShowLimitMs))
            << said();
    });
    ASSERT_FALSE(HasFatalFailure());

    // The host's N makes the room's match, which seats the guest; O into the maps' folder and O on its
    // first map give the match its map (Enter is the chat line's in a room's lobby).
    ASSERT_TRUE(press("n", opened)) << logs();
    ASSERT_TRUE(taken("o")) << logs();
    ASSERT_TRUE(taken("o")) << logs();
    ASSERT_NO_FATAL_FAILURE(hello_as_console("Watcher"));
    std::string map_file;
    int32_t     match = 0;
    ASSERT_TRUE(room_holds([&](const PortJson& state) {
        const PortJson& m  = json_element(json_member(state, "matches"), 0);
        map_file           = json_string_or(json_member(m, "mapFile"), "");
        match              = json_int32_or(json_member(m, "id"), 0);
        const PortJson* bo = device_named_in(state, "Bo");
        return !map_file.empty() && bo != nullptr &&
               json_string_or(json_member(*bo, "state"), "") == "lobby" &&
               json_int32_or(json_member(*bo, "match"), 0) == match;
    })) << json_write(state_)
        << logs();
    // The host's picture of the map is published with the match.
    const std::string picture = "/maps/" + std::to_string(match) + ".png?v=1";
    ASSERT_TRUE(room_holds([&](const PortJson& state) {
        return json_string_or(json_member(json_element(json_member(state, "matches"), 0), "pic"), "") ==
               picture;
    })) << json_write(state_)
        << logs();
    ASSERT_TRUE(settled("the host's set-up", "lan-lobby-host.png")) << logs();

    // The guest's screen moved to the match's lobby by itself, with the room's map under lan/maps/.
    test_support::Picture lobby;
    as_guest([&] {
        ASSERT_TRUE(wait_until([&] { return front_log().find(opened) != std::string::npos; }, kStepLimitMs))
            << said();
        ASSERT_TRUE(
            wait_until([&] { return plat::file_exists(data_ + "lan/maps/" + map_file); }, kStepLimitMs))
            << map_file << "\n"
            << said();
        ASSERT_TRUE(settled("the guest's set-up", "lan-lobby-guest.png")) << said();
        lobby = last_;

        // R takes it to the room lobby, where it stays: the set-up screen is not opened again by itself.
        const size_t shown = count_of(front_log(), opened);
        ASSERT_TRUE(taken("r")) << said();
        ASSERT_TRUE(settled("the guest's room lobby", "lan-lobby-guest-room.png")) << said();
        EXPECT_GT(test_support::changed_thousandths(last_, lobby), 100) << "the room lobby is shown";
        EXPECT_EQ(count_of(front_log(), opened), shown) << said();
        // L opens the match's lobby again.
        ASSERT_TRUE(press("l", opened)) << said();
        ASSERT_TRUE(settled("the guest's set-up again", "lan-lobby-guest-again.png")) << said();
    });
    ASSERT_FALSE(HasFatalFailure());

    // Start Match while the guest is not ready asks, and Cancel lets it be.
    ASSERT_TRUE(press("g", "lan: asks notready: Bo Is Not Ready")) << logs();
    ASSERT_TRUE(settled("the not-ready question", "lan-lobby-not-ready.png")) << logs();
    ASSERT_TRUE(taken("c")) << logs();

    // The guest's chat line and its Ready reach the room.
    as_guest([&] {
        xdotool("windowfocus --sync " + window_);
        xdotool("key Return");
        xdotool("type --delay 40 'ready soon'");
        xdotool("key Return");
    });
    ASSERT_TRUE(room_holds([&](const PortJson& state) {
        const PortJson& chat = json_member(json_element(json_member(state, "matches"), 0), "chat");
        for (size_t k = 0; k < json_count(chat); ++k) {
            if (json_string_or(json_element(json_element(chat, k), 0), "") == "Bo" &&
                json_string_or(json_element(json_element(chat, k), 1), "") == "ready soon") {
                return true;
            }
        }
        return false;
    })) << json_write(state_)
        << logs();
    as_guest([&] { ASSERT_TRUE(taken("g")) << said(); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(room_holds([](const PortJson& state) {
        const PortJson* bo = device_named_in(state, "Bo");
        return bo != nullptr && json_member(*bo, "ready").kind == kJsonBool && json_member(*bo, "ready").flag;
    })) << json_write(state_)
        << logs();
    ASSERT_TRUE(settled("the host's set-up with the chat", "lan-lobby-host-chat.png")) << logs();

    // Every seat ready: Start Match starts without asking, and both copies take the room's launch.
    const std::string launched = "lan: the room launched match " + std::to_string(match);
    ASSERT_TRUE(press("g", "lan: Start Match, match " + std::to_string(match))) << logs();
    EXPECT_EQ(count_of(front_log(), "lan: asks notready: "), 1u) << logs();
    ASSERT_TRUE(
        wait_until([&] { return hosted_log().find(" launched on ") != std::string::npos; }, kStepLimitMs))
        << logs();
    EXPECT_NE(hosted_log().find("match " + std::to_string(match) + " ("), std::string::npos) << hosted_log();
    ASSERT_TRUE(wait_until([&] { return front_log().find(launched) != std::string::npos; }, kStepLimitMs))
        << logs();
    as_guest([&] {
        ASSERT_TRUE(wait_until([&] { return front_log().find(launched) != std::string::npos; }, kStepLimitMs))
            << said();
    });
    // Both copies set the game up and play it.
    const auto set_up = [&] {
        ASSERT_TRUE(
            wait_until([&] { return startup_log().find("game rules: ") != std::string::npos; }, kStepLimitMs))
            << said();
    };
    set_up();
    as_guest(set_up);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(settled("the host's game", "lan-lobby-host-game.png")) << logs();
}

}  // namespace

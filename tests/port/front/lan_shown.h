// The real program under Xvfb beside rooms of the test's: a room the test starts (`vantrell --room` on a
// loopback port of the test's), the test's own console of a room and what it reads from it, copies of the
// program joined to the room without a window anyone sees, and the room the program on the screen starts as
// its host console. The fixtures of the multiplayer screen's walks grow from it.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_child.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"

namespace test_support {

class LanShownTest : public ShownProgramTest {
protected:
    static constexpr uint64_t    kShowLimitMs = 120000;
    static constexpr uint64_t    kStepLimitMs = 60000;
    static constexpr const char* kPassword    = "ember-gate-40";

    // `display`: the virtual screen's size and depth, as ShownProgramTest takes it.
    explicit LanShownTest(const char* display) : ShownProgramTest(display) {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        net_startup();
        port_ = lan_test::free_port();
    }

    // Another copy of the program on a screen of its own: what the fixture keeps of the program it drives
    // (its process, display, window, data folder and output), traded with the fixture's by use_copy so
    // that the fixture's steps drive whichever copy is in.
    struct ShownCopy {
        pid_t       pid = -1;
        std::string display, window, data, output;
        int         exit_code = -1;
    };
    void use_copy(ShownCopy& copy) {
        std::swap(pid_, copy.pid);
        std::swap(display_, copy.display);
        std::swap(window_, copy.window);
        std::swap(data_, copy.data);
        std::swap(output_, copy.output);
        std::swap(exit_code_, copy.exit_code);
    }

    // Sends the key until the front log counts the text once more (a key that came while the program was
    // busy elsewhere may be lost); whether it did.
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

    // The pieces of a fixture's TearDown, each fixture ending its rooms and its program in its own order.
    void close_console() {
        if (console_ >= 0) {
            net_close(console_);
        }
    }
    void end_copies() {
        for (const pid_t copy : copies_) {
            test_support::signal_child(copy, SIGKILL);
            ::waitpid(copy, nullptr, 0);
        }
    }
    void end_network() {
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
    }

    std::string room_folder() const { return data_ + "../room/"; }
    std::string room_log() const { return read_text(room_folder() + "vantrell_lan.log"); }
    // The log of the room the program started, which keeps its files in the program's data folder.
    std::string hosted_log() const { return read_text(data_ + "vantrell_lan.log"); }

    // Waits for the room keeping its files in the folder to say it started.
    void wait_for_room_start(const std::string& folder) {
        const auto log = [&] { return read_text(folder + "vantrell_lan.log"); };
        ASSERT_TRUE(lan_test::poll_until(
            [&] { return log().find("room: The server started: ") != std::string::npos; },
            static_cast<int32_t>(kStepLimitMs)))
            << log() << read_text(folder + "room.out");
    }
    // The test's room on its port, asking for kPassword, with room_settings_ as its lanroom.json and its page
    // on web_port_ (0: the room's own); started once it says so.
    void start_room() {
        ASSERT_TRUE(plat::create_directories(room_folder()));
        if (!room_settings_.empty()) {
            ASSERT_TRUE(plat::write_file_atomic(room_folder() + "lanroom.json", room_settings_));
        }
        room_ = start_room_child({.folder   = room_folder(),
                                  .out      = room_folder() + "room.out",
                                  .port     = port_,
                                  .web_port = web_port_,
                                  .password = kPassword,
                                  .game     = install_});
        ASSERT_NO_FATAL_FAILURE(wait_for_room_start(room_folder()));
    }

    void say(const std::string& text) {
        net_send_frame(console_, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                       text.size());
    }
    // Every frame the console reads comes here first: true when the fixture kept it as something other than
    // a message.
    virtual bool kept_frame(const lan_test::Frame&) { return false; }
    // The room's next message to the console of the kind asked for ("room", "welcome"), within the limit.
    PortJson next_of(const char* kind) {
        const uint64_t until = plat::tick_count_ms() + kStepLimitMs;
        while (plat::tick_count_ms() < until) {
            const lan_test::Frame f = lan_test::next_frame(console_, 200);
            if (kept_frame(f)) {
                continue;
            }
            PortJson message;
            if (f.type == kSeatMessageFrame &&
                json_parse(std::string(f.payload.begin(), f.payload.end()), message) &&
                json_string_or(json_member(message, "t"), "") == kind) {
                return message;
            }
        }
        ADD_FAILURE() << "no \"" << kind << "\" message for the console";
        return {};
    }
    // Reads the room's states until one holds or the limit ran out; the last one read stays in state_.
    bool room_until(const std::function<bool(const PortJson&)>& holds, uint64_t limit_ms = kStepLimitMs) {
        const uint64_t until = plat::tick_count_ms() + limit_ms;
        while (plat::tick_count_ms() < until) {
            PortJson state = next_of("room");
            json_move_assign(state_, state);
            if (holds(state_)) {
                return true;
            }
        }
        return false;
    }
    // The device number of the one named so as the room lists it to its console; 0 when none came.
    int32_t device_named(const std::string& name) {
        int32_t found = 0;
        room_until([&](const PortJson& state) {
            const PortJson& devices = json_member(state, "devices");
            for (size_t i = 0; i < json_count(devices) && found == 0; ++i) {
                const PortJson& device = json_element(devices, i);
                if (json_string_or(json_member(device, "name"), "") == name) {
                    found = json_int32_or(json_member(device, "id"), 0);
                }
            }
            return found != 0;
        });
        return found;
    }
    // The test connects to the room on its port as a console of that name with the key "k", which the room
    // welcomes as its admin.
    void hello_as_console(const std::string& name) {
        console_ = net_connect(lan_test::loopback(), port_, 5000);
        ASSERT_GE(console_, 0);
        say(R"({"t":"hello","key":"k","name":")" + name + R"(","version":")" + std::string(kSeatVersion) +
            R"(","sim":)" + std::to_string(kSeatSimRevision) + "}");
        const PortJson welcome = next_of("welcome");
        ASSERT_TRUE(json_member(welcome, "admin").flag) << json_write(welcome);
    }

    std::string copy_folder(const std::string& name) const { return data_ + "../" + name + "/"; }
    std::string copy_log(const std::string& name) const {
        return read_text(copy_folder(name) + "vantrell_lan.log");
    }
    std::string copy_logs() const {
        std::string text;
        for (const char* name : {"Ann", "Bo"}) {
            text += std::string("\n--- ") + name + "\n" + copy_log(name) +
                    read_text(copy_folder(name) + "copy.out");
        }
        return text;
    }
    // A copy of the program joined to the room as `name` with the password, with no window anyone sees, in a
    // data folder of its own; `paced`: it plays at its game's pace.
    void start_hidden_copy(const std::string& name, const std::string& password, bool paced = false) {
        const std::string folder = copy_folder(name);
        ASSERT_TRUE(plat::create_directories(folder));
        const std::vector<std::string> words = {
            "--data",           folder,         "--install",  "classic",
            "--install-folder", install_ + "/", "--join",     "127.0.0.1:" + std::to_string(port_),
            "--room-password",  password,       "--lan-name", name};
        copies_.push_back(paced ? seat_match::start_paced_copy(words, folder + "copy.out")
                                : seat_match::start_hidden_copy(words, folder + "copy.out"));
    }

    // The program on the screen, as Wren with the setting's front end, opened as the host console of its own
    // room on the test's port: its page on web_port (0: the room's own), and with_key gives it the key "k",
    // with which the test's console reads the room's password.
    void start_hosting_program(uint16_t web_port, bool with_key) {
        ASSERT_NO_FATAL_FAILURE(
            keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
        ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
        ::setenv("VANTRELL_FRONT_OPEN", "lanhost", 1);
        ::setenv("VANTRELL_LAN_PORT", std::to_string(port_).c_str(), 1);
        if (web_port != 0) {
            ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(web_port).c_str(), 1);
        }
        if (with_key) {
            ::setenv("VANTRELL_LAN_KEY", "k", 1);
        }
        start_program({});
        for (const char* name :
             {"VANTRELL_FRONT_OPEN", "VANTRELL_LAN_PORT", "VANTRELL_LAN_WEB_PORT", "VANTRELL_LAN_KEY"}) {
            ::unsetenv(name);
        }
    }
    // Waits up to limit_ms for the program to start its room server, which is the program's child in a
    // process group of its own, kept in hosted_room_ so that the test ends it if the program did not; then
    // for the program's console in that room.
    void wait_for_hosted_room(uint64_t limit_ms) {
        const std::string started = "lan: started the room's server, process ";
        ASSERT_TRUE(wait_until([&] { return front_log().find(started) != std::string::npos; }, limit_ms))
            << said();
        hosted_room_ = test_support::mark_process(
            std::atoi(front_log().c_str() + front_log().find(started) + started.size()));
        ASSERT_GT(hosted_room_.pid, 0) << front_log();
        ASSERT_TRUE(wait_until(
            [&] { return front_log().find("lan: the console is in its room") != std::string::npos; },
            kStepLimitMs))
            << said();
    }
    // The program on the screen as the host console of its own room (its page on web_port); the test's
    // console joins that room with the key the program was given. The room's password.
    std::string start_console_program(uint16_t web_port) {
        std::string password;
        [&] {
            ASSERT_NO_FATAL_FAILURE(start_hosting_program(web_port, true));
            ASSERT_NO_FATAL_FAILURE(wait_for_hosted_room(kShowLimitMs));
            ASSERT_NO_FATAL_FAILURE(hello_as_console("Watcher"));
            password = json_string_or(json_member(next_of("room"), "passwordText"), "");
            ASSERT_FALSE(password.empty());
        }();
        return password;
    }

    ChildLeakCheckOff         no_leak_check_;
    std::string               room_settings_;  // the test's room's lanroom.json; empty: none
    std::vector<pid_t>        copies_;
    pid_t                     room_ = -1;
    test_support::ProcessMark hosted_room_;  // the room server the program started
    uint16_t                  port_     = 0;
    uint16_t                  web_port_ = 0;
    int32_t                   console_  = -1;
    PortJson                  state_;
};

}  // namespace test_support

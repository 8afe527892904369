// The Devices tab of the host console over a real room: `vantrell --room` as a child on a loopback port of
// the test's, this process's seat its admin by the room's key, and two scripted copies joined with the
// room's password. The table lists them, a search leaves one, Enter opens its card and R removes it: the
// copy is told "removed", its link closes, the room's next state leaves it out, and it joins again.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/start/port_lan_hooks.h"
#include "tests/port/front/lan_console_panel.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"
#include "tests/support/kit_frames.h"

namespace {

using test_support::read_text;

constexpr int32_t     kDeadlineMs = 30000;
constexpr const char* kPassword   = "amber-ferry-17";
constexpr int32_t     kEnter      = 13;

// The console in the screen's main panel, the seat polled and the keys offered first, as the front end's
// frame does it.
class RoomFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_poll();
        lan_keys();
        return false;
    }
    void lay_out() override { test_support::lay_out_console_panel(); }
};

// A copy of the game as the room meets it: a link of its own that says hello and reads the room's messages.
struct ScriptedCopy {
    int32_t                  link = -1;
    std::string              name;
    std::string              kind;
    std::vector<std::string> heard;  // the types of the room's messages, in order

    void join(uint16_t port) {
        link = net_connect(lan_test::loopback(), port, 5000);
        ASSERT_GE(link, 0);
        const std::string hello = R"({"t":"hello","name":")" + name + R"(","machine":")" + name +
                                  R"(-box","os":"Debian","arch":"x86_64","kind":")" + kind +
                                  R"(","route":"install","version":")" + std::string(kSeatVersion) +
                                  R"(","sim":)" + std::to_string(kSeatSimRevision) + R"(,"fp":")" +
                                  game_data_fingerprint() + R"(","password":")" + kPassword + "\"}";
        net_send_frame(link, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    }
    // Every message waiting on the link, its type kept.
    void read() {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        while (link >= 0 && net_read_frame(link, type, payload)) {
            PortJson message;
            if (type == kSeatMessageFrame &&
                json_parse(std::string(payload.begin(), payload.end()), message)) {
                heard.push_back(json_string_or(json_member(message, "t"), ""));
            }
        }
    }
    bool heard_of(const char* type) const {
        return std::find(heard.begin(), heard.end(), type) != heard.end();
    }
    void close() {
        if (link >= 0) {
            net_close(link);
            link = -1;
        }
    }
};

class LanDevicesRoom : public test_support::InstalledProgramTest {
protected:
    void SetUp() override {
        net_startup();
        seat_set_identity({});
        port_        = lan_test::free_port();
        room_folder_ = tmp_.path() + "room/";
        start_room();
    }
    void TearDown() override {
        for (ScriptedCopy* copy : {&tam_, &oriel_}) {
            copy->close();
        }
        seat_leave();
        seat_take_notices();
        seat_set_identity({});
        test_support::end_test_room_server();
        lan_set_server_program("");
        for (const char* name : {"VANTRELL_LAN_PORT", "VANTRELL_LAN_BIND", "VANTRELL_LAN_KEY"}) {
            ::unsetenv(name);
        }
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
        set_lan_calls({});
        lan_screen_reset();
        ui_frame_input() = {};
        ui_layout_reset();
    }

    // The room is this copy's own server, started as the console starts it: its key fixed, its password
    // set, its port the test's.
    void start_room() {
        const std::string port = std::to_string(port_);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        ::setenv("VANTRELL_LAN_KEY", "k", 1);
        install_lan_hooks();
        PortLanCalls calls = lan_calls();
        calls.data_option  = room_folder_;
        set_lan_calls(calls);
        lan_screen().roomPassword  = kPassword;
        lan_screen().takeBackTried = true;
        lan_set_server_program(VANTRELL_PROGRAM);
        lan_start_room_server();
        ASSERT_TRUE(lan_server_running());
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (read_text(room_folder_ + "vantrell_lan.log").find("room: The server started: ") ==
               std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            ASSERT_TRUE(lan_server_running());
            net_wait(20);
        }
    }

    // Frames until the condition holds, the copies' links read between them; false at the deadline.
    bool frames_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (std::chrono::steady_clock::now() < until) {
            frames_.frame();
            tam_.read();
            oriel_.read();
            if (done()) {
                return true;
            }
            net_wait(2);
        }
        return false;
    }
    const PortJson* device_named(const std::string& name) {
        for (const PortJson* device : lan_room_people()) {
            if (json_string_or(json_member(*device, "name"), "") == name) {
                return device;
            }
        }
        return nullptr;
    }
    std::string said() {
        return json_write(lan_room_state()) + "\n" + read_text(room_folder_ + "vantrell_lan.log");
    }

    test_support::TestDataFolder data_;
    uint16_t                     port_ = 0;
    std::string                  room_folder_;
    RoomFrames                   frames_;
    ScriptedCopy                 tam_{-1, "Tam", "linux", {}};
    ScriptedCopy                 oriel_{-1, "Oriel", "windows", {}};
};

TEST_F(LanDevicesRoom, TheTableFindsACopyAndItsCardRemovesItFromTheRoomUntilItJoinsAgain) {
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", "k"));
    ASSERT_TRUE(lan_test::poll_until(
        [] {
            seat_poll();
            return seat_is_admin();
        },
        kDeadlineMs));
    lan_show_console();
    console_tab() = kConsoleDevicesTab;

    ASSERT_NO_FATAL_FAILURE(tam_.join(port_));
    ASSERT_NO_FATAL_FAILURE(oriel_.join(port_));
    ASSERT_TRUE(frames_until([&] {
        return tam_.heard_of("welcome") && oriel_.heard_of("welcome") && device_named("Tam") != nullptr &&
               device_named("Oriel") != nullptr && frames_.shown("lndrow", 1);
    })) << said();
    EXPECT_FALSE(frames_.shown("lndrow", 2)) << "the console's own device sits in the room unlisted";

    // "lin" finds Tam's Linux and not Oriel's Windows.
    frames_.click("lndsearch");
    frames_.type("lin");
    frames_.key(kEnter);
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lndrow", 0) && !frames_.shown("lndrow", 1); }))
        << said();
    const int32_t tam = json_int32_or(json_member(*device_named("Tam"), "id"), 0);
    EXPECT_EQ(lan_devices_view().selectedDevice, tam);

    frames_.key(kEnter);
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lndev"); }));
    EXPECT_EQ(lan_devices_view().cardDevice, tam);
    frames_.key('R');
    EXPECT_EQ(lan_devices_view().cardDevice, 0) << "the card closes with its remove";
    ASSERT_TRUE(frames_until([&] { return tam_.heard_of("removed") && !net_is_open(tam_.link); })) << said();
    ASSERT_TRUE(frames_until([&] { return device_named("Tam") == nullptr; })) << said();
    EXPECT_NE(device_named("Oriel"), nullptr);
    ASSERT_FALSE(lan_screen().toasts.empty());
    EXPECT_EQ(lan_screen().toasts.back().title, "Tam left the room");
    EXPECT_EQ(lan_screen().toasts.back().text, "They can join again with the password.");

    // The password lets it back in, under a new number.
    tam_.close();
    tam_.heard.clear();
    ASSERT_NO_FATAL_FAILURE(tam_.join(port_));
    ASSERT_TRUE(frames_until([&] { return tam_.heard_of("welcome") && device_named("Tam") != nullptr; }))
        << said();
    EXPECT_NE(json_int32_or(json_member(*device_named("Tam"), "id"), 0), tam);
}

}  // namespace

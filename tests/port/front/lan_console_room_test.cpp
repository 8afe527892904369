// The host console in the front end's frame loop as the console of a real room: `vantrell --room` started
// as this copy's room server on a loopback port of the test's, this process's seat welcomed by the room's
// key as its admin. The
// console goes live, a new name typed on the Settings tab reaches the room and its lanroom.json, the
// direction is kept by the room and comes back when the view is entered again, and S, S stops the room.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_lan_hooks.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/front_fake_passes.h"
#include "tests/support/installed_program.h"

namespace {

using test_support::read_text;

constexpr int32_t kDeadlineMs = 30000;

test_support::FakeFrontWindow& passes = test_support::front_passes;
std::string                    front_lines;

void note_front_line(const char* line) {
    front_lines += line;
    front_lines += "\n";
}

plat::PortWindowMessage msg(uint32_t message, uint64_t wparam, int64_t lparam = 0) {
    plat::PortWindowMessage m;
    m.message = message;
    m.wparam  = wparam;
    m.lparam  = lparam;
    return m;
}
void key(int32_t vk) {
    passes.passes.push_back({msg(plat::kMsgKeyDown, static_cast<uint64_t>(vk))});
    passes.passes.push_back({msg(plat::kMsgKeyUp, static_cast<uint64_t>(vk))});
}
void type(const std::string& text) {
    for (char c : text) {
        passes.passes.push_back({msg(plat::kMsgChar, static_cast<uint8_t>(c))});
    }
}
void click(const char* name, uint32_t index = 0) {
    const PortLayoutElementData d = ui_element_box(ui_id(name, index));
    EXPECT_TRUE(d.found) << name;
    const int64_t at = (static_cast<int64_t>(std::lround(d.box.y + d.box.h / 2)) & 0xFFFF) << 16 |
                       (static_cast<int64_t>(std::lround(d.box.x + d.box.w / 2)) & 0xFFFF);
    passes.passes.push_back({msg(plat::kMsgMouseMove, 0, at)});
    passes.passes.push_back({msg(plat::kMsgLeftDown, 0, at)});
    passes.passes.push_back({msg(plat::kMsgLeftUp, 0, at)});
}
bool shown(const char* name, uint32_t index = 0) {
    return ui_element_box(ui_id(name, index)).found;
}

// What the walk saw on its way, and where it is.
struct Walk {
    int32_t                               step = 0;
    std::string                           failure;
    std::string                           status;
    std::string                           address;
    std::string                           room_file;
    bool                                  rack_again = false;
    std::string                           stopped_status;
    std::chrono::steady_clock::time_point step_since;
};
Walk        walk;
std::string room_folder;

const PortJson& state() {
    return room_state_json();
}
std::string state_text(const PortJson& record, const char* name) {
    return json_string_or(json_member(record, name), "");
}
// The walk ends: the loop is asked to quit as the window's close would.
bool finish() {
    front_log("walk: ends at step %d: %s", walk.step, walk.failure.c_str());
    passes.passes.push_back({msg(plat::kMsgQuit, 0)});
    walk.step_since = std::chrono::steady_clock::now();
    return true;
}
void next_step() {
    ++walk.step;
    walk.step_since = std::chrono::steady_clock::now();
}

// One step of the walk per drawn frame, each waiting for what the room or the screen shows with a deadline.
bool fake_draw(int32_t, int32_t, float, int32_t, const char*) {
    passes.now += 16'000'000;
    // The room answers over real sockets: give it a moment of the network's wait, not a fixed sleep.
    net_wait(2);
    if (!passes.passes.empty()) {
        return true;
    }
    if (std::chrono::steady_clock::now() - walk.step_since > std::chrono::milliseconds(kDeadlineMs)) {
        walk.failure = "step " + std::to_string(walk.step) + " met no deadline; status " +
                       lan_console_status_text() + "; the room's state " + json_write(state()) +
                       "; the console's name " + lan_room_settings().name;
        return finish();
    }
    switch (walk.step) {
        case 0:  // live, with the room's settings taken
            if (lan_console_live() && shown("lnhhead") && lan_screen().consoleFlags[kConsoleSynced]) {
                walk.status  = lan_console_status_text();
                walk.address = lan_console_address_text();
                key('4');
                next_step();
            }
            break;
        case 1:
            if (console_tab() == kConsoleSettingsTab && shown("lnsetname")) {
                // The field starts from the room's name: it is emptied first.
                click("lnsetname");
                for (size_t i = 0; i < lan_room_settings().name.size(); ++i) {
                    key(8);
                }
                type("Friday");
                key(13);
                next_step();
            }
            break;
        case 2:
            walk.room_file = read_text(room_folder + "lanroom.json");
            if (state_text(state(), "name") == "Friday" &&
                walk.room_file.find("Friday") != std::string::npos) {
                key('1');
                next_step();
            }
            break;
        case 3:
            if (console_tab() == kConsoleRoomTab && shown("lnhdirs", kConsoleRack)) {
                click("lnhdirs", kConsoleRack);
                next_step();
            }
            break;
        case 4:
            if (state_text(json_member(state(), "settings"), "dir") == "rack") {
                // The console view entered again takes its direction from the room.
                lan_room_settings_reset();
                lan_show_console();
                next_step();
            }
            break;
        case 5:
            if (lan_screen().consoleFlags[kConsoleSynced] && shown("lnrackwrap")) {
                walk.rack_again = lan_room_settings().dir == kConsoleRack;
                key('S');
                next_step();
            }
            break;
        case 6:
            if (lan_screen().askOpen) {
                if (lan_screen().askId != "stopidle") {
                    walk.failure = "asked " + lan_screen().askId;
                    return finish();
                }
                key('S');
                next_step();
            }
            break;
        case 7:
            if (!lan_console_running() && shown("lnstopped")) {
                walk.stopped_status = lan_console_status_text();
                next_step();
                return finish();
            }
            break;
        default:
            break;
    }
    return true;
}
const PortFrontMachine kMachine = test_support::fake_front_machine(&fake_draw);

class LanConsoleRoom : public test_support::InstalledProgramTest {
protected:
    void SetUp() override {
        net_startup();
        seat_set_identity({});
        port_       = lan_test::free_port();
        room_folder = tmp_.path() + "room/";
        walk        = Walk{};
        passes      = {};
        front_lines.clear();
        set_front_log_listener(&note_front_line);
        start_room();
    }
    void TearDown() override {
        seat_leave();
        seat_take_notices();
        seat_set_identity({});
        test_support::end_test_room_server();
        lan_set_server_program("");
        for (const char* name : {"VANTRELL_LAN_PORT", "VANTRELL_LAN_BIND", "VANTRELL_LAN_KEY"}) {
            ::unsetenv(name);
        }
        set_front_log_listener(nullptr);
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
        test_support::put_away_front_loop();
        set_lan_calls({});
        lan_screen_reset();
    }

    // The room starts as the console's own server would, its key fixed and its port the test's, and the
    // seat connects once the room listens.
    void start_room() {
        const std::string port = std::to_string(port_);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        ::setenv("VANTRELL_LAN_KEY", "k", 1);
        install_lan_hooks();
        PortLanCalls calls = lan_calls();
        calls.data_option  = room_folder;
        set_lan_calls(calls);
        lan_set_server_program(VANTRELL_PROGRAM);
        lan_screen().takeBackTried = true;
        lan_start_room_server();
        ASSERT_TRUE(lan_server_running()) << front_lines;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        // The room listens once its log says so; the seat tries until then.
        while (read_text(room_folder + "vantrell_lan.log").find("room: The server started: ") ==
               std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << front_lines;
            ASSERT_TRUE(lan_server_running()) << front_lines;
            net_wait(20);
        }
    }

    // The front end's log goes to a data folder of the test's own.
    test_support::TestDataFolder data_;
    uint16_t                     port_ = 0;
};

TEST_F(LanConsoleRoom, TheConsoleOfARealRoomNamesItKeepsItsDirectionAndStopsIt) {
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", "k"));
    // The room's welcome makes this copy its admin, so the screen opens on the console.
    ASSERT_TRUE(lan_test::poll_until(
        [] {
            seat_poll();
            return seat_is_admin();
        },
        kDeadlineMs));
    test_support::start_front_loop(&kMachine);
    walk.step_since = std::chrono::steady_clock::now();
    front_set_screen(kFrontMultiplayer);
    lan_open();
    front_frame_loop(1280, 720, 60);

    ASSERT_EQ(walk.failure, "") << read_text(room_folder + "vantrell_lan.log");
    EXPECT_EQ(walk.step, 8);
    EXPECT_EQ(walk.status.rfind("Running · up a minute · 0 devices · 0 matches · 0 playing, 0 watching", 0),
              0u)
        << walk.status;
    EXPECT_NE(walk.address.find(" · 127.0.0.1 · games on " + std::to_string(port_) + ", found on " +
                                std::to_string(port_ - 1) + ", the page on "),
              std::string::npos)
        << walk.address;
    const PortJson stored = [] {
        PortJson    json;
        std::string error;
        EXPECT_TRUE(json_parse(read_text(room_folder + "lanroom.json"), json, &error)) << error;
        return json;
    }();
    const PortJson& kept =
        json_member(stored, "settings").kind == kJsonObject ? json_member(stored, "settings") : stored;
    EXPECT_EQ(state_text(kept, "name"), "Friday") << walk.room_file;
    EXPECT_EQ(state_text(kept, "dir"), "rack");
    EXPECT_EQ(state_text(kept, "fp"), game_data_fingerprint());
    EXPECT_TRUE(walk.rack_again);
    EXPECT_EQ(walk.stopped_status, "Stopped · nobody can join");
    // The room's own exit after its stop, read by the console's server watch.
    EXPECT_NE(front_lines.find("lan: the room's server ended (0)\n"), std::string::npos) << front_lines;
}

}  // namespace

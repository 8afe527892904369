// The host console's join card and machine load in the front end's frame loop as the console of a real
// room: `vantrell --room` started as this copy's room server on a loopback port of the test's, this
// process's seat welcomed by the room's key as its admin. The code the card paints reads back, through a
// real decoder, as the room's page address; New asks the room for a new password and the row shows it
// as soon as it arrives, the code unchanged; the load panel shows the figures the room measured.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/game_settings.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_join.h"
#include "port/front/port_front_lan_load.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_lan_hooks.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_painted_code.h"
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
    std::string                           address;
    int32_t                               web = 0;
    std::string                           code;
    std::string                           old_password;
    std::string                           new_password;
    bool                                  hidden_at_first = false;
    bool                                  shown_new       = false;
    int32_t                               encodes         = 0;
    int32_t                               encodes_after   = 0;
    std::vector<std::vector<bool>>        symbol;
    bool                                  same_symbol = false;
    std::string                           cpu_expected;
    std::string                           memory_expected;
    bool                                  load_drawn = false;
    double                                memory_all = 0;
    std::chrono::steady_clock::time_point step_since;
};
Walk        walk;
std::string room_folder;
std::string picture_folder;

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
                       lan_console_status_text() + "; the room's state " + json_write(state());
        return finish();
    }
    switch (walk.step) {
        case 0:  // live, the card drawn with the room's address and the password hidden
            if (lan_console_live() && shown("lnjoinqr") && !state_text(state(), "passwordText").empty()) {
                walk.address = lan_room_address();
                walk.web     = json_int32_or(json_member(state(), "web"), 0);
                int squares  = 0;
                test_support::write_painted_box(ui_element_box(ui_id("lnjoinqr", 0)).box,
                                                picture_folder + "card.png", &squares);
                walk.code         = test_support::zbar_read(picture_folder + "card.png");
                walk.old_password = state_text(state(), "passwordText");
                walk.hidden_at_first =
                    test_support::drew("••••••••••") && !test_support::drew(walk.old_password);
                walk.encodes = lan_join_card_state().encodes;
                walk.symbol  = lan_join_card_state().rows;
                click("lnpwnew");
                next_step();
            }
            break;
        case 1:
            if (lan_screen().askOpen) {
                if (lan_screen().askId != "password") {
                    walk.failure = "asked " + lan_screen().askId;
                    return finish();
                }
                key('N');
                next_step();
            }
            break;
        case 2: {  // the room's new password, shown by the row as soon as it arrives
            const std::string now = state_text(state(), "passwordText");
            if (!now.empty() && now != walk.old_password && test_support::drew(now)) {
                walk.new_password  = now;
                walk.shown_new     = true;
                walk.encodes_after = lan_join_card_state().encodes;
                walk.same_symbol   = lan_join_card_state().rows == walk.symbol;
                next_step();
            }
            break;
        }
        case 3: {  // the load the room measured, as the panel shows it in the same frame
            const LanLoadFigures figures = lan_load_figures();
            if (figures.memoryAll > 0) {
                walk.cpu_expected    = lan_load_cpu_text(figures);
                walk.memory_expected = lan_load_memory_text(figures);
                walk.memory_all      = figures.memoryAll;
                walk.load_drawn =
                    test_support::drew(walk.cpu_expected) && test_support::drew(walk.memory_expected);
                key('S');
                next_step();
            }
            break;
        }
        case 4:
            if (lan_screen().askOpen) {
                key('S');
                next_step();
            }
            break;
        case 5:
            if (!lan_console_running()) {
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

class LanJoinRoom : public test_support::InstalledProgramTest {
protected:
    void SetUp() override {
        net_startup();
        seat_set_identity({});
        port_          = lan_test::free_port();
        room_folder    = tmp_.path() + "room/";
        picture_folder = tmp_.path();
        lan_join_card_reset();
        walk   = Walk{};
        passes = {};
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
        for (const char* name :
             {"VANTRELL_LAN_PORT", "VANTRELL_LAN_BIND", "VANTRELL_LAN_KEY", "VANTRELL_LAN_WEB_PORT"}) {
            ::unsetenv(name);
        }
        set_front_log_listener(nullptr);
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
        test_support::put_away_front_loop();
        set_lan_calls({});
        lan_screen_reset();
        lan_join_card_reset();
    }

    // The room starts as the console's own server would, its key fixed and its port the test's, and the
    // seat connects once the room listens.
    void start_room() {
        const std::string port = std::to_string(port_);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        ::setenv("VANTRELL_LAN_KEY", "k", 1);
        ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(lan_test::free_port()).c_str(), 1);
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

// A join the page makes goes by this copy's player, as one from the command line does: the room hears the
// name the player plays under, and no stand-in.
TEST_F(LanJoinRoom, AJoinFromThePageGoesByThePlayersName) {
    const std::string kept = local_player_name;
    std::snprintf(local_player_name, sizeof local_player_name, "%s", "Moss");
    ASSERT_TRUE(lan_seat_join("127.0.0.1", port_, "not-the-password", ""));
    std::snprintf(local_player_name, sizeof local_player_name, "%s", kept.c_str());
    EXPECT_EQ(seat_player_name(), "Moss");
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            seat_poll();
            return read_text(room_folder + "vantrell_lan.log").find("room: Moss couldn't join") !=
                   std::string::npos;
        },
        kDeadlineMs))
        << read_text(room_folder + "vantrell_lan.log");
}

TEST_F(LanJoinRoom, TheCardsCodeReadsAsTheRoomsPageAndNewShowsTheRoomsNewPassword) {
    if (!test_support::zbarimg_present()) {
        SKIP_OR_FAIL_WITHOUT_TOOL("zbarimg (zbar-tools) is not installed");
    }
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", "k"));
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
    EXPECT_EQ(walk.step, 6);
    EXPECT_GT(walk.web, 0);
    EXPECT_EQ(walk.address, "http://127.0.0.1:" + std::to_string(walk.web));
    EXPECT_EQ(walk.code, walk.address);
    EXPECT_TRUE(walk.hidden_at_first);
    EXPECT_TRUE(walk.shown_new) << walk.new_password;
    // The password never enters the code: the symbol was made once, and is the same after the new one.
    EXPECT_EQ(walk.encodes, 1);
    EXPECT_EQ(walk.encodes_after, 1);
    EXPECT_TRUE(walk.same_symbol);
    EXPECT_TRUE(walk.load_drawn) << walk.cpu_expected << " / " << walk.memory_expected;
    EXPECT_GT(walk.memory_all, 0);
}

}  // namespace

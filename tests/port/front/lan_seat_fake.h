// The multiplayer screen over this process's own seat in a room of the test's (the room's end of a loopback
// link, lan_room), with the test's clock and front log, and stand-ins for what the program's start hands the
// screen from above it: the launch's game and the watch of a match.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include "platform/process.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_server.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/lan/lan_room_end.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/process_signal.h"

namespace test_support {

struct FakeLanSeat {
    bool        start_ok = true;
    int32_t     started  = 0;
    uint64_t    now      = 100'000;
    std::string log;
    // The seat's watch (its state in the screen's watch record): the match and name asked for, the feed
    // passes taken, and the starts of its game with whether they work.
    int32_t     watched = 0;
    std::string watched_name;
    int32_t     watch_passes   = 0;
    int32_t     watch_starts   = 0;
    bool        watch_start_ok = true;
};
inline FakeLanSeat lan_seat;
// The room this process's seat sits in for the test: what the room says reaches the real seat over its link,
// and what the seat sends is read at the room's end.
// Each step the room's end could not take fails the test.
class LanTestRoom : public LanRoomEnd {
public:
    void set_connected(bool on) { EXPECT_TRUE(LanRoomEnd::set_connected(on)) << failure(); }
    void set_admin(bool on) { EXPECT_TRUE(LanRoomEnd::set_admin(on)) << failure(); }
    void set_device(int32_t device) { EXPECT_TRUE(LanRoomEnd::set_device(device)) << failure(); }
    void set_state(const PortJson& state) { EXPECT_TRUE(LanRoomEnd::set_state(state)) << failure(); }
    void say(const std::string& message) {
        EXPECT_TRUE(LanRoomEnd::say(message)) << failure() << ": " << message;
    }
    void take_join() { EXPECT_TRUE(LanRoomEnd::take_join()) << failure(); }
    void refuse(const std::string& why, const std::string& fix) {
        EXPECT_TRUE(LanRoomEnd::refuse(why, fix)) << failure();
    }
    void show_picture(uint32_t match, uint8_t copy, const std::string& player, uint16_t width,
                      uint16_t height, const std::vector<uint8_t>& rgb) {
        EXPECT_TRUE(LanRoomEnd::show_picture(match, copy, player, width, height, rgb)) << failure();
    }
};
inline LanTestRoom lan_room;

// The LAN port a join of port 0 reaches while the screen is up, unless the test chose its own: one nothing
// listens on, so that the console's own joins and a typed address without a port find no room of another
// program on this machine; the port the test began with is put back after.
inline std::string lan_port_before;
inline bool        lan_port_was_set = false;

inline void note_lan_log(const char* line) {
    lan_seat.log += line;
    lan_seat.log += "\n";
}

// The room's state as a JSON text; a fault in the test's own text fails it.
inline PortJson room_json(const std::string& text) {
    PortJson    out;
    std::string error;
    EXPECT_TRUE(json_parse(text, out, &error)) << error << ": " << text;
    return out;
}

// The screen as at the program's start over a fresh fake seat, options as given.
inline void start_lan_screen(PortLanCalls options = {}) {
    lan_seat = FakeLanSeat{};
    EXPECT_TRUE(lan_room.open()) << "no loopback listener for the room's end";
    const char* port_before = std::getenv("VANTRELL_LAN_PORT");
    lan_port_was_set        = port_before != nullptr;
    lan_port_before         = port_before != nullptr ? port_before : "";
    if (!lan_port_was_set) {
        ::setenv("VANTRELL_LAN_PORT", std::to_string(lan_test::free_port()).c_str(), 1);
    }
    lan_screen_reset();
    // No set-up screen hears the match lobby's frames unless the test places it (a room test before may
    // have placed the program's own).
    lan_match_lobby_frame_reached.listen(LanMatchLobbyFrameReachedPlace::setup, nullptr);
    set_lan_calls(options);
    // The launch's game as the program's start makes it: made or not as the test says, in the seat's record.
    seat_set_match_made(false);
    lan_match_launched.listen(LanMatchLaunchedPlace::start, [](const LanMatchLaunched&, void*) {
        ++lan_seat.started;
        seat_set_match_made(lan_seat.start_ok);
    });
    // The watch as the seat keeps it: asking sends the request through the seat, withdrawing tells the
    // room, and a start that fails withdraws it too.
    lan_watch_record() = {};
    lan_watched_game_starting.listen(LanWatchedGameStartingPlace::watch,
                                     [](const LanWatchedGameStarting&, void*) {
                                         ++lan_seat.watch_starts;
                                         if (lan_watch_record().state != kLanWatchFeedCame) {
                                             return;
                                         }
                                         if (!lan_seat.watch_start_ok) {
                                             seat_send_json(R"({"t":"unwatch"})");
                                             lan_watch_record().state = kLanWatchNone;
                                             return;
                                         }
                                         lan_watch_record().state = kLanWatchPlaying;
                                     });
    lan_watch_asked.listen(LanWatchAskedPlace::watch, [](const LanWatchAsked& asked, void*) {
        lan_watch_record().state = kLanWatchAsked;
        lan_seat.watched         = asked.match;
        lan_seat.watched_name    = *asked.name;
        seat_send_json("{\"t\":\"watch\",\"match\":" + std::to_string(asked.match) + "}");
    });
    lan_watch_withdrawn.listen(LanWatchWithdrawnPlace::watch, [](const LanWatchWithdrawn&, void*) {
        if (lan_watch_record().state != kLanWatchNone) {
            seat_send_json(R"({"t":"unwatch"})");
            lan_watch_record().state = kLanWatchNone;
        }
    });
    lan_watch_polled.listen(LanWatchPolledPlace::watch,
                            [](const LanWatchPolled&, void*) { ++lan_seat.watch_passes; });
    // A room server the screen starts in a test is a program that ends at once, never a copy of the test
    // program itself; tests of the server put their own stand-ins in its place.
    lan_set_server_program(plat::find_program_on_path("true"));
    set_front_log_listener(&note_lan_log);
    // The screen reads the kit's clock: the test's own runs only when the test moves it.
    set_ui_click_clock([] { return lan_seat.now; });
    theme_palette()  = theme_designed_palette();
    ui_frame_input() = {};
    ui_layout_reset();
}

// A room server child of the test is ended and reaped, so that no process outlives the test.
inline void end_test_room_server() {
    LanServerProcess& process = lan_screen().serverProcess;
    if (process.pid != 0 && process.parent) {
        test_support::signal_child(process.pid, SIGKILL);
        ::waitpid(process.pid, nullptr, 0);
    }
    lan_server_forget();
}

// This copy's room server as a real child that only waits to be ended, for tests of a console that runs
// one; its script is written into `folder`. The start's toast is put away, as the console's frames would.
inline bool start_waiting_room_server(const std::string& folder) {
    const std::string program = folder + "waiting-room";
    std::ofstream(program) << "#!/bin/sh\nexec sleep 600\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    lan_set_server_program(program);
    lan_screen().takeBackTried = true;
    lan_start_room_server();
    lan_screen().toasts.clear();
    return lan_server_running();
}

inline void put_away_lan_screen() {
    end_test_room_server();
    lan_set_server_program("");
    lan_room.close();
    if (lan_port_was_set) {
        ::setenv("VANTRELL_LAN_PORT", lan_port_before.c_str(), 1);
    } else {
        ::unsetenv("VANTRELL_LAN_PORT");
    }
    lan_match_lobby_frame_reached.listen(LanMatchLobbyFrameReachedPlace::setup, nullptr);
    lan_match_launched.listen(LanMatchLaunchedPlace::start, nullptr);
    seat_set_match_made(false);
    lan_watch_asked.listen(LanWatchAskedPlace::watch, nullptr);
    lan_watch_withdrawn.listen(LanWatchWithdrawnPlace::watch, nullptr);
    lan_watch_polled.listen(LanWatchPolledPlace::watch, nullptr);
    lan_watched_game_starting.listen(LanWatchedGameStartingPlace::watch, nullptr);
    lan_watch_record() = {};
    set_lan_calls({});
    lan_screen_reset();
    set_front_log_listener(nullptr);
    set_ui_click_clock(nullptr);
    ui_frame_input() = {};
    ui_layout_reset();
}

}  // namespace test_support

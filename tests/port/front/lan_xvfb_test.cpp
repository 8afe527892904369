// The real program under Xvfb joined from the command line to a real room (`vantrell --room` on a loopback
// port of the test's): its front end opens the multiplayer screen by itself on the home screen, in the room
// lobby, and a console of the room (this test, with the room's key) removing the copy shows as a toast; Watch
// on a match two more copies play plays it on this copy, which comes back to the room lobby at its end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_rooms_found.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "tests/port/front/lan_laid_out.h"
#include "tests/port/front/lan_shown.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/lan/room_query.h"
#include "tests/port/room/room_child.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/network_namespace.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

class LanShown : public test_support::LanShownTest {
protected:
    LanShown() : LanShownTest("1024x768x24") {}
    void TearDown() override {
        ShownProgramTest::TearDown();
        plat::end_process_groups({page_}, 2000);
        close_console();
        for (const pid_t room : {room_, other_room_}) {
            if (room > 0) {
                test_support::signal_child(room, SIGKILL);
                ::waitpid(room, nullptr, 0);
            }
        }
        if (hosted_room_.pid > 0) {
            test_support::signal_marked(hosted_room_, SIGKILL);
        }
        if (other_copy_.pid > 0) {
            test_support::signal_child(other_copy_.pid, SIGKILL);
            ::waitpid(other_copy_.pid, nullptr, 0);
        }
        end_copies();
        end_network();
    }

    // A second room of another version on 127.0.0.2, with no password and its own page port; the program
    // started later asks that address too (VANTRELL_LAN_HOSTS).
    void start_other_room(const std::string& version) {
        ASSERT_TRUE(plat::create_directories(other_room_folder()));
        other_room_ = test_support::start_room_child({.folder   = other_room_folder(),
                                                      .out      = other_room_folder() + "room.out",
                                                      .port     = port_,
                                                      .web_port = lan_test::free_port(),
                                                      .bind     = "127.0.0.2",
                                                      .version  = version});
        ASSERT_NO_FATAL_FAILURE(wait_for_room_start(other_room_folder()));
    }
    std::string other_room_folder() const { return data_ + "../other-room/"; }

    // The host copy's pictures of the armies come to the console between its messages: the newest of each
    // slot is kept. Whether the frame was one.
    bool take_picture(const lan_test::Frame& f) {
        if (f.type == kSeatFeedFrame && f.payload.size() > 5 && f.payload[0] == kFeedPicture) {
            pictures_[f.payload[5]] = f.payload;
            ++pictures_heard_;
            return true;
        }
        return false;
    }
    bool kept_frame(const lan_test::Frame& f) override { return take_picture(f); }
    // Every frame the console has now, its pictures kept: a long wait elsewhere leaves none behind.
    void drain_console() {
        net_poll();
        for (lan_test::Frame f; net_read_frame(console_, f.type, f.payload);) {
            take_picture(f);
        }
    }

    std::string lan_log() const { return test_support::read_text(data_ + "vantrell_lan.log"); }
    // The page's address field (its box in the window) clicked, and `address` typed there with its Enter.
    void type_address(const PortLayoutBox& field, const std::string& address) {
        ASSERT_NO_FATAL_FAILURE(click_box(field));
        // The field starts with the network's first numbers ("192.168."), which are taken away first.
        std::string clear;
        for (int k = 0; k < 12; ++k) {
            clear += " BackSpace";
        }
        ASSERT_NO_FATAL_FAILURE(xdotool("key --window " + window_ + clear));
        ASSERT_NO_FATAL_FAILURE(xdotool("type --window " + window_ + " " + address));
        ASSERT_NO_FATAL_FAILURE(key("Return"));
    }
    // The page's address field, laid out at the window's size over no room.
    PortLayoutBox address_field(int w, int h) {
        const test_support::Laid laid =
            test_support::screen_laid_out(w, h, PortJson{},
                                          [] {
                                              test_support::lan_room.set_connected(false);
                                              lan_screen().takeBackTried = true;
                                              lan_open();
                                          },
                                          {{"lnaddr", 0}});
        EXPECT_TRUE(laid.found[0]) << laid.all();
        return laid.boxes[0];
    }
    // Once the program has shown its first frame, M until the multiplayer page is open; the window's size.
    void open_multiplayer(int* w, int* h) {
        ASSERT_TRUE(wait_until(
            [&] { return front_log().find("front: frame 1: presented") != std::string::npos; }, kShowLimitMs))
            << said();
        ASSERT_TRUE(window_size(w, h)) << front_log();
        ASSERT_TRUE(wait_until(
            [&] {
                if (front_log().find("lan: open, Multiplayer\n") != std::string::npos) {
                    return true;
                }
                key("m");
                return false;
            },
            kStepLimitMs))
            << said();
    }
    // The room, its console (this test), the program on the screen joined as Tamsin with the words given
    // after its own, and Ann and Bo as copies without a window, who play the console's match of Fen Brawl
    // with a computer: its number, Tamsin's device and the room's state once the match is live.
    void play_room_match(const std::vector<std::string>& more, std::string& m, int32_t& me, PortJson& live) {
        test_support::pin_lavapipe();
        ASSERT_NO_FATAL_FAILURE(start_room());
        const std::string brawl = data_ + "../Fen Brawl.kxm";
        std::string       error;
        ASSERT_TRUE(fixture::write_map_archive(brawl, fixture::three_army_scenario(), {}, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(hello_as_console("Host"));
        ASSERT_NO_FATAL_FAILURE(
            keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
        ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
        const std::string        target = "127.0.0.1:" + std::to_string(port_);
        std::vector<std::string> words  = {"--join",  target,       "--room-password",
                                           kPassword, "--lan-name", "Tamsin"};
        words.insert(words.end(), more.begin(), more.end());
        start_program(words);
        ASSERT_NO_FATAL_FAILURE(start_hidden_copy("Ann", kPassword, paced_players_));
        ASSERT_NO_FATAL_FAILURE(start_hidden_copy("Bo", kPassword, paced_players_));
        ASSERT_TRUE(wait_until([&] { return front_log().find("lan: open, the room\n") != std::string::npos; },
                               kShowLimitMs))
            << said();
        const int32_t ann = device_named("Ann");
        const int32_t bo  = device_named("Bo");
        me                = device_named("Tamsin");
        ASSERT_TRUE(ann > 0 && bo > 0 && me > 0) << room_log() << copy_logs();

        // The console's match seats everyone in the room: this copy's seat goes to a computer, and Ann and Bo
        // play it, started at once.
        say(R"({"t":"newmatch","play":false,"name":"Fen Brawl"})");
        m = std::to_string(json_int32_or(json_member(next_of("made"), "match"), 0));
        ASSERT_NE(m, "0");
        say(R"({"t":"match","match":)" + m + R"(,"map":)" + seat_match::json_text(brawl) +
            R"(,"mapName":"Fen Brawl","players":3})");
        // The seat of a device in the room's state, -1 when it has none.
        const auto seat_of = [](const PortJson& state, int32_t device) {
            const PortJson& seats = json_member(json_element(json_member(state, "matches"), 0), "seats");
            for (size_t i = 0; i < json_count(seats); ++i) {
                const PortJson& seat = json_element(seats, i);
                if (json_string_or(json_member(seat, "owner"), "") == "player" &&
                    json_int32_or(json_member(seat, "dev"), 0) == device) {
                    return static_cast<int32_t>(i);
                }
            }
            return -1;
        };
        PortJson seated;
        ASSERT_TRUE(wait_until(
            [&] {
                PortJson state = next_of("room");
                json_move_assign(seated, state);
                return seat_of(seated, me) >= 0 && seat_of(seated, ann) >= 0 && seat_of(seated, bo) >= 0;
            },
            kStepLimitMs))
            << json_write(seated) << room_log();
        // Seated afresh in the order the room's own match test plays: Ann, Bo, then the computer.
        for (int32_t slot = 0; slot < 3; ++slot) {
            say(R"({"t":"slot","match":)" + m + R"(,"slot":)" + std::to_string(slot) + R"(,"owner":"open"})");
        }
        say(R"({"t":"slot","match":)" + m + R"(,"slot":0,"owner":"player","dev":)" + std::to_string(ann) +
            "}");
        say(R"({"t":"slot","match":)" + m + R"(,"slot":1,"owner":"player","dev":)" + std::to_string(bo) +
            "}");
        say(R"({"t":"slot","match":)" + m + R"(,"slot":2,"owner":"computer"})");
        say(R"({"t":"start","match":)" + m + R"(,"force":true})");
        ASSERT_TRUE(wait_until(
            [&] {
                PortJson state = next_of("room");
                json_move_assign(live, state);
                const PortJson& matches = json_member(live, "matches");
                return json_count(matches) == 1 &&
                       json_string_or(json_member(json_element(matches, 0), "state"), "") == "live";
            },
            kStepLimitMs))
            << room_log() << copy_logs();
    }

    std::map<uint8_t, std::vector<uint8_t>> pictures_;                // the newest picture block of each slot
    size_t                                  pictures_heard_ = 0;      // every picture block so far
    bool                                    paced_players_  = false;  // Ann and Bo keep their game's pace
    pid_t                                   other_room_     = -1;
    ShownCopy                               other_copy_;  // the copy the fixture does not drive now
    test_support::VirtualDisplay            other_display_;
    int32_t                                 page_ = 0;  // a browser page's process group
};

TEST_F(LanShown, ACopyJoinedFromTheCommandLineOpensTheRoomLobbyAndShowsTheRoomsNoticeAsAToast) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_room());
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    start_program({"--join", target, "--room-password", kPassword, "--lan-ready", "--lan-name", "Tamsin"});
    ASSERT_TRUE(wait_until([&] { return front_log().find("front: frame 1: presented") != std::string::npos; },
                           kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: joining the room at " + target + "\n") != std::string::npos; },
        kStepLimitMs))
        << said();
    // Nobody pressed a key: the home screen opened the screen by itself, on the room lobby.
    ASSERT_TRUE(wait_until([&] { return front_log().find("lan: open, the room\n") != std::string::npos; },
                           kStepLimitMs))
        << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const uint64_t shown = plat::tick_count_ms() + 1500;  // the screen's entrance
    ASSERT_TRUE(wait_for_capture(
        "the room lobby", test_support::test_output_path("lan-room-lobby.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= shown && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said() + room_log(); }));

    // The room's console removes the copy: the seat's notice becomes a toast on the screen.
    ASSERT_NO_FATAL_FAILURE(hello_as_console("Host"));
    const int32_t copy = device_named("Tamsin");
    ASSERT_GT(copy, 0) << room_log();
    say(R"({"t":"remove","dev":)" + std::to_string(copy) + "}");
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: The host removed you from the room.: ") != std::string::npos; },
        kStepLimitMs))
        << said() << room_log();
    const uint64_t toast = plat::tick_count_ms() + 500;
    ASSERT_TRUE(wait_for_capture(
        "the toast", test_support::test_output_path("lan-toast.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= toast && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
}

// The room's console (this test) opens a match: the guest's room lobby lists it. Seated in it and given a
// map, the copy opens the match's lobby, whose room box lists who sits in it; a chat line typed there with
// Enter reaches the room and comes back in the box.
TEST_F(LanShown, TheRoomLobbyListsTheRoomsMatchAndTheMatchLobbysRoomBoxCarriesItsChat) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_room());
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    start_program({"--join", target, "--room-password", kPassword, "--lan-name", "Tamsin"});
    ASSERT_TRUE(wait_until([&] { return front_log().find("lan: open, the room\n") != std::string::npos; },
                           kShowLimitMs))
        << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    ASSERT_NO_FATAL_FAILURE(hello_as_console("Host"));
    const int32_t copy = device_named("Tamsin");
    ASSERT_GT(copy, 0) << room_log();
    say(R"({"t":"newmatch","play":false,"name":"Ridge"})");
    const int32_t match = json_int32_or(json_member(next_of("made"), "match"), 0);
    ASSERT_GT(match, 0);
    const uint64_t listed = plat::tick_count_ms() + 1500;  // the room's next state reaches the copy
    ASSERT_TRUE(wait_for_capture(
        "the room lobby with its match", test_support::test_output_path("lan-room-lobby-match.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= listed && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said() + room_log(); }));

    // Seated, and the match given a map: the copy's screen moves to the match's lobby by itself.
    const std::string m = std::to_string(match);
    say(R"({"t":"slot","match":)" + m + R"(,"slot":0,"owner":"player","dev":)" + std::to_string(copy) + "}");
    say(R"({"t":"match","match":)" + m +
        R"(,"map":"maps\\demo\\(2)Fen Skirmish.kxm","mapName":"Fen Skirmish","players":2})");
    ASSERT_TRUE(wait_until([&] { return front_log().find(" maps and folders in ") != std::string::npos; },
                           kStepLimitMs))
        << said() << room_log();
    const uint64_t opened = plat::tick_count_ms() + 1500;
    ASSERT_TRUE(wait_for_capture(
        "the match lobby's room box", test_support::test_output_path("lan-room-box.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= opened && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said() + room_log(); }));

    key("Shift_L");  // finds the window
    // Enter, the line and Enter go to the window that has the keyboard, one after another in the server's
    // order, as a person's typing does.
    xdotool("windowfocus --sync " + window_);
    xdotool("key Return");
    xdotool("type --delay 60 'hello room'");
    capture(test_support::test_output_path("lan-room-box-typed.png"));
    xdotool("key Return");
    // The room keeps the line with the match and tells everyone in the room, the console too.
    bool           said_back = false;
    const uint64_t until     = plat::tick_count_ms() + kStepLimitMs;
    while (!said_back && plat::tick_count_ms() < until) {
        const PortJson  state   = next_of("room");
        const PortJson& matches = json_member(state, "matches");
        for (size_t i = 0; i < json_count(matches); ++i) {
            const PortJson& chat = json_member(json_element(matches, i), "chat");
            for (size_t k = 0; k < json_count(chat); ++k) {
                const PortJson& line = json_element(chat, k);
                said_back            = said_back || (json_string_or(json_element(line, 0), "") == "Tamsin" &&
                                          json_string_or(json_element(line, 1), "") == "hello room");
            }
        }
    }
    ASSERT_TRUE(said_back) << said() << room_log();
    const uint64_t back = plat::tick_count_ms() + 1000;  // the line's way back to the copy's box
    ASSERT_TRUE(wait_for_capture(
        "the chat line in the room box", test_support::test_output_path("lan-room-box-chat.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= back && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
}

// Opened as the host console, the copy starts its own room server (the program again, with --room) and is
// its console once the room welcomes it; its 4 key shows the Settings tab's four panels; S and the
// question's S stop the room, which ends with code 0.
TEST_F(LanShown, TheHostConsoleStartsItsRoomShowsItsSettingsAndStopsIt) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_hosting_program(0, false));
    ASSERT_TRUE(wait_until([&] { return front_log().find("front: frame 1: presented") != std::string::npos; },
                           kShowLimitMs))
        << said();
    ASSERT_NO_FATAL_FAILURE(wait_for_hosted_room(kStepLimitMs));
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const uint64_t shown = plat::tick_count_ms() + 1500;  // the screen's entrance
    ASSERT_TRUE(wait_for_capture(
        "the live console", test_support::test_output_path("lan-console-live.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= shown && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("4");
    ASSERT_TRUE(
        wait_until([&] { return front_log().find("front: key 4") != std::string::npos; }, kStepLimitMs))
        << said();
    const uint64_t settings = plat::tick_count_ms() + 500;
    ASSERT_TRUE(wait_for_capture(
        "the console's settings", test_support::test_output_path("lan-console-settings.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= settings && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // S asks; the question's S stops the room now. Each press left unanswered under load is sent again.
    const auto press = [&](const char* name, const std::string& answer) {
        for (int i = 0; i < 3 && !ended(); ++i) {
            key(name);
            if (wait_until([&] { return front_log().find(answer) != std::string::npos; }, 10000)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(press("s", "lan: asks stopidle: Stop the Server?")) << said();
    ASSERT_TRUE(press("s", "lan: the room's server ended (0)")) << said();
    EXPECT_FALSE(test_support::is_running(hosted_room_)) << "the room's process is gone";
    hosted_room_ = {};
}

// A copy of the game as a room meets it, scripted by the test: its own link, its hello, the types of the
// room's messages to it. It answers the room's pings as a copy across a network would, kPongAfterMs after
// it read them (at its next read from then), so that its latency is a figure a sparkline shows.
constexpr uint64_t kPongAfterMs = 20;
struct ScriptedCopy {
    ScriptedCopy(std::string copy_name, std::string copy_kind, std::string copy_version = kSeatVersion)
        : name(std::move(copy_name)), kind(std::move(copy_kind)), version(std::move(copy_version)) {}
    std::string              name;
    std::string              kind;
    std::string              version;
    int32_t                  link = -1;
    std::vector<std::string> heard;
    uint64_t                 ping_at = 0;  // when a ping not answered yet was read; 0: none

    void join(uint16_t port, const std::string& password) {
        link = net_connect(lan_test::loopback(), port, 5000);
        ASSERT_GE(link, 0);
        const std::string hello = R"({"t":"hello","name":")" + name + R"(","machine":")" + name +
                                  R"(-box","os":"Debian","arch":"x86_64","kind":")" + kind +
                                  R"(","route":"install","version":")" + version + R"(","sim":)" +
                                  std::to_string(kSeatSimRevision) + R"(,"password":")" + password + "\"}";
        net_send_frame(link, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    }
    void read() {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        net_poll();
        while (link >= 0 && net_read_frame(link, type, payload)) {
            PortJson message;
            if (type == kSeatMessageFrame &&
                json_parse(std::string(payload.begin(), payload.end()), message)) {
                heard.push_back(json_string_or(json_member(message, "t"), ""));
                if (heard.back() == "ping" && ping_at == 0) {
                    ping_at = plat::tick_count_ms();
                }
            }
        }
        if (link >= 0 && ping_at != 0 && plat::tick_count_ms() - ping_at >= kPongAfterMs) {
            const std::string pong = R"({"t":"pong"})";
            net_send_frame(link, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(pong.data()),
                           pong.size());
            ping_at = 0;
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
        ping_at = 0;
    }
};

// A browser page on the room's "/ws": its hello with the room's password, a pong for every ping, and the
// kinds of message it heard, each new kind written to the trace file whole.
constexpr const char* kPage = R"PY(
import asyncio, json, os, sys
import websockets

url, name, password, trace = sys.argv[1:5]

async def main():
    heard = []
    async with websockets.connect(url, ping_interval=None, open_timeout=60, close_timeout=5,
                                  compression=None, max_size=1 << 24) as ws:
        await ws.send(json.dumps({"t": "hello", "name": name, "password": password,
                                  "browser": "Firefox 128"}))
        async for text in ws:
            if not isinstance(text, str):
                continue
            kind = json.loads(text).get("t", "")
            if kind == "ping":
                await ws.send('{"t":"pong"}')
            if kind not in heard:
                heard.append(kind)
                with open(trace + ".part", "w") as f:
                    f.write("\n".join(heard) + "\n")
                    f.flush()
                    os.fsync(f.fileno())
                os.replace(trace + ".part", trace)

asyncio.run(main())
)PY";

// Each count of latency samples, with the worst of them, that the log said the pane's card of that device
// holds, in order.
std::vector<std::pair<int, int>> pane_card_latency(const std::string& log, int32_t device) {
    const std::string head = "lan: the pane's card of device " + std::to_string(device) + " shows ";
    std::vector<std::pair<int, int>> said;
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        int samples = 0, worst = 0;
        if (std::sscanf(log.c_str() + at + head.size(), "%d latency samples, at worst %d ms", &samples,
                        &worst) == 2) {
            said.emplace_back(samples, worst);
        }
    }
    return said;
}

// The host console of the program's own room lists three copies joined with the room's password, one refused
// by its version and a browser page on its "/ws" on the Devices tab, five rows; Down and Enter open the
// second row's card as a modal box, and R removes that copy: it is told "removed", its link closes, the room
// leaves it out, and the password lets it in again. "lin" typed into the clicked search leaves the two Linux
// machines, and the pane's card of the first, whose pings are answered, fills its half minute of latency.
TEST_F(LanShown, TheHostConsolesDevicesTabOpensACardAndRemovesTheCopy) {
    if (!test_support::have_python_module("websockets")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-websockets is missing");
    }
    test_support::pin_lavapipe();
    const uint16_t web_port = lan_test::free_port();
    std::string    password;
    ASSERT_NO_FATAL_FAILURE(password = start_console_program(web_port));

    ScriptedCopy oriel{"Oriel", "windows"};
    ScriptedCopy pell{"Pell", "arm"};
    ScriptedCopy tam{"Tam", "linux"};
    ScriptedCopy wick{"Wick", "windows", "Vantrell-v0.7.1"};
    for (ScriptedCopy* copy : {&oriel, &pell, &tam, &wick}) {
        ASSERT_NO_FATAL_FAILURE(copy->join(port_, password));
    }
    const auto all_read = [&] {
        for (ScriptedCopy* copy : {&oriel, &pell, &tam, &wick}) {
            copy->read();
        }
    };
    const std::string page_folder = data_ + "../page/";
    ASSERT_TRUE(plat::create_directories(page_folder));
    ASSERT_TRUE(plat::write_file_atomic(page_folder + "page.py", kPage, std::strlen(kPage)));
    const std::string trace = page_folder + "heard.txt";
    int               error = 0;
    page_                   = plat::start_process_group(
                          {"/usr/bin/python3", page_folder + "page.py", "ws://127.0.0.1:" + std::to_string(web_port) + "/ws",
                           "Quill", password, trace},
                          plat::environment_entries(), error);
    ASSERT_GT(page_, 0) << error;
    ASSERT_TRUE(wait_until(
        [&] {
            all_read();
            return oriel.heard_of("welcome") && pell.heard_of("welcome") && tam.heard_of("welcome") &&
                   test_support::read_text(trace).find("welcome\n") != std::string::npos;
        },
        kStepLimitMs))
        << room_log() << hosted_log();
    // Whether the table shows these rows for the time given, as its log tells each change once; and the
    // wait for it.
    const auto shown = [&](const std::string& rows, size_t time) {
        all_read();
        return count_of(front_log(), "lan: the devices table shows " + rows + "\n") >= time;
    };
    const auto table_shows = [&](const std::string& rows, size_t time) {
        return wait_until([&] { return shown(rows, time); }, kStepLimitMs);
    };
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    key("2");
    ASSERT_TRUE(
        wait_until([&] { return front_log().find("front: key 2") != std::string::npos; }, kStepLimitMs))
        << said();
    // Sorted by what they do, the joined ones come by name and the refused copy last.
    const std::string five = "5 of 5 rows: Oriel, Pell, Quill, Tam, Wick";
    ASSERT_TRUE(table_shows(five, 1)) << said();
    const uint64_t table = plat::tick_count_ms() + 1500;
    ASSERT_TRUE(wait_for_capture(
        "the devices table", test_support::test_output_path("lan-devices-table.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= table && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // Down selects Pell. The table takes one key a frame: an Enter that came in the frame of the Down is
    // sent again, and once the card is open another Enter does nothing.
    key("Down");
    ASSERT_TRUE(
        wait_until([&] { return front_log().find("front: key key 40") != std::string::npos; }, kStepLimitMs))
        << said();
    bool opened = false;
    for (int i = 0; i < 3 && !opened && !ended(); ++i) {
        key("Return");
        opened = wait_until([&] { return front_log().find("lan: the card of device ") != std::string::npos; },
                            10000);
    }
    ASSERT_TRUE(opened) << said();
    const uint64_t card = plat::tick_count_ms() + 800;
    ASSERT_TRUE(wait_for_capture(
        "the device card", test_support::test_output_path("lan-device-card.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= card && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("r");
    ASSERT_TRUE(wait_until(
        [&] {
            return front_log().find("lan: Pell left the room: They can join again with the password.") !=
                   std::string::npos;
        },
        kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_until(
        [&] {
            all_read();
            return pell.heard_of("removed") && !net_is_open(pell.link);
        },
        kStepLimitMs))
        << room_log();
    EXPECT_FALSE(oriel.heard_of("removed"));
    EXPECT_FALSE(tam.heard_of("removed"));
    EXPECT_EQ(test_support::read_text(trace).find("removed"), std::string::npos);
    ASSERT_TRUE(wait_until(
        [&] {
            all_read();
            const PortJson  state   = next_of("room");
            const PortJson& devices = json_member(state, "devices");
            for (size_t i = 0; i < json_count(devices); ++i) {
                if (json_string_or(json_member(json_element(devices, i), "name"), "") == "Pell") {
                    return false;
                }
            }
            return true;
        },
        kStepLimitMs))
        << room_log();
    ASSERT_TRUE(table_shows("4 of 4 rows: Oriel, Quill, Tam, Wick", 1)) << said();
    pell.close();
    pell.heard.clear();
    ASSERT_NO_FATAL_FAILURE(pell.join(port_, password));
    ASSERT_TRUE(wait_until(
        [&] {
            all_read();
            return pell.heard_of("welcome");
        },
        kStepLimitMs))
        << room_log();
    ASSERT_TRUE(table_shows(five, 2)) << said();

    // The route choice and the search are clicked where the console's own layout of this room puts them.
    PortJson room;
    int32_t  pell_again = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            all_read();
            PortJson state = next_of("room");
            json_move_assign(room, state);
            const PortJson& devices = json_member(room, "devices");
            for (size_t i = 0; i < json_count(devices); ++i) {
                if (json_string_or(json_member(json_element(devices, i), "name"), "") == "Pell") {
                    pell_again = json_int32_or(json_member(json_element(devices, i), "id"), 0);
                }
            }
            return pell_again > 0;
        },
        kStepLimitMs))
        << room_log();
    const test_support::Laid laid =
        test_support::screen_laid_out(w, h, room,
                                      [] {
                                          test_support::lan_room.set_admin(true);
                                          lan_show_console();
                                          console_tab() = kConsoleDevicesTab;
                                      },
                                      {{"lndroute", 1}, {"lndroute", 0}, {"lndsearch", 0}});
    ASSERT_TRUE(laid.found[0] && laid.found[1] && laid.found[2]);
    // In a Browser: the page alone, which the room lists as a browser's stream.
    ASSERT_TRUE(click_until(laid.boxes[0], [&] { return shown("1 of 5 rows: Quill", 1); })) << said();
    ASSERT_TRUE(click_until(laid.boxes[1], [&] { return shown(five, 3); })) << said();
    ASSERT_TRUE(click_until(laid.boxes[2], [&] {
        all_read();
        return front_log().find("lan: the devices search takes the keys") != std::string::npos;
    })) << said();
    for (const char* letter : {"l", "i", "n"}) {
        key(letter);
    }
    ASSERT_TRUE(table_shows("2 of 5 rows: Pell, Tam", 1)) << said();
    EXPECT_EQ(count_of(front_log(), "lan: the card of device "), 1u) << "the typed letters are the search's";

    // Pell's card is the pane's now: over the half minute since it came back its samples fill, one at a
    // time, and its answered pings make them more than nothing.
    ASSERT_TRUE(wait_until(
        [&] {
            all_read();
            const std::vector<std::pair<int, int>> told = pane_card_latency(front_log(), pell_again);
            return !told.empty() && told.back().first == static_cast<int>(kLanLatencyKept) &&
                   told.back().second >= static_cast<int>(kPongAfterMs);
        },
        kStepLimitMs))
        << said();
    std::vector<int> counts;
    for (const std::pair<int, int>& told : pane_card_latency(front_log(), pell_again)) {
        if (counts.empty() || counts.back() != told.first) {
            counts.push_back(told.first);
        }
    }
    EXPECT_GE(counts.size(), 3u) << "the samples came one after another";
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << front_log();
    const uint64_t pane = plat::tick_count_ms() + 800;
    ASSERT_TRUE(wait_for_capture(
        "the searched table and the pane's card", test_support::test_output_path("lan-devices-pane-card.png"),
        30, [&](const test_support::Picture& p) { return plat::tick_count_ms() >= pane && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    for (ScriptedCopy* copy : {&oriel, &pell, &tam, &wick}) {
        copy->close();
    }
}

// The host console of the program's own room shows a match the room's other console opens as a lobby card
// on its floor, beside the disabled new-match card; started with a scripted copy and a computer, the card's
// End asks "End Match 1?", E ends it at the room, the card shows the room's result with Clear, and Clear has
// the room drop it. The direction's Wall, clicked, goes to the room as the console's settings and shows the
// wall with no live match and the rest of the room.
TEST_F(LanShown, TheHostConsolesFloorShowsTheRoomsMatchAndItsWallTheRestOfTheRoom) {
    test_support::pin_lavapipe();
    std::string password;
    ASSERT_NO_FATAL_FAILURE(password = start_console_program(0));
    ScriptedCopy oriel{"Oriel", "windows"};
    ScriptedCopy pell{"Pell", "linux"};
    for (ScriptedCopy* copy : {&oriel, &pell}) {
        ASSERT_NO_FATAL_FAILURE(copy->join(port_, password));
    }
    ASSERT_TRUE(wait_until(
        [&] {
            oriel.read();
            pell.read();
            return oriel.heard_of("welcome") && pell.heard_of("welcome");
        },
        kStepLimitMs))
        << room_log();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const uint64_t shown = plat::tick_count_ms() + 1500;  // the screen's entrance
    ASSERT_TRUE(wait_for_capture(
        "the floor without a match", test_support::test_output_path("lan-floor-empty.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= shown && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const test_support::Picture empty = last_;

    say(R"({"t":"newmatch"})");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        const PortJson& matches = json_member(state, "matches");
        return json_count(matches) == 1 &&
               json_string_or(json_member(json_element(matches, 0), "state"), "") == "lobby";
    })) << room_log();
    // The floor's left column, from the first row of cards down past the idle people's chips: the frames
    // after the room's state drew the lobby's card there.
    const test_support::DesignArea floor{-900, 140, 400, 700};
    const uint64_t                 carded = plat::tick_count_ms() + 1000;
    ASSERT_TRUE(wait_for_capture(
        "the floor with the lobby's card", test_support::test_output_path("lan-floor-match.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= carded && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const test_support::Picture with_match = last_;
    EXPECT_GT(test_support::area_changed_thousandths(with_match, empty, floor), 5);

    // The match started with the scripted Oriel in its first seat and a computer in the second: the
    // card stands first, starting, with End at the right of its header.
    const std::string map = room_folder() + "Fen Brawl.kxm";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(room_folder()));
    ASSERT_TRUE(fixture::write_map_archive(map, fixture::three_army_scenario(), {}, &error)) << error;
    say(R"({"t":"match","match":1,"map":)" + json_quote(map) + R"(,"mapName":"Fen Brawl","players":3})");
    // The new match seated every joined device: each seat is closed first, so that no copy here is sent a
    // launch.
    for (int slot = 0; slot < 8; ++slot) {
        say(R"({"t":"slot","match":1,"slot":)" + std::to_string(slot) + R"(,"owner":"closed"})");
    }
    say(R"({"t":"slot","match":1,"slot":0,"owner":"open"})");
    say(R"({"t":"slot","match":1,"slot":0,"owner":"player","dev":)" + std::to_string(device_named("Oriel")) +
        "}");
    say(R"({"t":"slot","match":1,"slot":1,"owner":"computer"})");
    say(R"({"t":"start","match":1,"force":true})");
    std::string last_match;
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        last_match = json_write(json_element(json_member(state, "matches"), 0));
        const std::string now =
            json_string_or(json_member(json_element(json_member(state, "matches"), 0), "state"), "");
        return now == "starting" || now == "live";
    })) << last_match
        << hosted_log() << said();
    ui_draw_begin(w, h);
    const float unit       = ui_font_size(1);
    const float card_width = (w / unit - 116 - 482 - 20) / 3;
    const auto  click_at   = [&](float design_x, float design_y) {
        const std::string window = test_support::shell_line(
               "DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        ASSERT_FALSE(window.empty());
        xdotool("mousemove --window " + window + " " + std::to_string(static_cast<int>(design_x * unit)) +
                   " " + std::to_string(static_cast<int>(design_y * unit)) + " click 1");
    };
    // The card's right edge less its margin and half a small button; the header's buttons' middle.
    const float button_x = 71 + card_width - 14 - 14;
    const float button_y = 246 + 12 + 17;
    bool        asked    = false;
    for (int i = 0; i < 3 && !asked && !ended(); ++i) {
        ASSERT_NO_FATAL_FAILURE(click_at(button_x, button_y));
        asked =
            wait_until([&] { return front_log().find("lan: asks end:1: End ") != std::string::npos; }, 10000);
    }
    ASSERT_TRUE(asked) << said();
    const uint64_t question = plat::tick_count_ms() + 800;
    ASSERT_TRUE(wait_for_capture(
        "the End question", test_support::test_output_path("lan-end-question.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= question && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("e");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        const PortJson& match = json_element(json_member(state, "matches"), 0);
        return json_string_or(json_member(match, "state"), "") == "ended" &&
               json_string_or(json_member(match, "result"), "") == "the host ended it";
    })) << hosted_log()
        << said();
    const uint64_t over = plat::tick_count_ms() + 1000;
    ASSERT_TRUE(wait_for_capture(
        "the ended match's card", test_support::test_output_path("lan-floor-ended.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= over && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // Clear, the ended card's only button, where End was: the room drops the match.
    bool cleared = false;
    for (int i = 0; i < 3 && !cleared && !ended(); ++i) {
        ASSERT_NO_FATAL_FAILURE(click_at(button_x, button_y));
        cleared =
            room_until([](const PortJson& state) { return json_count(json_member(state, "matches")) == 0; });
    }
    ASSERT_TRUE(cleared) << hosted_log() << said();

    // Wall, the last of the three directions, which end where the left column ends.
    ASSERT_NO_FATAL_FAILURE(click_at(w / unit - 552, 218));
    ASSERT_TRUE(room_until([](const PortJson& state) {
        return json_string_or(json_member(json_member(state, "settings"), "dir"), "") == "wall";
    })) << hosted_log()
        << said();
    const uint64_t walled = plat::tick_count_ms() + 1000;
    ASSERT_TRUE(wait_for_capture(
        "the wall", test_support::test_output_path("lan-wall.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= walled && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_GT(test_support::area_changed_thousandths(last_, with_match, floor), 5);
    for (ScriptedCopy* copy : {&oriel, &pell}) {
        copy->close();
    }
}

}  // namespace

namespace {

// The rooms a page lists, for the layout made here.
std::vector<LanFoundRoom> listed_rooms;

// The rooms on the program's LAN port at those addresses, heard by this process as the program's finder
// hears them and judged as the program's page judges them: the room on loopback has the program's own game
// data and plays there. In the finder's order; fewer than asked when they did not all answer in the limit.
std::vector<LanFoundRoom> rooms_heard(uint16_t port, const std::vector<std::string>& addresses,
                                      uint64_t limit_ms) {
    std::vector<uint32_t> asked;
    for (const std::string& dotted : addresses) {
        uint32_t address = 0;
        EXPECT_TRUE(parse_ipv4(dotted.c_str(), address)) << dotted;
        asked.push_back(address);
    }
    const std::vector<PortDiscoveryAnswer> answers = lan_test::ask_rooms(asked, port, limit_ms);
    PortRoomsFound                         finder;
    const uint64_t                         now = plat::tick_count_ms();
    finder.take(answers, now);
    PortRoomsJudge judge;
    for (const PortFoundRoom& room : finder.list(now, judge)) {
        if (room.address == "127.0.0.1") {
            judge.fingerprint = json_string_or(json_member(room.document, "fp"), "");
        }
    }
    std::vector<PortFoundRoom> found = finder.list(now, judge);
    std::vector<LanFoundRoom>  rooms;
    for (PortFoundRoom& heard : found) {
        LanFoundRoom room;
        room.address = heard.address;
        room.port    = heard.port;
        json_move_assign(room.room, heard.document);
        room.canJoin = heard.can_join;
        room.status  = heard.title;
        room.reason  = heard.text;
        room.fix     = heard.fix;
        rooms.push_back(std::move(room));
    }
    return rooms;
}

// The page as the program lays it out at the window's size over those rooms, the pointer resting at (x, y):
// the boxes of the elements asked for, the texts drawn, and the box of the first text drawn as `boxed`.
test_support::Laid page_laid_out(int w, int h, const std::vector<LanFoundRoom>& rooms, float x, float y,
                                 const std::vector<test_support::LaidElement>& elements,
                                 const std::string& boxed, PortLayoutBox& text_box) {
    test_support::TestDataFolder data;
    listed_rooms = rooms;
    PortLanCalls calls;
    calls.rooms_found = [] { return listed_rooms; };
    test_support::start_lan_screen(calls);
    lan_screen().takeBackTried = true;
    lan_open();
    // Passes as the program's frames make them: the pointer's element is known from the pass before it.
    for (int pass = 0; pass < 3; ++pass) {
        ui_frame_input().pointerX = x;
        ui_frame_input().pointerY = y;
        ui_draw_begin(w, h);
        ui_frame_reset();
        ui_begin_frame(x, y, false);
        PortUiElement root    = ui_decl("root", 0);
        root.layout.width     = ui_grow();
        root.layout.height    = ui_grow();
        root.layout.direction = kUiTopToBottom;
        ui_open(root);
        lan_layout();
        ui_close();
        ui_end_layout();
        ui_input_clear();
    }
    test_support::Laid laid;
    laid.texts = test_support::frame_texts();
    for (const test_support::LaidElement& e : elements) {
        const PortLayoutElementData element = ui_element_box(ui_id(e.name, e.index));
        laid.boxes.push_back(element.box);
        laid.found.push_back(element.found);
    }
    text_box                          = {};
    const PortLayoutCommands commands = ui_last_commands();
    for (int32_t i = 0; i < commands.count; ++i) {
        const PortLayoutCommand& c = commands.items[i];
        if (c.kind == kLayoutText && c.text != nullptr &&
            std::string(c.text, static_cast<size_t>(c.textLength)) == boxed) {
            text_box = c.box;
            break;
        }
    }
    test_support::put_away_lan_screen();
    listed_rooms.clear();
    return laid;
}

// The thousandths of a box's pixels (in the window's pixels) that differ clearly between two captures.
int box_changed_thousandths(const test_support::Picture& a, const test_support::Picture& b,
                            const PortLayoutBox& box) {
    return test_support::rect_changed_thousandths(a, b, static_cast<int>(box.x), static_cast<int>(box.y),
                                                  static_cast<int>(box.x + box.w),
                                                  static_cast<int>(box.y + box.h));
}

// The page of a copy under Xvfb finds the room on this machine (the finder asks 127.0.0.1 too), J opens the
// password box of that room, and the password typed joins it: the room lobby opens.
TEST_F(LanShown, ThePageListsTheRoomOnThisMachineAndJoinsItWithItsPassword) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_room());
    ASSERT_NO_FATAL_FAILURE(start_other_room("Vantrell-v0.6.0"));
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);
    ::setenv("VANTRELL_LAN_PORT", std::to_string(port_).c_str(), 1);
    ::setenv("VANTRELL_LAN_HOSTS", "127.0.0.2", 1);
    start_program({"--lan-name", "Tamsin"});
    ::unsetenv("VANTRELL_LAN_PORT");
    ::unsetenv("VANTRELL_LAN_HOSTS");
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(open_multiplayer(&w, &h));
    // Both rooms are listed, the other version's not joinable: its status is drawn in the verdict's red.
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: the page lists 2 rooms, 1 joinable\n") != std::string::npos; },
        kStepLimitMs))
        << said() << room_log();
    const auto red_pixels = [](const test_support::Picture& p) {
        int found = 0;
        // Above the bottom rows, where the world behind the screen glows; the small status's letters blend
        // its red into the card, so a red that dominates counts.
        for (int y = 0; y < p.h * 9 / 10; ++y) {
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* c = p.at(x, y);
                found += c[0] >= 120 && 2 * c[1] < c[0] + 40 && 2 * c[2] < c[0] + 40;
            }
        }
        return found;
    };
    const uint64_t listed = plat::tick_count_ms() + 1500;  // the screen's entrance
    ASSERT_TRUE(wait_for_capture(
        "the page with both rooms", test_support::test_output_path("lan-page-two-rooms.png"), 60,
        [&](const test_support::Picture& p) {
            return plat::tick_count_ms() >= listed && p.w == w && red_pixels(p) >= 40;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // The other version's Join is disabled: the pointer held over it shows the tooltip "Can’t join" with
    // the room's reason, where the page lays it out over the rooms as this process hears them; the pointer
    // gone, the tooltip goes.
    const std::vector<LanFoundRoom> rooms = rooms_heard(port_, {"127.0.0.1", "127.0.0.2"}, kStepLimitMs);
    ASSERT_EQ(rooms.size(), 2u);
    ASSERT_TRUE(rooms[0].canJoin) << rooms[0].status;
    ASSERT_FALSE(rooms[1].canJoin) << rooms[1].status;
    const float              rest_x = 5, rest_y = static_cast<float>(h - 5);
    PortLayoutBox            none;
    const test_support::Laid page = page_laid_out(w, h, rooms, rest_x, rest_y, {{"lnroomjoin", 1}}, "", none);
    ASSERT_TRUE(page.found[0]) << page.all();
    EXPECT_FALSE(page.drew("Can\u2019t join")) << page.all();
    const float join_x = page.boxes[0].x + page.boxes[0].w / 2,
                join_y = page.boxes[0].y + page.boxes[0].h / 2;
    PortLayoutBox            tip;
    const test_support::Laid over = page_laid_out(w, h, rooms, join_x, join_y, {}, "Can\u2019t join", tip);
    ASSERT_GT(tip.w * tip.h, 0.0f) << over.all();
    EXPECT_TRUE(over.drew(rooms[1].reason)) << over.all();
    const auto point_at = [&](float x, float y) {
        xdotool("mousemove --window " + window_ + " " + std::to_string(static_cast<int>(x)) + " " +
                std::to_string(static_cast<int>(y)));
    };
    point_at(rest_x, rest_y);
    const uint64_t rested = plat::tick_count_ms() + 300;
    ASSERT_TRUE(wait_for_capture(
        "the page with the pointer away", test_support::test_output_path("lan-page-no-tooltip.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= rested && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const test_support::Picture away = last_;
    point_at(join_x, join_y);
    ASSERT_TRUE(wait_for_capture(
        "the tooltip of the other version's Join", test_support::test_output_path("lan-page-cant-join.png"),
        30,
        [&](const test_support::Picture& p) {
            return p.w == w && box_changed_thousandths(p, away, tip) >= 150;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    point_at(rest_x, rest_y);
    ASSERT_TRUE(wait_for_capture(
        "the page without the tooltip again", test_support::test_output_path("lan-page-no-tooltip.png"), 30,
        [&](const test_support::Picture& p) {
            return p.w == w && box_changed_thousandths(p, away, tip) <= 20;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("j");
    const uint64_t box = plat::tick_count_ms() + 500;
    ASSERT_TRUE(wait_for_capture(
        "the password box", test_support::test_output_path("lan-password-box.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= box && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // A wrong password first: the room refuses it, and its why stays in the page's header. The Enter
    // follows the letters at once, as a player's does.
    xdotool("type --window " + window_ + " not-" + kPassword);
    key("Return");
    const std::string refused = "lan: Couldn\u2019t join ";
    ASSERT_TRUE(wait_until([&] { return front_log().find(refused) != std::string::npos; }, kStepLimitMs))
        << said() << room_log();
    const std::string log  = front_log();
    const size_t      line = log.find(refused);
    EXPECT_NE(log.substr(line, log.find('\n', line) - line).find(": That is not the room's password."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("lan: In "), std::string::npos);
    const uint64_t header = plat::tick_count_ms() + 500;
    ASSERT_TRUE(wait_for_capture(
        "the refusal in the header", test_support::test_output_path("lan-page-refused.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= header && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // The room is still listed and joinable: J opens its box again, empty, and the right password joins.
    ASSERT_TRUE(wait_until(
        [&] {
            key("j");
            xdotool("type --window " + window_ + " " + kPassword);
            key("Return");
            return wait_until([&] { return front_log().find("lan: In ") != std::string::npos; }, 5000);
        },
        kStepLimitMs))
        << said() << room_log();
    EXPECT_NE(front_log().find("lan: joining "), std::string::npos);
    ASSERT_TRUE(
        wait_until([&] { return room_log().find(" joined with Vantrell installed") != std::string::npos; },
                   kStepLimitMs))
        << room_log();
    const uint64_t lobby = plat::tick_count_ms() + 500;
    ASSERT_TRUE(wait_for_capture(
        "the room lobby after the join", test_support::test_output_path("lan-page-joined.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= lobby && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
}

// A listener of the test's on loopback takes the connection and never answers the hello: the address typed
// on the page is joined, and the join is given up as "Nothing answers in" once its wait has run out.
TEST_F(LanShown, AnAddressWhoseListenerNeverAnswersIsGivenUpAfterTheJoinsWait) {
    test_support::pin_lavapipe();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // On the program's LAN port, which an address typed without one is joined on.
    sockaddr_in at{};
    at.sin_family      = AF_INET;
    at.sin_port        = htons(port_);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    const std::string address = "127.0.0.1";
    std::vector<int>  taken;
    // Every connection that comes is taken and held, and nothing is ever written to it.
    const auto take = [&] {
        for (int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); c >= 0;
             c     = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) {
            taken.push_back(c);
        }
    };
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);
    ::setenv("VANTRELL_LAN_PORT", std::to_string(port_).c_str(), 1);
    start_program({"--lan-name", "Tamsin"});
    ::unsetenv("VANTRELL_LAN_PORT");
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(open_multiplayer(&w, &h));
    const PortLayoutBox field = address_field(w, h);
    // The field takes the address once clicked; its Enter opens the password box, whose Enter joins with
    // none. A click lost in the frame of the pointer's move leaves the field empty and is clicked again.
    uint64_t joined = 0;
    for (int i = 0; i < 3 && joined == 0 && !ended(); ++i) {
        ASSERT_NO_FATAL_FAILURE(type_address(field, address));
        wait_until(
            [&] {
                take();
                if (front_log().find("lan: joining 127.0.0.1 at 127.0.0.1:") != std::string::npos) {
                    joined = plat::tick_count_ms();
                    return true;
                }
                key("Return");
                return false;
            },
            5000);
    }
    ASSERT_NE(joined, 0u) << said();
    const std::string gave_up = "lan: Nothing answers in 127.0.0.1: ";
    ASSERT_TRUE(wait_until(
        [&] {
            take();
            return front_log().find(gave_up) != std::string::npos;
        },
        kStepLimitMs))
        << said();
    const uint64_t waited = plat::tick_count_ms() - joined;
    EXPECT_FALSE(taken.empty()) << "the program never connected";
    // The join was seen a poll after it began, and its end a poll after that: the wait is the join's 8 s.
    EXPECT_GE(waited, 7000u);
    EXPECT_LE(waited, 11000u);
    EXPECT_EQ(front_log().find("lan: In "), std::string::npos);
    EXPECT_EQ(front_log().find("lan: Couldn\u2019t join "), std::string::npos);
    for (const int c : taken) {
        ::close(c);
    }
    ::close(listener);
}

// A room on another port than the program's LAN port is not found on the page: its address typed with
// that port ("127.0.0.1:PORT") opens the password box, and the room's password typed there joins it at that
// port; the room welcomes the copy and the room lobby opens.
TEST_F(LanShown, AnAddressTypedWithItsPortJoinsARoomOffTheProgramsLanPort) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_room());
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);
    ::setenv("VANTRELL_LAN_PORT", std::to_string(lan_test::free_port()).c_str(), 1);
    start_program({"--lan-name", "Tamsin"});
    ::unsetenv("VANTRELL_LAN_PORT");
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(open_multiplayer(&w, &h));
    const PortLayoutBox field   = address_field(w, h);
    const std::string   address = "127.0.0.1:" + std::to_string(port_);
    const std::string   joining = "lan: joining 127.0.0.1 at " + address + "\n";
    // The password box asks for the room's password; a click lost in the frame of the pointer's move
    // leaves the field empty, and the address is typed again.
    bool boxed = false;
    for (int i = 0; i < 3 && !boxed && !ended(); ++i) {
        ASSERT_NO_FATAL_FAILURE(type_address(field, address));
        boxed = wait_until(
            [&] { return front_log().find("lan: asks password: Join 127.0.0.1\n") != std::string::npos; },
            10000);
    }
    ASSERT_TRUE(boxed) << said();
    const uint64_t box = plat::tick_count_ms() + 500;  // the box's entrance
    ASSERT_TRUE(wait_for_capture(
        "the password box of the address", test_support::test_output_path("lan-page-address-box.png"), 30,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= box && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_EQ(front_log().find("lan: joining "), std::string::npos) << "the box joins only once answered";
    xdotool("type --window " + window_ + " " + kPassword);
    key("Return");
    ASSERT_TRUE(wait_until([&] { return front_log().find(joining) != std::string::npos; }, kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_until([&] { return front_log().find("lan: In 127.0.0.1: ") != std::string::npos; },
                           kStepLimitMs))
        << said() << room_log();
    ASSERT_TRUE(wait_until(
        [&] { return room_log().find("Tamsin joined with Vantrell installed") != std::string::npos; },
        kStepLimitMs))
        << room_log();
    EXPECT_EQ(front_log().find("lan: Couldn\u2019t join "), std::string::npos) << front_log();
    const uint64_t lobby = plat::tick_count_ms() + 500;  // the lobby's entrance
    ASSERT_TRUE(wait_for_capture(
        "the room lobby after the typed join", test_support::test_output_path("lan-page-address-joined.png"),
        30, [&](const test_support::Picture& p) { return plat::tick_count_ms() >= lobby && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
}

// Two copies on two screens, each in a network namespace of its own, joined by a veth pair as two machines
// by a cable: copy A starts a room with H on its page, and copy B at the pair's other end, whose finder
// broadcasts, lists it within about a second of its start; B joins it with the password A's console shows
// and lands in the room lobby, and the room's log has A's console and B.
TEST_F(LanShown, ARoomHostedWithHIsFoundAndJoinedByACopyAcrossAVethPair) {
    if (::access("/usr/sbin/ip", X_OK) != 0 && std::getenv(test_support::kNamespaceMark) == nullptr) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ip (iproute2) is missing");
    }
    test_support::run_in_network_namespace([&] {
        ASSERT_TRUE(test_support::add_veth_pair());
        test_support::pin_lavapipe();
        const std::string port = std::to_string(port_);
        ::setenv("VANTRELL_FRONT", "", 1);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        // A, in the test's namespace, with the pair's first end (10.77.0.1).
        ASSERT_NO_FATAL_FAILURE(
            keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
        start_program({"--lan-name", "Ash"});
        int aw = 0, ah = 0;
        ASSERT_NO_FATAL_FAILURE(open_multiplayer(&aw, &ah));
        const std::string a_data = data_;

        // B, on a screen of its own, started through a script that puts it in a namespace of its own and
        // waits there for the pair's other end, which the test moves in (10.77.0.2, its default route).
        ASSERT_TRUE(other_display_.start("1024x768x24"));
        other_copy_.display = other_display_.name();
        other_copy_.data    = a_data + "../copy-b/";
        other_copy_.output  = a_data + "../copy-b.out";
        ASSERT_TRUE(plat::create_directories(other_copy_.data));
        const std::string script = a_data + "../other-end.sh";
        const std::string text   = std::string(
                                       "#!/bin/sh\n"
                                         "if [ \"$1\" != --in-namespace ]; then\n"
                                         "  exec /usr/bin/unshare -n \"$0\" --in-namespace \"$@\"\n"
                                         "fi\n"
                                         "shift\n"
                                         "n=0\n"
                                         "until /usr/sbin/ip link show vt1 > /dev/null 2>&1; do\n"
                                         "  n=$((n + 1)); [ $n -gt 1200 ] && exit 3\n"
                                         "  sleep 0.05\n"
                                         "done\n"
                                         "/usr/sbin/ip addr add 10.77.0.2/24 dev vt1 &&\n"
                                         "  /usr/sbin/ip link set vt1 up && /usr/sbin/ip link set lo up &&\n"
                                         "  /usr/sbin/ip route add default dev vt1 || exit 4\n"
                                         "exec ") +
                                 VANTRELL_PROGRAM + " \"$@\"\n";
        ASSERT_TRUE(plat::write_file_atomic(script, text));
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
        use_copy(other_copy_);
        ASSERT_NO_FATAL_FAILURE(
            keep_played_profile("Bryn", R"({"vantrell": {"menus": 1, "profile": "Bryn"}})"));
        program_ = script;
        start_program({"--lan-name", "Bryn"});
        program_ = VANTRELL_PROGRAM;
        ::unsetenv("VANTRELL_LAN_PORT");
        // The script's process is in its own namespace once /proc shows another one than the test's.
        const auto net_of = [](const std::string& pid) {
            char       target[128] = {};
            const auto n = ::readlink(("/proc/" + pid + "/ns/net").c_str(), target, sizeof target - 1);
            return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
        };
        const std::string b_pid = std::to_string(pid_);
        ASSERT_TRUE(wait_until(
            [&] {
                const std::string theirs = net_of(b_pid);
                return !theirs.empty() && theirs != net_of("self");
            },
            kStepLimitMs))
            << said();
        ASSERT_EQ(std::system(("/usr/sbin/ip link set vt1 netns " + b_pid).c_str()), 0);
        int bw = 0, bh = 0;
        ASSERT_NO_FATAL_FAILURE(open_multiplayer(&bw, &bh));
        const std::string b_data = data_;
        use_copy(other_copy_);

        // A's H starts the room; the times are the test's, as it sees each line.
        const std::string started = "lan: started the room's server, process ";
        ASSERT_TRUE(press("h", started)) << said();
        hosted_room_ = test_support::mark_process(
            std::atoi(front_log().c_str() + front_log().find(started) + started.size()));
        ASSERT_GT(hosted_room_.pid, 0) << front_log();
        const std::string listed  = "lan: the page lists 1 rooms, 1 joinable\n";
        uint64_t          room_at = 0, listed_at = 0;
        const uint64_t    until = plat::tick_count_ms() + kStepLimitMs;
        while ((room_at == 0 || listed_at == 0) && plat::tick_count_ms() < until && !ended()) {
            if (room_at == 0 && hosted_log().find("room: The server started: ") != std::string::npos) {
                room_at = plat::tick_count_ms();
            }
            if (listed_at == 0 &&
                test_support::read_text(b_data + "vantrell_front.log").find(listed) != std::string::npos) {
                listed_at = plat::tick_count_ms();
            }
            plat::sleep_ms(10);  // the poll's interval, not a wait for the copies
        }
        ASSERT_GT(room_at, 0u) << said() << hosted_log();
        ASSERT_GT(listed_at, 0u) << test_support::read_text(b_data + "vantrell_front.log");
        const uint64_t found_after = listed_at > room_at ? listed_at - room_at : 0;
        std::printf("copy B listed the room %llu ms after it started\n",
                    static_cast<unsigned long long>(found_after));
        EXPECT_LE(found_after, 1000u) << "B's finder asks every 500 ms, and the room answers from its start";
        ASSERT_TRUE(wait_until(
            [&] { return front_log().find("lan: the console is in its room") != std::string::npos; },
            kStepLimitMs))
            << said() << hosted_log();
        EXPECT_NE(hosted_log().find("on 10.77.0.1"), std::string::npos) << hosted_log();

        // The password A's console shows is the room's passwordText, which the room tells its consoles: the
        // test reads it as a console with the key the room was started with (A's claim on it).
        PortJson claim;
        ASSERT_TRUE(json_parse(test_support::read_text(a_data + "lan_room.json"), claim));
        const std::string room_key = json_string_or(json_member(claim, "key"), "");
        ASSERT_FALSE(room_key.empty());
        // From this machine, as the room takes a console.
        console_ = net_connect(lan_test::loopback(), port_, 5000);
        ASSERT_GE(console_, 0);
        say(R"({"t":"hello","key":)" + json_quote(room_key) + R"(,"name":"Host","version":")" +
            std::string(kSeatVersion) + R"(","sim":)" + std::to_string(kSeatSimRevision) + "}");
        ASSERT_TRUE(json_member(next_of("welcome"), "admin").flag);
        const std::string password = json_string_or(json_member(next_of("room"), "passwordText"), "");
        ASSERT_FALSE(password.empty());
        net_close(console_);
        console_ = -1;

        // B: J opens the room's password box, and the password joins it: the room lobby opens (the page's
        // "In" toast is told where it turns to the lobby).
        use_copy(other_copy_);
        ASSERT_TRUE(wait_until(
            [&] {
                const size_t asked = count_of(front_log(), "lan: asks password: Join ");
                key("j");
                if (!wait_until([&] { return count_of(front_log(), "lan: asks password: Join ") > asked; },
                                5000)) {
                    return false;
                }
                xdotool("type --window " + window_ + " " + password);
                key("Return");
                return wait_until([&] { return front_log().find("lan: In ") != std::string::npos; }, 10000);
            },
            kStepLimitMs))
            << said() << hosted_log();
        EXPECT_NE(front_log().find("lan: joining "), std::string::npos);
        EXPECT_EQ(front_log().find("lan: Couldn\u2019t join "), std::string::npos) << front_log();
        ASSERT_TRUE(wait_until(
            [&] {
                const std::string log = test_support::read_text(a_data + "vantrell_lan.log");
                return log.find("Bryn joined with Vantrell installed") != std::string::npos;
            },
            kStepLimitMs))
            << test_support::read_text(a_data + "vantrell_lan.log");
        const uint64_t lobby = plat::tick_count_ms() + 500;  // the lobby's entrance
        ASSERT_TRUE(wait_for_capture(
            "B's room lobby", test_support::test_output_path("lan-veth-room-lobby.png"), 30,
            [&](const test_support::Picture& p) { return plat::tick_count_ms() >= lobby && p.w == bw; },
            std::chrono::milliseconds(0), [this] { return said(); }));
        use_copy(other_copy_);
        // A's console, and the test's as it read the password, then B from the pair's other end.
        const std::string room_log_text = hosted_log();
        EXPECT_EQ(count_of(room_log_text, "room: the console is in\n"), 2u) << room_log_text;
        EXPECT_EQ(count_of(room_log_text, "room: Bryn joined with Vantrell installed, on "), 1u)
            << room_log_text;
    });
}

}  // namespace

namespace {

// The room lobby as the copy lays it out at its window's size, over the room's state as the room's console
// hears it (the matches and the people are the same for every device), told this process's own seat by a
// room's end of the test's as that device: the box of the first match's Watch.
PortLayoutBox room_watch_box(const PortJson& state, int32_t device, int w, int h) {
    test_support::LanTestRoom& room = test_support::lan_room;
    EXPECT_TRUE(room.open());
    room.set_device(device);
    room.set_connected(true);
    room.set_state(state);
    lan_screen_reset();
    lan_screen().view = kLanRoomLobby;
    theme_palette()   = theme_designed_palette();
    ui_layout_reset();
    test_support::lay_out_twice(w, h, [] { lan_layout(); });
    const PortLayoutElementData data = ui_element_box(ui_id("lnroomwatch", 0));
    EXPECT_TRUE(data.found) << json_write(state);
    ui_layout_reset();
    room.close();
    lan_screen_reset();
    return data.box;
}

// Two copies of the program play a room match with a computer; the copy on the screen, in the room lobby,
// chooses Watch on it: its front end ends with the start of the prepared game, which plays the room's feed
// of the match behind live, and once the player leaves it the front end shows the room lobby again.
TEST_F(LanShown, WatchOnALiveMatchPlaysItBehindLiveAndLeavingItComesBackToTheRoomLobby) {
    std::string m;
    int32_t     me = 0;
    PortJson    live;
    ASSERT_NO_FATAL_FAILURE(play_room_match({}, m, me, live));

    // Watch, where the copy's room lobby draws it.
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const PortLayoutBox watch = room_watch_box(live, me, w, h);
    const uint64_t      shown = plat::tick_count_ms() + 1000;  // the room's live state reaches the copy
    ASSERT_TRUE(wait_for_capture(
        "the room lobby with the live match", test_support::test_output_path("lan-watch-lobby.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= shown && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said() + room_log(); }));
    window_ = test_support::shell_line("DISPLAY=" + display_ +
                                       " xdotool search --onlyvisible --name '^Vantrell' | head -1");
    ASSERT_FALSE(window_.empty());
    const std::string at = std::to_string(static_cast<int>(watch.x + watch.w / 2)) + " " +
                           std::to_string(static_cast<int>(watch.y + watch.h / 2));
    // A press that came in the frame of the pointer's move counted for the place it left: sent again.
    bool asked = false;
    for (int i = 0; i < 3 && !asked && !ended(); ++i) {
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " + at + " click 1");
        asked = wait_until(
            [&] { return front_log().find("lan: asked to watch match " + m + "\n") != std::string::npos; },
            10000);
    }
    ASSERT_TRUE(asked) << said() << room_log();
    EXPECT_NE(front_log().find("lan: Watching Fen Brawl: 10 s behind the players."), std::string::npos);

    // The feed came: the front end ended to start the prepared game, the watched match.
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: the watched match's game starts\n") != std::string::npos; },
        kStepLimitMs))
        << said() << lan_log() << room_log();
    EXPECT_NE(front_log().find("; chose 256\n"), std::string::npos) << "the start of what was prepared";
    EXPECT_EQ(front_log().find("room: watching the room's match"), std::string::npos)
        << "the start's own pass left the start to the screen: one start";
    EXPECT_NE(lan_log().find("feed: match " + m + ": watching, 10 s behind\n"), std::string::npos)
        << lan_log();
    ASSERT_TRUE(wait_until(
        [&] { return lan_log().find("feed: match " + m + ": playing from frame ") != std::string::npos; },
        kStepLimitMs))
        << said() << lan_log();
    // The game shows and moves: its map is coloured where the menus are grey, and one picture differs from
    // the next as the replay plays on.
    test_support::Picture first;
    ASSERT_TRUE(wait_for_capture(
        "the watched game", test_support::test_output_path("lan-watch-game.png"), 60,
        [&](const test_support::Picture& p) {
            if (test_support::coloured_thousandths(p) < 50) {
                return false;
            }
            if (first.w == 0) {
                first = p;
                return false;
            }
            return test_support::changed_thousandths(p, first) > 20;
        },
        std::chrono::milliseconds(0), [this] { return said() + lan_log(); }));
    // The player leaves as a watcher does, by the game menu's Exit Replay: the front end opens the room
    // lobby again, the watch withdrawn at the room, which lists this copy in the room again.
    for (const auto& [name, line] :
         {std::pair{"F10", "game menu: menu opened\n"}, std::pair{"e", "game menu: end shown\n"},
          std::pair{"e", "game menu: quit shown\n"}, std::pair{"e", "game menu: closed\n"}}) {
        ASSERT_TRUE(press(name, line)) << name << ": no " << line << said() << lan_log();
    }
    ASSERT_TRUE(wait_until([&] { return count_of(front_log(), "lan: open, the room\n") >= 2; }, kStepLimitMs))
        << said() << lan_log();
    EXPECT_NE(front_log().find("a game ended, back to the multiplayer screen\n"), std::string::npos)
        << front_log();
    EXPECT_TRUE(
        wait_until([&] { return front_log().find("room: the watched match is left\n") != std::string::npos; },
                   kStepLimitMs))
        << said();
    EXPECT_NE(lan_log().find("feed: match " + m + ": no longer watching\n"), std::string::npos) << lan_log();
    PortJson after;
    EXPECT_TRUE(wait_until(
        [&] {
            PortJson state = next_of("room");
            json_move_assign(after, state);
            const PortJson* device  = nullptr;
            const PortJson& devices = json_member(after, "devices");
            for (size_t i = 0; i < json_count(devices); ++i) {
                if (json_int32_or(json_member(json_element(devices, i), "id"), 0) == me) {
                    device = &json_element(devices, i);
                }
            }
            return device != nullptr && json_string_or(json_member(*device, "state"), "") == "joined";
        },
        kStepLimitMs))
        << json_write(after) << room_log();
    const uint64_t back = plat::tick_count_ms() + 1500;
    ASSERT_TRUE(wait_for_capture(
        "the room lobby after the watch", test_support::test_output_path("lan-watch-back.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= back && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
}

// Started with --lan-watch, the copy on the screen watches the room's live match by itself: the front end
// ends with the start of the prepared game, the start's own pass starting nothing, and the feed plays.
TEST_F(LanShown, ACopyStartedWithLanWatchWatchesTheLiveMatchThroughTheFrontEnd) {
    std::string m;
    int32_t     me = 0;
    PortJson    live;
    ASSERT_NO_FATAL_FAILURE(play_room_match({"--lan-watch"}, m, me, live));
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: asked to watch match " + m + "\n") != std::string::npos; },
        kStepLimitMs))
        << said() << room_log();
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: the watched match's game starts\n") != std::string::npos; },
        kStepLimitMs))
        << said() << lan_log() << room_log();
    EXPECT_NE(front_log().find("; chose 256\n"), std::string::npos) << front_log();
    EXPECT_EQ(front_log().find("room: watching the room's match"), std::string::npos) << front_log();
    ASSERT_TRUE(wait_until(
        [&] { return lan_log().find("feed: match " + m + ": playing from frame ") != std::string::npos; },
        kStepLimitMs))
        << said() << lan_log();
    EXPECT_EQ(count_of(lan_log(), "feed: match " + m + ": asked to watch\n"), 1u) << lan_log();
    EXPECT_NE(room_log().find("room: Tamsin is watching Fen Brawl.\n"), std::string::npos) << room_log();
}

// Where pixels of a kind lie in a part of the capture (x from left to before right, y from top to before
// bottom): the box of those pixels. Small text on a dark panel is blended at its edges, so a kind is a
// range: light grey for the white words, light blue, and the banner's red.
struct ColourBox {
    int  x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long count = 0;
    int  width() const { return x1 - x0 + 1; }
    int  height() const { return y1 - y0 + 1; }
};
template <class Kind>
ColourBox colour_box(const test_support::Picture& p, Kind kind, int left, int right, int top, int bottom) {
    ColourBox box;
    for (int y = std::max(0, top); y < std::min(p.h, bottom); ++y) {
        for (int x = std::max(0, left); x < std::min(p.w, right); ++x) {
            const uint32_t c = p.colour_at(x, y);
            if (kind(static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xFF),
                     static_cast<int>(c & 0xFF))) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
                ++box.count;
            }
        }
    }
    return box;
}
bool whitish(int r, int g, int b) {
    return std::min({r, g, b}) > 150 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
}
bool light_blue(int r, int g, int b) {
    return b > 110 && b - r > 30 && g > r;
}
bool banner_red(int r, int g, int b) {
    return r > 170 && r - g > 100 && r - b > 90;
}

// The copy on the screen watches the live match the room's 5 s behind: the banner at the top of the game
// (its red dot, the white status word and the light blue words after it, the panel centred on the game) is
// the layer's, at the layer's places. The room's host copy sends the console (this test) its pictures of the
// players' armies, 192 x 108, kept in the test's output.
TEST_F(LanShown, TheWatchedMatchShowsItsLiveBannerAndTheConsoleGetsTheArmiesPictures) {
    room_settings_ = R"({"delay":"5 s"})";
    // The players keep their game's pace, as copies on players' screens do, so that each army stands long
    // enough on the clock for the host copy to picture it. (Hidden copies play as fast as the machine allows:
    // the computer beat both of them within seconds of the clock, before the host copy had caught up with the
    // match, and only its army was pictured.)
    paced_players_ = true;
    std::string m;
    int32_t     me = 0;
    PortJson    live;
    ASSERT_NO_FATAL_FAILURE(play_room_match({"--lan-watch"}, m, me, live));
    ASSERT_TRUE(wait_until(
        [&] { return lan_log().find("feed: match " + m + ": playing from frame ") != std::string::npos; },
        kStepLimitMs))
        << said() << lan_log() << room_log();
    EXPECT_NE(lan_log().find("feed: match " + m + ": watching, 5 s behind\n"), std::string::npos)
        << lan_log();

    // The banner's measures on a game picture as high as the window: u = height / 480, the panel 20u from
    // the top and 8u + 1.15 x 8u high, the dot 6u across at its middle, 4u from the panel's left edge; the
    // panel is centred, so its right edge lies as far from the window's right as the dot's panel edge from
    // its left.
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const double u       = h / 480.0;
    const double top     = 20 * u;
    const double panel_h = 8 * u + 1.15 * 8 * u;
    const auto   banner  = [&](const test_support::Picture& p, ColourBox* dot) {
        // The dot starts the panel, which is narrower than the window and centred on it.
        *dot = colour_box(p, banner_red, w / 2 - w * 3 / 8, w / 2, static_cast<int>(top),
                             static_cast<int>(top + panel_h) + 1);
        return dot->count > 0 && std::abs(dot->width() - 6 * u) <= 2.5 &&
               std::abs(dot->height() - 6 * u) <= 2.5;
    };
    // The banner shows from the watch's first pictures: the red dot while the match is live.
    ColourBox dot;
    ASSERT_TRUE(wait_for_capture(
        "the banner", test_support::test_output_path("lan-watch-banner.png"), 60,
        [&](const test_support::Picture& p) {
            drain_console();
            return p.w == w && banner(p, &dot);
        },
        std::chrono::milliseconds(0), [this] { return said() + lan_log(); }));
    const test_support::Picture shot = last_;
    EXPECT_NEAR(dot.y0 + dot.height() / 2.0, top + panel_h / 2, 2.5);
    EXPECT_LT(dot.x1, w / 2) << "the dot starts the centred panel";
    // "Live" in white right after the dot, the match's name and how far behind in light blue after it,
    // ending 4u before the panel's right edge.
    const ColourBox status = colour_box(shot, whitish, dot.x1, w - dot.x0 + 1, static_cast<int>(top),
                                        static_cast<int>(top + panel_h));
    EXPECT_GT(status.count, 0) << "no status word";
    EXPECT_GE(status.x0, dot.x1) << "the status word after the dot";
    const ColourBox info = colour_box(shot, light_blue, dot.x1, w - dot.x0 + 1, static_cast<int>(top),
                                      static_cast<int>(top + panel_h));
    ASSERT_GT(info.count, 0) << "no words after the status";
    EXPECT_GT(info.x0, status.x1);
    const double panel_left = dot.x0 - 4 * u;
    EXPECT_NEAR(info.x1, w - panel_left - 4 * u, 6 * u) << "the panel is centred on the game";

    // The console gets a picture of each army in turn, one every 200 ms: Ann's, Bo's and the computer's,
    // named by their players, 192 x 108 and whole, each kept as a PNG.
    ASSERT_TRUE(wait_until(
        [&] {
            drain_console();
            return pictures_.size() >= 3;
        },
        kStepLimitMs))
        << pictures_.size() << " armies pictured" << room_log();
    std::vector<std::string> named;
    for (const auto& [slot, block] : pictures_) {
        SCOPED_TRACE(slot);
        PortLanReader r(block);
        r.u8();
        EXPECT_EQ(r.u32(), static_cast<uint32_t>(std::stoi(m)));
        EXPECT_EQ(r.u8(), slot);
        named.push_back(r.text());
        EXPECT_EQ(r.u16(), 192);
        EXPECT_EQ(r.u16(), 108);
        ASSERT_EQ(r.u32(), 192u * 108u * 3u);
        const std::vector<uint8_t> rgb = r.bytes(192 * 108 * 3);
        ASSERT_FALSE(r.overflow());
        const std::string keep =
            test_support::test_output_path("lan-watch-picture-" + std::to_string(slot) + ".png");
        EXPECT_NE(stbi_write_png(keep.c_str(), 192, 108, 3, rgb.data(), 192 * 3), 0) << keep;
    }
    // The armies are the game's slots the room's seats were placed on, which the map's starts decide.
    EXPECT_LT(pictures_.rbegin()->first, 8) << "a player's slot";
    EXPECT_EQ(pictures_.size(), 3u) << "one army each";
    for (const char* player : {"Ann", "Bo"}) {
        EXPECT_NE(std::find(named.begin(), named.end(), player), named.end()) << player << "'s army";
    }

    // The game menu holds the watched game while the match goes on; once it closed, the view lies more than
    // 2 s past the delay and a second panel below the banner says L goes back to it. L takes the view back
    // to the delay: the banner shows again once it caught up, without the second panel.
    const int  below     = static_cast<int>(top + panel_h + 3 * u);
    const auto back_text = [&](const test_support::Picture& p) {
        return colour_box(p, whitish, w / 4, w * 3 / 4, below, static_cast<int>(below + panel_h) + 1).count;
    };
    ASSERT_TRUE(press("F10", "game menu: menu opened\n")) << said();
    // The host copy, which plays the live match, sends a picture every 200 ms: 30 more are 6 s of the match.
    const size_t held = pictures_heard_;
    ASSERT_TRUE(wait_until(
        [&] {
            drain_console();
            return pictures_heard_ >= held + 30;
        },
        kStepLimitMs))
        << pictures_heard_ << " pictures" << room_log();
    ASSERT_TRUE(press("Escape", "game menu: closed\n")) << said();
    ASSERT_TRUE(wait_for_capture(
        "the view fallen behind", test_support::test_output_path("lan-watch-behind.png"), 60,
        [&](const test_support::Picture& p) {
            drain_console();
            return p.w == w && back_text(p) > 20;
        },
        std::chrono::milliseconds(0), [this] { return said() + lan_log(); }));
    ASSERT_NO_FATAL_FAILURE(key("l"));
    ASSERT_TRUE(wait_for_capture(
        "back at the delay", test_support::test_output_path("lan-watch-after-l.png"), 60,
        [&](const test_support::Picture& p) {
            drain_console();
            ColourBox live;
            return p.w == w && banner(p, &live) && back_text(p) == 0;
        },
        std::chrono::milliseconds(0), [this] { return said() + lan_log(); }));
}

}  // namespace

// The room's loop in this process: its devices from pages and links, the pings, the stop's "closed", the
// loop's ends, the room log's length, the push's pace and the load.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/process.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/lan/room_query.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

using test_support::read_text;

using room_stage::kDeadlineMs;

class RoomLoop : public room_stage::RoomStage {
protected:
    // A pass, made a ping pass and a push pass.
    static bool ping_pass() {
        the_room().last_ping = 0;
        return room_pass();
    }
};

// What the room sent its pages apart from its pushes of the room's state.
std::vector<std::pair<int32_t, std::string>> sent_but_pushes() {
    std::vector<std::pair<int32_t, std::string>> sent;
    for (const auto& entry : web_sent_texts()) {
        if (!entry.second.starts_with(R"({"t":"room",)")) {
            sent.push_back(entry);
        }
    }
    return sent;
}

uint32_t address(const char* dotted) {
    uint32_t a = 0;
    parse_ipv4(dotted, a);
    return a;
}

TEST_F(RoomLoop, PagesBecomeDevicesArePingedOnceAnsweredAndHearTheStop) {
    ASSERT_EQ(room_start(), -1);
    web_queue_event({kWebPageOpened, 5, "", address("192.168.4.7")});
    web_queue_event({kWebPageOpened, 6, "", address("192.168.4.8")});
    web_queue_event({kWebLogLine, 0, "GET /room from 192.168.4.7", 0});
    ASSERT_TRUE(ping_pass());
    ASSERT_EQ(the_room().devices.size(), 2u);
    const PortRoomDevice* page = room_device(1);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->web);
    EXPECT_EQ(page->connection, 5);
    EXPECT_EQ(page->ip, "192.168.4.7");
    EXPECT_EQ(room_device(2)->ip, "192.168.4.8");
    const std::string log = read_text(data_ / "vantrell_lan.log");
    EXPECT_NE(log.find("room: GET /room from 192.168.4.7\n"), std::string::npos) << log;
    // A page whose hello is unanswered is not pinged; one with a state is; a refused one is not.
    EXPECT_TRUE(sent_but_pushes().empty());
    the_room().devices[1].state = "joined";
    the_room().devices[2].state = "refused";
    ASSERT_TRUE(ping_pass());
    ASSERT_EQ(sent_but_pushes().size(), 1u);
    EXPECT_EQ(sent_but_pushes()[0], std::make_pair(5, room_bare_message("ping")));
    EXPECT_NE(room_device(1)->ping_sent_at, 0u);
    // A page's message is its device's; one from a connection no page has does nothing.
    web_queue_event({kWebPageText, 5, R"({"t":"race","race":"Aurelic"})", 0});
    web_queue_event({kWebPageText, 99, R"({"t":"race","race":"skor"})", 0});
    ASSERT_TRUE(room_pass());
    EXPECT_EQ(room_device(1)->race, "aurelic");
    EXPECT_EQ(the_room().devices.size(), 2u);

    // A page that closes is gone and removed in the same tick; a refused one stays, gone, in the map.
    web_queue_event({kWebPageClosed, 6, "", 0});
    web_queue_event({kWebPageOpened, 7, "", address("10.0.0.2")});
    the_room().devices[2].gone = true;
    ASSERT_TRUE(room_pass());
    EXPECT_EQ(room_device(2), nullptr);
    EXPECT_EQ(the_room().devices.count(2), 1u);
    ASSERT_NE(room_device(3), nullptr);
    EXPECT_EQ(room_device(3)->connection, 7);
    web_queue_event({kWebPageClosed, 7, "", 0});
    ASSERT_TRUE(room_pass());
    EXPECT_EQ(the_room().devices.count(3), 0u);

    // The stop: every device not gone hears it, a gone one does not.
    web_queue_event({kWebPageOpened, 8, "", address("10.0.0.5")});
    ASSERT_TRUE(room_pass());
    the_room().stop = true;
    EXPECT_FALSE(room_pass());
    const size_t before = sent_but_pushes().size();
    EXPECT_EQ(room_stop(), kRoomStopped);
    const std::vector<std::pair<int32_t, std::string>> all = sent_but_pushes();
    const std::vector<std::pair<int32_t, std::string>> closed(all.begin() + static_cast<long>(before),
                                                              all.end());
    const std::vector<std::pair<int32_t, std::string>> expected = {{5, room_bare_message("closed")},
                                                                   {8, room_bare_message("closed")}};
    EXPECT_EQ(closed, expected);
    EXPECT_NE(read_text(data_ / "vantrell_lan.log").find("room: stopped\n"), std::string::npos);
}

// A finder's query is answered from the room's start, before the room's clock has moved a second on.
TEST_F(RoomLoop, AFindersQueryIsAnsweredFromTheStart) {
    use_fake_clock();
    ASSERT_EQ(room_start(), -1);
    const std::vector<PortDiscoveryAnswer> answers =
        lan_test::ask_rooms({address("127.0.0.1")}, lan_port(), kDeadlineMs, [] { room_pass(); });
    ASSERT_EQ(answers.size(), 1u);
    const std::string body(answers.front().body.begin(), answers.front().body.end());
    EXPECT_NE(body.find(the_room().name), std::string::npos) << body;
}

TEST_F(RoomLoop, ALinkDeviceIsMadeByItsFirstMessageAndLeavesWhenItsConnectionCloses) {
    ASSERT_EQ(room_start(), -1);
    const int32_t client = net_connect(lan_test::loopback(), port_, 2000);
    ASSERT_GE(client, 0);
    // Connected but silent: pending, no device.
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().pending.size() == 1;
        },
        kDeadlineMs));
    EXPECT_TRUE(the_room().devices.empty());
    the_room().password     = "pw";
    const std::string hello = R"({"t":"hello","version":"Vantrell-v0.7.3-beta","sim":24,"password":"pw"})";
    net_send_frame(client, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().devices.size() == 1;
        },
        kDeadlineMs));
    EXPECT_TRUE(the_room().pending.empty());
    EXPECT_EQ(the_room().devices.begin()->second.ip, "127.0.0.1");
    // Its hello is answered in the pass that made it.
    const lan_test::Frame answer = lan_test::next_frame(client, kDeadlineMs);
    EXPECT_EQ(std::string(answer.payload.begin(), answer.payload.end()), R"({"t":"welcome","you":1})");
    // A link device is pinged whatever its state.
    ASSERT_TRUE(ping_pass());
    const lan_test::Frame ping = lan_test::next_frame(client, kDeadlineMs);
    EXPECT_EQ(std::string(ping.payload.begin(), ping.payload.end()), room_bare_message("ping"));
    net_close(client);
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().devices.empty();
        },
        kDeadlineMs));
    EXPECT_EQ(room_stop(), kRoomStopped);
}

// A device of the room as admission would have left it.
PortRoomDevice& put_device(uint32_t id, int32_t connection, bool web, const char* name, const char* state) {
    PortRoomDevice& device = the_room().devices[id];
    device.id              = id;
    device.connection      = connection;
    device.web             = web;
    device.name            = name;
    device.state           = state;
    the_room().next_device = std::max(the_room().next_device, id + 1);
    return device;
}

std::vector<std::string> entry_texts(const char* kind) {
    std::vector<std::string> texts;
    for (const PortRoomLogEntry& entry : the_room().log) {
        if (entry.kind == kind) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

TEST_F(RoomLoop, ALeavingPlayerIsLoggedWithItsReasonAndTheRoomsOwnCopiesAreNot) {
    ASSERT_EQ(room_start(), -1);
    struct Case {
        const char* name;
        const char* state;
        bool        host_copy, stream_seat;
        const char* reason;
        const char* logged;  // null: no entry
    };
    const Case cases[] = {
        {"Ann", "joined", false, false, "", "Ann left the room."},
        {"Bo", "lobby", false, false, "removed by the host", "Bo left the room: removed by the host"},
        {"Cy", "", false, false, "", nullptr},           // its hello never answered
        {"Dee", "refused", false, false, "", nullptr},   // never in
        {"Host", "watching", true, false, "", nullptr},  // the room's own copies
        {"Seat", "joined", false, true, "", nullptr},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        the_room().log.clear();
        PortRoomDevice& device = put_device(id, 40 + static_cast<int32_t>(id), true, c.name, c.state);
        device.host_copy       = c.host_copy;
        device.stream_seat     = c.stream_seat;
        device.files_token     = std::string("token-") + c.name;
        web_add_files_token(device.files_token);
        the_room().changed = false;
        room_device_leaves(device, c.reason);
        EXPECT_TRUE(device.gone) << c.name;
        EXPECT_EQ(device.connection, -1) << c.name;
        EXPECT_TRUE(the_room().changed) << c.name;
        EXPECT_EQ(web_files_tokens().count(device.files_token), 0u) << c.name;
        if (c.logged == nullptr) {
            EXPECT_TRUE(entry_texts("leave").empty()) << c.name;
        } else {
            ASSERT_EQ(entry_texts("leave"), std::vector<std::string>{c.logged}) << c.name;
            EXPECT_EQ(the_room().log.back().devices, std::vector<uint32_t>{id});
            EXPECT_NE(read_text(data_ / "vantrell_lan.log").find(std::string("room: ") + c.logged + "\n"),
                      std::string::npos);
        }
        // A second leave of a gone device changes nothing.
        the_room().log.clear();
        room_device_leaves(device, "again");
        EXPECT_TRUE(the_room().log.empty()) << c.name;
        ++id;
    }
    // All gone at the tick's end but the refused one, which stays until its owner is admitted again.
    ASSERT_TRUE(room_pass());
    ASSERT_EQ(the_room().devices.size(), 1u);
    EXPECT_EQ(the_room().devices.begin()->second.name, "Dee");
    EXPECT_EQ(room_stop(), kRoomStopped);
}

TEST_F(RoomLoop, ALinkPlayerWhoseConnectionClosesLeavesAndItsFeedBlocksAreNoMessages) {
    ASSERT_EQ(room_start(), -1);
    const int32_t client = net_connect(lan_test::loopback(), port_, 2000);
    ASSERT_GE(client, 0);
    const std::string hello = R"({"t":"hello","name":"Rook"})";
    net_send_frame(client, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().devices.size() == 1;
        },
        kDeadlineMs));
    PortRoomDevice& device = the_room().devices.begin()->second;
    device.name            = "Rook";
    device.state           = "joined";
    // A feed block and then a message: only the message reaches the dispatcher, and the device stays.
    const std::string block = R"({"t":"race","race":"skor"})";
    net_send_frame(client, kRoomFeedFrame, reinterpret_cast<const uint8_t*>(block.data()), block.size());
    const std::string status = R"({"t":"status","frame":7})";
    net_send_frame(client, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(status.data()), status.size());
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().devices.begin()->second.frame == 7;
        },
        kDeadlineMs));
    EXPECT_EQ(the_room().devices.begin()->second.race, "random");
    ASSERT_EQ(the_room().devices.size(), 1u);
    EXPECT_FALSE(the_room().devices.begin()->second.gone);

    net_close(client);
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().devices.empty();
        },
        kDeadlineMs));
    EXPECT_EQ(entry_texts("leave"), std::vector<std::string>{"Rook left the room."});
    EXPECT_EQ(room_stop(), kRoomStopped);
}

TEST_F(RoomLoop, TheConsoleIsGoneWhenItsLastCopyLeavesAndTheRoomStopsAMinuteLater) {
    ASSERT_EQ(room_start(), -1);
    the_room().console_was_in = true;
    PortRoomDevice& first     = put_device(1, 21, true, "Host", "joined");
    PortRoomDevice& second    = put_device(2, 22, true, "Host", "joined");
    first.admin = second.admin = true;
    room_device_leaves(first, "");
    EXPECT_EQ(the_room().console_left_at, 0u) << "another console is still in";
    const uint64_t before = plat::tick_count_ms();
    room_device_leaves(second, "");
    EXPECT_GE(the_room().console_left_at, before);
    EXPECT_TRUE(entry_texts("leave").empty()) << "a console's leave is no player's";
    EXPECT_NE(read_text(data_ / "vantrell_lan.log").find("room: the console has gone\n"), std::string::npos);
    EXPECT_TRUE(room_pass());
    the_room().console_left_at -= std::min(the_room().console_left_at, uint64_t{60001});
    EXPECT_FALSE(room_pass());
    EXPECT_EQ(room_stop(), kRoomStopped);
}

TEST_F(RoomLoop, TheStopEndsEveryMatchBeingPlayedAndItsPlayersAreBackInTheRoom) {
    ASSERT_EQ(room_start(), -1);
    // One device in each match; only a player of a match being played is let go.
    struct Case {
        uint32_t    number;
        const char* state;
        const char* result;
        const char* device_state;
        const char* state_after;
        const char* result_after;
        bool        let_go;
    };
    const Case cases[] = {
        {1, "lobby", "", "lobby", "lobby", "", false},
        {2, "starting", "", "playing", "ended", "the server stopped", true},
        {3, "live", "", "playing", "ended", "the server stopped", true},
        {4, "ended", "the host ended it", "watching", "ended", "the host ended it", false},
    };
    for (const Case& c : cases) {
        PortRoomMatch& match   = the_room().matches[c.number];
        match.number           = c.number;
        match.name             = "Match " + std::to_string(c.number);
        match.state            = c.state;
        match.result           = c.result;
        PortRoomDevice& device = put_device(c.number, -1, true, "P", c.device_state);
        device.match           = c.number;
        device.ready           = true;
        device.frame           = 90;
    }
    const size_t before = web_sent_texts().size();
    EXPECT_EQ(room_stop(), kRoomStopped);
    for (const Case& c : cases) {
        const PortRoomMatch& match = the_room().matches[c.number];
        EXPECT_EQ(match.state, c.state_after) << c.number;
        EXPECT_EQ(match.result, c.result_after) << c.number;
        EXPECT_EQ(match.ended_at != 0, c.let_go) << c.number;
        const PortRoomDevice& device = the_room().devices[c.number];
        EXPECT_EQ(device.state, c.let_go ? "joined" : c.device_state) << c.number;
        EXPECT_EQ(device.match, c.let_go ? 0u : c.number) << c.number;
        EXPECT_EQ(device.ready, !c.let_go) << c.number;
        EXPECT_EQ(device.frame, c.let_go ? 0 : 90) << c.number;
    }
    const std::vector<std::string> ends = {"Match 2: the server stopped", "Match 3: the server stopped"};
    EXPECT_EQ(entry_texts("end"), ends);
    // Every device hears the close, after the matches ended.
    EXPECT_EQ(web_sent_texts().size() - before, 4u);
}

TEST_F(RoomLoop, AMatchEndsOnceAndWithoutAReasonItsEntrySaysItEnded) {
    PortRoomMatch& match = the_room().matches[7];
    match.number         = 7;
    match.name           = "Ridge";
    match.state          = "live";
    room_end_match(match, "");
    EXPECT_EQ(match.state, "ended");
    EXPECT_EQ(entry_texts("end"), std::vector<std::string>{"Ridge ended."});
    room_end_match(match, "the host ended it");
    EXPECT_EQ(match.result, "");
    EXPECT_EQ(entry_texts("end").size(), 1u);
    // A lobby's end only lets its players go: its state and result stay.
    match.state            = "lobby";
    PortRoomDevice& player = put_device(1, -1, true, "P", "playing");
    player.match           = 7;
    room_end_match(match, "why");
    EXPECT_EQ(match.state, "lobby");
    EXPECT_EQ(match.result, "");
    EXPECT_EQ(player.state, "joined");
    EXPECT_EQ(player.match, 0u);
}

TEST_F(RoomLoop, TheLoopEndsOnAStopAfterTheLastMatchAndWhenTheConsoleIsGoneAMinute) {
    ASSERT_EQ(room_start(), -1);
    EXPECT_TRUE(room_pass());
    // Asked to stop after the last match: a live one holds the room, none lets it go in the same pass.
    the_room().stop_after_last   = true;
    the_room().matches[1].number = 1;
    the_room().matches[1].state  = "live";
    EXPECT_TRUE(room_pass());
    the_room().matches[1].state = "ended";
    EXPECT_FALSE(room_pass());
    the_room().matches.clear();
    EXPECT_FALSE(room_pass());
    the_room().stop_after_last = false;
    // The console left: a minute later the room stops, not before.
    the_room().console_was_in  = true;
    the_room().console_left_at = plat::tick_count_ms() - 30000;
    EXPECT_TRUE(room_pass());
    the_room().console_left_at = plat::tick_count_ms() - 60001;
    EXPECT_FALSE(room_pass());
    EXPECT_NE(read_text(data_ / "vantrell_lan.log")
                  .find("room: the console has been gone a minute; the room stops\n"),
              std::string::npos);
    EXPECT_EQ(room_stop(), kRoomStopped);
}

TEST_F(RoomLoop, TheRoomLogKeepsItsLast400Entries) {
    for (int i = 0; i < 405; ++i) {
        room_log("info", "entry " + std::to_string(i), {static_cast<uint32_t>(i)});
    }
    ASSERT_EQ(the_room().log.size(), 400u);
    EXPECT_EQ(the_room().log.front().text, "entry 5");
    EXPECT_EQ(the_room().log.back().devices, std::vector<uint32_t>{404});
    EXPECT_TRUE(the_room().changed);
    EXPECT_NE(read_text(data_ / "vantrell_lan.log").find("room: entry 404\n"), std::string::npos);
}

TEST_F(RoomLoop, TheFullPushIsDueAfterAChangeAt150MsAndOtherwiseEverySecond) {
    PortRoom room;
    room.last_push = 10000;
    struct Case {
        bool     changed;
        uint64_t now;
        bool     due;
    };
    const Case cases[] = {
        {true, 10149, false},  {true, 10150, true},  {false, 10150, false},
        {false, 10999, false}, {false, 11000, true},
    };
    for (const Case& c : cases) {
        room.changed = c.changed;
        EXPECT_EQ(room_push_due(room, c.now), c.due) << c.changed << " " << c.now;
    }
}

TEST_F(RoomLoop, TheLoadIsTheBusyShareBetweenTwoReadingsAndTheMemoryInUse) {
    const std::string meminfo =
        "MemTotal:        8388608 kB\nMemFree:  100 kB\nMemAvailable:    2097152 kB\n";
    PortRoomLoad load;
    // user nice system idle iowait irq softirq steal guest guest_nice
    room_load_from(load, "cpu  100 0 100 700 100 0 0 0 50 0\ncpu0 1 2 3 4\n", meminfo);
    EXPECT_EQ(load.busy_percent, 0.0);  // one reading gives no share yet
    EXPECT_EQ(load.memory_total, 8192.0);
    EXPECT_EQ(load.memory_used, 6144.0);
    // 800 more ticks, 500 of them idle (idle and iowait): 37.5 % busy.
    room_load_from(load, "cpu  300 0 200 1100 200 0 0 0 0 0\n", meminfo);
    EXPECT_DOUBLE_EQ(load.busy_percent, 37.5);
    // A reading with no time passed keeps the share; one that does not read keeps everything.
    room_load_from(load, "cpu  300 0 200 1100 200 0 0 0 0 0\n", meminfo);
    EXPECT_DOUBLE_EQ(load.busy_percent, 37.5);
    room_load_from(load, "intr 5\n", "nothing\n");
    EXPECT_DOUBLE_EQ(load.busy_percent, 37.5);
    EXPECT_EQ(load.memory_total, 8192.0);
    // The system's own files read.
    room_measure_load();
    EXPECT_GT(the_room().load.memory_total, 0.0);
    EXPECT_TRUE(the_room().load.have_reading);
}

}  // namespace

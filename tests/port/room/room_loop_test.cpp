// The room's loop in this process: its devices from pages and links, the pings, the stop's "closed", the
// loop's ends, the room log's length, the push's pace and the load.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/process.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"
#include "port/svc/svc_pages.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

using test_support::file_text;

// How long a test waits for the room on a loaded machine before it counts as failed.
constexpr int32_t kDeadlineMs = 30000;

class RoomLoop : public ::testing::Test {
protected:
    void SetUp() override {
        room_reset();
        page_server_forget();
        plat::forget_stop_signal();
        port_ = std::to_string(lan_test::free_port());
        ::setenv("VANTRELL_LAN_PORT", port_.c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
    }
    void TearDown() override {
        room_reset();
        page_server_forget();
        net_shutdown();
        ::unsetenv("VANTRELL_LAN_PORT");
        ::unsetenv("VANTRELL_LAN_BIND");
    }
    // A pass, made a ping pass and a push pass.
    static bool ping_pass() {
        the_room().last_ping = 0;
        return room_pass();
    }

    test_support::TestDataFolder data_;
    std::string                  port_;
};

uint32_t address(const char* dotted) {
    uint32_t a = 0;
    parse_ipv4(dotted, a);
    return a;
}

TEST_F(RoomLoop, PagesBecomeDevicesArePingedOnceAnsweredAndHearTheStop) {
    ASSERT_EQ(room_start(), -1);
    page_server_queue_event({kPageOpened, 5, "", address("192.168.4.7")});
    page_server_queue_event({kPageOpened, 6, "", address("192.168.4.8")});
    page_server_queue_event({kPageMessage, 5, R"({"t":"hello"})", 0});
    page_server_queue_event({kPageMessage, 99, R"({"t":"hello"})", 0});  // no such page: nothing
    page_server_queue_event({kPageLogLine, 0, "GET /room from 192.168.4.7", 0});
    ASSERT_TRUE(ping_pass());
    ASSERT_EQ(the_room().devices.size(), 2u);
    const PortRoomDevice* page = room_device(1);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->web);
    EXPECT_EQ(page->connection, 5);
    EXPECT_EQ(page->ip, "192.168.4.7");
    EXPECT_EQ(room_device(2)->ip, "192.168.4.8");
    const std::string log = file_text(data_ / "vantrell_lan.log");
    EXPECT_NE(log.find("room: device 1 sent \"hello\""), std::string::npos) << log;
    EXPECT_EQ(log.find("device 2 sent"), std::string::npos) << log;
    EXPECT_NE(log.find("room: GET /room from 192.168.4.7\n"), std::string::npos) << log;
    // A page whose hello is unanswered is not pinged; one with a state is; a refused one is not.
    EXPECT_TRUE(page_server_sent_texts().empty());
    the_room().devices[1].state = "joined";
    the_room().devices[2].state = "refused";
    ASSERT_TRUE(ping_pass());
    ASSERT_EQ(page_server_sent_texts().size(), 1u);
    EXPECT_EQ(page_server_sent_texts()[0], std::make_pair(5, room_bare_message("ping")));
    EXPECT_NE(room_device(1)->ping_sent_at, 0u);

    // A page that closes is gone and removed in the same tick; a refused one stays, gone, in the map.
    page_server_queue_event({kPageClosed, 6, "", 0});
    page_server_queue_event({kPageOpened, 7, "", address("10.0.0.2")});
    the_room().devices[2].gone = true;
    ASSERT_TRUE(room_pass());
    EXPECT_EQ(room_device(2), nullptr);
    EXPECT_EQ(the_room().devices.count(2), 1u);
    ASSERT_NE(room_device(3), nullptr);
    EXPECT_EQ(room_device(3)->connection, 7);
    page_server_queue_event({kPageClosed, 7, "", 0});
    ASSERT_TRUE(room_pass());
    EXPECT_EQ(the_room().devices.count(3), 0u);

    // The stop: every device not gone hears it, a gone one does not.
    page_server_queue_event({kPageOpened, 8, "", address("10.0.0.5")});
    ASSERT_TRUE(room_pass());
    the_room().stop = true;
    EXPECT_FALSE(room_pass());
    const size_t before = page_server_sent_texts().size();
    EXPECT_EQ(room_stop(), kRoomStopped);
    const std::vector<std::pair<int32_t, std::string>> closed(
        page_server_sent_texts().begin() + static_cast<long>(before), page_server_sent_texts().end());
    const std::vector<std::pair<int32_t, std::string>> expected = {{5, room_bare_message("closed")},
                                                                   {8, room_bare_message("closed")}};
    EXPECT_EQ(closed, expected);
    EXPECT_NE(file_text(data_ / "vantrell_lan.log").find("room: stopped\n"), std::string::npos);
}

TEST_F(RoomLoop, ALinkDeviceIsMadeByItsFirstMessageAndLeavesWhenItsConnectionCloses) {
    ASSERT_EQ(room_start(), -1);
    const int32_t client = net_connect(lan_test::loopback(), static_cast<uint16_t>(std::stoi(port_)), 2000);
    ASSERT_GE(client, 0);
    // Connected but silent: pending, no device.
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().pending.size() == 1;
        },
        kDeadlineMs));
    EXPECT_TRUE(the_room().devices.empty());
    const std::string hello = room_bare_message("hello");
    net_send_frame(client, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return the_room().devices.size() == 1;
        },
        kDeadlineMs));
    EXPECT_TRUE(the_room().pending.empty());
    EXPECT_EQ(the_room().devices.begin()->second.ip, "127.0.0.1");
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

TEST_F(RoomLoop, TheLoopEndsOnAStopAfterTheLastMatchAndWhenTheConsoleIsGoneAMinute) {
    ASSERT_EQ(room_start(), -1);
    EXPECT_TRUE(room_pass());
    // Asked to stop after the last match: a live one holds the room, none lets it go in the same pass.
    the_room().stop_after_last = true;
    the_room().matches[1]      = PortRoomMatch{1, "live"};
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
    EXPECT_NE(file_text(data_ / "vantrell_lan.log")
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
    EXPECT_NE(file_text(data_ / "vantrell_lan.log").find("room: entry 404\n"), std::string::npos);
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

// The room server started from the multiplayer screen as a real `--room` child of this program on a
// loopback port of the test's own: H starts it and this copy becomes its console, a later copy takes the
// room back and sees its end, and a port that another program holds ends the room with its toast.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sockets.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_server.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/process_signal.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;

constexpr int32_t kLimitMs = 20000;

class LanFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { lan_layout(); }
};

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class LanServerRoom : public ::testing::Test {
protected:
    void SetUp() override {
        net_startup();
        port_ = lan_test::free_port();
        ::setenv("VANTRELL_LAN_PORT", std::to_string(port_).c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        ::unsetenv("VANTRELL_LAN_KEY");
        copy();
    }
    void TearDown() override {
        seat_leave();
        // The room's closing, heard by the seat, is no notice for the next test.
        seat_take_notices();
        if (room_ > 0) {
            test_support::signal_child(room_, SIGKILL);
            ::waitpid(room_, nullptr, 0);
        }
        test_support::put_away_lan_screen();
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
        ::unsetenv("VANTRELL_LAN_PORT");
        ::unsetenv("VANTRELL_LAN_BIND");
    }
    // A copy of the program at its start: the screen over the real seat, the room server this program.
    void copy() {
        PortLanCalls calls;
        calls.data_option = data_.path();
        test_support::start_lan_screen(calls);
        set_ui_click_clock(nullptr);
        lan_set_server_program(VANTRELL_PROGRAM);
        lan_open();
    }
    // Frames of the screen, polling the seat, until the condition holds or the limit passes.
    template <class Condition>
    bool frames_until(Condition done) {
        const uint64_t until = plat::tick_count_ms() + kLimitMs;
        while (!done()) {
            if (plat::tick_count_ms() > until) {
                return false;
            }
            lan_poll();
            frames_.frame();
            net_wait(5);
        }
        return true;
    }
    std::string claim() const { return data_ / "lan_room.json"; }

    test_support::TestDataFolder data_;
    LanFrames                    frames_;
    uint16_t                     port_ = 0;
    pid_t                        room_ = 0;
};

TEST_F(LanServerRoom, HStartsTheRoomThisCopyConsolesAndALaterCopyTakesItBackAndSeesItEnd) {
    frames_.frame();
    frames_.key('H');
    room_ = lan_screen().serverProcess.pid;
    ASSERT_GT(room_, 0) << lan_seat.log;
    EXPECT_EQ(lan_screen().view, kLanConsole);
    ASSERT_TRUE(frames_until([] { return seat_is_admin(); })) << lan_seat.log;
    EXPECT_TRUE(plat::file_exists(claim()));
    EXPECT_EQ(count_of(lan_seat.log, "lan: the console is in its room"), 1u);
    EXPECT_EQ(lan_screen().view, kLanConsole);
    // The room's own password, as its console is told it, is kept for the next start.
    EXPECT_TRUE(frames_until([] { return !lan_screen().roomPassword.empty(); }));

    // This copy closes; the room runs on.
    seat_leave();
    lan_server_forget();
    copy();
    ASSERT_TRUE(frames_until([] { return seat_is_admin(); })) << lan_seat.log;
    ASSERT_FALSE(lan_screen().toasts.empty());
    EXPECT_EQ(lan_screen().toasts.front().title, "Your room is still open");
    EXPECT_EQ(lan_screen().serverProcess.pid, room_);
    EXPECT_FALSE(lan_screen().serverProcess.parent);
    EXPECT_EQ(count_of(lan_seat.log, "lan: took back the room's server"), 1u);
    EXPECT_EQ(count_of(lan_seat.log, "lan: the console is in its room"), 1u);

    test_support::signal_child(room_, SIGTERM);
    ASSERT_TRUE(frames_until([] { return !lan_server_running(); }));
    EXPECT_EQ(count_of(lan_seat.log, "lan: the room's server ended (unknown)"), 1u);
    int status = 0;
    ASSERT_EQ(::waitpid(room_, &status, 0), room_);
    room_ = 0;
}

// A room told to listen on another address than loopback (VANTRELL_LAN_BIND) is still its console's: the
// console connects where the room listens.
TEST_F(LanServerRoom, HStartsARoomBoundToAnotherAddressAndTheConsoleIsInIt) {
    ::setenv("VANTRELL_LAN_BIND", "127.0.0.2", 1);
    frames_.frame();
    frames_.key('H');
    room_ = lan_screen().serverProcess.pid;
    ASSERT_GT(room_, 0) << lan_seat.log;
    ASSERT_TRUE(frames_until([] { return seat_is_admin(); })) << lan_seat.log;
    EXPECT_EQ(seat_room_address(), "127.0.0.2");
    EXPECT_EQ(count_of(lan_seat.log, "lan: the console is in its room"), 1u);
    test_support::signal_child(room_, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(room_, &status, 0), room_);
    room_ = 0;
}

TEST_F(LanServerRoom, APortAnotherProgramHoldsEndsTheRoomWithItsToast) {
    plat::Socket holder = plat::socket_open_tcp();
    ASSERT_TRUE(plat::socket_bind(holder, lan_test::loopback(), port_));
    ASSERT_TRUE(plat::socket_listen(holder, 1));
    frames_.frame();
    frames_.key('H');
    ASSERT_GT(lan_screen().serverProcess.pid, 0);
    EXPECT_TRUE(frames_until([] { return !lan_server_running(); }));
    plat::socket_close(holder);
    EXPECT_NE(lan_seat.log.find("lan: the room's server ended (2)"), std::string::npos) << lan_seat.log;
    ASSERT_FALSE(lan_screen().toasts.empty());
    EXPECT_EQ(lan_screen().toasts.back().text,
              "Another room or game on this machine has its port. Close it, then start the server.");
}

}  // namespace

// The room run in the test's process: a fresh room on a loopback port of its own, in a data folder of its
// own, with the room's clock the test's when it asks; everything put back at the end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"

namespace room_stage {

// How long a test waits for the room on a loaded machine before it counts as failed.
constexpr int32_t kDeadlineMs = 30000;

inline uint64_t& fake_now() {
    static uint64_t now = 0;
    return now;
}
inline uint64_t read_fake_now() {
    return fake_now();
}

class RoomStage : public ::testing::Test {
protected:
    void SetUp() override {
        room_reset();
        web_reset(true);
        plat::forget_stop_signal();
        port_                  = lan_test::free_port();
        const std::string port = std::to_string(port_);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        // The room's web server listens too: on a port of its own, so that rooms in other tests do not meet.
        uint16_t web = 0;
        do {
            web = lan_test::free_port();
        } while (web == port_);
        ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(web).c_str(), 1);
    }
    void TearDown() override {
        room_set_clock(nullptr);
        room_reset();
        web_reset(true);
        net_shutdown();
        ::unsetenv("VANTRELL_LAN_PORT");
        ::unsetenv("VANTRELL_LAN_BIND");
        ::unsetenv("VANTRELL_LAN_WEB_PORT");
    }
    // The room's clock the test's, at 100 s.
    static void use_fake_clock() {
        fake_now() = 100000;
        room_set_clock(&read_fake_now);
    }

    test_support::TestDataFolder data_;
    uint16_t                     port_ = 0;
};

}  // namespace room_stage

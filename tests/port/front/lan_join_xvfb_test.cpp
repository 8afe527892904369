// The real program's host console under Xvfb (VANTRELL_FRONT_OPEN=lanhost, its own room server on a port of
// the test's, its stored direction the rack): the join card's code in a capture of the window reads back
// through zbarimg as the room's page address the room reports, that address answers with the room's page,
// and the rack lists three scripted copies in two groups, two in the room and one refused by its version.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "tests/port/front/lan_laid_out.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/front/lan_shown.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"

namespace {

// Where an element of the host console lies in a window of w x h over that room state: the screen laid out
// here as the program lays it out, over a seat of the test's as the room's admin.
PortLayoutBox console_box(int w, int h, const PortJson& room, const char* name) {
    const test_support::Laid laid = test_support::screen_laid_out(w, h, room,
                                                                  [] {
                                                                      test_support::lan_room.set_admin(true);
                                                                      lan_show_console();
                                                                  },
                                                                  {{name, 0}});
    EXPECT_TRUE(laid.found[0]) << name;
    return laid.boxes[0];
}

class LanJoinShown : public test_support::LanShownTest {
protected:
    LanJoinShown() : LanShownTest("1920x1080x24") {}
    void SetUp() override {
        LanShownTest::SetUp();
        web_port_ = lan_test::free_port();
    }
    void TearDown() override {
        for (int32_t& link : links_) {
            net_close(link);
        }
        ShownProgramTest::TearDown();
        close_console();
        if (hosted_room_.pid > 0) {
            test_support::signal_marked(hosted_room_, SIGKILL);
        }
        end_network();
    }

    void send(int32_t link, const std::string& text) {
        net_send_frame(link, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // A click of the left button at a place of the program's window.
    void click_at(int x, int y) {
        const std::string window = test_support::shell_line(
            "DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        ASSERT_FALSE(window.empty());
        xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                " click 1");
    }
    // A scripted copy joins with its hello: its own link, kept until the test ends.
    void join(const std::string& name, const std::string& version, const std::string& password) {
        const int32_t link = net_connect(lan_test::loopback(), port_, 5000);
        ASSERT_GE(link, 0);
        links_.push_back(link);
        send(link, R"({"t":"hello","name":")" + name + R"(","machine":")" + name +
                       R"(-box","os":"Debian","arch":"x86_64","kind":"linux","route":"install","version":")" +
                       version + R"(","sim":)" + std::to_string(kSeatSimRevision) + R"(,"password":")" +
                       password + "\"}");
    }

    std::vector<int32_t> links_;
};

TEST_F(LanJoinShown, TheHostConsolesJoinCardCodeReadsAsTheRoomsPageAndTheRackGroupsItsCopies) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("zbarimg (zbar-tools) is not installed");
    }
    test_support::pin_lavapipe();
    // The room's stored settings choose the rack, which the console takes on entering its view.
    std::ofstream(data_ + "lanroom.json") << R"({"name":"Rack Night","password":true,"dir":"rack"})";
    // The key lets the test's own console read the room's state.
    ASSERT_NO_FATAL_FAILURE(start_hosting_program(web_port_, true));
    ASSERT_NO_FATAL_FAILURE(wait_for_hosted_room(kShowLimitMs));
    ASSERT_NO_FATAL_FAILURE(hello_as_console("Watcher"));
    const PortJson    room     = next_of("room");
    const std::string password = json_string_or(json_member(room, "passwordText"), "");
    const std::string address  = json_string_or(json_member(room, "address"), "");
    const int32_t     web      = json_int32_or(json_member(room, "web"), 0);
    ASSERT_FALSE(password.empty());
    ASSERT_EQ(web, web_port_);
    uint32_t parsed = 0;
    ASSERT_TRUE(parse_ipv4(address.c_str(), parsed)) << address;
    // The room counts this machine's memory about once a second: a later state carries it.
    ASSERT_TRUE(wait_until(
        [&] { return json_number_or(json_member(json_member(next_of("room"), "load"), "memTotal"), 0) > 0; },
        kStepLimitMs));

    // Two copies in the room and one refused by its version: two groups of the rack.
    ASSERT_NO_FATAL_FAILURE(join("Oriel", kSeatVersion, password));
    ASSERT_NO_FATAL_FAILURE(join("Tam", kSeatVersion, password));
    ASSERT_NO_FATAL_FAILURE(join("Wick", "Vantrell-v0.7.1", password));
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: the rack shows 2 groups, 3 rows") != std::string::npos; },
        kStepLimitMs))
        << said();

    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const std::string picture = test_support::test_output_path("lan-join-card-and-rack.png");
    const uint64_t    settled = plat::tick_count_ms() + 1500;  // the screen's entrance and the new rows
    ASSERT_TRUE(wait_for_capture(
        "the join card and the rack", picture, 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= settled && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const std::vector<uint8_t> read =
        test_support::command_output("zbarimg -q --raw -Sbinary '" + picture + "'");
    const std::string page = "http://" + address + ":" + std::to_string(web);
    ASSERT_EQ(std::string(read.begin(), read.end()), page);
    // The address the code carries is the room's page.
    const std::vector<uint8_t> answer =
        test_support::command_output("curl -s -o /dev/null -w '%{http_code}' --max-time 20 '" + page + "'");
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "200");

    // Show reveals the password the room reports; New asks, and its first answer has the room choose a new
    // one, which the row shows.
    const PortLayoutBox         row   = console_box(w, h, room, "lnjoinpw");
    const PortLayoutBox         code  = console_box(w, h, room, "lnjoinqr");
    const PortLayoutBox         show  = console_box(w, h, room, "lnpwshow");
    const PortLayoutBox         renew = console_box(w, h, room, "lnpwnew");
    const test_support::Picture hidden =
        capture(test_support::test_output_path("lan-join-password-hidden.png"));
    click_at(static_cast<int>(show.x + show.w / 2), static_cast<int>(show.y + show.h / 2));
    ASSERT_TRUE(wait_for_capture(
        "the password shown", test_support::test_output_path("lan-join-password-shown.png"), 30,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::pixels_changed(p, hidden, row) > 40;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const test_support::Picture shown =
        capture(test_support::test_output_path("lan-join-password-shown.png"));
    const auto asked = [&] {
        return front_log().find("lan: asks password: A New Password?") != std::string::npos;
    };
    for (int i = 0; i < 3 && !asked() && !ended(); ++i) {
        click_at(static_cast<int>(renew.x + renew.w / 2), static_cast<int>(renew.y + renew.h / 2));
        wait_until(asked, 10000);
    }
    ASSERT_TRUE(asked()) << said();
    std::string renewed;
    for (int i = 0; i < 3 && renewed.empty() && !ended(); ++i) {
        key("n");
        const uint64_t until = plat::tick_count_ms() + 10000;
        while (renewed.empty() && plat::tick_count_ms() < until) {
            const std::string now = json_string_or(json_member(next_of("room"), "passwordText"), "");
            if (!now.empty() && now != password) {
                renewed = now;
            }
        }
    }
    ASSERT_FALSE(renewed.empty()) << said();
    ASSERT_TRUE(wait_for_capture(
        "the new password shown", test_support::test_output_path("lan-join-password-new.png"), 30,
        [&](const test_support::Picture& p) {
            // The code's box as it was before the question: the question's scrim, which dims the row too,
            // has gone.
            return p.w == w && test_support::pixels_changed(p, shown, code) < 20 &&
                   test_support::pixels_changed(p, shown, row) > 40;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_EQ(count_of(front_log(), "lan: asks password: "), 1u) << front_log();
}

}  // namespace

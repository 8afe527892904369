// The room's page answering its seat in a real browser: `vantrell --room` inside a network namespace of the
// test's with a veth pair, listening on every address with its page on 7117, its own copies on the demo
// install; Debian's headless Chromium opens the page at the room's LAN address and joins; the test's console
// on this machine seats the page in a match with a computer and starts it. The room starts the page's stream
// seat (the program itself with --lan-stream) and passes the seat's offer to the page and the page's answer
// back; the page's peer connects, its video shows the game's pictures, and the seat's figures reach the
// room, which shows them on the page's device.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/room/port_room_messages.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/headless_browser.h"
#include "tests/port/room/room_child.h"
#include "tests/port/seat/quick_end_map.h"
#include "tests/port/start/room_console.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/clock_wait.h"
#include "tests/support/installed_program.h"
#include "tests/support/network_namespace.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_map.h"

namespace {

using test_support::read_text;

constexpr const char* kPassword = "ember-gate-40";
constexpr uint16_t    kWebPort  = 7117;

using test_support::wait_for;

// The page's video drawn on a canvas: "WxH mean brightest hash" of its pixels, the mean being their BT.601
// luma (16 for black), or "" before it has a picture.
constexpr const char* kVideoGrab = R"JS((() => {
  const v = el('stream');
  if (!v || !v.videoWidth || v.readyState < 2) return '';
  const c = document.createElement('canvas');
  c.width = v.videoWidth;
  c.height = v.videoHeight;
  const g = c.getContext('2d');
  g.drawImage(v, 0, 0);
  const d = g.getImageData(0, 0, c.width, c.height).data;
  let brightest = 0, hash = 0, luma = 0;
  for (let i = 0; i < d.length; i += 4) {
    const y = d[i] + d[i + 1] + d[i + 2];
    if (y > brightest) brightest = y;
    hash = (hash * 31 + y) % 1000000007;
    luma += 16 + (65.481 * d[i] + 128.553 * d[i + 1] + 24.966 * d[i + 2]) / 255;
  }
  return c.width + 'x' + c.height + ' ' + (luma / (c.width * c.height)).toFixed(1) + ' ' + brightest + ' ' + hash;
})())JS";

// The frames the page's video receiver has decoded, as text.
constexpr const char* kVideoDecoded = R"JS((async () => {
  let decoded = 0;
  if (player.pc) {
    (await player.pc.getStats()).forEach((r) => {
      if (r.type === 'inbound-rtp' && r.kind === 'video') decoded = r.framesDecoded;
    });
  }
  return String(decoded);
})())JS";

// What the page's video element has and what its peer took in, for a failure's message.
constexpr const char* kVideoState = R"JS((async () => {
  const v = el('stream');
  let decoded = 'no stats';
  if (player.pc) {
    const seen = [];
    (await player.pc.getStats()).forEach((r) => {
      if (r.type === 'inbound-rtp') {
        seen.push(r.kind + ' packets ' + r.packetsReceived + (r.kind === 'video' ? ' decoded ' + r.framesDecoded : ''));
      } else if (r.type === 'transport') {
        seen.push('transport ' + r.dtlsState + ' bytes in ' + r.bytesReceived);
      }
    });
    decoded = seen.join(', ');
  }
  const video = (sdp) => (sdp || '').split('\r\n').filter((l) => /^(m=video|a=rtpmap|a=fmtp|a=sendonly|a=recvonly|a=inactive)/.test(l)).join(' / ');
  return [decoded, 'answer: ' + (player.pc ? video(player.pc.localDescription.sdp) : ''), 'ready ' + v.readyState, v.videoWidth + 'x' + v.videoHeight, v.paused ? 'paused' : 'playing',
          'hidden ' + v.hidden, 'tracks ' + (v.srcObject ? v.srcObject.getTracks().map((t) => t.kind + ':' +
          t.readyState + (t.muted ? ':muted' : '')).join(',') : 'none')].join(' ');
})())JS";

class RoomPageStream : public test_support::InstalledProgramTest {
protected:
    void TearDown() override {
        if (console_ >= 0) {
            net_close(console_);
        }
        for (const pid_t pid : running_) {
            test_support::signal_child(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        net_shutdown();
    }

    std::string room_folder() const { return own_ / "room/"; }
    std::string room_log() const { return read_text(room_folder() + "vantrell_lan.log"); }
    // The page's seat keeps its logs in a folder of its own under the room's, named for the page's device.
    std::string seat_log() const {
        return read_text(room_folder() + "lan/seat" + std::to_string(page_device_) + "/vantrell_lan.log");
    }
    std::string said() const {
        return "\n--- the room's log\n" + room_log() + "\n--- its output\n" + read_text(own_ / "room.out") +
               "\n--- the seat's log\n" + seat_log();
    }
    void say(const std::string& text) const { room_console::say(console_, text); }
    // Reads the console's frames until the room's state satisfies the check or `seconds` have gone.
    bool hear_until(const std::function<bool(const PortJson&)>& done, int seconds) {
        return room_console::hear_until(console_, state_, done, seconds);
    }
    const PortJson* device_named(const std::string& name) const {
        return room_console::find_named(json_member(state_, "devices"), "name", name);
    }

    test_support::TempFolder own_;
    int32_t                  console_     = -1;
    uint32_t                 page_device_ = 0;
    std::vector<pid_t>       running_;
    PortJson                 state_;
};

TEST_F(RoomPageStream, ThePageInABrowserAnswersItsSeatThroughTheRoomAndTheSeatsFiguresReachItsDevice) {
    if (std::getenv(test_support::kNamespaceMark) == nullptr &&
        (std::system("command -v chromium >/dev/null 2>&1") != 0 ||
         std::system("command -v curl >/dev/null 2>&1") != 0 || ::access("/usr/sbin/ip", X_OK) != 0)) {
        SKIP_OR_FAIL_WITHOUT_TOOL("chromium, curl or ip (iproute2) is not installed");
    }
    test_support::run_in_network_namespace([&] {
        ASSERT_TRUE(test_support::add_veth_pair());
        net_startup();
        const uint16_t port = lan_test::free_port();
        ASSERT_TRUE(plat::create_directories(room_folder()));
        // No host copy: the page's seat and the computer are the match.
        ASSERT_TRUE(
            plat::write_file_atomic(room_folder() + "lanroom.json", R"({"name":"Fen Hall","copies":"Off"})"));
        running_.push_back(test_support::start_room_child({.folder   = room_folder(),
                                                           .out      = own_ / "room.out",
                                                           .port     = port,
                                                           .web_port = kWebPort,
                                                           .password = kPassword,
                                                           .game     = map(""),
                                                           .bind     = "0.0.0.0"}));
        ASSERT_TRUE(
            wait_for([&] { return room_log().find("room: The server started: ") != std::string::npos; }, 60))
            << said();
        console_ = net_connect(lan_test::loopback(), port, 5000);
        ASSERT_GE(console_, 0);
        say(std::string(
                R"({"t":"hello","name":"Host","version":"Vantrell-v0.7.3-beta","sim":24,"password":")") +
            kPassword + R"(","key":"k"})");

        // The page at the room's LAN address, joined through its form.
        const std::string           page = "http://10.77.0.1:" + std::to_string(kWebPort) + "/";
        web_client::HeadlessBrowser browser(
            own_ / "chromium", page,
            {"--autoplay-policy=no-user-gesture-required", "--disable-features=WebRtcHideLocalIpsWithMdns"});
        ASSERT_TRUE(browser.ready()) << browser.output();
        const auto evaluate = [&](const std::string& expression) { return browser.evaluate(expression); };
        ASSERT_TRUE(
            wait_for([&] { return evaluate("typeof el === 'function' ? 'ready' : ''") == "ready"; }, 60));
        evaluate(std::string("el('name').value = 'Nia'; el('password').value = '") + kPassword +
                 "'; el('join-form').requestSubmit(); 'sent'");
        ASSERT_TRUE(hear_until(
            [&](const PortJson&) {
                const PortJson* nia = device_named("Nia");
                return nia != nullptr && json_string_or(json_member(*nia, "state"), "") == "joined";
            },
            60))
            << said();
        page_device_ = static_cast<uint32_t>(json_number_or(json_member(*device_named("Nia"), "id"), 0));
        EXPECT_EQ(json_string_or(json_member(*device_named("Nia"), "route"), ""), "stream");
        EXPECT_EQ(evaluate("el('stream-status').textContent"),
                  "Sit in a match: when it starts, your game plays here.");

        // The console's match: the page and a computer on a map whose player loses at once.
        const std::string landing = own_ / "Quick Landing.kxm";
        std::string       error;
        ASSERT_TRUE(fixture::write_map_archive(landing, stream_test::quick_end_scenario(), {}, &error))
            << error;
        say(R"({"t":"newmatch","name":"Quick Landing"})");
        ASSERT_TRUE(
            hear_until([](const PortJson& s) { return json_count(json_member(s, "matches")) == 1; }, 30))
            << said();
        say(R"({"t":"match","match":1,"map":)" + seat_match::json_text(landing) +
            R"(,"mapName":"Quick Landing","players":2,"key":)" +
            std::to_string(stream_test::kUseMapSettingsKey) + "}");
        say(R"({"t":"slot","match":1,"slot":0,"owner":"player","dev":)" + std::to_string(page_device_) + "}");
        say(R"({"t":"slot","match":1,"slot":1,"owner":"computer"})");
        say(R"({"t":"start","match":1,"force":true})");

        // The room starts the page's seat, whose offer the page answers through the room: the page's peer
        // connects and its video plays the game.
        std::string shown;
        ASSERT_TRUE(wait_for(
            [&] {
                shown = evaluate("player.pc ? player.pc.connectionState : 'none'");
                return shown == "connected";
            },
            120))
            << shown << " | " << evaluate("el('stream-status').textContent") << said();
        EXPECT_NE(room_log().find("Nia's seat on this machine started"), std::string::npos) << said();
        EXPECT_NE(seat_log().find("stream: the browser answered"), std::string::npos) << said();
        // The seat's figures reach the room, which shows them on the page's device: its peer connected, its
        // encoder at the game frame's size.
        PortJson figures;
        EXPECT_TRUE(hear_until(
            [&](const PortJson&) {
                const PortJson* nia = device_named("Nia");
                if (nia != nullptr) {
                    json_copy_assign(figures, json_member(*nia, "stream"));
                }
                return json_string_or(json_member(figures, "peer"), "") == "connected" &&
                       json_int32_or(json_member(figures, "w"), 0) == 640;
            },
            60))
            << json_write(figures) << said();
        EXPECT_EQ(json_string_or(json_member(figures, "encoder"), ""), "OpenH264") << json_write(figures);
        EXPECT_EQ(json_int32_or(json_member(figures, "h"), 0), 480) << json_write(figures);
        EXPECT_EQ(evaluate("el('stream-status').textContent"),
                  "Your game is playing here. Click the picture to use the keyboard in it.");
        // The page's video plays the game: its receiver decodes the seat's pictures, and the picture drawn
        // from its video element is the game's at the game frame's size, not black.
        std::string decoded;
        EXPECT_TRUE(wait_for(
            [&] {
                decoded = browser.evaluate(kVideoDecoded, true);
                return std::atoi(decoded.c_str()) > 0;
            },
            30))
            << decoded << " frames decoded | " << browser.evaluate(kVideoState, true) << said();
        std::string grab;
        EXPECT_TRUE(wait_for(
            [&] {
                grab       = evaluate(kVideoGrab);
                int   w    = 0;
                int   h    = 0;
                float mean = 0;
                return std::sscanf(grab.c_str(), "%dx%d %f", &w, &h, &mean) == 3 && w == 640 && h == 480 &&
                       mean > 40;
            },
            30))
            << "the page's picture: " << grab << " | " << browser.evaluate(kVideoState, true) << said();
        // What the page's video has taken in, told for the record.
        const std::string video = "the seat: " + json_write(figures) +
                                  "\nthe page's video: " + evaluate(kVideoGrab) + " | " +
                                  browser.evaluate(kVideoState, true) + "\n";
        std::printf("%s", video.c_str());
        EXPECT_TRUE(plat::write_file_atomic(test_support::test_output_path("room_page_stream.txt"), video));
        browser.end();
    });
}

}  // namespace

// The room server as the program runs it: `vantrell --room` as a child on a loopback port of the test's,
// with a framed client of the test's own that connects to it, and the stop by SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_version.h"
#include "port/data/port_mutators.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay_protocol.h"
#include "port/lan/port_seat_feed.h"
#include "port/room/port_room_messages.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/headless_browser.h"
#include "tests/port/room/web_client.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/child_wait.h"
#include "tests/support/clock_wait.h"
#include "tests/support/installed_program.h"
#include "tests/support/network_namespace.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_vqm.h"

namespace {

using test_support::read_text;

// A file of /proc, whose size reads 0: read to its end.
std::string proc_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using test_support::wait_for;

class RoomProcess : public ::testing::Test {
protected:
    void SetUp() override {
        net_startup();
        port_ = lan_test::free_port();
        do {
            web_port_ = lan_test::free_port();
        } while (web_port_ == port_);
    }
    void TearDown() override {
        for (pid_t pid : running_) {
            test_support::signal_child(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        net_shutdown();
    }

    std::string data() const { return tmp_.path() + "/data/"; }
    std::string log() const { return read_text(data() + "vantrell_lan.log"); }
    std::string out_file(int n) const { return tmp_.path() + "/out" + std::to_string(n); }

    // Starts the room with these words after --room and these variables; its output in files of its own.
    pid_t start(const std::vector<std::string>& words, const std::vector<std::string>& env = {}) {
        const int   n   = starts_++;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(out_file(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            const std::string port = std::to_string(port_);
            ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
            ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
            ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(web_port_).c_str(), 1);
            ::unsetenv("VANTRELL_ROOM_KEY");
            ::unsetenv("VANTRELL_ROOM_PASSWORD");
            for (const std::string& pair : env) {
                const size_t at = pair.find('=');
                ::setenv(pair.substr(0, at).c_str(), pair.substr(at + 1).c_str(), 1);
            }
            std::vector<std::string> args = {VANTRELL_PROGRAM, "--data", data(), "--room"};
            args.insert(args.end(), words.begin(), words.end());
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        running_.push_back(pid);
        return pid;
    }

    // The room's exit code once it ended; -1 when it did not end by itself.
    int finish(pid_t pid) {
        const int code = test_support::child_exit_code(pid, {data() + "vantrell_lan.log"}, 60);
        running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
        return code;
    }

    bool started() {
        return wait_for([&] { return log().find("room: The server started: ") != std::string::npos; });
    }

    // The next "room" message on the connection for which the check holds, parsed; absent when none came
    // within the deadline.
    PortJson next_room(int32_t id, const std::function<bool(const PortJson&)>& check, int seconds = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            lan_test::Frame f = lan_test::next_frame(id, 200);
            PortJson        room;
            if (f.type == kRoomMessageFrame &&
                json_parse(
                    std::string_view(reinterpret_cast<const char*>(f.payload.data()), f.payload.size()),
                    room) &&
                json_string_or(json_member(room, "t"), "") == "room" && check(room)) {
                return room;
            }
        }
        return {};
    }
    // The next room message on the connection that is neither a ping nor the room's push of its state,
    // waiting up to the deadline.
    std::string next_message(int32_t id, int seconds = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            lan_test::Frame f = lan_test::next_frame(id, 200);
            if (f.type == kRoomMessageFrame) {
                std::string text(f.payload.begin(), f.payload.end());
                if (text.starts_with(R"({"t":"room",)")) {
                    continue;
                }
                if (text != room_bare_message("ping")) {
                    return text;
                }
                pings_++;
            }
        }
        return {};
    }

    test_support::TempFolder tmp_;
    uint16_t                 port_     = 0;
    uint16_t                 web_port_ = 0;
    int                      starts_   = 0;
    int                      pings_    = 0;
    std::vector<pid_t>       running_;
};

using web_client::WebSocketClient;

// What a command printed, as text.
std::string command_text(const std::string& command) {
    const std::vector<uint8_t> out = test_support::command_output(command);
    return std::string(out.begin(), out.end());
}

// The program's room serves the page it ships, and a browser's game bridged to the game port joins as a copy
// would, its bridge's end in the room's log.
TEST_F(RoomProcess, ServesItsOwnPageAndBridgesABrowsersGameToItsGamePort) {
    start({"--room-name", "Ember Den"}, {"VANTRELL_ROOM_PASSWORD=pw"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("curl is not installed");
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(web_port_);
    const std::string page = command_text("curl -sS -i " + base + "/");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<script src=\"app.js\"></script>"), std::string::npos) << page;
    const std::string script = command_text("curl -sS -i -r 0-12 " + base + "/app.js?v=1");
    EXPECT_TRUE(script.starts_with("HTTP/1.1 206 Partial Content\r\n")) << script;
    EXPECT_NE(script.find("Content-Type: text/javascript; charset=utf-8\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\r\n\r\n// The room's"), std::string::npos) << script;
    const std::string escape =
        command_text("curl -sS --path-as-is -o /dev/null -w '%{http_code}' " + base + "/../../etc/passwd");
    EXPECT_EQ(escape, "400");

    // A page on "/ws" is welcomed as a device.
    WebSocketClient browser(web_port_);
    ASSERT_TRUE(browser.connected());
    ASSERT_EQ(browser.upgrade("/ws"), 101);
    browser.send(web_client::client_frame(0x81, R"({"t":"hello","name":"Nia","password":"pw"})"));
    EXPECT_TRUE(browser.frame_where([](const web_client::Frame& f) {
        return f.first == 0x81 && f.payload.starts_with(R"({"t":"welcome",)");
    }));

    // A game in a tab, bridged: its link frames reach the room and the room's come back.
    WebSocketClient tab(web_port_);
    ASSERT_EQ(tab.upgrade("/tcp/" + std::to_string(port_ + 1)), 403);
    WebSocketClient game(web_port_);
    ASSERT_EQ(game.upgrade("/tcp/" + std::to_string(port_)), 101);
    const std::string hello = std::string(R"({"t":"hello","name":"Tab Player","machine":"tab","version":")") +
                              kProgramVersionText + R"(","sim":)" + std::to_string(kSimulationRevision) +
                              R"(,"password":"pw"})";
    std::string    link;
    const uint32_t length = static_cast<uint32_t>(hello.size() + 1);
    for (int i = 0; i < 4; ++i) {
        link += static_cast<char>(length >> (8 * i) & 0xff);
    }
    link += static_cast<char>(kRoomMessageFrame);
    link += hello;
    game.send(web_client::client_frame(0x82, link));
    std::string back;
    EXPECT_TRUE(game.frame_where([&](const web_client::Frame& f) {
        back += f.payload;
        return f.first == 0x82 && back.find(R"({"t":"welcome",)") != std::string::npos;
    }));
    EXPECT_TRUE(wait_for([&] { return log().find("room: Tab Player joined") != std::string::npos; }, 30))
        << log();
    game.send(web_client::client_frame(0x88, "\x03\xe8"));
    EXPECT_TRUE(game.frame_where(
        [](const web_client::Frame& f) { return f.first == 0x88 && f.payload == "\x03\xe8"; }));
    EXPECT_TRUE(wait_for(
        [&] {
            const std::string text = log();
            return text.find("room: bridge from 127.0.0.1 ended after ") != std::string::npos &&
                   text.find(" s (" + std::to_string(link.size()) + " bytes to the game, ") !=
                       std::string::npos &&
                   text.find(" back): the browser closed it (code 1000)\n") != std::string::npos;
        },
        30))
        << log();
    EXPECT_TRUE(wait_for([&] { return log().find("Tab Player left the room") != std::string::npos; }, 30))
        << log();
}

// The room's page in a real browser: Debian's headless Chromium opens it from the program's room and is
// driven over its DevTools protocol, the way a person fills the form; the room takes the page as a device.
TEST_F(RoomProcess, ThePageInABrowserJoinsTheRoomAndShowsIt) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0 ||
        std::system("command -v curl >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("chromium or curl is not installed");
    }
    start({"--room-name", "Ember Den"}, {"VANTRELL_ROOM_PASSWORD=pw"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const std::string           page = "http://127.0.0.1:" + std::to_string(web_port_) + "/";
    web_client::HeadlessBrowser browser(tmp_.path() + "/chromium", page);
    ASSERT_TRUE(browser.ready()) << browser.output();
    const auto        evaluate = [&](const std::string& expression) { return browser.evaluate(expression); };
    const std::string shown =
        "[el('join-status').textContent, el('people').textContent, "
        "el('stream-status').textContent, el('room-name').textContent].join('|')";
    ASSERT_TRUE(wait_for([&] { return evaluate("typeof el === 'function' ? 'ready' : ''") == "ready"; }, 60));
    evaluate(
        "el('name').value = 'Nia'; el('password').value = 'pw'; el('join-form').requestSubmit(); 'sent'");
    std::string text;
    EXPECT_TRUE(wait_for(
        [&] {
            text = evaluate(shown);
            return text.starts_with("You are in the room.|") && text.find("Nia") != std::string::npos &&
                   text.ends_with("|Ember Den");
        },
        60))
        << text;
    EXPECT_NE(text.find("Sit in a match: when it starts, your game plays here."), std::string::npos) << text;
    EXPECT_TRUE(wait_for([&] { return log().find("room: Nia joined ") != std::string::npos; }, 30)) << log();
    // The browser goes: so does its device.
    browser.end();
    EXPECT_TRUE(wait_for([&] { return log().find("room: Nia left the room") != std::string::npos; }, 60))
        << log();
}

// The same page on a network of the test's own, as a browser on the LAN opens it: the room on a veth pair
// inside a network namespace, its page on the default port at the room's address rather than loopback. The
// browser's Origin names that address; the room takes the page as a device there, with the route the page
// asks for, and a second socket the page opens hears it listed so.
TEST_F(RoomProcess, ThePageInABrowserOnTheRoomsNetworkJoinsAtTheRoomsAddress) {
    if (std::getenv(test_support::kNamespaceMark) == nullptr &&
        (std::system("command -v chromium >/dev/null 2>&1") != 0 ||
         std::system("command -v curl >/dev/null 2>&1") != 0 || ::access("/usr/sbin/ip", X_OK) != 0)) {
        SKIP_OR_FAIL_WITHOUT_TOOL("chromium, curl or ip (iproute2) is not installed");
    }
    test_support::run_in_network_namespace([&] {
        ASSERT_TRUE(test_support::add_veth_pair());
        start({"--room-name", "Ember Den"},
              {"VANTRELL_ROOM_PASSWORD=pw", "VANTRELL_LAN_BIND=10.77.0.1", "VANTRELL_LAN_WEB_PORT=7117"});
        ASSERT_TRUE(started()) << log() << read_text(out_file(0));
        EXPECT_NE(log().find(", 10.77.0.1:" + std::to_string(port_) + ", the page on 7117"),
                  std::string::npos)
            << log();
        const std::string           page = "http://10.77.0.1:7117/";
        web_client::HeadlessBrowser browser(tmp_.path() + "/chromium", page);
        ASSERT_TRUE(browser.ready()) << browser.output();
        const auto evaluate = [&](const std::string& expression, bool await = false) {
            return browser.evaluate(expression, await);
        };
        ASSERT_TRUE(
            wait_for([&] { return evaluate("typeof el === 'function' ? 'ready' : ''") == "ready"; }, 60));
        evaluate(
            "el('name').value = 'Nia'; el('password').value = 'pw'; el('join-form').requestSubmit(); 'sent'");
        std::string text;
        EXPECT_TRUE(wait_for(
            [&] {
                text = evaluate("[el('join-status').textContent, el('room-name').textContent].join('|')");
                return text == "You are in the room.|Ember Den";
            },
            60))
            << text;
        EXPECT_TRUE(
            wait_for([&] { return log().find("room: Nia joined from a browser") != std::string::npos; }, 30))
            << log();
        // What the room tells its devices of this one: a second socket of the same page joins and reads it.
        const std::string listed = evaluate(R"JS(new Promise((resolve) => {
              const s = new WebSocket('ws://10.77.0.1:7117/ws');
              s.onopen = () => s.send(JSON.stringify({t: 'hello', name: 'Wren', password: 'pw'}));
              s.onmessage = (e) => {
                const m = JSON.parse(e.data);
                const d = m.t === 'room' && (m.devices || []).find((x) => x.name === 'Nia');
                if (d) { s.close(); resolve([d.route, d.state, d.ip].join('|')); }
              };
              s.onclose = () => resolve('closed');
              setTimeout(() => resolve('nothing heard'), 20000);
            }))JS",
                                            true);
        EXPECT_EQ(listed, "stream|joined|10.77.0.1");
        browser.end();
        EXPECT_TRUE(wait_for([&] { return log().find("room: Nia left the room") != std::string::npos; }, 60))
            << log();
    });
}

TEST_F(RoomProcess, ARoomWithAKeyTakesADeviceHoldsItsPortAndStopsOnSigterm) {
    const pid_t room = start({"--room-key", "k", "--room-name", "Ember Den"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const std::string first_log = log();
    EXPECT_NE(first_log.find("room: \"Ember Den\" on "), std::string::npos) << first_log;
    EXPECT_NE(first_log.find(", 127.0.0.1:" + std::to_string(port_) + ", the page on " +
                             std::to_string(web_port_) + "\n"),
              std::string::npos)
        << first_log;
    EXPECT_NE(first_log.find("room: The server started: Ember Den, on 127.0.0.1.\n"), std::string::npos);
    // The claim: this room's pid and key, for its owner's eyes only.
    const std::string claim_path = data() + "lan_room.json";
    EXPECT_EQ(read_text(claim_path), "{\"pid\":" + std::to_string(room) + ",\"key\":\"k\"}\n");
    struct stat st {};
    ASSERT_EQ(::stat(claim_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A device: its first message makes it one and is answered (the room made its own password, which
    // this one is not), and the room pings it from then on.
    const int32_t client = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(client, 0);
    const std::string hello = R"({"t":"hello","name":"Mirelle","password":"secret-word-11"})";
    net_send_frame(client, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    EXPECT_EQ(next_message(client), R"({"t":"refused","why":"That is not the room's password.",)"
                                    R"("fix":"The host's console shows it, under Join This Room."})");
    lan_test::Frame ping;
    ASSERT_TRUE(lan_test::poll_until([&] { return net_read_frame(client, ping.type, ping.payload); }, 30000));
    EXPECT_EQ(ping.type, kRoomMessageFrame);
    EXPECT_EQ(std::string(ping.payload.begin(), ping.payload.end()), room_bare_message("ping"));
    EXPECT_NE(log().find("room: Mirelle couldn't join: That is not the room's password.\n"),
              std::string::npos)
        << log();
    // What a device typed as its password never reaches the log.
    EXPECT_EQ(log().find("secret-word-11"), std::string::npos);

    // A second room on the same port ends at once, and leaves the first one's claim alone.
    const pid_t second = start({"--room-key", "other"});
    EXPECT_EQ(finish(second), 2) << read_text(out_file(1));
    EXPECT_NE(log().find("room: cannot listen on port " + std::to_string(port_) +
                         ": another room or game has it\n"),
              std::string::npos);
    EXPECT_EQ(read_text(claim_path), "{\"pid\":" + std::to_string(room) + ",\"key\":\"k\"}\n");

    // The stop: the device hears that the room closes, the claim goes, the log says so.
    ASSERT_EQ(test_support::signal_child(room, SIGTERM), 0);
    EXPECT_EQ(next_message(client), room_bare_message("closed"));
    EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
    EXPECT_FALSE(plat::file_exists(claim_path));
    const std::string end_log = log();
    EXPECT_EQ(end_log.substr(end_log.size() - std::string("room: stopped\n").size()), "room: stopped\n");
    net_close(client);
}

TEST_F(RoomProcess, AFeedBlockIsNoMessageAndItsLinkStaysWhileAnotherDeviceLeaves) {
    const pid_t room = start({"--room-key", "k"}, {"VANTRELL_ROOM_PASSWORD=ember-gate-40"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const std::string hello = R"({"t":"hello","name":"Tamsin","version":"Vantrell-v0.7.3-beta","sim":24,)"
                              R"("password":"ember-gate-40"})";
    const int32_t     stays = net_connect(lan_test::loopback(), port_, 5000);
    const int32_t     goes  = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(stays, 0);
    ASSERT_GE(goes, 0);
    net_send_frame(stays, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    EXPECT_EQ(next_message(stays), R"({"t":"welcome","you":1})");
    net_send_frame(goes, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    EXPECT_EQ(next_message(goes),
              R"({"t":"refused","why":"Tamsin is already here.","fix":"Choose another name."})");
    net_close(goes);
    // A feed block, however it reads, goes to the match feeds: no message, and the link stays.
    const std::string block = R"({"t":"race","race":"skor"})";
    net_send_frame(stays, kRoomFeedFrame, reinterpret_cast<const uint8_t*>(block.data()), block.size());
    const int pings = pings_;
    EXPECT_EQ(next_message(stays, 5), "");
    EXPECT_GT(pings_, pings) << "the room stopped pinging after the feed block";
    // The message behind it is the device's; the block changed nothing of it.
    const std::string status = R"({"t":"status","frame":5})";
    net_send_frame(stays, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(status.data()), status.size());
    const PortJson after = next_room(stays, [](const PortJson& r) {
        return json_number_or(json_member(json_element(json_member(r, "devices"), 0), "frame"), 0) == 5;
    });
    EXPECT_EQ(json_string_or(json_member(json_element(json_member(after, "devices"), 0), "race"), ""),
              "random");
    // The stop: the device still in hears it; the one that went is not written to.
    ASSERT_EQ(test_support::signal_child(room, SIGTERM), 0);
    EXPECT_EQ(next_message(stays), room_bare_message("closed"));
    EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
    EXPECT_NE(log().find("room: stopped\n"), std::string::npos);
    net_close(stays);
}

TEST_F(RoomProcess, ARoomWithoutAKeyHasNoConsoleAndWritesNoClaim) {
    const pid_t room = start({});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    EXPECT_NE(log().find(", the page on " + std::to_string(web_port_) + ", with no console\n"),
              std::string::npos)
        << log();
    // Named after the machine, with no name given or set.
    EXPECT_NE(log().find("'s room\" on "), std::string::npos) << log();
    EXPECT_FALSE(plat::file_exists(data() + "lan_room.json"));
    ASSERT_EQ(test_support::signal_child(room, SIGINT), 0);
    EXPECT_EQ(finish(room), 0);
    EXPECT_NE(log().find("room: stopped\n"), std::string::npos);
}

TEST_F(RoomProcess, TheKeyFromTheEnvironmentIsClaimedWhateverItHolds) {
    const std::string key  = "quote\"back\\slash";
    const pid_t       room = start({}, {"VANTRELL_ROOM_KEY=" + key});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    PortJson claim;
    ASSERT_TRUE(json_parse(read_text(data() + "lan_room.json"), claim))
        << read_text(data() + "lan_room.json");
    EXPECT_EQ(json_string_or(json_member(claim, "key"), ""), key);
    EXPECT_EQ(json_number_or(json_member(claim, "pid"), 0), static_cast<double>(room));
    EXPECT_EQ(log().find(key), std::string::npos) << "the key is in the log";
    test_support::signal_child(room, SIGTERM);
    EXPECT_EQ(finish(room), 0);
    EXPECT_FALSE(plat::file_exists(data() + "lan_room.json"));
}

TEST_F(RoomProcess, BrokenSettingsAreSaidOnStandardErrorAndTheRoomStartsWithoutThem) {
    ASSERT_TRUE(plat::create_directories(data()));
    const std::string broken = "[1, 2";
    ASSERT_TRUE(plat::write_file_atomic(data() + "lanroom.json", broken));
    const pid_t room = start({"--room-key", "k"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    EXPECT_NE(read_text(out_file(0)).find("lanroom.json"), std::string::npos) << read_text(out_file(0));
    EXPECT_NE(log().find("'s room\" on "), std::string::npos) << log();
    test_support::signal_child(room, SIGTERM);
    EXPECT_EQ(finish(room), 0);
    // Nothing is lost: the file stays as it was for its owner to mend.
    EXPECT_EQ(read_text(data() + "lanroom.json"), broken);
}

TEST_F(RoomProcess, AJoinForAMatchThatIsNotThereIsRefusedAndOtherFirstFramesAreClosed) {
    const pid_t room = start({"--room-key", "k"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const int32_t join = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(join, 0);
    const std::vector<uint8_t> request(40, 0);
    net_send_frame(join, 1, request);
    const lan_test::Frame refused = lan_test::next_frame(join, 30000);
    EXPECT_EQ(refused.type, 3);
    ASSERT_GE(refused.payload.size(), 4u);
    EXPECT_EQ(std::string(refused.payload.begin() + 4, refused.payload.end()),
              std::string("no such match\0", 14));
    EXPECT_TRUE(lan_test::poll_until([&] { return !net_is_open(join); }, 30000));

    const int32_t other = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(other, 0);
    net_send_frame(other, 9, request);
    EXPECT_TRUE(lan_test::poll_until([&] { return !net_is_open(other); }, 30000));
    test_support::signal_child(room, SIGTERM);
    EXPECT_EQ(finish(room), 0);
    net_close(join);
    net_close(other);
}

// A link client of the test's that says one message on a connection of its own; the connection.
int32_t say(uint32_t address, uint16_t port, const std::string& text) {
    const int32_t id = net_connect(address, port, 5000);
    if (id >= 0) {
        net_send_frame(id, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    return id;
}

// A copy's hello of this build; the more members (",\"mod\":\"x\"") come first, so that the first of a
// member given twice, the one the room reads, is theirs.
std::string copy_hello(const std::string& name, const std::string& more = "") {
    return R"({"t":"hello")" + more + R"(,"name":")" + name +
           R"(","version":"Vantrell-v0.7.3-beta","sim":24,"password":"ember-gate-40"})";
}

// The room's answer to each hello, and its log entry, from the real process: names as the room keeps them,
// the name already here, the password, the version, the mod and the data checks.
TEST_F(RoomProcess, HellosAreAnsweredWithTheNameKeptAndTheFirstFailingCheck) {
    ASSERT_TRUE(plat::create_directories(data()));
    ASSERT_TRUE(plat::write_file_atomic(data() + "lanroom.json", std::string(R"({"fp":"5e1f00d2"})")));
    const pid_t room = start({"--room-key", "k"}, {"VANTRELL_ROOM_PASSWORD=ember-gate-40"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const std::string welcome = R"({"t":"welcome","you":)";
    struct Case {
        const char* what;
        std::string hello;
        std::string answer;  // after {"t":"welcome","you":<n>} or in full for a refusal
        std::string logged;
    };
    const std::string thirty  = "Abcdefghijklmnopqrstuvwxyzabcd";
    const Case        cases[] = {
               {"30 letters keep 24", copy_hello(thirty), "}", thirty.substr(0, 24) + " joined with Vantrell"},
               {"quotes and controls only", copy_hello(R"(\"\u0001\\\"\t)"), "}",
                "Player joined with Vantrell installed, on a PC."},
               {"a 24th byte opening a letter", copy_hello(std::string(23, 'w') + "\xC3\xA9"), "}",
                std::string(23, 'w') + " joined"},
               {"an invalid byte", copy_hello("Ka\xFFl"), "}", "Ka\xEF\xBF\xBDl joined"},
               {"Ann", copy_hello("Ann", R"(,"machine":"hearth")"), "}",
                "Ann joined with Vantrell installed, on hearth."},
               {"ANN after Ann", copy_hello("ANN"),
                R"({"t":"refused","why":"Ann is already here.","fix":"Choose another name."})",
                "ANN couldn't join: Ann is already here."},
               {"no password", R"({"t":"hello","name":"Bryn","version":"Vantrell-v0.7.3-beta","sim":24})",
                R"({"t":"refused","why":"The room asks for its password.",)"
                       R"("fix":"The host's console shows it, under Join This Room."})",
                "Bryn couldn't join: The room asks for its password."},
               {"sim 23", copy_hello("Cato", R"(,"sim":23,"machine":"forge")"),
                R"({"t":"refused","why":"forge has Vantrell-v0.7.3-beta, and the room plays Vantrell-v0.7.3-beta: )"
                       R"(the two compute the game differently.","fix":"The host's page offers the room's version to install."})",
                "Cato couldn't join: forge has"},
               {"a mod the room has not", copy_hello("Dara", R"(,"mod":"Ashfall")"),
                R"({"t":"refused","why":"The mod Ashfall is active on Dara.","fix":"Turn it off under Mods, then join."})",
                "Dara couldn't join: The mod Ashfall is active on Dara."},
               {"an empty fp", copy_hello("Esk", R"(,"fp":"")"), "}", "Esk joined"},
               {"another fp", copy_hello("Fen", R"(,"fp":"0bad")"),
                R"({"t":"refused","why":"Fen's game data is not the host's (fingerprint 0bad).",)"
                       R"("fix":"The host's page has the game data to install."})",
                "Fen couldn't join: Fen's game data"},
               {"the console", copy_hello("Host", R"(,"key":"k")"), R"(,"admin":true})",
                "room: the console is in\n"},
    };
    std::vector<int32_t> links;
    int                  you = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        links.push_back(say(lan_test::loopback(), port_, c.hello));
        ASSERT_GE(links.back(), 0);
        ++you;
        const std::string expected =
            c.answer.substr(0, 1) == "{" ? c.answer : welcome + std::to_string(you) + c.answer;
        EXPECT_EQ(next_message(links.back()), expected);
        EXPECT_TRUE(wait_for([&] { return log().find(c.logged) != std::string::npos; }, 10)) << log();
    }
    // The password a device gave is never in the log.
    EXPECT_EQ(log().find("ember-gate-40"), std::string::npos);

    // Refused for a wrong password and let in from the same address: the old record has its answer, and
    // its link is let go.
    const int32_t first = say(lan_test::loopback(), port_, copy_hello("Gale", R"(,"password":"guess")"));
    EXPECT_EQ(next_message(first), R"({"t":"refused","why":"That is not the room's password.",)"
                                   R"("fix":"The host's console shows it, under Join This Room."})");
    EXPECT_TRUE(net_is_open(first));
    const int32_t again = say(lan_test::loopback(), port_, copy_hello("Gale"));
    EXPECT_EQ(next_message(again), welcome + std::to_string(you + 2) + "}");
    EXPECT_TRUE(lan_test::poll_until([&] { return !net_is_open(first); }, 30000))
        << "the refused attempt's link stayed";
    // A second hello of an admitted device is not answered.
    const std::string hello = copy_hello("Gale");
    net_send_frame(again, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    EXPECT_EQ(next_message(again, 2), "");
    test_support::signal_child(room, SIGTERM);
    EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
    for (int32_t id : links) {
        net_close(id);
    }
    net_close(first);
    net_close(again);
}

// The room's key is the console only from this machine: from another address (a veth's, inside a network
// namespace of the test's) the same hello is a player's, checked like any other.
TEST_F(RoomProcess, TheKeyFromAnotherAddressIsAPlayer) {
    if (::access("/usr/sbin/ip", X_OK) != 0 && std::getenv(test_support::kNamespaceMark) == nullptr) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ip (iproute2) is missing");
    }
    test_support::run_in_network_namespace([&] {
        ASSERT_TRUE(test_support::add_veth_pair());
        uint32_t away = 0;
        ASSERT_TRUE(parse_ipv4("10.77.0.1", away));
        const pid_t room = start({"--room-key", "k"},
                                 {"VANTRELL_ROOM_PASSWORD=ember-gate-40", "VANTRELL_LAN_BIND=10.77.0.1"});
        ASSERT_TRUE(started()) << log() << read_text(out_file(0));
        const int32_t link = say(away, port_, copy_hello("Host", R"(,"key":"k")"));
        ASSERT_GE(link, 0);
        EXPECT_EQ(next_message(link), R"({"t":"welcome","you":1})");
        EXPECT_TRUE(
            wait_for([&] { return log().find("Host joined with Vantrell") != std::string::npos; }, 10));
        EXPECT_EQ(log().find("the console is in"), std::string::npos) << log();
        test_support::signal_child(room, SIGTERM);
        EXPECT_EQ(finish(room), 0);
        net_close(link);
    });
}

// Two hundred copies connecting and saying hello within a second are all answered within two seconds.
// Two hundred copies saying hello over one second are each welcomed once, with a number of their own. How
// fast they are answered is the room bench's figure: under a loaded machine a clock here would measure the
// machine, so the test waits for the answers with a deadline only.
TEST_F(RoomProcess, TwoHundredHellosOverASecondAreEachWelcomedOnce) {
    const pid_t room = start({}, {"VANTRELL_ROOM_PASSWORD=ember-gate-40"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    constexpr int        kClients = 200;
    std::vector<int32_t> links;
    const auto           began = std::chrono::steady_clock::now();
    // Spread over the second as copies arriving on a LAN are, one every 4 ms.
    for (int k = 0; k < kClients; ++k) {
        std::this_thread::sleep_until(began + std::chrono::milliseconds(4 * k));
        links.push_back(say(lan_test::loopback(), port_, copy_hello("Crowd" + std::to_string(k))));
        ASSERT_GE(links.back(), 0) << k;
        net_poll();
    }
    std::vector<std::string> answers(kClients);
    const auto               until    = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int                      answered = 0;
    while (answered < kClients && std::chrono::steady_clock::now() < until) {
        net_poll();
        for (int k = 0; k < kClients; ++k) {
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            while (answers[k].empty() && net_read_frame(links[k], type, payload)) {
                std::string text(payload.begin(), payload.end());
                if (type == kRoomMessageFrame && text != room_bare_message("ping")) {
                    answers[k] = text;
                    ++answered;
                }
            }
        }
        net_wait(5);
    }
    EXPECT_EQ(answered, kClients);
    std::set<std::string> distinct;
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer.substr(0, 21), R"({"t":"welcome","you":)") << answer;
        distinct.insert(answer);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kClients));
    test_support::signal_child(room, SIGTERM);
    EXPECT_EQ(finish(room), 0);
    for (int32_t id : links) {
        net_close(id);
    }
}

}  // namespace

namespace {

// The console on this machine makes matches (a player's same message is ignored), a player who joins is
// welcomed, the console renews the password, removes the player and stops the room.
TEST_F(RoomProcess, TheConsoleMakesMatchesRemovesAPlayerAndStopsTheRoom) {
    const pid_t room = start({"--room-key", "k"}, {"VANTRELL_ROOM_PASSWORD=ember-gate-40"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const int32_t console = say(lan_test::loopback(), port_, R"({"t":"hello","name":"Host","key":"k"})");
    ASSERT_GE(console, 0);
    EXPECT_EQ(next_message(console), R"({"t":"welcome","you":1,"admin":true})");
    const std::string newmatch = R"({"t":"newmatch","players":4})";
    net_send_frame(console, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(newmatch.data()),
                   newmatch.size());
    EXPECT_EQ(next_message(console), R"({"t":"made","match":1})");

    const int32_t player = say(lan_test::loopback(), port_, copy_hello("Ana"));
    ASSERT_GE(player, 0);
    EXPECT_EQ(next_message(player), R"({"t":"welcome","you":2})");
    net_send_frame(player, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(newmatch.data()),
                   newmatch.size());
    // The player's message made nothing: the console's next match is the second.
    net_send_frame(console, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(newmatch.data()),
                   newmatch.size());
    EXPECT_EQ(next_message(console), R"({"t":"made","match":2})");

    for (const std::string text : {R"({"t":"password"})", R"({"t":"remove","dev":2})"}) {
        net_send_frame(console, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                       text.size());
    }
    EXPECT_EQ(next_message(player), R"({"t":"removed"})");
    EXPECT_TRUE(wait_for([&] {
        lan_test::next_frame(player, 100);
        return !net_is_open(player);
    }));
    EXPECT_TRUE(wait_for([&] {
        return log().find("room: Ana left the room: the host removed them\n") != std::string::npos;
    })) << log();
    EXPECT_NE(log().find("room: The room has a new password.\n"), std::string::npos) << log();
    EXPECT_EQ(log().find("ember-gate-40"), std::string::npos);

    const std::string stop = R"({"t":"stop","when":"soon"})";
    net_send_frame(console, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(stop.data()), stop.size());
    EXPECT_EQ(next_message(console), room_bare_message("closed"));
    EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
    net_close(console);
    net_close(player);
}

// The next frame on the connection that is not a room's ping, of any type; type 0 when none came in time.
lan_test::Frame next_non_ping(int32_t id, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        lan_test::Frame f = lan_test::next_frame(id, 200);
        if (f.type != 0 && !(f.type == kRoomMessageFrame &&
                             std::string(f.payload.begin(), f.payload.end()) == room_bare_message("ping"))) {
            return f;
        }
    }
    return {};
}

// The next frame of that type on a relay link, the relay's pings, statuses and news passed over.
lan_test::Frame next_of_type(int32_t id, uint8_t type, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        lan_test::Frame f = lan_test::next_frame(id, 200);
        if (f.type == type) {
            return f;
        }
    }
    return {};
}

void say_on(int32_t id, const std::string& text) {
    net_send_frame(id, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A relay request of a copy: the create (with the game's name and statistics) or the join, for the game
// number and token its launch gave.
std::vector<uint8_t> relay_request(uint8_t type, const std::string& name, const std::string& token,
                                   uint32_t game) {
    PortRelayRequest head;
    head.name        = name;
    head.password    = token;
    head.game_number = game;
    PortLanWriter w;
    relay_write_request(w, head);
    if (type == kRelayCreate) {
        PortRelayCreateBody body;
        body.game_name     = "Fen Crossing";
        body.statistics    = "Ana,2";
        body.game_password = token;
        body.mode          = kModeMadeByCreator | kModePassword;
        body.players       = 2;
        relay_write_create_body(w, body);
    }
    return w.take();
}

// A match from the console to its end over the real room process: the console makes it, sets its map and
// starts it; the creating copy gets the map and then its launch, makes the game in the match's relay with
// the launch's token; the other gets its join launch with the game's name and statistics and joins; the
// game begun makes the match live; turns step; both leave and the match ends, its relay gone.
TEST_F(RoomProcess, AConsolesMatchLaunchesItsCopiesIntoItsRelayAndEndsWhenBothLeave) {
    const std::string          map_path = tmp_.path() + fixture::kDemoVqmName;
    const std::vector<uint8_t> map      = fixture::demo_map_vqm();
    ASSERT_TRUE(plat::write_file_atomic(map_path, map.data(), map.size()));
    const pid_t room = start({"--room-key", "k"}, {"VANTRELL_ROOM_PASSWORD=ember-gate-40"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const int32_t console = say(lan_test::loopback(), port_, copy_hello("Host", R"(,"key":"k")"));
    ASSERT_EQ(next_message(console), R"({"t":"welcome","you":1,"admin":true})");
    const int32_t ana = say(lan_test::loopback(), port_, copy_hello("Ana"));
    ASSERT_EQ(next_message(ana), R"({"t":"welcome","you":2})");
    const int32_t bram = say(lan_test::loopback(), port_, copy_hello("Bram"));
    ASSERT_EQ(next_message(bram), R"({"t":"welcome","you":3})");

    // The console's match seats both; its map goes to each in the lobby.
    say_on(console, R"({"t":"newmatch"})");
    EXPECT_EQ(next_message(console), R"({"t":"made","match":1})");
    say_on(console, R"({"t":"match","match":1,"map":)" + json_quote(map_path) +
                        R"(,"mapName":"Fen Crossing","players":2})");
    for (int32_t copy : {ana, bram}) {
        const lan_test::Frame lobby = next_non_ping(copy);
        ASSERT_EQ(lobby.type, kRoomMapFrame) << copy;
        PortLanReader r(lobby.payload);
        EXPECT_EQ(r.text(), fixture::kDemoVqmName);
        EXPECT_EQ(r.bytes(r.u32()), map);
        EXPECT_FALSE(r.overflow());
    }

    // The start: the creating copy's map, then its launch, on its one link.
    say_on(console, R"({"t":"start","match":1,"force":true})");
    const lan_test::Frame map_frame = next_non_ping(ana);
    ASSERT_EQ(map_frame.type, kRoomMapFrame);
    EXPECT_EQ(map_frame.payload.size(), std::string(fixture::kDemoVqmName).size() + 1 + 4 + map.size());
    const lan_test::Frame created = next_non_ping(ana);
    ASSERT_EQ(created.type, kRoomMessageFrame);
    const std::string create_text(created.payload.begin(), created.payload.end());
    PortJson          launch;
    ASSERT_TRUE(json_parse(create_text, launch)) << create_text;
    const std::string token = json_string_or(json_member(launch, "token"), "");
    const double      game  = json_number_or(json_member(launch, "game"), 0);
    ASSERT_EQ(token.size(), 32u);
    ASSERT_GT(game, 0);
    const std::string head = R"({"t":"launch","match":1,"role":")";
    const std::string rest =
        R"(","port":)" + std::to_string(port_) + R"(,"token":")" + token + R"(","game":)" +
        std::to_string(static_cast<uint32_t>(game)) +
        R"(,"mapFile":"(2)Fen Crossing.vqm","mapName":"Fen Crossing","type":"melee","speed":"fastest",)"
        R"("key":65538,"speedN":6,"rules":"classic","mutators":)" +
        mutators_to_json(PortMutators{}) +
        R"(,"mode":"","modeSettings":"","modeSeed":0,"race":6,"seats":[)"
        R"({"slot":0,"kind":"player","race":6,"handicap":100,"name":"Ana","colour":-1,"team":0},)"
        R"({"slot":1,"kind":"player","race":6,"handicap":100,"name":"Bram","colour":-1,"team":0}],"humans":2)";
    EXPECT_EQ(create_text, head + "create" + rest + "}");

    // The creating copy makes the game in the match's relay, through the room's port.
    const int32_t ana_relay = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(ana_relay, 0);
    net_send_frame(ana_relay, kRelayCreate,
                   relay_request(kRelayCreate, "Ana", token, static_cast<uint32_t>(game)));
    EXPECT_EQ(next_of_type(ana_relay, kRelayAdmitted).type, kRelayAdmitted);
    // Then the other copy hears of it, and joins.
    const lan_test::Frame joining = next_non_ping(bram);
    ASSERT_EQ(joining.type, kRoomMessageFrame);
    EXPECT_EQ(std::string(joining.payload.begin(), joining.payload.end()),
              head + "join" + rest + R"(,"name":"Fen Crossing","stats":"Ana,2"})");
    const int32_t bram_relay = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(bram_relay, 0);
    net_send_frame(bram_relay, kRelayJoin,
                   relay_request(kRelayJoin, "Bram", token, static_cast<uint32_t>(game)));
    EXPECT_EQ(next_of_type(bram_relay, kRelayAdmitted).type, kRelayAdmitted);

    // The creator closes the game as it begins: the match is live.
    net_send_frame(ana_relay, kRelayMode, std::vector<uint8_t>{0x0C, 0, 0, 0});
    EXPECT_TRUE(wait_for([&] {
        return log().find("room: Match 1 started on Fen Crossing: Ana, Bram.\n") != std::string::npos;
    })) << log();
    for (int32_t copy : {ana_relay, bram_relay}) {
        net_send_frame(copy, kRelayTurn, std::vector<uint8_t>{1, 2, 3});
    }
    for (int32_t copy : {ana_relay, bram_relay}) {
        EXPECT_EQ(next_of_type(copy, kRelayStep).type, kRelayStep) << copy;
    }

    // Each copy uploads its record on its room link, the same bytes, and ends it before leaving.
    for (int32_t copy : {ana, bram}) {
        PortLanWriter begin;
        begin.u8(kFeedBeginning).u32(1).u32(kFeedMagicClassic);
        payload_put_blob(begin, std::vector<uint8_t>(kFeedHeaderBytes, 0));
        payload_put_blob(begin, std::vector<uint8_t>{'c', 'h', 'k'});
        payload_put_blob(begin, std::vector<uint8_t>{});
        net_send_frame(copy, kRoomFeedFrame, begin.data());
        PortLanWriter commands;
        commands.u8(kFeedCommands).u32(1).u32(0).u32(8).u32(7).u32(3).u8(2).u8(0xFF).u8(0).u8(1).u8(9);
        net_send_frame(copy, kRoomFeedFrame, commands.data());
        PortLanWriter end;
        end.u8(kFeedEnd).u32(1).u32(40).u32(7).u32(kFeedMagicClassic);
        payload_put_blob(end, std::vector<uint8_t>(kFeedHeaderBytes, 0));
        payload_put_blob(end, std::vector<uint8_t>{});
        net_send_frame(copy, kRoomFeedFrame, end.data());
    }

    // Both leave the game: the match ends with no reason, and its relay is gone.
    PortLanWriter leave;
    leave.u32(kLeaveMatchEnded);
    for (int32_t copy : {ana_relay, bram_relay}) {
        net_send_frame(copy, kRelayLeave, leave.data());
    }
    EXPECT_TRUE(wait_for([&] { return log().find("room: Match 1 ended.\n") != std::string::npos; })) << log();
    const int32_t late = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(late, 0);
    net_send_frame(late, kRelayJoin, relay_request(kRelayJoin, "Cato", token, static_cast<uint32_t>(game)));
    const lan_test::Frame refused = next_of_type(late, kRelayRefused);
    ASSERT_GE(refused.payload.size(), 4u);
    EXPECT_EQ(std::string(refused.payload.begin() + 4, refused.payload.end()),
              std::string("no such match\0", 14));

    const std::string logged = log();
    EXPECT_NE(logged.find("room: match 1 (Match 1) launched on Fen Crossing; Ana makes the game\n"),
              std::string::npos)
        << logged;
    EXPECT_EQ(logged.find(token), std::string::npos);
    // The room kept the match's replay from its copies' records, in its own data folder.
    EXPECT_TRUE(wait_for([&] { return log().find("room: match 1: its replay is ") != std::string::npos; }))
        << log();
    const std::string replay_line = log().substr(log().find("room: match 1: its replay is ") + 29);
    const std::string replay_path = replay_line.substr(0, replay_line.find(" (40 frames)\n"));
    EXPECT_NE(replay_path.find("/data/maps/replays/"), std::string::npos) << replay_line;
    EXPECT_NE(replay_path.find("/Match 1 "), std::string::npos) << replay_line;
    EXPECT_TRUE(plat::file_exists(replay_path)) << replay_line;
    EXPECT_EQ(log().find("the seats' records differ"), std::string::npos);
    // The console heard nothing of the start: it was not refused.
    EXPECT_EQ(next_message(console, 1), "");
    test_support::signal_child(room, SIGTERM);
    EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
    for (int32_t id : {console, ana, bram, ana_relay, bram_relay, late}) {
        net_close(id);
    }
}

// A player's copy of the running room hears the whole room pushed to it: itself by its number, the
// console's match, and its own chat and seat there once it sat down and spoke.
TEST_F(RoomProcess, EveryAdmittedDeviceIsPushedTheRoomWithItsChatAndSeats) {
    const pid_t room = start({"--room-key", "k"}, {"VANTRELL_ROOM_PASSWORD=ember-gate-40"});
    ASSERT_TRUE(started()) << log() << read_text(out_file(0));
    const int32_t console = say(lan_test::loopback(), port_, R"({"t":"hello","name":"Host","key":"k"})");
    ASSERT_GE(console, 0);
    EXPECT_EQ(next_message(console), R"({"t":"welcome","you":1,"admin":true})");
    const std::string newmatch = R"({"t":"newmatch","players":4})";
    net_send_frame(console, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(newmatch.data()),
                   newmatch.size());
    EXPECT_EQ(next_message(console), R"({"t":"made","match":1})");
    const int32_t player = say(lan_test::loopback(), port_, copy_hello("Ana"));
    ASSERT_GE(player, 0);
    EXPECT_EQ(next_message(player), R"({"t":"welcome","you":2})");
    const PortJson first =
        next_room(player, [](const PortJson& r) { return json_count(json_member(r, "matches")) == 1; });
    ASSERT_EQ(first.kind, kJsonObject);
    EXPECT_EQ(json_number_or(json_member(first, "you"), 0), 2);
    EXPECT_EQ(json_member(first, "passwordText").kind, kJsonAbsent) << "a player is shown no password";
    EXPECT_EQ(json_number_or(json_member(first, "people"), 0), 1);
    for (const std::string text : {R"({"t":"sit","match":1,"slot":2})", R"({"t":"race","race":"Aurelic"})",
                                   R"({"t":"chat","text":"ready when you are"})"}) {
        net_send_frame(player, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    const PortJson seated = next_room(player, [](const PortJson& r) {
        return json_count(json_member(json_element(json_member(r, "matches"), 0), "chat")) == 1;
    });
    ASSERT_EQ(seated.kind, kJsonObject);
    const PortJson& match = json_element(json_member(seated, "matches"), 0);
    EXPECT_EQ(json_write(json_member(match, "chat")), R"([["Ana","ready when you are"]])");
    const PortJson& seat = json_element(json_member(match, "seats"), 2);
    EXPECT_EQ(json_string_or(json_member(seat, "name"), ""), "Ana");
    EXPECT_EQ(json_string_or(json_member(seat, "race"), ""), "aurelic");
    // The console's own push carries the admin's members.
    const PortJson admin = next_room(console, [](const PortJson&) { return true; });
    EXPECT_EQ(json_string_or(json_member(admin, "passwordText"), ""), "ember-gate-40");
    EXPECT_EQ(json_member(admin, "load").kind, kJsonObject);
    test_support::signal_child(room, SIGTERM);
    EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
    net_close(console);
    net_close(player);
}

// Another program on the LAN (a finder of the test's, on a veth pair inside a network namespace) asks for
// rooms and hears this one's summary, its members in their order.
TEST_F(RoomProcess, AFinderOnTheLanHearsTheRoomsSummary) {
    if (::access("/usr/sbin/ip", X_OK) != 0 && std::getenv(test_support::kNamespaceMark) == nullptr) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ip (iproute2) is missing");
    }
    test_support::run_in_network_namespace([&] {
        ASSERT_TRUE(test_support::add_veth_pair());
        const pid_t room = start({"--room-key", "k", "--room-name", "Ember Hall"},
                                 {"VANTRELL_ROOM_PASSWORD=ember-gate-40", "VANTRELL_LAN_BIND=10.77.0.1"});
        ASSERT_TRUE(started()) << log() << read_text(out_file(0));
        const std::string port = std::to_string(port_);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        ::setenv("VANTRELL_LAN_HOSTS", "10.77.0.1", 1);
        uint32_t away = 0;
        ASSERT_TRUE(parse_ipv4("10.77.0.1", away));
        std::vector<uint8_t> body;
        EXPECT_TRUE(wait_for(
            [&] {
                discovery_query();
                for (int k = 0; k < 5 && body.empty(); ++k) {
                    net_poll();
                    for (const PortDiscoveryAnswer& answer : discovery_take_answers()) {
                        if (answer.sender == away) {
                            body = answer.body;
                        }
                    }
                    net_wait(20);
                }
                return !body.empty();
            },
            20));
        ::unsetenv("VANTRELL_LAN_HOSTS");
        ::unsetenv("VANTRELL_LAN_PORT");
        ASSERT_GE(body.size(), 5u);
        EXPECT_EQ(body[0], 2);
        EXPECT_EQ(body[1], 0);
        EXPECT_EQ(body[2], 2);
        EXPECT_EQ(body.back(), 0);
        PortJson summary;
        ASSERT_TRUE(json_parse(
            std::string_view(reinterpret_cast<const char*>(body.data()) + 3, body.size() - 4), summary));
        std::vector<std::string> names;
        for (const PortJsonMember& member : summary.members) {
            names.push_back(member.name);
        }
        EXPECT_EQ(names,
                  (std::vector<std::string>{"name", "machine", "port", "web", "version", "sim", "fp", "mod",
                                            "game", "rules", "people", "matches", "password", "cup"}));
        EXPECT_EQ(json_string_or(json_member(summary, "name"), ""), "Ember Hall");
        EXPECT_EQ(json_number_or(json_member(summary, "port"), 0), port_);
        EXPECT_EQ(json_number_or(json_member(summary, "people"), -1), 0);
        test_support::signal_child(room, SIGTERM);
        EXPECT_EQ(finish(room), 0);
    });
}

// A match that goes live in the real room gets its host copy: the program itself, started by the room
// with its copy's argv and the token in its environment alone, is let in as the match's copy. It goes when
// its match is over, or the room's stop ends it; either way the room reaps it, so that nothing of it is
// left for anyone else to reap.
TEST_F(RoomProcess, ALiveMatchsHostCopyIsTheProgramThatJoinsAndGoesWithItsMatchOrTheRoomsStop) {
    const std::string install = tmp_.path() + "/install/";
    const std::string write =
        std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + install + "' > /dev/null";
    ASSERT_EQ(std::system(write.c_str()), 0) << write;
    const std::string          map_path = tmp_.path() + fixture::kDemoVqmName;
    const std::vector<uint8_t> map      = fixture::demo_map_vqm();
    ASSERT_TRUE(plat::write_file_atomic(map_path, map.data(), map.size()));
    // Whatever the room leaves unreaped when it ends comes to this process, not to init.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct SubreaperOff {
        ~SubreaperOff() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } subreaper_off;
    const test_support::ChildLeakCheckOff leak_check_off;
    for (const bool by_stop : {true, false}) {
        SCOPED_TRACE(by_stop ? "the room's stop" : "the match's end");
        const pid_t room = start({"--room-key", "k"}, {"VANTRELL_ROOM_PASSWORD=ember-gate-40",
                                                       "VANTRELL_GAME=" + install, "SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(started()) << log() << read_text(out_file(0));
        const int32_t console = say(lan_test::loopback(), port_, copy_hello("Host", R"(,"key":"k")"));
        ASSERT_EQ(next_message(console), R"({"t":"welcome","you":1,"admin":true})");
        const int32_t ana = say(lan_test::loopback(), port_, copy_hello("Ana"));
        ASSERT_EQ(next_message(ana), R"({"t":"welcome","you":2})");
        const int32_t bram = say(lan_test::loopback(), port_, copy_hello("Bram"));
        ASSERT_EQ(next_message(bram), R"({"t":"welcome","you":3})");
        say_on(console, R"({"t":"newmatch"})");
        ASSERT_EQ(next_message(console), R"({"t":"made","match":1})");
        say_on(console, R"({"t":"match","match":1,"map":)" + json_quote(map_path) +
                            R"(,"mapName":"Fen Crossing","players":2})");
        say_on(console, R"({"t":"start","match":1,"force":true})");
        PortJson          launch;
        const std::string create_text = [&] {
            for (lan_test::Frame f = next_non_ping(ana); f.type != 0; f = next_non_ping(ana)) {
                std::string text(f.payload.begin(), f.payload.end());
                if (f.type == kRoomMessageFrame && text.starts_with(R"({"t":"launch")")) {
                    return text;
                }
            }
            return std::string();
        }();
        ASSERT_TRUE(json_parse(create_text, launch)) << create_text;
        const std::string token     = json_string_or(json_member(launch, "token"), "");
        const auto        game      = static_cast<uint32_t>(json_number_or(json_member(launch, "game"), 0));
        const int32_t     ana_relay = net_connect(lan_test::loopback(), port_, 5000);
        net_send_frame(ana_relay, kRelayCreate, relay_request(kRelayCreate, "Ana", token, game));
        ASSERT_EQ(next_of_type(ana_relay, kRelayAdmitted).type, kRelayAdmitted);
        const int32_t bram_relay = net_connect(lan_test::loopback(), port_, 5000);
        net_send_frame(bram_relay, kRelayJoin, relay_request(kRelayJoin, "Bram", token, game));
        ASSERT_EQ(next_of_type(bram_relay, kRelayAdmitted).type, kRelayAdmitted);
        net_send_frame(ana_relay, kRelayMode, std::vector<uint8_t>{0x0C, 0, 0, 0});

        // Live: the room starts its copy, and the copy's hello with its token makes it the match's copy.
        ASSERT_TRUE(wait_for([&] {
            return log().find("room: match 1: its copy is in\n") != std::string::npos;
        })) << log()
            << read_text(data() + "lan/copy1/vantrell_startup.log");
        EXPECT_NE(log().find("room: match 1: its copy started\n"), std::string::npos) << log();
        pid_t copy = 0;
        for (const plat::DirEntry& entry : plat::list_directory("/proc")) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry.name.c_str()));
            if (pid <= 0) {
                continue;
            }
            const std::vector<std::string> stat = test_support::process_stat_fields(pid);
            if (stat.size() > 1 && std::atoi(stat[1].c_str()) == room) {
                copy = pid;
            }
        }
        ASSERT_GT(copy, 0) << "the room has no child";
        const std::string cmdline     = proc_text("/proc/" + std::to_string(copy) + "/cmdline");
        const std::string environment = proc_text("/proc/" + std::to_string(copy) + "/environ");
        // The room names the folder as its own data folder reads, without the doubled separator of ours.
        std::string own = data() + "lan/copy1/";
        for (size_t twice = own.find("//"); twice != std::string::npos; twice = own.find("//")) {
            own.erase(twice, 1);
        }
        const std::string expected = std::string(VANTRELL_PROGRAM) + '\0' + "--data" + '\0' + own + '\0' +
                                     "--join" + '\0' + "127.0.0.1:" + std::to_string(port_) + '\0' +
                                     "--lan-name" + '\0' + "Host copy" + '\0' + "--lan-copy" + '\0' +
                                     "1:env" + '\0';
        EXPECT_EQ(cmdline, expected);
        const size_t at = environment.find(std::string("\0VANTRELL_CHILD_TOKEN=", 22));
        ASSERT_NE(at, std::string::npos);
        const std::string copy_token = environment.substr(at + 22, environment.find('\0', at + 1) - at - 22);
        EXPECT_EQ(copy_token.size(), 32u) << copy_token;
        EXPECT_EQ(environment.find("VANTRELL_CHILD_TOKEN=", at + 22), std::string::npos) << "one token";
        EXPECT_EQ(cmdline.find(copy_token), std::string::npos);
        EXPECT_EQ(log().find(copy_token), std::string::npos);
        EXPECT_NE(environment.find(std::string("\0VANTRELL_WINDOW=hidden\0", 24)), std::string::npos);

        if (by_stop) {
            test_support::signal_child(room, SIGTERM);
            EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
        } else {
            // The console ends the match: the copy sees it over in the room's push and leaves, and the
            // room, still running, closes its handle.
            say_on(console, R"({"t":"end","match":1})");
            EXPECT_TRUE(wait_for([&] {
                return log().find("room: match 1: its copy has ended, code ") != std::string::npos;
            })) << log();
        }
        // Ended and reaped by the room: not running, and not left as anyone's zombie.
        errno = 0;
        EXPECT_EQ(::kill(copy, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_NE(read_text(data() + "lan/copy1/vantrell_startup.log").find("ended: the program ended"),
                  std::string::npos)
            << read_text(data() + "lan/copy1/vantrell_startup.log");
        if (!by_stop) {
            test_support::signal_child(room, SIGTERM);
            EXPECT_EQ(finish(room), 0) << read_text(out_file(0));
        }
        for (int32_t id : {console, ana, bram, ana_relay, bram_relay}) {
            net_close(id);
        }
        // The next run reads a log and a copy's start of its own.
        std::remove((data() + "vantrell_lan.log").c_str());
        std::remove((data() + "lan/copy1/vantrell_startup.log").c_str());
    }
}

}  // namespace

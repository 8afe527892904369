// The room's loop in this process taking devices in: the admission checks and their texts, a page's welcome,
// a match's copy, the frame limit an admitted link gets, and the new connections' first frames on a clock of
// the test's.
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_relay_protocol.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

using test_support::read_text;

using room_stage::fake_now;
using room_stage::kDeadlineMs;

class RoomAdmission : public room_stage::RoomStage {
protected:
    // The room started on the test's clock, at 100 s.
    void start_on_fake_clock() {
        use_fake_clock();
        ASSERT_EQ(room_start(), -1);
    }
    int32_t     connect() const { return net_connect(lan_test::loopback(), port_, 2000); }
    static void send_text(int32_t id, const std::string& text) {
        net_send_frame(id, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    static bool passes_until(const std::function<bool()>& done) {
        return lan_test::poll_until(
            [&] {
                room_pass();
                return done();
            },
            kDeadlineMs);
    }
    // The next frame on a client while the room makes its passes, up to the deadline; type 0 when none came.
    static lan_test::Frame next_frame(int32_t id) {
        lan_test::Frame f;
        lan_test::poll_until(
            [&] {
                room_pass();
                return net_read_frame(id, f.type, f.payload);
            },
            kDeadlineMs);
        return f;
    }
    static std::string next_text(int32_t id) {
        const lan_test::Frame f = next_frame(id);
        return std::string(f.payload.begin(), f.payload.end());
    }
    // Whether the room let the client's connection go (the client's side sees it close).
    static bool closed_by_room(int32_t id) {
        return lan_test::poll_until(
            [&] {
                room_pass();
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                while (net_read_frame(id, type, payload)) {
                }
                return !net_is_open(id);
            },
            kDeadlineMs);
    }
};

uint32_t address(const char* dotted) {
    uint32_t a = 0;
    parse_ipv4(dotted, a);
    return a;
}

// A copy's hello of this build; the more members (",\"mod\":\"x\"") come first, so that the first of a
// member given twice, the one the room reads, is theirs.
std::string copy_hello(const std::string& name, const std::string& more = "") {
    return R"({"t":"hello")" + more + R"(,"name":")" + name +
           R"(","machine":"hearth","version":"Vantrell-v0.7.3-beta","sim":24,"password":"pw"})";
}

// Each admission check with its two texts byte for byte, the first failing one deciding; a device of a
// state or kind that holds no name passes the name check, and a page skips the checks of its program.
TEST_F(RoomAdmission, EachCheckRefusesWithItsTextsAndTheFirstFailingOneWins) {
    struct Other {
        const char* name;
        const char* state;
        bool        gone, admin, host_copy;
    };
    struct Case {
        const char*        what;
        bool               web;
        std::string        hello;
        const char*        settings;
        bool               open, stop_after_last;
        std::vector<Other> others;
        const char*        why;  // empty: admitted
        const char*        fix;
    };
    const char* kNotOpen  = "The room is not taking anyone now.";
    const char* kAskHost  = "Ask the host to start the server.";
    const char* kPassword = "The host's console shows it, under Join This Room.";
    const char* kVersion  = "The host's page offers the room's version to install.";
    const Case  cases[]   = {
           {"not open, wrong password",
            false,
            copy_hello("Wren", R"(,"password":"no")"),
            "{}",
            false,
            false,
            {},
            kNotOpen,
            kAskHost},
           {"stopping after the last match",
            false,
            copy_hello("Wren"),
            "{}",
            true,
            true,
            {},
            kNotOpen,
            kAskHost},
           {"the highest namesake is named as written",
            false,
            copy_hello("ANN"),
            "{}",
            true,
            false,
            {{"ann", "joined", false, false, false}, {"Ann", "lobby", false, false, false}},
            "Ann is already here.",
            "Choose another name."},
           {"namesakes gone, refused, the console or a copy",
            false,
            copy_hello("Ann"),
            "{}",
            true,
            false,
            {{"Ann", "joined", true, false, false},
             {"Ann", "refused", false, false, false},
             {"Ann", "joined", false, true, false},
             {"Ann", "copy", false, false, true}},
            "",
            ""},
           {"no password given",
            false,
            copy_hello("Wren", R"(,"password":"")"),
            "{}",
            true,
            false,
            {},
            "The room asks for its password.",
            kPassword},
           {"a wrong password",
            false,
            copy_hello("Wren", R"(,"password":"pW")"),
            "{}",
            true,
            false,
            {},
            "That is not the room's password.",
            kPassword},
           {"no password asked",
            false,
            copy_hello("Wren", R"(,"password":"")"),
            R"({"password":false})",
            true,
            false,
            {},
            "",
            ""},
           {"another version, named by the machine",
            false,
            copy_hello("Wren", R"(,"version":"Vantrell-v0.7.2")"),
            "{}",
            true,
            false,
            {},
            "hearth has Vantrell-v0.7.2, and the room plays Vantrell-v0.7.3-beta: the two compute the game "
               "differently.",
            kVersion},
           {"sim 23 and a mod: the version wins",
            false,
            copy_hello("Wren", R"(,"sim":23,"mod":"Ashfall")"),
            "{}",
            true,
            false,
            {},
            "hearth has Vantrell-v0.7.3-beta, and the room plays Vantrell-v0.7.3-beta: the two compute the game "
               "differently.",
            kVersion},
           {"the room's mod missing",
            false,
            copy_hello("Wren"),
            R"({"mod":"Ashfall"})",
            true,
            false,
            {},
            "The room plays the mod Ashfall, which hearth does not have on.",
            "Activate it under Mods, then join."},
           {"another mod on",
            false,
            copy_hello("Wren", R"(,"mod":"Cinder")"),
            R"({"mod":"Ashfall"})",
            true,
            false,
            {},
            "The mod Cinder is active on hearth.",
            "Turn it off under Mods, then join."},
           {"other game data",
            false,
            copy_hello("Wren", R"(,"fp":"0bad")"),
            R"({"fp":"5e1f"})",
            true,
            false,
            {},
            "hearth's game data is not the host's (fingerprint 0bad).",
            "The host's page has the game data to install."},
           {"no fingerprint given",
            false,
            copy_hello("Wren", R"(,"fp":"")"),
            R"({"fp":"5e1f"})",
            true,
            false,
            {},
            "",
            ""},
           {"a page of another build and mod",
            true,
            R"({"t":"hello","name":"Wren","version":"x","sim":3,"mod":"Cinder","fp":"0bad","password":"pw"})",
            R"({"fp":"5e1f","mod":"Ashfall"})",
            true,
            false,
            {},
            "",
            ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room_reset();
        PortRoom& room = the_room();
        room.password  = "pw";
        ASSERT_TRUE(json_parse(c.settings, room.settings.json));
        room.open            = c.open;
        room.stop_after_last = c.stop_after_last;
        for (const Other& o : c.others) {
            PortRoomDevice& other = room_make_device(-1, false, address("10.0.0.9"));
            other.name            = o.name;
            other.state           = o.state;
            other.gone            = o.gone;
            other.admin           = o.admin;
            other.host_copy       = o.host_copy;
        }
        const uint32_t id = room_make_device(-1, c.web, address("10.0.0.4")).id;
        room_dispatch_message(id, c.hello);
        const PortRoomDevice& device = room.devices.at(id);
        ASSERT_FALSE(room.log.empty());
        if (*c.why == '\0') {
            EXPECT_EQ(device.state, "joined") << device.why;
            EXPECT_EQ(room.log.back().kind, "join");
            continue;
        }
        EXPECT_EQ(device.state, "refused");
        EXPECT_EQ(device.why, c.why);
        EXPECT_EQ(device.fix, c.fix);
        EXPECT_EQ(room.log.back().kind, "bad");
        EXPECT_EQ(room.log.back().text, device.name + " couldn't join: " + c.why);
        EXPECT_EQ(room.log.back().devices, std::vector<uint32_t>{id});
    }
}

// A page comes from the page server's events; once admitted it has its files path, registered with the
// page server, and a back token, neither of them in the log.
TEST_F(RoomAdmission, APageIsWelcomedWithItsFilesPathAndBackToken) {
    ASSERT_EQ(room_start(), -1);
    the_room().password = "pw";
    // Refused first, then let in on the same page: the refusal's texts go with the hello they answered.
    web_queue_event({kWebPageOpened, 5, "", address("192.168.4.7")});
    web_queue_event({kWebPageText, 5, R"({"t":"hello","name":"Nia","password":"guess"})", 0});
    ASSERT_TRUE(room_pass());
    ASSERT_NE(room_device(1), nullptr);
    EXPECT_EQ(room_device(1)->state, "refused");
    EXPECT_EQ(room_device(1)->why, "That is not the room's password.");
    web_reset(true);
    web_queue_event(
        {kWebPageText, 5, R"({"t":"hello","name":"Nia","kind":"phone","version":"old","password":"pw"})", 0});
    ASSERT_TRUE(room_pass());
    const PortRoomDevice* page = room_device(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state, "joined");
    EXPECT_EQ(page->why, "");
    EXPECT_EQ(page->fix, "");
    EXPECT_EQ(page->route, "stream");
    ASSERT_EQ(page->files_token.size(), 32u);
    ASSERT_EQ(page->back_token.size(), 32u);
    EXPECT_EQ(page->files_token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(page->files_token, page->back_token);
    EXPECT_EQ(web_files_tokens().count(page->files_token), 1u);
    ASSERT_FALSE(web_sent_texts().empty());
    EXPECT_EQ(web_sent_texts()[0],
              std::make_pair(5, R"({"t":"welcome","you":1,"files":"/files/)" + page->files_token +
                                    R"(/","back":")" + page->back_token + R"("})"));
    const std::string log = read_text(data_ / "vantrell_lan.log");
    EXPECT_NE(log.find("room: Nia joined from a browser on a phone.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(page->files_token), std::string::npos);
    EXPECT_EQ(log.find(page->back_token), std::string::npos);
    // A second hello changes nothing and is not answered.
    const size_t sent = web_sent_texts().size();
    web_queue_event({kWebPageText, 5, R"({"t":"hello","name":"Other","password":"pw"})", 0});
    ASSERT_TRUE(room_pass());
    EXPECT_EQ(room_device(1)->name, "Nia");
    EXPECT_EQ(web_sent_texts().size(), sent);
    // Text that is not JSON is dropped unanswered.
    web_queue_event({kWebPageText, 5, "{\"t\":", 0});
    ASSERT_TRUE(room_pass());
    EXPECT_EQ(web_sent_texts().size(), sent);
}

// A match's hidden copy is known by the match's copy token from this machine; a token no match has is an
// ordinary player's hello.
TEST_F(RoomAdmission, AMatchsCopyIsKnownByItsTokenAndAnyOtherTokenIsAPlayer) {
    ASSERT_EQ(room_start(), -1);
    the_room().password              = "pw";
    the_room().matches[1].number     = 1;
    the_room().matches[2].number     = 2;
    the_room().matches[2].copy_token = "c0ffee";
    struct Case {
        const char* token;
        const char* answer;
        const char* state;
        uint32_t    match;
    };
    const Case cases[] = {
        {"c0ffee", R"({"t":"welcome","you":1})", "copy", 2},
        {"c0ffe", R"({"t":"refused","why":"Copy is already here.","fix":"Choose another name."})", "refused",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const int32_t client = connect();
        ASSERT_GE(client, 0);
        // The first is the copy, which holds no name; the second hello says its name is taken by a player
        // "Copy" the test puts in.
        send_text(client, copy_hello("Copy", std::string(R"(,"copy":")") + c.token + "\""));
        ASSERT_EQ(next_text(client), c.answer);
        const PortRoomDevice& device = std::prev(the_room().devices.end())->second;
        EXPECT_EQ(device.state, c.state);
        EXPECT_EQ(device.match, c.match);
        EXPECT_EQ(device.host_copy, c.match != 0);
        if (c.match == 2) {
            EXPECT_EQ(the_room().matches[2].copy_device, device.id);
            EXPECT_EQ(the_room().matches[2].watchers, std::vector<uint32_t>{device.id});
            PortRoomDevice& player = room_make_device(-1, true, address("10.0.0.2"));
            player.name            = "Copy";
            player.state           = "joined";
        }
    }
    EXPECT_NE(read_text(data_ / "vantrell_lan.log").find("room: match 2: its copy is in\n"),
              std::string::npos);
}

// A link the room took may send it large frames; a refused one stays at a fresh link's limit, and a frame
// past it breaks the link, which leaves.
TEST_F(RoomAdmission, OnlyAnAdmittedLinkMaySendFramesPastAFreshLinksLimit) {
    ASSERT_EQ(room_start(), -1);
    the_room().password = "pw";
    struct Case {
        const char* password;
        bool        stays;
    };
    for (const Case c : {Case{"pw", true}, Case{"no", false}}) {
        SCOPED_TRACE(c.password);
        const int32_t client = connect();
        ASSERT_GE(client, 0);
        send_text(client, copy_hello("Big" + std::string(c.password),
                                     std::string(R"(,"password":")") + c.password + "\""));
        ASSERT_FALSE(next_text(client).empty());
        const uint32_t id = std::prev(the_room().devices.end())->first;
        send_text(client, R"({"t":"race","race":")" + std::string(100000, 'a') + "\"}");
        if (c.stays) {
            EXPECT_TRUE(passes_until([&] {
                const PortRoomDevice* device = room_device(id);
                return device != nullptr && device->race.size() == 100000;
            }));
        } else {
            EXPECT_TRUE(passes_until([&] { return room_device(id) == nullptr; }));
        }
        net_close(client);
    }
}

//======================================================================================================
// New connections
//======================================================================================================

// The first frame is waited for 10 s from the accept: at 9 s it is served, at 10 s without it the
// connection is closed; a first frame begun in time but not finished buys no more; two connections accepted
// in one pass and one accepted later each count from their own accept.
TEST_F(RoomAdmission, AFirstFrameIsWaitedForTenSecondsFromItsAccept) {
    start_on_fake_clock();
    the_room().password        = "pw";
    const std::string    hello = copy_hello("Wren");
    std::vector<uint8_t> frame;
    {
        const uint32_t size = static_cast<uint32_t>(hello.size() + 1);
        frame = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0, kRoomMessageFrame};
        frame.insert(frame.end(), hello.begin(), hello.end());
    }
    const int32_t late   = connect();
    const int32_t silent = connect();
    const int32_t pieces = connect();
    ASSERT_TRUE(passes_until([&] { return the_room().pending.size() == 3; }));
    for (const PortRoomPending& p : the_room().pending) {
        EXPECT_EQ(p.accepted_at, 100000u) << "all three are taken in the first pass";
    }
    fake_now() += 4000;
    const int32_t later = connect();
    ASSERT_TRUE(passes_until([&] { return the_room().pending.size() == 4; }));
    fake_now() += 1000;  // 5 s: half a frame
    net_send_raw(pieces, frame.data(), 8);
    room_pass();
    fake_now() += 4000;  // 9 s
    send_text(late, hello);
    ASSERT_TRUE(passes_until([&] { return the_room().devices.size() == 1; }));
    EXPECT_EQ(next_text(late), R"({"t":"welcome","you":1})");
    EXPECT_EQ(the_room().pending.size(), 3u);
    fake_now() += 1000;  // 10 s: the silent one and the one in pieces go, the later one stays
    EXPECT_TRUE(closed_by_room(silent));
    EXPECT_TRUE(closed_by_room(pieces));
    ASSERT_EQ(the_room().pending.size(), 1u);
    EXPECT_EQ(the_room().pending[0].accepted_at, 104000u);
    fake_now() += 3900;  // 13.9 s: 9.9 s after its own accept
    send_text(later, copy_hello("Later"));
    ASSERT_TRUE(passes_until([&] { return the_room().devices.size() == 2; }));
    EXPECT_TRUE(the_room().pending.empty());
    for (int32_t id : {late, silent, pieces, later}) {
        net_close(id);
    }
}

// A relay request goes to the last match, in the table's order, with a relay of its game number; a number
// no match's relay has, and a head too short to hold one, hear "no such match" and are closed.
TEST_F(RoomAdmission, ARelayRequestGoesToItsMatchsRelayOrHearsNoSuchMatch) {
    ASSERT_EQ(room_start(), -1);
    for (uint32_t n : {1u, 2u, 3u}) {
        the_room().matches[n].number = n;
    }
    the_room().matches[1].game_number = 0x51;
    the_room().matches[1].relay       = relay_create(0x51, "tok", "match 1");
    the_room().matches[2].game_number = 0x51;
    the_room().matches[2].relay       = relay_create(0x51, "tok", "match 2");
    the_room().matches[3].game_number = 0x77;  // not started: no relay
    const auto request                = [](uint32_t game) {
        PortLanWriter    w;
        PortRelayRequest r;
        r.name        = "Wren";
        r.password    = "tok";
        r.game_number = game;
        relay_write_request(w, r);
        PortRelayCreateBody body;
        body.game_name = "Ember Field";
        body.players   = 2;
        relay_write_create_body(w, body);
        return w.data();
    };
    struct Case {
        const char*          what;
        std::vector<uint8_t> payload;
        bool                 relayed;
    };
    const Case cases[] = {
        {"the last match of the number", request(0x51), true},
        {"a match without a relay", request(0x77), false},
        {"a number no match has", request(0x99), false},
        {"a head too short", {1, 0, 24}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t client = connect();
        ASSERT_GE(client, 0);
        net_send_frame(client, kRelayCreate, c.payload);
        const lan_test::Frame answer = next_frame(client);
        if (c.relayed) {
            EXPECT_NE(answer.type, kRelayRefused);
            EXPECT_TRUE(the_room().matches[2].relay->slots[0].used);
            EXPECT_FALSE(the_room().matches[1].relay->slots[0].used);
        } else {
            EXPECT_EQ(answer.type, kRelayRefused);
            PortLanReader r(answer.payload);
            EXPECT_EQ(r.u32(), kRelayRefusedCode);
            EXPECT_EQ(r.text(), "no such match");
            EXPECT_TRUE(closed_by_room(client));
        }
        EXPECT_TRUE(the_room().devices.empty());
        net_close(client);
    }
}

// The console's first message makes a device with its dotted address, answered in the pass that made it;
// what it sent behind it is read as the device's.
TEST_F(RoomAdmission, AConsolesFirstMessageIsADeviceAnsweredInThePassThatMadeIt) {
    ASSERT_EQ(room_start(), -1);
    the_room().key     = "room-key";
    const int32_t link = connect();
    ASSERT_GE(link, 0);
    // The frame behind the first stays for the device's own reader.
    send_text(link, R"({"t":"hello","name":"Host","key":"room-key"})");
    send_text(link, R"({"t":"race","race":"Velkar"})");
    ASSERT_TRUE(passes_until([&] { return !the_room().devices.empty(); }));
    const PortRoomDevice& console = the_room().devices.begin()->second;
    EXPECT_EQ(console.ip, "127.0.0.1");
    EXPECT_TRUE(console.admin);
    EXPECT_EQ(console.state, "joined");
    EXPECT_TRUE(the_room().console_was_in);
    EXPECT_EQ(next_text(link), R"({"t":"welcome","you":1,"admin":true})");
    EXPECT_TRUE(passes_until([&] { return room_device(1) != nullptr && room_device(1)->race == "velkar"; }));
    EXPECT_EQ(read_text(data_ / "vantrell_lan.log").find("room-key"), std::string::npos);
    net_close(link);
}

// A first frame of length 0, or of a type neither a room message nor a relay request, closes the
// connection unanswered.
TEST_F(RoomAdmission, AFirstFrameOfLengthZeroOrAnotherTypeIsClosedUnanswered) {
    ASSERT_EQ(room_start(), -1);
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"length 0", {0, 0, 0, 0, 32, '{', '}'}},
        {"type 9", {3, 0, 0, 0, 9, '{', '}'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t client = connect();
        ASSERT_GE(client, 0);
        net_send_raw(client, c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(closed_by_room(client));
        EXPECT_TRUE(the_room().pending.empty());
        EXPECT_TRUE(the_room().devices.empty());
        net_close(client);
    }
}

}  // namespace

// The room's handling of its devices' messages after the hello, with clients of the test's that speak to the
// room in this process over real links (and pages through the page server's events): what each message
// changes in the room, what it is answered, and what is dropped.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

using room_stage::kDeadlineMs;

// A device of the test's: a link client, or a page on a page connection of the test's numbering.
struct Client {
    int32_t  link = -1;  // -1 for a page
    int32_t  page = 0;
    uint32_t id   = 0;
};

class RoomHandle : public room_stage::RoomStage {
protected:
    void SetUp() override {
        RoomStage::SetUp();
        ASSERT_EQ(room_start(), -1);
        the_room().key = "room-key";
        RoomSettings open;
        ASSERT_TRUE(json_parse(R"({"password":false})", open.json));
        open.text           = R"({"password":false})";
        the_room().settings = std::move(open);
    }
    void TearDown() override {
        for (const Client& c : clients_) {
            if (c.link >= 0) {
                net_close(c.link);
            }
        }
        room_stop();
        RoomStage::TearDown();
    }

    static bool passes_until(const std::function<bool()>& done) {
        return lan_test::poll_until(
            [&] {
                room_pass();
                return done();
            },
            kDeadlineMs);
    }
    // A link client that said its hello (with these members more) and was answered.
    Client link(const std::string& name,
                const std::string& more = R"(,"version":"Vantrell-v0.7.3-beta","sim":24)") {
        Client c;
        c.link = net_connect(lan_test::loopback(), port_, 2000);
        EXPECT_GE(c.link, 0);
        send(c, R"({"t":"hello","name":")" + name + "\"" + more + "}");
        EXPECT_TRUE(passes_until([&] { return find(name) != 0 && !room_device(find(name))->state.empty(); }));
        c.id = find(name);
        clients_.push_back(c);
        return c;
    }
    Client page(const std::string& name) {
        Client c;
        c.page = next_page_++;
        web_queue_event({kWebPageOpened, c.page, "", 0x0104a8c0});
        web_queue_event({kWebPageText, c.page, R"({"t":"hello","name":")" + name + "\"}", 0});
        EXPECT_TRUE(passes_until([&] { return find(name) != 0 && !room_device(find(name))->state.empty(); }));
        c.id = find(name);
        return c;
    }
    static uint32_t find(const std::string& name) {
        for (const auto& [number, device] : the_room().devices) {
            if (device.name == name && !device.gone) {
                return number;
            }
        }
        return 0;
    }
    static void send(const Client& c, const std::string& text) {
        if (c.link >= 0) {
            net_send_frame(c.link, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                           text.size());
        } else {
            web_queue_event({kWebPageText, c.page, text, 0});
        }
    }
    // Sends the message and then a race the test can see, and waits until the room took both: what the
    // message did is done by then, as the room takes a device's messages in order.
    void say(const Client& c, const std::string& text) {
        send(c, text);
        const std::string mark = "mark" + std::to_string(++marks_);
        send(c, R"({"t":"race","race":")" + mark + "\"}");
        EXPECT_TRUE(passes_until([&] {
            const PortRoomDevice* d = room_device(c.id);
            return d == nullptr || d->race == mark;
        })) << text;
    }
    // The errors the room sent the client so far (link messages read off, page texts from the page server).
    std::vector<std::string> errors(const Client& c) {
        std::vector<std::string> out;
        if (c.link >= 0) {
            room_pass();
            lan_test::Frame f;
            while (net_read_frame(c.link, f.type, f.payload)) {
                std::string text(f.payload.begin(), f.payload.end());
                if (text.starts_with(R"({"t":"error")")) {
                    link_errors_[c.link].push_back(text);
                }
            }
            return link_errors_[c.link];
        }
        for (const auto& [connection, text] : web_sent_texts()) {
            if (connection == c.page && text.starts_with(R"({"t":"error")")) {
                out.push_back(text);
            }
        }
        return out;
    }
    static std::string error_text(const char* text) {
        return RoomMessageWriter("error").text("text", text).finish();
    }
    static PortRoomMatch& live_match() {
        PortRoomMatch& m = room_new_match(json_absent());
        m.state          = "live";
        return m;
    }

    std::vector<Client>                         clients_;
    std::map<int32_t, std::vector<std::string>> link_errors_;
    int32_t                                     next_page_ = 40;
    int                                         marks_     = 0;
};

// A match keeps its newest 500 chat lines, each at most 2,000 bytes cut at a whole character.
TEST_F(RoomHandle, AMatchKeepsItsNewestChatLinesEachCutAtAWholeCharacter) {
    PortRoomMatch& match = room_new_match(json_absent());
    const Client   ana   = link("Ana");
    ASSERT_TRUE(room_sit(*room_device(ana.id), match, -1));
    // 1,999 bytes and then a two-byte letter: the letter would end at 2,001, so the line stops before it.
    say(ana, R"({"t":"chat","text":")" + std::string(1999, 'a') + "\u00e9" + R"(tail"})");
    ASSERT_EQ(match.chat.size(), 1u);
    EXPECT_EQ(match.chat[0].second, std::string(1999, 'a'));
    for (int n = 1; n <= 500; ++n) {
        send(ana, R"({"t":"chat","text":"line )" + std::to_string(n) + R"("})");
    }
    say(ana, R"({"t":"ready","on":true})");
    ASSERT_EQ(match.chat.size(), 500u);
    EXPECT_EQ(match.chat.front().second, "line 1");
    EXPECT_EQ(match.chat.back().second, "line 500");
}

// A copy's link can bring its result in after the relay its game left has emptied and ended the match: the
// first such result is still the match's, the second does not rewrite it; a match that already had its
// reason keeps it.
TEST_F(RoomHandle, AResultThatComesAfterTheRelayEmptiedIsStillTheMatchsFirst) {
    const Client ana = link("Ana");
    const Client bo  = link("Bo");
    struct Case {
        const char* reason;    // the end's, "" for the relay's emptying
        const char* expected;  // the match's result once both copies told theirs
    };
    for (const Case c : {Case{"", "Ana lost"}, Case{"the host ended it", "the host ended it"}}) {
        SCOPED_TRACE(c.reason);
        PortRoomMatch& played = live_match();
        for (const Client& client : {ana, bo}) {
            room_device(client.id)->state = "playing";
            room_device(client.id)->match = played.number;
        }
        room_end_match(played, c.reason);
        ASSERT_EQ(played.state, "ended");
        EXPECT_EQ(room_device(ana.id)->match, 0u);
        say(ana, R"({"t":"result","text":"Ana lost"})");
        say(bo, R"({"t":"result","text":"Bo lost"})");
        EXPECT_EQ(played.result, c.expected);
    }
}

// The messages' cases, one after another in one room: refused devices, the lobby's choices, chat, results,
// watching and its errors, status reports.
TEST_F(RoomHandle, EachMessageChangesWhatItNamesAndTheRestIsDroppedOrAnswered) {
    // A refused device's chat changes nothing; its pong still measures its round trip.
    PortRoomMatch& lobby = room_new_match(json_absent());
    const Client   old   = link("Old", R"(,"version":"Vantrell-v0.6.0","sim":24)");
    ASSERT_NE(room_device(old.id), nullptr);
    ASSERT_EQ(room_device(old.id)->state, "refused");
    send(old, R"({"t":"chat","match":)" + std::to_string(lobby.number) + R"(,"text":"let me in"})");
    room_device(old.id)->ping_sent_at = room_now_ms() - 1500;
    send(old, R"({"t":"pong"})");
    EXPECT_TRUE(passes_until([&] { return room_device(old.id)->rtt >= 1500; }));
    EXPECT_TRUE(lobby.chat.empty());

    // Chat from a device sitting at match 2 that names match 5 goes to match 2; the console's is "Host"'s;
    // a chat to no match or with no text is dropped; a stray byte becomes U+FFFD.
    const Client   ana  = link("Ana");
    PortRoomMatch& five = room_new_match(json_absent());
    PortRoomMatch& two  = the_room().matches.at(lobby.number);
    ASSERT_TRUE(room_sit(*room_device(ana.id), two, -1));
    say(ana, R"({"t":"chat","match":)" + std::to_string(five.number) +
                 R"(,"text":"gl \u00e9)"
                 "\xff"
                 R"("})");
    say(ana, R"({"t":"chat","text":""})");
    const Client host = link("Host", R"(,"key":"room-key")");
    ASSERT_TRUE(room_device(host.id)->admin);
    say(host, R"({"t":"chat","match":)" + std::to_string(five.number) + R"(,"text":"welcome"})");
    say(host, R"({"t":"chat","match":99,"text":"nobody"})");
    EXPECT_EQ(two.chat,
              (std::vector<std::pair<std::string, std::string>>{{"Ana", "gl \xc3\xa9\xef\xbf\xbd"}}));
    EXPECT_EQ(five.chat, (std::vector<std::pair<std::string, std::string>>{{"Host", "welcome"}}));

    // The race lowered; handicaps snapped to their steps, 100 when missing; ready.
    send(ana, R"({"t":"race","race":"VelKar"})");
    EXPECT_TRUE(passes_until([&] { return room_device(ana.id)->race == "velkar"; }));
    struct Handicap {
        const char* message;
        int32_t     stored;
    };
    for (const Handicap& h :
         {Handicap{R"({"t":"handicap","handicap":73})", 70}, Handicap{R"({"t":"handicap"})", 100},
          Handicap{R"({"t":"handicap","handicap":45})", 50},
          Handicap{R"({"t":"handicap","handicap":"60"})", 100},
          Handicap{R"({"t":"handicap","handicap":64.9})", 60},
          Handicap{R"({"t":"handicap","handicap":120})", 100}}) {
        say(ana, h.message);
        EXPECT_EQ(room_device(ana.id)->handicap, h.stored) << h.message;
    }
    say(ana, R"({"t":"ready","on":true})");
    EXPECT_TRUE(room_device(ana.id)->ready);
    say(ana, R"({"t":"ready","on":1})");
    EXPECT_FALSE(room_device(ana.id)->ready);

    // Standing gives the seat up; sitting at a named match and slot takes it.
    say(ana, R"({"t":"stand"})");
    EXPECT_EQ(two.seats[0].kind, "open");
    EXPECT_EQ(room_device(ana.id)->state, "joined");
    say(ana, R"({"t":"sit","match":)" + std::to_string(five.number) + R"(,"slot":2})");
    EXPECT_EQ(five.seats[2].device, ana.id);
    EXPECT_EQ(room_device(ana.id)->state, "lobby");
    say(ana, R"({"t":"stand"})");

    // Two results of one match: the first is kept, and each player is back in the room.
    PortRoomMatch& played = live_match();
    const Client   bo     = link("Bo");
    for (const Client& c : {ana, bo}) {
        room_device(c.id)->state = "playing";
        room_device(c.id)->match = played.number;
        room_device(c.id)->frame = 300;
    }
    say(ana, R"({"t":"result","text":"Ana won."})");
    say(bo, R"({"t":"result","text":"Bo won."})");
    EXPECT_EQ(played.result, "Ana won.");
    for (const Client& c : {ana, bo}) {
        EXPECT_EQ(room_device(c.id)->state, "joined");
        EXPECT_EQ(room_device(c.id)->match, 0u);
        EXPECT_EQ(room_device(c.id)->frame, 0);
    }

    // Watching: a copy that plays is told the match is not being played; a playing page that it plays.
    PortRoomMatch& other      = live_match();
    room_device(bo.id)->state = "playing";
    room_device(bo.id)->match = played.number;
    say(bo, R"({"t":"watch","match":)" + std::to_string(other.number) + "}");
    const Client pia           = page("Pia");
    room_device(pia.id)->state = "playing";
    say(pia, R"({"t":"watch","match":)" + std::to_string(other.number) + "}");
    EXPECT_EQ(errors(bo), std::vector<std::string>{error_text("That match is not being played now.")});
    EXPECT_EQ(errors(pia), std::vector<std::string>{error_text("You are playing in a match.")});
    // A lobby is not being played; nor is a number no match has.
    say(ana, R"({"t":"watch","match":)" + std::to_string(five.number) + "}");
    say(ana, R"({"t":"watch","match":"2"})");
    EXPECT_EQ(errors(ana), std::vector<std::string>(2, error_text("That match is not being played now.")));

    // With watching off the console still watches, a player and a page do not.
    RoomSettings off;
    ASSERT_TRUE(json_parse(R"({"password":false,"watch":"Nobody"})", off.json));
    the_room().settings        = std::move(off);
    room_device(pia.id)->state = "joined";
    say(host, R"({"t":"watch","match":)" + std::to_string(other.number) + "}");
    say(ana, R"({"t":"watch","match":)" + std::to_string(other.number) + "}");
    say(pia, R"({"t":"watch","match":)" + std::to_string(other.number) + "}");
    EXPECT_EQ(room_device(host.id)->state, "watching");
    EXPECT_EQ(room_device(host.id)->match, other.number);
    EXPECT_EQ(other.watchers, std::vector<uint32_t>{host.id});
    EXPECT_EQ(the_room().log.back().kind, "watch");
    EXPECT_EQ(the_room().log.back().text, "The host is watching " + other.name + ".");
    EXPECT_EQ(errors(ana).back(), error_text("The host has turned watching off."));
    EXPECT_EQ(errors(pia).back(), error_text("The host has turned watching off."));
    EXPECT_EQ(room_device(ana.id)->state, "joined");
    // Unwatching is back in the room.
    say(host, R"({"t":"unwatch"})");
    EXPECT_EQ(room_device(host.id)->state, "joined");
    EXPECT_EQ(room_device(host.id)->match, 0u);
    EXPECT_TRUE(other.watchers.empty());

    // Status: a frame that is no number is 0, "playing" cannot be set, "installing" can; a playing page
    // keeps its route; a page's kind and page text are kept as valid UTF-8.
    room_device(ana.id)->frame = 9;
    say(ana, R"({"t":"status","frame":"12","state":"playing"})");
    EXPECT_EQ(room_device(ana.id)->frame, 0);
    EXPECT_EQ(room_device(ana.id)->state, "joined");
    say(ana, R"({"t":"status","frame":77.8,"state":"installing","page":"Lobby"})");
    EXPECT_EQ(room_device(ana.id)->frame, 77);
    EXPECT_EQ(room_device(ana.id)->state, "installing");
    EXPECT_EQ(room_device(ana.id)->page, "Lobby");
    room_device(pia.id)->state = "playing";
    say(pia, R"({"t":"status","route":"tab","kind":"phone","page":"Game)"
             "\xc3"
             R"(","frame":3})");
    EXPECT_EQ(room_device(pia.id)->route, "stream");
    EXPECT_EQ(room_device(pia.id)->kind, "phone");
    EXPECT_EQ(room_device(pia.id)->page, "Game\xef\xbf\xbd");
    EXPECT_EQ(room_device(pia.id)->frame, 3);
    room_device(pia.id)->state = "joined";
    say(pia, R"({"t":"status","route":"tab"})");
    EXPECT_EQ(room_device(pia.id)->route, "tab");

    // "rtc" and "streaming" find no seat copy for the page: nothing is sent on.
    const size_t sent = web_sent_texts().size();
    say(pia, R"({"t":"rtc","type":"offer","sdp":"v=0","want":true})");
    for (size_t k = sent; k < web_sent_texts().size(); ++k) {
        EXPECT_EQ(web_sent_texts()[k].second.find(R"("t":"rtc")"), std::string::npos);
    }

    // A page's note goes to the room's log, cut to 300 bytes without splitting a letter and quoted, so that
    // its line break forges no line; a copy's note is not taken.
    say(pia, R"({"t":"note","text":")" + std::string(299, 'n') + R"(\u00e9\nroom: forged"})");
    say(ana, R"({"t":"note","text":"from a copy"})");
    const std::string log = test_support::read_text(data_ / "vantrell_lan.log");
    EXPECT_NE(log.find("room: Pia's page: \"" + std::string(299, 'n') + "\"\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("forged"), std::string::npos) << log;
    EXPECT_EQ(log.find("from a copy"), std::string::npos) << log;

    // A type the room does not know, and a console command from a player, change nothing; leave is gone.
    const size_t matches = the_room().matches.size();
    say(ana, R"({"t":"newmatch"})");
    say(ana, R"({"t":"dance"})");
    EXPECT_EQ(the_room().matches.size(), matches);
    send(bo, R"({"t":"leave"})");
    EXPECT_TRUE(passes_until([&] { return room_device(bo.id) == nullptr; }));
}

}  // namespace

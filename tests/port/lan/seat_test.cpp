// The seat against a room of the test's own: a loopback listener whose accepted end the test reads and
// writes frame by frame, so each message the seat sends and each one it takes is seen exactly.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "port/base/port_json.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

// The seat is a single one for the process, and its queues, status frame and identity outlast a
// connection. TearDown therefore empties them one by one, and a new kind of seat state needs the
// same care there.
class SeatScripted : public ::testing::Test {
protected:
    void SetUp() override {
        net_startup();
        seat_set_identity({});
        listener_ = net_listen_loopback(port_);
        ASSERT_GE(listener_, 0);
    }
    void TearDown() override {
        // Leaving comes first, so the calls below work on a seat without a room and send nothing
        // to the test's end.
        seat_leave();
        seat_take_notices();
        // The right side is asked when no end is left, so the loop runs on until both the ends and
        // the made matches are used up.
        while (seat_take_end() || seat_take_made_match() != 0) {
        }
        seat_clear_follow();
        std::vector<uint8_t> block;
        while (seat_take_feed_block(block)) {
        }
        seat_set_status_frame(0);
        // A result makes a frame that was already told count as new again, so no told frame is
        // carried into the next test.
        seat_send_result("");
        seat_set_identity({});
        if (room_ >= 0) {
            net_close(room_);
        }
        net_close_listener(listener_);
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
    }

    // Connects the seat and takes its hello at the room's end.
    std::string join(const std::string& password = "", const std::string& key = "") {
        // The connect can succeed before net_accept runs, because the system completes the
        // connection while it waits in the listener's queue.
        EXPECT_TRUE(seat_connect("127.0.0.1", port_, password, key));
        EXPECT_TRUE(lan_test::poll_until([&] { return (room_ = net_accept(listener_)) >= 0; }));
        return take();
    }
    void send(const std::string& text) {
        net_send_frame(room_, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // What the seat sent next, as text; empty when nothing came in the time.
    std::string take(int32_t ms = 2000) {
        const lan_test::Frame f = lan_test::next_frame(room_, ms);
        // Type 0 is what comes back when the time ran out. Any other type than a message is a
        // failure here, so tests of feed or map frames read them with next_frame instead.
        EXPECT_TRUE(f.type == kSeatMessageFrame || f.type == 0);
        return {f.payload.begin(), f.payload.end()};
    }
    // Sends the messages, then lets the seat poll until they have arrived (the room's last one is a marker
    // the seat answers, so no wait is a guess).
    void deliver(const std::vector<std::string>& messages) {
        for (const std::string& m : messages) {
            send(m);
        }
        // Frames on one link keep their order, so by the time the seat answers this ping it has
        // been given the messages before it.
        send(R"({"t":"ping"})");
        net_poll();
        const auto  until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::string got;
        // Both ends live in this thread, so the loop polls the seat and reads the room's end in
        // turn; a plain blocking read would leave the seat without its poll.
        while (got.empty() && std::chrono::steady_clock::now() < until) {
            seat_poll();
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            // The first frame from the seat ends the loop and must be the pong. A message that
            // makes the seat send something else would fail the check below, so such an answer has
            // to be read separately.
            if (net_read_frame(room_, type, payload)) {
                got.assign(payload.begin(), payload.end());
            }
            net_wait(1);
        }
        ASSERT_EQ(got, R"({"t":"pong"})");
    }

    int32_t  listener_ = -1;
    int32_t  room_     = -1;
    uint16_t port_     = 0;
};

// Keeps the members in the order they were parsed, which lets a test check the order in the text
// as well as the names.
std::vector<std::string> member_names(const PortJson& object) {
    std::vector<std::string> names;
    for (const PortJsonMember& m : object.members) {
        names.push_back(m.name);
    }
    return names;
}

TEST_F(SeatScripted, TheHelloNamesThisCopyInTheRoomsOrderWithItsRoleToken) {
    struct Case {
        PortSeatIdentity identity;
        std::string      name;
        std::string      role;  // the role member's name; empty for none
        std::string      token;
    };
    // The name is the LAN name, then the profile's, then the local player's, then "Player". The
    // role token is what follows the first colon: "2:a:b" gives "a:b", and "3" has no colon, so
    // the tab option is used.
    const std::vector<Case> cases = {
        {{}, "Player", "", ""},
        {{.profile_name = "Orla", .local_player_name = "Kest"}, "Orla", "", ""},
        {{.local_player_name = "Kest"}, "Kest", "", ""},
        {{.lan_name = "Mirelle", .profile_name = "Orla", .lan_copy = "3:tok"}, "Mirelle", "copy", "tok"},
        // Only the first colon cuts; an option without one gives way to the next.
        {{.lan_stream = "2:a:b"}, "Player", "stream", "a:b"},
        {{.lan_copy = "3", .lan_tab = "7:tab-token"}, "Player", "tab", "tab-token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.role);
        seat_set_identity(c.identity);
        // The quotes in the password show that the hello escapes its strings; read back below,
        // they must be unchanged.
        const std::string hello = join("pass \"1\"", "key");
        PortJson          j;
        ASSERT_TRUE(json_parse(hello, j)) << hello;
        // The order is part of the check, and a role member comes last, after the key. With no
        // role, the hello must end at the key.
        std::vector<std::string> order = {"t",       "name", "machine", "os",  "arch",     "kind", "route",
                                          "version", "sim",  "fp",      "mod", "password", "key"};
        if (!c.role.empty()) {
            order.push_back(c.role);
            EXPECT_EQ(json_string_or(json_member(j, c.role), ""), c.token);
        }
        EXPECT_EQ(member_names(j), order) << hello;
        EXPECT_EQ(json_string_or(json_member(j, "t"), ""), "hello");
        EXPECT_EQ(json_string_or(json_member(j, "name"), ""), c.name);
        // The default "?" makes a missing member fail here; an empty default could match an empty
        // name.
        EXPECT_EQ(json_string_or(json_member(j, "machine"), "?"), host_name());
        EXPECT_EQ(json_string_or(json_member(j, "os"), ""), "Linux");
        const std::string arch = json_string_or(json_member(j, "arch"), "");
        EXPECT_TRUE(arch == "x64" || arch == "arm64") << arch;
        EXPECT_EQ(json_string_or(json_member(j, "kind"), ""), "linux");
        EXPECT_EQ(json_string_or(json_member(j, "route"), ""), "install");
        EXPECT_EQ(json_string_or(json_member(j, "version"), ""), "Vantrell-v0.7.3-beta");
        // The kind is checked as well, so a sim written as a string would not pass.
        EXPECT_EQ(json_member(j, "sim").kind, kJsonNumber);
        EXPECT_EQ(json_int32_or(json_member(j, "sim"), 0), 24);
        EXPECT_EQ(json_string_or(json_member(j, "fp"), ""), game_data_fingerprint());
        EXPECT_EQ(json_string_or(json_member(j, "mod"), "?"), active_mod_label());
        EXPECT_EQ(json_string_or(json_member(j, "password"), ""), "pass \"1\"");
        EXPECT_EQ(json_string_or(json_member(j, "key"), ""), "key");
        // A hello alone leaves the seat waiting. It counts as connected when the room's welcome
        // arrives.
        EXPECT_TRUE(seat_is_waiting());
        EXPECT_FALSE(seat_is_connected());
        net_close(room_);
        // The next case's join sets this again, and -1 keeps TearDown from closing the same
        // connection twice.
        room_ = -1;
    }
}

TEST_F(SeatScripted, TheFingerprintIsEightUpperCaseHexDigitsKeptForTheProcess) {
    const std::string& fp = game_data_fingerprint();
    ASSERT_EQ(fp.size(), 8u);
    for (const char c : fp) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << fp;
    }
    // Compares addresses, not texts: both calls must return the same string object, so a caller
    // may hold on to the reference.
    EXPECT_EQ(&game_data_fingerprint(), &fp);
}

TEST_F(SeatScripted, AConnectNeedsADottedAddressAndARoomThatAnswers) {
    // A name, an address with three parts, an empty text and an address with a space after it.
    // Each is turned down while the listener is open, so the form alone decides.
    for (const char* address : {"localhost", "127.0.0", "", "127.0.0.1 "}) {
        EXPECT_FALSE(seat_connect(address, port_, "", "")) << address;
        EXPECT_FALSE(seat_is_waiting());
    }
    // With the listener gone the address is well formed but nobody answers, and the connect must
    // say so at once and not leave the seat waiting.
    net_close_listener(listener_);
    listener_ = -1;
    EXPECT_FALSE(seat_connect("127.0.0.1", port_, "", ""));
    EXPECT_FALSE(seat_is_waiting());
}

TEST_F(SeatScripted, WelcomeRoomAndRefusalSetTheDeviceTheAdminAndTheTexts) {
    join();
    // A "room" without "you" keeps the number; a welcome without it sets 0.
    deliver({R"({"t":"welcome","you":7,"admin":true})"});
    EXPECT_TRUE(seat_is_connected());
    EXPECT_FALSE(seat_is_waiting());
    EXPECT_TRUE(seat_is_admin());
    EXPECT_EQ(seat_device_id(), 7);
    deliver({R"({"t":"room","name":"Ember Den"})"});
    EXPECT_EQ(seat_device_id(), 7);
    EXPECT_EQ(json_string_or(json_member(room_state_json(), "name"), ""), "Ember Den");
    // After the new state come a text that is no JSON, a type the seat does not know and an object
    // without a type. The checks below show that they neither end the link nor replace the state.
    deliver({R"({"t":"room","you":9,"devices":[]})", "not json", R"({"t":"unknown"})", R"({"x":1})"});
    EXPECT_EQ(seat_device_id(), 9);
    // The room's message is kept whole, type member and all, and written back in the same member
    // order.
    EXPECT_EQ(json_write(room_state_json()), R"({"t":"room","you":9,"devices":[]})");
    // The text "true" is not the value true, so it does not make an admin, even though the seat
    // was one after the first welcome.
    deliver({R"({"t":"welcome","admin":"true"})"});
    EXPECT_EQ(seat_device_id(), 0);
    EXPECT_FALSE(seat_is_admin());

    deliver({R"({"t":"refused","why":"That is not the room's password.","fix":"Ask the host."})"});
    std::string fix;
    EXPECT_EQ(seat_refusal(&fix), "That is not the room's password.");
    EXPECT_EQ(fix, "Ask the host.");
    // Reading the refusal does not use it up, and the second text may be left out.
    EXPECT_EQ(seat_refusal(), "That is not the room's password.");
}

TEST_F(SeatScripted, PushedMessagesFillTheQueuesAndTwoPingsGetTwoPongs) {
    join();
    send(R"({"t":"ping"})");
    send(R"({"t":"ping"})");
    // Polls until the room's end has nothing left to send, so the two pings are on their way
    // before deliver adds its own.
    ASSERT_TRUE(lan_test::poll_until([&] {
        seat_poll();
        return net_unsent_bytes(room_) == 0;
    }));
    deliver({R"({"t":"launch","match":2,"role":"create"})", R"({"t":"launch","match":3})",
             R"({"t":"follow","match":4})", R"({"t":"made","match":5})", R"({"t":"end"})",
             R"({"t":"error","text":"No such match."})", R"({"t":"removed"})", R"({"t":"closed"})"});
    // Three pings have gone in all. deliver read one pong, these are the other two, and the short
    // wait after them shows that there is no fourth.
    EXPECT_EQ(take(), R"({"t":"pong"})");
    EXPECT_EQ(take(), R"({"t":"pong"})");
    EXPECT_EQ(take(300), "");
    PortJson launch;
    // Launches are a queue, taken oldest first and handed over as the whole message; an empty
    // queue gives false.
    ASSERT_TRUE(seat_take_launch(launch));
    EXPECT_EQ(json_write(launch), R"({"t":"launch","match":2,"role":"create"})");
    ASSERT_TRUE(seat_take_launch(launch));
    EXPECT_EQ(json_int32_or(json_member(launch, "match"), 0), 3);
    EXPECT_FALSE(seat_take_launch(launch));
    // Unlike the launches, the followed match is a value that stays until it is cleared, with 0
    // for none.
    EXPECT_EQ(seat_followed_match(), 4);
    seat_clear_follow();
    EXPECT_EQ(seat_followed_match(), 0);
    // Taking the made match resets it, so a caller hears of it once.
    EXPECT_EQ(seat_take_made_match(), 5);
    EXPECT_EQ(seat_take_made_match(), 0);
    EXPECT_TRUE(seat_take_end());
    EXPECT_FALSE(seat_take_end());
    // An error's text is passed on as it came, while "removed" and "closed" turn into fixed
    // sentences. The order is that of arrival.
    EXPECT_EQ(seat_take_notices(),
              (std::vector<std::string>{"No such match.", "The host removed you from the room.",
                                        "The room has closed."}));
    EXPECT_TRUE(seat_take_notices().empty());

    // A feed block is queued as it came.
    const std::vector<uint8_t> block = {1, 2, 3};
    net_send_frame(room_, kSeatFeedFrame, block);
    // With no messages of its own this sends just the marker, which waits until the frame sent
    // above has been handled.
    deliver({});
    std::vector<uint8_t> got;
    ASSERT_TRUE(seat_take_feed_block(got));
    EXPECT_EQ(got, block);
    EXPECT_FALSE(seat_take_feed_block(got));
}

TEST_F(SeatScripted, LeavingSaysGoodbyeAndForgetsTheRoomButNotTheNotices) {
    join();
    deliver(
        {R"({"t":"welcome","you":4})", R"({"t":"room","you":4})", R"({"t":"launch"})", R"({"t":"closed"})"});
    seat_leave();
    // The goodbye must still reach the room although the seat closes its side.
    EXPECT_EQ(take(), R"({"t":"leave"})");
    EXPECT_FALSE(seat_is_connected());
    EXPECT_EQ(seat_device_id(), 0);
    // The state goes back to absent, which is different from an empty object, so a reader can tell
    // that there is no room.
    EXPECT_EQ(room_state_json().kind, kJsonAbsent);
    PortJson launch;
    // The launch delivered above was not taken before leaving and is dropped, so an order from a
    // room that was left cannot start a match.
    EXPECT_FALSE(seat_take_launch(launch));
    EXPECT_EQ(seat_take_notices(), std::vector<std::string>{"The room has closed."});
    // Sending without a room does nothing.
    seat_send_json(R"({"t":"chat"})");
    EXPECT_EQ(take(300), "");
}

TEST_F(SeatScripted, ABrokenLinkIsLostOnlyAfterAWelcome) {
    for (const bool welcomed : {false, true}) {
        SCOPED_TRACE(welcomed);
        join();
        if (welcomed) {
            deliver({R"({"t":"welcome","you":1})"});
        }
        // The room's end closes without a message, as it would if the host's program had died.
        net_close(room_);
        room_ = -1;
        // Both flags have to fall before seat_lost_room is asked, since the seat notices the break
        // on a poll.
        ASSERT_TRUE(lan_test::poll_until([] {
            seat_poll();
            return !seat_is_waiting() && !seat_is_connected();
        }));
        // Without a welcome there was no room to lose, so a link that breaks during the hello is
        // not reported as a lost room.
        EXPECT_EQ(seat_lost_room(), welcomed);
        EXPECT_FALSE(seat_is_admin());
    }
}

TEST_F(SeatScripted, TheStatusGoesAtMostEveryTwoSecondsOnlyForANewFrameAndAgainAfterAResult) {
    join();
    deliver({R"({"t":"welcome","you":1})"});
    seat_poll();
    // The frame is still 0 here, which counts as having nothing to report.
    EXPECT_EQ(take(200), "") << "no frame yet, no status";
    seat_set_status_frame(5);
    // Zero means that no status has come yet; the arrival time in milliseconds both ends the wait
    // and starts the measurement below.
    uint64_t first = 0;
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            seat_poll();
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            if (net_read_frame(room_, type, payload)) {
                EXPECT_EQ(std::string(payload.begin(), payload.end()), R"({"t":"status","frame":5})");
                first = plat::tick_count_ms();
            }
            return first != 0;
        },
        3000));
    // A new frame right after a report: it must be held back for now, yet not be lost, as it is
    // the one expected next.
    seat_set_status_frame(6);
    seat_poll();
    EXPECT_EQ(take(200), "");
    std::string next;
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            seat_poll();
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            if (net_read_frame(room_, type, payload)) {
                next.assign(payload.begin(), payload.end());
            }
            return !next.empty();
        },
        4000));
    EXPECT_EQ(next, R"({"t":"status","frame":6})");
    // The first time was taken on arrival, a little after the seat sent the report, so the gap
    // measured can fall slightly short of 2000. The 10 milliseconds allow for that.
    EXPECT_GE(plat::tick_count_ms() - first, 1990u);

    // The quotes must arrive escaped, since the text comes from outside the message's own format.
    seat_send_result("Mirelle won \"fast\"");
    EXPECT_EQ(take(), R"({"t":"result","text":"Mirelle won \"fast\""})");
    // The same frame as before the result is new again.
    seat_set_status_frame(6);
    // The wait below ends as soon as this is not empty, so the status from before has to go first.
    next.clear();
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            seat_poll();
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            if (net_read_frame(room_, type, payload)) {
                next.assign(payload.begin(), payload.end());
            }
            return !next.empty();
        },
        4000));
    EXPECT_EQ(next, R"({"t":"status","frame":6})");
}

// A room joined anew hears the frame the seat already told the room before, and at once.
TEST_F(SeatScripted, ANewRoomHearsTheFrameAnEarlierRoomWasToldAtOnce) {
    // Polls the seat and gives back the first frame it sends within the time, or an empty text if
    // none comes.
    const auto next_status = [&](int32_t ms) {
        std::string got;
        lan_test::poll_until(
            [&] {
                seat_poll();
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                if (net_read_frame(room_, type, payload)) {
                    got.assign(payload.begin(), payload.end());
                }
                return !got.empty();
            },
            ms);
        return got;
    };
    join();
    deliver({R"({"t":"welcome","you":1})"});
    seat_set_status_frame(9);
    EXPECT_EQ(next_status(3000), R"({"t":"status","frame":9})");
    seat_leave();
    // Reads the goodbye off the old link before it is closed, which shows that nothing else was
    // sent ahead of it.
    EXPECT_EQ(take(), R"({"t":"leave"})");
    net_close(room_);
    room_ = -1;
    // Neither the frame nor the result is set again, so the status expected below can come just
    // from joining a new room.
    join();
    deliver({R"({"t":"welcome","you":2})"});
    // Well within the two seconds between reports to one room.
    EXPECT_EQ(next_status(1000), R"({"t":"status","frame":9})");
}

// A feed block of a picture: kind 5, the match, the slot, the name, the size, the length and the bytes.
std::vector<uint8_t> picture_block(uint32_t match, uint8_t slot, const std::string& name, uint16_t w,
                                   uint16_t h, uint32_t length, size_t bytes) {
    // The length field and the number of bytes are separate arguments, so a case can make a block
    // whose parts disagree. The fixed fields take 16 bytes with the name's closing zero; the name
    // and the picture's bytes are added to that.
    std::vector<uint8_t> b  = {kSeatPictureKind};
    const auto           le = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            // Lowest byte first: the value 258 in two bytes is pushed as 2, then 1.
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    le(match, 4);
    b.push_back(slot);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    le(w, 2);
    le(h, 2);
    le(length, 4);
    // Three bytes for each pixel, so 2 x 1 needs 6. The value is the same throughout, as the tests
    // look at the count.
    b.insert(b.end(), bytes, 0x7F);
    return b;
}

TEST_F(SeatScripted, PicturesAreKeptSixtyFourDeepOnePerMatchAndSlotAndOnlyWhenWhole) {
    join();
    // Pictures and their serials belong to the process and may be there from an earlier test, so
    // the new ones are compared with the last serial seen here.
    const int32_t before = seat_match_pictures().empty() ? 0 : seat_match_pictures().back().serial;
    // Whole pictures of 64 different players, then the 65th drops the oldest.
    for (uint32_t i = 0; i < 65; ++i) {
        net_send_frame(room_, kSeatFeedFrame, picture_block(100 + i, 1, "P" + std::to_string(i), 2, 1, 6, 6));
    }
    deliver({});
    ASSERT_EQ(seat_match_pictures().size(), 64u);
    // Matches 100 to 164 were sent. The 65th pushed out match 100, so the list now runs from 101
    // to 164.
    EXPECT_EQ(seat_match_pictures().front().match, 101u);
    EXPECT_EQ(seat_match_pictures().back().player, "P64");
    EXPECT_EQ(seat_match_pictures().back().width, 2);
    EXPECT_EQ(seat_match_pictures().back().rgb.size(), 6u);
    const int32_t last = seat_match_pictures().back().serial;
    EXPECT_GT(last, before);
    // The same match and slot again: replaced in place with a new serial.
    net_send_frame(room_, kSeatFeedFrame, picture_block(110, 1, "Again", 1, 1, 3, 3));
    // A length that is not width x height x 3, and a block cut short: dropped.
    net_send_frame(room_, kSeatFeedFrame, picture_block(900, 1, "Wrong", 2, 2, 6, 6));
    std::vector<uint8_t> cut = picture_block(901, 1, "Cut", 2, 1, 6, 6);
    // The block says 6 bytes and now carries 5.
    cut.pop_back();
    net_send_frame(room_, kSeatFeedFrame, cut);
    deliver({});
    // Still 64: the replacement took no place of its own and the two faulty blocks were not added.
    ASSERT_EQ(seat_match_pictures().size(), 64u);
    EXPECT_EQ(seat_match_pictures()[9].match, 110u);
    EXPECT_EQ(seat_match_pictures()[9].player, "Again");
    EXPECT_EQ(seat_match_pictures()[9].serial, last + 1);
    std::vector<uint8_t> block;
    EXPECT_FALSE(seat_take_feed_block(block)) << "a picture is no feed block";
}

TEST_F(SeatScripted, AMapFileFromTheRoomIsWrittenUnderLanMapsOnlyByAPlainName) {
    // A data folder of the test's own, so the files written and the check that no folder was made
    // do not depend on what another test left.
    test_support::TestDataFolder data;
    join();
    // Builds the frame as the name, a zero, the length in four bytes with the lowest first, and
    // the file's bytes. The length is given apart from the bytes so that it can be wrong on
    // purpose.
    const auto map_frame = [](const std::string& name, uint32_t length, const std::string& bytes) {
        std::vector<uint8_t> b(name.begin(), name.end());
        b.push_back(0);
        for (int i = 0; i < 4; ++i) {
            b.push_back(static_cast<uint8_t>(length >> (8 * i)));
        }
        b.insert(b.end(), bytes.begin(), bytes.end());
        return b;
    };
    // The last path may come from an earlier test, so the refused files are checked by its not
    // changing.
    const std::string before = seat_last_map_file();
    // Two dots, a colon, a leading dot, no name, both kinds of slash and a control character. The
    // length is right each time, so it is the name that gets them refused.
    for (const char* name : {"a..b", "x:y", ".hidden", "", "sub/Arena.kxm", "sub\\Arena.kxm", "tab\tname"}) {
        net_send_frame(room_, kSeatMapFrame, map_frame(name, 4, "MAPS"));
    }
    // Shorter than its length says.
    net_send_frame(room_, kSeatMapFrame, map_frame("Short.kxm", 9, "MAPS"));
    deliver({});
    EXPECT_EQ(seat_last_map_file(), before);
    EXPECT_FALSE(plat::directory_exists(get_data_folder() + "lan/maps/"))
        << "no refused name makes the folder";

    net_send_frame(room_, kSeatMapFrame, map_frame("Arena.kxm", 4, "OLD!"));
    // The same name again with longer contents: the file must be replaced and not kept or added
    // to, so the text read back is the second one whole.
    net_send_frame(room_, kSeatMapFrame, map_frame("Arena.kxm", 5, "MAPS2"));
    deliver({});
    const std::string path = get_data_folder() + "lan/maps/Arena.kxm";
    // The path is reported in full, so a caller can open the file without knowing the folder.
    EXPECT_EQ(seat_last_map_file(), path);
    EXPECT_EQ(test_support::read_text(path), "MAPS2");
    EXPECT_EQ(plat::list_directory(get_data_folder() + "lan/maps/").size(), 1u) << "no temporary left behind";
}

}  // namespace

namespace {

// A feed block goes to the room as a frame of its own type, bytes as written; without a room nothing goes,
// and after leaving the room hears only the goodbye.
TEST_F(SeatScripted, AFrameGoesToTheRoomWithItsTypeOnlyWhileConnected) {
    PortLanWriter block;
    block.u8(1).u32(7).text("Fen Skirmish").u16(0x0203);
    const std::vector<uint8_t> bytes = block.take();
    // Sent before there is a room. If it were kept and sent on joining, it would turn up among the
    // frames read below.
    seat_send_frame(kSeatFeedFrame, bytes);
    join();
    seat_send_frame(kSeatFeedFrame, bytes);
    // A frame without a payload still goes and keeps its type, in order after the feed block.
    seat_send_frame(kSeatMapFrame, {});
    lan_test::Frame f = lan_test::next_frame(room_);
    EXPECT_EQ(f.type, kSeatFeedFrame);
    EXPECT_EQ(f.payload, bytes);
    f = lan_test::next_frame(room_);
    EXPECT_EQ(f.type, kSeatMapFrame);
    EXPECT_TRUE(f.payload.empty());
    seat_leave();
    // Comes after the goodbye and must not follow it onto the link: the read after the goodbye has
    // to run out of time, which gives type 0.
    seat_send_frame(kSeatFeedFrame, bytes);
    EXPECT_EQ(take(), R"({"t":"leave"})");
    EXPECT_EQ(lan_test::next_frame(room_, 300).type, 0);
}

}  // namespace

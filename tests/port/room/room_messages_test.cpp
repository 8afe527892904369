// The catalogue of room messages, whom the room takes each from, the hello's defaults and the writers' order.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/room/port_room_messages.h"

namespace {

// Checks the room's message catalogue, its sender rules and the reading and writing of messages,
// with no room or connection behind them. Types are looked up by name and way together, and who
// may send one depends on the flags of a sender. The texts given to the readers go through one
// parsing helper, which records a failure for text that is not JSON but still returns a value. The
// last test closes the circle by reading back a hello that the writer made.
PortJson parsed(const std::string& text) {
    PortJson json;
    EXPECT_TRUE(json_parse(text, json)) << text;
    return json;
}

TEST(RoomMessages, EachTypeIsListedOncePerWayAndOnlyDevicesSendToTheRoom) {
    std::set<std::pair<std::string, int>> seen;
    for (size_t i = 0; i < room_message_type_count(); ++i) {
        const RoomMessageType& entry = room_message_types()[i];
        // The key is the name together with the way, so "end" may appear twice. Inserting a pair
        // already seen gives false and names the type that is listed double.
        EXPECT_TRUE(seen.emplace(entry.type, static_cast<int>(entry.way)).second) << entry.type;
        // A message of the room's is taken from no device; every device's message from someone.
        EXPECT_EQ(entry.way == RoomMessageWay::from_room, entry.from == RoomMessageFrom::none) << entry.type;
    }
    // Both ways under one name are two entries: "end" from the console, "end" to a match's copies.
    EXPECT_NE(room_message_type("end", RoomMessageWay::to_room), nullptr);
    EXPECT_NE(room_message_type("end", RoomMessageWay::from_room), nullptr);
    EXPECT_EQ(room_message_type("welcome", RoomMessageWay::to_room), nullptr);
    // Names are matched with their case, so "Hello" is not "hello".
    EXPECT_EQ(room_message_type("Hello", RoomMessageWay::to_room), nullptr);
}

TEST(RoomMessages, TheRoomTakesEachTypeOnlyFromItsSenders) {
    // All flags are off for a stranger. A copy has just the first, and the console, the page and
    // the seat each add one more to it, so a row below shows what that one flag changes.
    const RoomMessageSender stranger{};
    const RoomMessageSender copy{true, false, false, false};
    const RoomMessageSender console{true, true, false, false};
    const RoomMessageSender page{true, false, true, false};
    const RoomMessageSender seat{true, false, false, true};
    struct Case {
        const char* type;
        bool        stranger, copy, console, page, seat;
    };
    // A stranger gets through with "hello" and "pong" alone. A seat is refused "chat" and "sit",
    // which the other admitted senders may send, but is the one that may send "streaming".
    // "welcome" exists only as a message from the room, so it is refused to all, just like an
    // unknown name.
    const Case cases[] = {
        {"hello", true, true, true, true, true},        {"pong", true, true, true, true, true},
        {"leave", false, true, true, true, true},       {"status", false, true, true, true, true},
        {"chat", false, true, true, true, false},       {"sit", false, true, true, true, false},
        {"rtc", false, false, false, true, true},       {"streaming", false, false, false, false, true},
        {"note", false, false, false, true, false},     {"newmatch", false, false, true, false, false},
        {"stop", false, false, true, false, false},     {"run", false, false, true, false, false},
        {"welcome", false, false, false, false, false}, {"nonsense", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(room_takes_message(c.type, stranger), c.stranger);
        EXPECT_EQ(room_takes_message(c.type, copy), c.copy);
        EXPECT_EQ(room_takes_message(c.type, console), c.console);
        EXPECT_EQ(room_takes_message(c.type, page), c.page);
        EXPECT_EQ(room_takes_message(c.type, seat), c.seat);
    }
}

// A number as type, a missing type and an array instead of an object all give the empty text. The
// last check shows that the empty type is refused even to an admitted console.
TEST(RoomMessages, ATypeThatIsNoTextIsNoType) {
    EXPECT_EQ(room_message_type_of(parsed(R"({"t":"ping"})")), "ping");
    EXPECT_EQ(room_message_type_of(parsed(R"({"t":5})")), "");
    EXPECT_EQ(room_message_type_of(parsed(R"({"x":"hello"})")), "");
    EXPECT_EQ(room_message_type_of(parsed(R"(["t","hello"])")), "");
    EXPECT_FALSE(
        room_takes_message(room_message_type_of(parsed(R"({"t":5})")), RoomMessageSender{true, true}));
}

TEST(RoomMessages, TheHelloTakesTheRoomsDefaultsForMissingAndMistypedMembers) {
    // The second argument says that the hello comes from a page, and it picks the defaults:
    // "browser" and "stream" here, "install" as the route for the copy below. A sim given as text
    // reads as 0, while 24.9 is cut to 24.
    const RoomHello page =
        read_room_hello(parsed(R"({"t":"hello","name":7,"sim":"24","browser":"Lynx"})"), true);
    EXPECT_EQ(page.name, "Player");
    EXPECT_EQ(page.kind, "browser");
    EXPECT_EQ(page.route, "stream");
    EXPECT_EQ(page.sim, 0);
    EXPECT_EQ(page.browser, "Lynx");
    const RoomHello copy = read_room_hello(
        parsed(R"({"t":"hello","name":"Mirelle","kind":"linux","sim":24.9,"password":"amber-pebble-42"})"),
        false);
    EXPECT_EQ(copy.name, "Mirelle");
    EXPECT_EQ(copy.kind, "linux");
    EXPECT_EQ(copy.route, "install");
    EXPECT_EQ(copy.sim, 24);
    EXPECT_EQ(copy.password, "amber-pebble-42");
    EXPECT_EQ(copy.version, "");
}

TEST(RoomMessages, WritersPutTheTypeFirstAndMembersInTheirOrder) {
    RoomHello hello;
    // The quotes in the name test both directions: they must be escaped when written and come back
    // unchanged when read.
    hello.name    = "Tam \"the\" Quick";
    hello.machine = "den";
    hello.os      = "Windows";
    hello.arch    = "x64";
    hello.kind    = "windows";
    hello.route   = "install";
    hello.version = "Vantrell-v0.7.3-beta";
    hello.sim     = 24;
    // Both stream and tab are set, and the stream is the one written. That is why the tab reads
    // back empty further down.
    hello.stream  = "s1";
    hello.tab     = "ignored";  // at most one token: the first that is set
    hello.rules   = "kept out";
    // Members left empty, such as fp and key, are still written as "", unlike the unused tokens,
    // which are left out. The exact text is compared, so a changed member order fails here.
    EXPECT_EQ(
        write_copy_hello(hello),
        R"({"t":"hello","name":"Tam \"the\" Quick","machine":"den","os":"Windows","arch":"x64",)"
        R"("kind":"windows","route":"install","version":"Vantrell-v0.7.3-beta","sim":24,"fp":"","mod":"",)"
        R"("password":"","key":"","stream":"s1"})");
    // What the writer writes reads back as the same hello.
    const RoomHello back = read_room_hello(parsed(write_copy_hello(hello)), false);
    EXPECT_EQ(back.name, hello.name);
    EXPECT_EQ(back.stream, "s1");
    EXPECT_EQ(back.tab, "");

    EXPECT_EQ(room_bare_message("closed"), R"({"t":"closed"})");
    EXPECT_EQ(
        RoomMessageWriter("error").text("text", "line\nbreak").number("n", -3).flag("on", false).finish(),
        R"({"t":"error","text":"line\u000abreak","n":-3,"on":false})");
}

}  // namespace

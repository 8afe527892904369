// The rooms found on the LAN, driven by answers and times of the test's own: which answers are rooms, how
// they are keyed and forgotten, how often the finder asks, and the verdict on each room for this copy.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_rooms_found.h"

namespace {

constexpr const char* kOurPrint = "0BADF00D";

uint32_t address(const char* dotted) {
    uint32_t a = 0;
    EXPECT_TRUE(parse_ipv4(dotted, a)) << dotted;
    return a;
}

// A room's answer body: format 2, kind 2, the JSON and its NUL.
std::vector<uint8_t> room_body(const std::string& json, uint16_t format = 2, uint8_t kind = 2) {
    PortLanWriter w;
    w.u16(format).u8(kind).text(json);
    return w.take();
}

PortDiscoveryAnswer answer(const char* from, const std::string& json) {
    return {address(from), room_body(json)};
}

// A summary that plays here, with the members given replacing its own.
std::string summary(const std::string& members = R"("version":"Vantrell-v0.7.3-beta","sim":24)") {
    return R"({"name":"Ember Den","port":7000,)" + members + "}";
}

std::vector<std::string> keys(const std::vector<PortFoundRoom>& rooms) {
    std::vector<std::string> out;
    for (const PortFoundRoom& r : rooms) {
        out.push_back(r.address + ":" + std::to_string(r.port));
    }
    return out;
}

TEST(RoomsFound, EachRoomIsJudgedByTheFirstRuleThatFailsWithItsTexts) {
    const std::string ours        = R"("version":"Vantrell-v0.7.3-beta","sim":24)";
    const std::string another     = "Another version";
    const std::string another_fix = "Its host's page offers its version to install beside this one.";
    const auto        plays_other = [](const std::string& v) {
        return "Its host plays " + v +
               ", and this copy is Vantrell 0.7.3-beta: the two compute the game "
                      "differently.";
    };
    struct Case {
        std::string members;  // the summary's members beside "name" and "port"
        std::string our_mod;  // this copy's active mod label
        std::string title;
        std::string text;
        std::string fix;
    };
    const std::vector<Case> cases = {
        {ours, "", "Plays here", "", ""},
        {ours + R"(,"fp":"0BADF00D","mod":"")", "", "Plays here", "", ""},
        // Another version: the text, its type, and the simulation's whole part.
        {R"("version":"Vantrell-v0.7.2","sim":24)", "", another, plays_other("Vantrell 0.7.2"), another_fix},
        {R"("sim":24)", "", another, plays_other(""), another_fix},
        {R"("version":73,"sim":24)", "", another, plays_other(""), another_fix},
        {R"("version":"Vantrell-v0.7.3-beta")", "", another, plays_other("Vantrell 0.7.3-beta"), another_fix},
        {R"("version":"Vantrell-v0.7.3-beta","sim":"24")", "", another, plays_other("Vantrell 0.7.3-beta"),
         another_fix},
        {R"("version":"Vantrell-v0.7.3-beta","sim":25)", "", another, plays_other("Vantrell 0.7.3-beta"),
         another_fix},
        {R"("version":"Vantrell-v0.7.3-beta","sim":23.9)", "", another, plays_other("Vantrell 0.7.3-beta"),
         another_fix},
        {R"("version":"Vantrell-v0.7.3-beta","sim":24.5)", "", "Plays here", "", ""},
        // The version is judged before the mod and the data.
        {R"("version":"Vantrell-v0.7.2","sim":24,"mod":"Ashfall 1.2","fp":"DEADBEEF")", "", another,
         plays_other("Vantrell 0.7.2"), another_fix},
        // The mod: the room's against none, none against ours, and any difference of name or version.
        {ours + R"(,"mod":"Ashfall 1.2")", "", "Needs a mod",
         "Its host plays the mod Ashfall 1.2, which this copy does not have active.",
         "Activate Ashfall 1.2 under Mods, then join."},
        {ours, "Ashfall 1.2", "Needs a mod",
         "This copy has the mod Ashfall 1.2 active, and the room plays without one.",
         "Turn it off under Mods, then join."},
        {ours + R"(,"mod":"Ashfall 1.3")", "Ashfall 1.2", "Needs a mod",
         "Its host plays the mod Ashfall 1.3, which this copy does not have active.",
         "Activate Ashfall 1.3 under Mods, then join."},
        {ours + R"(,"mod":"Ashfall")", "Ashfall 1.2", "Needs a mod",
         "Its host plays the mod Ashfall, which this copy does not have active.",
         "Activate Ashfall under Mods, then join."},
        {ours + R"(,"mod":"Ashfall 1.2")", "Ashfall 1.2", "Plays here", "", ""},
        // The mod before the data.
        {ours + R"(,"mod":"Ashfall 1.2","fp":"DEADBEEF")", "", "Needs a mod",
         "Its host plays the mod Ashfall 1.2, which this copy does not have active.",
         "Activate Ashfall 1.2 under Mods, then join."},
        // The data: another fingerprint refuses; none, or an empty one, never does.
        {ours + R"(,"fp":"DEADBEEF")", "", "Other game data",
         "Its game data is not this copy's (fingerprint DEADBEEF).",
         "Its host's page has the game data to install."},
        {ours + R"(,"fp":"")", "", "Plays here", "", ""},
        {ours + R"(,"fp":7)", "", "Plays here", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members + " / mod " + c.our_mod);
        PortRoomsFound finder;
        finder.take({answer("10.0.0.5", summary(c.members))}, 1000);
        const std::vector<PortFoundRoom> rooms = finder.list(1000, {c.our_mod, kOurPrint});
        ASSERT_EQ(rooms.size(), 1u);
        EXPECT_EQ(rooms[0].title, c.title);
        EXPECT_EQ(rooms[0].can_join, c.title == "Plays here");
        EXPECT_EQ(rooms[0].text, c.text);
        EXPECT_EQ(rooms[0].fix, c.fix);
        EXPECT_EQ(json_string_or(json_member(rooms[0].document, "name"), ""), "Ember Den");
    }
}

TEST(RoomsFound, OnlyFormatTwoKindTwoAnswersWhoseJsonParsesAreRooms) {
    PortLanGameAnswer game;
    game.game_number = 9;
    game.version     = kLanVersion;
    game.simulation  = kLanSimulation;
    struct Case {
        const char*          what;
        std::vector<uint8_t> body;
        bool                 room;
    };
    std::vector<uint8_t> trailing = room_body(summary());
    trailing.insert(trailing.end(), {'x', '{', 0});
    std::vector<uint8_t> no_nul = room_body(summary());
    no_nul.pop_back();
    const std::vector<Case> cases = {
        {"a room", room_body(summary()), true},
        {"bytes after the NUL", trailing, true},
        {"no NUL", no_nul, true},
        {"format 1", room_body(summary(), 1), false},
        {"a game of a copy", discovery_game_body(game), false},
        {"kind 3", room_body(summary(), 2, 3), false},
        {"JSON that does not parse", room_body(R"({"name":"Ember)"), false},
        {"no JSON", room_body(""), false},
        {"a head cut short", {2, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortRoomsFound finder;
        finder.take({{address("10.0.0.5"), c.body}}, 1000);
        EXPECT_EQ(finder.list(1000, {"", kOurPrint}).size(), c.room ? 1u : 0u);
    }
}

TEST(RoomsFound, RoomsAreKeyedByAddressAndTheirPortAndListedInTheKeysOrder) {
    PortRoomsFound finder;
    finder.take(
        {answer("10.0.0.9", summary()), answer("10.0.0.10", summary()),
         answer("10.0.0.9", R"({"name":"Ash Hall","port":7001,"version":"Vantrell-v0.7.3-beta","sim":24})"),
         // Without a numeric port: the key's port is 0 and the room's the LAN port.
         answer("10.0.0.9", R"({"name":"Bare","port":"7002","version":"Vantrell-v0.7.3-beta","sim":24})")},
        1000);
    const std::vector<PortFoundRoom> rooms = finder.list(1000, {"", kOurPrint});
    const std::string                lan   = "10.0.0.9:" + std::to_string(lan_port());
    // Text order: "10.0.0.10" before "10.0.0.9", and ":0" before ":7000".
    EXPECT_EQ(keys(rooms),
              (std::vector<std::string>{"10.0.0.10:7000", lan, "10.0.0.9:7000", "10.0.0.9:7001"}));
    EXPECT_EQ(json_string_or(json_member(rooms[1].document, "name"), ""), "Bare");

    // A later answer of the same key replaces its summary and its verdict.
    finder.take({answer("10.0.0.9", R"({"name":"Ash Hall","port":7001,"version":"Vantrell-v0.6"})")}, 1200);
    const std::vector<PortFoundRoom> again = finder.list(1200, {"", kOurPrint});
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[3].title, "Another version");
    EXPECT_EQ(json_string_or(json_member(again[3].document, "version"), ""), "Vantrell-v0.6");
}

TEST(RoomsFound, ARoomIsForgottenMoreThanFiveSecondsAfterItsLastAnswer) {
    PortRoomsFound finder;
    finder.take({answer("10.0.0.5", summary()), answer("10.0.0.6", summary())}, 20000);
    finder.take({answer("10.0.0.6", summary())}, 21000);
    EXPECT_EQ(keys(finder.list(25000, {"", kOurPrint})),
              (std::vector<std::string>{"10.0.0.5:7000", "10.0.0.6:7000"}));
    EXPECT_EQ(keys(finder.list(25001, {"", kOurPrint})), (std::vector<std::string>{"10.0.0.6:7000"}));
    EXPECT_EQ(keys(finder.list(26000, {"", kOurPrint})), (std::vector<std::string>{"10.0.0.6:7000"}));
    // Forgotten for good: a time back inside the window does not bring it back.
    EXPECT_EQ(keys(finder.list(24000, {"", kOurPrint})), (std::vector<std::string>{"10.0.0.6:7000"}));
    EXPECT_TRUE(finder.list(26001, {"", kOurPrint}).empty());
    // Heard again, it is there again.
    finder.take({answer("10.0.0.5", summary())}, 30000);
    EXPECT_EQ(keys(finder.list(30000, {"", kOurPrint})), (std::vector<std::string>{"10.0.0.5:7000"}));
}

TEST(RoomsFound, TheFinderAsksAtOnceAndThenWhenFiveHundredMillisecondsPassed) {
    PortRoomsFound        finder;
    std::vector<uint64_t> asked;
    // One call every 100 ms for three seconds, then calls 499 and 500 ms after a query.
    std::vector<uint64_t> calls;
    for (uint64_t t = 10000; t < 13000; t += 100) {
        calls.push_back(t);
    }
    calls.insert(calls.end(), {12999, 13000, 13499, 13500});
    for (const uint64_t t : calls) {
        if (finder.query_due(t)) {
            asked.push_back(t);
        }
    }
    EXPECT_EQ(asked, (std::vector<uint64_t>{10000, 10500, 11000, 11500, 12000, 12500, 13000, 13500}));
}

}  // namespace

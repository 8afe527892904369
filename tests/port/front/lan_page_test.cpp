// The multiplayer page in process over this process's seat, which joins rooms' ends on loopback, with the
// test's clock and the rooms the finder is handed: the rooms listed with their verdicts, choosing and joining
// one, the address row and the password box, the join followed to its welcome, refusal or give-up, the
// page's keys and its words.
#include "port/base/port_version.h"
#include "port/front/port_front_lan_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/base/port_cp949.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_front_lan_server.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

constexpr int32_t kEscape = 27;
constexpr int32_t kEnter  = 13;

// The rooms the finder heard, as the page is handed them.
struct FakeFinder {
    std::vector<LanFoundRoom> rooms;
};
FakeFinder finder;

// A room heard at that address, at the port of the screen's room's end unless the test moves it.
LanFoundRoom found(const std::string& address, const std::string& document, bool can_join,
                   const std::string& status = "Plays here", const std::string& reason = "",
                   const std::string& fix = "") {
    LanFoundRoom room;
    room.address = address;
    room.port    = lan_room.port();
    room.room    = room_json(document);
    room.canJoin = can_join;
    room.status  = status;
    room.reason  = reason;
    room.fix     = fix;
    return room;
}

// An address and port as the page's log names a join.
std::string at(const std::string& address, int32_t port) {
    return address + ":" + std::to_string(port);
}

class LanFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { lan_layout(); }
};

class LanPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        finder = FakeFinder{};
        PortLanCalls options;
        options.rooms_found = [] { return finder.rooms; };
        test_support::start_lan_screen(options);
        EXPECT_TRUE(other_room_.open() && third_room_.open()) << "no loopback listeners for the other rooms";
        lan_screen().takeBackTried = true;
        lan_open();
        frames_.frame();
    }
    void TearDown() override {
        other_room_.close();
        third_room_.close();
        test_support::put_away_lan_screen();
    }
    const LanToast& last_toast() {
        EXPECT_FALSE(lan_screen().toasts.empty());
        static const LanToast none;
        return lan_screen().toasts.empty() ? none : lan_screen().toasts.back();
    }
    // The joins the page made since the last call, each "address:port" as its log tells it.
    std::vector<std::string> take_joins() {
        std::vector<std::string> out;
        const std::string        marker = "lan: joining ";
        for (size_t from = lan_seat.log.find(marker); from != std::string::npos;
             from        = lan_seat.log.find(marker, from + 1)) {
            const std::string line = lan_seat.log.substr(from, lan_seat.log.find('\n', from) - from);
            out.push_back(line.substr(line.rfind(" at ") + 4));
        }
        lan_seat.log.clear();
        return out;
    }
    // The password the seat's hello carried to that room's end, which takes the join; the seat then waits
    // for the room's answer.
    static std::string password_heard(test_support::LanTestRoom& room) {
        room.take_join();
        return json_string_or(json_member(room_json(room.hello()), "password"), "(no hello)");
    }
    // A join of port 0 reaches the screen's room's end.
    static void lan_port_is_the_rooms() {
        ::setenv("VANTRELL_LAN_PORT", std::to_string(lan_room.port()).c_str(), 1);
    }
    test_support::TestDataFolder data_;
    test_support::TempFolder     temp_;
    LanFrames                    frames_;
    // Two more rooms that answer on this machine, each at a port of its own.
    test_support::LanTestRoom other_room_;
    test_support::LanTestRoom third_room_;
};

TEST_F(LanPageTest, EachRoomIsListedWithItsVerdictAndItsJoinDoesWhatTheRoomAsks) {
    finder.rooms = {
        found("127.0.0.1",
              R"({"name":"Ridge","machine":"hall-pc","version":"Vantrell-v0.7.3-beta","game":"Dunmarrow",
                  "people":1,"matches":2,"password":true})",
              true),
        found("127.0.0.3",
              R"({"name":"Old","machine":"attic","version":"Vantrell-v0.6.0","people":3,"matches":1})", false,
              "Another version", "It plays Vantrell 0.6.0.", "Install the same version."),
        found("127.0.0.1", R"({"machine":"den","version":"Vantrell-v0.7.3-beta","people":0,"matches":0,
                  "password":false})",
              true),
    };
    finder.rooms[2].port = other_room_.port();
    frames_.frame();
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(frames_.shown("lnroom", i)) << i;
    }
    EXPECT_TRUE(frames_.shown("lnaddr"));
    const struct {
        size_t      index;
        const char* detail;
        const char* counts;
    } lines[] = {
        {0, "hall-pc · 127.0.0.1 · Vantrell 0.7.3-beta · Dunmarrow",
         "1 device in the room · 2 matches running · asks for a password"},
        {1, "attic · 127.0.0.3 · Vantrell 0.6.0 · Ashen Rim", "3 devices in the room · 1 match running"},
        {2, "den · 127.0.0.1 · Vantrell 0.7.3-beta · Ashen Rim", "0 devices in the room · 0 matches running"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.index);
        EXPECT_EQ(lan_room_detail_line(finder.rooms[l.index]), l.detail);
        EXPECT_EQ(lan_room_count_line(finder.rooms[l.index]), l.counts);
    }
    // Another version: its Join is disabled.
    frames_.click("lnroomjoin", 1);
    EXPECT_TRUE(take_joins().empty());
    EXPECT_TRUE(lan_screen().passwordRoomName.empty());
    // A password: the box, and nothing is joined yet; J's own letter is not typed into it.
    ui_frame_input().typed = "j";
    frames_.key('J');
    EXPECT_EQ(lan_screen().passwordRoomName, "Ridge");
    EXPECT_EQ(lan_screen().typedPassword, "");
    EXPECT_TRUE(frames_.shown("lnpw"));
    EXPECT_TRUE(take_joins().empty());
    frames_.type("otter");
    frames_.click("lnpwjoin");
    EXPECT_EQ(take_joins(), std::vector<std::string>{at("127.0.0.1", lan_room.port())});
    EXPECT_EQ(password_heard(lan_room), "otter");
    EXPECT_FALSE(frames_.shown("lnpw"));
    EXPECT_EQ(lan_screen().joiningName, "Ridge");
    EXPECT_EQ(lan_page_subtitle(), "Joining Ridge…");
    // No password: joined at once, named by its address when it has no name; the room waited on is left.
    frames_.click("lnroomjoin", 2);
    EXPECT_TRUE(lan_room.heard_goodbye()) << lan_room.failure();
    EXPECT_EQ(take_joins(), std::vector<std::string>{at("127.0.0.1", other_room_.port())});
    EXPECT_EQ(password_heard(other_room_), "");
    EXPECT_TRUE(lan_screen().passwordRoomName.empty());
    EXPECT_EQ(lan_screen().joiningName, "127.0.0.1");
}

TEST_F(LanPageTest, JChoosesTheFirstJoinableRoomAndDoesNothingWithoutOne) {
    const struct {
        const char*               name;
        std::vector<LanFoundRoom> rooms;
        bool                      joins;  // the room that answers, B
    } cases[] = {
        {"none found", {}, false},
        {"none joinable", {found("127.0.0.2", R"({"name":"A"})", false, "Needs a mod")}, false},
        {"the first of two",
         {found("127.0.0.2", R"({"name":"A"})", false, "Needs a mod"),
          found("127.0.0.1", R"({"name":"B"})", true), found("127.0.0.3", R"({"name":"C"})", true)},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> joins =
            c.joins ? std::vector<std::string>{at("127.0.0.1", lan_room.port())} : std::vector<std::string>{};
        finder.rooms = c.rooms;
        frames_.frame();
        take_joins();
        frames_.key('J');
        EXPECT_EQ(take_joins(), joins);
        EXPECT_EQ(lan_screen().view, kLanPage);
        if (c.joins) {
            lan_room.take_join();
        }
        // The join card's click does the same, leaving the room it waited on first.
        frames_.click("lnmpcard", 1);
        EXPECT_EQ(take_joins(), joins);
        if (c.joins) {
            EXPECT_TRUE(lan_room.heard_goodbye()) << lan_room.failure();
            lan_room.take_join();
            lan_room.set_connected(false);
        }
    }
}

TEST_F(LanPageTest, ATypedAddressIsCheckedThenJoinedThroughThePasswordBox) {
    lan_port_is_the_rooms();
    finder.rooms = {found("127.0.0.2", R"({"name":"Ridge"})", true)};
    frames_.frame();
    const std::string other = std::to_string(other_room_.port());
    const struct {
        std::string                typed;
        const char*                toast;  // empty: the box opens
        std::string                join;   // after Enter in the box with the password "pw"
        test_support::LanTestRoom* room;   // the room's end it reaches
    } cases[] = {
        {"300.1.1.1", "That is not an address", "", nullptr},
        {"192.168.", "That is not an address", "", nullptr},
        {"127.0.0.1:", "", "127.0.0.1:0", &lan_room},
        {"127.0.0.1", "", "127.0.0.1:0", &lan_room},
        {"127.0.0.1:" + other, "", "127.0.0.1:" + other, &other_room_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        lan_screen().joiningName.clear();
        lan_screen().toasts.clear();
        lan_screen().typedAddress = c.typed;
        frames_.frame();  // the box of the case before is gone from the layout
        frames_.click("lnaddr");
        EXPECT_TRUE(lan_screen().editingAddress);
        frames_.key(kEnter);
        EXPECT_FALSE(lan_screen().editingAddress);
        if (*c.toast != '\0') {
            EXPECT_EQ(last_toast().title, c.toast);
            EXPECT_EQ(last_toast().text, "An address on this network is four numbers, like 192.168.1.20.");
            EXPECT_TRUE(lan_screen().passwordRoomName.empty());
            EXPECT_TRUE(take_joins().empty());
            continue;
        }
        EXPECT_EQ(lan_screen().passwordRoomName, "127.0.0.1");
        // The password's last letter arrives in the frame of the Enter: it is joined with.
        frames_.type("p");
        ui_frame_input().typed = "w";
        frames_.key(kEnter);
        EXPECT_EQ(take_joins(), std::vector<std::string>{c.join});
        EXPECT_EQ(password_heard(*c.room), "pw");
        EXPECT_EQ(lan_screen().joiningName, "127.0.0.1");
        c.room->set_connected(false);
    }
    // Escape closes the box without a join; a click elsewhere lets go of the address field.
    lan_screen().typedAddress = "10.1.1.1";
    frames_.frame();
    frames_.click("lnaddrjoin");
    EXPECT_EQ(lan_screen().passwordRoomName, "10.1.1.1");
    frames_.key(kEscape);
    EXPECT_TRUE(lan_screen().passwordRoomName.empty());
    EXPECT_TRUE(take_joins().empty());
    EXPECT_EQ(lan_screen().result, 0);
    frames_.click("lnaddr");
    frames_.click_at(5, 5);
    EXPECT_FALSE(lan_screen().editingAddress);
}

// An address typed for a room the page lists is that room's: joined at once by its name and port when it asks
// for no password, through its own box when it does; another port, or a room this copy cannot join, is the
// address's own join through the box.
TEST_F(LanPageTest, ATypedAddressOfAListedRoomJoinsThatRoomAtItsPort) {
    LanFoundRoom moor         = found("127.0.0.1", R"({"name":"Moor","password":true})", true);
    moor.port                 = other_room_.port();
    LanFoundRoom old          = found("127.0.0.1", R"({"name":"Old"})", false, "Another version");
    old.port                  = third_room_.port();
    finder.rooms              = {found("127.0.0.1", R"({"name":"Ridge"})", true), moor, old};
    const std::string ridge   = std::to_string(lan_room.port());
    const std::string nothing = std::to_string(lan_test::free_port());
    const struct {
        std::string                typed;
        const char*                box;  // the password box's name; empty: none opens
        std::string                join;
        test_support::LanTestRoom* room;      // the room's end it reaches; none: nothing answers there
        const char*                password;  // typed in the box, and heard by the room
        const char*                joining;   // a failed join through the box is followed under its name
    } cases[] = {
        {"127.0.0.1", "", "127.0.0.1:" + ridge, &lan_room, "", "Ridge"},
        {"127.0.0.1:" + ridge, "", "127.0.0.1:" + ridge, &lan_room, "", "Ridge"},
        {"127.0.0.1:" + nothing, "127.0.0.1", "127.0.0.1:" + nothing, nullptr, "pw", "127.0.0.1"},
        {"127.0.0.1:" + std::to_string(moor.port), "Moor", "127.0.0.1:" + std::to_string(moor.port),
         &other_room_, "pw", "Moor"},
        {"127.0.0.1:" + std::to_string(old.port), "127.0.0.1", "127.0.0.1:" + std::to_string(old.port),
         &third_room_, "pw", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        lan_screen().joiningName.clear();
        lan_screen().typedAddress = c.typed;
        frames_.frame();
        take_joins();
        frames_.click("lnaddrjoin");
        const size_t asked = lan_seat.log.find("lan: asks password: Join " + std::string(c.box) + "\n");
        EXPECT_EQ(lan_screen().passwordRoomName, c.box);
        EXPECT_EQ(frames_.shown("lnpw"), *c.box != '\0');
        EXPECT_EQ(asked != std::string::npos, *c.box != '\0') << lan_seat.log;
        if (*c.box != '\0') {
            EXPECT_TRUE(take_joins().empty());
            frames_.type(c.password);
            frames_.key(kEnter);
        }
        EXPECT_EQ(take_joins(), std::vector<std::string>{c.join});
        EXPECT_EQ(lan_screen().joiningName, c.joining);
        EXPECT_TRUE(lan_screen().passwordRoomName.empty());
        if (c.room != nullptr) {
            EXPECT_EQ(password_heard(*c.room), c.password);
            c.room->set_connected(false);
        } else {
            EXPECT_TRUE(
                std::any_of(lan_screen().toasts.begin(), lan_screen().toasts.end(),
                            [](const LanToast& t) { return t.title == "Nothing answers at 127.0.0.1"; }));
        }
    }
}

// The address field starts with the network's first numbers, which a player takes back to type another;
// a mistyped letter of the password is taken back the same way before the join.
TEST_F(LanPageTest, BackspaceTakesBackLettersOfTheAddressAndOfThePassword) {
    lan_port_is_the_rooms();
    const int32_t kBackspace = 8;
    ASSERT_EQ(lan_screen().typedAddress, "192.168.");
    // A click on the field and the typing after it, gathered by one slow frame, are the field's.
    const PortLayoutBox field = frames_.box("lnaddr");
    for (int i = 0; i < 8; ++i) {
        ui_press_key(kBackspace);
    }
    ui_frame_input().typed = "10.4.4.4";
    frames_.frame(field.x + field.w / 2, field.y + field.h / 2, true, true);
    EXPECT_TRUE(lan_screen().editingAddress);
    EXPECT_EQ(lan_screen().typedAddress, "10.4.4.4");
    // The address's last letter arrives in the frame of the Enter: it is joined with.
    ui_frame_input().typed = "5";
    frames_.key(kEnter);
    EXPECT_EQ(lan_screen().passwordRoomName, "10.4.4.45");
    frames_.key(kEscape);
    lan_screen().typedAddress = "192.168.";
    frames_.click("lnaddr");
    for (int i = 0; i < 8; ++i) {
        frames_.key(kBackspace);
    }
    EXPECT_EQ(lan_screen().typedAddress, "");
    frames_.type("127.0.0.19");
    frames_.key(kBackspace);
    EXPECT_EQ(lan_screen().typedAddress, "127.0.0.1");
    frames_.key(kEnter);
    ASSERT_EQ(lan_screen().passwordRoomName, "127.0.0.1");
    frames_.type("pwx");
    frames_.key(kBackspace);
    EXPECT_EQ(lan_screen().typedPassword, "pw");
    take_joins();
    frames_.key(kEnter);
    EXPECT_EQ(take_joins(), std::vector<std::string>{"127.0.0.1:0"});
    EXPECT_EQ(password_heard(lan_room), "pw");
    // Away from the fields a Backspace is no letter to take back, and the page stays.
    frames_.key(kBackspace);
    EXPECT_EQ(lan_screen().typedAddress, "127.0.0.1");
    EXPECT_EQ(lan_screen().result, 0);
}

// One Enter answers one field: the Enter of the frame that opens the password box was pressed before there
// was a box to type into, and joins nothing.
TEST_F(LanPageTest, TheEnterOfTheFrameThatOpensThePasswordBoxJoinsNothing) {
    finder.rooms = {found("127.0.0.1", R"({"name":"Ridge","password":true})", true)};
    frames_.frame();
    take_joins();
    ui_press_key('J');
    ui_press_key(kEnter);
    frames_.frame();
    EXPECT_EQ(lan_screen().passwordRoomName, "Ridge");
    EXPECT_TRUE(frames_.shown("lnpw"));
    EXPECT_TRUE(take_joins().empty());
    frames_.key(kEscape);
    // The address field's Enter opens the box of its address, which waits for its own Enter.
    lan_screen().typedAddress = "127.0.0.2";
    frames_.frame();
    frames_.click("lnaddr");
    frames_.key(kEnter);
    EXPECT_EQ(lan_screen().passwordRoomName, "127.0.0.2");
    EXPECT_TRUE(frames_.shown("lnpw"));
    EXPECT_TRUE(take_joins().empty());
    frames_.type("pw");
    frames_.key(kEnter);
    EXPECT_EQ(take_joins(), std::vector<std::string>{"127.0.0.2:0"});
}

TEST_F(LanPageTest, TheTypedTextsKeepToTheirBytesOnWholeCharacters) {
    // With no room found the address row still shows: it reaches rooms discovery does not.
    ASSERT_TRUE(finder.rooms.empty());
    const std::string long_text = "192.168.1.1" + std::string(10, 'x') + "éééééééééééééééééééééééééééééé";
    lan_screen().typedAddress.clear();
    frames_.click("lnaddr");
    frames_.type(long_text);
    EXPECT_LE(lan_screen().typedAddress.size(), kLanAddressMost);
    EXPECT_EQ(lan_screen().typedAddress.size(), utf8_cut_size(long_text, kLanAddressMost));
    EXPECT_EQ(utf8_valid_text(lan_screen().typedAddress), lan_screen().typedAddress);
    frames_.key(kEscape);
    lan_screen().typedAddress = "10.2.2.2";
    frames_.click("lnaddrjoin");
    frames_.type(long_text + long_text);
    const std::string& password = lan_screen().typedPassword;
    EXPECT_LE(password.size(), kLanPasswordMost);
    EXPECT_EQ(password.substr(0, 59), (long_text + long_text).substr(0, 59));
    EXPECT_EQ(utf8_valid_text(password), password);
}

TEST_F(LanPageTest, AJoinIsFollowedToItsWelcomeRefusalOrGiveUp) {
    const LanFoundRoom room = found("127.0.0.1", R"({"name":"Ridge"})", true);
    enum Outcome { kWelcome, kRefusal, kSilent, kDropped, kNoAnswer };
    const struct {
        const char* name;
        Outcome     outcome;
        uint64_t    wait;  // ms on the clock before the room's answer
        const char* toast_title;
        const char* toast_text;
        int32_t     view;
    } cases[] = {
        {"welcomed", kWelcome, 300, "In Ridge", "", kLanRoomLobby},
        {"refused", kRefusal, 300, "Couldn’t join Ridge", "The password is wrong.", kLanPage},
        {"no hello answered", kSilent, 8001, "Nothing answers in Ridge", "The room may have stopped.",
         kLanPage},
        {"the connection dropped", kDropped, 10, "Nothing answers in Ridge", "The room may have stopped.",
         kLanPage},
        {"no connection", kNoAnswer, 0, "Nothing answers at 127.0.0.2",
         "A room is joined on port 6112, and found on 6111.", kLanPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lan_room.set_connected(false);
        lan_screen().view = kLanPage;
        lan_screen().toasts.clear();
        LanFoundRoom joined = room;
        if (c.outcome == kNoAnswer) {
            joined.address = "127.0.0.2";
        }
        lan_join_room(joined, "");
        if (c.outcome != kNoAnswer) {
            lan_room.take_join();
        }
        frames_.frame();
        if (c.outcome == kSilent) {
            lan_seat.now += 8000;
            frames_.frame();
            EXPECT_EQ(lan_screen().joiningName, "Ridge") << "still waiting at 8000 ms";
            EXPECT_EQ(lan_page_subtitle(), "Joining Ridge…");
            lan_seat.now += 1;
        } else {
            lan_seat.now += c.wait;
        }
        if (c.outcome == kWelcome) {
            lan_room.set_connected(true);
        } else if (c.outcome == kRefusal) {
            lan_room.refuse("The password is wrong.", "Ask the host for it.");
        } else if (c.outcome == kDropped) {
            lan_room.set_connected(false);
        }
        frames_.frame();
        EXPECT_TRUE(lan_screen().joiningName.empty());
        EXPECT_EQ(last_toast().title, c.toast_title);
        EXPECT_EQ(last_toast().text, c.toast_text);
        EXPECT_EQ(lan_screen().view, c.view);
        EXPECT_EQ(seat_is_connected(), c.outcome == kWelcome);
        EXPECT_FALSE(seat_is_waiting());
        if (c.outcome == kSilent) {
            EXPECT_TRUE(lan_room.heard_goodbye())
                << "the page gave the silent room up: " << lan_room.failure();
        }
    }
    // The refusal stays in the header until the next join.
    lan_room.set_connected(false);
    lan_screen().view = kLanPage;
    lan_join_room(room, "");
    lan_room.take_join();
    lan_room.refuse("The password is wrong.", "Ask the host for it.");
    frames_.frame();
    frames_.frame();
    EXPECT_EQ(lan_page_subtitle(), "Couldn’t join: The password is wrong. Ask the host for it.");
    lan_join_room(room, "");
    EXPECT_EQ(lan_page_subtitle(), "Joining Ridge…");
}

TEST_F(LanPageTest, TheJoinCardCountsTheRoomsAndTheJoinableOnes) {
    const struct {
        std::vector<bool> joinable;
        const char*       status;
    } cases[] = {
        {{}, "0 rooms found on this network"},
        {{true}, "1 room found on this network"},
        {{true, true}, "2 rooms found on this network"},
        {{false, true, false}, "3 rooms found on this network, 1 this copy can join"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        finder.rooms.clear();
        for (size_t i = 0; i < c.joinable.size(); ++i) {
            finder.rooms.push_back(found("10.0.0." + std::to_string(i + 1), "{}", c.joinable[i]));
        }
        frames_.frame();
        EXPECT_EQ(lan_join_card_status(), c.status);
    }
}

TEST_F(LanPageTest, TheHostCardStartsTheServerOnceAndThenOnlyOpensTheConsole) {
    const std::string program = temp_.path() + "room";
    std::ofstream(program) << "#!/bin/sh\necho started >> '" << temp_.path() << "starts'\nexec sleep 30\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    lan_set_server_program(program);
    EXPECT_EQ(lan_host_card_status(),
              "Installed players cost the host next to nothing; as many as the network holds.");
    frames_.click("lnmpcard", 0);
    EXPECT_EQ(lan_screen().view, kLanConsole);
    const int32_t pid = lan_screen().serverProcess.pid;
    ASSERT_NE(pid, 0);
    EXPECT_EQ(lan_host_card_status(), "Your room is running: H opens its console.");
    lan_show_page();
    frames_.frame();
    frames_.key('H');
    EXPECT_EQ(lan_screen().view, kLanConsole);
    EXPECT_EQ(lan_screen().serverProcess.pid, pid);
    // The running server keeps the console in view 1 even while a seat connection is up.
    lan_room.set_connected(true);
    frames_.frame();
    EXPECT_EQ(lan_screen().view, kLanConsole);
}

TEST_F(LanPageTest, TheOtherKeysLeaveForTheClassicScreensOrHome) {
    const struct {
        int32_t key;
        int32_t result;
        bool    reopen;
    } cases[] = {
        {'O', kLanResultClassic, true}, {kEscape, kLanResultHome, false}, {'B', kLanResultHome, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        lan_screen().reopenScreen = false;
        frames_.key(c.key);
        EXPECT_EQ(lan_result(), c.result);
        EXPECT_EQ(lan_screen().reopenScreen, c.reopen);
    }
}

// This copy's line names the game data the install holds: the expansion too once the classic menus found it.
TEST(LanThisCopyText, NamesTheExpansionOnceTheMenusFoundIt) {
    const bool kept = campaign_expansion_installed();
    const struct {
        bool        expansion;
        const char* game;
    } cases[] = {{false, ", Dunmarrow, "}, {true, ", Dunmarrow and Ashen Rim, "}};
    for (const auto& c : cases) {
        set_campaign_expansion_installed(c.expansion);
        EXPECT_NE(lan_this_copy_text().find(c.game), std::string::npos) << lan_this_copy_text();
    }
    set_campaign_expansion_installed(kept);
}

TEST(LanVersionText, OnlyTheProgramsOwnBeginningIsRewritten) {
    const struct {
        const char* version;
        const char* shown;
    } cases[] = {
        {"Vantrell-v0.7.3-beta", "Vantrell 0.7.3-beta"},
        {"Vantrell-v", "Vantrell "},
        {"Vantrell-", "Vantrell-"},
        {"1.0", "1.0"},
        {"", ""},
        {"vantrell-v1", "vantrell-v1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(version_for_people(c.version), c.shown) << c.version;
    }
}

}  // namespace

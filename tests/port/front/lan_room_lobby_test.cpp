// The room lobby of a guest, run as the multiplayer screen runs it each frame (its keys, then its layout)
// over a seat held in the test and fed recorded room states: the header, the match cards with Watch, the
// people in the room, the tabs and keys that open the match lobby or leave the room.
#include "port/front/port_front_lan_roomlobby.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/front/port_front_lan.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

using test_support::drawn;
using test_support::drawn_size;
using test_support::drew;
using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

// Keys reach the screen as character codes, letters as capitals ('L', 'B'); 27 is Escape in ASCII.
constexpr int32_t kEscape = 27;

// Runs the screen's own lan_keys and lan_layout on the fake seat. The seat's clock is a plain
// number in milliseconds that frame_done moves on by 16, so time here depends on the frames run
// and not on the machine.
class LobbyFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { lan_layout(); }
    void frame_done() override { lan_seat.now += 16; }
};

class LanRoomLobby : public ::testing::Test {
protected:
    // The seat is set up after start_lan_screen: connected and not admin, which is what makes
    // lan_open pick the room lobby. Device 2 is this copy, so the room states below must use id 2
    // for the guest under test.
    void SetUp() override {
        test_support::start_lan_screen();
        lan_room.set_connected(true);
        lan_room.set_device(2);
    }
    void TearDown() override { test_support::put_away_lan_screen(); }
    // The guest in the room lobby over this room state, two frames laid out (the second places what the
    // first measured).
    void show(const std::string& room) {
        // The state goes in before lan_open, so the first frame already lays out this room.
        // Calling show() again within a test is how a loop returns to the room lobby after a case
        // that ended in another view. A failed ASSERT_EQ leaves only show(), not the test that
        // called it.
        lan_room.set_state(room_json(room));
        lan_open();
        ASSERT_EQ(lan_screen().view, kLanRoomLobby);
        frames_.frame();
        frames_.frame();
    }
    // Members are built before SetUp and destroyed after TearDown, so the data folder exists for
    // as long as the screen runs.
    test_support::TestDataFolder data_;
    LobbyFrames                  frames_;
};

TEST_F(LanRoomLobby, TheHeaderAndThePeopleReadTheRoomsDevices) {
    struct Case {
        const char*              name;
        const char*              room;
        const char*              title;
        const char*              subtitle;
        std::vector<std::string> people;  // the name lines, in order
        std::vector<std::string> absent;  // names drawn nowhere
    };
    // The number in the subtitle and the list of people follow different rules. In the second case
    // three devices give "3 devices" but two rows, as the refused one has no row; in the first,
    // two devices give "1 device".
    const Case cases[] = {
        {"one device in the room: the console's own joined device is not counted",
         R"({"name":"Den","machine":"hall-pc","devices":[{"id":1,"admin":true,"state":"joined","name":"Host"},
             {"id":2,"name":"Tamsin","state":"joined"}]})",
         "Den",
         "Hosted on hall-pc \xc2\xb7 127.0.0.1 \xc2\xb7 1 device in the room",
         {"Tamsin (you)"},
         {"Host"}},
        {"a room without a name or machine; a refused device is counted but not listed",
         R"({"devices":[{"id":2,"name":"Tamsin","state":"joined"},{"id":5,"name":"Odo","state":"refused",
             "why":"Another version."},{"id":6,"name":"Pell","state":"lobby","match":1}]})",
         "The room",
         "Hosted on  \xc2\xb7 127.0.0.1 \xc2\xb7 3 devices in the room",
         {"Tamsin (you)", "Pell"},
         {"Odo"}},
        {"of two devices named Ann only this copy's is marked, by its number",
         R"({"name":"Den","machine":"m","devices":[{"id":7,"name":"Ann","state":"joined"},
             {"id":2,"name":"Ann","state":"joined"}]})",
         "Den",
         "Hosted on m \xc2\xb7 127.0.0.1 \xc2\xb7 2 devices in the room",
         {"Ann", "Ann (you)"},
         {"Ann (you) (you)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.room);
        EXPECT_EQ(lan_room_lobby_title(), c.title);
        const test_support::DrawnText subtitle = drawn(c.subtitle);
        EXPECT_EQ(subtitle.text, c.subtitle);
        EXPECT_EQ(subtitle.font, 0);
        EXPECT_EQ(subtitle.size, drawn_size(17));
        EXPECT_EQ(subtitle.rgb, 0xCCE7FFu);
        EXPECT_EQ(drawn(c.title).font, 2);
        // the people rows, in the room's order, each name in the bold font
        std::vector<std::string> names;
        // Rows are picked by font, size and colour instead of by name, so an extra person, a
        // missing one or a changed order fails the comparison too. Match names share the font and
        // colour but are drawn at 19.
        for (const test_support::DrawnText& d : test_support::frame_texts()) {
            if (d.font == 2 && d.size == drawn_size(16) && d.rgb == 0xCCE7FF) {
                names.push_back(d.text);
            }
        }
        EXPECT_EQ(names, c.people);
        // This relies on drew() comparing whole texts: "Host" must count as absent although the
        // subtitle begins with "Hosted on".
        for (const std::string& name : c.absent) {
            EXPECT_FALSE(drew(name)) << name;
        }
        EXPECT_TRUE(frames_.shown("lnroompeople"));
        // Rows are numbered from 0, so the count is the index just past the last one: with two
        // people, row 2 must not exist.
        EXPECT_FALSE(frames_.shown("lnroomperson", static_cast<uint32_t>(c.people.size())));
    }
}

TEST_F(LanRoomLobby, TheMatchCardsSayWhatEachMatchDoesAndOnlyALiveOneHasWatch) {
    struct Case {
        const char* match;
        const char* line;
        const char* seated;  // empty: no seated line
        bool        watch;
    };
    // The live case ties the clock to the frame count: frame 168 at speedN 6 reads 0:07, which is
    // 24 frames to a second. In the starting case the open seat is left out and the computer's
    // becomes "a computer", giving "Pell, a computer". An empty result drops the colon after
    // "ended".
    const Case cases[] = {
        {R"({"id":1,"name":"Ridge","state":"lobby"})", "Choosing a map \xc2\xb7 in its lobby", "", false},
        {R"({"id":1,"name":"Ridge","state":"starting","mapName":"Alder",
             "seats":[{"owner":"player","name":"Pell"},{"owner":"open"},{"owner":"computer"}]})",
         "Alder \xc2\xb7 starting", "Pell, a computer", false},
        {R"({"id":1,"name":"Ridge","state":"live","mapName":"Alder","frame":168,"speedN":6,
             "seats":[{"owner":"player","name":"Pell"},{"owner":"player","name":"Odo"}]})",
         "Alder \xc2\xb7 playing for 0:07", "Pell, Odo", true},
        {R"({"id":1,"name":"Ridge","state":"ended","mapName":"Alder","result":"Pell won"})",
         "Alder \xc2\xb7 ended: Pell won", "", false},
        {R"({"id":1,"name":"Ridge","state":"done","mapName":"Alder","result":""})", "Alder \xc2\xb7 ended",
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.match);
        // Each case is the room's single match, so its card and its Watch button have index 0.
        show(std::string(R"({"delay":10,"devices":[{"id":2,"name":"Tamsin","state":"joined"}],"matches":[)") +
             c.match + "]}");
        const test_support::DrawnText name = drawn("Ridge");
        EXPECT_EQ(name.font, 2);
        EXPECT_EQ(name.size, drawn_size(19));
        EXPECT_EQ(name.rgb, 0xCCE7FFu);
        const test_support::DrawnText line = drawn(c.line);
        EXPECT_EQ(line.text, c.line);
        EXPECT_EQ(line.font, 0);
        EXPECT_EQ(line.size, drawn_size(14));
        EXPECT_EQ(line.rgb, 0x8DBFEAu);
        // lan_find_match gives null for an unknown id, so every case has to keep "id":1. The text
        // is compared here even when empty; the drawn line is looked up only when there is one.
        EXPECT_EQ(lan_room_match_seated(*lan_find_match(1)), c.seated);
        if (c.seated[0] != '\0') {
            EXPECT_EQ(drawn(c.seated).rgb, 0x64D0F9u);
        }
        EXPECT_EQ(frames_.shown("lnroomwatch", 0), c.watch);
        // In these literals a hex escape takes in every hex digit that follows it. It ends here
        // because "s" is not one; a letter from a to f straight after it would need the string
        // split.
        EXPECT_FALSE(drew("No match yet. The host opens one, and seats the room\xe2\x80\x99s people in it."));
    }
    show(R"({"devices":[{"id":2,"name":"Tamsin","state":"joined"}],"matches":[]})");
    EXPECT_EQ(drawn("No match yet. The host opens one, and seats the room\xe2\x80\x99s people in it.").rgb,
              0x8DBFEAu);
    EXPECT_FALSE(frames_.shown("lnroomcard", 0));
}

// The match has a map, so the guest's own state, "joined" and not "lobby", is all that keeps the
// tab shut.
TEST_F(LanRoomLobby, AJoinedGuestCannotOpenTheLobbyButLeavesWithB) {
    show(R"({"devices":[{"id":2,"name":"Tamsin","state":"joined"}],
             "matches":[{"id":1,"name":"Ridge","state":"lobby","map":"a.kxm"}]})");
    frames_.click("lnroomlobby");
    EXPECT_EQ(lan_screen().view, kLanRoomLobby);
    const PortLayoutBox tab = frames_.box("lnroomlobby");
    // Only the pointer's place is given, with no button, so the tab is hovered and its tooltip can
    // be drawn.
    frames_.frame(tab.x + tab.w / 2, tab.y + tab.h / 2);
    EXPECT_TRUE(drew("The host seats you in a match; its lobby opens then.")) << "the disabled tab's tooltip";
    frames_.key('L');
    EXPECT_EQ(lan_screen().view, kLanRoomLobby) << "L does nothing";
    EXPECT_TRUE(seat_is_connected()) << "L does not leave";
    frames_.key('B');
    EXPECT_EQ(lan_screen().view, kLanPage);
    EXPECT_FALSE(seat_is_connected());
    EXPECT_TRUE(lan_room.heard_goodbye()) << lan_room.failure();
    ASSERT_FALSE(lan_screen().toasts.empty());
    EXPECT_EQ(lan_screen().toasts.back().title, "You left the room");
    EXPECT_EQ(lan_screen().toasts.back().text, "");
}

TEST_F(LanRoomLobby, TheWaysOutAndIntoTheMatchLobby) {
    // Click cases use element and leave key at 0; key cases use key and leave element null, so
    // click must agree with the field that is filled.
    struct Case {
        const char* name;
        bool        click;  // the tab or button; else the key
        const char* element;
        int32_t     key;
        int32_t     view;
        bool        leaves;  // the seat says goodbye to the room
    };
    const Case cases[] = {
        {"the tab opens the match lobby", true, "lnroomlobby", 0, kLanMatchLobby, false},
        {"L opens the match lobby", false, nullptr, 'L', kLanMatchLobby, false},
        {"Leave Room", true, "lnleave", 0, kLanPage, true},
        {"Escape leaves", false, nullptr, kEscape, kLanPage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seated in a match's lobby whose map is not chosen yet: the shell leaves the view alone.
        show(R"({"devices":[{"id":2,"name":"Tamsin","state":"lobby","match":1}],
                 "matches":[{"id":1,"name":"Ridge","state":"lobby","map":""}]})");
        if (c.click) {
            const PortLayoutBox b = frames_.box(c.element);
            // A click is a press in one frame and a release in the next, at the same point. The
            // view is checked with no further frame, because another layout would go back to the
            // room lobby while the match has no map.
            frames_.frame(b.x + b.w / 2, b.y + b.h / 2, true, false);
            frames_.frame(b.x + b.w / 2, b.y + b.h / 2, false, true);
        } else {
            // The keys alone: the shell's next layout would take a lobby without a map back at once.
            ui_frame_input().keys = {c.key};
            lan_keys();
            // No frame surrounds this lan_keys call, so the key is removed by hand rather than
            // left for the next case's show().
            ui_frame_input().keys.clear();
        }
        EXPECT_EQ(lan_screen().view, c.view);
        // Opening the match lobby keeps the seat in the room; only the two ways of leaving end the
        // connection.
        EXPECT_EQ(seat_is_connected(), !c.leaves);
        if (c.leaves) {
            EXPECT_TRUE(lan_room.heard_goodbye()) << lan_room.failure();
        }
        // The leaving cases drop the connection, and lan_open would then pick the page, failing
        // the view check in the next show().
        lan_room.set_connected(true);
    }
}

TEST_F(LanRoomLobby, ACopyNoLongerInTheRoomGoesBackToThePage) {
    show(R"({"devices":[{"id":2,"name":"Tamsin","state":"joined"}]})");
    // The connection is lost from the room's side, with no key or click. One frame is enough for
    // the view to follow, and unlike leaving with B it raises no "You left the room" toast.
    lan_room.set_connected(false);
    frames_.frame();
    EXPECT_EQ(lan_screen().view, kLanPage);
    EXPECT_FALSE(seat_is_connected() || seat_is_waiting()) << "the room is gone already: nothing to leave";
    EXPECT_TRUE(lan_screen().toasts.empty());
}

}  // namespace

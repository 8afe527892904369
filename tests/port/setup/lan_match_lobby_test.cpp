// The match lobby of a LAN room on the set-up screen, driven as the multiplayer screen runs it each frame
// (its keys, then its layout) over a seat held in the test: the host's Start Match and its checks, a guest's
// Ready, the chat line, the ways back, the messages the host's set-up sends to the room, a guest's set-up
// rebuilt from the room's match, and the room's seats read into slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/classic_files.h"
#include "engine/map/Gamemap.h"
#include "engine/map/maphdr.h"
#include "platform/files.h"
#include "port/base/port_cp949.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_vqm_convert.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/setup/port_front_lan_match.h"
#include "port/setup/port_front_lan_roombox.h"
#include "port/setup/port_front_lan_seats.h"
#include "port/setup/port_front_lan_sync.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/setup/skirmish_stage.h"
#include "tests/support/outside_tool.h"
#include "tests/support/preview_tileset.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

// Each frame of these tests is one pass of the multiplayer screen: the stage offers the keys to
// lan_keys(), lays out with lan_layout(), then moves the clocks on. The tests hold both ends of
// the exchange: lan_room gives the screen a room state and keeps the messages it sends, lan_seat
// keeps the log and the seat's clock. A test opens a lobby with host_lobby() or guest_lobby(),
// changes slots or presses keys, and compares what was sent. All of this state is global, so SetUp
// and TearDown must put it in place and clear it for each test.
class LanMatchLobby : public skirmish_stage::SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        test_support::start_lan_screen();
        // The set-up screen's room form hears the screen's frames, as the program's start places it.
        lan_match_lobby_frame_reached.listen(
            LanMatchLobbyFrameReachedPlace::setup,
            [](const LanMatchLobbyFrameReached&, void*) { lan_match_lobby_frame(); });
        // Clicks are timed by the stage's fake clock and not by real time, so a test's outcome
        // does not depend on how fast the machine runs it.
        set_ui_click_clock(&skirmish_stage::read_fake_ms);
        // well past the echo guard of a choice that was never made
        skirmish_stage::fake_ms = 100'000;
        // Tests begin with a connected seat; host_lobby() and guest_lobby() then add the role, the
        // device number and the room state.
        lan_room.set_connected(true);
    }
    void TearDown() override {
        // The listener outlives the fixture object unless it is taken out here, at the same place
        // it was put in SetUp. It goes before the screen is put away, so no frame reaches the
        // set-up screen's room form during the rest of the teardown.
        lan_match_lobby_frame_reached.listen(LanMatchLobbyFrameReachedPlace::setup, nullptr);
        test_support::put_away_lan_screen();
        // The chat line's text and focus live in this state. A line left open by one test would
        // otherwise take the keys of the next.
        lan_match_state() = {};
        SkirmishStage::TearDown();
    }
    // The classic tileset 0 of the maps, so that a map's terrain can be pictured.
    std::vector<fixture::ArchiveFile> extra_files() override {
        // The stage's own files stay in the list and the tileset's are added after them; a list
        // with the tileset alone would take away the files the stage relies on.
        std::vector<fixture::ArchiveFile> files = SkirmishStage::extra_files();
        for (fixture::ArchiveFile& f : test_support::preview_tileset_files(kTilesetNames[0])) {
            files.push_back(std::move(f));
        }
        return files;
    }
    // The keys go to the multiplayer screen, which passes them on to the set-up page when a
    // match's lobby is shown. The answer is false whatever lan_keys() did with them.
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { lan_layout(); }
    void frame_done() override {
        // Both clocks move by the same 16 ms a frame, so click timing and the seat's timing stay
        // in step: thirty frames are 480 ms on each.
        skirmish_stage::fake_ms += 16;
        lan_seat.now += 16;
    }

    // The host (device 1) in the lobby of match 4 with this room state, the map chosen and the first frame
    // laid out; what that frame sent is forgotten.
    void host_lobby(const std::string& room, const char* map = "(4)Broad.kxm") {
        // The role, the device number and the room state must be in place before
        // lan_show_match(4), which looks at a match of that room. The frame then opens the set-up
        // screen on its map page, and choosing a map by name moves it to page 1, the set-up page
        // where the tests start.
        lan_room.set_admin(true);
        lan_room.set_device(1);
        lan_room.set_state(room_json(room));
        lan_show_match(4);
        frame();
        map_browser_choose_named(map);
        ASSERT_EQ(skirmish_state().page, 1);
    }
    // A guest (device 2) in the room, its match's lobby shown.
    void guest_lobby(const std::string& room) {
        // The room given here must have device 2 in match 4 with the state "lobby": that is what
        // takes the guest from the room lobby to the match lobby by itself. The view is put back
        // to the room lobby first, so that a second call in the same test goes through that move
        // again.
        lan_room.set_admin(false);
        lan_room.set_device(2);
        lan_room.set_state(room_json(room));
        lan_screen().view = kLanRoomLobby;
        frame();
        frame();
        ASSERT_EQ(lan_screen().view, kLanMatchLobby);
    }
    // This is the live slot and not a copy: a write here is what the next frame compares with the
    // room. An index past the map's slots throws. Take the reference anew after a frame, since a
    // frame may rebuild the slots from the room's match.
    PortSetupSlot&           slot(size_t i) { return skirmish_state_mutable().slots.at(i); }
    // The list is emptied before the act, so messages of earlier frames never count, and the
    // result is a copy that a later call does not change.
    std::vector<std::string> sent_after(const std::function<void()>& act) {
        lan_room.sent().clear();
        act();
        return lan_room.sent();
    }
    // The title must match exactly. The list is not emptied between the steps of a test, so a
    // toast raised earlier can still be found while the screen keeps it.
    bool toasted(const std::string& title) const {
        for (const LanToast& toast : lan_screen().toasts) {
            if (toast.title == title) {
                return true;
            }
        }
        return false;
    }
};

// A room of one lobby match 4 whose seats are these records.
std::string room_with(const std::string& seats, const std::string& devices = R"([{"id":1,"admin":true}])",
                      const char* state = "lobby") {
    // The raw string keeps both backslashes, which JSON reads as one, so the path is
    // maps\(4)Broad.kxm. The state given here is the match's own; a device's state belongs in the
    // devices text. Both texts must be whole JSON arrays, as they are pasted in unchecked.
    return R"({"devices":)" + devices + R"(,"matches":[{"id":4,"state":")" + state +
           R"(","map":"maps\\(4)Broad.kxm","mapFile":"(4)Broad.kxm","seats":)" + seats + "}]}";
}

// The steps run on one lobby and build on each other: the slots left by one step are the start of
// the next. They go through the outcomes of G in turn: a start, a refusal with a toast, a
// question, and a refusal for want of a map.
TEST_F(LanMatchLobby, StartMatchChecksTheSeatsBeforeItStarts) {
    // host plus one computer: two play and nobody waits
    host_lobby(room_with(R"([{"owner":"player","dev":1}])"));
    // Of the four slots the host and the computer play, while the closed and the open one count
    // for nothing. That makes two players, the least a match needs, and no other person whose
    // readiness could hold it up.
    slot(1).kind = kSetupSlotComputer;
    slot(2).kind = kSetupSlotClosed;
    slot(3).kind = kSetupSlotOpen;
    frame();
    EXPECT_EQ(sent_after([&] { key('G'); }), std::vector<std::string>{R"({"t":"start","match":4})"});
    EXPECT_NE(lan_seat.log.find("lan: Start Match, match 4"), std::string::npos);

    // the host alone among open and closed seats
    slot(1).kind = kSetupSlotOpen;
    // With slot 1 open again the host is the one player left. This is a plain refusal: a toast and
    // no question, since Start Anyway could not help.
    frame();
    EXPECT_TRUE(sent_after([&] { key('G'); }).empty());
    EXPECT_TRUE(toasted("A match needs two players or more"));
    EXPECT_FALSE(lan_screen().askOpen);

    // two other persons not ready: the first in slot order is named; Start Anyway forces the start
    lan_room.set_state(room_json(
        room_with(R"([{"owner":"player","dev":1},{"owner":"player","dev":3,"name":"Reed","ready":true},)"
                  R"({"owner":"player","dev":5,"name":"Moss"},{"owner":"player","dev":6,"name":"Fern"}])",
                  R"([{"id":1,"admin":true},{"id":3},{"id":5},{"id":6}])")));
    // Slot 2 was closed by the first step. Once it is open, the frame reads the room's third seat
    // record into it, and it becomes the person Moss of device 5.
    slot(2).kind = kSetupSlotOpen;
    frame();
    ASSERT_EQ(slot(2).kind, kSetupSlotPerson);
    // Reed in slot 1 is ready, Moss in slot 2 and Fern in slot 3 are not. The question names Moss
    // because slot 2 comes first; nothing goes to the room until it is answered.
    EXPECT_TRUE(sent_after([&] { key('G'); }).empty());
    EXPECT_TRUE(lan_screen().askOpen);
    EXPECT_EQ(lan_screen().askTitle, "Moss Is Not Ready");
    ASSERT_EQ(lan_screen().askButtons.size(), 3u);
    EXPECT_EQ(lan_screen().askButtons[0].label, "Wait for Moss");
    // The answer S sends the same start message with "force":true added, which is how the room can
    // tell it from an ordinary start.
    EXPECT_EQ(sent_after([&] { key('S'); }),
              std::vector<std::string>{R"({"t":"start","match":4,"force":true})"});
    // Cancel answers nothing
    key('G');
    // The G just above has opened the question once more, so that C has something to close.
    EXPECT_TRUE(sent_after([&] { key('C'); }).empty());

    // no map chosen: nothing to start
    skirmish_state_mutable().map = {};
    // Moss and Fern are still not ready at this point, yet the toast speaks of the map: the map is
    // missing, so the readiness of the players does not matter yet.
    EXPECT_TRUE(sent_after([&] { key('G'); }).empty());
    EXPECT_TRUE(toasted("Choose a map first"));
}

TEST_F(LanMatchLobby, AGuestsReadyButtonNamesTheChangeItMakes) {
    struct Case {
        const char* device;
        const char* label;
        const char* sent;
    };
    // The label names what a click will do, not how things are: a ready guest sees "Not Ready" and
    // its click sends on:false. In the last case "ready" is the number 1, which is not JSON's
    // true, so the guest counts as not ready and the click sends on:true.
    const Case cases[] = {
        {R"({"id":2,"match":4,"state":"lobby","ready":true})", "Not Ready", R"({"t":"ready","on":false})"},
        {R"({"id":2,"match":4,"state":"lobby","ready":false})", "Ready", R"({"t":"ready","on":true})"},
        {R"({"id":2,"match":4,"state":"lobby","ready":1})", "Ready", R"({"t":"ready","on":true})"},
    };
    // Each pass goes back through the room lobby in guest_lobby(), so the label is worked out
    // afresh from that pass's device record.
    for (const Case& c : cases) {
        guest_lobby(room_with(R"([{"owner":"player","dev":1},{"owner":"player","dev":2,"name":"Wren"}])",
                              std::string(R"([{"id":1,"admin":true},)") + c.device + "]"));
        EXPECT_STREQ(lan_ready_label(), c.label) << c.device;
        // In a guest's lobby the button "skstart" sends the ready message and no start.
        EXPECT_EQ(sent_after([&] { click("skstart"); }), std::vector<std::string>{c.sent}) << c.device;
    }
}

// One line is followed through its life: opened by Enter, holding the keys, let go while empty,
// sent with awkward characters, and left by Escape.
TEST_F(LanMatchLobby, TheChatLineHoldsTheKeysAndSendsValidJson) {
    guest_lobby(room_with(R"([{"owner":"player","dev":1},{"owner":"player","dev":2,"name":"Wren"}])",
                          R"([{"id":1,"admin":true},{"id":2,"match":4,"state":"lobby"}])"));
    // Enter opens the line; while it is held, G and B belong to it
    key(13);
    EXPECT_TRUE(lan_match_state().chatFocus);
    // In this lobby B would leave the room, so the test also looks at the connection. key()
    // presses a key without typing a letter, so the line is still empty for the Enter that
    // follows.
    EXPECT_TRUE(sent_after([&] {
                    key('G');
                    key('B');
                }).empty());
    EXPECT_TRUE(seat_is_connected()) << "B of the chat line leaves nothing";
    // Enter on an empty line sends nothing and lets the keys go
    EXPECT_TRUE(sent_after([&] { key(13); }).empty());
    EXPECT_FALSE(lan_match_state().chatFocus);

    // A quote, a backslash and a control character are what JSON needs escaped inside a string.
    // The space after \x01 must stay: a hex escape in C++ takes all the hex digits that follow,
    // and the b and e of "bell" are hex digits.
    const std::string line = "say \"hi\" \\ and \x01 bell";
    key(13);
    lan_match_state().chatText          = line;
    const std::vector<std::string> sent = sent_after([&] { key(13); });
    ASSERT_EQ(sent.size(), 1u);
    // The message is parsed again and its text compared with the line, so the test holds whichever
    // valid escapes the sender writes.
    const PortJson message = room_json(sent[0]);
    EXPECT_EQ(json_string_or(json_member(message, "t"), ""), "chat");
    EXPECT_EQ(json_int32_or(json_member(message, "match"), 0), 4) << "the guest's own match";
    EXPECT_EQ(json_string_or(json_member(message, "text"), ""), line);
    EXPECT_TRUE(lan_match_state().chatText.empty());

    // Escape lets the line go and keeps its text
    key(13);
    lan_match_state().chatText = "later";
    key(27);
    EXPECT_FALSE(lan_match_state().chatFocus);
    EXPECT_EQ(lan_match_state().chatText, "later");
}

// The letters that came in the frame of the chat line's Enter belong to the line it sends, the host's and
// a guest's alike.
TEST_F(LanMatchLobby, TheChatLinesEnterSendsTheLettersTypedInItsFrame) {
    const std::string seats   = R"([{"owner":"player","dev":1},{"owner":"player","dev":2,"name":"Wren"}])";
    const std::string devices = R"([{"id":1,"admin":true},{"id":2,"match":4,"state":"lobby"}])";
    // The guest's pass comes first and the host's second on the same screen; each helper sets the
    // role, the device number and the view it needs, so the passes do not depend on one another.
    for (const bool host : {false, true}) {
        if (host) {
            host_lobby(room_with(seats, devices));
        } else {
            guest_lobby(room_with(seats, devices));
        }
        key(13);
        type("ready so");
        // "ready so" is already in the line. "on" is left in the input of the frame that also
        // carries Enter, so the screen must add the frame's letters before it sends. Sending first
        // would give "ready so" and leave "on" behind in a line that should be empty.
        ui_frame_input().typed              = "on";
        const std::vector<std::string> sent = sent_after([&] { key(13); });
        ASSERT_EQ(sent.size(), 1u) << host;
        const PortJson message = room_json(sent[0]);
        EXPECT_EQ(json_string_or(json_member(message, "text"), ""), "ready soon") << host;
        EXPECT_EQ(json_int32_or(json_member(message, "match"), 0), 4) << host;
        EXPECT_FALSE(lan_match_state().chatFocus) << host;
        EXPECT_TRUE(lan_match_state().chatText.empty()) << host;
    }
}

// The chat line stands on the set-up page: the map page's Enter takes its map, and opens no hidden line.
TEST_F(LanMatchLobby, TheMapPagesEnterIsTheMapPagesOwn) {
    // The same key is pressed twice with two meanings. On page 0 it takes the map and moves on to
    // page 1, and on page 1 it opens the chat line, so the page must be looked at before the chat
    // line gets the key.
    host_lobby(room_with(R"([{"owner":"player","dev":1}])"));
    key('B');
    ASSERT_EQ(skirmish_state().page, 0);
    key(13);
    EXPECT_FALSE(lan_match_state().chatFocus);
    EXPECT_EQ(skirmish_state().page, 1) << "the chosen map goes on to the set-up page";
    key(13);
    EXPECT_TRUE(lan_match_state().chatFocus) << "where Enter opens the chat line";
}

TEST_F(LanMatchLobby, BLeavesAGuestsRoomAndTakesTheHostBackAPage) {
    guest_lobby(room_with(R"([{"owner":"player","dev":1},{"owner":"player","dev":2,"name":"Wren"}])",
                          R"([{"id":1,"admin":true},{"id":2,"match":4,"state":"lobby"}])"));
    ASSERT_EQ(skirmish_state().page, 1);
    key('B');
    EXPECT_FALSE(seat_is_connected());
    // The room's end of the link must have heard the guest say goodbye; the seat counting itself
    // as disconnected is not enough.
    EXPECT_TRUE(lan_room.heard_goodbye()) << lan_room.failure();
    EXPECT_EQ(lan_screen().view, kLanPage);
    EXPECT_TRUE(toasted("You left the room"));

    host_lobby(room_with(R"([{"owner":"player","dev":1}])"));
    key('B');
    EXPECT_EQ(skirmish_state().page, 0) << "the host's set-up page goes back to the map page";
    EXPECT_EQ(lan_screen().view, kLanMatchLobby);
    // The host needs two presses, from page 1 to page 0 and from there to the console, and neither
    // ends its connection.
    key('B');
    EXPECT_EQ(lan_screen().view, kLanConsole) << "and the map page to the console";
    EXPECT_TRUE(seat_is_connected()) << "the host stays in its room";
}

// R or the header button takes a guest still seated in the lobby to the room lobby, where it stays frame
// after frame; L or the tab opens the match's lobby afresh, and a seat that left the lobby and is seated
// again is taken to the lobby by itself once more.
TEST_F(LanMatchLobby, AGuestsWayToTheRoomLobbyHoldsUntilItOpensTheLobbyAgain) {
    const std::string seats    = R"([{"owner":"player","dev":1},{"owner":"player","dev":2,"name":"Wren"}])";
    const std::string in_lobby = R"([{"id":1,"admin":true},{"id":2,"match":4,"state":"lobby"}])";
    // The device is in the room but in no match: its record has no "match", and its state is
    // "joined".
    const std::string joined   = R"([{"id":1,"admin":true},{"id":2,"state":"joined"}])";
    struct Case {
        const char*           how;
        std::function<void()> to_room;
        std::function<void()> to_lobby;
    };
    const Case cases[] = {
        {"the keys", [this] { key('R'); }, [this] { key('L'); }},
        {"the buttons", [this] { click("lnlobbyback"); }, [this] { click("lnroomlobby"); }},
    };
    for (const Case& c : cases) {
        guest_lobby(room_with(seats, in_lobby));
        c.to_room();
        // guest_lobby() needs two frames to be taken to the match lobby. Thirty with the same room
        // state would show a screen that pulls the guest back after it chose to leave.
        for (int i = 0; i < 30; ++i) {
            frame();
        }
        EXPECT_EQ(lan_screen().view, kLanRoomLobby) << c.how;
        // The view is a number; this looks at what was drawn, so a set-up page still drawn over
        // the room lobby would be noticed.
        EXPECT_TRUE(shown("lnroomlobby")) << c.how << ": the room lobby is what is drawn";
        EXPECT_TRUE(seat_is_connected()) << c.how << ": the guest stays in the room";

        c.to_lobby();
        frame();
        EXPECT_EQ(lan_screen().view, kLanMatchLobby) << c.how;
        EXPECT_TRUE(lan_screen().matchHookInstalled) << c.how << ": the set-up screen opened afresh";
        EXPECT_EQ(skirmish_context(), &lan_guest_context()) << c.how;

        // Back in the room lobby, then out of the match and seated again: the lobby opens by itself.
        c.to_room();
        // The seats still name device 2; it is the device's own record that says it left the
        // lobby. The frame that follows is needed for the screen to see this: if the next state
        // came at once, the guest would seem never to have left, and its choice of the room lobby
        // would still hold.
        lan_room.set_state(room_json(room_with(seats, joined)));
        frame();
        lan_room.set_state(room_json(room_with(seats, in_lobby)));
        frame();
        frame();
        EXPECT_EQ(lan_screen().view, kLanMatchLobby) << c.how;
    }
}

// Each step changes the set-up by hand and compares the whole list of messages, so their order and
// number are checked along with their text. The steps build on what the room was sent before,
// which is why a later one gets just the differences.
TEST_F(LanMatchLobby, TheHostsSetUpGoesToTheRoomAsChanges) {
    const std::string seats = R"([{"owner":"player","dev":1}])";
    host_lobby(room_with(seats), "(2)Alder.kxm");
    slot(1).kind     = kSetupSlotComputer;
    slot(1).race     = kSetupRaceRandom;
    slot(1).handicap = 80;
    slot(0).race     = 1;
    PortRoomSettings setup;
    ASSERT_TRUE(skirmish_room_settings(&setup));
    // The expected text comes from the same writer the screen uses, so this test is about when a
    // match message is sent and in which order; what stands in it is the matter of
    // TheMessagesAreWrittenAsTheRoomReadsThem.
    const std::string match = lan_match_text(4, setup);
    const std::string computer =
        R"({"t":"slot","match":4,"slot":1,"owner":"computer","race":"random","handicap":80})";
    std::vector<std::string> first = sent_after([&] { frame(); });
    // the map's picture follows the match message the first time
    ASSERT_GE(first.size(), 2u);
    EXPECT_TRUE(first[1].starts_with(R"({"t":"mappic","match":4,"map":)")) << first[1];
    // With the picture taken out, the rest is compared in order: the match, the host's race, its
    // seat, then the computer's slot. Slot 0 has race 1, which is written "velkar".
    first.erase(first.begin() + 1);
    EXPECT_EQ(first, (std::vector<std::string>{match, R"({"t":"race","race":"velkar"})",
                                               R"({"t":"sit","match":4,"slot":0})", computer}));
    EXPECT_TRUE(sent_after([&] { frame(); }).empty()) << "an unchanged set-up costs nothing";

    // the speed alone: the match, then the seats again, in one frame
    skirmish_state_mutable().speed = 3;
    // The settings are read again because the speed is part of them; the text made earlier still
    // has the old one.
    ASSERT_TRUE(skirmish_room_settings(&setup));
    const std::vector<std::string> speed = sent_after([&] { frame(); });
    // The sit and slot messages are repeated after a match message although no seat changed, while
    // the race is not sent again.
    EXPECT_EQ(speed, (std::vector<std::string>{lan_match_text(4, setup), R"({"t":"sit","match":4,"slot":0})",
                                               computer}));
    EXPECT_NE(speed[0].find(R"("speed":"normal","speedN":3)"), std::string::npos);

    // the host gives its seat up: one stand; it takes seat 1 and opens it first
    slot(0).kind                         = kSetupSlotOpen;
    // Two frames are run so that a stand sent again in the second would show. The open slot keeps
    // what the host had there, race 1 and handicap 100, and these go out in its slot message.
    const std::vector<std::string> stood = sent_after([&] {
        frame();
        frame();
    });
    EXPECT_EQ(stood,
              (std::vector<std::string>{
                  R"({"t":"stand"})",
                  R"({"t":"slot","match":4,"slot":0,"owner":"open","race":"velkar","handicap":100})"}));
    slot(1).kind = kSetupSlotYou;
    // Slot 1 still has the computer's random race and handicap 80, and they now become the host's
    // own. Both differ from the velkar and 100 it had, so both are sent. The room holds a computer
    // in that seat, so it must be opened before the host can sit in it.
    EXPECT_EQ(sent_after([&] { frame(); }),
              (std::vector<std::string>{
                  R"({"t":"race","race":"random"})", R"({"t":"handicap","handicap":80})",
                  R"({"t":"slot","match":4,"slot":1,"owner":"open"})", R"({"t":"sit","match":4,"slot":1})"}));

    // a match the room is starting is never changed
    lan_room.set_state(room_json(room_with(seats, R"([{"id":1,"admin":true}])", "starting")));
    // The speed is really changed here, so there is something to send, and the match's state
    // "starting" is what holds it back.
    skirmish_state_mutable().speed = 5;
    EXPECT_TRUE(sent_after([&] { frame(); }).empty());
}

TEST_F(LanMatchLobby, TheMessagesAreWrittenAsTheRoomReadsThem) {
    PortRoomSettings s;
    // The path has a backslash, quotes and one space, so it tests the escaping and, further down,
    // the count of spaces.
    s.map_path           = "maps\\A \"b\".kxm";
    s.map_title          = "A";
    s.slot_count         = 2;
    // The shift binds before the or: 1 << 16 is 65536, and with 3 it makes 65539. The type is
    // still written "ffa", while "key" carries the whole number.
    s.game_type          = 3 | 1u << 16;
    s.speed              = -1;
    s.program_rules      = 1;
    s.mode_seed          = 7;
    const PortJson match = room_json(lan_match_text(2, s));
    EXPECT_EQ(json_string_or(json_member(match, "map"), ""), s.map_path);
    EXPECT_EQ(json_string_or(json_member(match, "type"), ""), "ffa");
    EXPECT_EQ(json_int32_or(json_member(match, "key"), 0), 65539);
    EXPECT_EQ(json_string_or(json_member(match, "speed"), ""), "fastest") << "a negative speed is past 6";
    EXPECT_EQ(json_string_or(json_member(match, "rules"), ""), "vantrell");
    // No mutators were set, and the member is still written, as an object, so a reader finds it in
    // every match message made this way.
    EXPECT_EQ(json_member(match, "mutators").kind, kJsonObject);
    const std::string text = lan_match_text(2, s);
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 1) << "no space but the map's own: " << text;
    struct Case {
        int32_t     race;
        const char* key;
    };
    // Just 0, 1 and 2 have names of their own. 257 guards against narrowing: cut to one byte it
    // would be 1 and come out as "velkar", but it must be "random".
    for (const Case& c : {Case{0, "skor"}, Case{1, "velkar"}, Case{2, "aurelic"}, Case{6, "random"},
                          Case{-1, "random"}, Case{257, "random"}}) {
        EXPECT_STREQ(lan_race_key(c.race), c.key) << c.race;
    }
}

TEST_F(LanMatchLobby, AGuestsSetUpIsRebuiltFromTheRoomsMatch) {
    const std::string devices = R"([{"id":1,"admin":true},{"id":2,"match":4,"state":"lobby"}])";
    const std::string seats =
        R"([{"owner":"player","dev":1,"name":"Host"},{"owner":"player","dev":2,"name":"Wren","race":"skor"},)"
        R"({"owner":"computer","race":"aurelic","handicap":70}])";
    // the map file as the seat stores what the room sends
    std::string error;
    // The file is written before the guest enters the lobby, so the first set-up built from the
    // room finds it. Its width of 160 is what the preview is checked against below.
    ASSERT_TRUE(fixture::write_maps_folder(
        get_data_folder(), {skirmish_stage::map_file("lan/maps/(4)Broad.kxm", 4, 160, 96)}, &error))
        << error;
    struct Case {
        int32_t     key;
        const char* type;
    };
    // 259 is 256 + 3 and gives the same type as 3, so the higher bits of the key do not change
    // which type is chosen.
    for (const Case& c : {Case{3, "Free For All"}, Case{2, "Melee"}, Case{259, "Free For All"}}) {
        // "map" is just a text that is not empty, which tells that a map is chosen; the file comes
        // from "mapFile" and the title from "mapName".
        guest_lobby(R"({"devices":)" + devices +
                    R"(,"matches":[{"id":4,"state":"lobby","map":"x","mapFile":"(4)Broad.kxm",)"
                    R"("mapName":"Broad","mapPlayers":3,"speedN":2,"rules":"vantrell","key":)" +
                    std::to_string(c.key) + R"(,"seats":)" + seats + "}]}");
        EXPECT_EQ(skirmish_chosen_type()->name, c.type) << c.key;
        EXPECT_EQ(skirmish_state().map.title, "Broad");
        EXPECT_EQ(skirmish_state().speed, 2);
        EXPECT_EQ(skirmish_state().rules, 1);
        // Three seat records and a "mapPlayers" of 3 give three slots. Device 2 is in the second
        // record, so slot 1 is the guest's own, and the computer's "aurelic" reads as race 2.
        ASSERT_EQ(skirmish_state().slots.size(), 3u);
        EXPECT_EQ(slot(2).kind, kSetupSlotComputer);
        EXPECT_EQ(slot(2).race, 2);
        EXPECT_EQ(slot(2).handicap, 70);
        EXPECT_TRUE(slot(1).is_you);
        EXPECT_EQ(skirmish_state().map.path, get_data_folder() + "lan/maps/(4)Broad.kxm");
        EXPECT_EQ(skirmish_state().map.width, 160) << "the preview read from the file the room sent";
    }
    // its own race, still unanswered by the room, is sent once
    ASSERT_EQ(slot(1).race, 0);

    ASSERT_TRUE(shown("skrace", 1));
    // The first click opens the race list of slot 1. The item's index joins two numbers, the slot
    // and the item times the stride, so this is item 1 of slot 1, velkar. The room's state still
    // says "skor" in the two frames after it, and the choice must neither be sent again nor be
    // undone.
    EXPECT_EQ(sent_after([&] {
                  click("skrace", 1);
                  click("skrace_item", static_cast<uint32_t>(1 + kDropdownItemStride));
                  frame();
                  frame();
              }),
              std::vector<std::string>{R"({"t":"race","race":"velkar"})"});
}

TEST_F(LanMatchLobby, AMapFileThatCouldLeaveTheMapsFolderIsRefused) {
    // Each of these names has a path separator or is a step up to the parent folder, so joined to
    // lan/maps/ it would not name a file directly inside it.
    for (const char* file : {"../../.config/x", "a/b.scx", "a\\b.scx", ".."}) {
        // The state remembers which refusal was logged. It is cleared for each name, so that the
        // first call logs and the second, with the same match, stays silent.
        lan_match_state() = {};
        PortJson match = room_json(std::string(R"({"id":4,"map":"x","mapFile":)") + json_quote(file) + "}");
        PortRoomSettings setup;
        lan_seat.log.clear();
        // A refused name does not make the call fail: the rest of the set-up is filled in and just
        // the map's path is left empty.
        ASSERT_TRUE(lan_guest_setup(match, &setup)) << file;
        EXPECT_TRUE(setup.map_path.empty()) << file;
        EXPECT_NE(lan_seat.log.find("is not a plain file name"), std::string::npos) << file;
        lan_seat.log.clear();
        lan_guest_setup(match, &setup);
        EXPECT_TRUE(lan_seat.log.empty()) << "logged once: " << file;
    }
    // the file the room sends goes to lan/maps/; until it is there, this copy's own map of that name shows
    PortRoomSettings setup;
    // Neither lan/maps/ nor this copy's own maps have this file, so the path is the place where
    // the room's file will arrive. Alder below is not in lan/maps/ either, but this copy has it,
    // so its own path is given.
    ASSERT_TRUE(lan_guest_setup(room_json(R"({"map":"x","mapFile":"(9)Nowhere.kxm"})"), &setup));
    EXPECT_EQ(setup.map_path, get_data_folder() + "lan/maps/(9)Nowhere.kxm");
    ASSERT_TRUE(lan_guest_setup(room_json(R"({"map":"x","mapFile":"(2)Alder.kxm"})"), &setup));
    EXPECT_EQ(setup.map_path, "maps\\(2)Alder.kxm");
    // The empty "map" decides: the call returns false even though "mapFile" names a map that
    // exists.
    EXPECT_FALSE(lan_guest_setup(room_json(R"({"map":"","mapFile":"(2)Alder.kxm"})"), &setup))
        << "no map chosen yet";
}

TEST_F(LanMatchLobby, TheRoomsSeatsReadIntoSlots) {
    lan_room.set_device(2);
    lan_room.set_state(room_json(
        R"({"devices":[{"id":1,"admin":true,"kind":"linux","rtt":0.4},{"id":2,"kind":"windows","rtt":12.6},)"
        R"({"id":3,"kind":"arm","rtt":3}]})"));
    const std::string ten = R"([{},{},{},{},{},{},{},{},{},{}])";
    struct Case {
        std::string seats;
        const char* players;  // nullptr: no "mapPlayers"
        size_t      count;
    };
    // The count is the lowest of the records, 8 and "mapPlayers": ten records give 8 by
    // themselves, 3 with "mapPlayers" 3 and 0 with 0, and nine records with 12 give 8. A
    // "mapPlayers" that is a string is passed over, so "6" leaves 8. An object's members count as
    // an array's elements do.
    const Case counts[] = {
        {ten, nullptr, 8},   {ten, "0", 0},
        {ten, "3", 3},       {R"([{},{},{},{},{},{},{},{},{}])", "12", 8},
        {R"([{}])", "4", 1}, {R"({"a":1,"b":2})", "4", 2},
        {ten, "\"6\"", 8},
    };
    for (const Case& c : counts) {
        const std::string text = std::string(R"({"seats":)") + c.seats +
                                 (c.players != nullptr ? std::string(R"(,"mapPlayers":)") + c.players : "") +
                                 "}";
        EXPECT_EQ(lan_match_seats(room_json(text)).size(), c.count) << text;
    }
    const std::vector<PortLobbySeat> seats = lan_match_seats(room_json(
        R"({"seats":[{},{"owner":"player","dev":2,"name":"Wren","race":"Velkar","handicap":87,"ready":true},)"
        R"({"owner":"player","dev":9,"name":"Moss","race":"aurelic","handicap":55},)"
        R"({"owner":"computer","race":"skor","handicap":54},{"owner":"computer","handicap":120},)"
        R"({"owner":"player","dev":1,"handicap":20},{"owner":"player","dev":3}]})"));
    ASSERT_EQ(seats.size(), 7u);
    EXPECT_EQ(seats[0].kind, "open");
    EXPECT_EQ(seats[1].race, kSetupRaceRandom) << "race keys compare exactly";
    EXPECT_TRUE(seats[1].is_you);
    EXPECT_TRUE(seats[1].ready);
    // The device's round trip of 12.6 is rounded to 13. The parts of the note are parted by a
    // middle dot, written here as its two UTF-8 bytes.
    EXPECT_EQ(seats[1].note, "Installed \xc2\xb7 Windows \xc2\xb7 13 ms");
    EXPECT_FALSE(seats[2].is_you);
    // Device 9 is not among the room's devices, so there is nothing to put in the note, but the
    // name and race in the seat's own record are still used.
    EXPECT_EQ(seats[2].note, "") << "no such device";
    EXPECT_EQ(seats[2].name, "Moss");
    EXPECT_EQ(seats[2].race, 2);
    EXPECT_EQ(seats[3].race, 0);
    // A handicap is rounded to the nearest ten, halves up, and held between 50 and 100: 87 gives
    // 90, 55 gives 60, 54 gives 50, 120 gives 100 and 20 gives 50. The first seat has none and
    // gets 100.
    const int32_t handicaps[] = {100, 90, 60, 50, 100, 50};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(seats[i].handicap, handicaps[i]) << i;
    }
    // Device 1 is the admin, so it reads as this machine and not by its kind "linux"; its round
    // trip of 0.4 is below one and is written "<1 ms" where rounding would give 0.
    EXPECT_NE(seats[5].note.find("This machine \xc2\xb7 <1 ms"), std::string::npos) << seats[5].note;
    EXPECT_NE(seats[6].note.find("Linux ARM \xc2\xb7 3 ms"), std::string::npos) << seats[6].note;
    struct Kind {
        const char* device;
        const char* label;
    };
    // The kinds compare exactly, so "Linux" with a capital is unknown and falls to "Browser", as a
    // missing kind does. The admin flag comes before the kind: a mac that is the admin is "This
    // machine".
    for (const Kind& k : {Kind{R"({"kind":"mac"})", "Mac"}, Kind{R"({"kind":"phone"})", "Phone"},
                          Kind{R"({"kind":"tablet"})", "Tablet"}, Kind{R"({"kind":"Linux"})", "Browser"},
                          Kind{R"({})", "Browser"}, Kind{R"({"kind":"mac","admin":true})", "This machine"}}) {
        EXPECT_EQ(lan_device_kind_label(room_json(k.device)), k.label) << k.device;
    }
}

TEST_F(LanMatchLobby, Base64IsTheStandardOne) {
    test_support::TempFolder tmp;
    const uint8_t            bytes[] = {0xfb, 0xff, 0x00, 0x3e, 0x7f};
    // The lengths 0 to 5 take in each remainder of a division by three, and with them the endings
    // without padding, with one "=" and with two, as well as the empty input.
    for (size_t n = 0; n <= sizeof bytes; ++n) {
        std::string       error;
        const std::string path = tmp.path() + "/b" + std::to_string(n);
        ASSERT_TRUE(plat::write_file_atomic(path, bytes, n, &error)) << error;
        // -w0 turns off the tool's line breaks, the one at the end included, so its output can be
        // compared as it is.
        const std::vector<uint8_t> theirs = test_support::command_output("base64 -w0 " + path);
        EXPECT_EQ(base64_encode(bytes, n), std::string(theirs.begin(), theirs.end())) << n;
    }
}

TEST_F(LanMatchLobby, TheHostSendsTheMapsPictureOnceAndItDecodesToTheTerrain) {
    std::string error;
    // The map is written before the lobby opens so that it can be chosen by name. The lambda is
    // called on the spot to set the starts on the one file in the list.
    ASSERT_TRUE(fixture::write_maps_folder(data_.path(), {[] {
                                               fixture::MapsFolderFile file =
                                                   skirmish_stage::map_file("maps/(2)Starts.kxm", 2, 128, 96);
                                               file.starts = true;
                                               return file;
                                           }()},
                                           &error))
        << error;
    host_lobby(room_with(R"([{"owner":"player","dev":1}])"), "(2)Starts.kxm");
    slot(1).kind                        = kSetupSlotComputer;
    // Two frames are run so that a picture sent again in the second would be counted.
    const std::vector<std::string> sent = sent_after([&] {
        frame();
        frame();
    });
    std::vector<PortJson>          pictures;
    for (const std::string& text : sent) {
        if (text.find(R"("t":"mappic")") != std::string::npos) {
            pictures.push_back(room_json(text));
            // the fixture's starts: slot 0 at a quarter of each side, slot 1 at three quarters
            EXPECT_TRUE(text.ends_with(R"(","starts":[[0,0.2500,0.2500],[1,0.7500,0.7500]]})")) << text;
        }
    }
    ASSERT_EQ(pictures.size(), 1u) << "once for the match and the map";
    EXPECT_EQ(json_string_or(json_member(pictures[0], "map"), ""), skirmish_state().map.path);
    skirmish_state_mutable().speed = 2;
    // The changed speed makes the host send the match again, but the picture belongs to the map,
    // which is the same.
    for (const std::string& text : sent_after([&] { frame(); })) {
        EXPECT_EQ(text.find(R"("t":"mappic")"), std::string::npos) << "the same map is pictured once";
    }

    // the PNG as ImageMagick reads it is the terrain picture
    const std::vector<uint8_t> png = vqm_decode_base64(json_string_or(json_member(pictures[0], "png"), ""));
    test_support::TempFolder   tmp;
    const std::string          path = tmp.path() + "/map.png";
    ASSERT_TRUE(plat::write_file_atomic(path, png.data(), png.size(), &error)) << error;
    char resolved[260] = {};
    ASSERT_TRUE(resolve_map_path(skirmish_state().map.path.c_str(), resolved, sizeof resolved));
    uint32_t             size = 0;
    uint8_t*             chk  = read_scenario_chk_beside(resolved, &size);
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    ASSERT_NE(chk, nullptr);
    // The result is kept and checked after the data is freed, because a failing ASSERT_TRUE
    // returns at once and would skip the free.
    const bool made = map_thumbnail_from_chk(chk, size, 256, &pixels, &w, &h);
    free_scenario_chk(chk);
    ASSERT_TRUE(made);
    const std::vector<uint8_t> dims = test_support::command_output("identify -format %wx%h " + path);
    EXPECT_EQ(std::string(dims.begin(), dims.end()), std::to_string(w) + "x" + std::to_string(h));
    // The tool writes raw pixels of four bytes each, red, green, blue and alpha, without a header,
    // so they compare byte for byte with the thumbnail.
    EXPECT_EQ(test_support::command_output("convert " + path + " -depth 8 rgba:-"), pixels);
}

// --- the room box beside the match's set-up

using test_support::drawn;
using test_support::drew;

// A guest (device 2) in match 4 with these seats, the room's devices after its own, and the match's chat.
std::string box_room(const std::string& seats, const std::string& devices, const std::string& chat = "[]") {
    // The devices text follows the guest's own record directly, so it must be empty or begin with
    // a comma. The line breaks inside the raw strings fall between JSON values, where they are
    // plain white space.
    return R"({"devices":[{"id":2,"name":"Wren","state":"lobby","match":4,"machine":"den-pc",
                          "version":"Vantrell-v0.7.3-beta"})" +
           devices + R"(],"matches":[{"id":4,"state":"lobby","map":"maps\\(4)Broad.kxm",
             "mapFile":"(4)Broad.kxm","seats":)" +
           seats + R"(,"chat":)" + chat + "}]}";
}

TEST_F(LanMatchLobby, TheRoomBoxCountsWhoSitsInTheMatchAndOnWhat) {
    struct Case {
        const char*              name;
        const char*              seats;
        const char*              devices;
        const char*              summary;
        const char*              streams;
        std::vector<std::string> seated;  // the rows' names, in seat order
    };
    // The counts start from the seats and look each player's device up in the room. In the last
    // case device 9 is in no record and Ash has no seat, so neither is counted, and Pell is the
    // one player and the one stream.
    const Case cases[] = {
        {"two installed, one streamed and one computer; a tab counts as installed",
         R"([{"owner":"player","dev":2},{"owner":"player","dev":3},{"owner":"player","dev":5},
             {"owner":"computer"}])",
         R"(,{"id":3,"name":"Odo","route":"tab"},{"id":5,"name":"Pell","route":"stream"})",
         "3 players and 1 computer \xc2\xb7 1 in a browser, 2 installed",
         "When it starts: 1 new stream from the host",
         {"Wren", "Odo", "Pell"}},
        {"one player alone",
         R"([{"owner":"player","dev":2},{"owner":"open"}])",
         "",
         "1 player \xc2\xb7 0 in a browser, 1 installed",
         "When it starts: 0 new streams from the host",
         {"Wren"}},
        {"a seat whose device left counts nothing; two computers",
         R"([{"owner":"player","dev":9},{"owner":"computer"},{"owner":"computer"},{"owner":"player","dev":5}])",
         R"(,{"id":5,"name":"Pell","route":"stream"},{"id":6,"name":"Ash","route":"stream"})",
         "1 player and 2 computers \xc2\xb7 1 in a browser, 0 installed",
         "When it starts: 1 new stream from the host",
         {"Pell"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guest_lobby(box_room(c.seats, c.devices));
        frame();
        ASSERT_TRUE(shown("lnroombox"));
        EXPECT_EQ(lan_room_box_summary(), c.summary);
        const test_support::DrawnText summary = drawn(c.summary);
        EXPECT_EQ(summary.font, 2);
        EXPECT_EQ(summary.size, 16);
        EXPECT_EQ(summary.rgb, 0x66D5FEu);
        const test_support::DrawnText streams = drawn(c.streams);
        EXPECT_EQ(streams.text, c.streams);
        EXPECT_EQ(streams.size, 14);
        EXPECT_EQ(streams.rgb, 0x8DBFEAu);
        // The rows are numbered by the players listed and not by their seats: in the last case
        // Pell sits in the fourth seat and has row 0.
        for (size_t i = 0; i < c.seated.size(); ++i) {
            EXPECT_TRUE(shown("lnboxseat", static_cast<uint32_t>(i))) << c.seated[i];
            EXPECT_EQ(drawn(c.seated[i]).font, 2) << c.seated[i];
        }
        // The row after the last player is not drawn, so computers, open seats and seats whose
        // device has left get none.
        EXPECT_FALSE(shown("lnboxseat", static_cast<uint32_t>(c.seated.size())));
        // The next lobby must open from the start: the view goes back to the room lobby, and the
        // set-up screen no longer counts as installed for the match just shown.
        lan_screen().view               = kLanRoomLobby;
        lan_screen().matchHookInstalled = false;
    }
    // the route chips: a tab player's reads Browser, a streamed one's Streamed
    guest_lobby(box_room(R"([{"owner":"player","dev":3},{"owner":"player","dev":5}])",
                         R"(,{"id":3,"name":"Odo","route":"tab"},{"id":5,"name":"Pell","route":"stream"})"));
    frame();
    // Odo's chip reads "Browser" although the summary counts a tab as installed: the chip tells
    // the route, the summary who needs a stream.
    EXPECT_TRUE(drew("Browser"));
    EXPECT_TRUE(drew("Streamed"));
}

TEST_F(LanMatchLobby, TheRoomBoxTellsTheHostsMachineByOurVersionAndListsEveryRefusedDevice) {
    guest_lobby(box_room(R"([{"owner":"player","dev":1},{"owner":"player","dev":2}])",
                         R"(,{"id":1,"name":"Host","admin":true,"state":"joined","machine":"says-other",
                            "version":"Vantrell-v0.1.0"},
                           {"id":7,"name":"Odo","state":"refused","why":"Another version of the game.",
                            "fix":"Install the host's version."})"));
    frame();
    // The host's record gives another machine name and version 0.1.0, and neither is used: its row
    // has "This machine" and the version of this copy.
    EXPECT_TRUE(drew("This machine \xc2\xb7 Vantrell 0.7.3-beta")) << "whatever its machine says";
    EXPECT_FALSE(drew("says-other \xc2\xb7 Vantrell 0.1.0, the host\xe2\x80\x99s own"));
    // The guest's version is compared with this copy's and not with the 0.1.0 in the host's
    // record, so it is said to be the host's own.
    const test_support::DrawnText guest =
        drawn("den-pc \xc2\xb7 Vantrell 0.7.3-beta, the host\xe2\x80\x99s own");
    EXPECT_EQ(guest.size, 14);
    EXPECT_EQ(guest.rgb, 0x8DBFEAu);
    ASSERT_TRUE(shown("lnboxrefused", 0));
    EXPECT_FALSE(shown("lnboxrefused", 1));
    EXPECT_EQ(drawn("Couldn\xe2\x80\x99t join").rgb, 0xFF6B5Bu);
    // The reason and the remedy come from two members of the device's record, "why" and "fix", and
    // are drawn as one text with a space between.
    EXPECT_EQ(drawn("Another version of the game. Install the host's version.").size, 13);
}

TEST_F(LanMatchLobby, TheChatFieldTakesAClickAndHoldsItsLineToItsBytes) {
    guest_lobby(box_room(R"([{"owner":"player","dev":2}])", ""));
    frame();
    EXPECT_TRUE(drew("Enter to chat"));
    click("lnchat");
    EXPECT_TRUE(lan_match_state().chatFocus);
    EXPECT_FALSE(drew("Enter to chat")) << "no placeholder while it has the keys";
    // 130 letters are more than the line takes. What goes past kRoomBoxTypedMost is dropped as it
    // is typed, so the line and the message sent both have exactly that many.
    type(std::string(130, 'a'));
    EXPECT_EQ(lan_match_state().chatText, std::string(kRoomBoxTypedMost, 'a'));
    const std::vector<std::string> sent = sent_after([&] { key(13); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], R"({"t":"chat","match":4,"text":")" + std::string(kRoomBoxTypedMost, 'a') + "\"}");
}

TEST_F(LanMatchLobby, TheHostsRoomBoxIsTheShownMatchsAndWithoutOneCountsNothing) {
    host_lobby(R"({"devices":[{"id":1,"admin":true,"name":"Host","state":"lobby","match":4},
                              {"id":3,"name":"Odo","state":"refused","why":"Full.","fix":"Wait."}],
                  "matches":[{"id":4,"state":"lobby","map":"maps\\(4)Broad.kxm","mapFile":"(4)Broad.kxm",
                              "seats":[{"owner":"player","dev":1},{"owner":"computer"}],
                              "chat":[["Host","ready when you are"]]}]})");
    frame();
    ASSERT_NE(lan_room_box_match(), nullptr);
    EXPECT_TRUE(drew("1 player and 1 computer \xc2\xb7 0 in a browser, 1 installed"));
    EXPECT_TRUE(drew("ready when you are"));
    // The room has no match 8, so the box has no match to show. What belongs to a match, its
    // counts and chat, goes to zero or disappears, while the refused devices and the chat field
    // belong to the room and stay.
    lan_screen().shownMatch = 8;
    frame();
    EXPECT_EQ(lan_room_box_match(), nullptr);
    // With no computers the summary leaves that part out and does not write "and 0 computers".
    EXPECT_TRUE(drew("0 players \xc2\xb7 0 in a browser, 0 installed"));
    EXPECT_FALSE(drew("ready when you are"));
    EXPECT_FALSE(drew("Nothing said yet. Enter types a line.")) << "no match, no chat list";
    EXPECT_TRUE(shown("lnboxrefused", 0)) << "the refused devices still show";
    EXPECT_TRUE(shown("lnchat"));
}

}  // namespace

// The host console over a fake seat fed recorded room states on the seat's clock: the header, its status and
// address, the tabs and the server button with its question, the answers of the console's questions, its
// keys, the sections of each tab, and the Settings form with the settings text it sends the room.
#include "port/front/port_front_lan_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"

#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_seat.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

// Key values as the tests put them into ui_frame_input().keys. Letters and digits go in as their
// capital or digit character, such as 'S' or '2', and Backspace is written as a bare 8 further
// down.
constexpr int32_t kEscape = 27;
constexpr int32_t kEnter  = 13;

// The text with this copy's game data fingerprint in place of each fingerprint written "FP", plain or
// within an escaped text.
std::string own_fp(std::string text) {
    // The escaped form is how a fingerprint looks once the settings text has itself been put into
    // a JSON message as a string. Both marks need the colon right before the quote, so a state
    // written with a space after the colon is left as it stands.
    for (const std::string& mark : {std::string(R"(:"FP")"), std::string(R"(:\"FP\")")}) {
        // The plain mark has 5 characters and the escaped one 7, so the length tells which kind of
        // quote has to go back around the fingerprint.
        const bool        escaped = mark.size() > 5;
        const std::string quote   = escaped ? "\\\"" : "\"";
        const std::string put     = ":" + quote + game_data_fingerprint() + quote;
        // The search goes on behind the text just put in, so inserted text is not looked at again
        // and the loop ends whatever the fingerprint holds.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + put.size())) {
            text.replace(at, mark.size(), put);
        }
    }
    return text;
}
// A room state of that text, with this copy's fingerprint.
PortJson room_of(const std::string& text) {
    // For states that carry settings: the console takes a stored set that has its own fingerprint,
    // but answers one with another fingerprint by sending its own settings. A test that expects an
    // empty sent list therefore needs this and not plain room_json.
    return room_json(own_fp(text));
}

// The room's stop messages among what the seat was sent, in order.
std::vector<std::string> stops_sent() {
    // The pattern closes the quote after stop but not the object, so it finds both the immediate
    // {"t":"stop"} and {"t":"stop","when":"after"}.
    std::vector<std::string> stops;
    std::copy_if(lan_room.sent().begin(), lan_room.sent().end(), std::back_inserter(stops),
                 [](const std::string& json) { return json.find(R"("t":"stop")") != std::string::npos; });
    return stops;
}

// The console inside the screen's main panel, keys first as the front end offers them; the tooltip asked
// for in a frame is kept before the next one.
class ConsoleFrames : public test_support::KitFrames {
public:
    PortTooltipRequest tip;
    // The panel's size in units before scaling, as the last lay_out() worked it out. Boxes come
    // back scaled, so a test multiplies these by ui_font_size(1) before it compares.
    float              width  = 0;
    float              height = 0;

protected:
    bool offer_keys() override {
        // Takes its keys from ui_frame_input(), which is why the match key test can call it
        // directly without drawing a frame.
        lan_keys();
        return false;
    }
    void lay_out() override {
        // The factor turns units into pixels of a 1920 by 1080 screen. With a factor of 1 the
        // panel is 1804 by 874; with 2 it is 844 by 334. The cap of 990 applies just for factors
        // below about 0.9, where 1080 / factor - 206 grows past it. The 116 taken off the width is
        // twice the 58 the panel is placed at.
        const float factor  = ui_font_size(1);
        width               = 1920 / factor - 116;
        height              = std::min(990.0f, 1080 / factor - 206);
        PortUiElement panel = ui_floating_decl("lnpanel", 0, ui_font_size(58), ui_font_size(132), 20, 0, 0);
        panel.floating.attachTo = kUiAttachRoot;
        panel.layout.width      = ui_fixed(ui_font_size(width));
        panel.layout.height     = ui_fixed(ui_font_size(height));
        // The console is laid out between open and close, which makes its elements children of the
        // panel. It is given the unscaled size, while the panel itself was sized in scaled pixels
        // two lines above.
        ui_open(panel);
        lan_console_frame(width, height);
        ui_close();
    }
    void frame_done() override {
        // Copy first, then clear: a frame that asks for no tooltip then leaves tip empty too, so
        // tip speaks for the last frame drawn and not for an earlier hover.
        tip                     = front_tooltip_request();
        front_tooltip_request() = {};
    }
};

class LanConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_lan_screen(PortLanCalls{});
        // This copy's room server is a real child: a stand-in that notes each start and waits to be ended.
        const std::string program = temp_.path() + "room";
        // The stream is a temporary, so the script is written out and closed at the end of this
        // statement, before it is made executable and started. It appends one line per start,
        // which is what starts_noted() counts. The exec lets sleep take over the shell's process,
        // so ending the child ends the sleep with it and leaves no second process behind.
        std::ofstream(program) << "#!/bin/sh\necho started >> '" << temp_.path()
                               << "starts'\nexec sleep 600\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        lan_set_server_program(program);
        lan_screen().takeBackTried = true;
        // The open drop-down and the tooltip request are shared by the whole program and not held
        // by the fixture, so they are emptied here or in TearDown() to keep one test's leftovers
        // out of the next.
        front_open_dropdown().clear();
        lan_room.set_connected(true);
        lan_room.set_admin(true);
        // Matches the device with id 1 in kBusyRoom, which the console then leaves out of its
        // device counts as its own.
        lan_room.set_device(1);
        run_server(true);
        lan_show_console();
    }
    void TearDown() override {
        front_open_dropdown().clear();
        front_tooltip_request() = {};
        test_support::put_away_lan_screen();
    }
    // The server started (its toast put away, as the console's frames would) or ended and reaped.
    void run_server(bool running) {
        // Asking for true while the server already runs starts nothing, so the call can be
        // repeated without adding a line to the starts file.
        if (!running) {
            test_support::end_test_room_server();
        } else if (!lan_server_running()) {
            lan_start_room_server();
            ASSERT_TRUE(lan_server_running()) << lan_seat.log;
            lan_screen().toasts.clear();
        }
    }
    // The starts the stand-in noted, each once it ran: 0 when none came by the deadline.
    size_t starts_noted(size_t wanted) {
        // The child writes its line in its own time, after lan_start_room_server() has returned,
        // so the file has to be polled and not read once.
        const std::string path  = temp_.path() + "starts";
        size_t            lines = 0;
        const uint64_t    until = plat::tick_count_ms() + 20000;
        // The body runs at least once. The condition waits 5 ms between tries through the comma
        // operator, and just when lines are still missing and the 20 seconds are not over. The
        // count is returned as read, so a surplus start already in the file shows up as a larger
        // number.
        do {
            // Opened anew and counted from zero on each try; a file that is not there yet gives no
            // lines and so counts as 0.
            std::ifstream in(path);
            lines = 0;
            for (std::string line; std::getline(in, line);) {
                ++lines;
            }
        } while (lines < wanted && plat::tick_count_ms() < until && (plat::sleep_ms(5), true));
        return lines;
    }
    // Two frames: the second places what the first measured.
    void settle() {
        frames_.frame();
        frames_.frame();
    }
    // Members are destroyed after TearDown() has run, the last declared first, so both folders
    // still exist while the screen is put away.
    test_support::TestDataFolder data_;
    test_support::TempFolder     temp_;
    ConsoleFrames                frames_;
};

// A room of four devices: the console's own (admin, in the room), three players and one watcher, two live
// matches.
const char* kBusyRoom = R"({"name":"Den","port":6112,"web":7117,"address":"10.0.0.5","machine":"host",
    "live":2,"up":600,"matches":[{"id":1,"state":"live"},{"id":2,"state":"live"},{"id":3,"state":"ended"}],
    "devices":[{"id":1,"state":"joined","admin":true},{"id":2,"state":"playing"},{"id":3,"state":"playing"},
               {"id":4,"state":"playing"},{"id":5,"state":"watching"}]})";

// The settings text of a copy that has taken nothing from a room and had nothing changed. It is
// compared as a whole string, so the order of the members counts as well as their values.
std::string starting_raw() {
    return own_fp(R"({"name":"","password":true,"dir":"floor","delay":"10 s",)"
                  R"("watch":"Anyone in the room","browserFiles":"Offer","fp":"FP"})");
}

// What the question says follows from the room state alone. Live matches are counted from the
// matches list by their state: the second case has no "live" number and still reads "1 match
// running". Players and watchers are the devices in state playing and watching, so the busy room
// gives 3 and 1 and its joined console goes uncounted.
TEST_F(LanConsoleTest, TheStopQuestionCountsTheLiveMatchesAndThePeopleInThem) {
    struct Case {
        const char* state;
        const char* id;
        const char* text;
        size_t      buttons;
    };
    // With a live match there are three buttons, since stopping after the last match is also on
    // offer; without one the id becomes stopidle and two are left. A match still in its lobby does
    // not count as running.
    const Case cases[] = {
        {kBusyRoom, "stop", "2 matches running, with 3 players and 1 watching.", 3},
        {R"({"matches":[{"id":1,"state":"live"}],"devices":[{"id":2,"state":"playing"}]})", "stop",
         "1 match running, with 1 player and 0 watching.", 3},
        {R"({"matches":[{"id":1,"state":"lobby"}],"devices":[{"id":2,"state":"lobby"}]})", "stopidle",
         "No match is running. Everyone in the room goes back to Multiplayer, and nobody can join until it "
         "starts "
         "again.",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lan_room.set_state(room_json(c.state));
        settle();
        // The state has to be set before the key: the question's text and id are made up when it
        // is asked.
        frames_.key('S');
        const LanScreen& screen = lan_screen();
        ASSERT_TRUE(screen.askOpen);
        EXPECT_EQ(screen.askId, c.id);
        EXPECT_EQ(screen.askTitle, "Stop the Server?");
        EXPECT_EQ(screen.askText, c.text);
        ASSERT_EQ(screen.askButtons.size(), c.buttons);
        EXPECT_EQ(screen.askButtons.back().note, "The server keeps running.");
        EXPECT_EQ(screen.askButtons.front().label, "Stop Server");
        // C closes the question in each of the three cases without stopping anything. The sent
        // list is not emptied between cases, so the check after the loop covers them together.
        frames_.key('C');
        frames_.frame();
        EXPECT_FALSE(lan_screen().askOpen);
    }
    EXPECT_TRUE(stops_sent().empty());
}

// Here the match count comes from the state's "live" number, not from the matches list as in the
// stop question: the second case lists no matches and still reads "1 match".
TEST_F(LanConsoleTest, TheStatusLineAndTheDevicesTabReadTheRoomState) {
    struct Case {
        const char* name;
        bool        running;
        bool        admin;
        const char* state;
        const char* status;
        const char* devices_tab;
    };
    // The running time is rounded to the nearest minute with one minute as the least: 0 and 89 s
    // read "a minute", 90 s is 1.5 and reads 2. From an hour on the minutes take two digits, so
    // 3660 s is "1 h 01 min". The console is left out by its device id and not by its admin flag,
    // as device 8 is an admin too and is counted.
    const Case cases[] = {
        {"89 s is a minute", true, true, R"({"up":89})",
         "Running · up a minute · 0 devices · 0 matches · 0 playing, 0 watching", "Devices · 0"},
        {"90 s is 2 min", true, true, R"({"up":90,"live":1})",
         "Running · up 2 min · 0 devices · 1 match · 0 playing, 0 watching", "Devices · 0"},
        {"an hour and a minute", true, true, R"({"up":3660,"stopAfter":true})",
         "Stopping after the last match · up 1 h 01 min · 0 devices · 0 matches · 0 playing, 0 watching",
         "Devices · 0"},
        {"the console's own device left out, a refused one counted", true, true,
         R"({"up":0,"devices":[{"id":1,"state":"joined","admin":true},{"id":7,"state":"refused"},
             {"id":8,"state":"playing","admin":true}]})",
         "Running · up a minute · 2 devices · 0 matches · 1 playing, 0 watching", "Devices · 2"},
        {"running but not yet the admin", true, false, kBusyRoom, "Starting…", "Devices · 4"},
        {"stopped", false, false, kBusyRoom, "Stopped · nobody can join", "Devices · 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_server(c.running);
        lan_room.set_admin(c.admin);
        lan_room.set_state(room_json(c.state));
        // Both texts are worked out from the state when asked for, so they can be checked before a
        // frame is drawn. The tab's count does not depend on the server: it stays at 4 for the
        // busy room when stopped.
        EXPECT_EQ(lan_console_status_text(), c.status);
        EXPECT_EQ(lan_console_tab_label(kConsoleDevicesTab), c.devices_tab);
        settle();
        // the address line only while live
        EXPECT_EQ(lan_console_live(), c.running && c.admin);
    }
    // The last case ended the server and took the admin flag away, so both are put back before the
    // address is read.
    run_server(true);
    lan_room.set_admin(true);
    lan_room.set_state(room_json(kBusyRoom));
    // The port the room is found on is the game port less one: 6112 gives 6111.
    EXPECT_EQ(lan_console_address_text(), "host · 10.0.0.5 · games on 6112, found on 6111, the page on 7117");
    lan_room.set_state(room_json("{}"));
    // Members missing from the state read as empty text or 0, and the subtraction is still made,
    // which gives the -1.
    EXPECT_EQ(lan_console_address_text(), " ·  · games on 0, found on -1, the page on 0");
}

TEST_F(LanConsoleTest, KeysAndTabsPickTheTabsButTheTournamentOnlyShowsItsTooltip) {
    lan_room.set_state(room_json(kBusyRoom));
    settle();
    struct Step {
        int32_t key;
        int32_t tab;
    };
    // The order matters: 3 is the tournament's key and is expected to leave the tab that 2 picked.
    // Settings and Room follow to show that the keys still work after it.
    for (const Step& s : {Step{'2', kConsoleDevicesTab}, Step{'3', kConsoleDevicesTab},
                          Step{'4', kConsoleSettingsTab}, Step{'1', kConsoleRoomTab}}) {
        frames_.key(s.key);
        EXPECT_EQ(console_tab(), s.tab) << char(s.key);
    }
    frames_.click("lnhtab", kConsoleSettingsTab);
    EXPECT_EQ(console_tab(), kConsoleSettingsTab);
    // The click is expected to change nothing, so the settings tab picked just before has to
    // remain.
    frames_.click("lnhtab", kConsoleTournamentTab);
    EXPECT_EQ(console_tab(), kConsoleSettingsTab);
    const PortLayoutBox tournament = frames_.box("lnhtab", kConsoleTournamentTab);
    frames_.frame(tournament.x + tournament.w / 2, tournament.y + tournament.h / 2);
    EXPECT_TRUE(frames_.tip.pending);
    EXPECT_EQ(frames_.tip.title, "Tournament");
    EXPECT_NE(frames_.tip.text.find("Not available yet."), std::string::npos);
    // B and Escape go back to the page.
    frames_.key('B');
    EXPECT_EQ(lan_screen().view, kLanPage);
    // Changing tabs, hovering and going back concern this console alone, so the room hears nothing
    // of them.
    EXPECT_TRUE(lan_room.sent().empty());
}

TEST_F(LanConsoleTest, WhileTheNameIsTypedTheConsoleKeysTypeIntoIt) {
    lan_room.set_state(room_of(R"({"settings":{"name":"Den","fp":"FP"}})"));
    // console_tab() gives a reference, so the tab can be set without a key or a click.
    console_tab() = kConsoleSettingsTab;
    settle();
    frames_.click("lnsetname");
    ASSERT_TRUE(lan_settings_editing_name());
    for (const char* typed : {"S", "2"}) {
        // A real key press arrives twice, as a key and as typed text. Outside the name field S
        // would ask to stop the server and 2 would pick the Devices tab, so giving both forms
        // shows that the field keeps the keys from the console.
        ui_frame_input().keys  = {typed[0]};
        ui_frame_input().typed = typed;
        frames_.frame();
    }
    EXPECT_EQ(console_tab(), kConsoleSettingsTab);
    EXPECT_FALSE(lan_screen().askOpen);
    // Editing starts from the present name and adds to it, which gives "Den" plus the two letters.
    EXPECT_EQ(lan_room_settings().typedName, "DenS2");
    EXPECT_TRUE(lan_room.sent().empty());
    // Escape drops the typing; Enter takes a new name and sends it once.
    frames_.key(kEscape);
    EXPECT_FALSE(lan_settings_editing_name());
    EXPECT_EQ(lan_room_settings().name, "Den");
    // While a name is edited Escape ends just the editing; the console itself stays in view.
    EXPECT_EQ(lan_screen().view, kLanConsole);
    frames_.click("lnsetname");
    frames_.type("!");
    frames_.key(kEnter);
    EXPECT_EQ(lan_room_settings().name, "Den!");
    ASSERT_EQ(lan_room.sent().size(), 1u);
    // The settings travel as a string inside the message, so their quotes appear with a backslash
    // before them.
    EXPECT_NE(lan_room.sent()[0].find(R"(\"name\":\"Den!\")"), std::string::npos);
    // An unchanged or emptied name sends nothing.
    for (int backspaces : {0, 4}) {
        lan_room.sent().clear();
        frames_.click("lnsetname");
        for (int i = 0; i < backspaces; ++i) {
            frames_.key(8);
        }
        frames_.key(kEnter);
        EXPECT_TRUE(lan_room.sent().empty()) << backspaces;
        EXPECT_EQ(lan_room_settings().name, "Den!");
    }
}

TEST_F(LanConsoleTest, TheAnswersOfTheConsolesQuestions) {
    struct Case {
        const char*              id;
        int32_t                  key;  // the answer's hotkey; 0 dismisses the box with Escape
        std::vector<std::string> sent;
        bool                     password_shown;
    };
    // The question's id decides what an answer does. "end:12" carries the match number into the
    // message, "password" also turns on the flag that shows the password, and the second answer of
    // "stop" asks for a stop after the last match, while for "stopidle" it sends nothing. An id
    // the console does not know sends nothing either.
    const Case cases[] = {
        {"end:12", 'Y', {R"({"t":"end","match":12})"}, false},
        {"end:12", 'N', {}, false},
        {"password", 'Y', {R"({"t":"password"})"}, true},
        {"password", 0, {}, false},
        {"stop", 'Y', {R"({"t":"stop"})"}, false},
        {"stop", 'N', {R"({"t":"stop","when":"after"})"}, false},
        {"stopidle", 'Y', {R"({"t":"stop"})"}, false},
        {"stopidle", 'N', {}, false},
        {"other", 'Y', {}, false},
    };
    // The match asked about is still being played when the answer comes.
    lan_room.set_state(room_json(R"({"matches":[{"id":12,"state":"live"}]})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + char(c.key));
        lan_room.sent().clear();
        // Set back for each case, as the first password case leaves the flag on and the next one
        // expects it off.
        lan_screen().consoleFlags[kConsolePasswordShown] = false;
        // The box is opened directly with made-up buttons, so the answers are tested apart from
        // the texts and buttons the console itself would give.
        lan_ask(c.id, "T", "", {{'Y', "Yes", ""}, {'N', "No", ""}, {'C', "Cancel", ""}});
        frames_.frame();
        frames_.key(c.key != 0 ? c.key : kEscape);
        frames_.frame();
        EXPECT_EQ(lan_room.sent(), c.sent);
        EXPECT_EQ(lan_screen().consoleFlags[kConsolePasswordShown], c.password_shown);
    }
}

TEST_F(LanConsoleTest, TheServerKeyAndButtonStartAStoppedServerAndAskBeforeStoppingARunningOne) {
    // Each of the three ways starts the stopped server once.
    const struct {
        const char* name;
        int32_t     key;  // 0: the element is clicked
    } ways[]      = {{"lnstartbig", 0}, {"lnhserver", 0}, {"S", 'S'}};
    // Waits for the start made in SetUp(), so that the counts below begin from a known 1.
    size_t starts = starts_noted(1);
    ASSERT_EQ(starts, 1u);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Ending the child is not enough to stand for a stopped room: the fake seat keeps its
        // admin flag until it is told otherwise.
        run_server(false);
        lan_room.set_admin(false);
        settle();
        EXPECT_TRUE(frames_.shown("lnstopped"));
        if (way.key != 0) {
            frames_.key(way.key);
        } else {
            frames_.click(way.name);
        }
        EXPECT_TRUE(lan_server_running());
        ++starts;
        // An exact count, so a key or click that started the server twice would be seen.
        EXPECT_EQ(starts_noted(starts), starts);
        EXPECT_FALSE(lan_screen().askOpen);
    }
    // Running, with the console the room's admin: the button asks first, and the answer stops the room.
    lan_room.set_admin(true);
    settle();
    frames_.click("lnhserver");
    EXPECT_TRUE(lan_screen().askOpen);
    EXPECT_EQ(lan_screen().askId, "stopidle");
    // The same key that asks the question answers it with the stop once the box is open. The exact
    // list that follows shows that one press gave one message.
    frames_.key('S');
    frames_.frame();
    EXPECT_EQ(stops_sent(), std::vector<std::string>{R"({"t":"stop"})"});
    EXPECT_TRUE(lan_screen().serverStoppedHere);
    // The server's button must not have been taken as a start on the way, so the count is the one
    // from before.
    EXPECT_EQ(starts_noted(starts), starts);
}

TEST_F(LanConsoleTest, NewAndOpenMatchKeysFollowTheRoomsLobbies) {
    struct Case {
        const char*              name;
        bool                     admin;
        const char*              state;
        int32_t                  key;
        std::vector<std::string> sent;
        int32_t                  view;
        int32_t                  shown;
    };
    // A waiting lobby decides between the keys: N makes a match just when there is none, O needs
    // one. Of the lobbies 4 and 6 O shows 6, the last in the list. After N the shown match is 0,
    // as the message asks for a new match without a number; -1 is the value set before each case
    // and means nothing was opened.
    const Case cases[] = {
        {"N makes a match",
         true,
         R"({"matches":[{"id":4,"state":"live"}]})",
         'N',
         {R"({"t":"newmatch","play":true})"},
         kLanMatchLobby,
         0},
        {"N while a lobby waits does nothing",
         true,
         R"({"matches":[{"id":4,"state":"lobby"}]})",
         'N',
         {},
         kLanConsole,
         -1},
        {"N does nothing when not live", false, R"({"matches":[]})", 'N', {}, kLanConsole, -1},
        {"O opens the last lobby",
         true,
         R"({"matches":[{"id":4,"state":"lobby"},{"id":5,"state":"live"},{"id":6,"state":"lobby"}]})",
         'O',
         {},
         kLanMatchLobby,
         6},
        {"O without a lobby does nothing",
         true,
         R"({"matches":[{"id":5,"state":"live"}]})",
         'O',
         {},
         kLanConsole,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lan_room.sent().clear();
        lan_room.set_admin(c.admin);
        lan_room.set_state(room_json(c.state));
        // An earlier case may have moved on to the match lobby, so view and shown match are set
        // back before the next key.
        lan_screen().view       = kLanConsole;
        lan_screen().shownMatch = -1;
        // Calls the key handler by itself, without laying anything out, so the keys have to be
        // taken away by hand afterwards.
        ui_frame_input().keys   = {c.key};
        lan_keys();
        ui_frame_input().keys.clear();
        EXPECT_EQ(lan_room.sent(), c.sent);
        EXPECT_EQ(lan_screen().view, c.view);
        EXPECT_EQ(lan_screen().shownMatch, c.shown);
    }
}

TEST_F(LanConsoleTest, EachTabPlacesItsSections) {
    lan_room.set_state(room_json(kBusyRoom));
    struct Case {
        const char* name;
        int32_t     tab;
        bool        admin;
        const char* main;
        bool        direction_tabs;
        bool        right_column;
    };
    // The second case has a running server but no admin flag yet, and shows the stopped view in
    // place of the floor. The third sets a tab that neither key nor click can pick, and gets the
    // Room tab's sections.
    const Case cases[] = {
        {"the room, live", kConsoleRoomTab, true, "lnfloor", true, true},
        {"the room before the welcome", kConsoleRoomTab, false, "lnstopped", false, true},
        {"a tab value of 2 is the room's", kConsoleTournamentTab, true, "lnfloor", true, true},
        {"the settings", kConsoleSettingsTab, true, "lnsetroom", false, true},
        {"the devices", kConsoleDevicesTab, true, "lndevs", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly, since a click on the tournament's tab would be refused.
        console_tab() = c.tab;
        lan_room.set_admin(c.admin);
        settle();
        EXPECT_TRUE(frames_.shown(c.main));
        EXPECT_EQ(frames_.shown("lnhdir"), c.direction_tabs);
        EXPECT_EQ(frames_.shown("lnjoincard"), c.right_column);
        EXPECT_EQ(frames_.shown("lnload"), c.right_column);
        EXPECT_TRUE(frames_.shown("lnhhead"));
        EXPECT_TRUE(frames_.shown("lnhserver"));
    }
    // The devices table leaves room for its 560-wide pane.
    const float unit = ui_font_size(1);
    EXPECT_NEAR(frames_.box("lndevs").w, (frames_.width - 617) * unit, 1.5f);
    EXPECT_NEAR(frames_.box("lndpane").w, 560 * unit, 1.5f);
    EXPECT_NEAR(frames_.box("lndpane").x - frames_.box("lnpanel").x, (frames_.width - 594) * unit, 1.5f);
}

TEST_F(LanConsoleTest, TheDirectionIsSentOnlyWhenItChangesAndItsViewShowsAtOnce) {
    lan_room.set_state(room_of(R"({"settings":{"dir":"wall","fp":"FP"}})"));
    settle();
    EXPECT_EQ(lan_room_settings().dir, kConsoleWall);
    EXPECT_TRUE(frames_.shown("lnwall"));
    EXPECT_TRUE(lan_room.sent().empty());
    // The wall is already chosen, so this click must not send the settings again.
    frames_.click("lnhdirs", kConsoleWall);
    EXPECT_TRUE(lan_room.sent().empty());
    // The release frame takes the click and lays out the rack in that same frame.
    const PortLayoutBox rack = frames_.box("lnhdirs", kConsoleRack);
    // Press and release are given as two single frames instead of click(), so that what is checked
    // next is the very frame that took the release.
    frames_.frame(rack.x + rack.w / 2, rack.y + rack.h / 2, true, false);
    frames_.frame(rack.x + rack.w / 2, rack.y + rack.h / 2, false, true);
    EXPECT_TRUE(frames_.shown("lnrackwrap"));
    EXPECT_FALSE(frames_.shown("lnwall"));
    ASSERT_EQ(lan_room.sent().size(), 1u);
    EXPECT_NE(lan_room.sent()[0].find(R"(\"dir\":\"rack\")"), std::string::npos);
    // One more frame shows that the change is sent once and not again with each frame.
    frames_.frame();
    EXPECT_EQ(lan_room.sent().size(), 1u);
}

TEST_F(LanConsoleTest, AnOpenCardOfADeviceThatLeftIsClearedInItsFirstMissingFrame) {
    lan_room.set_state(room_json(kBusyRoom));
    // Holds the id of the device whose card is open, with 0 for none.
    lan_console_card_device() = 3;
    settle();
    EXPECT_TRUE(frames_.shown("lndev"));
    lan_room.set_state(room_json(R"({"devices":[{"id":1,"state":"joined","admin":true}]})"));
    // A single frame on purpose: settle() would draw two and hide a card that was cleared one
    // frame late.
    frames_.frame();
    EXPECT_EQ(lan_console_card_device(), 0);
    EXPECT_FALSE(frames_.shown("lndev"));
}

TEST_F(LanConsoleTest, TheSettingsTextAndItsMessage) {
    // No state has been given and no frame drawn, so the copy still holds its starting values.
    EXPECT_EQ(lan_settings_raw(), starting_raw());
    lan_send_settings();
    ASSERT_EQ(lan_room.sent().size(), 1u);
    EXPECT_EQ(lan_room.sent()[0],
              own_fp(R"({"t":"settings","raw":"{\"name\":\"\",\"password\":true,\"dir\":\"floor\",)"
                     R"(\"delay\":\"10 s\",\"watch\":\"Anyone in the room\",\"browserFiles\":\"Offer\",)"
                     R"(\"fp\":\"FP\"}"})"));
    // A quote and a backslash are escaped once in the settings text and again in the message.
    lan_room_settings().name = R"(a"b\c)";
    // The name a"b\c becomes a\"b\\c in the settings text. In the message each of those
    // backslashes and quotes is escaped once more, which gives a\\\"b\\\\c.
    EXPECT_NE(lan_settings_raw().find(R"("name":"a\"b\\c")"), std::string::npos);
    lan_send_settings();
    EXPECT_NE(lan_room.sent()[1].find(R"(\"name\":\"a\\\"b\\\\c\")"), std::string::npos);
    // Reading the message and then its raw text takes off the two layers of escapes one after the
    // other, and the name has to come back as it was.
    PortJson message = room_json(lan_room.sent()[1]);
    PortJson raw     = room_json(json_member(message, "raw").text);
    EXPECT_EQ(json_member(raw, "name").text, R"(a"b\c)");
}

TEST_F(LanConsoleTest, TheRoomsStoredSettingsAreTakenOncePerEntry) {
    struct Case {
        const char*      name;
        const char*      state;
        std::string      room_name;
        bool             password;
        ConsoleDirection dir;
        const char*      delay;
        const char*      browser_files;
        size_t           sent;
    };
    // A set with another fingerprint is dropped whole and answered with the starting settings.
    // Within an accepted set a value of the wrong kind, such as the password 3, keeps its starting
    // value, while texts like "2 h" are taken as they are. Each bad byte of a name gives its own
    // U+FFFD, so two bytes give two. The room's own name stands in just when there are settings
    // without a name, not when there are none.
    const Case cases[] = {
        {"a stored set with this fingerprint sends nothing",
         R"({"name":"Hall","settings":{"name":"Den","password":false,"dir":"rack","delay":"2 h",
             "browserFiles":"Sometimes","fp":"FP"}})",
         "Den", false, kConsoleRack, "2 h", "Sometimes", 0},
        {"another fingerprint sends the settings once", R"({"settings":{"fp":"0BADF00D","dir":"sideways"}})",
         "", true, kConsoleFloor, "10 s", "Offer", 1},
        {"the room's name stands in for a missing one",
         R"({"name":"Hall","settings":{"password":3,"fp":"FP"}})", "Hall", true, kConsoleFloor, "10 s",
         "Offer", 0},
        {"bad bytes of a name become U+FFFD", "{\"settings\":{\"name\":\"Sa\xff\xfe\",\"fp\":\"FP\"}}",
         "Sa\xEF\xBF\xBD\xEF\xBF\xBD", true, kConsoleFloor, "10 s", "Offer", 0},
        {"no settings leave the copy alone", R"({"name":"Hall"})", "", true, kConsoleFloor, "10 s", "Offer",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order counts: the copy is reset first so nothing of the last case remains, then the
        // state is set, and entering the console again lets the frames that follow take the
        // settings once more.
        lan_room_settings_reset();
        lan_room.sent().clear();
        lan_room.set_state(room_of(c.state));
        lan_show_console();
        settle();
        const LanRoomSettings& s = lan_room_settings();
        EXPECT_EQ(s.name, c.room_name);
        EXPECT_EQ(s.password, c.password);
        EXPECT_EQ(s.dir, c.dir);
        EXPECT_EQ(s.delay, c.delay);
        EXPECT_EQ(s.browserFiles, c.browser_files);
        EXPECT_EQ(lan_room.sent().size(), c.sent);
        for (const std::string& sent : lan_room.sent()) {
            // what goes back is valid JSON all through
            PortJson message = room_json(sent);
            room_json(json_member(message, "raw").text);
        }
    }
    // A copy that found no settings takes them when they come; once taken, a new room state's settings are
    // not read until the view is entered again.
    lan_room.set_state(room_of(R"({"settings":{"name":"First","fp":"FP"}})"));
    // The last case above carried no settings, so the console was still waiting for some and takes
    // these in one frame.
    frames_.frame();
    EXPECT_EQ(lan_room_settings().name, "First");
    lan_room.set_state(room_of(R"({"settings":{"name":"Later","fp":"FP"}})"));
    frames_.frame();
    EXPECT_EQ(lan_room_settings().name, "First");
    // Entering the view again is what allows the settings to be taken a second time.
    lan_show_console();
    frames_.frame();
    EXPECT_EQ(lan_room_settings().name, "Later");
}

TEST_F(LanConsoleTest, TheFormsChoicesSendOnlyWhatChanged) {
    lan_room.set_state(room_of(R"({"address":"10.0.0.5","port":6112,
        "settings":{"name":"Den","browserFiles":"Sometimes","fp":"FP"}})"));
    console_tab() = kConsoleSettingsTab;
    settle();
    struct Step {
        const char* name;
        uint32_t    index;
        const char* item;  // a drop-down's item, clicked after the drop-down opens
        uint32_t    item_index;
        const char* sent;  // a piece of the settings text sent, or none
    };
    // The steps build on each other, as a choice is compared with the one in force. "Sometimes" is
    // none of the list's values and counts as "Offer", so picking item 0 sends nothing at first
    // but does after "Never" was chosen. The second lnsetw drop-down has its items' indexes raised
    // by 4096, which keeps them apart from the first one's items of the same name.
    const Step steps[] = {
        {"lnsetpw", 1, nullptr, 0, R"("password":false)"},
        {"lnsetpw", 1, nullptr, 0, nullptr},
        {"lnsetbf", 0, "lnsetbf_item", 0, nullptr},  // "Offer them" over "Sometimes"
        {"lnsetbf", 0, "lnsetbf_item", 1, R"("browserFiles":"Never")"},
        {"lnsetbf", 0, "lnsetbf_item", 0, R"("browserFiles":"Offer")"},
        {"lnsetw", 0, "lnsetw_item", 2, R"("delay":"30 s")"},
        {"lnsetw", 0, "lnsetw_item", 2, nullptr},
        {"lnsetw", 1, "lnsetw_item", 1 + 4096, R"("watch":"Nobody")"},
        {"lnsetwhere", 1, nullptr, 0, nullptr},  // the internet is not offered
        {"lnsetcheck", 0, nullptr, 0, nullptr},
        {"lnsetb", 2, nullptr, 0, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " " + std::to_string(s.index) + " " +
                     std::to_string(s.item_index));
        lan_room.sent().clear();
        frames_.click(s.name, s.index);
        if (s.item != nullptr) {
            // The list's items are laid out once the drop-down is open, so a frame is needed
            // before one of them can be clicked.
            frames_.frame();
            frames_.click(s.item, s.item_index);
        }
        // Draws once more before counting, so a change sent again in the next frame would fail the
        // count of one.
        frames_.frame();
        if (s.sent == nullptr) {
            EXPECT_TRUE(lan_room.sent().empty());
        } else {
            ASSERT_EQ(lan_room.sent().size(), 1u);
            // The message is read first so that the piece can be looked for in the plain settings
            // text, without the extra backslashes.
            const PortJson message = room_json(lan_room.sent()[0]);
            EXPECT_NE(json_member(message, "raw").text.find(s.sent), std::string::npos);
        }
        EXPECT_TRUE(front_open_dropdown().empty());
    }
    EXPECT_EQ(lan_room_settings().delay, "30 s");
    EXPECT_EQ(lan_room_settings().watch, "Nobody");
    // The internet's segment says why it is not offered.
    const PortLayoutBox internet = frames_.box("lnsetwhere", 1);
    frames_.frame(internet.x + internet.w / 2, internet.y + internet.h / 2);
    EXPECT_EQ(frames_.tip.title, "The internet");
    EXPECT_EQ(frames_.tip.text, "Not available yet. The room is for one network; online play comes later.");
}

// A slow frame may gather the last letters typed and the Enter after them: the name taken holds them all,
// sent once, and the editing ends.
TEST_F(LanConsoleTest, EnterInTheFrameOfTheLastLettersTakesThemWithTheName) {
    lan_room.set_state(room_of(R"({"settings":{"name":"Den","fp":"FP"}})"));
    console_tab() = kConsoleSettingsTab;
    settle();
    struct Case {
        std::vector<int32_t> keys;
        const char*          typed;
        const char*          name;
    };
    const Case cases[] = {
        {{'Y', kEnter}, "y", "Deny"},
        {{'A', 'B', 8, kEnter}, "ab", "Dena"},  // the Backspace before Enter takes the b
        {{kEnter}, "", "Den"},                  // nothing new: nothing sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have taken a new name, and editing starts from whatever the name is
        // now.
        lan_room_settings().name = "Den";
        lan_room.sent().clear();
        frames_.click("lnsetname");
        ASSERT_TRUE(lan_settings_editing_name());
        PortUiInput& in = ui_frame_input();
        in.keys         = c.keys;
        in.typed        = c.typed;
        in.backspaceAt.clear();
        // Keys and typed text are separate lists, so a Backspace also needs the number of letters
        // typed before it. For A, B, Backspace, Enter the count is 2 when the Backspace comes, so
        // 2 is noted and the b is removed, leaving "Dena".
        for (size_t k = 0, letters = 0; k < c.keys.size(); ++k) {
            if (c.keys[k] == 8) {
                in.backspaceAt.push_back(letters);
            } else if (c.keys[k] != kEnter) {
                ++letters;
            }
        }
        // One frame has to do it all: add the letters, apply the Backspace, take the name and end
        // the editing.
        frames_.frame();
        EXPECT_FALSE(lan_settings_editing_name());
        EXPECT_EQ(lan_room_settings().name, c.name);
        if (std::string(c.name) == "Den") {
            EXPECT_TRUE(lan_room.sent().empty());
        } else {
            ASSERT_EQ(lan_room.sent().size(), 1u);
            EXPECT_NE(lan_room.sent()[0].find(std::string(R"(\"name\":\")") + c.name + R"(\")"),
                      std::string::npos)
                << lan_room.sent()[0];
        }
    }
}

TEST_F(LanConsoleTest, TheNameKeepsThirtyBytesOfWholeCharactersAndAClickStartsItAgain) {
    lan_room.set_state(room_of(R"({"settings":{"name":"Den","fp":"FP"}})"));
    console_tab() = kConsoleSettingsTab;
    settle();
    frames_.click("lnsetname");
    frames_.type("x");
    EXPECT_EQ(lan_room_settings().typedName, "Denx");
    // A click while editing starts again from the name.
    frames_.click("lnsetname");
    EXPECT_EQ(lan_room_settings().typedName, "Den");
    struct Case {
        std::string start;
        std::string typed;
        std::string kept;
    };
    const std::string twenty_nine(29, 'a');
    // The limit is checked a character at a time: of "bc" after 29 bytes the b makes 30 and stays
    // while the c is dropped. The euro sign is kept or dropped whole: 27 + 3 makes exactly 30 and
    // fits.
    const Case        cases[] = {
               {twenty_nine, "bc", twenty_nine + "b"},
               {std::string(28, 'a'), "\xE2\x82\xAC", std::string(28, 'a')},  // a 3-byte euro sign would make 31
               {std::string(27, 'a'), "\xE2\x82\xAC", std::string(27, 'a') + "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept.size());
        // The editing of the case before is still open here. Setting the name and clicking the
        // field replaces the typed text with the new start, with no Enter in between.
        lan_room_settings().name = c.start;
        frames_.click("lnsetname");
        frames_.type(c.typed);
        EXPECT_EQ(lan_room_settings().typedName, c.kept);
    }
}

}  // namespace

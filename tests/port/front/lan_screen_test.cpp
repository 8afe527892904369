// The multiplayer screen in the program's process over a fake seat fed recorded room states: the views
// following the room, the ask box, toasts, the command line's room options and the launch of a match.
#include "port/front/port_front_lan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/front/port_front_lan_server.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

constexpr int32_t kEscape = 27;
constexpr int32_t kEnter  = 13;

// The screen's frames as the front end runs them: its keys, then its layout.
class LanFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { lan_layout(); }
};

// The ask box alone, its answers kept as each frame reads them.
class AskFrames : public test_support::KitFrames {
public:
    std::vector<int32_t> answers;
    std::string          id;

protected:
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { answers.push_back(lan_show_ask_box(&id)); }
};

class LanScreenTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::start_lan_screen(); }
    void TearDown() override { test_support::put_away_lan_screen(); }
    // The screen's lines go to the front log, in a data folder of the test's own.
    test_support::TestDataFolder data_;
    LanFrames                    frames_;
};

bool sent(const std::string& json) {
    for (const std::string& s : lan_room.sent()) {
        if (s == json) {
            return true;
        }
    }
    return false;
}

TEST_F(LanScreenTest, ARoomStateWithoutItsArraysFindsNothingAndNoViewMoves) {
    // A seat: view 3 stays, whatever the state lacks or holds of the wrong kind.
    for (const char* text :
         {"{}", R"({"devices":{"id":3},"matches":"none"})", R"({"devices":[3,"x",null]})"}) {
        SCOPED_TRACE(text);
        lan_room.set_state(room_json(text));
        lan_room.set_connected(true);
        lan_room.set_device(3);
        lan_open();
        EXPECT_EQ(lan_screen().view, kLanRoomLobby);
        EXPECT_EQ(lan_find_device(3), nullptr);
        EXPECT_EQ(lan_find_match(0), nullptr);
        frames_.frame();
        frames_.frame();
        EXPECT_EQ(lan_screen().view, kLanRoomLobby);
        EXPECT_TRUE(frames_.shown("lnpanel"));
    }
    // The console in view 2 waits for a match the room has not listed.
    lan_room.set_admin(true);
    lan_room.set_state(room_json("{}"));
    lan_show_match(7);
    frames_.frame();
    EXPECT_EQ(lan_screen().view, kLanMatchLobby);
    EXPECT_EQ(lan_screen().shownMatch, 7);
}

TEST_F(LanScreenTest, TheConsoleWaitsInTheMatchLobbyUntilTheRoomNamesTheMatch) {
    lan_room.set_connected(true);
    lan_room.set_admin(true);
    lan_room.set_device(1);
    lan_room.set_state(room_json(R"({"devices":[{"id":1,"admin":true,"state":"joined"}],
                                   "matches":[{"id":4,"state":"playing","map":"x.scm"}]})"));
    lan_show_match(0);
    for (int i = 0; i < 3; ++i) {
        frames_.frame();
        EXPECT_EQ(lan_screen().view, kLanMatchLobby);
        EXPECT_EQ(lan_screen().shownMatch, 0);
    }
    EXPECT_EQ(lan_panel_id(), std::string("skpanel"));
    // "made" names match 5, still in its lobby: the view stays; once it plays, the console shows.
    lan_room.say(R"({"t":"made","match":5})");
    lan_room.set_state(room_json(R"({"matches":[{"id":5,"state":"lobby","map":"x.scm"}]})"));
    frames_.frame();
    EXPECT_EQ(lan_screen().shownMatch, 5);
    EXPECT_EQ(lan_screen().view, kLanMatchLobby);
    lan_room.set_state(room_json(R"({"matches":[{"id":5,"state":"playing","map":"x.scm"}]})"));
    frames_.frame();
    EXPECT_EQ(lan_screen().view, kLanConsole);
    EXPECT_EQ(lan_panel_id(), std::string("lnpanel"));
}

TEST_F(LanScreenTest, TheViewsFollowTheRoomAsTheTableSays) {
    struct Case {
        const char* name;
        bool        admin;
        int32_t     from;
        int32_t     shown;
        const char* state;
        int32_t     to;
    };
    const Case cases[] = {
        {"a seat's lobby match has a map", false, kLanRoomLobby, 0,
         R"({"devices":[{"id":2,"state":"lobby","match":6}],"matches":[{"id":6,"state":"lobby","map":"a.scm"}]})",
         kLanMatchLobby},
        {"the lobby match has no map yet", false, kLanRoomLobby, 0,
         R"({"devices":[{"id":2,"state":"lobby","match":6}],"matches":[{"id":6,"state":"lobby","map":""}]})",
         kLanRoomLobby},
        {"the lobby match lost its map", false, kLanMatchLobby, 6,
         R"({"devices":[{"id":2,"state":"lobby","match":6}],"matches":[{"id":6,"state":"lobby"}]})",
         kLanRoomLobby},
        {"the seat left the lobby", false, kLanMatchLobby, 6,
         R"({"devices":[{"id":2,"state":"joined"}],"matches":[{"id":6,"state":"lobby","map":"a.scm"}]})",
         kLanRoomLobby},
        {"the shown match left its lobby", true, kLanMatchLobby, 6,
         R"({"devices":[{"id":2,"admin":true,"state":"joined"}],"matches":[{"id":6,"state":"ended"}]})",
         kLanConsole},
        {"a seat without a server of its own", false, kLanConsole, 0,
         R"({"devices":[{"id":2,"state":"joined"}]})", kLanRoomLobby},
        {"the console keeps its console", true, kLanConsole, 0, R"({"devices":[{"id":2,"state":"joined"}]})",
         kLanConsole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::start_lan_screen();
        lan_room.set_connected(true);
        lan_room.set_admin(c.admin);
        lan_room.set_device(2);
        lan_room.set_state(room_json(c.state));
        lan_screen().view               = c.from;
        lan_screen().shownMatch         = c.shown;
        lan_screen().hostMatchStartDone = true;
        frames_.frame();
        EXPECT_EQ(lan_screen().view, c.to);
        if (c.to != kLanMatchLobby) {
            EXPECT_FALSE(lan_screen().matchHookInstalled);
        }
    }
}

TEST_F(LanScreenTest, OpeningPicksTheViewByWhatThisCopyIsInTheRoom) {
    struct Case {
        bool        connected;
        bool        admin;
        int32_t     view;
        const char* line;
    };
    const Case cases[] = {
        {true, true, kLanConsole, "lan: open, the console"},
        {true, false, kLanRoomLobby, "lan: open, the room"},
        {false, false, kLanPage, "lan: open, Multiplayer"},
    };
    for (const Case& c : cases) {
        test_support::start_lan_screen();
        lan_room.set_connected(c.connected);
        lan_room.set_admin(c.admin);
        lan_screen().result = kLanResultHome;
        lan_open();
        EXPECT_EQ(lan_screen().view, c.view);
        EXPECT_EQ(lan_result(), 0);
        EXPECT_NE(lan_seat.log.find(c.line), std::string::npos) << lan_seat.log;
    }
}

TEST_F(LanScreenTest, TheAskBoxAnswersOnceByKeyOrScrimThenMinusOne) {
    struct Case {
        const char* how;
        int32_t     key;  // 0: a click on the scrim
        int32_t     answer;
    };
    const Case cases[] = {
        {"Escape", kEscape, -2}, {"Enter", kEnter, 0}, {"the scrim", 0, -2}, {"a hotkey", 'K', 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        test_support::start_lan_screen();
        AskFrames ask;
        lan_ask("kick", "Remove Ann?", "She can join again.",
                {{'R', "Remove", ""}, {'K', "Keep", "Nothing changes."}});
        ask.frame();
        ask.frame();
        EXPECT_TRUE(ask.shown("lnask"));
        EXPECT_TRUE(ask.shown("lnaskbtn", 1));
        // A key the box does not know is swallowed and answers nothing.
        ui_frame_input().keys = {'Q'};
        ask.frame();
        EXPECT_TRUE(lan_screen().askOpen);
        ask.answers.clear();
        if (c.key != 0) {
            ui_frame_input().keys = {c.key};
            ask.frame();
        } else {
            ask.click_at(5, 5);
        }
        EXPECT_FALSE(lan_screen().askOpen);
        ask.frame();
        ask.frame();
        // The answer comes out once, at the first reading after the box closed; every later one is -1.
        std::vector<int32_t> given;
        for (const int32_t answer : ask.answers) {
            if (answer != -1) {
                given.push_back(answer);
            }
        }
        EXPECT_EQ(given, std::vector<int32_t>{c.answer});
        EXPECT_EQ(ask.answers.back(), -1);
        EXPECT_EQ(ask.id, "kick");
        EXPECT_FALSE(ask.shown("lnask", 0));
    }
}

TEST_F(LanScreenTest, TheMatchViewForcesTheStartWhenTheNotReadyAskIsAnsweredYes) {
    lan_room.set_connected(true);
    lan_room.set_admin(true);
    lan_room.set_state(room_json(R"({"matches":[{"id":9,"state":"lobby","map":"a.scm"}]})"));
    lan_show_match(9);
    lan_ask("notready", "Not everyone is ready", "", {{'W', "Wait", ""}, {'S', "Start anyway", ""}});
    frames_.frame();
    ui_frame_input().keys = {'S'};
    frames_.frame();
    frames_.frame();
    EXPECT_TRUE(sent(R"({"t":"start","match":9,"force":true})"));
    // Another ask id answered by its second button sends nothing.
    lan_room.sent().clear();
    lan_ask("other", "T", "", {{'W', "Wait", ""}, {'S', "Start anyway", ""}});
    ui_frame_input().keys = {'S'};
    frames_.frame();
    frames_.frame();
    EXPECT_TRUE(lan_room.sent().empty());
}

TEST_F(LanScreenTest, ThreeToastsAtMostEachGoneSixSecondsAfterItWasRaised) {
    for (int i = 0; i < 4; ++i) {
        lan_toast("Toast " + std::to_string(i), "");
        lan_seat.now += 250;
    }
    ASSERT_EQ(lan_screen().toasts.size(), 3u);
    EXPECT_EQ(lan_screen().toasts.front().title, "Toast 1");
    EXPECT_NE(lan_seat.log.find("lan: Toast 0: "), std::string::npos);
    frames_.frame();
    frames_.frame();
    EXPECT_TRUE(frames_.shown("lntoasts"));
    EXPECT_TRUE(frames_.shown("lntoast", 2));
    // Toast 1 was raised at 100250: at 106250 it is exactly 6 s old and stays; a millisecond later it goes.
    lan_seat.now = 106'250;
    frames_.frame();
    EXPECT_EQ(lan_screen().toasts.size(), 3u);
    lan_seat.now = 106'251;
    frames_.frame();
    EXPECT_EQ(lan_screen().toasts.size(), 2u);
    lan_seat.now = 106'751;
    frames_.frame();
    frames_.frame();
    EXPECT_TRUE(lan_screen().toasts.empty());
    EXPECT_FALSE(frames_.shown("lntoasts"));
}

TEST_F(LanScreenTest, ARoomsLongTextIsCutOnAWholeCharacterBeforeItShows) {
    // 100 KB of three-byte characters: 512 falls inside one, so the cut keeps 510 bytes.
    std::string error;
    while (error.size() < 100'000) {
        error += "\u2014";
    }
    lan_room.say(R"({"t":"error","text":)" + json_quote(error) + "}");
    lan_poll();
    ASSERT_EQ(lan_screen().toasts.size(), 1u);
    EXPECT_EQ(lan_screen().toasts[0].title.size(), 510u);
    EXPECT_EQ(lan_screen().toasts[0].title, error.substr(0, 510));
    lan_ask("x", error, std::string(4000, 'a'), {{'O', "OK", ""}});
    EXPECT_EQ(lan_screen().askTitle.size(), 510u);
    EXPECT_EQ(lan_screen().askText.size(), kLanShownTextMost);
    frames_.frame();
    frames_.frame();
    EXPECT_TRUE(frames_.shown("lntoast", 0));
}

TEST_F(LanScreenTest, TheRoomsNoticesBecomeToastsAndAClosingThisCopyAskedForSaysSo) {
    lan_room.say(R"({"t":"removed"})");
    lan_poll();
    ASSERT_EQ(lan_screen().toasts.size(), 1u);
    EXPECT_EQ(lan_screen().toasts[0].title, "The host removed you from the room.");
    EXPECT_TRUE(lan_screen().toasts[0].text.empty());
    lan_screen().serverStoppedHere = true;
    lan_room.say(R"({"t":"closed"})");
    lan_poll();
    EXPECT_EQ(lan_screen().toasts.back().title, "The server stopped");
    EXPECT_EQ(lan_screen().toasts.back().text, "Nobody can join until it starts again.");
    // A connected seat clears the flag: the next closing reads as the room's own.
    lan_room.set_connected(true);
    lan_poll();
    lan_room.say(R"({"t":"closed"})");
    lan_poll();
    EXPECT_EQ(lan_screen().toasts.back().title, "The room has closed.");
    // The program's start writes why, as it does for a launch it could not start.
    lan_match_start_failure() = "The map is missing.";
    lan_poll();
    EXPECT_EQ(lan_screen().toasts.back().title, "The match did not start");
    EXPECT_EQ(lan_screen().toasts.back().text, "The map is missing.");
}

// The console that stopped its room, at once or after its last match, keeps its link to the room until the
// room closes: that closing is the server stopping as asked, however many polls it took. A link that comes up
// afresh (another room) makes the next closing the room's own again.
TEST_F(LanScreenTest, AServerStoppedFromTheConsoleSaysSoWhenItsRoomClosesLater) {
    const struct {
        bool        after;
        const char* asked;
    } cases[] = {{false, R"({"t":"stop"})"}, {true, R"({"t":"stop","when":"after"})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        lan_room.set_connected(true);
        lan_room.set_admin(true);
        lan_poll();
        lan_stop_room_server(c.after);
        ASSERT_FALSE(lan_room.sent().empty());
        EXPECT_EQ(lan_room.sent().back(), c.asked);
        for (int i = 0; i < 5; ++i) {
            lan_poll();  // the room plays out its last match meanwhile
        }
        lan_room.say(R"({"t":"closed"})");
        lan_poll();
        EXPECT_EQ(lan_screen().toasts.back().title, "The server stopped");
        lan_room.set_connected(false);
        lan_room.set_admin(false);
        lan_poll();
        lan_room.set_connected(true);
        lan_poll();
        lan_room.say(R"({"t":"closed"})");
        lan_poll();
        EXPECT_EQ(lan_screen().toasts.back().title, "The room has closed.");
        lan_room.set_connected(false);
        lan_poll();
    }
}

TEST_F(LanScreenTest, TheCommandLineHandicapIsSnappedAndTheRaceQuoted) {
    const std::pair<const char*, const char*> cases[] = {
        {"73", R"({"t":"handicap","handicap":70})"},
        {"45", R"({"t":"handicap","handicap":50})"},
        {"120", R"({"t":"handicap","handicap":100})"},
        {"80%", R"({"t":"handicap","handicap":80})"},
    };
    for (const auto& [option, json] : cases) {
        SCOPED_TRACE(option);
        PortLanCalls options;
        options.join      = "127.0.0.1:6200";
        options.race      = "vel\"kar";
        options.handicaps = option;
        test_support::start_lan_screen(options);
        lan_room.set_connected(true);
        lan_poll();
        lan_poll();
        ASSERT_EQ(lan_room.sent().size(), 2u);
        EXPECT_EQ(lan_room.sent()[0], R"({"t":"race","race":"vel\"kar"})");
        EXPECT_EQ(lan_room.sent()[1], json);
    }
}

TEST_F(LanScreenTest, TheCommandLineJoinOpensTheScreenOnceOnlyWhenTheRoomAnswered) {
    struct Case {
        const char* join;
        bool        connected;
        const char* line;
        bool        opens;
    };
    const Case cases[] = {
        {"127.0.0.1:6200", true, "lan: joining the room at 127.0.0.1:6200\n", true},
        {"127.0.0.1", true, "lan: joining the room at 127.0.0.1\n", true},
        {"127.0.0.1:6200", false, "lan: joining the room at 127.0.0.1:6200: nothing answers there\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.join);
        PortLanCalls options;
        options.join = c.join;
        test_support::start_lan_screen(options);
        lan_room.set_connected(c.connected);
        EXPECT_FALSE(lan_joined_by_command_line());
        // The seat's polls are counted where they end (the room's end polls it too, outside this count).
        static int32_t polls = 0;
        polls                = 0;
        const EventList<SeatPolled, SeatPolledPlace>::Listener before =
            seat_polled.listen(SeatPolledPlace::stream, [](const SeatPolled&, void*) { ++polls; });
        lan_poll();
        lan_poll();
        seat_polled.listen(SeatPolledPlace::stream, before);
        EXPECT_NE(lan_seat.log.find(c.line), std::string::npos) << lan_seat.log;
        EXPECT_EQ(lan_joined_by_command_line(), c.opens);
        EXPECT_FALSE(lan_joined_by_command_line());
        EXPECT_TRUE(lan_room.sent().empty());
        EXPECT_EQ(polls, 2);
    }
    // The front end opened the screen at its start, before the first poll: home never pulls it back.
    PortLanCalls options;
    options.join = "127.0.0.1";
    test_support::start_lan_screen(options);
    lan_room.set_connected(true);
    ASSERT_TRUE(lan_should_reopen());
    lan_open();
    lan_poll();
    EXPECT_FALSE(lan_joined_by_command_line());
}

TEST_F(LanScreenTest, LanReadySaysReadyWhileItsDeviceWaitsInALobbyEveryTwoSeconds) {
    PortLanCalls options;
    options.lan_ready = true;
    test_support::start_lan_screen(options);
    lan_room.set_connected(true);
    lan_room.set_device(4);
    lan_room.set_state(room_json(R"({"devices":[{"id":4,"state":"joined"}]})"));
    lan_poll();
    EXPECT_TRUE(lan_room.sent().empty());
    lan_room.set_state(room_json(R"({"devices":[{"id":4,"state":"lobby","ready":false}]})"));
    lan_poll();
    lan_poll();
    EXPECT_EQ(lan_room.sent(), std::vector<std::string>{R"({"t":"ready","on":true})"});
    lan_seat.now += 2000;
    lan_poll();
    EXPECT_EQ(lan_room.sent().size(), 1u);
    lan_seat.now += 1;
    lan_poll();
    EXPECT_EQ(lan_room.sent().size(), 2u);
    lan_seat.now += 5000;
    lan_room.set_state(room_json(R"({"devices":[{"id":4,"state":"lobby","ready":true}]})"));
    lan_poll();
    EXPECT_EQ(lan_room.sent().size(), 2u);
}

TEST_F(LanScreenTest, ALaunchStartsTheMatchOnAnyScreenAndAFailureDropsIt) {
    // No layout runs here at all: the poll alone takes the launch, as on the home screen.
    lan_room.set_connected(true);
    lan_room.say(R"({"t":"launch","role":"join","match":1})");
    lan_room.say(R"({"t":"launch","role":"create","match":2})");
    EXPECT_TRUE(lan_poll());
    EXPECT_EQ(lan_seat.started, 1);
    EXPECT_TRUE(seat_match_made());
    EXPECT_NE(lan_seat.log.find("lan: the room launched match 1; this copy joins it"), std::string::npos);
    EXPECT_TRUE(lan_should_reopen());
    // One launch a poll; a launch that cannot be set up here leaves a toast and drops the half-made game.
    lan_room.set_connected(false);
    lan_seat.start_ok = false;
    EXPECT_FALSE(lan_poll());
    EXPECT_EQ(lan_seat.started, 2);
    EXPECT_FALSE(seat_match_made()) << "the seat plays no match the start could not make";
    EXPECT_NE(lan_seat.log.find("lan: the room launched match 2; this copy makes the game"),
              std::string::npos);
    EXPECT_NE(lan_seat.log.find("lan: the match could not be made"), std::string::npos);
    ASSERT_EQ(lan_screen().toasts.size(), 1u);
    EXPECT_EQ(lan_screen().toasts[0].title, "The match could not start here");
    EXPECT_FALSE(lan_should_reopen());
    EXPECT_FALSE(lan_poll());
}

TEST_F(LanScreenTest, LatencyIsSampledOnceASecondAndKeepsThirtyADevice) {
    lan_room.set_state(room_json(R"({"devices":[{"id":1,"rtt":12.5},{"id":2}]})"));
    for (int i = 0; i < 40; ++i) {
        frames_.frame();
        frames_.frame();  // a second frame within the same second adds nothing
        lan_seat.now += 1000;
    }
    ASSERT_EQ(lan_screen().latencyHistory.size(), 2u);
    EXPECT_EQ(lan_screen().latencyHistory[1].size(), kLanLatencyKept);
    EXPECT_EQ(lan_screen().latencyHistory[1].back(), 12.5f);
    EXPECT_EQ(lan_screen().latencyHistory[2].back(), 0.0f);
}

TEST_F(LanScreenTest, EscapeLeavesForHomeAndTheNewMatchIsTheConsolesOnly) {
    frames_.frame();
    frames_.key(kEscape);
    EXPECT_EQ(lan_result(), kLanResultHome);
    EXPECT_EQ(lan_result(), 0);
    lan_send_new_match();
    EXPECT_TRUE(lan_room.sent().empty());
    lan_room.set_admin(true);
    lan_send_new_match();
    EXPECT_EQ(lan_room.sent(), std::vector<std::string>{R"({"t":"newmatch","play":true})"});
}

TEST_F(LanScreenTest, LanhostMatchAsksTheRoomForAMatchOnceTheConsoleIsIn) {
    lan_open_from_environment("lanhost-match");
    EXPECT_EQ(lan_screen().view, kLanConsole);
    frames_.frame();
    EXPECT_TRUE(lan_room.sent().empty());
    lan_room.set_connected(true);
    lan_room.set_admin(true);
    frames_.frame();
    frames_.frame();
    EXPECT_EQ(lan_room.sent(), std::vector<std::string>{R"({"t":"newmatch","play":true})"});
    EXPECT_EQ(lan_screen().view, kLanMatchLobby);
    EXPECT_EQ(lan_screen().shownMatch, 0);
}

}  // namespace

namespace {

// A placed panel of the shared pieces, as the views open theirs.
class PanelFrames : public test_support::KitFrames {
public:
    float height = 0;

protected:
    bool offer_keys() override { return false; }
    void lay_out() override {
        lan_open_panel("lnbox", 100, 50, 400, height, "Devices");
        lan_paragraph("Two devices are in the room.", 0x84D2FF, 16);
        ui_close();
    }
};

TEST_F(LanScreenTest, APlacedPanelStandsWhereItsCallerPutsItInTheKitsUnits) {
    for (const float height : {0.0f, 300.0f}) {
        SCOPED_TRACE(height);
        PanelFrames panel;
        panel.height = height;
        panel.frame();
        panel.frame();
        const PortLayoutBox box = panel.box("lnbox");
        EXPECT_FLOAT_EQ(box.x, ui_font_size(100));
        EXPECT_FLOAT_EQ(box.y, ui_font_size(50));
        EXPECT_FLOAT_EQ(box.w, ui_font_size(400));
        if (height > 0) {
            EXPECT_FLOAT_EQ(box.h, ui_font_size(300));
        } else {
            // fitted to its title and paragraph: more than the insets alone
            EXPECT_GT(box.h, ui_font_size(30));
            EXPECT_LT(box.h, ui_font_size(300));
        }
        EXPECT_EQ(ui_open_count(), 0);
    }
}

}  // namespace

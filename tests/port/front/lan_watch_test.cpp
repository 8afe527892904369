// Watching a room match from the room lobby, over a seat held in the test and recorded room states: why a
// match cannot be watched now, the request the Watch button sends through the seat with its toast, the
// request followed until the feed comes (the front end then starts the prepared game) or the wait ends, and
// --lan-watch and the room's follow request choosing its matches.
#include "port/front/port_front_lan_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_roomlobby.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

const char* const kOnlyPlayed  = "Only a match being played can be watched.";
const char* const kWatchingOff = "The host has turned watching off.";
const char* const kYouPlay     = "You are playing in a match.";
const char* const kOnItsWay    = "A match is on its way.";

class WatchFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_poll();
        lan_keys();
        return false;
    }
    void lay_out() override { lan_layout(); }
};

class LanWatch : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_lan_screen();
        lan_room.set_connected(true);
        lan_room.set_device(2);
    }
    void        TearDown() override { test_support::put_away_lan_screen(); }
    std::string refusal(int32_t match) {
        const PortJson* record = lan_find_match(match);
        EXPECT_NE(record, nullptr) << match;
        return record != nullptr ? lan_watch_refusal(*record) : "no such match";
    }
    int32_t sent_count(const std::string& json) const {
        int32_t n = 0;
        for (const std::string& s : lan_room.sent()) {
            n += s == json ? 1 : 0;
        }
        return n;
    }
    test_support::TestDataFolder data_;
    WatchFrames                  frames_;
};

// Two live matches and one of each other state; this copy is device 2.
std::string room_of(const char* watching, const char* own_state, int32_t own_match = 0) {
    return std::string(R"({"delay":10,)") + watching +
           R"("matches":[{"id":1,"name":"Ridge","state":"live"},{"id":2,"name":"Ford","state":"live"},
               {"id":3,"name":"Moor","state":"lobby"},{"id":4,"name":"Fen","state":"starting"},
               {"id":5,"name":"Tor","state":"ended"}],
             "devices":[{"id":1,"admin":true,"state":"joined"},{"id":2,"name":"Tamsin","state":")" +
           own_state + R"(","match":)" + std::to_string(own_match) + "}]}";
}

TEST_F(LanWatch, TheRefusalsInTheirOrder) {
    struct Case {
        const char* name;
        const char* watching;
        bool        admin;
        const char* own_state;
        int32_t     match;
        const char* refusal;  // empty: none
    };
    const Case cases[] = {
        // the state comes first, whatever else holds
        {"a match in its lobby", R"("watching":true,)", false, "joined", 3, kOnlyPlayed},
        {"a match starting", R"("watching":false,)", false, "playing", 4, kOnlyPlayed},
        {"an ended match", R"("watching":false,)", true, "joined", 5, kOnlyPlayed},
        // watching off refuses a guest, never the admin
        {"watching off, a guest", R"("watching":false,)", false, "joined", 1, kWatchingOff},
        {"watching off, the admin", R"("watching":false,)", true, "joined", 1, ""},
        {"watching off before playing", R"("watching":false,)", false, "playing", 1, kWatchingOff},
        {"no watching member does not refuse", "", false, "joined", 1, ""},
        {"watching as a text does not refuse", R"("watching":"no",)", false, "joined", 1, ""},
        // a guest playing in another live match; one in a lobby may watch
        {"playing in match 2", R"("watching":true,)", false, "playing", 1, kYouPlay},
        {"the admin playing", R"("watching":false,)", true, "playing", 2, kYouPlay},
        {"seated in a lobby", R"("watching":true,)", false, "lobby", 1, ""},
        {"watching another match already", R"("watching":true,)", false, "watching", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lan_room.set_admin(c.admin);
        lan_room.set_state(room_json(room_of(c.watching, c.own_state, 2)));
        EXPECT_EQ(refusal(c.match), c.refusal);
    }
    // A copy whose own device the room does not list is refused for none of it.
    lan_room.set_admin(false);
    lan_room.set_device(9);
    lan_room.set_state(room_json(room_of("", "playing", 2)));
    EXPECT_EQ(refusal(1), "");
}

TEST_F(LanWatch, TheDelayOfTheTextsIsTheRoomsWholeSecondsAndTenWhenItIsNoSensibleNumber) {
    struct Case {
        const char* delay;  // the member as written, empty for none
        int32_t     seconds;
    };
    const Case cases[] = {
        {"", 10},
        {R"("delay":30.7,)", 30},
        {R"("delay":0,)", 0},
        {R"("delay":"30",)", 10},
        {R"("delay":3600,)", 3600},
        {R"("delay":3600.5,)", 10},
        {R"("delay":1e300,)", 10},
        {R"("delay":-4,)", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        lan_screen_reset();
        lan_watch_record().state = 0;
        lan_room.sent().clear();
        lan_room.set_state(room_json(std::string("{") + c.delay +
                                     R"("matches":[{"id":1,"name":"Ridge","state":"live"}],
                                      "devices":[{"id":2,"state":"joined"}]})"));
        EXPECT_EQ(lan_watch_delay_seconds(), c.seconds);
        const std::string seconds = std::to_string(c.seconds);
        EXPECT_EQ(lan_room_watch_tooltip(*lan_find_match(1)),
                  "From this machine, " + seconds +
                      " s behind the players, with the replay player\xe2\x80\x99s camera.");
        lan_watch_match(1);
        ASSERT_EQ(lan_screen().toasts.size(), 1u);
        EXPECT_EQ(lan_screen().toasts.back().title, "Watching Ridge");
        EXPECT_EQ(lan_screen().toasts.back().text,
                  seconds + " s behind the players. L goes back there if you fall behind.");
    }
}

TEST_F(LanWatch, WatchSendsTheRequestAndEveryLiveMatchWaitsUntilTheWaitEnds) {
    lan_room.set_state(room_json(room_of(R"("watching":true,)", "joined")));
    lan_open();
    frames_.frame();
    frames_.frame();
    ASSERT_TRUE(frames_.shown("lnroomwatch", 0));
    lan_seat.now = 500'000;
    frames_.click("lnroomwatch", 0);
    EXPECT_EQ(sent_count(R"({"t":"watch","match":1})"), 1);
    EXPECT_EQ(lan_screen().watchAskedAt, 500'000u);
    ASSERT_FALSE(lan_screen().toasts.empty());
    EXPECT_EQ(lan_screen().toasts.back().title, "Watching Ridge");
    EXPECT_TRUE(lan_watch_requested());
    // every live match now waits, and asking again sends nothing
    EXPECT_EQ(refusal(1), kOnItsWay);
    EXPECT_EQ(refusal(2), kOnItsWay);
    EXPECT_EQ(refusal(3), kOnlyPlayed);
    frames_.click("lnroomwatch", 1);
    lan_watch_match(2);
    EXPECT_EQ(sent_count(R"({"t":"watch","match":2})"), 0);
    const PortLayoutBox other = frames_.box("lnroomwatch", 1);
    frames_.frame(other.x + other.w / 2, other.y + other.h / 2);
    EXPECT_TRUE(test_support::drew(kOnItsWay)) << "the disabled button's tooltip";
    // the wait runs to its last millisecond, then the request is withdrawn
    lan_seat.now = 500'000 + kLanWatchWaitMs;
    frames_.frame();
    EXPECT_TRUE(lan_watch_requested());
    EXPECT_EQ(sent_count(R"({"t":"unwatch"})"), 0);
    lan_seat.now += 1;
    frames_.frame();
    EXPECT_FALSE(lan_watch_requested());
    EXPECT_EQ(sent_count(R"({"t":"unwatch"})"), 1);
    EXPECT_EQ(lan_screen().toasts.back().title, "The Match Did Not Come");
    EXPECT_EQ(lan_screen().toasts.back().text, "The room sent nothing of it. It may have ended.");
    EXPECT_EQ(refusal(2), "");
    frames_.frame();
    EXPECT_EQ(sent_count(R"({"t":"unwatch"})"), 1) << "withdrawn once";
}

TEST_F(LanWatch, LeavingTheRoomDropsTheRequestWithoutAGiveUpLater) {
    lan_room.set_state(room_json(room_of(R"("watching":true,)", "joined")));
    lan_open();
    lan_watch_match(1);
    ASSERT_TRUE(lan_watch_requested());
    lan_leave_room();
    EXPECT_FALSE(lan_watch_requested());
    EXPECT_TRUE(lan_room.heard_goodbye()) << lan_room.failure();
    EXPECT_EQ(sent_count(R"({"t":"unwatch"})"), 1) << "the room is told before the goodbye";
    lan_seat.now += kLanWatchWaitMs + 1;
    frames_.frame();
    for (const LanToast& toast : lan_screen().toasts) {
        EXPECT_NE(toast.title, "The Match Did Not Come");
    }
}

TEST_F(LanWatch, AnUnknownOrRefusedMatchSendsNothingAndShowsNothing) {
    lan_room.set_state(room_json(room_of(R"("watching":false,)", "joined")));
    for (int32_t match : {0, 3, 1, 99}) {
        lan_watch_match(match);
    }
    EXPECT_TRUE(lan_room.sent().empty());
    EXPECT_TRUE(lan_screen().toasts.empty());
    EXPECT_FALSE(lan_watch_requested());
}

TEST_F(LanWatch, WhenTheFeedComesTheScreenAsksTheFrontEndToStartThePreparedGame) {
    lan_room.set_state(room_json(room_of(R"("watching":true,)", "joined")));
    lan_open();
    frames_.frame();
    lan_watch_match(1);
    ASSERT_TRUE(lan_watch_requested());
    EXPECT_EQ(lan_seat.watched, 1);
    EXPECT_EQ(lan_seat.watched_name, "Ridge");
    // While the request waits, every frame takes the room's feed, and nothing is prepared yet.
    const int32_t passes = lan_seat.watch_passes;
    frames_.frame();
    frames_.frame();
    EXPECT_GE(lan_seat.watch_passes, passes + 2);
    EXPECT_EQ(lan_result(), 0);
    EXPECT_FALSE(lan_start_watched_match()) << "no feed came: nothing to start";
    EXPECT_EQ(lan_seat.watch_starts, 0);
    // The feed's beginning came: the screen's result starts the prepared game, whatever view shows.
    lan_watch_record().state = kLanWatchFeedCame;
    frames_.frame();
    EXPECT_EQ(lan_result(), kLanResultPrepared);
    EXPECT_EQ(lan_result(), 0) << "read once";
    EXPECT_FALSE(lan_watch_requested());
    EXPECT_TRUE(lan_watch_feed_came());
    // The front end's start of what was prepared plays the feed's game.
    EXPECT_TRUE(lan_start_watched_match());
    EXPECT_EQ(lan_seat.watch_starts, 1);
    EXPECT_EQ(lan_watch_record().state, kLanWatchPlaying);
    EXPECT_NE(lan_seat.log.find("lan: the watched match's game starts\n"), std::string::npos);
    // Its end comes back to the screen, even when the room is gone by then.
    lan_room.set_connected(false);
    EXPECT_TRUE(lan_should_reopen());
    EXPECT_FALSE(lan_should_reopen()) << "once";
    lan_room.set_connected(true);
    // A game that plays is the game's: the screen neither takes its feed, nor asks again, nor gives it up.
    const int32_t playing = lan_seat.watch_passes;
    lan_seat.now += kLanWatchWaitMs + 1;
    frames_.frame();
    EXPECT_EQ(lan_seat.watch_passes, playing);
    EXPECT_EQ(lan_result(), 0);
    EXPECT_EQ(sent_count(R"({"t":"unwatch"})"), 0);
}

TEST_F(LanWatch, AGameThatCannotStartWithdrawsTheWatchAndSaysSo) {
    lan_room.set_state(room_json(room_of(R"("watching":true,)", "joined")));
    lan_open();
    lan_watch_match(2);
    lan_watch_record().state = kLanWatchFeedCame;
    lan_seat.watch_start_ok  = false;
    EXPECT_FALSE(lan_start_watched_match());
    EXPECT_EQ(lan_watch_record().state, kLanWatchNone);
    EXPECT_EQ(sent_count(R"({"t":"unwatch"})"), 1);
    lan_room.set_connected(false);
    EXPECT_FALSE(lan_should_reopen()) << "no game was played: nothing to come back from";
    lan_room.set_connected(true);
    ASSERT_FALSE(lan_screen().toasts.empty());
    EXPECT_EQ(lan_screen().toasts.back().title, "The match could not be watched");
    EXPECT_EQ(lan_screen().toasts.back().text,
              "Its game could not be started here; vantrell_lan.log says why.");
    frames_.frame();
    EXPECT_EQ(lan_result(), 0) << "nothing is prepared any more";
    EXPECT_EQ(refusal(1), "") << "another match may be asked for";
}

// --lan-watch asks for the first match above the last one it watched that may be watched, one a poll and
// only while no watch runs; a match refused now is passed over without being remembered.
TEST_F(LanWatch, TheCommandLinesWatchTakesTheNextMatchItMayWatch) {
    PortLanCalls options;
    options.lan_watch = true;
    test_support::start_lan_screen(options);
    lan_room.set_connected(true);
    lan_room.set_device(2);
    const auto room = [](const char* matches) {
        lan_room.set_state(room_json(std::string(R"({"watching":true,"matches":[)") + matches +
                                     R"(],"devices":[{"id":2,"name":"Tamsin","state":"joined"}]})"));
    };
    // Only a lobby: nothing is asked for, and nothing is remembered.
    room(R"({"id":3,"name":"Moor","state":"lobby"})");
    lan_poll();
    EXPECT_TRUE(lan_room.sent().empty());
    EXPECT_EQ(lan_screen().lastAutoWatchedMatch, 0);
    // Two live matches and the lobby gone live: the first in the room's order, once.
    room(R"({"id":3,"name":"Moor","state":"live"},{"id":1,"name":"Ridge","state":"live"})");
    lan_poll();
    lan_poll();
    EXPECT_EQ(lan_room.sent(), (std::vector<std::string>{R"({"t":"watch","match":3})"}));
    EXPECT_EQ(lan_screen().lastAutoWatchedMatch, 3);
    // While the feed is on its way, or its game is played, nothing else is asked for.
    lan_watch_record().state = kLanWatchFeedCame;
    lan_poll();
    lan_watch_record().state = kLanWatchPlaying;
    lan_poll();
    EXPECT_EQ(lan_room.sent().size(), 1u);
    // Once that watch is over, match 1 is below the last one watched: only a later match is taken.
    lan_watch_record().state = kLanWatchNone;
    lan_poll();
    EXPECT_EQ(lan_room.sent().size(), 1u);
    room(R"({"id":3,"name":"Moor","state":"ended"},{"id":1,"name":"Ridge","state":"live"},
           {"id":4,"name":"Fen","state":"live"})");
    lan_poll();
    EXPECT_EQ(lan_room.sent().back(), R"({"t":"watch","match":4})");
    EXPECT_EQ(lan_screen().lastAutoWatchedMatch, 4);
    // Without a room, nothing.
    lan_watch_record().state = kLanWatchNone;
    lan_room.set_connected(false);
    room(R"({"id":5,"name":"Tor","state":"live"})");
    lan_poll();
    EXPECT_EQ(lan_screen().lastAutoWatchedMatch, 4);
}

// The room's follow request is taken once no watch runs: a match that may be watched is asked for with its
// log line; one that may not (not live, or gone) is dropped, never asked for later; while a watch runs the
// request waits, for the watch's follower to leave the watched match first.
TEST_F(LanWatch, TheRoomsFollowRequestWatchesItsMatchOnceNoWatchRuns) {
    test_support::start_lan_screen();
    lan_room.set_connected(true);
    lan_room.set_device(2);
    lan_room.set_state(room_json(room_of(R"("watching":true,)", "joined")));
    struct Case {
        int32_t     request;
        int32_t     watch_state;  // the seat's watch as the request comes
        const char* sent;         // "" when nothing is asked for
        const char* log;
        int32_t     left;  // the request still waiting afterwards
    } cases[] = {
        {2, 0, R"({"t":"watch","match":2})", "lan: following match 2, as the room asks", 0},
        {3, 0, "", "lan: the room asks to follow match 3: Only a match being played can be watched.", 0},
        {9, 0, "", "lan: the room asks to follow match 9: it is not in the room", 0},
        {1, 3, "", "", 1},
        {1, 1, "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        lan_room.sent().clear();
        lan_seat.log.clear();
        lan_watch_record().state = c.watch_state;
        lan_room.say("{\"t\":\"follow\",\"match\":" + std::to_string(c.request) + "}");
        lan_poll();
        lan_poll();
        EXPECT_EQ(lan_room.sent().empty() ? std::string() : lan_room.sent().front(), c.sent);
        EXPECT_EQ(lan_room.sent().size(), std::string(c.sent).empty() ? 0u : 1u);
        if (*c.log != '\0') {
            EXPECT_NE(lan_seat.log.find(std::string(c.log) + "\n"), std::string::npos) << lan_seat.log;
        }
        EXPECT_EQ(seat_followed_match(), c.left);
    }
    // The waiting request is taken once the watch is over.
    lan_watch_record().state = 0;
    lan_poll();
    EXPECT_EQ(lan_room.sent().back(), R"({"t":"watch","match":1})");
    EXPECT_EQ(seat_followed_match(), 0);
    // Without a room nothing is taken: the room asked, and its link closed before the seat's next poll.
    lan_watch_record().state = 0;
    lan_room.say(R"({"t":"follow","match":2})");
    lan_room.set_connected(false);
    lan_poll();
    EXPECT_EQ(seat_followed_match(), 2);
}

}  // namespace

// The room's matches in this process: how the console's settings make one, sitting down and standing up, a
// match's end and its relay's grace, and the console's commands that make and change matches and seats.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_relay_protocol.h"
#include "port/room/port_room.h"
#include "port/room/port_room_console.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/data_folder.h"

namespace {

using room_stage::fake_now;
using room_stage::kDeadlineMs;

// Drives the room's matches inside the test process, on the one shared room that the_room()
// returns. Tests put devices straight into its table, make matches from JSON settings and send
// commands as JSON text through the room's own dispatcher, then read back seats, device states and
// log entries. The clock is a fake one that stands still until a test moves it, and a match's
// timed changes come when the room is polled. Match numbers count up from 1, and several expected
// texts and ids depend on that. The last test goes further and starts the room on a real port,
// with a link to it.
class RoomMatches : public room_stage::RoomStage {
protected:
    // The base sets the room up first, then the fake clock takes over. Expected times such as an
    // ended_at of 100000 rest on that clock reading 100000 at the start.
    void SetUp() override {
        RoomStage::SetUp();
        use_fake_clock();
    }
    // A device as admission leaves it: a page (whose messages the page server stand-in keeps) unless `link`.
    static PortRoomDevice& put_device(uint32_t id, const char* state, bool admin = false) {
        // Indexing creates the entry, or reuses the one with that id. Tests hold several of these
        // references at once, so they count on later insertions not moving a device.
        PortRoomDevice& device = the_room().devices[id];
        device.id              = id;
        // Device 1 gets connection 51, which is how a test tells whom a kept page message went to.
        device.connection      = 50 + static_cast<int32_t>(id);
        device.web             = true;
        device.admin           = admin;
        device.name            = "P" + std::to_string(id);
        // A device with an empty route is refused a seat, so the default must be a route that can
        // play.
        device.route           = "install";
        device.state           = state;
        // Keeps the next id above the highest one placed: after device 8 it is 9, and placing
        // device 2 later leaves it at 9.
        the_room().next_device = std::max(the_room().next_device, id + 1);
        return device;
    }
    // Returns the room's own match, so changes a test makes to it are what the room sees. Text
    // that does not parse is recorded as a failure, but the match is still made.
    static PortRoomMatch& make(const std::string& json) {
        PortJson settings;
        EXPECT_TRUE(json_parse(json, settings)) << json;
        return room_new_match(settings);
    }
    // A message from a device, as the room's loop hands it over.
    static void        send(uint32_t device, const std::string& text) { room_dispatch_message(device, text); }
    // Draws the seats as one letter each, in seat order, so that one comparison covers kinds and
    // seat count together. A kind other than the three named, such as "computer", shows as '?': a
    // computer in seat 2 of a four-player match reads "oo?oxxxx".
    static std::string kinds(const PortRoomMatch& match) {
        std::string out;
        for (const PortRoomSeat& seat : match.seats) {
            out += seat.kind == "player"   ? 'P'
                   : seat.kind == "open"   ? 'o'
                   : seat.kind == "closed" ? 'x'
                                           : '?';
        }
        return out;
    }
    // Keeps the log's order, so back() is the newest entry of that kind. The log is the whole
    // room's, not one match's, so a test with several matches sees all their entries here.
    static std::vector<std::string> entry_texts(const char* kind) {
        std::vector<std::string> texts;
        for (const PortRoomLogEntry& entry : the_room().log) {
            if (entry.kind == kind) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }
};

// The settings members each read as the console gives them, a member of the wrong kind as missing.
TEST_F(RoomMatches, AMatchIsMadeFromTheSettingsWithItsDefaultsAndTheNextNumber) {
    struct Case {
        const char* settings;
        const char* name;
        const char* seats;
        int32_t     key, speed_n, mode_seed;
        bool        rules;
        const char* type;
    };
    // Player counts of 1 and 9 fall outside what is taken and leave all eight seats open, as does
    // the text "3". Fractions are cut toward zero, so 2.9 players make 2 and a speedN of -2.5
    // makes -2, while a modeSeed of 1e12 stops at the largest 32-bit value. A missing, empty or
    // mistyped name becomes "Match" and the number.
    const Case cases[] = {
        {R"({"players":3,"name":"Ridge"})", "Ridge", "oooxxxxx", 65538, 6, 0, false, "melee"},
        {R"({"players":1})", "Match 2", "oooooooo", 65538, 6, 0, false, "melee"},
        {R"({"players":9,"name":""})", "Match 3", "oooooooo", 65538, 6, 0, false, "melee"},
        {R"({"players":"3","name":7,"type":1})", "Match 4", "oooooooo", 65538, 6, 0, false, "melee"},
        {R"({"players":2.9,"key":7.8,"speedN":-2.5,"modeSeed":1e12,"rules":"vantrell","type":"ums"})",
         "Match 5", "ooxxxxxx", 7, -2, 2147483647, true, "ums"},
        {R"({"rules":"classic","key":"9"})", "Match 6", "oooooooo", 65538, 6, 0, false, "melee"},
    };
    // All rows share one room, so the number runs on through the table. Default names such as
    // "Match 4" depend on a row's place: a row put in the middle shifts those after it.
    uint32_t number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Cleared for each row, so that the flag seen below was set by this match and not by the
        // one before.
        the_room().changed   = false;
        PortRoomMatch& match = make(c.settings);
        EXPECT_EQ(match.number, number++);
        EXPECT_EQ(match.state, "lobby");
        EXPECT_EQ(match.name, c.name);
        EXPECT_EQ(kinds(match), c.seats);
        EXPECT_EQ(match.key, c.key);
        EXPECT_EQ(match.speed_n, c.speed_n);
        EXPECT_EQ(match.mode_seed, c.mode_seed);
        EXPECT_EQ(match.rules, c.rules);
        EXPECT_EQ(match.type, c.type);
        EXPECT_EQ(match.speed, "fastest");
        EXPECT_TRUE(the_room().changed);
        // Comparing addresses shows that the lookup gives the room's own match and not a copy.
        EXPECT_EQ(room_match(match.number), &match);
    }
    // A dropped match's number is not given again.
    put_device(1, "joined", true);
    // Match 6 is the newest, so a number worked out from the matches still present would come out
    // as 6 again; the next one has to be 7.
    send(1, R"({"t":"drop","match":6})");
    EXPECT_EQ(room_match(6), nullptr);
    EXPECT_EQ(make("{}").number, 7u);
}

TEST_F(RoomMatches, ASeatIsTakenOnlyWhereItIsOpenAtALobbyAndByADeviceThatCanPlay) {
    PortRoomMatch&  match = make(R"({"players":2})");
    PortRoomMatch&  other = make("{}");
    PortRoomDevice& a     = put_device(1, "joined");
    PortRoomDevice& b     = put_device(2, "joined");
    PortRoomDevice& c     = put_device(3, "joined");
    // A named slot is taken as asked, although seats 0 to 3 are open too.
    EXPECT_TRUE(room_sit(a, other, 4));
    EXPECT_EQ(a.state, "lobby");
    EXPECT_EQ(a.match, 2u);
    // Sitting elsewhere stands the device up first.
    a.ready = true;
    // Slot -1 asks for the first open seat: device 1 gets seat 0 here, and device 2 then gets seat
    // 1.
    EXPECT_TRUE(room_sit(a, match, -1));
    // The seat left behind goes back to open, not closed, so others can take it.
    EXPECT_EQ(kinds(other), "oooooooo");
    EXPECT_EQ(a.match, 1u);
    EXPECT_FALSE(a.ready);
    EXPECT_TRUE(room_sit(b, match, -1));
    EXPECT_EQ(match.seats[1].device, 2u);
    // Seat 5 open beyond the match's two players: slot -1 still finds none.
    match.seats[5].kind = "open";
    EXPECT_FALSE(room_sit(c, match, -1));
    EXPECT_EQ(c.state, "joined");
    struct Case {
        const char* what;
        int32_t     slot;
        const char* device_state;
        const char* route;
        const char* match_state;
    };
    // Seat 5 is the one open seat. The rows that name it differ from a good request in a single
    // point, the device's state, its route or the match's state, so that point is what refuses
    // them.
    const Case refused[] = {
        {"a taken seat", 0, "joined", "install", "lobby"},
        {"a closed seat", 6, "joined", "install", "lobby"},
        {"slot 8", 8, "joined", "install", "lobby"},
        {"slot -2", -2, "joined", "install", "lobby"},
        {"refused", 5, "refused", "install", "lobby"},
        {"no route", 5, "joined", "", "lobby"},
        {"a starting match", 5, "joined", "install", "starting"},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.what);
        // All three values are set on every pass, so nothing is left over from the row before.
        c.state     = k.device_state;
        c.route     = k.route;
        match.state = k.match_state;
        EXPECT_FALSE(room_sit(c, match, k.slot));
        EXPECT_EQ(kinds(match), "PPxxxoxx");
        EXPECT_EQ(c.match, 0u);
    }
    match.state = "lobby";
    c.state     = "joined";
    c.route     = "install";
    // The same device and seat that were refused above are accepted once the three values are good
    // again, which shows the refusals came from the rows.
    EXPECT_TRUE(room_sit(c, match, 5));
    // Leaving the room stands a device up and stops its watching.
    other.watchers = {3, 2};
    // Device 3 was both sitting in seat 5 and on the other match's watcher list. Its seat opens
    // again, and device 2 stays on the list.
    room_device_leaves(c, "");
    EXPECT_EQ(kinds(match), "PPxxxoxx");
    EXPECT_EQ(other.watchers, std::vector<uint32_t>{2});
}

TEST_F(RoomMatches, AnEndKeepsItsFirstResultAndADesertedLiveMatchEndsInTheTick) {
    PortRoomMatch&  lobby = make(R"({"name":"Calm"})");
    PortRoomMatch&  live  = make(R"({"name":"Ridge"})");
    PortRoomDevice& p     = put_device(1, "playing");
    // The device is tied to the match by number alone, without a seat, so the end has to free it
    // through that number.
    p.match               = live.number;
    p.frame               = 40;
    live.state            = "live";
    // A match still in its lobby has nothing to end: its state and result stay, and it adds no
    // entry to the log read below.
    room_end_match(lobby, "the host ended it");
    EXPECT_EQ(lobby.state, "lobby");
    EXPECT_EQ(lobby.result, "");
    room_end_match(live, "the host ended it");
    // The second end comes too late to change anything: the first reason stays, and the log gains
    // no second entry.
    room_end_match(live, "the server stopped");
    EXPECT_EQ(live.state, "ended");
    EXPECT_EQ(live.result, "the host ended it");
    EXPECT_EQ(live.ended_at, 100000u);
    EXPECT_EQ(p.state, "joined");
    EXPECT_EQ(p.match, 0u);
    EXPECT_EQ(p.frame, 0);
    EXPECT_EQ(entry_texts("end"), std::vector<std::string>{"Ridge: the host ended it"});

    // A live match whose relay every player left ends in the tick with no reason, its relay closed.
    PortRoomMatch& deserted     = make(R"({"name":"Fen"})");
    deserted.state              = "live";
    deserted.relay              = relay_create(0x99, "tok", "match 3");
    // No player is in this relay, and this flag is what says that some had been. Without it an
    // empty relay does not end a live match, as the last test's poll shows.
    deserted.relay->joined_once = true;
    room_poll_matches();
    EXPECT_EQ(deserted.state, "ended");
    EXPECT_EQ(deserted.result, "");
    EXPECT_FALSE(deserted.relay.has_value());
    // With no reason to give, the entry reads "Fen ended." in place of the name, a colon and the
    // reason.
    EXPECT_EQ(entry_texts("end").back(), "Fen ended.");

    // A relay still held when its match ends stays through the grace, then closes.
    PortRoomMatch& held = make(R"({"name":"Moor"})");
    held.state          = "starting";
    held.relay          = relay_create(0x9a, "tok", "match 4");
    room_end_match(held, "the host ended it");
    EXPECT_EQ(held.state, "ended");
    // The end does not close a relay that is still there. It notes the time, and later polls
    // measure the grace from it.
    EXPECT_EQ(held.end_grace_from, 100000u);
    // Exactly at the grace the relay still stands; it takes one more millisecond, added below, to
    // close it.
    fake_now() += kRoomEndGraceMs;
    // The players' agreed hashes are kept by frame, a later record replacing an earlier one.
    held.relay->agreed = {{120, {1}}, {120, {2}}, {240, {3}}};
    room_poll_matches();
    EXPECT_TRUE(held.relay.has_value());
    // The poll has taken the relay's records over into the match, so they are there after the
    // relay closes. Of the two for frame 120 the second remains.
    EXPECT_EQ(held.agreed_hashes, (std::map<int32_t, PortRoomHashRecord>{{120, {2}}, {240, {3}}}));
    fake_now() += 1;
    room_poll_matches();
    EXPECT_FALSE(held.relay.has_value());
    // Zero again means that no grace is running.
    EXPECT_EQ(held.end_grace_from, 0u);
}

// A starting match goes live when its game began, back to its lobby when the relay refused a copy of another
// version or 90 s passed, and waits otherwise.
TEST_F(RoomMatches, AStartingMatchGoesLiveOrBackToItsLobbyFromItsRelay) {
    struct Case {
        const char* what;
        const char* name;
        uint32_t    mode;
        const char* refusal;
        uint64_t    waited;
        const char* state;
        const char* result;
        const char* entry;  // the start or end entry, "" for none
    };
    // A closed game mode is the sign that the game began, and it wins over lateness: after 91000
    // ms the match still goes live. The limit must be passed, not just reached, so 90000 ms keeps
    // waiting and 90001 ms gives up. The "on Fen" part is left out when the match itself is called
    // Fen.
    const Case cases[] = {
        {"begun", "Ridge", kModeClosed, "", 0, "live", "", "Ridge started on Fen: P1, P2."},
        {"begun on its own map's name", "Fen", kModeClosed, "", 0, "live", "", "Fen started: P1, P2."},
        {"begun and late", "Ridge", kModeClosed, "", 91000, "live", "", "Ridge started on Fen: P1, P2."},
        {"a copy refused", "Ridge", 0, "Vantrell-v0.7.2 was refused", 0, "lobby",
         "Vantrell-v0.7.2 was refused", "Ridge: Vantrell-v0.7.2 was refused"},
        {"90 s gone", "Ridge", 0, "", 90001, "lobby", "it did not start", "Ridge: it did not start"},
        {"90 s to the millisecond", "Ridge", 0, "", 90000, "starting", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh room for every row makes its match number 1 again and leaves only this row's
        // entries in the log. The clock is set back because the row before moved it.
        room_reset();
        fake_now() = 100000;
        PortRoomMatch& match =
            make(std::string(R"({"map":"/maps/fen.vqm","mapName":"Fen","name":")") + c.name + R"("})");
        ASSERT_TRUE(room_sit(put_device(1, "joined"), match, 0));
        ASSERT_TRUE(room_sit(put_device(2, "joined"), match, 1));
        // The state, start time and relay are set by hand, so no start command or real copy is
        // needed. The relay's mode and refusal are what the poll decides from.
        match.state                 = "starting";
        match.started_at            = fake_now();
        match.relay                 = relay_create(0x51, "tok", "match 1");
        match.relay->game.mode      = c.mode;
        match.relay->refusal_detail = c.refusal;
        // Moved after started_at was taken, so the poll sees exactly this many milliseconds of
        // waiting.
        fake_now() += c.waited;
        room_poll_matches();
        EXPECT_EQ(match.state, c.state);
        EXPECT_EQ(match.result, c.result);
        // The live time is that of the poll that noticed the game, not that of the start, and it
        // stays 0 for a match that did not go live.
        EXPECT_EQ(match.live_at, std::string(c.state) == "live" ? fake_now() : 0u);
        // The row that is still waiting looks among the "end" entries too, and expects none.
        std::vector<std::string> entries = entry_texts(std::string(c.state) == "live" ? "start" : "end");
        EXPECT_EQ(entries, std::string(c.entry).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.entry});
        if (std::string(c.state) == "live") {
            EXPECT_EQ(the_room().log.back().devices, (std::vector<uint32_t>{1, 2}));
        }
        // Back in the lobby, the seats are kept.
        EXPECT_EQ(kinds(match), "PPoooooo");
    }
}

TEST_F(RoomMatches, TheConsolesSlotEndDropPasswordAndStopChangeTheRoomAndNobodyElsesDo) {
    put_device(1, "joined", true);
    PortRoomDevice& player = put_device(2, "joined");
    PortRoomMatch&  match  = make(R"({"players":4})");
    struct Case {
        const char* what;
        const char* message;
        const char* seats;
    };
    // The rows run on one match, each starting from the seats the row before left. Slot 6.7 is
    // read as seat 6. Putting a player on that closed seat leaves the player in seat 2, but race,
    // handicap, team and colour are still stored on seat 6.
    const Case cases[] = {
        {"a player onto an open seat", R"({"t":"slot","match":1,"slot":2,"owner":"player","dev":2})",
         "ooPoxxxx"},
        {"a player onto a closed seat changes only its looks",
         R"({"t":"slot","match":1,"slot":6.7,"owner":"player","dev":2,"race":"skor","handicap":73,"team":2.5,"colour":3})",
         "ooPoxxxx"},
        {"a computer in a player's seat stands the player up",
         R"({"t":"slot","match":1,"slot":2,"owner":"computer","race":"velkar","handicap":120})", "oo?oxxxx"},
        {"slot 8 does nothing", R"({"t":"slot","match":1,"slot":8,"owner":"closed"})", "oo?oxxxx"},
        {"slot -1 does nothing", R"({"t":"slot","match":1,"slot":-1,"owner":"closed"})", "oo?oxxxx"},
        {"no such match", R"({"t":"slot","match":9,"slot":0,"owner":"closed"})", "oo?oxxxx"},
        {"a match number as text is no match", R"({"t":"slot","match":"1","slot":0,"owner":"closed"})",
         "oo?oxxxx"},
        {"closing a seat", R"({"t":"slot","match":1,"slot":0,"owner":"closed"})", "xo?oxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        the_room().changed = false;
        send(1, c.message);
        EXPECT_EQ(kinds(match), c.seats);
        // The flag is set even by the rows that change no seat, such as slot 8 or match 9.
        EXPECT_TRUE(the_room().changed);
    }
    EXPECT_EQ(match.seats[6].race, "skor");
    // The handicap of 73 was brought down to 70, and the 120 given to the computer's seat comes
    // out as 100.
    EXPECT_EQ(match.seats[6].handicap, 70);
    EXPECT_EQ(match.seats[6].team, 2);
    EXPECT_EQ(match.seats[6].colour, 3);
    EXPECT_EQ(match.seats[2].kind, "computer");
    EXPECT_EQ(match.seats[2].race, "velkar");
    EXPECT_EQ(match.seats[2].handicap, 100);
    // The player whose seat the computer took is back among the joined and can sit again.
    EXPECT_EQ(player.state, "joined");

    // The same commands from a player are ignored.
    const std::string password = the_room().password;
    // Device 2 was put in the room without the admin flag, and that is all that sets these
    // messages apart from the console's.
    send(2, R"({"t":"password"})");
    send(2, R"({"t":"end","match":1})");
    send(2, R"({"t":"stop"})");
    send(2, R"({"t":"newmatch"})");
    EXPECT_EQ(the_room().password, password);
    EXPECT_EQ(the_room().matches.size(), 1u);
    EXPECT_FALSE(the_room().stop);

    send(1, R"({"t":"password"})");
    EXPECT_NE(the_room().password, password);
    // Exactly one entry also shows that the player's attempt logged nothing. The new password
    // itself is not in the text.
    EXPECT_EQ(entry_texts("info"), std::vector<std::string>{"The room has a new password."});
    // A live match is not dropped; ended, it is.
    match.state = "live";
    send(1, R"({"t":"drop","match":1})");
    // Asserted, because match refers to the room's own object and is read again below.
    ASSERT_NE(room_match(1), nullptr);
    send(1, R"({"t":"end","match":1})");
    EXPECT_EQ(match.result, "the host ended it");
    send(1, R"({"t":"drop","match":1})");
    // From here on the match is gone from the room, so the reference to it must not be used.
    EXPECT_EQ(room_match(1), nullptr);

    send(1, R"({"t":"stop","when":"after"})");
    // "after" leaves the room running and marks it to stop after the last match; "run" takes that
    // mark back. With "soon" the stop is set at once.
    EXPECT_TRUE(the_room().stop_after_last);
    EXPECT_FALSE(the_room().stop);
    send(1, R"({"t":"run"})");
    EXPECT_FALSE(the_room().stop_after_last);
    send(1, R"({"t":"stop","when":"soon"})");
    EXPECT_TRUE(the_room().stop);
}

// "players" counts only beside "map"; fewer players stand up those in the seats that close.
TEST_F(RoomMatches, TheConsolesMatchSettingsChangeTheMapsPlayersAndStandUpThoseBeyondThem) {
    put_device(1, "joined", true);
    PortRoomMatch& match = make(R"({"players":4})");
    // Slot -1 fills seats in order, so devices 2 to 5 sit in seats 0 to 3. Devices 4 and 5 are
    // therefore the ones who lose their seats when two players remain.
    for (uint32_t id = 2; id <= 5; ++id) {
        ASSERT_TRUE(room_sit(put_device(id, "joined"), match, -1));
    }
    // Set here so that the check after the table can show that a new map clears the old picture.
    match.pic = "/maps/1.png?v=1";
    struct Case {
        const char* what;
        const char* message;
        const char* seats;
        int32_t     players;
    };
    // The order matters: going back to four players opens seats 2 and 3 but does not bring their
    // players back. A count of 4.6 is cut to 4, and the text "8" counts as missing, so the four
    // stay.
    const Case cases[] = {
        {"players without a map", R"({"t":"match","match":1,"players":2})", "PPPPxxxx", 4},
        {"two players on a new map", R"({"t":"match","match":1,"map":"/maps/fen.vqm","players":2})",
         "PPxxxxxx", 2},
        {"back to four", R"({"t":"match","match":1,"map":"/maps/fen.vqm","players":4.6})", "PPooxxxx", 4},
        {"players of the wrong kind", R"({"t":"match","match":1,"map":"/maps/fen.vqm","players":"8"})",
         "PPooxxxx", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        send(1, c.message);
        EXPECT_EQ(kinds(match), c.seats);
        EXPECT_EQ(match.map_players, c.players);
    }
    for (uint32_t id : {4u, 5u}) {
        EXPECT_EQ(the_room().devices[id].state, "joined") << id;
        EXPECT_EQ(the_room().devices[id].match, 0u) << id;
    }
    EXPECT_EQ(match.pic, "");
    send(
        1,
        R"({"t":"match","match":1,"mapName":"Fen","type":"ums","speed":"fast","key":9.9,"speedN":3,)"
        R"("rules":"vantrell","mode":"koth","modeName":"King","modeSettings":"{}","modeSeed":5,"name":"Fen"})");
    EXPECT_EQ(match.map_name, "");  // only beside "map"
    EXPECT_EQ(match.type, "ums");
    EXPECT_EQ(match.speed, "fast");
    EXPECT_EQ(match.key, 9);
    EXPECT_EQ(match.speed_n, 3);
    EXPECT_TRUE(match.rules);
    // Joined into one string, the three members are checked for value and for not being swapped.
    EXPECT_EQ(match.mode + match.mode_name + match.mode_settings, "kothKing{}");
    EXPECT_EQ(match.mode_seed, 5);
    EXPECT_EQ(match.name, "Fen");
    // "classic" turns the rules flag off again, while a key given as text is passed over and
    // leaves the 9.
    send(1, R"({"t":"match","match":1,"rules":"classic","key":"1"})");
    EXPECT_FALSE(match.rules);
    EXPECT_EQ(match.key, 9);
}

TEST_F(RoomMatches, ANewMatchToPlaySeatsTheConsoleFirstThenTheJoinedAndAnswersMade) {
    put_device(1, "joined", true);
    for (uint32_t id = 2; id <= 5; ++id) {
        put_device(id, "joined");
    }
    put_device(6, "refused");
    // This device is still in the table but marked as gone.
    put_device(7, "joined").gone = true;
    PortRoomDevice& seated       = put_device(8, "lobby");
    PortRoomMatch&  first        = make(R"({"players":2})");
    ASSERT_TRUE(room_sit(seated, first, 0));
    // Four seats for five joined devices besides the console: ids 1 to 4 sit in that order, and
    // device 5 stays joined without a seat.
    send(1, R"({"t":"newmatch","play":true,"players":4})");
    const PortRoomMatch* match = room_match(2);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(kinds(*match), "PPPPxxxx");
    const uint32_t expected[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(match->seats[i].device, expected[i]) << i;
    }
    EXPECT_EQ(the_room().devices[5].state, "joined");
    // Device 8 already has a seat in the first match and is not moved to the new one.
    EXPECT_EQ(the_room().devices[8].match, 1u);
    const auto& sent = web_sent_texts();
    ASSERT_FALSE(sent.empty());
    // The answer goes to connection 51, which is device 1, the sender.
    EXPECT_EQ(sent.back(), std::make_pair(int32_t{51}, std::string(R"({"t":"made","match":2})")));
}

// A player admitted over a link while a match has an open seat is seated at it.
TEST_F(RoomMatches, AnAdmittedPlayerIsOfferedTheFirstMatchWithAnOpenSeat) {
    // A result of -1 means the room is up; with anything else there is nothing to connect to.
    ASSERT_EQ(room_start(), -1);
    the_room().password = "pw";
    PortRoomMatch& full = make(R"({"players":2})");
    // With one seat closed and one held by a computer, match 1 has nothing open, so the offer must
    // pass on to match 2.
    full.seats[0].kind  = "closed";
    full.seats[1].kind  = "computer";
    make(R"({"players":3})");
    const int32_t link = net_connect(lan_test::loopback(), port_, 2000);
    ASSERT_GE(link, 0);
    const std::string hello =
        R"({"t":"hello","name":"Ana","machine":"hearth","version":"Vantrell-v0.7.3-beta","sim":24,"password":"pw"})";
    net_send_frame(link, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    // The room runs in this same thread, so nothing is read or answered unless room_pass is
    // called. Waiting for a state that is not empty means waiting until the hello was dealt with,
    // not just until a device is listed.
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            return !the_room().devices.empty() && !the_room().devices.begin()->second.state.empty();
        },
        kDeadlineMs));
    const PortRoomDevice& ana = the_room().devices.begin()->second;
    EXPECT_EQ(ana.state, "lobby");
    EXPECT_EQ(ana.match, 2u);
    EXPECT_EQ(room_match(2)->seats[0].device, ana.id);

    // Her match plays: a copy the relay lost is told why, and an end is told once, however often it ends.
    PortRoomMatch& match                     = *room_match(2);
    match.state                              = "live";
    match.relay                              = relay_create(0x77, "tok", "match 2");
    the_room().devices.begin()->second.state = "playing";
    // The relay lost her copy while the room did not: her copy is told to leave the match.
    match.relay->dropped_names = {"Ana"};
    room_poll_matches();
    // Losing one copy does not end the match for the others.
    EXPECT_EQ(match.state, "live");
    room_end_match(match, "the host ended it");
    room_end_match(match, "the host ended it");
    // A mark sent behind the ends: what came before it is all the ends sent.
    room_device_send(the_room().devices.begin()->second, R"({"t":"mark"})");
    std::vector<std::string> heard;
    // Frames are gathered over as many passes as it takes, and the mark, sent last on the same
    // link, tells that every earlier message has come.
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            room_pass();
            lan_test::Frame f;
            while (net_read_frame(link, f.type, f.payload)) {
                heard.emplace_back(f.payload.begin(), f.payload.end());
            }
            return !heard.empty() && heard.back() == R"({"t":"mark"})";
        },
        kDeadlineMs));
    // Whole texts are compared, so the end with the reason "lost" and the plain end are counted
    // apart, one of each.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string(R"({"t":"end","match":2,"why":"lost"})")),
              1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string(R"({"t":"end","match":2})")), 1)
        << heard.size();
    EXPECT_EQ(the_room().devices.begin()->second.state, "joined");
    net_close(link);
}

}  // namespace

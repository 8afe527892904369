// The host console's floor and the Watch and End pair over a fake seat fed recorded room states: which
// cards show and in what order, three to a row, the cards' texts and colours, the idle people's chips, and
// what a click or the End question's answer sends the room.
#include "port/front/port_front_lan_floor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_front_lan_watchend.h"
#include "tests/port/front/lan_console_stage.h"

namespace {

using test_support::drawn;
using test_support::drew;
using test_support::lan_room;
using test_support::lan_seat;

// Handed to frames_.key just as the letters 'E' and 'C' are, so one int32_t field can hold either
// sort of answer.
constexpr int32_t kEscape = 27;
constexpr int32_t kEnter  = 13;

// The console's own device, two players (Bob slow), one in a lobby and one idle.
const std::string kDevices = R"("devices":[
    {"id":1,"name":"Host","admin":true,"state":"joined","rtt":0},
    {"id":2,"name":"Ann","state":"playing","rtt":60,"kind":"linux","route":"install","machine":"ann-box"},
    {"id":3,"name":"Bob","state":"playing","rtt":61,"kind":"windows","route":"install","machine":"bob-box"},
    {"id":4,"name":"Cy","state":"lobby","rtt":5,"machine":"cy-box"},
    {"id":5,"name":"Dee","state":"joined","rtt":5,"machine":"dee-box"}])";

// The matches go in as raw JSON text: the caller joins several with commas, and an empty string
// gives an empty list. The device list is the same in each state built here, so a seat with dev 9
// belongs to a player the room no longer lists.
std::string room(const std::string& matches) {
    return "{\"name\":\"Den\"," + kDevices + ",\"matches\":[" + matches + "]}";
}
// Names and races are pasted in unescaped, so they must hold no quotes or backslashes. Computer
// and open seats pass dev 0, which matches no id in kDevices. An empty race is still written out,
// and the floor is expected to draw it as "Random".
std::string seat(const char* owner, const char* name, int dev, const char* race = "") {
    return std::string("{\"owner\":\"") + owner + "\",\"name\":\"" + name +
           "\",\"dev\":" + std::to_string(dev) + ",\"race\":\"" + race + "\"}";
}
// The text in more lands just before the closing brace, so it must begin with its own comma, as in
// ,"frame":17310. The map is fixed, which is why the expected detail lines start with "Two
// Rivers".
std::string match(int id, const char* name, const char* state, const std::string& seats,
                  const std::string& more = "") {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name + "\",\"state\":\"" + state +
           "\",\"mapName\":\"Two Rivers\",\"seats\":[" + seats + "]" + more + "}";
}
// Ann's 60 ms and Bob's 61 ms lie either side of the limit the floor cases test, so a live match
// with this pair waits on Bob. Bob's empty race gives the "Random" text.
const std::string kAnnBob = seat("player", "Ann", 2, "ember") + "," + seat("player", "Bob", 3, "");

// One laid-out element: its name and, where the name repeats, its place among those of that name
// counted from 0.
struct Shown {
    const char* name;
    uint32_t    index;
};
// One room state and what its frame must hold. The texts in drawn and absent are compared whole,
// so "VS" in absent does not rule out a longer text that contains it. The last two members have
// defaults, which lets a case end after hidden.
struct FloorCase {
    const char*              name;
    std::string              room;
    std::vector<std::string> drawn;
    std::vector<std::string> absent;
    std::vector<Shown>       shown;
    std::vector<Shown>       hidden;
    // A text and the colour it is drawn in (0: not checked).
    std::string colouredText = {};
    // Compared when colouredText is filled; a case that ends after hidden has no colour checked.
    uint32_t    colour       = 0;
};

// Adds nothing of its own: show, sent_of and frames_ are inherited from the stage, and the class
// gives these tests their suite name.
class LanFloor : public test_support::ConsoleStage {};

TEST_F(LanFloor, TheFloorShowsEachMatchsCardAsItsStateAndRoomSay) {
    // Five taken seats and a sixth that is open. The open one is not counted: four cards are drawn
    // and 5 - 4 leaves "and 1 more", where counting it would read 2 more.
    const std::string five = kAnnBob + "," + seat("computer", "", 0) + "," + seat("computer", "", 0) + "," +
                             seat("computer", "", 0) + "," + seat("open", "", 0);
    // Some cases work in pairs to fix a limit. Ann alone at 60 ms leaves the match unhindered and
    // muted; adding Bob at 61 ms turns the line amber with his name, so the limit is passed above
    // 60. While a match is starting, the slow player changes the colour but not the words. For the
    // checks, a hashes object without agreed counts as 0, while no hashes object at all draws no
    // such text, and an ended match leaves it out even with 4 agreed.
    const std::vector<FloorCase> cases = {
        {"no matches: one row with the new-match card only",
         room(""),
         {"+ New Match", "The map, then the seats: Skirmish’s set-up, with the room’s players. Hotkey: N"},
         {"VS"},
         {{"lnnewmatch", 0}, {"lnfloorrow", 0}},
         {{"lnfloorrow", 1}, {"lntable", 0}}},
        {"a lobby match disables New Match and offers Open Lobby",
         room(match(4, "Dusk", "lobby", kAnnBob)),
         {"A match is being set up: open its lobby to start it.", "Two Rivers · in the lobby", "Ann",
          "Ember"},
         {"VS", "Nobody watching"},
         {{"lnopenlobby", 0}, {"lnseat", 0}, {"lnseat", 1}},
         {{"lnwatch", 0}, {"lnclear", 0}}},
        {"a match of an unknown state is not shown",
         room(match(1, "Odd", "paused", kAnnBob)),
         {"+ New Match"},
         {"Odd"},
         {{"lnnewmatch", 0}},
         {{"lntable", 0}}},
        {"two seats of a live match stand either side of VS",
         room(match(2, "Eve", "live", kAnnBob, R"(,"frame":17310,"speedN":6)")),
         {"VS", "Nobody watching", "Two Rivers · 12:07 · waits on Bob", "Random"},
         {},
         {{"lnwatch", 0}, {"lnend", 0}, {"lnseat", 0}, {"lnseat", 1}},
         {{"lnopenlobby", 0}}},
        {"five seats show four cards and one more",
         room(match(3, "Many", "starting", five)),
         {"and 1 more", "Runs in every seat’s game"},
         {"VS"},
         {{"lnseat", 3}},
         {{"lnseat", 4}}},
        {"an ended match shows its line-up and Clear only",
         room(match(5, "Old", "ended", kAnnBob + "," + seat("computer", "", 0),
                    R"(,"result":"the host ended it","hashes":{"agreed":4})")),
         {"Ann, Bob, a computer", "Two Rivers · ended: the host ended it"},
         {"Nobody watching", "4 checks, every seat agreed", "Ember"},
         {{"lnclear", 0}},
         {{"lnseat", 0}, {"lnwatch", 0}, {"lnend", 0}},
         "Ann, Bob, a computer",
         kLanLightBlueRgb},
        {"a player whose device left is gone from the room",
         room(match(6, "Gone", "live", seat("player", "Zed", 9) + "," + seat("player", "Ann", 2))),
         {"Gone from the room", "Zed"},
         {},
         {{"lnseat", 0}},
         {}},
        {"at 60 ms nobody holds the match back",
         room(match(7, "Calm", "live", seat("player", "Ann", 2), R"(,"frame":17310,"speedN":6)")),
         {"Two Rivers · 12:07 · nobody holds it back"},
         {},
         {},
         {},
         "Two Rivers · 12:07 · nobody holds it back",
         kLanMutedRgb},
        {"at 61 ms the line turns amber and names the device",
         room(match(8, "Slow", "live", kAnnBob, R"(,"frame":17310,"speedN":6)")),
         {},
         {},
         {},
         {},
         "Two Rivers · 12:07 · waits on Bob",
         kLanAmberRgb},
        {"a starting match with a slow player is amber but starting",
         room(match(9, "Soon", "starting", kAnnBob)),
         {},
         {},
         {},
         {},
         "Two Rivers · starting",
         kLanAmberRgb},
        {"hashes without agreed read 0 checks, every seat agreed",
         room(match(10, "Sums", "live", kAnnBob, R"(,"hashes":{"differed":0})")),
         {"0 checks, every seat agreed"},
         {},
         {},
         {},
         "0 checks, every seat agreed",
         kLanLightBlueRgb},
        {"differing hashes read red",
         room(match(11, "Odd", "live", kAnnBob, R"(,"hashes":{"agreed":3,"differed":1})")),
         {"The seats’ games differ"},
         {"3 checks, every seat agreed"},
         {},
         {},
         "The seats’ games differ",
         kLanRedRgb},
        {"no hashes, no agreement text",
         room(match(12, "Plain", "live", kAnnBob, R"(,"watchers":[5,4])")),
         {"2 people watching"},
         {"0 checks, every seat agreed"},
         {},
         {}},
        {"the chips leave out the lobby's devices and the admin",
         room(""),
         {"Dee"},
         {"Cy", "Host"},
         {{"lnchip", 0}},
         {{"lnchip", 1}}},
    };
    for (const FloorCase& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.room);
        // Fatal on purpose: with no floor laid out, the absent and hidden checks below would pass
        // without testing anything. A failure here ends the whole test, so the cases after it do
        // not run.
        ASSERT_TRUE(frames_.shown("lnfloor"));
        for (const std::string& text : c.drawn) {
            EXPECT_TRUE(drew(text)) << text;
        }
        for (const std::string& text : c.absent) {
            EXPECT_FALSE(drew(text)) << text;
        }
        for (const Shown& s : c.shown) {
            EXPECT_TRUE(frames_.shown(s.name, s.index)) << s.name << " " << s.index;
        }
        for (const Shown& s : c.hidden) {
            EXPECT_FALSE(frames_.shown(s.name, s.index)) << s.name << " " << s.index;
        }
        // drawn gives rgb 0 for a text the frame lacks, so a missing text fails against any colour
        // but black. That is how the cases with an empty drawn list still prove that their line
        // appears.
        if (!c.colouredText.empty()) {
            EXPECT_EQ(drawn(c.colouredText).rgb, c.colour) << c.colouredText;
        }
    }
}

// The footer counts the checks every seat agreed in the count's own number: one check, otherwise checks.
TEST_F(LanFloor, TheAgreedChecksReadInTheCountsNumber) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0 checks, every seat agreed"},
        {1, "1 check, every seat agreed"},
        {2, "2 checks, every seat agreed"},
    };
    for (const auto& [agreed, text] : cases) {
        SCOPED_TRACE(text);
        show(room(match(13, "Count", "live", kAnnBob,
                        R"(,"hashes":{"agreed":)" + std::to_string(agreed) + R"(,"differed":0})")));
        EXPECT_TRUE(drew(text));
        EXPECT_EQ(drawn(text).rgb, kLanLightBlueRgb);
    }
    // The same count with no differed member: here the plural wording must not appear for a single
    // check.
    show(room(match(14, "One", "live", kAnnBob, R"(,"hashes":{"agreed":1})")));
    EXPECT_FALSE(drew("1 checks, every seat agreed"));
}

// Three to a row, the places after the matches' holding the new-match card: the rows are (n + 1) / 3 rounded
// up, and the groups come live and starting, then lobby, then ended, each in the room's order.
TEST_F(LanFloor, TheCardsStandThreeToARowInTheirGroupsOrder) {
    // The states are listed in the room's order and the ids are numbered from 1 in that order, so
    // each entry of order names a position in states.
    struct RowCase {
        std::vector<const char*> states;
        size_t                   rows;
        std::vector<int>         order;  // the matches' ids by place
    };
    // In the fourth case ids 1, 3 and 4 are live or starting and 2 and 5 ended, giving 1, 3, 4, 2,
    // 5; five matches and the new-match card fill (5 + 1) / 3 = 2 rows. In the last, six matches
    // make 7 cards, so the new-match card stands alone in a third row.
    const std::vector<RowCase> cases = {
        {{}, 1, {}},
        {{"ended", "live"}, 1, {2, 1}},
        {{"ended", "lobby", "starting"}, 2, {3, 2, 1}},
        {{"live", "ended", "live", "starting", "ended"}, 2, {1, 3, 4, 2, 5}},
        {{"ended", "ended", "live", "live", "lobby", "live"}, 3, {3, 4, 6, 5, 1, 2}},
    };
    for (const RowCase& c : cases) {
        std::string matches;
        for (size_t i = 0; i < c.states.size(); ++i) {
            matches += (i ? "," : "") + match(static_cast<int>(i + 1), "M", c.states[i], "");
        }
        SCOPED_TRACE(matches);
        show(room(matches));
        // Rows count from 0: the last expected one must exist and the next must not, which
        // together prove the exact number. The subtraction cannot wrap, since even an empty room
        // has one row.
        EXPECT_TRUE(frames_.shown("lnfloorrow", static_cast<uint32_t>(c.rows - 1)));
        EXPECT_FALSE(frames_.shown("lnfloorrow", static_cast<uint32_t>(c.rows)));
        std::vector<int> order;
        // Reads the order from the floor's own list, apart from the boxes checked below. A match
        // without an id would show up as 0, which no expected order holds.
        for (const PortJson* m : lan_floor_matches()) {
            order.push_back(json_int32_or(json_member(*m, "id"), 0));
        }
        EXPECT_EQ(order, c.order);
        // Each card sits in the row of its place and the new-match card in the last place's.
        const float first_row = frames_.box("lnfloorrow", 0).y;
        // Whole-number division maps places 0 to 2 to row 0 and 3 to 5 to row 1. Equal y values
        // mean that a card starts exactly at its row's top edge.
        for (size_t p = 0; p < c.order.size(); ++p) {
            const PortLayoutBox row  = frames_.box("lnfloorrow", static_cast<uint32_t>(p / 3));
            const PortLayoutBox card = frames_.box("lntable", static_cast<uint32_t>(p));
            EXPECT_EQ(card.y, row.y) << p;
            EXPECT_GE(card.y, first_row);
        }
        // The new-match card takes place n after n matches, and n / 3 is the last row: with 3
        // matches it is place 3, which opens row 1.
        EXPECT_EQ(frames_.box("lnnewmatch").y,
                  frames_.box("lnfloorrow", static_cast<uint32_t>(c.rows - 1)).y);
        // The y checks cannot tell left from right, so the first two cards, both in row 0, are
        // compared by x as well.
        if (c.order.size() >= 2) {
            EXPECT_LT(frames_.box("lntable", 0).x, frames_.box("lntable", 1).x);
        }
    }
}

TEST_F(LanFloor, ACardsClicksSendTheRoomItsRequestOrOpenWhatTheyShow) {
    // New Match asks the room and opens the match view with no match yet.
    show(room(""));
    frames_.click("lnnewmatch");
    // The whole list is compared, so a second request or an extra member in the message would fail
    // too.
    EXPECT_EQ(sent_of("newmatch"), std::vector<std::string>{R"({"t":"newmatch","play":true})"});
    EXPECT_EQ(lan_screen().view, kLanMatchLobby);
    EXPECT_EQ(lan_screen().shownMatch, 0);

    // A disabled New Match sends nothing.
    lan_show_console();
    show(room(match(4, "Dusk", "lobby", kAnnBob)));
    // The request from the first click is still on record and would make the emptiness check below
    // fail.
    lan_room.sent().clear();
    frames_.click("lnnewmatch");
    EXPECT_TRUE(sent_of("newmatch").empty());
    EXPECT_EQ(lan_screen().view, kLanConsole);
    // Open Lobby opens that match's view.
    frames_.click("lnopenlobby", 0);
    EXPECT_EQ(lan_screen().view, kLanMatchLobby);
    // This is the match's id, 4, although its card was clicked by place 0.
    EXPECT_EQ(lan_screen().shownMatch, 4);

    // Clear drops the ended match by its number; the card stays until the room's next state.
    lan_show_console();
    // The live match takes place 0 and the ended one place 1. The click therefore goes by index 1,
    // while the request must carry the id 17.
    show(room(match(2, "Eve", "live", kAnnBob) + "," + match(17, "Old", "ended", kAnnBob)));
    frames_.click("lnclear", 1);
    EXPECT_EQ(sent_of("drop"), std::vector<std::string>{R"({"t":"drop","match":17})"});
    EXPECT_TRUE(frames_.shown("lntable", 1));

    // A seat card with a device opens its card; one whose device left does nothing.
    show(room(match(6, "Gone", "live", seat("player", "Zed", 9) + "," + seat("player", "Bob", 3))));
    frames_.click("lnseat", 0);
    EXPECT_EQ(lan_console_card_device(), 0);
    frames_.click("lnseat", 1);
    EXPECT_EQ(lan_console_card_device(), 3);
    // Puts Bob's card away and runs frames without it before the chip is clicked.
    lan_console_card_device() = 0;
    frames_.frame();
    frames_.frame();
    // Dee, device 5, has the one chip: Host is the admin, Ann and Bob are playing and Cy is in a
    // lobby.
    frames_.click("lnchip", 0);
    EXPECT_EQ(lan_console_card_device(), 5);
}

// Works on the match records without drawing a frame, so it has no stage and must start and put
// away the screen itself.
TEST(LanFloorRecords, TheSlowestPlayerIsTheLongestRoundTripTiesKeepingTheEarlierSeat) {
    test_support::start_lan_screen();
    // An rtt of -1 goes with no device at all, which keeps it apart from a listed device that
    // reports no rtt and reads 0.
    struct SlowCase {
        const char* name;
        std::string seats;
        const char* device;  // nullptr: none
        double      rtt;
    };
    const std::vector<SlowCase> cases = {
        {"no seats", "", nullptr, -1},
        {"computers and gone players only", seat("computer", "", 0) + "," + seat("player", "Zed", 9), nullptr,
         -1},
        {"the slower of two", kAnnBob, "Bob", 61},
        {"a tie keeps the earlier seat", seat("player", "Ann", 2) + "," + seat("player", "Ann too", 6), "Ann",
         60},
        {"a device without rtt reads 0", seat("player", "Dee", 7), "Dee", 0},
    };
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These devices replace the usual ones: "Ann too" ties with Ann at 60 ms, Dee has no rtt,
        // and device 9 is again missing, so Zed counts as gone.
        lan_room.set_state(test_support::room_json(
            R"({"devices":[{"id":2,"name":"Ann","rtt":60},{"id":3,"name":"Bob","rtt":61},
                {"id":6,"name":"Ann too","rtt":60},{"id":7,"name":"Dee"}]})"));
        const PortJson         m    = test_support::room_json(match(1, "M", "live", c.seats));
        const LanSlowestPlayer slow = lan_match_slowest_player(m);
        EXPECT_EQ(slow.rtt, c.rtt);
        if (c.device == nullptr) {
            EXPECT_EQ(slow.device, nullptr);
        } else {
            // Fatal because the next line reads the name through this pointer.
            ASSERT_NE(slow.device, nullptr);
            EXPECT_EQ(json_string_or(json_member(*slow.device, "name"), ""), c.device);
        }
    }
    // The seat list keeps only players and computers, in seat order.
    const PortJson m =
        test_support::room_json(match(1, "M", "live",
                                      seat("open", "", 0) + "," + seat("computer", "", 0) + "," +
                                          seat("closed", "", 0) + "," + seat("player", "Ann", 2)));
    // The entries are indices into the match's full seats array, not a fresh count: the open seat
    // 0 and closed seat 2 are skipped, leaving 1 and 3.
    EXPECT_EQ(lan_match_seat_list(m), (std::vector<int32_t>{1, 3}));
    test_support::put_away_lan_screen();
}

class LanWatchEnd : public test_support::ConsoleStage {};

TEST_F(LanWatchEnd, WatchIsEnabledOnlyForALiveMatchWithNoRequestWaitingAndSaysWhy) {
    struct TipCase {
        const char* name;
        const char* state;
        bool        asked;
        const char* delay;
        std::string tip;
    };
    const std::vector<TipCase> cases = {
        {"a starting match", "starting", false, "10 s", "Only a match being played can be watched."},
        {"a request unanswered", "live", true, "10 s", "A match is on its way."},
        {"the start delay", "live", false, "10 s",
         "From this machine, 10 s behind the players, with the replay player’s camera."},
        {"a delay of a minute", "live", false, "1 min",
         "From this machine, 1 min behind the players, with the replay player’s camera."},
    };
    for (const TipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before show, so that the frames hovered and clicked below are built with the request
        // already waiting or not.
        lan_watch_record().state  = c.asked ? kLanWatchAsked : kLanWatchNone;
        lan_room_settings().delay = c.delay;
        show(room(match(2, "Eve", c.state, kAnnBob) + "," + match(3, "Fen", c.state, kAnnBob)));
        // Both cards must give the same tip: a request that is waiting blocks Watch on every live
        // match, not just on one card.
        for (uint32_t card = 0; card < 2; ++card) {
            hover("lnwatch", card);
            EXPECT_EQ(frames_.tip.title, "Watch this match");
            EXPECT_EQ(frames_.tip.text, c.tip) << card;
        }
        lan_room.sent().clear();
        frames_.click("lnwatch", 1);
        // Both conditions must hold for a request to go out: the starting case fails the first and
        // the unanswered request the second.
        const bool may = std::string(c.state) == "live" && !c.asked;
        EXPECT_EQ(sent_of("watch").size(), may ? 1u : 0u);
        // Leaves no request waiting after the last case, when no further round would set the
        // record again.
        lan_watch_record().state = kLanWatchNone;
    }
}

TEST_F(LanWatchEnd, EndAsksAndOnlyEndTheMatchSendsTheMatchsNumber) {
    struct AnswerCase {
        const char* name;
        int32_t     key;  // 0: a click beside the box
        bool        sent;
    };
    const std::vector<AnswerCase> cases = {
        {"E ends", 'E', true},
        {"Enter ends", kEnter, true},
        {"C cancels", 'C', false},
        {"Escape dismisses", kEscape, false},
        {"the scrim dismisses", 0, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Live and starting matches share a group in the room's order, so Fen stands at place 1
        // with id 21. The differing numbers show that the question and the request use the id.
        show(room(match(2, "Eve", "live", kAnnBob) + "," + match(21, "Fen", "starting", kAnnBob)));
        lan_room.sent().clear();
        frames_.click("lnend", 1);
        // Fatal because the answers below mean something only while the question is open.
        ASSERT_TRUE(lan_screen().askOpen);
        EXPECT_EQ(lan_screen().askId, "end:21");
        EXPECT_EQ(lan_screen().askTitle, "End Fen?");
        frames_.frame();
        if (c.key != 0) {
            frames_.key(c.key);
        } else {
            // A point near the frame's top left corner, clear of the question's box, so the click
            // lands on the scrim.
            frames_.click_at(4, 4);
        }
        frames_.frame();
        EXPECT_FALSE(lan_screen().askOpen);
        // Ending sends exactly one request and each way of declining sends none, though the
        // question closes in all five cases.
        EXPECT_EQ(sent_of("end"), c.sent ? std::vector<std::string>{R"({"t":"end","match":21})"}
                                         : std::vector<std::string>{});
    }
}

TEST_F(LanWatchEnd, AnEndAnsweredAfterTheMatchWentSendsNothingAndAMissingIdIsZero) {
    // A match without an id is asked about, and ended, as number 0.
    show(room(R"({"name":"Anon","state":"live","seats":[]})"));
    frames_.click("lnend", 0);
    EXPECT_EQ(lan_screen().askId, "end:0");
    frames_.key('E');
    frames_.frame();
    EXPECT_EQ(sent_of("end"), std::vector<std::string>{R"({"t":"end","match":0})"});

    // The match ends, or is dropped, while the question is open: the late answer sends nothing.
    for (const std::string& later : {room(match(2, "Eve", "ended", kAnnBob)), room("")}) {
        SCOPED_TRACE(later);
        // Takes the earlier request off the record, both the one for match 0 and anything from the
        // round before, so that the check at the end speaks for this answer alone.
        lan_room.sent().clear();
        show(room(match(2, "Eve", "live", kAnnBob)));
        frames_.click("lnend", 0);
        ASSERT_TRUE(lan_screen().askOpen);
        // The state changes underneath the open question, and a frame runs before the key so that
        // the answer meets the new state.
        lan_room.set_state(test_support::room_json(later));
        frames_.frame();
        frames_.key('E');
        frames_.frame();
        // The late answer still closes the question, even though nothing is sent.
        EXPECT_FALSE(lan_screen().askOpen);
        EXPECT_TRUE(sent_of("end").empty());
    }
    // A tag of no number is no question of this pair's.
    lan_answer_end_match("end:");
    lan_answer_end_match("end:2x");
    EXPECT_TRUE(sent_of("end").empty());
}

}  // namespace

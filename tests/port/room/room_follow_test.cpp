// The room's pass over its seat processes on the room's own records, with the test's clock and fighting:
// a seat that watches a match is told to follow it until its copy watches, waits for a match not begun
// and ends with its match; the Big Screen stays where the fighting is and goes to the newest live match
// when nowhere fights.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/room/port_room.h"
#include "port/room/port_room_follow.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/installed_program.h"

namespace {

using test_support::read_text;

constexpr int32_t kNone = -1;

// One pass of the table: the clock moved to `at` ms after the start, the room changed, the pass made, and
// what the seat shows then (its followMatch) and when it was last told (ms after the start, kNone: never).
struct Step {
    uint64_t                                  at;
    std::function<void(PortRoomDevice& copy)> change;
    int32_t                                   shown;
    int64_t                                   told_at;
};

struct Case {
    const char*       name;
    int32_t           watch;  // the seat's watchMatch
    std::vector<Step> steps;
    const char*       logged     = nullptr;  // a line the room's log has once after the last step
    const char*       page_state = nullptr;  // the page's state after the last step
};

class RoomFollow : public room_stage::RoomStage {
protected:
    static PortRoomMatch& live(uint32_t number, std::string state = "live") {
        PortRoomMatch& match = the_room().matches[number];
        match.number         = number;
        match.state          = std::move(state);
        return match;
    }
    // The match fought this many ms before now, with that score.
    static void fights(uint32_t number, uint64_t ago, float score) {
        the_room().matches[number].last_fighting  = room_stage::fake_now() - ago;
        the_room().matches[number].fighting_score = score;
    }
    std::string log() const { return read_text(data_ / "vantrell_lan.log"); }
};

TEST_F(RoomFollow, SeatsFollowTheirMatchAndTheBigScreenTheFighting) {
    const auto watching = [](PortRoomDevice& copy) { copy.state = "watching"; };
    const Case cases[]  = {
         {"a follow the copy does not act on goes again only after 10 s",
          2,
          {{0, [](PortRoomDevice&) { live(2); }, 2, 0},
           {10000, nullptr, 2, 0},
           {10001, nullptr, 2, 10001},
           {20001, nullptr, 2, 10001},
           {20002, watching, 2, 10001},
           {60000, nullptr, 2, 10001}}},
         {"a seat waits for match 4 without a follow until it starts, and ends with it",
          4,
          {{0, nullptr, 0, kNone},
           {1000, [](PortRoomDevice&) { live(4, "lobby"); }, 0, kNone},
           {2000, [](PortRoomDevice&) { live(4, "starting"); }, 4, 2000},
           {3000, watching, 4, 2000},
           {4000, [](PortRoomDevice&) { live(4, "ended"); }, 4, 2000},
           // The copy's result brings it back; the seat then knows its match is over.
           {5000, [](PortRoomDevice& copy) { copy.state = "stream"; }, 0, kNone}},
          "room: Dana has watched match 4 to its end\n",
          "joined"},
         {"with two live matches and no fighting the Big Screen shows the newest",
          -1,
          {{0,
            [](PortRoomDevice&) {
               live(1);
               live(2);
               live(3, "starting");
           },
            2, 0}}},
         {"a Big Screen with no live match shows nothing and waits",
          -1,
          {{0, [](PortRoomDevice&) { live(1, "lobby"); }, 0, kNone},
           {30000, [](PortRoomDevice&) { live(1); }, 1, 30000}}},
         {"a match that keeps fighting keeps the Big Screen, however hot another is",
          -1,
          {{0,
            [](PortRoomDevice&) {
               live(1);
               live(2);
               fights(1, 100, 5);
           },
            1, 0},
           {1, watching, 1, 0},
           {40000,
            [](PortRoomDevice&) {
               fights(1, 19000, 5);
               fights(2, 10, 90);
           },
            1, 0},
           {90000,
            [](PortRoomDevice&) {
               fights(1, 20000, 1);
               fights(2, 10, 90);
           },
            1, 0}}},
         {"a quiet match is left for a fighting one, never within 30 s of the last switch",
          -1,
          {{0,
            [](PortRoomDevice&) {
               live(1);
               live(2);
           },
            2, 0},
           {1, watching, 2, 0},
           {25000, [](PortRoomDevice&) { fights(1, 0, 3); }, 2, 0},
           {30000, [](PortRoomDevice&) { fights(1, 0, 3); }, 2, 0},
           {30001, [](PortRoomDevice&) { fights(1, 0, 3); }, 1, 30001},
           // Match 2 now fights harder, but the switch is fresh and match 1 not quiet.
           {50000,
            [](PortRoomDevice&) {
               fights(1, 21000, 3);
               fights(2, 0, 9);
           },
            1, 30001},
           {60002,
            [](PortRoomDevice&) {
               fights(1, 21000, 3);
               fights(2, 0, 9);
           },
            2, 60002}},
          "room: the Big Screen goes from match 2 to match 1, where the fighting is\n"},
         {"among fighting matches the Big Screen takes the highest score, the lower number on a tie",
          -1,
          {{0,
            [](PortRoomDevice&) {
               live(1);
               live(2);
               live(3);
               fights(1, 4999, 4);
               fights(2, 100, 7);
               fights(3, 100, 7);
           },
            2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room_reset();
        web_reset(true);
        use_fake_clock();
        const uint64_t  start = room_stage::fake_now();
        PortRoomDevice& page  = room_make_device(5, true, 0);
        page.name             = "Dana";
        page.state            = "watching";
        page.match            = c.watch > 0 ? static_cast<uint32_t>(c.watch) : 0;
        PortRoomDevice& copy  = room_make_device(-1, false, 0);
        copy.state            = "stream";
        copy.stream_seat      = true;
        PortSeatProcess record;
        // A tab game: a record that runs without a process of its own; a hidden seat's is the same pass.
        record.tab        = true;
        record.active     = true;
        record.name       = "Dana";
        record.pageDevice = static_cast<int32_t>(page.id);
        record.seatDevice = static_cast<int32_t>(copy.id);
        record.lastTabAt  = start;
        record.watchMatch = c.watch;
        the_room().seat_processes.push_back(record);
        const uint32_t page_id = page.id;
        const uint32_t copy_id = copy.id;

        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            room_stage::fake_now() = start + step.at;
            if (step.change) {
                step.change(the_room().devices[copy_id]);
            }
            room_poll_seat_processes();
            ASSERT_EQ(the_room().seat_processes.size(), 1u);
            const PortSeatProcess& now = the_room().seat_processes[0];
            EXPECT_EQ(now.followMatch, step.shown);
            EXPECT_EQ(now.followAt, step.told_at == kNone ? 0 : start + static_cast<uint64_t>(step.told_at));
            if (step.shown != 0) {
                EXPECT_EQ(room_device(page_id)->match, static_cast<uint32_t>(step.shown))
                    << "the page shows it too";
            }
        }
        // A seat that ends its watch goes on running as a tab game does: only its watch is over.
        EXPECT_TRUE(seat_process_running(the_room().seat_processes[0]));
        if (c.page_state != nullptr) {
            EXPECT_EQ(room_device(page_id)->state, c.page_state);
            EXPECT_EQ(the_room().seat_processes[0].watchMatch, 0);
        }
        if (c.logged != nullptr) {
            const std::string logged = log();
            const size_t      at     = logged.find(c.logged);
            EXPECT_NE(at, std::string::npos) << logged;
            EXPECT_EQ(logged.find(c.logged, at + 1), std::string::npos) << "once: " << logged;
        }
    }
}

}  // namespace

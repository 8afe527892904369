// The real program under Xvfb beside a room match that two more copies of the program really play (started
// with --join, Ann's in a window of a second virtual screen that keeps the game's pace, Bo's with no window,
// a computer in the third seat): as the host console of its own room, whose floor follows the live match,
// whose wall shows the room's host copy's pictures of each army, and whose End sends both copies back to the
// room; as a guest in another room, whose lobby lists the live match and whose Watch follows the host's
// choice of who may watch; and as the host console whose load panel counts a core the test keeps busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/port/front/lan_live_shown.h"

namespace {

// The host console of the program's own room, with Ann and Bo playing its match against a computer: the
// floor's live card runs its clock, shows both seats with their kind and latency, nobody watching and the
// room's agreeing checks growing; the wall's tiles for Ann and Bo show the host copy's pictures, lit and
// changing; the card's End asks, E ends the match, both copies leave their game, tell the room how it ended
// and stay in the room, the card reads as ended by the host with its Clear, and Clear removes it.
TEST_F(LanLiveShown, TheFloorAndWallFollowALiveMatchAndTheConsolesEndSendsBothCopiesBack) {
    test_support::pin_lavapipe();
    std::string password;
    ASSERT_NO_FATAL_FAILURE(password = start_console_program(web_port_));
    ASSERT_NO_FATAL_FAILURE(play_match(password));
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    // A check that every seat agreed, the room's host copy in: the match is under way.
    ASSERT_TRUE(room_until(
        [](const PortJson& state) {
            return agreed_checks(state) >= 1 &&
                   json_member(json_member(first_match(state), "copy"), "in").flag;
        },
        120000))
        << json_write(state_) << hosted_log() << copy_logs();
    const PortJson early = copy_of(state_);
    const Laid     floor = console_laid_out(w, h, early, kConsoleFloor,
                                            {{"lntable", 0}, {"lnend", 0}, {"lnhdirs", 0}, {"lnhdirs", 2}});
    ASSERT_TRUE(floor.found[0] && floor.found[1] && floor.found[2] && floor.found[3]) << floor.all();
    EXPECT_TRUE(floor.drew("Nobody watching")) << floor.all();
    EXPECT_TRUE(floor.drew(agreed_text(agreed_checks(early))))
        << floor.all() << json_write(first_match(early));
    EXPECT_FALSE(floor.drew("VS")) << "three seats stand side by side: " << floor.all();
    for (const int32_t device : {ann_, bo_}) {
        const PortJson* record = device_record(early, device);
        ASSERT_NE(record, nullptr) << json_write(early);
        EXPECT_EQ(lan_device_kind_label(*record), "Linux") << json_write(*record);
        const std::string latency = lan_latency_look(*record).text;
        EXPECT_NE(latency.find("ms"), std::string::npos) << latency;
        EXPECT_TRUE(floor.drew(latency)) << latency << floor.all();
        EXPECT_TRUE(floor.drew(json_string_or(json_member(*record, "name"), ""))) << floor.all();
    }
    const std::string clock_before = drawn_from(floor, "Fen Brawl \u00B7 ");
    ASSERT_NE(clock_before.find("nobody holds it back"), std::string::npos) << floor.all();
    ASSERT_TRUE(settled_capture("the floor with the live match", "lan-live-floor.png", 800));
    const test_support::Picture floor_before = last_;

    // Later the card's clock has moved on and more checks agreed, none differed; the screen drew it.
    const double checks = agreed_checks(early);
    ASSERT_TRUE(room_until(
        [&](const PortJson& state) {
            return agreed_checks(state) > checks &&
                   lan_match_seconds(first_match(state)) > lan_match_seconds(first_match(early)) + 1;
        },
        kStepLimitMs))
        << json_write(state_);
    EXPECT_EQ(json_number_or(json_member(json_member(first_match(state_), "hashes"), "differed"), -1), 0)
        << json_write(state_);
    const Laid later = console_laid_out(w, h, state_, kConsoleFloor, {});
    EXPECT_TRUE(later.drew(agreed_text(agreed_checks(state_)))) << later.all();
    const std::string clock_later = drawn_from(later, "Fen Brawl \u00B7 ");
    EXPECT_NE(clock_before, clock_later) << "the clock runs: " << later.all();
    // A busy machine presents the later frame late: the walk waits for the capture that has it.
    EXPECT_TRUE(wait_for_capture(
        "the floor later", test_support::test_output_path("lan-live-floor-later.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(p, floor_before,
                                                                      design_area(floor.boxes[0], w, h)) > 0;
        },
        std::chrono::milliseconds(0), [&] { return said() + hosted_log(); }))
        << "the card drew its later state";

    // Wall: the room's host copy sends a picture of each army in turn, the players' by their names and the
    // computer's as the one no player claims, and every seat's tile shows its picture, not black. Armies left
    // idle give still pictures, so the wall is asked to follow them as a whole: a later picture of some
    // seat's game reaches its tile.
    ASSERT_TRUE(click_until(floor.boxes[3], [&] {
        return room_until(
            [](const PortJson& state) {
                return json_string_or(json_member(json_member(state, "settings"), "dir"), "") == "wall";
            },
            2000);
    })) << said();
    const Laid wall =
        console_laid_out(w, h, state_, kConsoleWall, {{"lnwtile", 0}, {"lnwtile", 1}, {"lnwtile", 2}});
    ASSERT_TRUE(wall.found[0] && wall.found[1] && wall.found[2]) << wall.all();
    for (const char* name : {"Ann", "Bo", "Computer"}) {
        EXPECT_TRUE(wall.drew(name)) << wall.all();
    }
    // The tiles' picture boxes, inside their padding and above their name rows.
    std::vector<PortLayoutBox> pictures;
    {
        ui_draw_begin(w, h);
        const float pad  = ui_font_size(12);
        const float tall = ui_font_size(150);
        for (const PortLayoutBox& tile : wall.boxes) {
            pictures.push_back({tile.x + pad, tile.y + pad, tile.w - 2 * pad, tall});
        }
    }
    const auto pictures_lit = [&](const test_support::Picture& p) {
        return std::all_of(pictures.begin(), pictures.end(),
                           [&](const PortLayoutBox& box) { return lit_thousandths(p, box) > 100; });
    };
    ASSERT_TRUE(wait_for_capture("the wall's pictures", test_support::test_output_path("lan-live-wall.png"),
                                 60, pictures_lit, std::chrono::milliseconds(0),
                                 [&] { return said() + hosted_log(); }))
        << "every tile shows a picture, not black";
    const test_support::Picture wall_first = last_;
    ASSERT_TRUE(wait_for_capture(
        "the wall's tiles changed", test_support::test_output_path("lan-live-wall-later.png"), 60,
        [&](const test_support::Picture& p) {
            int changed = 0;
            for (const PortLayoutBox& box : pictures) {
                changed += test_support::area_changed_thousandths(p, wall_first, design_area(box, w, h));
            }
            return pictures_lit(p) && changed > 1;
        },
        std::chrono::milliseconds(0), [&] { return said() + hosted_log(); }))
        << "the tiles follow the host copy's later pictures";

    // Back on the floor, End asks, and its E ends the match at the room.
    ASSERT_TRUE(click_until(floor.boxes[2], [&] {
        return room_until(
            [](const PortJson& state) {
                return json_string_or(json_member(json_member(state, "settings"), "dir"), "") == "floor";
            },
            2000);
    })) << said();
    ASSERT_TRUE(click_until(floor.boxes[1], [&] {
        return front_log().find("lan: asks end:" + match_ + ": End Fen Brawl?") != std::string::npos;
    })) << said();
    ASSERT_TRUE(settled_capture("the End question", "lan-live-end-question.png", 800));
    ASSERT_EQ(match_state(state_), "live") << "the question alone ends nothing";
    key("e");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        return match_state(state) == "ended" &&
               json_string_or(json_member(first_match(state), "result"), "") == "the host ended it";
    })) << json_write(state_)
        << hosted_log();

    // Both copies leave the game as the room tells them and tell the room how their game ended; they stay
    // in the room, in no match.
    for (const char* name : {"Ann", "Bo"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(lan_test::poll_until(
            [&] { return copy_log(name).find("lobby: the game ended: ") != std::string::npos; },
            kStepLimitMs))
            << copy_logs();
        EXPECT_NE(copy_log(name).find("lobby: the room ended the match for this seat"), std::string::npos)
            << copy_logs();
    }
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        for (const int32_t device : {ann_, bo_}) {
            const PortJson* record = device_record(state, device);
            if (record == nullptr || json_string_or(json_member(*record, "state"), "") != "joined" ||
                json_int32_or(json_member(*record, "match"), 0) != 0) {
                return false;
            }
        }
        return true;
    })) << json_write(state_);
    EXPECT_EQ(json_string_or(json_member(first_match(state_), "result"), ""), "the host ended it")
        << "the first result stays";

    // The ended card: its line-up and Clear, and Clear removes it from the room.
    const Laid over = console_laid_out(w, h, state_, kConsoleFloor, {{"lnclear", 0}, {"lnend", 0}});
    ASSERT_TRUE(over.found[0]) << over.all();
    EXPECT_FALSE(over.found[1]) << "an ended match has no End";
    EXPECT_TRUE(over.drew("Fen Brawl \u00B7 ended: the host ended it")) << over.all();
    EXPECT_TRUE(over.drew("Ann, Bo, a computer")) << over.all();
    ASSERT_TRUE(settled_capture("the ended match's card", "lan-live-floor-ended.png", 1000));
    ASSERT_TRUE(click_until(over.boxes[0], [&] {
        return room_until(
            [](const PortJson& state) { return json_count(json_member(state, "matches")) == 0; }, 2000);
    })) << said();
    for (const int32_t device : {ann_, bo_}) {
        EXPECT_NE(device_record(state_, device), nullptr) << "still in the room: " << json_write(state_);
    }
}

// A guest in a room where Ann and Bo play a match: its lobby lists the match as playing and the people with
// their chips and latency; while the host lets nobody watch, Watch is disabled with the host's reason and
// a click asks nothing; let watch again, the click asks the room, the toast says how far behind, and the
// watched match plays on this copy.
TEST_F(LanLiveShown, AGuestsRoomLobbyListsTheLiveMatchAndWatchFollowsWhoTheHostLetsWatch) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_room());
    ASSERT_NO_FATAL_FAILURE(hello_as_console("Watcher"));
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    start_program({"--join", "127.0.0.1:" + std::to_string(port_), "--room-password", kPassword, "--lan-name",
                   "Tamsin"});
    ASSERT_TRUE(wait_until([&] { return front_log().find("lan: open, the room\n") != std::string::npos; },
                           kShowLimitMs))
        << said();
    const int32_t me = device_named("Tamsin");
    ASSERT_GT(me, 0) << room_log();
    // The host lets nobody watch before the match starts.
    say(R"({"t":"settings","raw":"{\"watch\":\"Nobody\"}"})");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        const PortJson& watching = json_member(state, "watching");
        return watching.kind == kJsonBool && !watching.flag;
    })) << json_write(state_);
    ASSERT_NO_FATAL_FAILURE(play_match(kPassword));
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    const Laid lobby = room_lobby_laid_out(w, h, state_, me, {{"lnroomwatch", 0}});
    ASSERT_TRUE(lobby.found[0]) << lobby.all();
    EXPECT_TRUE(lobby.drew_part("Fen Brawl · playing for ")) << lobby.all();
    for (const int32_t device : {ann_, bo_}) {
        const PortJson& all = json_member(state_, "devices");
        for (size_t i = 0; i < json_count(all); ++i) {
            const PortJson& record = json_element(all, i);
            if (json_int32_or(json_member(record, "id"), 0) == device) {
                EXPECT_TRUE(lobby.drew(json_string_or(json_member(record, "name"), ""))) << lobby.all();
                EXPECT_TRUE(lobby.drew(lan_latency_look(record).text)) << lobby.all();
            }
        }
    }
    ASSERT_TRUE(settled_capture("the room lobby with the live match", "lan-live-room-lobby.png", 800));

    // Nobody may watch: Watch says why (its tooltip, kept), and a click asks nothing.
    ASSERT_NO_FATAL_FAILURE(point_at(lobby.boxes[0]));
    ASSERT_TRUE(settled_capture("the disabled Watch's tooltip", "lan-live-watch-off-tooltip.png", 1200));
    ASSERT_NO_FATAL_FAILURE(click_box(lobby.boxes[0]));
    EXPECT_FALSE(
        wait_until([&] { return front_log().find("lan: asked to watch match ") != std::string::npos; }, 1000))
        << said();

    // Anyone again: the click asks the room for the match, and the watched match plays.
    say(R"({"t":"settings","raw":"{\"watch\":\"Anyone in the room\"}"})");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        const PortJson& watching = json_member(state, "watching");
        return watching.kind == kJsonBool && watching.flag;
    })) << json_write(state_);
    ASSERT_TRUE(click_until(
        lobby.boxes[0],
        [&] { return front_log().find("lan: asked to watch match " + match_ + "\n") != std::string::npos; }))
        << said() << room_log();
    EXPECT_NE(front_log().find("lan: Watching Fen Brawl: 10 s behind the players."), std::string::npos)
        << front_log();
    capture(test_support::test_output_path("lan-live-watch-toast.png"));
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        const PortJson& all = json_member(state, "devices");
        for (size_t i = 0; i < json_count(all); ++i) {
            const PortJson& record = json_element(all, i);
            if (json_int32_or(json_member(record, "id"), 0) == me) {
                return json_string_or(json_member(record, "state"), "") == "watching";
            }
        }
        return false;
    })) << json_write(state_)
        << room_log();
    EXPECT_NE(room_log().find("room: Tamsin is watching Fen Brawl.\n"), std::string::npos) << room_log();
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: the watched match's game starts\n") != std::string::npos; },
        kStepLimitMs))
        << said() << hosted_log();
    ASSERT_TRUE(wait_until(
        [&] {
            return hosted_log().find("feed: match " + match_ + ": playing from frame ") != std::string::npos;
        },
        kStepLimitMs))
        << said() << hosted_log();
}

// The host console's load panel counts the room's machine: while the test keeps one core busy for 5 s the
// room's "cpu" reads at least that core's share, the chart gains about a point a second, and its points
// follow.
TEST_F(LanLiveShown, TheLoadPanelCountsACoreKeptBusyAndItsChartGainsAPointASecond) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_console_program(web_port_));
    ASSERT_TRUE(room_until([](const PortJson& state) {
        return json_number_or(json_member(json_member(state, "load"), "memTotal"), 0) > 0;
    }));
    const std::string points = "lan: the load chart has ";
    ASSERT_TRUE(wait_until([&] { return front_log().find(points) != std::string::npos; }, kStepLimitMs))
        << said();
    ASSERT_TRUE(settled_capture("the load panel", "lan-live-load.png", 500));

    // One core's share of the whole machine, in the room's tenths of a percent.
    const long            cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    const double          share = 1000.0 / static_cast<double>(cores);
    const size_t          from  = front_log().size();
    std::atomic<bool>     spin{true};
    std::atomic<uint64_t> spun{0};
    std::thread           busy([&] {
        uint64_t turns = 0;
        while (spin.load(std::memory_order_relaxed)) {
            ++turns;
        }
        spun = turns;
    });
    const uint64_t        start = plat::tick_count_ms();
    double                most  = 0;
    while (plat::tick_count_ms() - start < 5000) {
        const lan_test::Frame f = lan_test::next_frame(console_, 200);
        PortJson              message;
        if (f.type == kSeatMessageFrame &&
            json_parse(std::string(f.payload.begin(), f.payload.end()), message) &&
            json_string_or(json_member(message, "t"), "") == "room" &&
            plat::tick_count_ms() - start >= 1500) {
            most = std::max(most, json_number_or(json_member(json_member(message, "load"), "cpu"), 0));
        }
    }
    const std::string log = front_log().substr(from);
    capture(test_support::test_output_path("lan-live-load-busy.png"));
    spin = false;
    busy.join();
    EXPECT_GT(spun.load(), 0u);
    EXPECT_GE(most, 0.8 * share) << "the room's cpu while one of " << cores << " cores spins";
    const size_t gained = count_of(log, points);
    EXPECT_GE(gained, 3u) << log;
    EXPECT_LE(gained, 7u) << log;
    // The chart's points taken while the core spun read its share too, and the chart is not yet full.
    double newest = 0;
    for (size_t at = log.find(points); at != std::string::npos; at = log.find(points, at + 1)) {
        size_t n = 0;
        double p = 0;
        if (std::sscanf(log.c_str() + at, "lan: the load chart has %zu points, the newest %lf%%", &n, &p) ==
            2) {
            newest = std::max(newest, p);
            EXPECT_LE(n, kLanLoadSamplesKept);
        }
    }
    EXPECT_GE(newest, 0.8 * share / 10) << log;
}

}  // namespace

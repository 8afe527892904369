// The real program under Xvfb as the host console of its own room while Ann and Bo play its match: the
// console's Stop asked with W stops the room only once its last match is over, keeping out whoever comes
// meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "tests/port/front/lan_live_shown.h"

namespace {

// The walk of the live match's fixture, in a suite of its own.
class LanStopShown : public LanLiveShown {};

// S asks the three answers of a room with a live match; W: the room says it stops after its last match
// (its state and the console's header), a copy that comes now is refused with the room's reason, the match
// plays on, and once the console's End ends it the room's server stops by itself and the console shows its
// stopped state with "The server stopped".
TEST_F(LanStopShown, StopWhenTheMatchesEndKeepsNewcomersOutAndStopsTheServerAfterTheLastMatch) {
    test_support::pin_lavapipe();
    std::string password;
    ASSERT_NO_FATAL_FAILURE(password = start_console_program(web_port_));
    ASSERT_NO_FATAL_FAILURE(play_match(password));
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    ASSERT_TRUE(room_until([](const PortJson& state) { return agreed_checks(state) >= 1; }, 120000))
        << json_write(state_) << hosted_log() << copy_logs();

    // S: with a match live the question has three answers, W among them; it alone stops nothing.
    ASSERT_TRUE(settled_capture("the floor with the live match", "lan-stop-floor.png", 0));
    const test_support::Picture floor_shown = last_;
    ASSERT_TRUE(press("s", "lan: asks stop: Stop the Server?")) << said();
    const Laid question =
        console_laid_out(w, h, state_, kConsoleFloor,
                         {{"lnaskbtn", 0}, {"lnaskbtn", 1}, {"lnaskbtn", 2}, {"lnaskbtn", 3}, {"lnask", 0}},
                         [] { lan_ask_stop_server(); });
    EXPECT_TRUE(question.found[0] && question.found[1] && question.found[2]) << question.all();
    EXPECT_FALSE(question.found[3]) << question.all();
    for (const char* answer : {"STOP SERVER", "STOP WHEN THE MATCHES END", "CANCEL"}) {
        EXPECT_TRUE(question.drew(answer)) << answer << ": " << question.all();
    }
    EXPECT_TRUE(question.drew_part("1 match running, with 2 players and 0 watching")) << question.all();
    ASSERT_TRUE(question.found[4]) << question.all();
    ASSERT_TRUE(wait_for_capture(
        "the Stop question", test_support::test_output_path("lan-stop-question.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(
                                   p, floor_shown, design_area(question.boxes[4], w, h)) > 100;
        },
        std::chrono::milliseconds(0), [&] { return said(); }))
        << "the question is on the screen";
    EXPECT_TRUE(json_member(state_, "running").flag) << json_write(state_);

    // W: the room stops after its last match and the header says so.
    ASSERT_TRUE(press("w", "lan: The server stops after the last match: Nobody new can join meanwhile."))
        << said();
    ASSERT_TRUE(room_until([](const PortJson& state) { return json_member(state, "stopAfter").flag; }))
        << json_write(state_);
    EXPECT_NE(hosted_log().find("room: The server stops after the last match; nobody new can join."),
              std::string::npos)
        << hosted_log();
    const Laid header = console_laid_out(w, h, state_, kConsoleFloor, {});
    EXPECT_TRUE(header.drew_part("Stopping after the last match \u00B7 up ")) << header.all();
    ASSERT_TRUE(settled_capture("the header stopping after the match", "lan-stop-after.png", 800));

    // Cy's copy comes now: the room turns it away with its reason, and it is no player of the room.
    ASSERT_NO_FATAL_FAILURE(start_hidden_copy("Cy", password));
    const int32_t cy = device_named("Cy");
    ASSERT_GT(cy, 0) << json_write(state_);
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        const PortJson* record = device_record(state, cy);
        return record != nullptr && json_string_or(json_member(*record, "state"), "") == "refused";
    })) << json_write(state_);
    ASSERT_TRUE(wait_until(
        [&] {
            return (copy_log("Cy") + test_support::read_text(copy_folder("Cy") + "copy.out"))
                       .find("The room is not taking anyone now.") != std::string::npos;
        },
        kStepLimitMs))
        << copy_log("Cy") << test_support::read_text(copy_folder("Cy") + "copy.out");

    // The match plays on: more checks agree, the match is live and the room still runs.
    const double checks = agreed_checks(state_);
    ASSERT_TRUE(room_until([&](const PortJson& state) { return agreed_checks(state) > checks; }))
        << json_write(state_);
    EXPECT_EQ(match_state(state_), "live") << json_write(state_);
    EXPECT_EQ(::kill(hosted_room_, 0), 0) << "the room's server runs on";

    // The console's End ends the match; the room's server stops by itself, and the console says so.
    const Laid floor = console_laid_out(w, h, state_, kConsoleFloor, {{"lnend", 0}});
    ASSERT_TRUE(floor.found[0]) << floor.all();
    ASSERT_TRUE(click_until(floor.boxes[0], [&] {
        return front_log().find("lan: asks end:" + match_ + ": End Fen Brawl?") != std::string::npos;
    })) << said();
    ASSERT_TRUE(press("e", "lan: the room's server ended (0)")) << said() << hosted_log();
    EXPECT_NE(::kill(hosted_room_, 0), 0) << "the room's process is gone";
    hosted_room_ = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            return front_log().find("lan: The server stopped: Nobody can join until it starts again.") !=
                   std::string::npos;
        },
        kStepLimitMs))
        << said();
    for (const char* name : {"Ann", "Bo"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(lan_test::poll_until(
            [&] { return copy_log(name).find("lobby: the game ended: ") != std::string::npos; },
            kStepLimitMs))
            << copy_logs();
    }
    // The console with no server of its own and its link to the room gone, as the program has it now.
    const Laid stopped = screen_laid_out(w, h, PortJson{},
                                         [] {
                                             test_support::lan_seat.connected = false;
                                             lan_show_console();
                                             console_tab() = kConsoleRoomTab;
                                         },
                                         {{"lnstopped", 0}, {"lnstartbig", 0}});
    ASSERT_TRUE(stopped.found[0] && stopped.found[1]) << stopped.all();
    const test_support::Picture before = last_;
    ASSERT_TRUE(wait_for_capture(
        "the stopped console", test_support::test_output_path("lan-stop-stopped.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(
                                   p, before, design_area(stopped.boxes[0], w, h)) > 100;
        },
        std::chrono::milliseconds(0), [&] { return said(); }))
        << "the console shows its stopped panel";
}

}  // namespace

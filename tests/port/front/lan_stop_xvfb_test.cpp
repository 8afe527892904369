// The real program under Xvfb as the host console of its own room while Ann and Bo play its match: the
// console's Stop asked with W stops the room only once its last match is over, keeping out whoever comes
// meanwhile, copy or browser page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/port/front/lan_live_shown.h"
#include "tests/port/room/headless_browser.h"
#include "tests/support/process_signal.h"

namespace {

constexpr const char* kNotTaking = "The room is not taking anyone now.";
// More chips than the room has people in this walk.
constexpr size_t kChipsLaid = 12;

// The walk of the live match's fixture, in a suite of its own.
class LanStopShown : public LanLiveShown {};

// The floor's first `count` chips of the room's people.
std::vector<Element> chips(size_t count) {
    std::vector<Element> out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back({"lnchip", static_cast<uint32_t>(i)});
    }
    return out;
}
// The last of the laid-out elements that was found; the count of them when none was.
size_t last_found(const Laid& laid) {
    for (size_t i = laid.found.size(); i > 0; --i) {
        if (laid.found[i - 1]) {
            return i - 1;
        }
    }
    return laid.found.size();
}
// The number of devices the console's status line counts; -1 when it counts none.
int device_count(const std::string& status) {
    const size_t end = status.find(" device");
    if (end == std::string::npos) {
        return -1;
    }
    const size_t start = status.rfind(' ', end - 1);
    return std::atoi(status.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// S asks the three answers of a room with a live match; W: the room says it stops after its last match
// (its state and the console's header), a copy and a browser page that come now are refused with the room's
// reason and shown so on the console's floor, the match plays on as it was, and once the console's End ends
// it the room's server stops by itself, the page hears that it closed, and the console shows its stopped
// state with "The server stopped".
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
                       .find(kNotTaking) != std::string::npos;
        },
        kStepLimitMs))
        << copy_log("Cy") << test_support::read_text(copy_folder("Cy") + "copy.out");

    // The console shows Cy among the room's people, with the room's reason on Cy's chip.
    const Laid with_cy = console_laid_out(w, h, state_, kConsoleFloor, chips(kChipsLaid));
    EXPECT_TRUE(with_cy.drew("Cy") && with_cy.drew(kNotTaking)) << with_cy.all();
    const size_t cy_chip = last_found(with_cy);
    ASSERT_LT(cy_chip, with_cy.found.size()) << with_cy.all();
    ASSERT_TRUE(wait_for_capture(
        "Cy's chip on the floor", test_support::test_output_path("lan-stop-refused-copy.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(
                                   p, floor_shown, design_area(with_cy.boxes[cy_chip], w, h)) > 100;
        },
        std::chrono::milliseconds(0), [&] { return said(); }))
        << "Cy's chip is on the screen";
    const test_support::Picture cy_shown     = last_;
    const PortJson              match_before = copy_of(first_match(state_));
    const std::string           status       = drawn_from(with_cy, "Stopping after the last match");

    // Nia's browser page comes now on the room's "/ws". Before its hello it hears the room is not taking
    // anyone; its hello with the room's password is refused with the room's reason, and so is a second one
    // with a wrong password; it is given no files and hears no more of the room's state.
    web_client::WebSocketClient page(web_port_);
    ASSERT_TRUE(page.connected());
    ASSERT_EQ(page.upgrade("/ws"), 101) << hosted_log();
    std::vector<PortJson> heard;
    const auto            page_hears = [&](const char* kind) {
        return page.frame_where([&](const web_client::Frame& f) {
            PortJson message;
            if (f.first != 0x81 || !json_parse(f.payload, message)) {
                return false;
            }
            const bool is_kind = json_string_or(json_member(message, "t"), "") == kind;
            heard.push_back(std::move(message));
            return is_kind;
        });
    };
    ASSERT_TRUE(page_hears("room")) << hosted_log();
    EXPECT_TRUE(json_member(heard.back(), "public").flag) << json_write(heard.back());
    EXPECT_EQ(json_member(heard.back(), "running").kind, kJsonBool) << json_write(heard.back());
    EXPECT_FALSE(json_member(heard.back(), "running").flag) << json_write(heard.back());
    for (const std::string& given : {password, password + "-not"}) {
        SCOPED_TRACE(given);
        heard.clear();
        page.send(web_client::client_frame(0x81, R"({"t":"hello","name":"Nia","password":)" +
                                                     json_quote(given) + R"(,"browser":"Firefox 128"})"));
        ASSERT_TRUE(page_hears("refused")) << hosted_log();
        EXPECT_EQ(json_string_or(json_member(heard.back(), "why"), ""), kNotTaking)
            << json_write(heard.back());
        EXPECT_EQ(json_string_or(json_member(heard.back(), "fix"), ""), "Ask the host to start the server.")
            << json_write(heard.back());
        for (const PortJson& message : heard) {
            EXPECT_NE(json_string_or(json_member(message, "t"), ""), "welcome") << json_write(message);
        }
    }
    const int32_t nia = device_named("Nia");
    ASSERT_GT(nia, 0) << json_write(state_);
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        const PortJson* record = device_record(state, nia);
        return record != nullptr && json_string_or(json_member(*record, "state"), "") == "refused";
    })) << json_write(state_);
    const PortJson* record = device_record(state_, nia);
    EXPECT_EQ(json_string_or(json_member(*record, "why"), ""), kNotTaking) << json_write(*record);
    EXPECT_EQ(json_string_or(json_member(*record, "kind"), ""), "browser") << json_write(*record);
    EXPECT_NE(hosted_log().find("Nia couldn't join: The room is not taking anyone now."), std::string::npos)
        << hosted_log();

    // The console counts Nia among its devices and shows her chip beside Cy's with the same reason, and her
    // refusal in tonight's log.
    const Laid   with_nia = console_laid_out(w, h, state_, kConsoleFloor, chips(kChipsLaid));
    const size_t nia_chip = last_found(with_nia);
    ASSERT_EQ(nia_chip, cy_chip + 1) << with_nia.all();
    EXPECT_TRUE(with_nia.drew("Nia")) << with_nia.all();
    EXPECT_TRUE(with_nia.drew("Nia couldn't join: The room is not taking anyone now.")) << with_nia.all();
    EXPECT_EQ(device_count(drawn_from(with_nia, "Stopping after the last match")), device_count(status) + 1)
        << status << " / " << with_nia.all();
    ASSERT_TRUE(wait_for_capture(
        "Nia's chip on the floor", test_support::test_output_path("lan-stop-refused-page.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(
                                   p, cy_shown, design_area(with_nia.boxes[nia_chip], w, h)) > 100;
        },
        std::chrono::milliseconds(0), [&] { return said(); }))
        << "Nia's chip is on the screen";
    // The Devices tab lists her row too; 1 brings the Room tab back.
    ASSERT_TRUE(press("2", "lan: the devices table shows ")) << said();
    const std::string table = front_log().substr(front_log().rfind("lan: the devices table shows "));
    EXPECT_NE(table.substr(0, table.find('\n')).find("Nia"), std::string::npos) << table;
    ASSERT_TRUE(press("1", "front: key 1\n")) << said();

    // The match plays on as it was: more checks agree, none differ, the same seats hold the same players,
    // nobody new watches, and the room still runs.
    const double checks = agreed_checks(state_);
    ASSERT_TRUE(room_until([&](const PortJson& state) { return agreed_checks(state) > checks; }))
        << json_write(state_);
    EXPECT_EQ(match_state(state_), "live") << json_write(state_);
    const PortJson& after = first_match(state_);
    EXPECT_EQ(json_write(json_member(after, "seats")), json_write(json_member(match_before, "seats")));
    EXPECT_EQ(json_write(json_member(after, "watchers")), json_write(json_member(match_before, "watchers")));
    EXPECT_EQ(json_number_or(json_member(json_member(after, "hashes"), "differed"), -1), 0)
        << json_write(after);
    for (const int32_t device : {ann_, bo_}) {
        const PortJson* player = device_record(state_, device);
        ASSERT_NE(player, nullptr) << json_write(state_);
        EXPECT_EQ(json_string_or(json_member(*player, "state"), ""), "playing") << json_write(*player);
    }
    EXPECT_TRUE(test_support::is_running(hosted_room_)) << "the room's server runs on";

    // The console's End ends the match; the room's server stops by itself, and the console says so.
    const Laid floor = console_laid_out(w, h, state_, kConsoleFloor, {{"lnend", 0}});
    ASSERT_TRUE(floor.found[0]) << floor.all();
    ASSERT_TRUE(click_until(floor.boxes[0], [&] {
        return front_log().find("lan: asks end:" + match_ + ": End Fen Brawl?") != std::string::npos;
    })) << said();
    ASSERT_TRUE(press("e", "lan: the room's server ended (0)")) << said() << hosted_log();
    EXPECT_FALSE(test_support::is_running(hosted_room_)) << "the room's process is gone";
    hosted_room_ = {};
    ASSERT_TRUE(wait_until(
        [&] {
            return front_log().find("lan: The server stopped: Nobody can join until it starts again.") !=
                   std::string::npos;
        },
        kStepLimitMs))
        << said();
    // The refused page hears nothing more of the room but that it closed.
    heard.clear();
    ASSERT_TRUE(page_hears("closed")) << hosted_log();
    for (const PortJson& message : heard) {
        EXPECT_EQ(json_string_or(json_member(message, "t"), ""), "closed") << json_write(message);
    }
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
                                             test_support::lan_room.set_connected(false);
                                             lan_show_console();
                                             console_tab() = kConsoleRoomTab;
                                         },
                                         {{"lnstopped", 0}, {"lnstartbig", 0}});
    ASSERT_TRUE(stopped.found[0] && stopped.found[1]) << stopped.all();
    // The panel is mostly the backdrop the floor also showed through; its big Start Server button is where
    // the floor had its match card, and tells the two apart whatever the floor held.
    const test_support::Picture before = last_;
    ASSERT_TRUE(wait_for_capture(
        "the stopped console", test_support::test_output_path("lan-stop-stopped.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(
                                   p, before, design_area(stopped.boxes[1], w, h)) > 300;
        },
        std::chrono::milliseconds(0), [&] { return said(); }))
        << "the console shows its stopped panel";
}

}  // namespace

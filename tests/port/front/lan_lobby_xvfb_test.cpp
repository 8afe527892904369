// Two copies of the real program under Xvfb in one room's match lobby: the host console of its own room
// (VANTRELL_FRONT_OPEN=lanhost, a room that asks no password) on one virtual screen, and a guest joined
// from the command line on a second one. The host's N and its map reach the guest's screen through the
// room with the map's file and the map's picture, the guest's R keeps it in the room lobby until its L, the
// host's seat 3 made a computer of handicap 80 reaches the guest's page, whose locked race and handicap
// drop-downs of the host's seat and the computer's say why when the pointer rests on them, the guest's
// Velkar and 70, each chosen where the set-up page lays out its drop-downs, reach the room and the host's
// slot list, Start Match asks while the guest is not ready, the guest's chat line and Ready reach the room,
// and the host's Start Match launches the match, which both copies set up and play.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_lobby_shown.h"
#include "tests/port/front/lan_shown.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

// Where a copy's set-up page draws the tooltip's title and text once the pointer rests on the element's
// middle: the box around both; an empty box when the frame drew no such tooltip.
PortLayoutBox setup_tip_box(int w, int h, bool host, const std::string& me, const PortJson& state,
                            const PortLayoutBox& over, const std::string& title, const std::string& body) {
    PortLayoutBox tip;
    lay_out_setup(w, h, host, me, state, nullptr, 0, over.x + over.w / 2, over.y + over.h / 2, [&] {
        const PortLayoutCommands commands = ui_last_commands();
        PortLayoutBox            heading, text;
        for (int32_t i = 0; i < commands.count; ++i) {
            const PortLayoutCommand& c = commands.items[i];
            if (c.kind != kLayoutText || c.text == nullptr) {
                continue;
            }
            const std::string drawn(c.text, static_cast<size_t>(c.textLength));
            if (drawn == title && heading.w == 0) {
                heading = c.box;
            } else if (!body.empty() && body.rfind(drawn, 0) == 0 && text.w == 0 && heading.w > 0) {
                text = c.box;  // the text's first line, just after the title
            }
        }
        if (heading.w > 0 && text.w > 0) {
            tip.x = std::min(heading.x, text.x);
            tip.y = heading.y;
            tip.w = std::max(heading.x + heading.w, text.x + text.w) - tip.x;
            tip.h = text.y + text.h - tip.y;
        }
    });
    return tip;
}

class LanLobbyShown : public LanLobbyShownTest {};

TEST_F(LanLobbyShown, AHostAndAGuestSetUpARoomMatchAndStartIt) {
    test_support::pin_lavapipe();
    const char* opened = kSetUpOpened;
    // A map of three seats: a seat for a computer beside the two persons.
    ASSERT_NO_FATAL_FAILURE(open_a_room_match_on("maps/Ash/(3)Ashfield.kxm", "Ashfield", 3));
    std::string map_file;
    int32_t     match = 0;
    ASSERT_TRUE(room_holds([&](const PortJson& state) {
        const PortJson& m  = json_element(json_member(state, "matches"), 0);
        map_file           = json_string_or(json_member(m, "mapFile"), "");
        match              = json_int32_or(json_member(m, "id"), 0);
        const PortJson* bo = device_named_in(state, "Bo");
        return !map_file.empty() && bo != nullptr &&
               json_string_or(json_member(*bo, "state"), "") == "lobby" &&
               json_int32_or(json_member(*bo, "match"), 0) == match;
    })) << json_write(state_)
        << logs();
    // The host's picture of the map is published with the match.
    const std::string picture = "/maps/" + std::to_string(match) + ".png?v=1";
    ASSERT_TRUE(room_holds([&](const PortJson& state) {
        return json_string_or(json_member(json_element(json_member(state, "matches"), 0), "pic"), "") ==
               picture;
    })) << json_write(state_)
        << logs();
    ASSERT_TRUE(settled("the host's set-up", "lan-lobby-host.png")) << logs();

    // The guest's screen moved to the match's lobby by itself, with the room's map under lan/maps/.
    test_support::Picture lobby;
    as_guest([&] {
        ASSERT_TRUE(wait_until([&] { return front_log().find(opened) != std::string::npos; }, kStepLimitMs))
            << said();
        ASSERT_TRUE(
            wait_until([&] { return plat::file_exists(data_ + "lan/maps/" + map_file); }, kStepLimitMs))
            << map_file << "\n"
            << said();
        ASSERT_TRUE(settled("the guest's set-up", "lan-lobby-guest.png")) << said();
        lobby = last_;

        // R takes it to the room lobby, where it stays: the set-up screen is not opened again by itself.
        const size_t shown = count_of(front_log(), opened);
        ASSERT_TRUE(taken("r")) << said();
        ASSERT_TRUE(settled("the guest's room lobby", "lan-lobby-guest-room.png")) << said();
        EXPECT_GT(test_support::changed_thousandths(last_, lobby), 100) << "the room lobby is shown";
        EXPECT_EQ(count_of(front_log(), opened), shown) << said();
        // L opens the match's lobby again.
        ASSERT_TRUE(press("l", opened)) << said();
        ASSERT_TRUE(settled("the guest's set-up again", "lan-lobby-guest-again.png")) << said();
    });
    ASSERT_FALSE(HasFatalFailure());

    // The host makes seat 3 a computer, which the room seats with a random race; its handicap 80.
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h));
    ASSERT_TRUE(choose(true, "Wren", "skkind", 2, 0, "skirmish: a slot: ")) << logs();
    ASSERT_TRUE(room_holds([](const PortJson& state) {
        return json_string_or(json_member(seat_of(state, 2), "owner"), "") == "computer";
    })) << json_write(state_)
        << logs();
    ASSERT_TRUE(choose(true, "Wren", "skhcap", 2, 2, "skirmish: a handicap: ")) << logs();
    ASSERT_TRUE(room_holds([](const PortJson& state) {
        const PortJson& seat = seat_of(state, 2);
        return json_string_or(json_member(seat, "owner"), "") == "computer" &&
               json_string_or(json_member(seat, "race"), "") == "random" &&
               json_int32_or(json_member(seat, "handicap"), 0) == 80;
    })) << json_write(state_)
        << logs();

    // On the guest's page the host's seat and the computer's are locked, and each says why when the pointer
    // rests on it: the tooltip drawn where the page lays it out, gone again once the pointer left.
    struct Locked {
        const char* name;
        uint32_t    index;
        const char* title;
        const char* body;
    };
    const Locked locked[] = {
        {"skrace", 0, "Their race", "Each person in the room chooses their own race."},
        {"skhcap", 0, "Their handicap", "Each person in the room chooses their own handicap."},
        {"skrace", 2, "The host\u2019s", "The host chooses the computers\u2019 races."},
        {"skhcap", 2, "The host\u2019s", "The host chooses the computers\u2019 handicaps."},
    };
    as_guest([&] {
        const auto point_at = [&](float x, float y) {
            xdotool("mousemove --window " + window_ + " " + std::to_string(static_cast<int>(x)) + " " +
                    std::to_string(static_cast<int>(y)));
        };
        const auto tip_change = [](const test_support::Picture& a, const test_support::Picture& b,
                                   const PortLayoutBox& tip) {
            return test_support::rect_changed_thousandths(
                a, b, static_cast<int>(tip.x), static_cast<int>(tip.y), static_cast<int>(tip.x + tip.w),
                static_cast<int>(tip.y + tip.h));
        };
        const float    rest_x = 5, rest_y = static_cast<float>(h - 5);
        const uint64_t rested = plat::tick_count_ms() + 300;  // a frame drawn with the pointer away
        point_at(rest_x, rest_y);
        ASSERT_TRUE(wait_for_capture(
            "the guest's page with the pointer away",
            test_support::test_output_path("lan-lobby-guest-no-tooltip.png"), 30,
            [&](const test_support::Picture& p) { return plat::tick_count_ms() >= rested && p.w == w; },
            std::chrono::milliseconds(0), [this] { return said(); }));
        for (const Locked& c : locked) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
            const PortLayoutBox over = setup_box(w, h, false, "Bo", state_, c.name, c.index);
            const PortLayoutBox tip  = setup_tip_box(w, h, false, "Bo", state_, over, c.title, c.body);
            ASSERT_GT(tip.w * tip.h, 0.0f) << c.title;
            const test_support::Picture away = last_;
            point_at(over.x + over.w / 2, over.y + over.h / 2);
            ASSERT_TRUE(wait_for_capture(
                std::string("the tooltip ") + c.title,
                test_support::test_output_path(std::string("lan-lobby-guest-tip-") + c.name +
                                               std::to_string(c.index) + ".png"),
                30,
                [&](const test_support::Picture& p) { return p.w == w && tip_change(p, away, tip) >= 150; },
                std::chrono::milliseconds(0), [this] { return said(); }));
            // The pointer gone, the tooltip's place no longer shows it; that capture is the next step's
            // page without a tooltip.
            const test_support::Picture shown = last_;
            point_at(rest_x, rest_y);
            ASSERT_TRUE(wait_for_capture(
                std::string("the tooltip ") + c.title + " gone",
                test_support::test_output_path("lan-lobby-guest-no-tooltip.png"), 30,
                [&](const test_support::Picture& p) { return p.w == w && tip_change(p, shown, tip) >= 150; },
                std::chrono::milliseconds(0), [this] { return said(); }));
        }
    });
    ASSERT_FALSE(HasFatalFailure());

    // The guest, in seat 2, chooses Velkar and 70 on its own page; the room's state carries both, and the
    // host's slot list shows them with nothing pressed on the host and keeps them. How soon is not asked
    // here: the capture's own time under a loaded machine would be measured with it.
    const PortLayoutBox race     = setup_box(w, h, true, "Wren", state_, "skrace", 1);
    const PortLayoutBox handicap = setup_box(w, h, true, "Wren", state_, "skhcap", 1);
    ASSERT_TRUE(settled("the host's slots before the guest's choices", "lan-lobby-host-seats.png")) << logs();
    const test_support::Picture chosen_before = last_;
    as_guest([&] {
        ASSERT_TRUE(choose(false, "Bo", "skrace", 1, 1, "skirmish: a race: ")) << said();
        ASSERT_TRUE(choose(false, "Bo", "skhcap", 1, 3, "skirmish: a handicap: ")) << said();
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(room_holds([](const PortJson& state) {
        const PortJson& seat = seat_of(state, 1);
        return json_string_or(json_member(seat, "race"), "") == "velkar" &&
               json_int32_or(json_member(seat, "handicap"), 0) == 70;
    })) << json_write(state_)
        << logs();
    const uint64_t carried    = plat::tick_count_ms();
    const auto     box_change = [&](const test_support::Picture& p, const PortLayoutBox& b) {
        return test_support::rect_changed_thousandths(p, chosen_before, static_cast<int>(b.x),
                                                          static_cast<int>(b.y), static_cast<int>(b.x + b.w),
                                                          static_cast<int>(b.y + b.h));
    };
    const auto shows_both = [&](const test_support::Picture& p) {
        return p.w == w && box_change(p, race) >= 15 && box_change(p, handicap) >= 15;
    };
    ASSERT_TRUE(wait_for_capture("the guest's choices on the host's slots",
                                 test_support::test_output_path("lan-lobby-host-choices.png"), 10, shows_both,
                                 std::chrono::milliseconds(0), [this] { return logs(); }));
    std::printf("the host's slots showed the guest's choices %llu ms after the room held them\n",
                static_cast<unsigned long long>(plat::tick_count_ms() - carried));
    ASSERT_TRUE(settled("the host's slots a second on", "lan-lobby-host-choices-kept.png")) << logs();
    EXPECT_TRUE(shows_both(last_)) << "race " << box_change(last_, race) << ", handicap "
                                   << box_change(last_, handicap);

    // Start Match while the guest is not ready asks, and Cancel lets it be.
    ASSERT_TRUE(press("g", "lan: asks notready: Bo Is Not Ready")) << logs();
    ASSERT_TRUE(settled("the not-ready question", "lan-lobby-not-ready.png")) << logs();
    ASSERT_TRUE(taken("c")) << logs();

    // The guest's chat line and its Ready reach the room.
    as_guest([&] {
        xdotool("windowfocus --sync " + window_);
        xdotool("key Return");
        xdotool("type --delay 40 'ready soon'");
        xdotool("key Return");
    });
    ASSERT_TRUE(room_holds([&](const PortJson& state) {
        const PortJson& chat = json_member(json_element(json_member(state, "matches"), 0), "chat");
        for (size_t k = 0; k < json_count(chat); ++k) {
            if (json_string_or(json_element(json_element(chat, k), 0), "") == "Bo" &&
                json_string_or(json_element(json_element(chat, k), 1), "") == "ready soon") {
                return true;
            }
        }
        return false;
    })) << json_write(state_)
        << logs();
    as_guest([&] { ASSERT_TRUE(taken("g")) << said(); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(room_holds([](const PortJson& state) {
        const PortJson* bo = device_named_in(state, "Bo");
        return bo != nullptr && json_member(*bo, "ready").kind == kJsonBool && json_member(*bo, "ready").flag;
    })) << json_write(state_)
        << logs();
    ASSERT_TRUE(settled("the host's set-up with the chat", "lan-lobby-host-chat.png")) << logs();

    // Every seat ready: Start Match starts without asking, and both copies take the room's launch.
    const std::string launched = "lan: the room launched match " + std::to_string(match);
    ASSERT_TRUE(press("g", "lan: Start Match, match " + std::to_string(match))) << logs();
    EXPECT_EQ(count_of(front_log(), "lan: asks notready: "), 1u) << logs();
    ASSERT_TRUE(
        wait_until([&] { return hosted_log().find(" launched on ") != std::string::npos; }, kStepLimitMs))
        << logs();
    EXPECT_NE(hosted_log().find("match " + std::to_string(match) + " ("), std::string::npos) << hosted_log();
    ASSERT_TRUE(wait_until([&] { return front_log().find(launched) != std::string::npos; }, kStepLimitMs))
        << logs();
    as_guest([&] {
        ASSERT_TRUE(wait_until([&] { return front_log().find(launched) != std::string::npos; }, kStepLimitMs))
            << said();
    });
    // Both copies set the game up and play it.
    const auto set_up = [&] {
        ASSERT_TRUE(
            wait_until([&] { return startup_log().find("game rules: ") != std::string::npos; }, kStepLimitMs))
            << said();
    };
    set_up();
    as_guest(set_up);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(settled("the host's game", "lan-lobby-host-game.png")) << logs();
}

}  // namespace

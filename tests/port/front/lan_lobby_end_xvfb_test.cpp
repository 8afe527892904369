// Two copies of the real program under Xvfb play one room's match to its end: the host console of its own
// room (Wren) and a guest joined from the command line (Bo). The host's N and its first map, one that places
// no starts, so that the melee's own triggers decide the game at once (nobody has a building), the guest's
// Ready and the host's Start Match launch the match from the lobby; both front ends end with the room
// match's code, both games come to their end box and score screen, and each copy comes back to the
// multiplayer screen: the host on its console, the guest in the room.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "tests/port/front/lan_lobby_shown.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

class LanLobbyEndShown : public LanLobbyShownTest {};

std::string match_state_of(const PortJson& state) {
    return json_string_or(json_member(json_element(json_member(state, "matches"), 0), "state"), "");
}
std::string state_of(const PortJson* device) {
    return device != nullptr ? json_string_or(json_member(*device, "state"), "") : "";
}

TEST_F(LanLobbyEndShown, AHostAndAGuestPlayTheRoomsMatchToItsEndAndComeBackToTheMultiplayerScreen) {
    test_support::pin_lavapipe();
    const char* opened = kSetUpOpened;
    // A map of two seats and no starts: nobody has a building, and the game ends at once.
    ASSERT_NO_FATAL_FAILURE(open_a_room_match_on("maps/Ash/(2)Bare Fen.kxm", "Bare Fen", 2));
    int32_t match = 0;
    ASSERT_TRUE(room_holds([&](const PortJson& state) {
        const PortJson& m  = json_element(json_member(state, "matches"), 0);
        match              = json_int32_or(json_member(m, "id"), 0);
        const PortJson* bo = device_named_in(state, "Bo");
        return !json_string_or(json_member(m, "mapFile"), "").empty() && state_of(bo) == "lobby" &&
               json_int32_or(json_member(*bo, "match"), 0) == match;
    })) << json_write(state_)
        << logs();
    as_guest([&] {
        ASSERT_TRUE(wait_until([&] { return front_log().find(opened) != std::string::npos; }, kStepLimitMs))
            << said();
    });
    ASSERT_FALSE(HasFatalFailure());

    // The guest's Ready, then the host's Start Match with every seat ready: the room launches the match,
    // and each copy's front end ends with the room match's code.
    as_guest([&] { ASSERT_TRUE(taken("g")) << said(); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(room_holds([](const PortJson& state) {
        const PortJson* bo = device_named_in(state, "Bo");
        return bo != nullptr && json_member(*bo, "ready").kind == kJsonBool && json_member(*bo, "ready").flag;
    })) << json_write(state_)
        << logs();
    const std::string launched = "lan: the room launched match " + std::to_string(match);
    ASSERT_TRUE(press("g", "lan: Start Match, match " + std::to_string(match))) << logs();
    EXPECT_EQ(count_of(front_log(), "lan: asks notready: "), 0u) << logs();
    const auto ends_with_the_match = [&] {
        ASSERT_TRUE(wait_until([&] { return front_log().find(launched) != std::string::npos; }, kStepLimitMs))
            << said();
        ASSERT_TRUE(
            wait_until([&] { return front_log().find("; chose 257\n") != std::string::npos; }, kStepLimitMs))
            << said();
    };
    ends_with_the_match();
    as_guest(ends_with_the_match);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(room_holds([](const PortJson& state) {
        return match_state_of(state) == "live" && state_of(device_named_in(state, "Wren")) == "playing" &&
               state_of(device_named_in(state, "Bo")) == "playing";
    })) << json_write(state_)
        << logs();
    EXPECT_NE(hosted_log().find("match " + std::to_string(match) + " ("), std::string::npos) << hosted_log();

    // The game ends at once: each copy's end box opens and its answer shows the score screen (an end box
    // left alone goes there by itself after a while), whose OK leaves the game for the multiplayer screen.
    // Both end boxes are answered before either score screen's OK. A loaded machine may play the first
    // frames slowly.
    const std::string room_log_path = data_ + "vantrell_lan.log";
    const auto        host_told     = [this] { return logs(); };
    const auto guest_told = [&] { return said() + "\n--- room\n" + test_support::read_text(room_log_path); };
    const auto to_the_score = [&](const std::function<std::string()>& told) {
        ASSERT_TRUE(wait_until(
            [&] {
                const std::string log = front_log();
                return log.find("game menu: victory opened") != std::string::npos ||
                       log.find("game menu: defeat opened") != std::string::npos;
            },
            kShowLimitMs))
            << told();
        if (front_log().find("score: ") == std::string::npos) {
            ASSERT_TRUE(press("Return", "score: ")) << told();
        }
    };
    const auto back_to_the_screen = [&](const char* back, const char* kept,
                                        const std::function<std::string()>& told) {
        ASSERT_TRUE(press("o", back)) << told();
        EXPECT_EQ(count_of(front_log(), "lan: the room launched match "), 1u) << front_log();
        ASSERT_TRUE(settled("the multiplayer screen after the match", kept)) << told();
        EXPECT_FALSE(ended()) << told();
    };
    ASSERT_NO_FATAL_FAILURE(to_the_score(host_told));
    as_guest([&] { to_the_score(guest_told); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(
        back_to_the_screen("lan: open, the console\n", "lan-lobby-end-host.png", host_told));
    as_guest([&] { back_to_the_screen("lan: open, the room\n", "lan-lobby-end-guest.png", guest_told); });
    ASSERT_FALSE(HasFatalFailure());
    // Both are back in the room, out of the match.
    EXPECT_TRUE(room_holds([](const PortJson& state) {
        return state_of(device_named_in(state, "Bo")) == "joined" &&
               state_of(device_named_in(state, "Wren")) == "joined";
    })) << json_write(state_)
        << logs();
}

}  // namespace

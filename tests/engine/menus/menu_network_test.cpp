// The menus hear the network layer's happenings in the places they take at start: each is heard once, where
// the network code raises it, and the menus' own listener acts on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/game_flags.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/menus/glue.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "port/base/port_error.h"
#include "tests/engine/net/net_copy_fixture.h"
#include "tests/support/event_watch.h"

namespace {

using test_support::EventWatch;

class MenusHearTheNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        saved_screen_ = glue_screen;
        game_running  = false;
        kovel_set_last_error(0);
        clear_network_error_shown();
    }
    void TearDown() override {
        glue_screen  = saved_screen_;
        game_running = false;
        kovel_set_last_error(0);
        clear_network_error_shown();
    }
    int32_t saved_screen_ = 0;
};

// A fatal error is heard by the run loop first and then by the menus, which go back to the main menu.
TEST_F(MenusHearTheNetwork, AFatalErrorStopsTheGameAndThenSendsTheMenusBack) {
    EventWatch heard(left_after_net_error);
    ASSERT_TRUE(heard.filled(LeftAfterNetErrorPlace::game_loop));
    ASSERT_TRUE(heard.filled(LeftAfterNetErrorPlace::menus));
    glue_screen  = 3;  // the lobby
    game_running = true;
    testing::internal::CaptureStderr();
    report_network_error(kNetErrorCreate, "net_glue", 577, true);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(heard.heard.size(), 2u) << "one raise, two places";
    EXPECT_EQ(heard.heard[0].place, LeftAfterNetErrorPlace::game_loop);
    EXPECT_EQ(heard.heard[1].place, LeftAfterNetErrorPlace::menus);
    EXPECT_FALSE(game_running);
    EXPECT_EQ(glue_screen, kGlueReturnScreen);
}

// An error out of a game goes to the menus' error box, once, and never to the game's dialog.
TEST_F(MenusHearTheNetwork, AnErrorOutOfAGameGoesToTheMenusErrorBoxOnce) {
    EventWatch box(net_error_in_menus);
    EventWatch dialog(net_error_in_game);
    ASSERT_TRUE(box.filled(NetErrorInMenusPlace::error_box));
    testing::internal::CaptureStderr();
    show_network_error_box("The game could not be joined.", "net_glue", false);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(box.heard.size(), 1u);
    EXPECT_STREQ(box.heard[0].event.message, "The game could not be joined.");
    EXPECT_STREQ(box.heard[0].event.detail, "net_glue");
    EXPECT_TRUE(dialog.heard.empty());
    EXPECT_NE(log.find("The game could not be joined."), std::string::npos) << "the log has it too";
}

// Closing the lobby and abandoning the set-up are each heard once where the map transfer is freed.
TEST_F(MenusHearTheNetwork, AClosedLobbyIsHeardOnceWhereTheMapTransferIsFreed) {
    EventWatch heard(lobby_closed);
    ASSERT_TRUE(heard.filled(LobbyClosedPlace::map_transfer));
    close_game_lobby();
    EXPECT_EQ(heard.heard.size(), 1u);
    abort_network_game();
    EXPECT_EQ(heard.heard.size(), 2u);
}

class LobbyDepartures : public net_test::NetCopy {};

// A player who leaves the lobby is heard once, with its network id, where the map transfer forgets it.
TEST_F(LobbyDepartures, APlayerWhoLeavesTheLobbyIsHeardOnceWithItsId) {
    EventWatch heard(player_left_lobby);
    ASSERT_TRUE(heard.filled(PlayerLeftLobbyPlace::map_transfer));
    net_acting_slot[3] = 8;  // seated nowhere: the departure changes no seat
    lobby_player_left(3, 3);
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].event.id, 3);
    EXPECT_FALSE(is_net_player_active(3));
}

}  // namespace

// The chat room's Start on the creator's copy of a local-network game: the request travels as the lobby's
// start message, which the lobby takes while seats may still change and answers with the countdown.
#include <gtest/gtest.h>

#include <vector>

#include "engine/game/gametype.h"
#include "engine/menus/uiMulti.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_start.h"
#include "engine/net/netapi.h"
#include "tests/engine/net/net_copy_fixture.h"

namespace {

std::vector<int> refusals;

void refused(const LobbyStatusReported& status, void*) {
    refusals.push_back(status.code);
}

class LobbyActions : public net_test::NetCopy {
protected:
    void SetUp() override {
        NetCopy::SetUp();
        refusals.clear();
        reset_lobby();
        lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, refused);
        saved_template_                            = *current_game_template();
        current_game_template()->game_type         = 2;
        current_game_template()->victory_condition = 1;
        set_game_creator(true);
        set_lobby_state(4);
    }
    void TearDown() override {
        stop_game_countdown();
        clear_countdown_flags();
        lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, nullptr);
        set_game_creator(false);
        reset_lobby();
        *current_game_template() = saved_template_;
        NetCopy::TearDown();
    }

    GameTemplate saved_template_{};
};

TEST_F(LobbyActions, StartClosesTheGameAndTheLobbyTakesTheCreatorsStartMessage) {
    ASSERT_TRUE(lobby_start_game());
    EXPECT_TRUE(start_was_requested());
    uint32_t mode = 0, length = 0;
    ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, &length));
    EXPECT_NE(mode & 8, 0u) << "a started game is closed for joining";
    EXPECT_EQ(pending_lobby_messages(), 1);
    // The lobby state stays the lobby's own until the start message comes back in the creator's turn.
    EXPECT_EQ(get_lobby_state(), 4);
    const uint8_t start[] = {0x3C};
    handle_lobby_turn(0, start, 1);
    EXPECT_EQ(refusals, std::vector<int>{}) << "the creator's own start was refused";
    EXPECT_EQ(get_lobby_state(), 5);
    EXPECT_GE(lobby_countdown(), 24);
}

}  // namespace

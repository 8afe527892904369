// The multiplayer ready room's start on a copy of a five-player local-network game whose relay is the
// test: the room waits once its player is ready and starts the game once every present player answered.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/game/gametype.h"
#include "engine/menus/gluRdy.h"
#include "engine/menus/glue.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_start.h"
#include "platform/clock.h"
#include "tests/engine/menus/glue_stage.h"
#include "tests/engine/net/net_copy_fixture.h"

namespace {

using net_test::Bytes;

// The network copy beside the menus' stage: its set-up and its end as the lobby's start tests make them.
struct RelayCopy : net_test::NetCopy {
    using NetCopy::kPlayers;
    void TestBody() override {}
    void begin() {
        SetUp();
        begin_lobby_start();
        sent();
    }
    void end() {
        end_lobby_start();
        TearDown();
    }
    void step(const std::vector<Bytes>& turns) { relay_step(turns); }
};

class ReadyRoomStart : public glue_stage::GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        copy_.begin();
        glue_multiplayer = 1;
        program_state    = 4;
    }
    void TearDown() override {
        glue_multiplayer = 0;
        copy_.end();
        GlueStage::TearDown();
    }
    RelayCopy copy_;
};

TEST_F(ReadyRoomStart, ARoomWithoutBriefingIsReadyAtOnceAndStartsTheGameOnceEveryPlayerAnswered) {
    using namespace glue_stage;
    uint64_t ready_at    = 0;
    bool     waited_seen = false;
    glue_screen          = 7;
    script               = {
                      on_screen(7, 13),
                      [&](DialogControl*) {
            // A room without a briefing is ready at once: it waits, its start poll installed, until the
            // others answer.
            if (start_handshake_state() != 2) {
                return false;
            }
            DialogControl* wait  = find(-12);
            DialogControl* start = find(13);
            waited_seen          = wait != nullptr && (wait->flags & kCtrlVisible) != 0 && start != nullptr &&
                          (start->flags & kCtrlDisabled) != 0;
            EXPECT_EQ(dialog_idle_hook, &ready_room_poll_start);
            EXPECT_EQ(Bytes(turn_buffer.bytes, turn_buffer.bytes + turn_buffer.fill), Bytes{kLobbyReady})
                << "the ready command goes out once";
            // Ids 0 to 3 answer; 4 does not yet.
            copy_.step({{kLobbyReady}, {kLobbyReady}, {kLobbyReady}, {kLobbyReady}, {0x05}});
            ready_at = plat::tick_count_ms();
            return true;
        },
                      [&](DialogControl*) {
            if (plat::tick_count_ms() - ready_at < 2 * kLobbyPollMs) {
                plat::sleep_ms(5);
                return false;
            }
            EXPECT_EQ(start_handshake_state(), 2) << "one player has not answered: the room still waits";
            EXPECT_EQ(program_state, 4);
            copy_.step(std::vector<Bytes>(RelayCopy::kPlayers, Bytes{kLobbyReady}));
            ready_at = plat::tick_count_ms();
            return true;
        },
                      [&](DialogControl*) {
            // The handshake takes turns at most every 250 ms of receipts; the room is still up meanwhile.
            if (plat::tick_count_ms() - ready_at > 5000) {
                ADD_FAILURE() << "the start never came";
                program_state = 2;
                glue_screen   = kGlueReturnScreen;
                return true;
            }
            plat::sleep_ms(5);
            return start_handshake_state() == 0;
        }};
    glue_menu_loop();
    EXPECT_TRUE(waited_seen) << "the room said it waits for the others, its Start disabled";
    EXPECT_EQ(script_at, script.size());
    EXPECT_EQ(program_state, 1) << "the game starts";
    EXPECT_EQ(start_handshake_state(), 0);
    EXPECT_NE(dialog_idle_hook, &ready_room_poll_start) << "the room's start poll is gone";
}

}  // namespace

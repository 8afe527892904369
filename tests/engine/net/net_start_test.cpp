// The way from the lobby into the game on a copy of a five-player local-network game: the lobby's turn
// pumps, the start handshake, the visible start countdown.
#include "engine/net/net_start.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/game/gametype.h"
#include "engine/net/fd.h"
#include "engine/menus/glue.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lobby.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/engine/net/net_copy_fixture.h"
#include "tests/support/clock_wait.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer_messages.h"

namespace {

using net_test::Bytes;

// What the lobby screen heard.
struct ScreenLog {
    std::vector<int> refusals;
    std::vector<int> shown;  // the countdown's numbers, -1 for hidden
    int              refreshes = 0;
};
ScreenLog screen;

void refused(const LobbyStatusReported& status, void*) {
    screen.refusals.push_back(status.code);
}
void updated(const LobbyUpdated&, void*) {
    ++screen.refreshes;
}
void countdown(const StartCountdownChanged& change, void*) {
    screen.shown.push_back(change.shown ? change.seconds : -1);
}
void no_transfer_sends(const uint8_t*, int, int) {}

class LobbyStart : public net_test::NetCopy {
protected:
    void SetUp() override {
        NetCopy::SetUp();
        program_state = 4;
        saved_screen_ = glue_screen;
        glue_screen   = 3;
        reset_lobby();
        empty_turn_buffer();
        screen = {};
        lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, refused);
        lobby_updated.listen(LobbyUpdatedPlace::lobby_screen, updated);
        start_countdown_changed.listen(StartCountdownChangedPlace::lobby_screen, countdown);
        set_game_creator(true);
        // The relay's steps echo the copy's first turns.
        begin_lobby_start();
        frames_of(kRelayTurn);
    }
    void TearDown() override {
        stop_game_countdown();
        clear_countdown_flags();
        lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, nullptr);
        lobby_updated.listen(LobbyUpdatedPlace::lobby_screen, nullptr);
        start_countdown_changed.listen(StartCountdownChangedPlace::lobby_screen, nullptr);
        fd_reset();
        set_game_creator(false);
        end_lobby_start();
        glue_screen = saved_screen_;
        NetCopy::TearDown();
    }

    void step(const std::vector<Bytes>& turns) { relay_step(turns); }
    void step_of_all(const Bytes& turn) { step(std::vector<Bytes>(kPlayers, turn)); }

    // The frames of one type the copy sent to its relay since the last call.
    std::vector<Bytes> frames_of(uint8_t type) {
        std::vector<Bytes> out;
        lan_test::Frame    f;
        lan_test::poll_until(
            [&] {
                while (net_read_frame(pair_->accepted, f.type, f.payload)) {
                    if (f.type == type) {
                        out.push_back(f.payload);
                    }
                }
                return false;
            },
            100);
        return out;
    }

    // The lobby's last poll and receipt happened before now: a quarter second from now both may act again.
    static void wait_a_poll() { test_support::wait_for_clock(plat::tick_count_ms() + kLobbyPollMs); }

    // The map transfer receives a file of 100 bytes from player 1 into a download folder that cannot be
    // made (its parent is a file): the download runs, and fails as it is to be written.
    void start_download() {
        const std::string blocked = folder_.path() + "/blocked";
        ASSERT_TRUE(plat::write_file_atomic(blocked, "x", 1));
        const std::string download  = blocked + "/download/";
        const std::string maps      = folder_.path() + "/maps/";  // holds no copy of the file
        const char*       folders[] = {maps.c_str(), nullptr};
        ASSERT_TRUE(fd_init(0, &no_transfer_sends, 512, download.c_str(), folders));
        deliver(transfer_messages::offer_message(0, kFileSize, crc32_of_buffer(file_.data(), kFileSize),
                                                 "Cinder Vale.kxm"));
    }
    void receive_file_bytes(uint32_t from, uint32_t n) {
        deliver(transfer_messages::chunk_message(0, 1, from, file_, n));
    }
    static void deliver(const Bytes& m) { ASSERT_TRUE(fd_receive(m.data(), static_cast<int>(m.size()), 1)); }

    static constexpr uint32_t    kFileSize = 100;
    test_support::TestDataFolder data_;  // the transfer logs into the data folder
    test_support::TempFolder     folder_;
    Bytes                        file_         = Bytes(kFileSize, 0x5A);
    int32_t                      saved_screen_ = 0;
};

TEST_F(LobbyStart, TheLobbyReceivesItsTurnsOnlyWhileTheyArriveInTime) {
    step_of_all(Bytes{0x05});
    EXPECT_TRUE(receive_lobby_turns());
    EXPECT_TRUE(turns_ready);
    // Nothing waiting: still well within 2,500 ms of the last turns, then not.
    EXPECT_TRUE(receive_lobby_turns());
    EXPECT_FALSE(turns_ready);
    last_turn_time -= kTurnWaitMs;
    EXPECT_FALSE(receive_lobby_turns());
}

TEST_F(LobbyStart, APollTakesOneTurnAtMostEveryQuarterSecondAndSendsWhatIsPending) {
    // A joiner's race change travels in its turn and changes the slot; the transfer's progress goes out in
    // the copy's next turn, with the lobby's pending messages behind it.
    start_download();
    receive_file_bytes(0, 40);
    step(std::vector<Bytes>{{0x05}, {0x41, 1, 2}, {0x05}, {0x05}, {0x05}});
    ASSERT_FALSE(poll_lobby_turns());
    EXPECT_EQ(player_slots[1].race, 2);
    EXPECT_GE(screen.refreshes, 1);
    frames_of(kRelayTurn);
    step_of_all(Bytes{0x05});
    EXPECT_FALSE(poll_lobby_turns()) << "within 250 ms nothing is taken";
    wait_a_poll();
    ASSERT_FALSE(poll_lobby_turns());
    const std::vector<Bytes> turns = frames_of(kRelayTurn);
    ASSERT_FALSE(turns.empty());
    // The progress first, then the slot the race change altered, republished by the creator.
    ASSERT_GE(turns.front().size(), 8u);
    EXPECT_EQ(Bytes(turns.front().begin(), turns.front().begin() + 2), (Bytes{0x3D, 40}));
    EXPECT_EQ(turns.front()[2], kLobbySlot);
    EXPECT_EQ(turns.front()[3], 1);
    // A failed transfer tells the screens status 6.
    receive_file_bytes(40, kFileSize - 40);
    step_of_all(Bytes{0x05});
    wait_a_poll();
    poll_lobby_turns();
    EXPECT_EQ(screen.refusals, std::vector<int>{6});
}

TEST_F(LobbyStart, ALobbySilentForTwentySecondsDropsThoseItWaitsFor) {
    // The relay reports ids 3 and 4 as awaited; 2.5 s without turns is no reason yet, 20 s is.
    PortLanWriter status;
    status.u8(0b11000);
    for (int i = 0; i < 8; ++i) {
        status.u16(0);
    }
    lan_handle_relay_frame(kRelayStatus, status.data());
    last_turn_time -= kTurnWaitMs + 1;
    EXPECT_FALSE(poll_lobby_turns());
    EXPECT_TRUE(frames_of(kRelayDrop).empty());
    last_turn_time -= kLobbySilenceMs;
    wait_a_poll();
    EXPECT_FALSE(poll_lobby_turns());
    const std::vector<Bytes> drops = frames_of(kRelayDrop);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0][0], 3);
    EXPECT_EQ(drops[1][0], 4);
}

TEST_F(LobbyStart, TheGameStartsWhenTheCountdownEndsIntoTheGameOrTheRaceReadyRoom) {
    struct Case {
        const char* what;
        bool        map_settings;
        uint8_t     race;
        int         state;
        int         glue;
    } cases[] = {
        {"a melee game", false, 0, 1, 3},
        {"a map-settings game, race 0", true, 0, 4, 8},
        {"a map-settings game, race 1", true, 1, 4, 7},
        {"a map-settings game, race 2", true, 2, 4, 9},
    };
    const uint8_t saved_race = local_race;
    for (const Case& c : cases) {
        program_state                              = 4;
        glue_screen                                = 3;
        local_race                                 = c.race;
        current_game_template()->victory_condition = c.map_settings ? 0 : 1;
        ASSERT_EQ(uses_map_settings(), c.map_settings) << c.what;
        reset_lobby();
        set_lobby_state(4);
        // Before the start only the lobby's other messages answer: none waiting.
        step_of_all(Bytes{0x05});
        wait_a_poll();
        EXPECT_EQ(poll_game_start(), kLobbyNothingWaiting) << c.what;
        handle_lobby_turn(0, Bytes{0x3C}.data(), 1);
        while (lobby_countdown() > 1) {
            lobby_countdown_step();
        }
        ASSERT_EQ(get_lobby_state(), 7) << c.what << ": the creator's start message waits for the flush";
        queue_lobby_race(2, 1);
        step_of_all(Bytes{0x05});
        wait_a_poll();
        EXPECT_EQ(poll_game_start(), kLobbyGameStarts) << c.what;
        EXPECT_EQ(get_lobby_state(), 9) << c.what;
        EXPECT_EQ(program_state, c.state) << c.what;
        EXPECT_EQ(glue_screen, c.glue) << c.what;
        EXPECT_EQ(pending_lobby_messages(), 0) << c.what << ": the queues are freed";
    }
    local_race = saved_race;
}

TEST_F(LobbyStart, TheHandshakeIsDoneOnceEveryPresentPlayerAnswered) {
    begin_start_handshake();
    EXPECT_EQ(start_handshake_state(), 1);
    confirm_start(false);
    EXPECT_EQ(start_handshake_state(), 2);
    EXPECT_EQ(Bytes(turn_buffer.bytes, turn_buffer.bytes + turn_buffer.fill), Bytes{kLobbyReady});

    // Ids 0..3 answer; 4 does not yet.
    step(std::vector<Bytes>{{kLobbyReady}, {kLobbyReady}, {kLobbyReady}, {kLobbyReady}, {0x05}});
    bool done = true;
    EXPECT_TRUE(pump_start_handshake(&done));
    EXPECT_FALSE(done);
    EXPECT_EQ(start_handshake_state(), 2);
    step_of_all(Bytes{kLobbyReady});
    EXPECT_TRUE(pump_start_handshake(&done));
    EXPECT_FALSE(done) << "within 250 ms of the last receipt nothing is taken";
    wait_a_poll();
    EXPECT_TRUE(pump_start_handshake(&done));
    EXPECT_TRUE(done);
    EXPECT_EQ(start_handshake_state(), 0);

    // Cancelled while begun: idle again and the game is left; a leaving menu ends the pump.
    begin_start_handshake();
    confirm_start(true);
    EXPECT_EQ(start_handshake_state(), 0);
    EXPECT_FALSE(frames_of(kRelayLeave).empty());
    glue_screen = kGlueReturnScreen;
    wait_a_poll();
    EXPECT_FALSE(pump_start_handshake(&done));
    EXPECT_FALSE(done);
}

TEST_F(LobbyStart, TheCountdownShowsFiveToZeroAndIsDoneASecondLater) {
    // The creator's start request begins it.
    handle_lobby_turn(0, Bytes{0x3C}.data(), 1);
    EXPECT_TRUE(game_countdown().running);
    EXPECT_TRUE(game_countdown().active);
    for (int i = 0; i < 5; ++i) {
        game_countdown_tick();
    }
    EXPECT_FALSE(game_countdown().done);
    game_countdown_tick();
    EXPECT_EQ(screen.shown, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(game_countdown().done);
    EXPECT_FALSE(game_countdown().running);
    EXPECT_FALSE(stop_game_countdown()) << "no timer runs any more";
    clear_countdown_flags();
    EXPECT_FALSE(game_countdown().active);
    EXPECT_FALSE(game_countdown().done);

    // Off the lobby screen a tick hides it and ends it undone; a stop hides a running one.
    screen.shown.clear();
    start_game_countdown();
    game_countdown_tick();
    glue_screen = 5;
    game_countdown_tick();
    EXPECT_EQ(screen.shown, (std::vector<int>{5, 4, -1}));
    EXPECT_FALSE(game_countdown().done);
    EXPECT_EQ(game_countdown().seconds, 0);
    glue_screen = 3;
    start_game_countdown();
    EXPECT_TRUE(stop_game_countdown());
    EXPECT_EQ(screen.shown.back(), -1);
    EXPECT_FALSE(game_countdown().running);
}

}  // namespace

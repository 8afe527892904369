// The network players' table, departures, the drop decision and the wait for players, on a copy in a
// local-network game whose relay is the far end of a connection pair.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/game/game_setup.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "platform/clock.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_relay_protocol.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

class NetPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        netapi_reset();
        pair_ = std::make_unique<lan_test::LinkPair>();
        lan_enter_game(0, pair_->outgoing, true);
        lan_set_player(0, names_[0], "");
        saved_local_     = local_network_id;
        local_network_id = 0;
        for (uint8_t slot = 1; slot < 5; ++slot) {
            PortLanWriter w;
            w.u8(slot).text(names_[slot]).text("");
            lan_handle_relay_frame(kRelayJoined, w.data());
        }
        lan_dispatch_queued_events();
        clear_net_players();
        for (int id = 0; id < 5; ++id) {
            set_net_player(id, 0, 0, 5);
        }
        clear_pending_leaves();
        reset_drop_vote();
        saved_state_     = program_state;
        multiplayer_game = true;
        std::fill(std::begin(turn_flags), std::end(turn_flags), 0u);
    }
    void TearDown() override {
        multiplayer_game = false;
        program_state    = saved_state_;
        local_network_id = saved_local_;
        std::fill(std::begin(turn_flags), std::end(turn_flags), 0u);
        set_wait_dialog_pump(nullptr);
        netapi_reset();
        pair_.reset();
    }

    // The drop requests the copy sent to its relay: (slot, reason) pairs.
    std::vector<std::pair<uint8_t, uint32_t>> drops() {
        std::vector<std::pair<uint8_t, uint32_t>> out;
        lan_test::Frame                           f;
        lan_test::poll_until(
            [&] {
                while (net_read_frame(pair_->accepted, f.type, f.payload)) {
                    if (f.type == kRelayDrop) {
                        PortLanReader r(f.payload);
                        const uint8_t slot = r.u8();
                        out.emplace_back(slot, r.u32());
                    }
                }
                return false;
            },
            150);
        return out;
    }

    const char*                         names_[5] = {"Mirelle", "Tobin", "Oswin", "Keld", "Varra"};
    std::unique_ptr<lan_test::LinkPair> pair_;
    int16_t                             saved_state_ = 0;
    uint32_t                            saved_local_ = 0;
    test_support::TestDataFolder        data_;
};

TEST_F(NetPlayers, TheTableFollowsTheProvidersPlayers) {
    EXPECT_TRUE(is_net_player_active(3));
    EXPECT_STREQ(net_player_name(3), "Keld");
    EXPECT_FALSE(is_net_player_active(5)) << "the provider has no player 5";
    EXPECT_EQ(net_player_name(5), nullptr);
    EXPECT_EQ(lowest_active_network_id(), 0);
    EXPECT_TRUE(is_lowest_active_player());
    mark_net_player_left(0);
    EXPECT_EQ(lowest_active_network_id(), 1);
    EXPECT_FALSE(is_lowest_active_player()) << "player 1 acts for all now";
    EXPECT_STREQ(net_player_name(0), "Mirelle") << "a player who left keeps its name";
    set_network_player_status_bit(2, 1, true);
    uint16_t flags = 0;
    ASSERT_TRUE(get_net_player_flags(2, &flags));
    EXPECT_EQ(flags, 2u);
    set_network_player_status_bit(2, 1, false);
    set_network_player_status_bit(2, 40, true);
    set_network_player_status_bit(64, 1, true);
    ASSERT_TRUE(get_net_player_flags(2, &flags));
    EXPECT_EQ(flags, 0u) << "bits past the word and ids past the table change nothing";
}

TEST_F(NetPlayers, DeparturesAndJoinsAreReadFromTheirEvents) {
    const uint32_t dropped = kNetLeaveDropped;
    const NetEvent with_reason{3, 2, reinterpret_cast<const uint8_t*>(&dropped), 4};
    const NetEvent without_data{3, 4, nullptr, 0};
    const NetEvent short_data{3, 1, reinterpret_cast<const uint8_t*>(&dropped), 3};
    const NetEvent beyond{3, 9, nullptr, 0};
    on_player_left(&with_reason);
    on_player_left(&without_data);
    on_player_left(&short_data);
    on_player_left(&beyond);
    EXPECT_EQ(pending_leave(2), kNetLeaveDropped);
    EXPECT_EQ(pending_leave(4), 3u) << "no reason given: a quit";
    EXPECT_EQ(pending_leave(1), 3u);
    clear_pending_leaves();
    EXPECT_EQ(pending_leave(2), 0u);

    // A join during a running game is removed at once with reason 3.
    program_state = 3;
    const NetEvent joined{2, 4, nullptr, 0};
    on_player_joined(&joined);
    EXPECT_EQ(drops(), (std::vector<std::pair<uint8_t, uint32_t>>{{4, 3}}));
}

TEST_F(NetPlayers, TheDropDecisionCountsWhoStillAnswers) {
    const struct {
        const char*                               what;
        std::vector<uint32_t>                     flags;
        int                                       vote;
        std::vector<std::pair<uint8_t, uint32_t>> drops;
    } cases[] = {
        {"four present, two holding up: a tie, both removed",
         {0x70000, 0x10000, 0x70000, 0x10000, 0, 0, 0, 0},
         1,
         {{1, kNetLeaveDropped}, {3, kNetLeaveDropped}}},
        {"three present, two holding up: this copy drops everyone else",
         {0x70000, 0x10000, 0x10000, 0, 0, 0, 0, 0},
         2,
         {{1, kNetLeaveDropped}, {2, kNetLeaveDropped}, {3, kNetLeaveDropped}, {4, kNetLeaveDropped}}},
        {"one holding up among four",
         {0x70000, 0x70000, 0x50000, 0x10000, 0, 0, 0, 0},
         0,
         {{3, kNetLeaveDropped}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_drop_vote();
        std::copy(c.flags.begin(), c.flags.end(), turn_flags);
        drop_unsynced_players();
        EXPECT_EQ(drop_vote(), c.vote);
        EXPECT_EQ(lost_drop_vote(), c.vote == 2);
        EXPECT_EQ(drops(), c.drops);
    }
}

TEST_F(NetPlayers, ASecondWaitWithinTwoMinutesStartsTwoSecondsLower) {
    program_state = 3;
    game_started  = 1;
    turns_ready   = false;
    static int      waits_seen;
    static int      first_seen;
    static uint64_t opened;
    waits_seen = 0;
    first_seen = -1;
    opened     = plat::tick_count_ms();
    // The dialog's side: the first wait is cancelled once its count has gone down by one, the second at once.
    set_wait_dialog_pump([] {
        const NetWaitView& v = net_wait_view();
        if (first_seen < 0) {
            first_seen = v.countdown;
        }
        if (waits_seen == 0 && plat::tick_count_ms() - opened > 1100) {
            ++waits_seen;
            wait_dialog_cancel();
        } else if (waits_seen == 1) {
            ++waits_seen;
            wait_dialog_cancel();
        }
    });
    EXPECT_FALSE(wait_for_players());
    EXPECT_EQ(first_seen, 45);
    EXPECT_EQ(net_wait_view().countdown, 44);
    EXPECT_FALSE(net_wait_view().drop_enabled);
    first_seen = -1;
    opened     = plat::tick_count_ms();
    EXPECT_FALSE(wait_for_players());
    EXPECT_EQ(first_seen, 42);
    EXPECT_FALSE(net_wait_view().waiting);
    game_started = 0;
}

}  // namespace

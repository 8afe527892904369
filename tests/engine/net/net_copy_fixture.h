// A copy in a local-network game of five players whose relay is the far end of a connection pair: the
// players 0..4 are present, the local one is network id 0 on slot 0, and each id sits on the slot of its
// own number as a human. What the copy sends to its relay is read back from the pair.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/game_setup.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "engine/svc/svc_net.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_relay_protocol.h"
#include "tests/port/lan/lan_test_support.h"

namespace net_test {

using Bytes = std::vector<uint8_t>;

// A message the copy sent through its relay.
struct SentMessage {
    int32_t target = 0;
    Bytes   bytes;
};

class NetCopy : public ::testing::Test {
protected:
    static constexpr int kPlayers = 5;

    void SetUp() override {
        netapi_reset();
        pair_ = std::make_unique<lan_test::LinkPair>();
        lan_enter_game(0, pair_->outgoing, true);
        lan_set_player(0, names_[0], "");
        saved_local_     = local_network_id;
        saved_slot_      = local_player_slot;
        local_network_id = 0;
        for (uint8_t slot = 1; slot < kPlayers; ++slot) {
            PortLanWriter w;
            w.u8(slot).text(names_[slot]).text("");
            lan_handle_relay_frame(kRelayJoined, w.data());
        }
        lan_dispatch_queued_events();
        clear_net_players();
        for (int id = 0; id < kPlayers; ++id) {
            set_net_player(id, 0, 0, 5);
        }
        clear_pending_leaves();
        reset_drop_vote();
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_acting_, net_acting_slot, sizeof saved_acting_);
        std::memcpy(saved_seats_, net_own_seat, sizeof saved_seats_);
        std::memset(player_slots, 0, sizeof player_slots);
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_slots[s].slot_id    = s;
            player_slots[s].network_id = -1;
            player_slots[s].type       = s < 8 ? 6 : 7;  // open seats, the neutral players past them
            player_slots[s].force      = 1;
        }
        for (int id = 0; id < 8; ++id) {
            net_acting_slot[id] = 8;
            net_own_seat[id]    = 8;
        }
        for (int id = 0; id < kPlayers; ++id) {
            seat(id, id);
        }
        local_player_slot = 0;
        saved_state_      = program_state;
        multiplayer_game  = true;
        std::fill(std::begin(turn_flags), std::end(turn_flags), 0u);
    }
    void TearDown() override {
        multiplayer_game  = false;
        program_state     = saved_state_;
        local_network_id  = saved_local_;
        local_player_slot = saved_slot_;
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(net_acting_slot, saved_acting_, sizeof saved_acting_);
        std::memcpy(net_own_seat, saved_seats_, sizeof saved_seats_);
        std::fill(std::begin(turn_flags), std::end(turn_flags), 0u);
        clear_net_players();
        netapi_reset();
        pair_.reset();
    }

    // Puts network id `id` on `slot` as a human with its name.
    void seat(int id, int slot) {
        PlayerSlot& p = player_slots[slot];
        p.network_id  = id;
        p.type        = 2;
        std::memset(p.name, 0, sizeof p.name);
        std::strncpy(p.name, names_[id], sizeof p.name - 1);
        net_acting_slot[id] = static_cast<uint8_t>(slot);
        net_own_seat[id]    = static_cast<uint8_t>(slot);
    }

    // The messages sent to the relay since the last call.
    std::vector<SentMessage> sent() {
        std::vector<SentMessage> out;
        lan_test::Frame          f;
        lan_test::poll_until(
            [&] {
                while (net_read_frame(pair_->accepted, f.type, f.payload)) {
                    if (f.type == kRelayMessage && f.payload.size() >= 4) {
                        PortLanReader r(f.payload);
                        SentMessage   m;
                        m.target = static_cast<int32_t>(r.u32());
                        m.bytes.assign(f.payload.begin() + 4, f.payload.end());
                        out.push_back(m);
                    }
                }
                return false;
            },
            150);
        return out;
    }

    // A message from network id `sender` as the relay passes it on.
    void deliver(uint8_t sender, const Bytes& bytes) {
        Bytes payload{sender};
        payload.insert(payload.end(), bytes.begin(), bytes.end());
        lan_handle_relay_frame(kRelayMessage, payload);
    }

    const char*                         names_[kPlayers] = {"Mirelle", "Tobin", "Oswin", "Keld", "Varra"};
    std::unique_ptr<lan_test::LinkPair> pair_;
    uint32_t                            saved_local_ = 0;
    int32_t                             saved_slot_  = 0;
    int                                 saved_state_ = 0;
    PlayerSlot                          saved_slots_[kClassicPlayerSlots];
    uint8_t                             saved_acting_[8];
    uint8_t                             saved_seats_[8];
};

}  // namespace net_test

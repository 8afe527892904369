// A copy in a local-network game of five players whose relay is the far end of a connection pair: the
// players 0..4 are present, the local one is network id 0 on slot 0, and each id sits on the slot of its
// own number as a human. What the copy sends to its relay is read back from the pair.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/net/NetTurns.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/net/net_start.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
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
        // A drop vote a test settled would mark the next test's game as voted out.
        reset_drop_vote();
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

    // The lobby of a melee game of two turns a frame, not yet started, with the copy's first turns sent as
    // the lobby's opening sends them; end_lobby_start puts back what it changed.
    void begin_lobby_start() {
        reset_lobby();
        empty_turn_buffer();
        saved_settings_ = game_settings;
        std::memset(&game_settings, 0, sizeof game_settings);
        GameTemplate* t      = current_game_template();
        saved_template_      = *t;
        t->game_type         = 2;
        t->victory_condition = 1;
        saved_turns_         = provider_turn_count;
        provider_turn_count  = 2;
        saved_started_       = game_started;
        game_started         = 0;
        set_lobby_state(4);
        reset_lobby_start();
        start_lobby_turns();
    }
    void end_lobby_start() {
        reset_lobby();
        reset_lobby_start();
        empty_turn_buffer();
        *current_game_template() = saved_template_;
        game_settings            = saved_settings_;
        provider_turn_count      = saved_turns_;
        game_started             = saved_started_;
    }

    // A step of the relay holding one turn of each of the first turns.size() ids; the own id's turn is the
    // copy's own sent turn coming back.
    void relay_step(const std::vector<Bytes>& turns) {
        PortLanWriter w;
        w.u32(relay_step_++).u8(static_cast<uint8_t>(turns.size()));
        for (size_t id = 0; id < turns.size(); ++id) {
            w.u8(static_cast<uint8_t>(id)).u32(static_cast<uint32_t>(turns[id].size())).bytes(turns[id]);
        }
        w.u8(0);
        lan_handle_relay_frame(kRelayStep, w.data());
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
    uint32_t                            relay_step_    = 1;
    int32_t                             saved_turns_   = 0;
    int32_t                             saved_started_ = 0;
    GameSettings                        saved_settings_{};
    GameTemplate                        saved_template_{};
};

}  // namespace net_test

// What the network layer asks of the replays above it: the state hash its LAN seats send the relay, the
// replay's log and frame count that bound the recorded stream's playback, and the replay header's player
// slots and start message that a replay's lobby keeps and gives back. The replays' folder reads the
// recorded stream and plays it through the executor, so it sits above the network layer, which never names
// it: it calls this table, which the replays define with their routines (each entry carries the routine's
// own name). The entries are constant from the start, and every call does exactly what the routine called
// by name did.
#pragma once

#include <cstdint>

struct PlayerSlot;
struct PortLogChannel;
struct PortStateHash;

struct NetReplayCalls {
    // The whole state's hash of this frame, written into the record; its fold returned.
    uint64_t (*hash_game_state)(PortStateHash* record);
    const PortLogChannel& (*replay_log)();
    uint32_t (*replay_frame_count)();
    // The header's player slots: kept as the lobby sets them, and one of them given back while a replay
    // plays.
    void (*store_replay_slots)(const PlayerSlot* slots);
    bool (*replay_player_slot)(int slot, PlayerSlot* out);
    // The header's start message of 13 bytes.
    void (*store_replay_start_message)(const uint8_t message[13]);
    void (*copy_replay_start_message)(uint8_t out[13]);
};
extern const NetReplayCalls net_replay_calls;

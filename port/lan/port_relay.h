// The game relay: one lock-step LAN game of up to eight copies, which all talk to it instead of to each
// other. It admits the creating copy into slot 0 and the joiners after it, queues each player's turns, and
// whenever every present player has a turn queued sends every copy one step bundle holding the oldest turn
// of each. It relays messages, the creator's mode word and drop requests, pings the copies every second,
// tells them every half second whom the game waits for, and drops rule breakers and silent players. It
// never waits: a copy that does not read only fills its own send buffer. Main thread only, ticked by its
// host (the room, or a copy that hosts its own game) together with the link layer.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "port/lan/port_relay_protocol.h"

struct PortRelayPlayer {
    bool                             used = false;
    std::string                      name;
    std::string                      description;
    int32_t                          connection = -1;
    std::deque<std::vector<uint8_t>> turns;
    uint32_t                         round_trip = 0;
};

struct PortRelayLeave {
    uint8_t  slot   = 0;
    uint32_t reason = 0;
};

// A state-hash record every present player sent alike for one frame.
struct PortRelayAgreedHash {
    uint32_t             frame = 0;
    std::vector<uint8_t> record;
};

struct PortRelayGame {
    uint32_t                    game_number = 0;
    std::string                 password;
    std::string                 log_name;
    bool                        made        = false;
    bool                        joined_once = false;
    PortRelayCreateBody         game;  // as the create request gave it, players at most 8
    PortRelayPlayer             slots[kRelayMostPlayers];
    std::vector<PortRelayLeave> leave_notices;
    uint32_t                    step           = 0;
    uint64_t                    last_step_ms   = 0;
    uint64_t                    last_status_ms = 0;
    uint64_t                    last_ping_ms   = 0;
    uint8_t                     waiting_mask   = 0;
    std::string                 refusal_detail;
    std::vector<std::string>    dropped_names;
    // The state-hash agreement: the records each slot sent, by frame; the records all agreed on (handed
    // over by relay_agreed_hashes); how often they agreed and differed; which slots were reported.
    std::map<uint32_t, std::map<uint32_t, std::vector<uint8_t>>> hashes;
    std::vector<PortRelayAgreedHash>                             agreed;
    uint32_t                                                     agreed_count        = 0;
    uint32_t                                                     differed_count      = 0;
    uint32_t                                                     last_compared_frame = 0;
    uint8_t                                                      reported_mask       = 0;
};

struct PortRelayListedPlayer {
    uint8_t     slot = 0;
    std::string name;
    std::string description;
    uint32_t    round_trip = 0;
    bool        waiting    = false;
};

inline constexpr size_t   kRelayMostQueuedTurns = 256;
inline constexpr size_t   kRelayLongestTurn     = 16384;
inline constexpr uint64_t kRelaySilenceMs       = 120000;
inline constexpr size_t   kRelayKeptHashFrames  = 4;
inline constexpr size_t   kRelayHashRecordSize  = 60;

PortRelayGame relay_create(uint32_t game_number, const std::string& password, const std::string& log_name);
// The first frame of a new connection: admits its copy into a slot or refuses it (frame 3, then closed).
// From here on the relay owns the connection.
void relay_first_frame(PortRelayGame& relay, int32_t connection, uint8_t type,
                       const std::vector<uint8_t>& payload);
void relay_tick(PortRelayGame& relay);
// As relay_tick, at a given steady-clock time in milliseconds.
void relay_tick_at(PortRelayGame& relay, uint64_t now_ms);
void relay_leave(PortRelayGame& relay, uint32_t slot, uint32_t reason);
// One frame of an admitted player, as relay_tick hands it over after reading it.
void     relay_handle_frame(PortRelayGame& relay, uint32_t slot, uint8_t type, std::vector<uint8_t> payload,
                            uint64_t now_ms);
uint32_t relay_player_count(const PortRelayGame& relay);
bool     relay_is_deserted(const PortRelayGame& relay);
std::vector<PortRelayListedPlayer> relay_player_list(const PortRelayGame& relay);
std::vector<std::string>           relay_dropped_names(PortRelayGame& relay);
void                               relay_destroy(PortRelayGame& relay);

/*
==========
relay_check_hashes

Compares the state-hash records of one frame once every used slot has sent one: all alike is an agreement
(the record kept for relay_agreed_hashes), otherwise a difference, and each slot out of step with the
lowest one is logged the first time only. The frame and every lower one are forgotten afterwards. The relay
only reports: it never stops or corrects a game.
==========
*/
void relay_check_hashes(PortRelayGame& relay, uint32_t frame);
// What differs between two records: "random numbers" and the domains' names; empty unless both are whole
// records of one length.
std::string describe_hash_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The agreed records since the last call; the list is left empty.
std::vector<PortRelayAgreedHash> relay_agreed_hashes(PortRelayGame& relay);

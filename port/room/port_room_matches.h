// The room's matches: their records and eight seats, how the console's settings make one, how devices sit
// down and stand up, and what every tick does for each match and its relay. Everything here is the room
// loop's thread's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/lan/port_relay.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_feed.h"

struct PortRoomDevice;

inline constexpr int      kRoomSeats         = 8;
inline constexpr int32_t  kRoomMatchKey      = 65538;
inline constexpr int32_t  kRoomMatchSpeed    = 6;
inline constexpr uint64_t kRoomEndGraceMs    = 8000;   // a relay stays this long after an end
inline constexpr uint64_t kRoomStartLimitMs  = 90000;  // from the start to the game begun
inline constexpr uint32_t kRoomRelayLeftCode = 0x40000001;
inline constexpr size_t   kRoomChatLines     = 500;   // a match keeps its newest chat lines
inline constexpr size_t   kRoomChatLineBytes = 2000;  // each cut at a whole UTF-8 character

// One of a match's eight seats.
struct PortRoomSeat {
    std::string kind     = "open";  // "open", "closed", "player", "computer" (any other text is kept)
    uint32_t    device   = 0;       // the seated player's device, 0 for none
    std::string race     = "random";
    int32_t     handicap = 100;  // a computer's; a player's is its device's
    int32_t     colour   = -1;   // -1: the slot's own colour
    int32_t     team     = 0;
};

// A state-hash record the players agreed on, as the relay hands it over.
using PortRoomHashRecord = std::vector<uint8_t>;

// One match of the room.
struct PortRoomMatch {
    uint32_t    number = 0;
    std::string name;
    std::string state =
        "lobby";                // "lobby", "starting", "live" or "ended"; "starting" and "live" hold the room
    std::string           map;  // the map file on the room's machine
    std::string           map_name;
    std::string           type  = "melee";
    std::string           speed = "fastest";
    std::string           pic, pic_starts;
    uint32_t              pic_counter = 0;
    int32_t               key         = kRoomMatchKey;
    int32_t               speed_n     = kRoomMatchSpeed;
    bool                  rules = false;  // the program's own rules ("vantrell") rather than the classic ones
    SetupMutators         mutators;
    std::string           mode, mode_name, mode_settings;
    int32_t               mode_seed   = 0;
    int32_t               map_players = kRoomSeats;
    PortRoomSeat          seats[kRoomSeats];
    std::vector<uint32_t> watchers;
    // Chat lines, oldest first: sender and text.
    std::vector<std::pair<std::string, std::string>> chat;
    // The number its copies name it by, and its relay while it starts and plays.
    std::optional<PortRelayGame> relay;
    uint32_t                     game_number = 0;
    std::string                  token;
    uint32_t                     host          = 0;
    bool                         launches_sent = false;
    uint64_t                     started_at = 0, live_at = 0, ended_at = 0, end_grace_from = 0;
    std::string                  result;  // why it ended: set only while empty
    // The watchers' feed of the match.
    std::map<uint32_t, PortRoomFeed>                          feeds;
    uint32_t                                                  feed_source = 0;
    std::map<uint32_t, PortFeedProgress>                      watcher_progress;
    bool                                                      feed_finished = false, records_differ = false;
    std::string                                               replay_path;
    std::map<int32_t, PortRoomHashRecord>                     agreed_hashes;
    std::map<int32_t, std::map<uint32_t, PortRoomHashRecord>> watch_hashes;
    uint32_t                                                  watch_agreed = 0, watch_differed = 0;
    std::vector<uint32_t>                                     reported_out_of_step;
    // The token its hidden host copy says hello with, and that copy once it is in.
    std::string   copy_token;
    uint32_t      copy_device = 0;
    uint32_t      copy_agreed = 0, copy_differed = 0;
    uint64_t      copy_started = 0;
    PortRoomChild copy_process;  // none until it is started, and again once it was stopped or closed
    // A start waiting for browsers' seats.
    uint64_t start_pending_since = 0;
    bool     pending_force       = false;
    uint32_t asker               = 0;
    uint64_t last_fighting       = 0;
    float    fighting_score      = 0;
};

// A new match from the console's settings object, filed under the next number; the room is marked changed.
PortRoomMatch& room_new_match(const PortJson& settings);
// Seats the device at the match: slot -1 takes the first open one of the match's players.
bool room_sit(PortRoomDevice& device, PortRoomMatch& match, int32_t slot);
// The device stands up from every lobby seat and stops watching every match.
void room_unseat_device(PortRoomDevice& device);
// Every device that plays this match is back in the room, in no match.
void room_release_players(const PortRoomMatch& match);
// The match's relay is emptied and destroyed.
void room_close_relay(PortRoomMatch& match);
// The game copy that plays for a device: a link device is its own; a page has none until its seat on this
// machine is in (null).
PortRoomDevice* room_device_copy(const PortRoomDevice& device);
// Whether the device is a copy the room runs itself.
bool device_run_by_room(const PortRoomDevice& device);
// A match's relay in one tick: its turns and agreed hashes, the copies it lost, the join launches once the
// game is made, the game begun (live), a copy
// of another version refused or 90 s gone without a beginning (back to the lobby), its end when every copy
// left it and its close after the grace.
void room_tick_relay(PortRoomMatch& match);

// The seat: this copy of the game as a device of a LAN room, over one framed link to the room server. The
// seat says hello, keeps the room's last state document, queues what the room pushes, answers pings,
// reports the frame it reached and says goodbye. It is polled from the main thread: nothing happens between
// two calls of seat_poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/event_list.h"
#include "port/base/port_json.h"
#include "port/base/port_version.h"

// Room messages travel as link frames of this type, feed blocks as the second.
inline constexpr uint8_t kSeatMessageFrame = 32;
inline constexpr uint8_t kSeatMapFrame     = 33;
inline constexpr uint8_t kSeatFeedFrame    = 34;
// A feed block of this first byte is a match's picture, kept here for the screens, not queued.
inline constexpr uint8_t kSeatPictureKind  = 5;
inline constexpr size_t  kSeatPicturesKept = 64;

// One player's picture of a match as the room sent it: RGB rows top down, width x height x 3 bytes.
struct PortMatchPicture {
    uint32_t             match = 0;
    uint8_t              slot  = 0;
    std::string          player{};
    uint16_t             width  = 0;
    uint16_t             height = 0;
    std::vector<uint8_t> rgb{};
    int32_t              serial = 0;
};

inline constexpr const char* kSeatVersion     = kProgramVersionText;
inline constexpr int32_t     kSeatSimRevision = 24;

// Who this copy is in a room, filled once by the program's start from its options and the front end's
// profile. The role values are those of --lan-copy, --lan-stream and --lan-tab ("number:token").
struct PortSeatIdentity {
    std::string lan_name{};
    std::string profile_name{};
    std::string local_player_name{};
    std::string lan_copy{};
    std::string lan_stream{};
    std::string lan_tab{};
};
void                    seat_set_identity(const PortSeatIdentity& identity);
const PortSeatIdentity& seat_identity();

struct PortSeatLink {
    int32_t                           connection = -1;
    std::string                       room_address;
    bool                              welcomed = false;
    bool                              admin    = false;
    bool                              waiting  = false;
    bool                              lost     = false;
    int32_t                           device   = 0;
    std::string                       refusal_why;
    std::string                       refusal_fix;
    PortJson                          room_state;
    std::vector<PortJson>             launches;
    std::vector<std::string>          notices;
    std::vector<std::vector<uint8_t>> feed;
    std::vector<PortMatchPicture>     pictures;
    int32_t                           picture_serial = 0;
    std::string                       last_map_file;
    int32_t                           follow_match = 0;
    int32_t                           made_match   = 0;
    bool                              end          = false;
    uint32_t                          status_frame = 0;
    uint32_t                          status_sent  = 0;
    uint64_t                          status_at    = 0;
};

// seat_connect: leaves any room first; the address is dotted IPv4, a port of 0 or less the LAN port. True
// once connected (within 2000 ms) and the hello is sent.
// What a poll of the seat heard and did, for the folders above it: an "rtc" message of the room (a page's
// signalling for a stream seat), and the end of each poll with whether the room's link is open and the room
// welcomed this copy.
struct SeatRtcHeard {
    const PortJson* message = nullptr;
};
enum class SeatRtcHeardPlace {
    stream,  // the stream seat's peer
    count
};
extern EventList<SeatRtcHeard, SeatRtcHeardPlace> seat_rtc_heard;
struct SeatPolled {
    bool connected = false;
};
enum class SeatPolledPlace {
    stream,  // the stream seat's driver
    count
};
extern EventList<SeatPolled, SeatPolledPlace> seat_polled;

bool seat_connect(const std::string& address, int32_t port, const std::string& password,
                  const std::string& key);
void seat_leave();
void seat_poll();
void seat_send_json(const std::string& text);
// A payload as a link frame of this type, when connected (the match feed's blocks go as type 34).
void        seat_send_frame(uint8_t type, const uint8_t* payload, size_t n);
inline void seat_send_frame(uint8_t type, const std::vector<uint8_t>& payload) {
    seat_send_frame(type, payload.data(), payload.size());
}
void seat_send_result(const std::string& text);
void seat_set_status_frame(uint32_t frame);

bool                                 seat_is_connected();
bool                                 seat_is_waiting();
bool                                 seat_is_admin();
int32_t                              seat_device_id();
bool                                 seat_lost_room();
const std::string&                   seat_room_address();
const PortJson&                      room_state_json();
const std::string&                   seat_refusal(std::string* fix = nullptr);
std::vector<std::string>             seat_take_notices();
bool                                 seat_take_launch(PortJson& out);
bool                                 seat_take_feed_block(std::vector<uint8_t>& out);
bool                                 seat_take_end();
int32_t                              seat_take_made_match();
int32_t                              seat_followed_match();
void                                 seat_clear_follow();
std::string                          seat_player_name();
const std::vector<PortMatchPicture>& seat_match_pictures();
const std::string&                   seat_last_map_file();

// seat_match_made: this copy plays a room's match as a seat: set once the match's classic game is made or
// joined here, cleared when the copy leaves the match (its game ended, its lobby left, the match cancelled).
// The countdown before a match holds such a game as it holds a skirmish.
bool seat_match_made();
void seat_set_match_made(bool made);

// The hello as this copy sends it (for the password and key given).
std::string seat_hello_text(const std::string& password, const std::string& key);
// The active mod's name and version; empty for no mod or a built-in entry.
std::string active_mod_label();
// A hash of the game's rule files, the same in every copy with the same data: 8 upper-case hex digits.
const std::string& game_data_fingerprint();
// The same hash worked out afresh over the files the file layer finds now.
std::string compute_game_data_fingerprint();

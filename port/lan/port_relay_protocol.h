// The frames between a game relay and the game copies that play through it: their types, the request head
// of a join or a create, the create body, and the codes and texts of refusals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/lan/port_lan_bytes.h"

enum PortRelayFrame : uint8_t {
    kRelayJoin       = 1,
    kRelayAdmitted   = 2,
    kRelayRefused    = 3,
    kRelayJoined     = 4,
    kRelayTurn       = 5,
    kRelayStep       = 6,
    kRelayMessage    = 7,
    kRelayLeave      = 8,
    kRelayStatus     = 9,
    kRelayPing       = 10,
    kRelayPingAnswer = 11,
    kRelayMode       = 12,
    kRelayDrop       = 13,
    kRelayStateHash  = 14,
    kRelayCreate     = 15,
};

inline constexpr uint16_t kRelayProtocol     = 2;
inline constexpr uint32_t kRelayRefusedCode  = 0x85100078;
inline constexpr uint32_t kRelayFullCode     = 0x85100079;
inline constexpr uint32_t kLeaveDropped      = 0x40000006;
inline constexpr uint32_t kLeaveMatchEnded   = 0x40000001;
inline constexpr uint32_t kModePassword      = 1u << 0;
inline constexpr uint32_t kModeNoOpenSlot    = 1u << 1;
inline constexpr uint32_t kModeMadeByCreator = 1u << 2;
inline constexpr uint32_t kModeClosed        = 1u << 3;
inline constexpr uint32_t kRelayMostPlayers  = 8;
inline constexpr int32_t  kMessageToEveryone = -1;
inline constexpr int32_t  kMessageToOthers   = -2;

struct PortRelayRequest {
    uint16_t    protocol   = kRelayProtocol;
    uint16_t    simulation = 24;
    std::string version    = "Vantrell-v0.7.3-beta";
    std::string name;
    std::string description;
    std::string password;
    uint32_t    game_number = 0;
};

struct PortRelayCreateBody {
    std::string          game_name;
    std::string          statistics;
    std::string          game_password;
    uint32_t             mode    = 0;
    uint32_t             players = 0;
    std::vector<uint8_t> game_data;
};

void relay_write_request(PortLanWriter& w, const PortRelayRequest& request);
void relay_read_request(PortLanReader& r, PortRelayRequest& request);
// The players field as the creating copy writes it: clamped to 8, then a 16-bit 0.
void relay_write_create_body(PortLanWriter& w, const PortRelayCreateBody& body);
void relay_read_create_body(PortLanReader& r, PortRelayCreateBody& body);

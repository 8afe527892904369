// The game-network API: the one flat set of functions through which the engine runs every game, a game on
// one copy included. Choose a provider, create or join a game, exchange lock-step turns and free messages,
// learn about the players, leave. The engine never touches sockets.
//
// Two providers stand behind the functions, chosen by a four-character code: the single-machine provider
// (code 0), whose turns and messages loop back to the sender (net/net_local_provider.h), and the
// local-network provider (code "UDPN"), which reaches other copies through a relay (net/net_lan_provider.h).
//
// Every entry's result is a boolean; a failure stores its code with kovel_set_last_error, and the caller
// reads it back with kovel_get_last_error (port/base/port_error.h).
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr uint32_t kProviderSingleMachine = 0;
inline constexpr uint32_t kProviderLocalNetwork  = 0x5544504E;  // 'U' 'D' 'P' 'N', U in the high byte
inline constexpr uint32_t kProviderOnline        = 0x5A4F4C4F;  // known, never answered

inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_NOT_OWNER         = 288;
inline constexpr uint32_t ERROR_BAD_PROVIDER      = 1204;
inline constexpr uint32_t ERROR_CANCELLED         = 1223;

inline constexpr uint32_t kNetCapsSize = 36;
inline constexpr int      kNetSlots    = 8;
inline constexpr uint32_t kNoNetSlot   = 0xFFFFFFFF;

// Player flags returned by netapi_receive_turns.
inline constexpr uint32_t kNetPlayerActive     = 0x10000;
inline constexpr uint32_t kNetPlayerTurn       = 0x20000;
inline constexpr uint32_t kNetPlayerResponsive = 0x40000;

// The 36-byte capability record; the caller sets `size` to 36.
struct NetCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t max_message_size;
    uint32_t fixed_3;
    uint32_t max_players;
    uint32_t fixed_5;
    uint32_t latency_ms;
    uint32_t turns_per_second;
    uint32_t turns_in_transit;
};
static_assert(sizeof(NetCaps) == kNetCapsSize);

struct NetGameListing {
    uint32_t    reserved_0;
    uint32_t    game_id;
    const char* name;
    const char* stats;
    uint32_t    reserved_1;
    uint8_t     players;
    uint8_t     max_players;
};

struct NetEvent {
    uint32_t       kind;
    uint32_t       player;
    const uint8_t* data;
    uint32_t       length;
};

using NetProviderCallback = bool (*)(uint32_t code, const char* name, const char* description,
                                     const NetCaps* caps);
using NetDeviceCallback   = bool (*)(const char* device);
using NetGameCallback     = bool (*)(const NetGameListing* game);
using NetEventHandler     = void (*)(const NetEvent* event);

// Game information kinds.
enum : int {
    kGameInfoName = 1,
    kGameInfoPassword,
    kGameInfoStats,
    kGameInfoMode,
    kGameInfoData,
    kGameInfoMaxPlayers
};

bool netapi_init_provider(uint32_t code, const void* client, const void* user, const void* version);
bool netapi_reset();
bool netapi_caps(NetCaps* caps);
bool netapi_enum_providers(const uint32_t* size, NetProviderCallback callback);
bool netapi_enum_devices(NetDeviceCallback callback);
bool netapi_enum_games(uint32_t category, uint32_t mask, NetGameCallback callback, uint32_t* count);
bool netapi_create_game(const char* name, const char* password, const char* stats, uint32_t mode,
                        const void* data, uint32_t length, uint32_t max_players, const char* player_name,
                        const char* player_description, uint32_t* own_slot);
bool netapi_create_game_ex(const char* name, const char* password, const char* stats, uint32_t mode,
                           uint32_t extra_1, uint32_t extra_2, const void* data, uint32_t length,
                           uint32_t max_players, const char* player_name, const char* player_description,
                           uint32_t* own_slot);
bool netapi_join_game(uint32_t game_id, uint32_t unused, const char* password, const char* player_name,
                      const char* player_description, uint32_t* own_slot);
bool netapi_game_info(int kind, void* buffer, uint32_t size, uint32_t* length);

// What a provider's game gives netapi_game_info for one kind: a text with its NUL, the mode word, the game
// data or most players; false for another kind.
struct NetGameFields {
    const char*     name;
    const char*     password;
    const char*     stats;
    const uint32_t* mode;
    const uint8_t*  data;
    uint32_t        data_size;
    const uint32_t* max_players;
};
inline bool game_info_field(const NetGameFields& game, int kind, const void** data, uint32_t* size,
                            bool* text) {
    *text = kind == kGameInfoName || kind == kGameInfoPassword || kind == kGameInfoStats;
    switch (kind) {
        case kGameInfoName:
        case kGameInfoPassword:
        case kGameInfoStats: {
            const char* t = kind == kGameInfoName       ? game.name
                            : kind == kGameInfoPassword ? game.password
                                                        : game.stats;
            *data         = t;
            *size         = static_cast<uint32_t>(std::strlen(t) + 1);
            return true;
        }
        case kGameInfoMode:
            *data = game.mode;
            *size = sizeof *game.mode;
            return true;
        case kGameInfoData:
            *data = game.data;
            *size = game.data_size;
            return true;
        case kGameInfoMaxPlayers:
            *data = game.max_players;
            *size = sizeof *game.max_players;
            return true;
        default:
            return false;
    }
}
bool     netapi_player_info(int32_t* lowest, int32_t* highest, uint32_t* count);
bool     netapi_player_caps(uint32_t slot, NetCaps* caps);
bool     netapi_player_name(uint32_t slot, char* buffer, uint32_t size);
bool     netapi_player_names(const char* names[kNetSlots]);
bool     netapi_turns_in_transit(uint32_t* count);
bool     netapi_send_turn(const void* bytes, uint32_t length);
bool     netapi_receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                              uint32_t* flags);
bool     netapi_send_message(int32_t target, const void* bytes, uint32_t length);
bool     netapi_receive_message(uint32_t* sender, const uint8_t** data, uint32_t* length);
bool     netapi_set_game_mode(uint32_t mode, bool clear_password);
bool     netapi_remove_player(uint32_t slot, uint32_t reason);
bool     netapi_drop_player(uint32_t reason);
bool     netapi_leave_game(uint32_t reason);
bool     netapi_register_event(uint32_t kind, NetEventHandler handler);
uint32_t netapi_provider_code();

// The entries no provider offers (the online service's); the engine calls them and tolerates the answers.
bool net_api_unsupported_call(const void* argument);
bool netapi_text_query(char* buffer, uint32_t size);
bool netapi_connect_device(const char* device);
bool netapi_upgrade_state(uint32_t* record);
bool netapi_report_results(const uint32_t* results, uint32_t count);
bool netapi_server_command(const char* text);
bool netapi_send_server_text(const char* text);

// The engine's side of the game-network API's set-up: choosing and starting a provider, creating the game of
// one copy, listing and joining advertised games, opening the lobby of a created or joined game, leaving,
// and reporting network errors to the player.
//
// Every game runs as a network game, a single-player game included: it creates a game of one player on the
// single-machine provider. Set-up state is process-wide and belongs to the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "net/game_settings.h"

inline constexpr uint32_t kNoNetworkProvider = 0xFFFFFFFF;

// Network error codes: numbers of texts of the game's network string table.
enum : int {
    kNetErrorPlayerCount   = 81,
    kNetErrorLocalProvider = 82,
    kNetErrorProvider      = 83,
    kNetErrorCaps          = 85,
    kNetErrorEvents        = 86,
    kNetErrorJoin          = 89,
    kNetErrorJoinRefused   = 90,
    kNetErrorCreate        = 92,
    kNetErrorSavedGame     = 95,
    kNetErrorMapTransfer   = 100,
    kNetErrorUpgrade       = 107,
};

// ListedGame: one advertised game whose statistics text parsed, in the layout of GameSettings bytes 0..108
// (the game id in the first word, the name, then the description); the template bytes stay 0.
struct ListedGame {
    GameSettings record;
    uint32_t     id() const { return record.cleared_when_saved; }
};

// The program information record handed to netapi_init_provider (no provider of ours reads it).
#pragma pack(push, 1)
struct ProgramInfo {
    uint32_t    size;
    uint32_t    unused_4;
    const char* program_name;
    const char* version_text;
    uint32_t    program_code;
    uint32_t    version;
    uint32_t    unused_32;
    uint32_t    most_players;
    uint8_t     unused_40[12];
    uint32_t    value_52;
    uint8_t     unused_56[20];
    uint32_t    language;
};
#pragma pack(pop)
static_assert(sizeof(ProgramInfo) == 80);
void fill_program_info(ProgramInfo* info);

// The player's name used for every creation and join (at most 24 characters).
extern char network_player_name[25];
void        set_local_player_name(const char* name);

/*
==========
start_network_provider

Selects the provider of the code, reads its capabilities (the turn buffer's limit and the turns kept in
flight) and registers the set-up's event handlers. 1, or 0 with the error reported (and the provider reset).
==========
*/
int      start_network_provider(uint32_t code);
uint32_t get_network_provider();
void     stop_network_provider();

/*
==========
create_network_game

The network game of this copy alone for the prepared settings: the single-machine provider, a game of the
settings' most players, this copy its creator, the local slot given the local network id. 1, or 0 with the
fatal error 92 reported.
==========
*/
int create_network_game(const GameSettings* settings);

/*
==========
join_network_game

Joins an advertised game as the local player. A full game, or one of a kind this copy does not know, is
refused before the provider is asked (error 90); a provider's refusal of a full or running game gives 90,
any other failure 89. The replay flag of the listing is never taken: a joined game is played, not replayed.
==========
*/
int join_network_game(const ListedGame& listed);

// begin_network_game: opens the lobby after a creation or join; 0 when it cannot (the game is then left).
int  begin_network_game();
void abort_network_game();
void close_game_lobby();

bool is_game_creator();
// The creator's lobby screen asked to start the game; begin_network_game clears it.
void mark_start_requested();
bool start_was_requested();
void clear_game_creator();
// set_game_creator: this copy created the game (the headless lobby of tests and tools says so itself).
void set_game_creator(bool creator);
bool is_online_service_game();

// Listing: the games of the last listing, sorted by name without regard to case.
using ListedGameCallback = void (*)(const ListedGame& game, void* user);
bool              list_network_games(ListedGameCallback callback, void* user);
const ListedGame* find_listed_game(uint32_t id);
void              forget_listed_games();
int               listed_game_count();
// add_listed_game: the listing callback; a listing whose statistics text does not parse is dropped.
struct NetGameListing;
bool add_listed_game(const NetGameListing* listing);
// take_game_description: a 141-byte game description becomes the game settings; 0 when its game type has
// no template here.
int take_game_description(const uint8_t* description);

// Network errors, reported once: after a fatal one, nothing more until the menus clear the flag.
void report_network_error(int code, const char* file, int line, bool fatal);
void show_network_error(int code, const char* text, const char* file, int line);
// network_error_can_show: false while the screen is faded out or no dialog is open (the error is then kept
// for show_deferred_network_error). show_network_error_box: in a running game the fatal-error dialog, as the
// local player's; elsewhere the menus' error box.
bool network_error_can_show();
void show_network_error_box(const char* text, const char* detail, bool in_game);
void show_deferred_network_error();
// kept_network_error: the code of the error that waits for a dialog to show in, 0 when none;
// forget_kept_network_error drops it unshown.
int  kept_network_error();
void forget_kept_network_error();
// kept_network_error_reason: the reason the error that waits was raised with (what the start-up log has
// after its number's text), empty when none.
std::string kept_network_error_reason();

// Leaving: the turn state reset, a pause in a multiplayer game for the last messages, then the game left.
void leave_network_game(int reason);
void quit_network_provider();
// shutdown_network: the exit callback that leaves any game and lets the provider go.
void shutdown_network(uint8_t exit_code);

int  get_network_player_count();
int  start_conditions_met();
int  start_map_transfer();
bool network_game_in_progress();

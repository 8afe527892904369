// What the network layer tells the game, the dialogs and the start above it: one record per happening and
// one list of listeners each (base/event_list.h). The network layer raises them and never names who hears;
// the folders above place their listeners at start. The dialogs' and the start's listeners change nothing
// of the game; the game's (a control command, a player who left, the end after an error) are part of it and
// are raised at the same point on every copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/event_list.h"

// The game waits for other players' turns (net_player.h's wait view holds the countdown and the names):
// the wait begins, passes once more (every pass of its loop), and ends.
struct PlayersWaited {
    enum class Stage : uint8_t { begins, passes, ends };
    Stage stage = Stage::begins;
};
enum class PlayersWaitedPlace {
    dialog,  // the dialog of the players waited for opens, refreshes and closes
    count
};
extern EventList<PlayersWaited, PlayersWaitedPlace> players_waited;

// A network error stops the game being played (out of a game, the menus' error box shows it instead).
struct NetErrorInGame {
    const char* message = nullptr;
    const char* detail  = nullptr;
};
enum class NetErrorInGamePlace {
    dialog,  // the fatal error dialog, as the local player's
    count
};
extern EventList<NetErrorInGame, NetErrorInGamePlace> net_error_in_game;

// A network error to show while no game is played (in a game, NetErrorInGame shows it).
struct NetErrorInMenus {
    const char* message = nullptr;
    const char* detail  = nullptr;
};
enum class NetErrorInMenusPlace {
    error_box,  // the menus' error box of two lines, over an open dialog
    count
};
extern EventList<NetErrorInMenus, NetErrorInMenusPlace> net_error_in_menus;

// A replay played to its last frame and holds there, paused.
struct ReplayReachedEnd {};
enum class ReplayReachedEndPlace {
    dialog,  // the end-of-game dialog, from which the viewer leaves
    count
};
extern EventList<ReplayReachedEnd, ReplayReachedEndPlace> replay_reached_end;

// The local player queued a command (its bytes, opcode first), heard before the turn buffer takes or drops
// it.
struct CommandQueued {
    const uint8_t* command = nullptr;
    size_t         size    = 0;
};
enum class CommandQueuedPlace {
    action_count,  // the HUD's actions per minute count it, in a game and not while a replay plays
    count
};
extern EventList<CommandQueued, CommandQueuedPlace> command_queued;

// A logic frame of a network game ran (its number), after the frame's logic.
struct NetworkGameFrameRan {
    uint32_t frame = 0;
};
enum class NetworkGameFrameRanPlace {
    room_match,  // a room match played from this copy: the frame reported, the room's end heeded
    count
};
extern EventList<NetworkGameFrameRan, NetworkGameFrameRanPlace> network_game_frame_ran;

// A command of the game's own control came to be run (its bytes, opcode first): saving and loading, restart,
// speed, pause, alliances, cheats and the rest; heard after the unit commands' opcodes were looked at.
struct ControlCommandArrived {
    const uint8_t* command = nullptr;
    int            length  = 0;
};
enum class ControlCommandArrivedPlace {
    game,  // the game runs its handler of the opcode, if it has one
    count
};
extern EventList<ControlCommandArrived, ControlCommandArrivedPlace> control_command_arrived;

// A fatal network error made this copy leave the network game: a game being played (in_game) stops, and
// the program goes on to the state given.
struct LeftAfterNetError {
    bool in_game    = false;
    int  next_state = 0;
};
enum class LeftAfterNetErrorPlace {
    game_loop,  // the run loop ends a game being played (its replay's frame count and end recorded)
    menus,      // the menus go back to the main menu
    count
};
extern EventList<LeftAfterNetError, LeftAfterNetErrorPlace> left_after_net_error;

// The turns just run paused or resumed the game, heard once after all of them.
struct TurnsChangedPause {};
enum class TurnsChangedPausePlace {
    input,  // the game's input starts afresh: a placement or a target being chosen is cancelled
    count
};
extern EventList<TurnsChangedPause, TurnsChangedPausePlace> turns_changed_pause;

// A player left the network game (the slot of the player's game), after the line that says so.
struct NetPlayerLeft {
    enum class Reason : uint8_t { dropped, quit };
    int    slot   = 0;
    Reason reason = Reason::quit;
};
enum class NetPlayerLeftPlace {
    victory,  // the slot's outcome: left when dropped, defeated when it quit
    count
};
extern EventList<NetPlayerLeft, NetPlayerLeftPlace> net_player_left;

// A network game's set-up was given up (or the saved game it was to restore failed to read).
struct NetworkSetUpAbandoned {};
enum class NetworkSetUpAbandonedPlace {
    saved_game,  // a saved game opened for the restore is closed
    count
};
extern EventList<NetworkSetUpAbandoned, NetworkSetUpAbandonedPlace> network_set_up_abandoned;

// The lobby closed: the set-up was given up, or the game it prepared starts or ends.
struct LobbyClosed {};
enum class LobbyClosedPlace {
    map_transfer,  // the lobby's map transfer withdraws the sent map and frees both of its sides
    count
};
extern EventList<LobbyClosed, LobbyClosedPlace> lobby_closed;

// The creator's copy accepted a player's join (its network id), before the game's information goes to it.
struct LobbyJoinAccepted {
    int id = 0;
};
enum class LobbyJoinAcceptedPlace {
    map_transfer,  // the player becomes a receiver of the sent map
    count
};
extern EventList<LobbyJoinAccepted, LobbyJoinAcceptedPlace> lobby_join_accepted;

// A player (its network id) left the lobby, as it is marked gone.
struct PlayerLeftLobby {
    int id = 0;
};
enum class PlayerLeftLobbyPlace {
    map_transfer,  // the map goes to it no more, and the transfer forgets what it held for it
    count
};
extern EventList<PlayerLeftLobby, PlayerLeftLobbyPlace> player_left_lobby;

// What the lobby tells its screen. The chat room places its listeners as it opens and takes them away as it
// closes, so that each is heard only while the lobby screen shows.

// The lobby refused or reported a status for the set-up screens (net_lobby.h's refusal codes, 6 a failed map
// transfer).
struct LobbyStatusReported {
    int code = 0;
};
enum class LobbyStatusReportedPlace {
    lobby_screen,  // the chat room closes with the reason's text
    count
};
extern EventList<LobbyStatusReported, LobbyStatusReportedPlace> lobby_status_reported;

// The lobby took its turns or a player joined or left: its slots may have changed.
struct LobbyUpdated {};
enum class LobbyUpdatedPlace {
    lobby_screen,  // the chat room rebuilds its rows
    count
};
extern EventList<LobbyUpdated, LobbyUpdatedPlace> lobby_updated;

// The start countdown passed its first mark: the game's start is under way.
struct LobbyStartBegan {};
enum class LobbyStartBeganPlace {
    lobby_screen,  // the chat room's rows take no more changes
    count
};
extern EventList<LobbyStartBegan, LobbyStartBeganPlace> lobby_start_began;

// The visible start countdown came to a number of seconds, or (shown false) went away.
struct StartCountdownChanged {
    bool shown   = false;
    int  seconds = 0;
};
enum class StartCountdownChangedPlace {
    lobby_screen,  // the chat room shows the number, or hides it
    count
};
extern EventList<StartCountdownChanged, StartCountdownChangedPlace> start_countdown_changed;

// A player's download of the map reached a percent (its progress message).
struct MapDownloadProgressed {
    int network_id = 0;
    int percent    = 0;
};
enum class MapDownloadProgressedPlace {
    lobby_screen,  // the chat room's row of that player shows it
    count
};
extern EventList<MapDownloadProgressed, MapDownloadProgressedPlace> map_download_progressed;

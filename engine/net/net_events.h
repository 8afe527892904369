// What the network layer tells the dialogs and the start above it: one record per happening and one list of
// listeners each (base/event_list.h). The network layer raises them and never names who hears; the dialogs
// place their listeners at start. Nothing that hears these changes the game.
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

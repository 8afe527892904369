#include "net/net_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<PlayersWaited, PlayersWaitedPlace>             players_waited;
constinit EventList<NetErrorInGame, NetErrorInGamePlace>           net_error_in_game;
constinit EventList<ReplayReachedEnd, ReplayReachedEndPlace>       replay_reached_end;
constinit EventList<CommandQueued, CommandQueuedPlace>             command_queued;
constinit EventList<NetworkGameFrameRan, NetworkGameFrameRanPlace> network_game_frame_ran;

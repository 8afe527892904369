/*
 * Defines the one shared instance of each listener list through which the network layer raises its
 * events. Code above places its listeners in these lists at start-up or as a screen opens, and the
 * network layer raises a record without knowing who hears it. The lists are plain globals, so
 * whoever includes the header places and raises on the same object.
 */
#include "net/net_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<PlayersWaited, PlayersWaitedPlace>                 players_waited;
// The keyword makes the compiler reject an initialiser that would have to run at start-up, so a
// list added here keeps the guarantee or does not build.
constinit EventList<NetErrorInGame, NetErrorInGamePlace>               net_error_in_game;
constinit EventList<NetErrorInMenus, NetErrorInMenusPlace>             net_error_in_menus;
constinit EventList<ReplayReachedEnd, ReplayReachedEndPlace>           replay_reached_end;
constinit EventList<CommandQueued, CommandQueuedPlace>                 command_queued;
constinit EventList<NetworkGameFrameRan, NetworkGameFrameRanPlace>     network_game_frame_ran;
constinit EventList<ControlCommandArrived, ControlCommandArrivedPlace> control_command_arrived;
constinit EventList<LeftAfterNetError, LeftAfterNetErrorPlace>         left_after_net_error;
constinit EventList<TurnsChangedPause, TurnsChangedPausePlace>         turns_changed_pause;
constinit EventList<NetPlayerLeft, NetPlayerLeftPlace>                 net_player_left;
constinit EventList<NetworkSetUpAbandoned, NetworkSetUpAbandonedPlace> network_set_up_abandoned;
constinit EventList<LobbyClosed, LobbyClosedPlace>                     lobby_closed;
constinit EventList<LobbyJoinAccepted, LobbyJoinAcceptedPlace>         lobby_join_accepted;
constinit EventList<PlayerLeftLobby, PlayerLeftLobbyPlace>             player_left_lobby;
constinit EventList<LobbyStatusReported, LobbyStatusReportedPlace>     lobby_status_reported;
constinit EventList<LobbyUpdated, LobbyUpdatedPlace>                   lobby_updated;
constinit EventList<LobbyStartBegan, LobbyStartBeganPlace>             lobby_start_began;
constinit EventList<StartCountdownChanged, StartCountdownChangedPlace> start_countdown_changed;
constinit EventList<MapDownloadProgressed, MapDownloadProgressedPlace> map_download_progressed;

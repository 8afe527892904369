/*
 * Ties the multiplayer screen to this copy's seat, its launch options and the watch of a live
 * match. install_lan_hooks fills one call table and hands it over, then places a listener for each
 * thing the screen asks for by event. Launches and watch requests thus arrive as events, while the
 * list of rooms is fetched through a function pointer in the table.
 */
#include "port/start/port_lan_hooks.h"

#include "engine/base/game_flags.h"
#include "engine/menus/glue.h"
#include "engine/net/net_glue.h"
#include "port/base/port_launch_record.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_watch.h"
#include "port/lan/port_rooms_found.h"
#include "port/lan/port_seat.h"
#include "port/seat/port_lanwatch.h"
#include "port/setup/port_front_lan_match.h"
#include "port/start/port_join.h"
#include "port/start/port_lanlobby.h"

namespace {

// The finder's rooms as the screen lists them.
std::vector<LanFoundRoom> rooms_found() {
    std::vector<LanFoundRoom> out;
    for (PortFoundRoom& found : list_found_rooms()) {
        LanFoundRoom room;
        room.address = std::move(found.address);
        room.port    = found.port;
        json_move_assign(room.room, found.document);
        room.canJoin = found.can_join;
        room.status  = std::move(found.title);
        room.reason  = std::move(found.text);
        room.fix     = std::move(found.fix);
        out.push_back(std::move(room));
    }
    return out;
}

}  // namespace

void install_lan_hooks() {
    const LaunchOptions& o = get_launch_options();
    PortLanCalls         calls;
    calls.rooms_found = &rooms_found;
    calls.data_option = o.data;
    calls.join        = o.join;
    calls.race        = o.race;
    calls.handicaps   = o.handicaps;
    calls.lan_ready   = o.lan_ready;
    calls.lan_watch   = o.lan_watch;
    calls.lan_copy    = o.lan_copy;
    set_lan_calls(calls);
    lan_match_launched.listen(LanMatchLaunchedPlace::start, [](const LanMatchLaunched& launched, void*) {
        if (!apply_room_launch(*launched.launch)) {
            // The launch may have started the network and made half a game before it failed.
            quit_network_provider();
            // apply_room_launch sets this flag before it loads templates, starts the network or
            // makes a game, so a failure in those steps would leave it true with no match behind
            // it.
            multiplayer_game = false;
        }
    });
    // While the front end shows, the asking, the feed and the replay's start come through these
    // listeners; watch_pass in port_join.cpp makes the same calls only while the front end is
    // closed, so one side at a time drives the watch.
    lan_watch_asked.listen(LanWatchAskedPlace::watch, [](const LanWatchAsked& asked, void*) {
        watch_room_match(asked.match, *asked.name);
    });
    lan_watch_withdrawn.listen(LanWatchWithdrawnPlace::watch,
                               [](const LanWatchWithdrawn&, void*) { unwatch_room_match(); });
    lan_watched_game_starting.listen(LanWatchedGameStartingPlace::watch,
                                     [](const LanWatchedGameStarting&, void*) { watch_start_replay(); });
    lan_watch_polled.listen(LanWatchPolledPlace::watch,
                            [](const LanWatchPolled&, void*) { watch_receive_feed(); });
    lan_match_lobby_frame_reached.listen(
        LanMatchLobbyFrameReachedPlace::setup,
        [](const LanMatchLobbyFrameReached&, void*) { lan_match_lobby_frame(); });
}

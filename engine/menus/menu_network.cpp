// The menus' side of the network layer. The connection screen starts its providers here, which links this
// file and so places its listeners at start.
#include "menus/menu_network.h"

#include "menus/gluModem.h"
#include "menus/glue.h"
#include "menus/uiMulti.h"
#include "net/fd_user.h"
#include "net/net_events.h"
#include "net/net_glue.h"

namespace {

// Turns events of the network layer into menu actions: an error shows a box or leads back to the
// main menu, and lobby events keep the map upload's list of receivers current. The listeners are
// placed while static objects initialise. A provider start runs in two stages and is undone when
// the second fails.
void left_after_error_heard(const LeftAfterNetError&, void*) {
    glue_return_to_main_menu();
}
void error_box_heard(const NetErrorInMenus& error, void*) {
    glue_error_box(error.message, error.detail);
}
void lobby_closed_heard(const LobbyClosed&, void*) {
    free_lobby_map_transfer();
}
void join_accepted_heard(const LobbyJoinAccepted& accepted, void*) {
    // Receivers are passed as a bit mask, so player 3 becomes 8. The 64-bit one keeps ids up to 63
    // within the shift.
    map_upload_add_receivers(uint64_t{1} << accepted.id);
}
void lobby_departure_heard(const PlayerLeftLobby& left, void*) {
    map_upload_forget_player(left.id);
}
// The comma expression runs the five listen calls in order and then yields true; the constant
// exists just to make them happen.
[[maybe_unused]] const bool kNetworkHeard =
    (left_after_net_error.listen(LeftAfterNetErrorPlace::menus, left_after_error_heard),
     net_error_in_menus.listen(NetErrorInMenusPlace::error_box, error_box_heard),
     lobby_closed.listen(LobbyClosedPlace::map_transfer, lobby_closed_heard),
     lobby_join_accepted.listen(LobbyJoinAcceptedPlace::map_transfer, join_accepted_heard),
     player_left_lobby.listen(PlayerLeftLobbyPlace::map_transfer, lobby_departure_heard), true);

}  // namespace

int start_chosen_provider(uint32_t code) {
    if (start_network_provider(code) == 0) {
        return 0;
    }
    if (!modem_choose_device(code)) {
        stop_network_provider();
        return 0;
    }
    return 1;
}

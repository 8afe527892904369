// The menus' side of the network layer's table of calls: each entry the routine or the value of the same
// name.
#include "net/net_menu_calls.h"

#include "dialogs/dlg.h"
#include "menus/fd_user.h"
#include "menus/gluLogin.h"
#include "menus/gluModem.h"
#include "menus/glue.h"
#include "menus/uiMulti.h"

// Constant-initialised: the entries are in place before any code of the network layer runs.
constinit const NetMenuCalls net_menu_calls = {
    .glue_screen              = [] { return glue_screen; },
    .set_glue_screen          = [](int32_t screen) { glue_screen = screen; },
    .glue_return_to_main_menu = glue_return_to_main_menu,
    .glue_error_box           = glue_error_box,
    .dialog_open              = [] { return first_open_dialog() != nullptr; },
    .start_lobby_map_transfer = start_lobby_map_transfer,
    .free_lobby_map_transfer  = free_lobby_map_transfer,
    .map_upload_add_receivers = map_upload_add_receivers,
    .map_upload_forget_player = map_upload_forget_player,
    .receive_map_piece        = receive_map_piece,
    .map_transfer_progress    = map_transfer_progress,
    .modem_choose_device      = modem_choose_device,
    .is_invalid_file_name     = is_invalid_file_name,
};

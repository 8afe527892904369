// The menus' side of the game's table of calls: each entry the routine of the same name.
#include "game/game_menu_calls.h"

#include "menus/gluLogin.h"
#include "menus/gluMain.h"
#include "menus/gluMap.h"
#include "menus/glue.h"
#include "menus/tips.h"
#include "menus/title.h"
#include "menus/uiMulti.h"
#include "menus/uiSingle.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const GameMenuCalls game_menu_calls = {
    .front_end_text              = front_end_text,
    .choose_campaign_mission     = choose_campaign_mission,
    .current_campaign_mission    = [] { return campaign_mission; },
    .setup_single_player_mission = setup_single_player_mission,
    .expansion_data_present      = expansion_data_present,
    .place_computer_player       = place_computer_player,
    .name_computer_players       = name_computer_players,
    .start_created_game          = start_created_game,
    .title_close                 = title_close,
    .open_tips_dialog            = open_tips_dialog,
    .set_glue_screen             = set_glue_screen,
};

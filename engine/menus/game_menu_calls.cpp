// The menus' side of the game's table of calls, each entry the routine of the same name, and the menus'
// listeners of what the game and its dialogs tell them (the mission-jump code's jump among them).
#include "game/game_menu_calls.h"

#include "base/game_flags.h"
#include "base/program_state.h"
#include "dialogs/game_dialog_events.h"
#include "game/cheats.h"
#include "game/game_events.h"
#include "game/game_loop.h"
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
    .place_computer_player = place_computer_player,
    .start_created_game    = start_created_game,
};

namespace {

// The screen the menus come back to after a single-player game left through the game menu.
constexpr int32_t kExpansionReturnScreen = 22;

// The mission a mission-jump code names becomes its campaign's next one: a running game ends to the menus,
// which start it; the menus' own screen starts it at once.
void jump_to_mission(const MissionJumpTyped& typed, void*) {
    const int mission = choose_campaign_mission(typed.race, typed.expansion, typed.number);
    if (mission == 0) {
        return;
    }
    if (game_running) {
        stop_game_loop(4);
    } else if (program_state == 4 && setup_single_player_mission(mission)) {
        program_state = 1;
    }
}

[[maybe_unused]] const bool kMenusHear =
    (game_slots_settled.listen(GameSlotsSettledPlace::menus,
                               [](const GameSlotsSettled&, void*) { name_computer_players(); }),
     menus_passed_by.listen(MenusPassedByPlace::menus, [](const MenusPassedBy&, void*) { title_close(); }),
     tips_asked.listen(TipsAskedPlace::menus, [](const TipsAsked&, void*) { open_tips_dialog(true); }),
     mission_jump_typed.listen(MissionJumpTypedPlace::menus, &jump_to_mission),
     game_left_for_menus.listen(
         GameLeftForMenusPlace::menus,
         [](const GameLeftForMenus&, void*) { set_glue_screen(kExpansionReturnScreen); }),
     true);

}  // namespace

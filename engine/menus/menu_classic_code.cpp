/*
 * Pairs classic code addresses with the routines here that do their work, and registers the pairs
 * in two tables: one for briefing actions, one for dialog control handlers. Each row carries a
 * routine kind beside its address, since the two sorts of routine have different signatures. The
 * caller gets the sum of what the two registrations answer.
 */
#include "menus/menu_classic_code.h"

#include <iterator>

#include "console/classic_code.h"
#include "dialogs/dlg.h"
#include "menus/gluChat.h"
#include "menus/gluCreat.h"
#include "menus/gluJoin.h"
#include "menus/gluLoad.h"
#include "menus/gluLogin.h"
#include "menus/gluPopup.h"
#include "menus/gluRdy.h"
#include "menus/gluScore.h"
#include "menus/tips.h"
#include "menus/uiSingle.h"

namespace {

// The ControlProc parameter makes the compiler reject a routine of another signature before
// as_classic_routine converts it, so the kind set here matches the routine.
ClassicFunctionPair handler(uint32_t address, ControlProc routine) {
    return {address, RoutineKind::kControlHandler, as_classic_routine(routine)};
}

// A briefing action named by its classic address: the briefing's own action of that id (1 done, 0 waiting).
template <uint8_t Id>
int briefing_action(void* action) {
    // The id is a template argument because a table row holds a plain function pointer with no
    // room for extra data. Each id thus gets its own function: the row for 0x44FCD0 calls
    // briefing_run_action_as with kBriefWait, whatever action it is handed.
    return briefing_run_action_as(Id, static_cast<uint8_t*>(action));
}

ClassicFunctionPair briefing(uint32_t address, BriefingAction routine) {
    return {address, RoutineKind::kBriefingAction, as_classic_routine(routine)};
}

}  // namespace

int register_menu_classic_routines() {
    // These rows ascend by address too, so a new one belongs at its address's place, not at the
    // end.
    const ClassicFunctionPair briefing_rows[] = {
        briefing(0x44FCD0, briefing_action<kBriefWait>),
        briefing(0x44FD10, briefing_action<kBriefSound>),
        briefing(0x44FDA0, briefing_action<kBriefText>),
        briefing(0x44FDC0, briefing_action<kBriefObjectives>),
        briefing(0x44FDE0, briefing_action<kBriefShowPortrait>),
        briefing(0x44FE00, briefing_action<kBriefHidePortrait>),
        briefing(0x44FE10, briefing_action<kBriefTalk>),
        briefing(0x44FE30, briefing_action<kBriefTransmission>),
        briefing(0x44FEC0, briefing_action<kBriefSkipping>),
    };
    // In address order, as the table keeps them.
    const ClassicFunctionPair rows[] = {
        handler(0x44FFD0, portrait_control_proc),   handler(0x4508F0, chat_label_proc),
        handler(0x450D50, chat_host_button_proc),   handler(0x451310, chat_edit_proc),
        handler(0x4513D0, chat_list_proc),          handler(0x453FE0, campaign_race_button_proc),
        handler(0x4559D0, create_map_list_proc),    handler(0x456120, create_player_name_proc),
        handler(0x4561D0, create_race_proc),        handler(0x456290, create_slot_type_proc),
        handler(0x4565D0, game_speed_proc),         handler(0x456780, game_subtype_proc),
        handler(0x4569D0, game_type_proc),          handler(0x458D80, expansion_race_button_proc),
        handler(0x459550, join_game_list_callback), handler(0x459D40, load_game_list_callback),
        handler(0x45A590, login_list_callback),     handler(0x45FCC0, edit_popup_key_proc),
        handler(0x461F70, score_inset_proc),        handler(0x4620C0, score_save_replay_proc),
        handler(0x462E40, score_box_proc),          handler(0x463350, score_tab_proc),
        handler(0x4B50E0, tips_check_proc),         handler(0x4B52A0, tips_step_button_proc),
    };
    // The two tables' address ranges do not overlap: the last briefing row, 0x44FEC0, lies below
    // the first handler row, 0x44FFD0.
    return register_classic_routines(briefing_rows, std::size(briefing_rows)) +
           register_classic_routines(rows, std::size(rows));
}

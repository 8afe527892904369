#include "port/start/port_campaign_hooks.h"

#include "engine/base/program_state.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/game_settings.h"
#include "port/front/port_front_campaign.h"
#include "port/shell/port_loadsave.h"

namespace {

// The data set's kind for single play.
constexpr int kSinglePlay = 3;
// The program's state that plays the pending campaign cinematic.
constexpr int kPlayCinematicState = 10;

}  // namespace

void install_campaign_hooks() {
    PortCampaignCalls calls;
    calls.table = [](bool expansion, int race) {
        return campaign_table(expansion ? kExpansionTables : kClassicTables, race);
    };
    calls.expansion_installed  = &is_expansion_installed;
    calls.open_data_set        = [](bool expansion) { return open_data_set(kSinglePlay, expansion); };
    calls.current_entry        = &current_campaign_entry;
    calls.set_current_entry    = &set_current_campaign_entry;
    calls.clear_custom_game    = [] { set_custom_single_game(false); };
    calls.start_single_mission = [](int mission) {
        const bool started = setup_single_player_mission(mission);
        if (started) {
            set_mission_ready_mark();
            set_front_campaign_game(true);
        }
        return started;
    };
    calls.play_cinematic = [](int cinematic) {
        set_pending_campaign_cinematic(cinematic);
        program_state = kPlayCinematicState;
    };
    calls.load_history     = &load_campaign_history;
    calls.free_history     = &free_campaign_history;
    calls.open_load_dialog = &open_load_dialog_front;
    calls.save_loaded      = &was_save_loaded;
    set_campaign_calls(calls);
    profile_changed.listen(ProfileChangedPlace::campaign_screen, &campaign_hear_profile_changed);
}

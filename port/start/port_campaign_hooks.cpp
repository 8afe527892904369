#include "port/start/port_campaign_hooks.h"

#include "engine/base/program_state.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/game_settings.h"
#include "port/front/port_campaign_events.h"
#include "port/front/port_front_campaign.h"
#include "port/shell/port_loadsave.h"

namespace {

// The data set's kind for single play.
constexpr int kSinglePlay = 3;
// The program's state that plays the pending campaign cinematic.
constexpr int kPlayCinematicState = 10;

}  // namespace

void install_campaign_hooks() {
    CampaignLists lists;
    for (int race = 0; race < 3; ++race) {
        lists.list[0][race] = campaign_table(kClassicTables, race);
        lists.list[1][race] = campaign_table(kExpansionTables, race);
    }
    set_campaign_lists(lists);
    PortCampaignCalls calls;
    calls.open_data_set        = [](bool expansion) { return open_data_set(kSinglePlay, expansion); };
    calls.start_single_mission = [](int mission) {
        const bool started = setup_single_player_mission(mission);
        if (started) {
            set_mission_ready_mark();
            set_front_campaign_game(true);
        }
        return started;
    };
    set_campaign_calls(calls);
    campaign_mission_chosen.listen(CampaignMissionChosenPlace::menus,
                                   [](const CampaignMissionChosen& e, void*) {
                                       set_custom_single_game(false);
                                       set_current_campaign_entry(e.entry);
                                   });
    campaign_cinematic_chosen.listen(CampaignCinematicChosenPlace::menus,
                                     [](const CampaignCinematicChosen& e, void*) {
                                         set_current_campaign_entry(e.entry);
                                         set_pending_campaign_cinematic(e.entry->cinematic);
                                         program_state = kPlayCinematicState;
                                     });
    campaign_load_asked.listen(CampaignLoadAskedPlace::shell,
                               [](const CampaignLoadAsked&, void*) { open_load_dialog_front(); });
    profile_changed.listen(ProfileChangedPlace::campaign_screen, &campaign_hear_profile_changed);
}

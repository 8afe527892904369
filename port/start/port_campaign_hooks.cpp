/*
 * Connects the campaign screen's choices to the menu and game code that carries them out. One call
 * hands over the campaign tables and then registers the listeners, and from there control runs
 * from a raised event into its handler. The lambdas capture nothing and ignore their `void*`, so a
 * choice travels only in the event and the engine's own state. A chosen mission is heard at two
 * places: one records the entry, the other sets the game up from it.
 */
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
    // The first index is the data set (0 classic, 1 expansion) and the second the race, so
    // `list[1][2]` takes the expansion table of race 2.
    for (int race = 0; race < 3; ++race) {
        lists.list[0][race] = campaign_table(kClassicTables, race);
        lists.list[1][race] = campaign_table(kExpansionTables, race);
    }
    set_campaign_lists(lists);
    // Whether the set switched shows in the engine's expansion mark, which the screen reads.
    campaign_data_set_wanted.listen(
        CampaignDataSetWantedPlace::menus,
        [](const CampaignDataSetWanted& e, void*) { open_data_set(kSinglePlay, e.expansion); });
    campaign_mission_chosen.listen(CampaignMissionChosenPlace::menus,
                                   [](const CampaignMissionChosen& e, void*) {
                                       set_custom_single_game(false);
                                       set_current_campaign_entry(e.entry);
                                   });
    campaign_mission_chosen.listen(CampaignMissionChosenPlace::game,
                                   [](const CampaignMissionChosen& e, void*) {
                                       // The ready mark, the campaign flag and the follow-up call
                                       // depend on this succeeding; when it answers false, none of
                                       // the three is touched.
                                       if (setup_single_player_mission(e.entry->mission)) {
                                           set_mission_ready_mark();
                                           set_front_campaign_game(true);
                                           campaign_mission_game_set_up();
                                       }
                                   });
    campaign_cinematic_chosen.listen(CampaignCinematicChosenPlace::menus,
                                     [](const CampaignCinematicChosen& e, void*) {
                                         set_current_campaign_entry(e.entry);
                                         set_pending_campaign_cinematic(e.entry->cinematic);
                                         // The handler plays nothing itself: it stores the entry
                                         // and the cinematic, then switches the state that uses
                                         // them.
                                         program_state = kPlayCinematicState;
                                     });
    campaign_load_asked.listen(CampaignLoadAskedPlace::shell,
                               [](const CampaignLoadAsked&, void*) { open_load_dialog_front(); });
    profile_changed.listen(ProfileChangedPlace::campaign_screen, &campaign_hear_profile_changed);
}

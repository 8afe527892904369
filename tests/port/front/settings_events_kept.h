// Keeps the program's own listeners of the settings' events aside while it lives: a setting changed, a
// change committed, and the Settings dialog's opening, HUD tab, defaults, Accept and display choice. A test
// of the settings table or the dialog then hears them alone; the listeners come back at its end.
#pragma once

#include "port/front/port_settings_events.h"
#include "tests/support/event_places.h"

namespace test_support {

struct SettingsEventsKept {
    EventPlacesKept<SettingChanged, SettingChangedPlace>                 changes{setting_changed};
    EventPlacesKept<SettingsCommitted, SettingsCommittedPlace>           commits{settings_committed};
    EventPlacesKept<SettingsDialogOpened, SettingsDialogOpenedPlace>     openings{settings_dialog_opened};
    EventPlacesKept<SettingsHudTabLaying, SettingsHudTabLayingPlace>     hud_tabs{settings_hud_tab_laying};
    EventPlacesKept<SettingsHudTabRestored, SettingsHudTabRestoredPlace> hud_restores{
        settings_hud_tab_restored};
    EventPlacesKept<SettingsDialogAccepted, SettingsDialogAcceptedPlace> accepts{settings_dialog_accepted};
    EventPlacesKept<DisplayChoiceApplied, DisplayChoiceAppliedPlace>     applies{display_choice_applied};
    EventPlacesKept<DisplayChoiceKept, DisplayChoiceKeptPlace>           displays{display_choice_kept};
    EventPlacesKept<DisplayChoiceReverted, DisplayChoiceRevertedPlace>   reverts{display_choice_reverted};
};

}  // namespace test_support

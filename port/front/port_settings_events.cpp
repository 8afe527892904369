/*
 * Holds the one instance of each event list that the settings table, the live channel and the
 * Settings dialog raise and the subsystems listen on. Being constinit, the lists are ready before
 * any dynamic initialiser runs, so placing a listener does not depend on the order in which
 * sources are initialised.
 */
#include "port/front/port_settings_events.h"

constinit EventList<SettingChanged, SettingChangedPlace>                 setting_changed;
constinit EventList<SettingsCommitted, SettingsCommittedPlace>           settings_committed;
constinit EventList<SettingsDialogOpened, SettingsDialogOpenedPlace>     settings_dialog_opened;
constinit EventList<SettingsHudTabLaying, SettingsHudTabLayingPlace>     settings_hud_tab_laying;
constinit EventList<SettingsHudTabRestored, SettingsHudTabRestoredPlace> settings_hud_tab_restored;
constinit EventList<SettingsDialogAccepted, SettingsDialogAcceptedPlace> settings_dialog_accepted;
constinit EventList<DisplayChoiceApplied, DisplayChoiceAppliedPlace>     display_choice_applied;
constinit EventList<DisplayChoiceKept, DisplayChoiceKeptPlace>           display_choice_kept;
constinit EventList<DisplayChoiceReverted, DisplayChoiceRevertedPlace>   display_choice_reverted;
constinit EventList<SettingsRestartChosen, SettingsRestartChosenPlace>   settings_restart_chosen;

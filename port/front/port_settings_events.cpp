#include "port/front/port_settings_events.h"

constinit EventList<SettingChanged, SettingChangedPlace>       setting_changed;
constinit EventList<SettingsCommitted, SettingsCommittedPlace> settings_committed;

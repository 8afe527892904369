// The settings table's and the hotkey profile's ties to the subsystems above them, filled once at the
// program's start: the setters hand their values on through them, and the hotkey profile finds the current
// profile's folder and whether a replay plays.
#pragma once

// install_settings_hooks: fills the ties, places the listeners of the settings' events and registers the live
// channel's "settings" and "setting".
void install_settings_hooks();
// install_settings_dialog_listeners: the listeners of the Settings dialog's events alone (the HUD chooser's
// and the window's; part of install_settings_hooks).
void install_settings_dialog_listeners();

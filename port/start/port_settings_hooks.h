// The settings table's and the hotkey profile's ties to the subsystems above them, filled once at the
// program's start: the setters hand their values on through them, and the hotkey profile finds the current
// profile's folder and whether a replay plays.
#pragma once

// install_settings_hooks: fills both tables and registers the live channel's "settings" and "setting".
void install_settings_hooks();
// install_settings_dialog_hooks: the Settings dialog's table alone (part of install_settings_hooks).
void install_settings_dialog_hooks();

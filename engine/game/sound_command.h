// The live channel's "sounds": plays a sound by its row's name or number and tells what the eight sound
// channels play.
#pragma once

#include <string>

#include "port/svc/svc_control.h"

// control_cmd_sounds: with "play", the sound is played at the options' sound volume; the reply holds
// "playing", "slots" (each channel's "sound" and "priority") and, after a play, "played" and "started".
// Refuses with "play names no sound" for a name of no row or a number below 1 or past the sound table.
bool control_cmd_sounds(const ControlRequest& request, std::string& reply);
// register_sounds_command: registers "sounds" the first time; later calls do nothing.
void register_sounds_command();

// Replay layouts: a design's layout document may name, in its "replay" member, a second layout beside it for
// watching replays. While a replay plays the settings switch to it, with the design's replay option values
// tried before its normal ones. Which layout a design names is cached by the layout file's last-write time,
// so the settings' read every second costs one attribute query until the file changes.
#pragma once

#include <string>
#include <string_view>

#include "port/hud/port_hud_settings.h"

// use_replay_layout
// Records whether a replay plays and, in one, switches the settings to the design's replay layout, the
// option prefix to the design name + ".replay.option." and the fallback to the normal prefix.
void use_replay_layout(PortHudSettings& settings, std::string_view design);

// replay_layout_of_design
// The path of the replay layout the layout file names; empty when it names none that exists, when its own
// mode is "replay", or when it does not read.
std::string replay_layout_of_design(const std::string& layout_file);

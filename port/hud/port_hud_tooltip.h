// The tooltip a style may give a design ready-made: a hidden panel "tooltip" whose layers hold the plate,
// the title, the key hint, each cost's icon and figure, and the text lines; the looks those layers wear
// unless the style gives its own; and the frames of the game's icon strip that the default icons show.
#pragma once

#include <string_view>

#include "port/base/port_json.h"

// builtin_tooltip_looks
// The looks the tooltip's layers wear, one object whose members are the looks in order ("tip", "tip.pane",
// "tip.strip", "tip.rule", "tip.title", "tip.key", "tip.keyText", "tip.cost", "tip.line"). Parsed on the
// first call, safely against concurrent first calls, and kept unchanged for the run.
const PortJson& builtin_tooltip_looks();

// build_tooltip_element
// The tooltip panel for a style's "tooltip" object: ten fixed layers, then per cost either the one icon
// layer whose image the style's "icons" gives as a text or the default icons (one for minerals, one per
// race letter for the others), the cost's figure, and four text lines. Every layer ends hidden and without
// size. An icon text reaches its layer byte for byte, whatever it holds.
PortJson build_tooltip_element(const PortJson& tooltip);

// tip_icon_frame
// The frame of the game's icon strip showing cost `cost` (0 minerals, 1 gas, 2 supply, 3 energy) for the
// race letter at `race` (0 to 2): 0 for minerals, whose one icon serves every race, else 3 * cost + race - 2.
int tip_icon_frame(int cost, int race);

// The HUD value table: the values that expressions name (port_hud_expr.h), one slot per name, filled from
// the frame's HUD snapshot and from the texts a game mode's scripts set for the HUD.
//
// Each design owns its table and refills it before every use; the table is resized on every fill, so mode
// keys registered since the last fill get their slots then (until that fill such names read 0).
#pragma once

#include <string>
#include <vector>

#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_snapshot.h"

// fill_hud_values
// Resizes the table to the fixed slots plus one per registered mode key, resets every slot to the number 0,
// then fills the fixed slots from the snapshot and the mode slots from the mode's texts: a text that reads
// wholly as a number becomes that number, any other (the empty text of an unset key included) stays a text.
void fill_hud_values(std::vector<PortHudValue>& table, const PortHudSnapshot& snapshot);

// hud_mode_value
// The value of a mode slot for the text the mode set: "12" is the number 12, while "12abc", "5 " and the
// empty text stay texts.
PortHudValue hud_mode_value(std::string text);

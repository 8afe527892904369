// The selection slot of a HUD design when more than one unit is selected and its layer has a grid: a press
// on a page tab shows that page, a press on a cell selects that unit as the classic status panel would, and
// the mouse over a cell shows the unit's tooltip. Also where a mod's unit readout may be drawn when the
// selection slot is larger than the classic 270 x 92 panel. Main thread only.
#pragma once

#include "port/hud/port_hud_grid.h"
#include "port/hud/port_hud_queries.h"

// selection_slot_grid: the grid and the first unit of the shown page; false when the hit is not the
// selection slot, at most one unit is selected or the layer has no usable grid.
bool selection_slot_grid(const PortHudHit& hit, PortHudSelectionGrid* grid, int* first);
// press_selection_slot: true when the grid took the event.
bool press_selection_slot(const PortHudHit& hit, double x, double y, int type);
// hud_selection_slot: the first selection-slot hit of positive size while a design is drawn and the player
// has not hidden the slot; null otherwise.
const PortHudHit* hud_selection_slot();

struct PortHudReadoutSize {
    int width  = 270;
    int height = 92;
};
// hud_readout_size_of: the readout's size in classic units for a slot of width x height.
PortHudReadoutSize hud_readout_size_of(double width, double height);
PortHudReadoutSize hud_readout_size();

struct PortHudReadoutBox {
    PortHudBox box;  // screen pixels
    double     scale = 1;
    bool       extra = false;
    PortHudBox slack;  // the box for the slack right of or below the readout
};
// hud_readout_box: false when there is neither a selection slot nor a shown classic selection panel.
bool hud_readout_box(PortHudReadoutBox* out);

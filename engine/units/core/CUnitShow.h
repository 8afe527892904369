// Taking units off the map and putting them back, and hiding them.
//
// Some operations move a unit without letting it walk (a worker through a gas building, a tunnel, a
// script's or a spell's jump). For the time of the jump the unit must not be found, targeted, collided with
// or counted in the finder: `unit_take_off_map` removes it from all of that, optionally hiding its sprite,
// and `unit_show` puts it back where it now stands. `unit_hide` is the longer form that also leaves every
// selection and the visible list; `unit_unhide` brings such a unit back.
#pragma once

struct CUnit;

// unit_take_off_map: references to the unit dropped, bullets forget it, out of the finder; with `hide` also
// into the hidden list with hidden sprites. Nothing for a unit whose sprite is hidden already.
void unit_take_off_map(CUnit* unit, bool hide);
// unit_show: back on the map at its current position (sprites shown, visible list, sight, finder).
void unit_show(CUnit* unit);
// unit_hide / unit_unhide: the long form; nothing when already hidden / not hidden.
void unit_hide(CUnit* unit);
void unit_unhide(CUnit* unit);
// unit_update_movement_layer: the unit's movement starts again: path released, movement state 0, the
// ground-layer bit of path_flags from its elevation.
void unit_update_movement_layer(CUnit* unit);

// The command-card button conditions: each decides, when the card is rebuilt, whether its button is hidden
// (0), shown enabled (positive) or shown disabled (negative, with the disabled text).
//
// A condition takes the button's condition value (a unit type, tech, upgrade or order id, by routine), the
// local player and the console's shown unit. Those that walk the selection read the console's copy of the
// local selection from slot 0 up to the selection capacity, skip empty slots and stop at the unit that
// decides. The order matters: a requirement check leaves an error code that the card reads for the disabled
// text, so the check that ran last must be the one the player sees.
//
// The routines are declared with the button records (console/statbtn.h), through which alone the card
// calls them.
#pragma once

struct CUnit;

// unit_status_800_unburrowed: status 0x800 set and 0x10 clear (the box selection's test as well).
bool unit_status_800_unburrowed(const CUnit* unit);
// selection_is_mixed_large: a capacity of 13 or more and some selected unit of another type than the shown
// unit's (several actions then fall back to the generic attack or stop).
bool selection_is_mixed_large();

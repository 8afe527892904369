// The looks of the rich bases: a rich mineral field shows "rich-gold", a rich geyser "rich-violet" while it
// holds any gas, and a worker carrying a rich load the look of what it carries. It is the looks' hook
// (set_look_hook), installed with the looks' commands.
#pragma once

struct CUnit;

// rich_look: the look id for the unit of the 1-based table index; 0 when rich bases are off, the unit is
// neither rich nor carrying a rich load, or the catalogue lacks the look.
int rich_look(int unit_index, const CUnit* unit);

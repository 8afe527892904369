// The unit table in saved games.
//
// The unit section, in this order: the use marks (one compressed block of a byte per record: 1 for a record
// in the visible, hidden, dead or revealer list and for the turret of such a unit), the count of marked
// records, their entries as one compressed block (per record, ascending: its 0-based slot as 32 bits, then
// the 336-byte classic record of CUnitRefs), the cloak list's head, the heads and tails of the four lists,
// and the per-player list heads (12, or 65 in games with the extended player slots). All numbers are
// little-endian.
//
// Fields wider here than in the classic record (order ids, research ids, the cargo's unit ids past 16 bits)
// keep their high bytes in the program's own extension record, written by `save_unit_extras` beside the
// section and applied by `finish_units_load` when the saved game carried it. The extension record also keeps
// what the classic section rebuilds instead of saving: the free list's order (a u32 count, then the 1-based
// record numbers as one compressed block) and every record's generation (one compressed block of a byte per
// record), then the free records that hold more than that (a dead unit's fields, which the next unit in
// the record partly takes over) as a u32 count and one compressed block of (its 1-based number, classic
// record, extras): a loaded game hands the same records, with the same ids and the same leftovers, to its
// next units. Last come the power list's head (a unit id, 0 for none) and whether the buildings' power is
// yet to be worked out (a u32, 0 or 1): the sources keep their links and field sprites in their records, so
// a loaded game goes on with the list the saving game had.
//
// Loading clears the table first. A record block that is short or damaged, a slot outside the table, not
// marked or out of order, a number naming no record of its table, or a list that loops, breaks its back
// links or takes in an unmarked record is refused with a plain text, and the table is left empty (every
// record free), never half-loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "port/formats/port_formats.h"

// mark_units_in_use: fills marks[0 .. capacity - 1] (record s + 1 at s) and returns how many are set.
uint32_t mark_units_in_use(uint8_t* marks, int32_t capacity);

bool save_units(FILE* file, std::string* error = nullptr);
// save_unit_extras: the extension record: the count of marked records, then their extras as one compressed
// block (none when there are no records).
// In the layouts from kSaveLayoutSpans on the free list's order is kept as runs.
bool save_unit_extras(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);

// load_units: the section of a saved game of the version (1 and 2: 320-byte records, whose buildings with
// no research carry the old numbers 24 and 46).
bool load_units(FILE* file, int version, std::string* error = nullptr);
// load_unit_extras: reads the extension record of the section just loaded, for finish_units_load, and puts
// back the free list in its saved order with the free records' generations; a free list that does not name
// every record the section left free exactly once is refused. `layout`: the save's layout version; from 3 on
// the record ends with the power list (older ones kept none).
bool load_unit_extras(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);
// finish_units_load: recounts the units in use and applies the extension record when one was read; the
// power list it kept is put back as it was saved. Without one, unless `power_later`, the completed power
// sources are linked again with new field sprites and their idle order; a whole game's load of an older
// save passes `power_later` and does that itself once the other tables' free lists are back.
bool finish_units_load(std::string* error = nullptr, bool power_later = false);

// forget_units_load: drops what a load read of the units and has not finished, as a refused saved game
// must, so that no later load finishes with it.
void forget_units_load();

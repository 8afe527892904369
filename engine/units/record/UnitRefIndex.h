// The unit table's reference index: which records may name a unit.
//
// When a unit is removed, every unit in play that names it (as its order, move or auto target, build unit,
// carrier, add-on, harvest field, rally unit, damage source, or in a queued order) forgets it. The classic
// engine walks every unit for that, so a fight of many units spends most of its time there. The index keeps,
// for each record of the table, the records whose reference fields were set to it (`UnitRef` reports every
// such assignment; queued orders are reported as they join a queue), and which of the visible and hidden
// lists each record is in (the list operations report it). Entries are checked before use and dropped once
// checked false, so an entry too many costs a comparison, and a record cleared behind the index's back
// (memset, a new game) leaves only such entries.
//
// The result is exactly the classic walk's: the same records forget the unit, each the same way. The one
// effect of the walk whose order shows is the return of queued orders to the order pool (it decides which
// record the next order takes); when two or more of the records walked hold queued orders naming the unit,
// the walk itself runs.
//
// The index is built from the table on first use after the table was set up (a new game) or after a
// loader said so (`invalidate_unit_reference_index`), so a table filled by copying bytes is indexed whole.
#pragma once

struct CUnit;
struct COrder;

// Set false, removals walk the lists as the classic engine does (for comparisons; true by default).
extern bool unit_reference_index_enabled;

// invalidate_unit_reference_index: the table was set up or filled anew; the index is rebuilt on next use.
void invalidate_unit_reference_index();
// release_unit_reference_index: frees the index's storage with the table's.
void release_unit_reference_index();

// note_queued_unit_reference: an order naming a unit joined the holder's queue.
void note_queued_unit_reference(CUnit* holder, const COrder* entry);

/*
==========
forget_unit_through_index

Clears every reference to the unit in the units of the visible list (and, with `with_hidden`, the hidden
list), and in the turrets of those units, as `forget_unit` does for each of them. False when it did
nothing and the caller must walk the lists: the index is off, the unit is not a record of the table, or
the order of the queued orders it would return to the pool matters.
==========
*/
bool forget_unit_through_index(CUnit* unit, bool with_hidden);

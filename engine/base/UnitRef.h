// UnitRef: a unit record's pointer to another unit (its order target, auto target, build unit, carrier ...).
//
// It reads as a plain `CUnit*`; assigning one tells the unit table's reference index which record now
// names which unit, so that a unit's removal visits only the records that may name it instead of every
// unit in play. Copies made outside the unit table (a record copied to the stack) are not indexed, and need
// not be: only records of the table are cleared when a unit goes. Clearing a record's bytes (memset) leaves
// the index an entry too many, never one too few, and the index checks each entry before it acts on it.
#pragma once

#include <cstddef>

struct CUnit;

// note_unit_reference: the record field at `field` now holds `target` (never null). The unit table
// implements it; a field outside the table is ignored.
void note_unit_reference(const void* field, CUnit* target);

class UnitRef {
public:
    UnitRef() = default;
    constexpr UnitRef(std::nullptr_t) : unit_(nullptr) {}
    UnitRef(const UnitRef& other) = default;
    UnitRef& operator=(CUnit* target) {
        unit_ = target;
        if (target != nullptr) {
            note_unit_reference(this, target);
        }
        return *this;
    }
    UnitRef& operator=(const UnitRef& other) { return *this = other.unit_; }

           operator CUnit*() const { return unit_; }
    CUnit* operator->() const { return unit_; }
    CUnit* get() const { return unit_; }

private:
    CUnit* unit_;
};

static_assert(sizeof(UnitRef) == sizeof(CUnit*), "a UnitRef takes a pointer's place in the classic record");
